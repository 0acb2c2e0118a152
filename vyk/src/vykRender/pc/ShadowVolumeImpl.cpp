/*
 * Builds shadow volume quads on the CPU and collects them in buffers shared by a whole frame. Draw
 * gets posed or transformed positions on the stack allocator, BuildSilhouette finds the edges
 * between lit and unlit triangles and writes their indices, and WriteExtrusion then fills in the
 * vertices those indices name. Space is claimed in two steps, Reserve and then Commit, so a volume
 * that does not fit leaves the shared buffers unchanged. The frame number ties the two classes
 * together: once EndFrame moves it on, each volume builds afresh.
 */
#include "vykRender/pc/ShadowVolumeImpl.h"

#include "vykRender/renderdata/AnimationInst.h"
#include "vykRender/renderdata/RenderModelData.h"
#include "vykRender/renderdata/ShadowEdges.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/memory/StackAllocator.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace vyk {

namespace {

// Four indices per silhouette edge: the quad between the edge and its extrusion.
constexpr int32_t kIndicesPerEdge = 4;

// A stack mark for the length of a scope.
class StackMark {
public:
    // Popping depends on the push having succeeded, so a failed push cannot release a mark that
    // belongs to an outer scope.
    explicit StackMark(StackAllocator& stack) : m_stack(stack), m_pushed(stack.PushMark()) {}
    ~StackMark()
    {
        if (m_pushed)
            m_stack.PopMark();
    }
    // A copy would pop the same mark a second time.
    StackMark(const StackMark&) = delete;
    StackMark& operator=(const StackMark&) = delete;
    bool Pushed() const { return m_pushed; }

private:
    StackAllocator& m_stack;
    bool m_pushed;
};

} // namespace

// A negative capacity counts as 0. The vertex array is made at its full limit at once, so only the
// numbering limits it during a frame.
ShadowSilhouettes::ShadowSilhouettes(int32_t indexCapacity)
    : m_indices(indexCapacity > 0 ? indexCapacity : 0, uint16_t{0}, AllocKind::RModel),
      m_vertices(int32_t(kVertexLimit), Vec3(), AllocKind::RModel), m_runs(AllocKind::RModel)
{
}

void ShadowSilhouettes::EndFrame()
{
    ++m_frame;
    m_written = 0;
    m_vertexBase = 0;
    m_runs.Clear();
}

// Claims nothing by itself: until Commit, a second call answers with the same place. Two numbers
// are needed per model vertex, whether or not it lies on the silhouette. With the base at 65000,
// 266 vertices end exactly at the limit of 65532 and fit, while 267 do not.
uint16_t* ShadowSilhouettes::Reserve(int32_t count, int32_t vertexCount)
{
    if (count > m_indices.Count() - m_written)
        return nullptr;
    if (uint64_t{m_vertexBase} + 2 * uint64_t(vertexCount) > kVertexLimit)
        return nullptr;
    return m_indices.At(m_written);
}

// Makes no check of its own, so the counts must be those a successful Reserve was asked for.
void ShadowSilhouettes::Commit(int32_t count, int32_t vertexCount)
{
    m_written += count;
    m_vertexBase += 2 * static_cast<uint32_t>(vertexCount);
}

void ShadowSilhouettes::WriteExtrusion(uint32_t base, const Vec3* positions, int32_t count, const Vec3& lightPoint,
                                       float lengthScale)
{
    if (count <= 0 || uint64_t{base} + 2 * uint64_t(count) > uint64_t(m_vertices.Count()))
        return;
    Vec3* out = m_vertices.At(int32_t(base));
    for (int32_t v = 0; v < count; ++v) {
        const Vec3& p = positions[v];
        m_placement.Transform(&out[2 * v], p);
        // The push happens before the placement, so the light point must be in the space of the
        // positions. With p at (0, 0, 2), the light at (0, 0, 10) and a scale of 3, the far vertex
        // is (0, 0, -22).
        m_placement.Transform(&out[2 * v + 1], p + (p - lightPoint) * lengthScale);
    }
}

ShadowVolumeImpl::ShadowVolumeImpl(ShadowSilhouettes& silhouettes) : m_silhouettes(silhouettes) {}

void ShadowVolumeImpl::Draw(RenderModelData* data, AnimationInst* animation, const Matrix* transform,
                            const Vec3& lightPoint, float lengthScale)
{
    if (!data)
        return;
    StackAllocator& stack = *Allocator::Stack();
    // Holds the positions until Draw returns, which is why the pointer to them is cleared at the
    // end.
    StackMark mark(stack);
    if (!mark.Pushed())
        return;
    int32_t count = 0;
    const Vec3* positions = animation ? PoseSkinnedPositions(*data, *animation, stack, &count) : nullptr;
    // Also reached when posing a skinned model fails, for example for lack of stack room; the rest
    // positions are then placed by the transform.
    if (!positions)
        positions = data->TransformPositions(transform ? *transform : Matrix(), &stack, &count);
    if (!positions)
        return;
    // Must be read before BuildSilhouette, which sets m_lastFrame. A second draw in a frame reuses
    // the quads and vertices of the first, even if its light or transform differs.
    const bool builtBefore = m_lastFrame == m_silhouettes.Frame();
    SetPositions(positions, count);
    if (BuildSilhouette(*data, animation, transform, lightPoint, lengthScale) && !builtBefore && m_indexCount > 0)
        m_silhouettes.WriteExtrusion(m_vertexBase, positions, count, lightPoint, lengthScale);
    SetPositions(nullptr, 0);
}

