/*
 * Asks a finished graph questions and checks the marks that movers and barriers leave on it. The
 * nearest-node searches need positions alone; FindReachableNode, NodeClear and PathClear also test
 * against a StaticWorld, where the collision mask decides which shapes count. MarkClearArea and
 * UpdateBlockedLinks keep the results of such tests as flags, and Search heeds the clear marks
 * when told to. MarkedRow builds on QueryWorld, so its row of nodes stands on the open floor. The
 * last test is about TargetCheck and needs no graph.
 */
#include "game/planning/graph/PlanningData.h"
#include "game/planning/graph/PlanningGraph.h"
#include "game/planning/graph/TargetCheck.h"

#include "game/planning/tests/walker/WalkerWorld.h"
#include "tests/support/SymbolScope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace graphqueriestest {
namespace {

using vyk::Vec3;
using walkertest::Box;
using walkertest::MakePoints;
using walkertest::OpenFloor;
using walkertest::Mesh;
using walkertest::StaticWorld;

constexpr uint32_t kObstacle = PlanningGraph::kMoverObstacleMask;
constexpr uint32_t kBarrier = PlanningGraph::kBarrierMask;

// An empty route, for links that have no points of their own and run straight between their nodes.
const RoutePoints kNone{vyk::AllocKind::PlannerEci};

// A wall across x = at from y -100 to 100, 80 high, with only its face toward -x: a walker going +x meets
// it, one going -x passes through.
Mesh OneSidedWall(float at)
{
    Mesh mesh;
    // The order of the corners decides the side of the face: the first edge goes along -y and the
    // next along +z, so the normal points to -x. In reverse order the wall would stop walkers
    // coming from the other side.
    mesh.Quad({at, 100, 0}, {at, -100, 0}, {at, -100, 80}, {at, 100, 80});
    return mesh;
}

TEST(PlanningGraphQueriesTest, NearestBeyondAnswersTheNodesInRisingDistance)
{
    SymbolScope symbols;
    PlanningGraph graph;
    const int32_t at = graph.AddNode({0, 0, 0});
    const int32_t five = graph.AddNode({5, 0, 0});
    const int32_t almostFive = graph.AddNode({0, 5.05f, 0});
    const int32_t ten = graph.AddNode({10, 0, 0});
    const int32_t tenToo = graph.AddNode({0, 10, 0});
    // Both input and output of NearestBeyond: a node counts when it is more than 0.1 farther than
    // this, and its distance is then stored here. Starting at -1 lets in a node at distance 0.
    // Passing the value back in walks outward until the answer is -1, which leaves it as it was.
    float last = -1.0f;
    EXPECT_EQ(graph.NearestBeyond({0, 0, 0}, last), at) << "a node at the point itself";
    EXPECT_EQ(last, 0.0f);
    EXPECT_EQ(graph.NearestBeyond({0, 0, 0}, last), five);
    // 5.05 lies within 0.1 of the last distance: passed over.
    EXPECT_EQ(graph.NearestBeyond({0, 0, 0}, last), ten) << "of equals, the one nearer the list's end";
    EXPECT_FLOAT_EQ(last, 10.0f);
    EXPECT_EQ(graph.NearestBeyond({0, 0, 0}, last), -1);
    EXPECT_FLOAT_EQ(last, 10.0f);
    (void)almostFive;
    (void)tenToo;

    // The last argument is a node to leave out, -1 for none. On a tie this takes the first node in
    // the list, where NearestBeyond takes the last. New nodes go to the front of the list, so ten
    // stands before five.
    EXPECT_EQ(graph.NearestWithin({0, 0, 0}, 10.0f, at), five);
    EXPECT_EQ(graph.NearestWithin({0, 0, 0}, 5.0f, at), -1) << "strictly under the limit";
    EXPECT_EQ(graph.NearestWithin({0, 6, 0}, 6.0f, -1), almostFive);
    // The node asked about is left out of its own search; otherwise it would win with distance 0.
    EXPECT_EQ(graph.NearestWithinOf(ten, 100.0f), five);
    EXPECT_EQ(graph.NearestWithin({0, 0, 0}, 100.0f, -1), at);
    EXPECT_EQ(graph.NearestWithin({7.5f, 0, 0}, 100.0f, -1), ten) << "tie of 2.5: the first in the list";
}

TEST(PlanningGraphQueriesTest, NearestNodesKeepsTheCountNearestOthers)
{
    SymbolScope symbols;
    PlanningGraph graph;
    std::vector<int32_t> nodes;
    // i * i % 37 scatters the x values: node 12, the centre, gets 144 % 37 = 33.
    for (int32_t i = 0; i < 30; ++i)
        nodes.push_back(graph.AddNode({float(i * i % 37), float(i), 0}));
    const int32_t centre = nodes[12];
    std::vector<int32_t> byDistance = nodes;
    byDistance.erase(byDistance.begin() + 12);
    std::stable_sort(byDistance.begin(), byDistance.end(), [&](int32_t a, int32_t b) {
        return graph.NodeDistance(a, centre) < graph.NodeDistance(b, centre);
    });
    // There are 29 other nodes, so no count here runs out of them; what can cut a count is
    // kMaxNearestNodes.
    for (int32_t count : {1, 5, 20, 25}) {
        int32_t found[PlanningGraph::kMaxNearestNodes + 5];
        const int32_t filled = graph.NearestNodes(centre, count, found);
        const int32_t expected = std::min(count, PlanningGraph::kMaxNearestNodes);
        ASSERT_EQ(filled, expected) << count;
        // Distances are compared and not nodes, since either of two equally far nodes is a right
        // answer. got is sorted because the order within found is not part of the test. Both sides
        // come from NodeDistance, so exact equality holds.
        std::vector<float> got, want;
        for (int32_t i = 0; i < filled; ++i) {
            got.push_back(graph.NodeDistance(found[i], centre));
            want.push_back(graph.NodeDistance(byDistance[i], centre));
            EXPECT_NE(found[i], centre);
        }
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, want) << count;
    }
    PlanningGraph pair;
    const int32_t a = pair.AddNode({0, 0, 0});
    const int32_t b = pair.AddNode({1, 0, 0});
    int32_t found[3];
    // Three are asked for and one other node exists: the returned count, not the requested one,
    // tells how much of found is filled.
    EXPECT_EQ(pair.NearestNodes(a, 3, found), 1);
    EXPECT_EQ(found[0], b);
    EXPECT_EQ(pair.NearestNodes(a, 0, found), 0);
}

