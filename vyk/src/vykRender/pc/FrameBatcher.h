#pragma once

#include "platform/gfx/GfxDevice.h"
#include "vykRender/pc/TiledImage.h"
#include "vykSys/containers/Array.h"
#include "vykSys/math/Matrix.h"

#include <cstdint>

namespace vyk {

class PcDevice;

// The render state word: how a batch is drawn and the key triangles are batched by.
namespace RenderState {
constexpr uint32_t kSlotMask = 0x7FF;           // stage 0's texture slot (pool 0), 0 for none
constexpr uint32_t kAlphaBlend = 0x800;         // source alpha, inverse source alpha
constexpr uint32_t kAdditive = 0x1000;          // source alpha, one; wins over kAlphaBlend; black fog
constexpr uint32_t kCullClockwise = 0x2000;     // without it nothing is culled
constexpr uint32_t kWrap = 0x4000;              // stage 0 wraps; without it clamps
constexpr uint32_t kAlphaTestOff = 0x8000;
constexpr uint32_t kDepthWriteOff = 0x10000;
constexpr uint32_t kStencilZero = 0x20000;      // stencil reference 0 instead of kStencilReference
constexpr uint32_t kEarly = 0x40000;            // batched and drawn first even when blended
constexpr uint32_t kFogOff = 0x80000;
constexpr uint32_t kTwoLayer = 0x100000;        // two-layer vertices
constexpr uint32_t kSecondStageShift = 21;      // pool-1 slot minus 2048, 0 for none
// The stencil's clear value, which opaque batches write too unless they have kStencilZero: the shadow
// volumes count from it.
constexpr uint32_t kStencilReference = 128;
// Bits that say where a batch goes, not how it is drawn: words differing only in them draw alike.
constexpr uint32_t kIgnoredInComparison = kEarly | kTwoLayer;

constexpr bool IsBlended(uint32_t state) { return (state & (kAlphaBlend | kAdditive)) != 0; }
} // namespace RenderState

// The vertex layouts clients write (the textured one is the tiled images' too).
using TexturedVertex = TiledVertex;
struct TwoLayerVertex {
    float x, y, z;
    uint32_t color;
    float u0, v0, u1, v1;
};
struct ProcessedVertex {
    float x, y, z, rhw;
    uint32_t color, specular;
    float u, v;
};
struct ProcessedTwoLayerVertex {
    float x, y, z, rhw;
    uint32_t color, specular;
    float u0, v0, u1, v1;
};
static_assert(sizeof(TexturedVertex) == 24 && sizeof(TwoLayerVertex) == 32 && sizeof(ProcessedVertex) == 32 &&
              sizeof(ProcessedTwoLayerVertex) == 40);

// A screen quad's vertex: x and y in -1..1 with y growing downward, depth, colour as bytes red, green,
// blue, alpha in that memory order, texture coordinates.
struct ScreenQuadVertex {
    float x, y, z;
    uint8_t red, green, blue, alpha;
    float u, v;
};

// A frame's vertex buffer: the vertices written this frame (its set's device buffer receives them when the
// frame is submitted).
struct VertexBufferRecord {
    Array<uint8_t> storage{AllocKind::VykRender};
    int32_t capacity = 0; // vertices
    int32_t stride = 0;
    GfxVertexLayout layout = GfxVertexLayout::Textured;
    int32_t buffer = 0;   // the device's vertex buffer of the set
    int32_t count = 0;    // vertices written this frame
};

// A run of indices drawn with one state from one buffer.
struct DrawBatch {
    uint32_t state = 0;
    VertexBufferRecord* buffer = nullptr;
    int32_t matrix = 0;
    int32_t start = 0; // in the batch index pool
    int32_t used = 0;
    int32_t capacity = 0;
    DrawBatch* next = nullptr;
    DrawBatch* previous = nullptr;
    int32_t list = 0;
};

// A blended triangle waiting for the back-to-front sort.
struct SortedTriangle {
    uint32_t state = 0;
    uint32_t key = 0;   // 24 bits; larger depths give smaller keys and are drawn first
    int32_t index = 0;  // of its three indices in the staging area
};

// The device's own passes in a frame's submission: one after the opaque batches, before the blended
// triangles (the shadow volumes), and one over the picture after all the batches, before the motion-blur
// pass and the presentation (a full-screen effect's warp).
class FramePass {
public:
    virtual ~FramePass() = default;
    virtual void DrawAfterOpaque() {}
    virtual void DrawOverFrame() = 0;
};

// Sorts the records by key, ascending and stable: three counting passes over key bits 0-7, 8-15 and
// 16-23 through the scratch array (of the same size).
void SortTrianglesByKey(SortedTriangle* records, SortedTriangle* scratch, int32_t count);
// The sort key of a depth: depths from -1,000,000 to 1,000,000 fill the 24 bits, the farthest first.
uint32_t SortKeyOfDepth(float depth);
// The alpha of the motion-blur quad for a blur amount (128: none) and a frame time in seconds.
int32_t MotionBlurAlpha(int32_t amount, float frameSeconds);

// The frame's batching: clients write vertices into the frame's vertex sets and their indices into
// batches kept per state word, or, for blended triangles, into sort records keyed by depth; SubmitFrame
// draws the batches list by list, then the blended triangles back to front in runs of one state, then the
// motion-blur pass, and presents. Every buffer has a fixed size: a request that does not fit is refused
// (the client drops the item) with one message a frame, so nothing is ever written past a buffer.
class FrameBatcher {
public:
    enum VertexSet : int32_t {
        kTexturedSet, kPlainSet, kLayeredSet, kProcessedTexturedSet, kProcessedPlainSet, kProcessedLayeredSet,
        kSetCount
    };
    enum BatchList : int32_t { kEarlyList, kEarlyBlendedList, kMainList, kListCount };

