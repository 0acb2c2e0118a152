/*
 * Turns a model's primitive groups into a list of distinct edges and, for each triangle kept,
 * three signed references into it. EnsureShadowEdges decides whether the work is needed and passes
 * it to BuildShadowEdges, which sets up working arrays on a stack allocator and walks the
 * triangles. Each triangle goes through AddShadowTriangle, whose sides FindOrAddEdge looks up or
 * appends, all sharing one ShadowEdgeBuild. The finished edges must be copied off the stack before
 * its mark is popped.
 */
#include "vykRender/renderdata/ShadowEdges.h"

#include "vykRender/renderdata/RenderModelData.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/memory/StackAllocator.h"

#include <cstring>

namespace vyk {

namespace {

// A manifold edge is shared by exactly two triangles.
constexpr uint16_t kMaxEdgeUsers = 2;

// The two elements are stored as a pair because the references are indices into this very edge
// list.
void StoreEdgeElements(RenderModelData& data, RME_edges* edges, RME_triedges* triEdges)
{
    data.SetElementMarked(RenderModelElementIndex::edgelist, edges);
    data.SetElementMarked(RenderModelElementIndex::triedges, triEdges);
}

// The hash table's slot count for capacity edges: a power of two at least twice that, so that a search
// meets an empty slot after a few probes.
uint32_t ShadowEdgeSlotCount(int32_t capacity)
{
    // For example, a capacity of 48 needs at least 96 slots and gets 128; the largest, 16383, gets
    // 32768.
    uint32_t count = 1;
    while (count < 2 * static_cast<uint32_t>(capacity))
        count *= 2;
    return count;
}

} // namespace

void EnsureShadowEdges(RenderModelData& data)
{
    if (data.GetEffectiveElement(RenderModelElementIndex::triedges))
        return;
    int32_t triangles = data.CountTriangles();
    // Nothing is stored for a small model, so its triangles are counted again on the next call.
    if (triangles < kMinShadowTriangles)
        return;
    BuildShadowEdges(data, *Allocator::Stack(), triangles);
}

// Up to 5461 triangles the capacity is three edges each, exactly 16383 at the limit. Larger models
// are capped rather than refused, since triangles that share edges may still fit.
bool BuildShadowEdges(RenderModelData& data, StackAllocator& stack, int32_t triangleCount)
{
    const RME_primgroups* groups = data.GetEffectiveElementAs<RME_primgroups>(RenderModelElementIndex::prims);
    if (!groups || triangleCount <= 0)
        return false;
    // Every triangle brings at most three new edges.
    int32_t capacity = triangleCount < kMaxShadowEdges / 3 + 1 ? 3 * triangleCount : kMaxShadowEdges;
    RefCountPtr<RME_triedges> triEdges = new RME_triedges;
    triEdges->records.Reserve(3 * triangleCount);

    // From here on every way out has to pop the mark, including the one where only some of the
    // arrays were allocated.
    if (!stack.PushMark())
        return false;
    const uint32_t slotCount = ShadowEdgeSlotCount(capacity);
    size_t edgeBytes = sizeof(uint16_t) * 2 * static_cast<size_t>(capacity);
    size_t userBytes = sizeof(uint16_t) * static_cast<size_t>(capacity);
    size_t slotBytes = sizeof(uint16_t) * size_t{slotCount};
    ShadowEdgeBuild build;
    build.edges = static_cast<uint16_t*>(stack.Alloc(edgeBytes, MakeAllocTag(AllocKind::RModel)));
    build.users = static_cast<uint16_t*>(stack.Alloc(userBytes, MakeAllocTag(AllocKind::RModel)));
    build.slots = static_cast<uint16_t*>(stack.Alloc(slotBytes, MakeAllocTag(AllocKind::RModel)));
    if (!build.edges || !build.users || !build.slots) {
        stack.PopMark();
        DebugPrint("BuildShadowEdges: no room for %d edges on the stack\n", capacity);
        return false;
    }
    // Users count up from 0 and a zero slot means empty, so both arrays must start cleared. The
    // edges need no clearing, as only pairs below count are read.
    std::memset(build.users, 0, userBytes);
    std::memset(build.slots, 0, slotBytes);
    build.slotMask = slotCount - 1;
    build.capacity = capacity;
    build.triEdges = triEdges.Get();

    bool fits = ForEachPrimTriangle(*groups, StripWinding::kReversed, [&build](uint16_t a, uint16_t b, uint16_t c) {
        return AddShadowTriangle(build, a, b, c);
    });
    RefCountPtr<RME_edges> edges = new RME_edges;
    if (fits) {
        edges->records.AddEach(2 * build.count, [&build](int32_t i) { return build.edges[i]; });
    } else {
        DebugPrint("BuildShadowEdges: the model needs more than %d edges; it casts no shadow volume\n",
                   build.capacity);
        // The references gathered so far would point into an edge list that stays empty, so they
        // are replaced by an empty element too.
        triEdges = new RME_triedges;
    }
    stack.PopMark();
    StoreEdgeElements(data, edges.Get(), triEdges.Get());
    return fits;
}

int32_t FindOrAddEdge(ShadowEdgeBuild& build, uint16_t a, uint16_t b)
{
    // An edge is added only when neither direction is there, so a vertex pair has one edge at most: the
    // slot of the pair in either order is its only place. Probing goes on to the next slot, around.
    const uint32_t low = a < b ? a : b;
    const uint32_t high = a < b ? b : a;
    // Ordering the pair first makes both directions hash alike: (3, 7) and (7, 3) both start from
    // 0x00030007. The 16 bits kept from the product cover the largest mask, 32767.
    uint32_t slot = ((((low << 16) | high) * 0x9E3779B1u) >> 16) & build.slotMask;
    // The search ends because at most half of the slots are ever filled.
    for (; build.slots[slot] != 0; slot = (slot + 1) & build.slotMask) {
        int32_t i = build.slots[slot] - 1;
        uint16_t e0 = build.edges[2 * i];
        uint16_t e1 = build.edges[2 * i + 1];
        if (e0 == a && e1 == b)
            return 2 * i + 1;
        if (e0 == b && e1 == a)
            return -(2 * i + 1);
    }
    // Tested only after the search, so edges already listed are still found when the lists are
    // full. References are odd, which leaves 0 free to mean failure.
    if (build.count >= build.capacity)
        return 0;
    build.edges[2 * build.count] = a;
    build.edges[2 * build.count + 1] = b;
    build.slots[slot] = static_cast<uint16_t>(build.count + 1);
    return 2 * build.count++ + 1;
}

bool AddShadowTriangle(ShadowEdgeBuild& build, uint16_t a, uint16_t b, uint16_t c)
{
    int32_t r0 = FindOrAddEdge(build, a, b);
    int32_t r1 = FindOrAddEdge(build, b, c);
    int32_t r2 = FindOrAddEdge(build, c, a);
    if (r0 == 0 || r1 == 0 || r2 == 0)
        return false;
    int32_t k0 = EdgeOfReference(r0), k1 = EdgeOfReference(r1), k2 = EdgeOfReference(r2);
    // All three edges are tested before any count is raised, so a skipped triangle uses up no
    // edge. It adds no references either, and the true answer lets the walk go on.
    if (build.users[k0] >= kMaxEdgeUsers || build.users[k1] >= kMaxEdgeUsers || build.users[k2] >= kMaxEdgeUsers) {
        DebugTrace("ERROR: ARITIST FIX SHADOW MODEL # of neigbor triangles (%d %d %d) using an edge of the "
                   "shadow model is > 2\n",
                   k0, k1, k2);
        return true;
    }
    ++build.users[k0];
    ++build.users[k1];
    ++build.users[k2];
    build.triEdges->records.Add(static_cast<int16_t>(r0));
    build.triEdges->records.Add(static_cast<int16_t>(r1));
    build.triEdges->records.Add(static_cast<int16_t>(r2));
    return true;
}

} // namespace vyk