struct QueryWorld : ::testing::Test {
    // A fixture that overrides this has to call it, as MarkedRow does, or its nodes have no floor
    // under them.
    void SetUp() override { OpenFloor(world); }

    StaticWorld world;
    PlanningData data;
    PlanningGraph& graph = *data.graph;
};

// Ten nodes hang 60 above the floor, nearer than one on it: no walk reaches them.
TEST_F(QueryWorld, FindReachableNodeTriesCountNodesWithinTheDistance)
{
    for (int32_t i = 0; i < 10; ++i)
        graph.AddNode({float(20 + 10 * i), 30, 60});
    const int32_t onFloor = graph.AddNode({200, 0, 0});
    struct Case {
        int32_t count;
        float maxDistance;
        int32_t side;
        int32_t found;
    };
    // The farthest hanging node, (110, 30, 60), is 128.8 from the start, so the ten of them come
    // before the one at 200. Eleven tries get to it, ten are used up too early, and a distance of
    // 199 leaves it out.
    const Case cases[] = {
        {11, 1000, 0, onFloor}, {11, 1000, 1, onFloor}, {10, 1000, 0, -1}, {11, 199, 0, -1}, {0, 1000, 0, -1},
    };
    for (const Case& c : cases) {
        RoutePoints approach{vyk::AllocKind::PlannerEci};
        EXPECT_EQ(graph.FindReachableNode({0, 0, 0}, false, nullptr, approach, c.side, c.count, c.maxDistance,
                                          nullptr),
                  c.found)
            << c.count << " " << c.maxDistance << " " << c.side;
        if (c.found != -1) {
            ASSERT_FALSE(approach.IsEmpty());
            // Side 0 walks from the point to the node and side 1 from the node to the point, so
            // the approach ends at opposite places.
            const Vec3 end = c.side == 0 ? Vec3{200, 0, 0} : Vec3{0, 0, 0};
            EXPECT_LT((approach.Last().position - end).Length(), 3.0f);
        }
    }
}