    static constexpr int32_t kSetCapacity = 65500;     // vertices a set is made for
    static constexpr int32_t kFrameVertices = 65000;   // vertices a set takes in a frame
    static constexpr int32_t kMaxBatches = 2048;
    static constexpr int32_t kLookupSize = 8192;
    static constexpr int32_t kIndexPoolSize = 524288;
    static constexpr int32_t kMinBatchIndices = 256;
    static constexpr int32_t kMaxSortedTriangles = 32500;  // the sorted-triangle index buffer's size
    static constexpr int32_t kStagingSize = 100002;
    static constexpr int32_t kMaxFrameMatrices = 256;
    static constexpr int32_t kBlurQuadVertices = 4;
    // The device's vertex buffer and index stream of the frame's shadow volumes, after the sets' and the
    // two the batches and the sorted triangles take.
    static constexpr int32_t kShadowBuffer = kSetCount;
    static constexpr int32_t kShadowStream = 2;

    // What the device sets up for the frame's submission.
    struct FrameParams {
        int32_t blurAmount = 128;   // 128: no blur
        bool blurActive = true;     // the window record's active flag
        bool motionBlur = false;    // the display setting
        float frameSeconds = 0.0f;
        FramePass* pass = nullptr;  // the device's passes, or none
    };

    explicit FrameBatcher(PcDevice& device);
    ~FrameBatcher();
    FrameBatcher(const FrameBatcher&) = delete;
    FrameBatcher& operator=(const FrameBatcher&) = delete;

    // Starts a frame's buffers (only while the device is open): flips the parities and empties every
    // buffer, batch, list, sort record and matrix; frame matrix 0 is the identity.
    void ResetFrameBuffers();

    // Where to write vertices: the set's next vertex and the number already written. None (false) when
    // Unclipped (except the processed cursor) or when the set has no room for vertexCount more vertices.
    bool GetTexturedVertexCursor(int32_t vertexCount, uint8_t** write, int32_t* count);
    bool GetVertexCursorForState(uint32_t state, int32_t vertexCount, uint8_t** write, int32_t* count);
    bool GetProcessedVertexCursor(int32_t vertexCount, uint8_t** write, int32_t* count);
    bool GetProcessedVertexCursorForState(uint32_t state, int32_t vertexCount, uint8_t** write, int32_t* count);
    // Stores the position after the vertices just written and counts them.
    void AdvanceTexturedVertexCursor(const uint8_t* end);
    void AdvanceVertexCursorForState(uint32_t state, const uint8_t* end);
    void AdvanceProcessedVertexCursor(const uint8_t* end);
    void AdvanceProcessedVertexCursorForState(uint32_t state, const uint8_t* end);

    // Where to write indexCount indices for the state: a batch (null on the sorted path, for blended
    // states without kEarly) and the index position. Null position: the frame has no room, the item is
    // dropped.
    uint16_t* GetTexturedBatch(uint32_t state, int32_t indexCount, DrawBatch** batch);
    uint16_t* GetBatchForState(uint32_t state, int32_t indexCount, DrawBatch** batch);
    uint16_t* GetProcessedBatchForState(uint32_t state, int32_t indexCount, DrawBatch** batch);
    // Closes what was written after a batch request: end is the position after the last index, depth the
    // view depth of a sorted piece.
    void CommitBatch(DrawBatch* batch, const uint16_t* end, float depth);
    void CommitProcessedBatch(DrawBatch* batch, const uint16_t* end, float depth);

    // The next frame matrix (null when the table is full); its number goes to *number.
    Matrix* AllocFrameMatrix(int32_t* number);

    // Sets the parts of the state word that differ from the last applied one (all after ForgetStateWord).
    void ApplyStateWord(uint32_t state);
    void ForgetStateWord() { m_stateKnown = false; }
    // The device projection the frame is drawn with; screen quads are placed by it.
    void SetProjection(const Matrix& projection);
    const Matrix& Projection() const { return m_projection; }
    // The fog colour state words restore after additive blending (0x00RRGGBB).
    void SetFogColor(uint32_t color) { m_fogColor = color; }

