/*
 * Checks the edge lists built from a model's triangles for shadows. An edge is stored as two
 * vertex numbers, and each kept triangle as three signed references: 2k + 1 when it runs edge k
 * from first to second vertex, and the negative of that when it runs it the other way.
 * BuildShadowEdges does the building with a stack allocator for its working memory, while
 * EnsureShadowEdges first decides whether there is anything to build. Small tables give the exact
 * output, a large grid checks the sharing of edges, and the last tests cover the lower and upper
 * limits on model size.
 */
#include "vykRender/renderdata/ShadowEdges.h"

#include "tests/support/LogCapture.h"
#include "vykRender/renderdata/RenderModelData.h"
#include "vykSys/memory/StackAllocator.h"

#include <gtest/gtest.h>

#include <vector>

using vyk::RefCountPtr;
using vyk::RenderModelData;
using Slot = vyk::RenderModelElementIndex;

namespace {

// A primitive group of list triangles, or of strips when stripLengths is given.
vyk::PrimGroup Group(const std::vector<uint16_t>& indices, const std::vector<uint16_t>& stripLengths = {})
{
    // The strip lengths have to add up to the number of indices, as {3, 3} does for six; nothing
    // here checks it.
    vyk::PrimGroup group;
    for (uint16_t index : indices)
        group.indices.Add(index);
    for (uint16_t length : stripLengths)
        group.stripLengths.Add(length);
    group.NStrips = static_cast<uint16_t>(stripLengths.size());
    // A group is either strips or a list: with strips the triangle count stays 0, otherwise every
    // three indices make one triangle.
    group.NTris = stripLengths.empty() ? static_cast<uint16_t>(indices.size() / 3) : 0;
    return group;
}

// Wraps the groups in the one element the edge builder starts from, so that edgelist and triedges
// are absent until they are built.
RefCountPtr<RenderModelData> DataOf(const std::vector<vyk::PrimGroup>& groups)
{
    RefCountPtr<RenderModelData> data = new RenderModelData;
    auto* prims = new vyk::RME_primgroups;
    for (const vyk::PrimGroup& group : groups)
        prims->records.Add(group);
    data->SetElementMarked(Slot::prims, prims);
    return data;
}

// count separate triangles (3i, 3i + 1, 3i + 2): three edges each, none shared.
std::vector<uint16_t> SeparateTriangles(int count)
{
    // The indices have 16 bits, so a count above 21845 would wrap around and make triangles share
    // vertices after all.
    std::vector<uint16_t> indices;
    for (int i = 0; i < 3 * count; ++i)
        indices.push_back(static_cast<uint16_t>(i));
    return indices;
}

template <typename Element>
std::vector<int32_t> Values(const RenderModelData& data, int32_t slot)
{
    // An absent element and an empty one both give an empty vector; a test that has to tell them
    // apart asks GetElement as well.
    std::vector<int32_t> values;
    if (const Element* element = data.GetElementAs<Element>(slot)) {
        for (auto value : element->records)
            values.push_back(value);
    }
    return values;
}

struct EdgeCase {
    const char* name;
    std::vector<vyk::PrimGroup> groups;
    // Two vertex numbers per edge, in the direction of the triangle that added it.
    std::vector<int32_t> edges;
    // Three references per kept triangle. In the first case below, triangle (1, 0, 3) runs edge 0,
    // stored as (0, 1), backwards and so begins with -1; its new edges 3 and 4 give 7 and 9.
    std::vector<int32_t> triEdges;
};

TEST(ShadowEdgesTest, EdgesAndSignedReferencesFollowTheTrianglesInOrder)
{
    const EdgeCase cases[] = {
        {"a third triangle on one edge is skipped; its new edges stay",
         {Group({0, 1, 2, 1, 0, 3, 0, 1, 4})},
         {0, 1, 1, 2, 2, 0, 0, 3, 3, 1, 1, 4, 4, 0},
         {1, 3, 5, -1, 7, 9}},
        {"the strip (0, 1, 2, 3) gives (0, 2, 1) and (1, 2, 3)",
         {Group({0, 1, 2, 3}, {4})},
         {0, 2, 2, 1, 1, 0, 2, 3, 3, 1},
         {1, 3, 5, -3, 7, 9}},
        {"strip triangles with a repeated corner are left out, and the winding keeps alternating",
         {Group({0, 1, 1, 2, 3}, {5})},
         {1, 3, 3, 2, 2, 1},
         {1, 3, 5}},
        {"groups follow each other, and the second strip starts after the first",
         {Group({0, 1, 2}), Group({3, 4, 5, 6, 7, 8}, {3, 3})},
         {0, 1, 1, 2, 2, 0, 3, 5, 5, 4, 4, 3, 6, 8, 8, 7, 7, 6},
         {1, 3, 5, 7, 9, 11, 13, 15, 17}},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        RefCountPtr<RenderModelData> data = DataOf(c.groups);
        vyk::StackAllocator stack(4096, 4096, 0);
        EXPECT_TRUE(vyk::BuildShadowEdges(*data, stack, data->CountTriangles()));
        EXPECT_EQ(Values<vyk::RME_edges>(*data, Slot::edgelist), c.edges);
        EXPECT_EQ(Values<vyk::RME_triedges>(*data, Slot::triedges), c.triEdges);
        // Both masks have one bit per slot. The new elements must be present and also marked as
        // changed.
        uint64_t both = (uint64_t{1} << Slot::edgelist) | (uint64_t{1} << Slot::triedges);
        EXPECT_EQ(data->PresentMask() & both, both);
        EXPECT_EQ(data->DirtyMask() & both, both);
        // The working memory taken from the allocator has to be given back before the function
        // returns.
        EXPECT_TRUE(stack.IsEmpty());
    }
}

TEST(ShadowEdgesTest, AClosedGridSharesEachInnerEdgeBetweenTwoTrianglesRunningItBothWays)
{
    // A grid of 60 x 60 quads, two triangles each, all wound alike: thousands of edges found again in
    // the other direction, among as many that are new.
    constexpr int kSide = 60;
    std::vector<uint16_t> indices;
    // Numbers the vertices row by row, 61 to a row; the largest is 3720, well within 16 bits.
    auto vertex = [](int x, int y) { return static_cast<uint16_t>(y * (kSide + 1) + x); };
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            // The first triangle runs the diagonal back to (x, y) and the second runs it away from
            // there, so even inside one quad the shared edge is used both ways.
            for (uint16_t i : {vertex(x, y), vertex(x + 1, y), vertex(x + 1, y + 1), vertex(x, y),
                               vertex(x + 1, y + 1), vertex(x, y + 1)})
                indices.push_back(i);
        }
    }
    RefCountPtr<RenderModelData> data = DataOf({Group(indices)});
    vyk::EnsureShadowEdges(*data);
    const std::vector<int32_t> edges = Values<vyk::RME_edges>(*data, Slot::edgelist);
    const std::vector<int32_t> triEdges = Values<vyk::RME_triedges>(*data, Slot::triedges);

    // Rows, columns and diagonals, each once.
    const size_t edgeCount = 2 * kSide * (kSide + 1) + kSide * kSide;
    // For 60 quads a side that is 7320 edges in rows and columns and 3600 diagonals, 10920 in all,
    // below the limit of 16383.
    ASSERT_EQ(edges.size(), 2 * edgeCount);
    ASSERT_EQ(triEdges.size(), indices.size());
    std::vector<int> forward(edgeCount), backward(edgeCount);
    for (size_t t = 0; t < triEdges.size(); ++t) {
        const int32_t reference = triEdges[t];
        const size_t edge = static_cast<size_t>(vyk::EdgeOfReference(reference));
        // Stops here on a bad reference, before the number is used to index the vectors below.
        ASSERT_LT(edge, edgeCount);
        // The reference starts at the triangle's own corner and ends at the next one.
        const size_t corner = t - t % 3;
        // Negating a reference turns the edge round, so the same lookup gives its other end. The
        // third corner wraps to the first: for t = 5 the triangle starts at 3, and (5 + 1) % 3 = 0
        // leads back to it.
        EXPECT_EQ(edges[static_cast<size_t>(vyk::EdgeValueIndex(reference))], indices[t]);
        EXPECT_EQ(edges[static_cast<size_t>(vyk::EdgeValueIndex(-reference))], indices[corner + (t + 1) % 3]);
        ++(reference > 0 ? forward : backward)[edge];
    }
    // Each edge is run forwards by the triangle that added it, and backwards by its neighbour inside the
    // grid alone: the 4 * kSide edges of the border have none.
    int border = 0;
    for (size_t k = 0; k < edgeCount; ++k) {
        EXPECT_EQ(forward[k], 1) << "edge " << k;
        EXPECT_LE(backward[k], 1) << "edge " << k;
        border += backward[k] == 0;
    }
    EXPECT_EQ(border, 4 * kSide);
}