TEST_F(QueryWorld, AOneSidedWallBlocksOnlyTheWayIntoItsFace)
{
    world.Add(OneSidedWall(100), vyk::kCollideableTerrain, PlanningGraph::kReachableMask);
    const int32_t node = graph.AddNode({200, 0, 0});
    RoutePoints approach{vyk::AllocKind::PlannerEci};
    // With side 0 the walk goes along +x into the face at x = 100. With side 1 it starts at the
    // node, goes along -x and passes.
    EXPECT_EQ(graph.FindReachableNode({0, 0, 0}, false, nullptr, approach, 0, 1, 1000, nullptr), -1);
    EXPECT_EQ(graph.FindReachableNode({0, 0, 0}, false, nullptr, approach, 1, 1, 1000, nullptr), node);
}

TEST_F(QueryWorld, ClearanceIsASphereAboveTheGroundAgainstTheMask)
{
    world.Add(Box({90, -10, 0}, {110, 10, 30}), vyk::kCollideableTerrain, kObstacle);
    const int32_t under = graph.AddNode({100, 0, 0});
    // The box ends at y = 10, which leaves 30 between it and this node.
    const int32_t beside = graph.AddNode({100, 40, 0});
    EXPECT_FALSE(graph.NodeClear(under, nullptr, kObstacle));
    EXPECT_TRUE(graph.NodeClear(under, nullptr, kBarrier)) << "other masks pass";
    EXPECT_TRUE(graph.NodeClear(beside, nullptr, kObstacle));
    // An index without a node counts as not clear.
    EXPECT_FALSE(graph.NodeClear(9999, nullptr, kObstacle));
    const RoutePoints through = MakePoints({{{0, 0, 0}}, {{200, 0, 0}}});
    EXPECT_FALSE(PlanningGraph::PathClear(through, nullptr, kObstacle, false));
    // Passes the box at y = 60, 50 away from its side.
    const RoutePoints around = MakePoints({{{0, 0, 0}}, {{60, 60, 0}}, {{200, 60, 0}}});
    EXPECT_TRUE(PlanningGraph::PathClear(around, nullptr, kObstacle, true));
    EXPECT_FALSE(PlanningGraph::PathClear(MakePoints({{{0, 0, 0}}}), nullptr, kObstacle, false)) << "one point";
}

// A row of nodes 200 apart along x, joined in order; an obstacle stands on the route between the first two.
struct MarkedRow : QueryWorld {
    void SetUp() override
    {
        QueryWorld::SetUp();
        for (int32_t i = 0; i < 5; ++i)
            row.push_back(graph.AddNode({float(200 * i), 0, 0}));
        for (int32_t i = 0; i + 1 < 5; ++i)
            graph.AddConnection(row[i], row[i + 1], kNone, PlanningGraph::kLinkBlockingProne, vyk::String());
    }
    // from and to are places in row, not node indices, and the two have to be joined. One
    // direction is looked at: the way back is a link with flags of its own, so the tests ask for
    // both.
    bool Clear(int32_t from, int32_t to) const
    {
        return graph.TestLinkFlags(graph.FindLink(row[from], row[to]), PlanningGraph::kLinkClear);
    }
    bool Blocked(int32_t from, int32_t to) const
    {
        return graph.TestLinkFlags(graph.FindLink(row[from], row[to]), PlanningGraph::kLinkBlocked);
    }

    std::vector<int32_t> row;
};

TEST_F(MarkedRow, MarkClearAreaMarksOnlyTheClearPartsOfTheMoversSurroundings)
{
    // Hangs halfway along the first link, about 100 from either end, so nodes 0 and 1 stay clear
    // and just the link between them fails.
    world.Add(Box({95, -10, 50}, {105, 10, 70}), vyk::kCollideableTerrain, kObstacle);
    graph.AddLinkFlags(graph.FindLink(row[3], row[4]), PlanningGraph::kLinkClear); // an old mark
    graph.MarkClearArea(nullptr, {200, 0, 0});
    // Nodes 0 to 2 lie within 360 of the centre (in blocks overlapping the box); 3 and 4 do not.
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(graph.TestNodeFlags(row[i], PlanningGraph::kNodeClear), i <= 2) << i;
    EXPECT_FALSE(Clear(0, 1)) << "the obstacle stands on the route";
    EXPECT_FALSE(Clear(1, 0));
    EXPECT_TRUE(Clear(1, 2));
    EXPECT_TRUE(Clear(2, 1));
    EXPECT_FALSE(Clear(2, 3)) << "a link leaving the area";
    EXPECT_FALSE(Clear(3, 4)) << "marks outside the area are cleared";

    // With true, Search follows clear links alone: 1 to 2 is one, but the only link leaving node 0
    // is not. With false the marks do not matter and the same pair is joined over node 1.
    EXPECT_EQ(graph.Search(row[1], row[2], true), row[2]);
    EXPECT_EQ(graph.Search(row[0], row[2], true), -1);
    EXPECT_EQ(graph.Search(row[0], row[2], false), row[2]);
}

