#pragma once

#include "vykRender/device/ShadowVolume.h"
#include "vykSys/containers/Array.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>

namespace vyk {

class StackAllocator;

// The shadow volumes of one frame: one buffer of 16-bit indices holding every volume's silhouette quads,
// the extrusion vertices the quads index (vertex 2v of a volume is its model vertex v, 2v + 1 the same
// vertex pushed away from the light, both placed in the space the frame is drawn in), the vertex base at
// which the next volume's vertices start, and the list of index runs to draw. The render device holds the
// one set its shadow volumes write into, draws it after the frame's opaque batches and ends the frame
// with EndFrame, which empties it.
class ShadowSilhouettes {
public:
    // An index run of one volume.
    struct Run {
        const uint16_t* firstIndex;
        int32_t indexCount;
    };

    static constexpr int32_t kDefaultIndexCapacity = 0x10000;
    // Indices are 16-bit: every extrusion vertex of a frame is numbered below this, which leaves the
    // device four numbers of its own after them.
    static constexpr uint32_t kVertexLimit = 0x10000 - 4;

    explicit ShadowSilhouettes(int32_t indexCapacity = kDefaultIndexCapacity);

    // The frame the volumes are built for; a volume builds its quads at most once in it.
    uint32_t Frame() const { return m_frame; }
    // Empties the buffer, the vertices and the runs, and starts the next frame.
    void EndFrame();

    // Where the frame's vertices are drawn from: world space placed by the device's view. The device sets
    // it whenever its view changes; volumes place their vertices by it as they write them.
    void SetPlacement(const Matrix& worldToDrawn) { m_placement = worldToDrawn; }
    const Matrix& Placement() const { return m_placement; }

    // Room for count indices for a volume of vertexCount vertices, or null when either does not fit this
    // frame.
    uint16_t* Reserve(int32_t count, int32_t vertexCount);
    // Takes the count indices written from Reserve's answer on, and the volume's 2 x vertexCount vertices.
    void Commit(int32_t count, int32_t vertexCount);
    void AddRun(const uint16_t* firstIndex, int32_t indexCount) { m_runs.Add(Run{firstIndex, indexCount}); }
    // The extrusion vertices of the volume whose vertices start at base (taken by Commit), placed by the
    // placement: for each of the count positions p, p itself and p + (p - lightPoint) x lengthScale.
    void WriteExtrusion(uint32_t base, const Vec3* positions, int32_t count, const Vec3& lightPoint,
                        float lengthScale);

    uint32_t VertexBase() const { return m_vertexBase; }
    int32_t IndexCount() const { return m_written; }
    const uint16_t* Indices() const { return m_indices.begin(); }
    const Array<Run>& Runs() const { return m_runs; }
    // The VertexBase() vertices of the frame.
    const Vec3* Vertices() const { return m_vertices.begin(); }

private:
    Array<uint16_t> m_indices;
    int32_t m_written = 0;
    uint32_t m_vertexBase = 0;
    Array<Vec3> m_vertices;
    Array<Run> m_runs;
    Matrix m_placement;
    uint32_t m_frame = 1;
};

// The device's shadow volume: finds the silhouette of a render data for a light point from its edge
// elements (EnsureShadowEdges) and writes one extrusion quad per silhouette edge into the shared
// silhouettes, at most once per frame; a volume drawn again in the same frame adds its quads once more to
// the runs to draw.
class ShadowVolumeImpl : public ShadowVolume {
public:
    explicit ShadowVolumeImpl(ShadowSilhouettes& silhouettes);

    // Builds the silhouette and its extrusion vertices from data's positions: posed by the animation
    // instance when the data is skinned (a skeleton of two joints or more), as the skinned drawing poses
    // them; else placed by the transform (null: as they are).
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
    // Where the volume's extrusion vertices start in the frame's vertices.
    uint32_t VertexBase() const { return m_vertexBase; }

private:
    // Writes the quads; false, writing nothing, without edges or when they do not fit.
    bool WriteQuads(const RenderModelData& data, const Vec3& lightPoint);

    ShadowSilhouettes& m_silhouettes;
    const Vec3* m_positions = nullptr;
    int32_t m_vertexCount = 0;
    // The silhouettes' frames start at 1, so 0 is never the current frame.
    uint32_t m_lastFrame = 0;
    const uint16_t* m_firstIndex = nullptr;
    int32_t m_indexCount = 0;
    uint32_t m_vertexBase = 0;
};

// The positions of skinned render data posed by the animation instance, into an array from the stack
// allocator: each vertex placed by the joint whose vertex range holds it, blended toward its second joint
// by its weight, as the skinned drawing places it (a vertex in no joint's range follows joint 0). Null,
// with count 0, for data without positions or without a skeleton of two joints or more, or when the stack
// has no room.
const Vec3* PoseSkinnedPositions(const RenderModelData& data, AnimationInst& animation, StackAllocator& stack,
                                 int32_t* count);

} // namespace vyk