void ShadowVolumeImpl::SetPositions(const Vec3* positions, int32_t vertexCount)
{
    m_positions = positions;
    m_vertexCount = positions ? vertexCount : 0;
}

bool ShadowVolumeImpl::BuildSilhouette(const RenderModelData& data, AnimationInst*, const Matrix*,
                                       const Vec3& lightPoint, float)
{
    if (m_lastFrame != m_silhouettes.Frame()) {
        if (!data.GetEffectiveElement(RenderModelElementIndex::position)
            || !data.GetEffectiveElementAs<RME_triedges>(RenderModelElementIndex::triedges)
            || !data.GetEffectiveElementAs<RME_edges>(RenderModelElementIndex::edgelist))
            return false;
        // Set before the quads are tried, so a volume that does not fit is not tried again this
        // frame. Missing elements return earlier and leave the frame number alone.
        m_lastFrame = m_silhouettes.Frame();
        if (!WriteQuads(data, lightPoint)) {
            m_firstIndex = nullptr;
            m_indexCount = 0;
        }
    }
    if (m_indexCount > 0)
        m_silhouettes.AddRun(m_firstIndex, m_indexCount);
    return true;
}

bool ShadowVolumeImpl::WriteQuads(const RenderModelData& data, const Vec3& lightPoint)
{
    const auto* positionElement = data.GetEffectiveElementAs<RME_Vectors>(RenderModelElementIndex::position);
    const auto& triEdges = data.GetEffectiveElementAs<RME_triedges>(RenderModelElementIndex::triedges)->records;
    const auto& edges = data.GetEffectiveElementAs<RME_edges>(RenderModelElementIndex::edgelist)->records;
    const Vec3* positions = m_positions;
    int32_t vertexCount = m_vertexCount;
    if (!positions && positionElement) {
        positions = positionElement->records.begin();
        vertexCount = positionElement->Count();
    }
    int32_t edgeCount = edges.Count() / 2;

    StackAllocator& stack = *Allocator::Stack();
    // Nested inside the caller's mark: it frees the counters on return and leaves the positions in
    // place.
    StackMark mark(stack);
    if (!mark.Pushed() || edgeCount == 0)
        return false;
    size_t counterBytes = sizeof(int16_t) * static_cast<size_t>(edgeCount);
    auto* counters = static_cast<int16_t*>(stack.Alloc(counterBytes, MakeAllocTag(AllocKind::RModel)));
    if (!counters)
        return false;
    std::memset(counters, 0, counterBytes);

    // A triangle with a reference that names no edge, or with an edge that ends past the positions, is left
    // out: the elements may come from a file.
    auto corner = [&](int32_t reference, Vec3* out) {
        int32_t k = EdgeOfReference(reference);
        // Both ends are tested although one is read here, because both may later be written as
        // vertex numbers.
        if (!(reference & 1) || k >= edgeCount || edges[2 * k] >= vertexCount || edges[2 * k + 1] >= vertexCount)
            return false;
        *out = positions[edges[EdgeValueIndex(reference)]];
        return true;
    };
    for (int32_t t = 0; t + 2 < triEdges.Count(); t += 3) {
        const int16_t* r = triEdges.At(t);
        Vec3 p, q, s;
        if (!corner(r[0], &p) || !corner(r[1], &q) || !corner(r[2], &s))
            continue;
        // Only the sign of the dot product matters, so the normal is not normalised. For p (0, 0,
        // 0), q (1, 0, 0) and s (0, 1, 0) it is (0, 0, 1): a light at z = 5 gives 5 and the
        // triangle counts, one at z = -5 gives -5 and it is skipped. A triangle edge-on to the
        // light gives 0 and counts.
        Vec3 normal = (q - p).Cross(s - q);
        if ((lightPoint - p).Dot(normal) < 0.0f)
            continue;
        // Two lit triangles that run along an edge in opposite directions add 1 and -1, which
        // cancel. An edge with one lit triangle keeps 1 or -1 and is on the silhouette.
        for (int32_t j = 0; j < 3; ++j)
            counters[EdgeOfReference(r[j])] += r[j] < 0 ? -1 : 1;
    }

    int32_t silhouetteEdges = 0;
    // Counted ahead of writing, so that Reserve is asked for the exact number of indices.
    for (int32_t k = 0; k < edgeCount; ++k)
        silhouetteEdges += counters[k] != 0;
    uint16_t* out = m_silhouettes.Reserve(kIndicesPerEdge * silhouetteEdges, vertexCount);
    if (!out)
        return false;
    // Read before Commit, which moves the shared base past this volume.
    uint32_t base = m_silhouettes.VertexBase();
    m_vertexBase = base;
    m_firstIndex = out;
    for (int32_t k = 0; k < edgeCount; ++k) {
        if (counters[k] == 0)
            continue;
        uint32_t s = edges[2 * k], e = edges[2 * k + 1];
        // A negative count reverses the edge and with it the quad's winding. With base 100, s = 3
        // and e = 5 the indices are 106, 107, 111, 110; swapped, they are 110, 111, 107, 106.
        // Reserve has kept these numbers below the 16-bit limit.
        if (counters[k] < 0)
            std::swap(s, e);
        *out++ = static_cast<uint16_t>(base + 2 * s);
        *out++ = static_cast<uint16_t>(base + 2 * s + 1);
        *out++ = static_cast<uint16_t>(base + 2 * e + 1);
        *out++ = static_cast<uint16_t>(base + 2 * e);
    }
    m_indexCount = kIndicesPerEdge * silhouetteEdges;
    m_silhouettes.Commit(m_indexCount, vertexCount);
    return true;
}