TEST(ShadowEdgesTest, EnsureBuildsForSixteenTrianglesWhenNeitherTheDataNorItsParentHasTriangleEdges)
{
    // A closed cube: 12 triangles, too few.
    RefCountPtr<RenderModelData> cube = DataOf({Group({0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                                       1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6, 3, 0, 4, 3, 4, 7})});
    vyk::EnsureShadowEdges(*cube);
    EXPECT_EQ(cube->GetElement(Slot::edgelist), nullptr);
    EXPECT_EQ(cube->GetElement(Slot::triedges), nullptr);

    RefCountPtr<RenderModelData> model = DataOf({Group(SeparateTriangles(16))});
    vyk::EnsureShadowEdges(*model);
    // 16 triangles with three edges of their own make 48 edges, so 96 vertex numbers and 48
    // references.
    EXPECT_EQ(Values<vyk::RME_edges>(*model, Slot::edgelist).size(), 96u);
    EXPECT_EQ(Values<vyk::RME_triedges>(*model, Slot::triedges).size(), 48u);

    // An instance of a model with edges already has them, through its parent.
    RefCountPtr<RenderModelData> instance = new RenderModelData;
    instance->SetParent(model.Get());
    vyk::EnsureShadowEdges(*instance);
    // The mask covers the instance's own elements: the parent's edges are used and no second copy
    // is stored.
    EXPECT_EQ(instance->PresentMask(), 0u);

    // Built once: a second call keeps the elements it made.
    vyk::RenderModelElement* edges = model->GetElement(Slot::edgelist);
    vyk::EnsureShadowEdges(*model);
    EXPECT_EQ(model->GetElement(Slot::edgelist), edges);
}