    // Screen-space quads in the blended path: the slot's texture, alpha blended, no depth writes, with
    // the further state bits given (kAlphaTestOff for pictures whose alpha means nothing, like movies).
    void SubmitScreenQuads(int32_t slot, const ScreenQuadVertex* vertices, int32_t quadCount,
                           uint32_t extraState = 0);

    // Sorts, draws and presents the frame; nothing without a device or while it is lost.
    void SubmitFrame(const FrameParams& params);
    // Draws a triangle list of pre-transformed vertices at once with the device's current states, for a
    // frame pass: the frame's own processed vertices and sorted indices are drawn by then, and their
    // buffers take the list.
    void DrawScreenTriangles(const ProcessedVertex* vertices, int32_t vertexCount, const uint16_t* indices,
                             int32_t indexCount);
    // The shadow volumes' triangles, for the pass after the opaque batches: their vertices (the textured
    // layout, placed as the frame's are) and their triangle list go to the device's shadow buffer and
    // stream. Each draw then takes a run of the triangles with the device's current states, placed by the
    // frame's projection, or, for a run in clip space, as they are (x and y -1..1 across the target, depth
    // 0..1).
    void SetShadowTriangles(const TexturedVertex* vertices, int32_t vertexCount, const uint16_t* indices,
                            int32_t indexCount);
    void DrawShadowTriangles(int32_t firstIndex, int32_t triangleCount, bool clipSpace);

    // What the frame holds so far.
    int32_t BatchCount() const { return m_batchCount; }
    const DrawBatch* Batch(int32_t i) const { return &m_batches[i]; }
    const DrawBatch* ListHead(BatchList list) const { return m_lists[list]; }
    int32_t SortedTriangleCount() const { return m_sortedCount; }
    const SortedTriangle* SortedTriangles() const { return m_sorted.begin(); }
    const uint16_t* Staging() const { return m_staging.begin(); }
    int32_t IndexPoolPosition() const { return m_poolPosition; }
    const VertexBufferRecord& Set(VertexSet set) const { return *CurrentRecord(set); }
    int32_t ParityA() const { return m_parityA; }
    int32_t ParityB() const { return m_parityB; }

private:
    VertexBufferRecord* CurrentRecord(VertexSet set) const;
    VertexSet SetForState(uint32_t state) const;
    VertexSet ProcessedSetForState(uint32_t state) const;
    bool Cursor(VertexSet set, int32_t vertexCount, uint8_t** write, int32_t* count);
    void Advance(VertexSet set, const uint8_t* end);
    uint16_t* GetBatch(VertexBufferRecord* buffer, int32_t matrix, uint32_t state, int32_t indexCount,
                       DrawBatch** out);
    void Commit(DrawBatch* batch, const uint16_t* end, float depth);
    // A refused request: one message a frame for each kind of overflow.
    void Overflow(int32_t kind, const char* what);
    void SetFrameMatrix(int32_t number);
    void WriteBlurQuad(int32_t alpha);
    void DrawLists();
    void DrawSorted();
    void DrawBlurPass();
    void SetStream(const VertexBufferRecord* record);
    void Draw(GfxPrimitive primitive, int32_t stream, int32_t firstIndex, int32_t count);

    PcDevice& m_device;
    mutable VertexBufferRecord m_sets[kSetCount][2];
    int32_t m_parityA = 0;
    int32_t m_parityB = 0;
    bool m_frameOpen = false;

    Array<uint16_t> m_indexPool{AllocKind::VykRender};
    int32_t m_poolPosition = 0;
    Array<DrawBatch> m_batches{AllocKind::VykRender};
    int32_t m_batchCount = 0;
    Array<DrawBatch*> m_lookup{AllocKind::VykRender};
    DrawBatch* m_lists[kListCount] = {};

    Array<SortedTriangle> m_sorted{AllocKind::VykRender};
    Array<SortedTriangle> m_sortScratch{AllocKind::VykRender};
    Array<uint16_t> m_staging{AllocKind::VykRender};
    Array<uint16_t> m_sortedIndices{AllocKind::VykRender};
    int32_t m_sortedCount = 0;
    int32_t m_stagingCount = 0;
    uint32_t m_sortedState = 0;     // noted by the last sorted-path request
    int32_t m_sortedRequest = 0;    // indices that request may write

    Matrix m_matrices[kMaxFrameMatrices];
    Matrix m_projection;
    int32_t m_matrixCount = 0;
    int32_t m_currentMatrix = -1;

    uint32_t m_lastState = 0;
    bool m_stateKnown = false;
    uint32_t m_fogColor = 0;
    uint32_t m_fogColorInUse = 0;
    bool m_additiveOn = false;
    const VertexBufferRecord* m_stream = nullptr;
    uint32_t m_overflowReported = 0; // the kinds already reported this frame

    int32_t m_blurQuadIndex = -1;   // in the pool, when the blur quad was written
};

} // namespace vyk
