#pragma once

#include <cstdint>

// The per-model half of the PC model drawing: every frame the CPU transforms, lights, skins or morphs a drawn
// model's vertices into the device's vertex streams and queues the model's index batches under per-material
// state keys; the device sorts and draws the queue later.

namespace vyk {

class DeviceVertexData;
class Matrix;
class RenderContext;
class RenderDevice;
struct DeviceGeometry;
struct DrawBatch;
struct DeviceLightSet;
struct VertexProcessors;

// What the model drawing needs of the render device: the current view and light set, the vertex routines
// it chose, and the frame's vertex streams and batch queue. The 24-byte stream takes ColoredVertex records and the 32-byte stream, reached
// with the two-layer state bit, Colored2UVVertex records. A stream never gives a cursor for more vertices
// than it has room for this frame; a refused request is the device's to report, once a frame.
class ModelDrawDevice {
public:
    virtual ~ModelDrawDevice() = default;

    // The device whose view matrix, view position and view direction are current (facades turn to them).
    virtual const RenderDevice& ViewDevice() const = 0;
    // Nothing is drawn before the device is initialised.
    virtual bool IsInitialised() const = 0;
    // Applied after the view matrix to reach the device projection's space.
    virtual const Matrix& ViewToDevice() const = 0;
    virtual const DeviceLightSet& Lights() const = 0;
    virtual bool IsOrthographic() const = 0;
    // Counts frames, so that drawing can say something once a frame.
    virtual uint32_t FrameNumber() const = 0;
    // The per-vertex routines the software vertex paths run.
    virtual const VertexProcessors& VertexRoutines() const = 0;

    // The 24-byte stream: where to write vertexCount vertices and the stream index of the first; false when
    // they do not fit. EndVertices24 stores the position after the vertices written, which advances the
    // stream by the bytes written / 24. The 32-byte pair is the same for the 32-byte stream.
    virtual bool BeginVertices24(int32_t vertexCount, uint8_t** write, int32_t* first) = 0;
    virtual void EndVertices24(const uint8_t* end) = 0;
    virtual bool BeginVertices32(int32_t vertexCount, uint8_t** write, int32_t* first) = 0;
    virtual void EndVertices32(const uint8_t* end) = 0;
    // Where to write indexCount indices drawn with the key from the 24-byte stream, or (32: the key carries
    // the two-layer bit) from the 32-byte stream, and the batch handle; null when the frame has no room (the
    // batch is dropped). EndBatchIndices closes the request: end is the position after the last index,
    // depth the sort depth of a blended batch.
    virtual uint16_t* AllocBatchIndices(uint32_t key, int32_t indexCount, DrawBatch** batch) = 0;
    virtual uint16_t* AllocBatchIndices32(uint32_t key, int32_t indexCount, DrawBatch** batch) = 0;
    virtual void EndBatchIndices(DrawBatch* batch, const uint16_t* end, float depth) = 0;

    // True the first time in a frame that a model's vertices pass what 16-bit indices reach, so that the
    // drawing reports it once a frame.
    bool TakeIndexRangeReport()
    {
        const uint32_t frame = FrameNumber();
        if (m_indexRangeReported && m_indexRangeReportFrame == frame)
            return false;
        m_indexRangeReported = true;
        m_indexRangeReportFrame = frame;
        return true;
    }

private:
    bool m_indexRangeReported = false;
    uint32_t m_indexRangeReportFrame = 0;
};

// State-key bits the draw adds to a material's key (the device's state word bits).
namespace ModelDrawKey {
constexpr uint32_t kSorted = 0x800;        // alpha blended, drawn back to front at the batch's depth
constexpr uint32_t kSortedAdditive = 0x1000;
constexpr uint32_t kSky = 0x50000;         // drawn first, without depth writes
constexpr uint32_t kOrthographic = 0x10000; // no depth writes (the view's batches are sorted too)
constexpr uint32_t kTwoLayer = 0x100000;   // the 32-byte stream
constexpr uint32_t kLightmapShift = 21;
} // namespace ModelDrawKey

// The sky sphere is drawn at this scale around the view position, whatever its instance's transform.
constexpr float kSkySphereScale = 0.005f;
// Indices are 16-bit: a model is drawn only when all its vertices lie below this stream index.
constexpr int32_t kMaxStreamVertices = 65536;

// Draws one geometry for one instance: picks the path (morphed, skinned, coloured, unlit), writes the
// vertices and queues the batches. The context's own vertex data is drawn when it has some (and nothing when
// that context is bound to another geometry), else the geometry's. Nothing is drawn before the device is
// initialised, without vertices, or when the vertices do not fit the stream this frame.
void DrawGeometry(ModelDrawDevice& device, const DeviceGeometry& geometry, RenderContext& context);

// The vertex paths. Each writes the vertex data's vertices into a stream and answers the stream index of
// the first, or -1 when nothing was written (no room, no skeleton instance, a layout the path cannot read).
int32_t DrawUnlit(ModelDrawDevice& device, const DeviceGeometry& geometry, const DeviceVertexData& data,
                  const RenderContext& context);
int32_t DrawColored(ModelDrawDevice& device, const DeviceGeometry& geometry, const DeviceVertexData& data,
                    const RenderContext& context);
int32_t DrawSkinned(ModelDrawDevice& device, const DeviceGeometry& geometry, const DeviceVertexData& data,
                    const RenderContext& context);
int32_t DrawMorphed(ModelDrawDevice& device, const DeviceGeometry& geometry, const DeviceVertexData& data,
                    const RenderContext& context);

// Queues the geometry's batches, last to first, with their state keys and sort depths; the indices are
// rebased on the stream index of the first vertex written.
void SubmitBatches(ModelDrawDevice& device, const DeviceGeometry& geometry, const DeviceVertexData& data,
                   const RenderContext& context, int32_t firstVertex);

} // namespace vyk
