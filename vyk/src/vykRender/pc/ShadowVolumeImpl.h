#pragma once

#include "vykRender/device/ShadowVolume.h"
#include "vykSys/containers/Array.h"

#include <cstdint>

namespace vyk {

// The silhouette quads of every shadow volume of one frame: one buffer of 16-bit indices, the vertex base
// at which the next volume's extrusion vertices start (vertex 2v is model vertex v, 2v + 1 the same vertex
// pushed away from the light) and the list of index runs to draw. The first build of a frame empties it.
// The render device holds the one set its shadow volumes write into.
class ShadowSilhouettes {
public:
    // An index run of one volume.
    struct Run {
        const uint16_t* firstIndex;
        int32_t indexCount;
    };

    static constexpr int32_t kDefaultIndexCapacity = 0x10000;
    // Indices are 16-bit: every extrusion vertex of a frame must be numbered below this.
    static constexpr uint32_t kVertexLimit = 0x10000;

    explicit ShadowSilhouettes(int32_t indexCapacity = kDefaultIndexCapacity);

    // Empties the buffer, the vertex base and the runs when frame is not the frame they were written in.
    void StartFrame(uint32_t frame);
    // Room for count indices for a volume of vertexCount vertices, or null when either does not fit this
    // frame.
    uint16_t* Reserve(int32_t count, int32_t vertexCount);
    // Takes the count indices written from Reserve's answer on, and the volume's 2 x vertexCount vertices.
    void Commit(int32_t count, int32_t vertexCount);
    void AddRun(const uint16_t* firstIndex, int32_t indexCount) { m_runs.Add(Run{firstIndex, indexCount}); }

    uint32_t VertexBase() const { return m_vertexBase; }
    int32_t IndexCount() const { return m_written; }
    const uint16_t* Indices() const { return m_indices.begin(); }
    const Array<Run>& Runs() const { return m_runs; }

private:
    Array<uint16_t> m_indices;
    int32_t m_written = 0;
    uint32_t m_vertexBase = 0;
    Array<Run> m_runs;
    uint32_t m_frame = 0;
};

// The device's shadow volume: finds the silhouette of a render data for a light point from its edge
// elements (EnsureShadowEdges) and writes one extrusion quad per silhouette edge into the shared
// silhouettes, at most once per frame; a volume drawn again in the same frame adds its quads once more to
// the runs to draw.
class ShadowVolumeImpl : public ShadowVolume {
public:
    explicit ShadowVolumeImpl(ShadowSilhouettes& silhouettes);

    // Builds the silhouette from data's positions placed by the transform (null: as they are). The
    // animation instance does not pose the silhouette.
    void Draw(RenderModelData* data, AnimationInst* animation, const Matrix* transform, const Vec3& lightPoint,
              float lengthScale) override;

    // Sets the positions of the facing test (vertexCount of them, in the light point's space); the
    // positions must stay valid until the next BuildSilhouette has run.
    void SetPositions(const Vec3* positions, int32_t vertexCount);
    // The silhouette of data's triangles for the light point, from the positions set. False, adding no run,
    // without positions, edge elements or triangle edges (own or the parent's); true otherwise, also when
    // the quads do not fit the shared silhouettes and the volume is skipped for the frame. The skeleton
    // instance, the transform and the length are not read.
    bool BuildSilhouette(const RenderModelData& data, AnimationInst* skeleton, const Matrix* transform,
                         const Vec3& lightPoint, float length);

    const uint16_t* FirstIndex() const { return m_firstIndex; }
    int32_t IndexCount() const { return m_indexCount; }
    uint32_t LastFrame() const { return m_lastFrame; }

private:
    // Writes the quads; false, writing nothing, without edges or when they do not fit.
    bool WriteQuads(const RenderModelData& data, const Vec3& lightPoint);

    ShadowSilhouettes& m_silhouettes;
    const Vec3* m_positions = nullptr;
    int32_t m_vertexCount = 0;
    // The frame counter starts at 2, so 0 is never the current frame.
    uint32_t m_lastFrame = 0;
    const uint16_t* m_firstIndex = nullptr;
    int32_t m_indexCount = 0;
};

} // namespace vyk