TEST(ShadowEdgesTest, AModelNeedingMoreEdgesThanSixteenBitReferencesReachGetsNoneWithOneMessage)
{
    // 5461 separate triangles need 16383 edges: the most there is room for.
    RefCountPtr<RenderModelData> largest = DataOf({Group(SeparateTriangles(5461))});
    vyk::EnsureShadowEdges(*largest);
    std::vector<int32_t> triEdges = Values<vyk::RME_triedges>(*largest, Slot::triedges);
    ASSERT_EQ(triEdges.size(), 3u * 5461);
    // The last edge is number 16382, so its reference is 2 * 16382 + 1 = 32765.
    EXPECT_EQ(triEdges.back(), 2 * (vyk::kMaxShadowEdges - 1) + 1);

    // 5459 separate triangles and a fan of three need one edge more.
    std::vector<uint16_t> indices = SeparateTriangles(5459);
    // The fan starts at the first unused vertex, so it shares no edge with the separate triangles.
    // Its three triangles have nine sides, two of them shared, which makes 7 new edges: 3 * 5459 +
    // 7 = 16384.
    uint16_t o = static_cast<uint16_t>(indices.size());
    for (uint16_t i : {o, uint16_t(o + 1), uint16_t(o + 2), o, uint16_t(o + 2), uint16_t(o + 3), o, uint16_t(o + 3),
                       uint16_t(o + 4)})
        indices.push_back(i);
    RefCountPtr<RenderModelData> tooLarge = DataOf({Group(indices)});
    LogCapture log;
    vyk::EnsureShadowEdges(*tooLarge);
    // The first call leaves empty elements behind. They count as built, so this call neither tries
    // again nor repeats the message.
    vyk::EnsureShadowEdges(*tooLarge);
    EXPECT_EQ(log.Count("BuildShadowEdges: the model needs more than 16383 edges"), 1) << log.All();
    // Needed beside the two checks below, which would also pass if the elements were absent.
    ASSERT_NE(tooLarge->GetElement(Slot::triedges), nullptr);
    EXPECT_TRUE(Values<vyk::RME_edges>(*tooLarge, Slot::edgelist).empty());
    EXPECT_TRUE(Values<vyk::RME_triedges>(*tooLarge, Slot::triedges).empty());
}

} // namespace