TEST_F(MarkedRow, UpdateBlockedLinksBlocksAndReopensWhatIsClearOfBarriers)
{
    const int32_t plain = graph.AddNode({400, 200, 0});
    graph.AddConnection(row[2], plain, kNone, 0, vyk::String());
    // Takes in nodes 0 to 3 and plain; node 4, at x = 800, lies outside.
    const vyk::Box box{{-50, -50, -50}, {650, 250, 50}};

    graph.UpdateBlockedLinks(box, false);
    for (int32_t i = 0; i + 1 < 5; ++i)
        EXPECT_FALSE(Blocked(i, i + 1) || Blocked(i + 1, i)) << i;

    // A barrier on node 1: its links stay blocked, though their routes are clear.
    world.Add(Box({190, -10, 0}, {210, 10, 80}), vyk::kCollideableTerrain, kBarrier);
    graph.UpdateBlockedLinks(box, false);
    EXPECT_TRUE(Blocked(0, 1) && Blocked(1, 0));
    EXPECT_TRUE(Blocked(1, 2) && Blocked(2, 1));
    EXPECT_FALSE(Blocked(2, 3) || Blocked(3, 2));
    EXPECT_FALSE(graph.TestLinkFlags(graph.FindLink(row[2], plain), PlanningGraph::kLinkBlocked))
        << "a link that is not blocking-prone is not touched";

    // A barrier across the route between 3 and 4, touching neither node.
    world.Add(Box({690, -100, 0}, {710, 100, 80}), vyk::kCollideableTerrain, kBarrier);
    // The box now reaches to 850 and takes in node 4 as well. The new barrier stands at 690 to 710
    // between nodes at 600 and 800, so it is the test of the route, not of the nodes, that finds
    // it.
    graph.UpdateBlockedLinks({{-50, -50, -50}, {850, 250, 50}}, true);
    EXPECT_TRUE(Blocked(3, 4) && Blocked(4, 3));
    EXPECT_TRUE(Blocked(0, 1) && Blocked(1, 2));
    EXPECT_FALSE(Blocked(2, 3) || Blocked(3, 2));
    EXPECT_FALSE(graph.TestLinkFlags(graph.FindLink(row[2], plain), PlanningGraph::kLinkBlocked))
        << "with all, every link is tested";

    // Outside the box nothing changes.
    graph.UpdateBlockedLinks({{5000, 5000, 0}, {5100, 5100, 10}}, true);
    EXPECT_TRUE(Blocked(3, 4));
}

TEST(TargetCheckTest, InitTakesTheValueAndTheTestFromTheTuneBlock)
{
    vyk::TargetTestTuneBlock block{};
    // Two switches are set in a zeroed block, and exactly two of the test's own bits are expected
    // below.
    block.flags[0] = 1;
    block.flags[2] = 1;
    block.facingAngle = 60.0f;
    block.maxDistance = 48.0f;
    TargetCheck check;
    check.Init(7, block);
    EXPECT_EQ(check.value, 7);
    EXPECT_EQ(check.test.flags & vyk::TargetTest::kOwnBits, vyk::TargetTest::kDistance | vyk::TargetTest::kFacing);
    // The angle is in degrees and is used whole: cos 60 is 0.5, where half the angle would give
    // 0.866.
    EXPECT_NEAR(check.test.facingMinCos, 0.5f, 1e-5f);
    EXPECT_EQ(check.test.maxDistance, 48.0f);
    // Without a creature and an owner the answer is 0 and not the stored value 7.
    EXPECT_EQ(check.Check(nullptr, nullptr), 0) << "no creature, no owner";
}

} // namespace
} // namespace graphqueriestest