const Vec3* PoseSkinnedPositions(const RenderModelData& data, AnimationInst& animation, StackAllocator& stack,
                                 int32_t* count)
{
    using Slot = RenderModelElementIndex;
    *count = 0;
    const auto* positions = data.GetEffectiveElementAs<RME_Vectors>(Slot::position);
    const auto* skeleton = data.GetEffectiveElementAs<RME_skeleton>(Slot::skeleton);
    if (!positions || !skeleton || skeleton->Count() < 2)
        return nullptr;
    const int32_t vertexCount = positions->Count();
    const int32_t jointCount = skeleton->Count();
    // Neither array is released here, even on failure. The caller must hold a stack mark, and the
    // result lasts until that mark is popped.
    auto* out = AllocStackArray<Vec3>(stack, vertexCount, MakeAllocTag(AllocKind::RModel));
    auto* joints = AllocStackArray<Matrix>(stack, jointCount, MakeAllocTag(AllocKind::RModel));
    if (!out || !joints)
        return nullptr;
    // Changes the caller's instance: the null world matrix is not set back afterwards.
    animation.SetWorldMatrix(nullptr);
    for (int32_t j = 0; j < jointCount; ++j) {
        const BoneData& bone = skeleton->records[j];
        Matrix* matrix = new (&joints[j]) Matrix;
        // The step through uint16_t keeps a negative index from spreading into the key's upper
        // bits: -1 becomes 65535.
        animation.GetBoneMatrix(MakeBoneKey(uint32_t(uint16_t(bone.boneIdx)), uint32_t(bone.currentMatrixIndex)),
                                matrix);
    }
    const Vec3* rest = positions->records.begin();
    // Gives every vertex a value first, since the joints' ranges below need not cover them all.
    for (int32_t v = 0; v < vertexCount; ++v)
        joints[0].Transform(&out[v], rest[v]);
    // The weights and second joints as the file gives them: a missing weight is 0, a second joint past the
    // skeleton is the vertex's own.
    const auto* weights = data.GetEffectiveElementAs<RME_floats>(Slot::vtxweigh);
    const auto* secondJoints = data.GetEffectiveElementAs<RME_uint16s>(Slot::jointidx);
    for (int32_t j = 0; j < jointCount; ++j) {
        const BoneData& bone = skeleton->records[j];
        // Limits a range to the vertices that exist, adding in 64 bits so the sum cannot overflow.
        // With 100 vertices, a range of 20 from 90 becomes 90 to 100; a negative length becomes
        // empty. Where ranges overlap, the later joint wins.
        const int64_t first = std::clamp<int64_t>(bone.firstVertIndex, 0, vertexCount);
        const int64_t end = std::clamp<int64_t>(int64_t(bone.firstVertIndex) + bone.numVerts, first, vertexCount);
        for (auto v = int32_t(first); v < int32_t(end); ++v) {
            const float weight = weights && v < weights->Count() ? weights->records[v] : 0.0f;
            int32_t second = j;
            if (secondJoints && v < secondJoints->Count() && secondJoints->records[v] < jointCount)
                second = secondJoints->records[v];
            Vec3 own, other;
            joints[j].Transform(&own, rest[v]);
            joints[second].Transform(&other, rest[v]);
            // Weight 0 gives the vertex's own joint and 1 the second: from (0, 0, 0) to (4, 0, 0),
            // 0.25 gives (1, 0, 0).
            out[v] = own + (other - own) * weight;
        }
    }
    *count = vertexCount;
    return out;
}

} // namespace vyk
