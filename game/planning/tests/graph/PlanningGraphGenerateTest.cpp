/*
 * Lays small collision worlds and checks what the graph makes of them, step by step as a graph
 * grows: a probe puts one node on the ground, SampleBox fills a box with nodes, TryConnect walks
 * between a pair, and ConnectNearby and the far pass choose which pairs to join. The world is not
 * passed to the graph, so a case lays its ground first and then calls the graph. Expected heights,
 * angles and route lengths follow from the shapes by hand.
 */
#include "game/planning/graph/PlanningData.h"
#include "game/planning/graph/PlanningGraph.h"
#include "game/planning/tests/walker/WalkerWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace graphgeneratetest {
namespace {

using namespace walkertest;

constexpr uint32_t kBarrier = PlanningGraph::kBarrierMask;
constexpr uint32_t kWall = PlanningGraph::kConnectMask;

// A region's record over a world of its own; the test lays the ground.
struct GenerateWorld : ::testing::Test {
    StaticWorld world;
    PlanningData data;
    // Refers into data and so has to be declared after it. PlanningData::Dump leaves data.graph
    // null, so a test that called it could not go on using this.
    PlanningGraph& graph = *data.graph;
};

// The links of the graph, both directions counted.
int32_t CountLinks(const PlanningGraph& graph)
{
    // A node counts the links that leave it, so one two-way connection adds 2.
    int32_t links = 0;
    for (int32_t node = graph.FirstNode(); node != -1; node = graph.NextNode(node))
        links += graph.CountLinks(node);
    return links;
}

// A probe from 30 above the ground down to below it, at (20, 0): ground a creature stands on gives a node;
// steep slopes, low ceilings and what is not static ground give none.
TEST(AddNodeAtProbeTest, ANodeStandsOnlyOnStaticGroundThatACreatureCanStandOn)
{
    struct Case {
        const char* what;
        std::function<void(StaticWorld&)> build;
        bool node;
        float z = 0.0f;
    };
    // At x = 20 the 30 degree ramp is 20 * tan 30 = 11.547 high. The 40 degree one is 16.8 high,
    // still within the probe's -30 to 30, so it is the slope that rules it out. Both roofs begin
    // above the probe's start: 50 leaves too little room over the floor, 70 enough.
    const Case cases[] = {
        {"a floor", [](StaticWorld& w) { w.Add(Floor(-100, -100, 100, 100, 0)); }, true},
        {"a 30 degree slope", [](StaticWorld& w) { w.Add(Ramp(0, 100, -100, 100, 0, 30)); }, true, 11.547f},
        {"a 40 degree slope", [](StaticWorld& w) { w.Add(Ramp(0, 100, -100, 100, 0, 40)); }, false},
        {"a roof 50 above", [](StaticWorld& w) { w.Add(Floor(-100, -100, 100, 100, 0)).Add(Box({-100, -100, 50}, {100, 100, 60})); }, false},
        {"a roof 70 above", [](StaticWorld& w) { w.Add(Floor(-100, -100, 100, 100, 0)).Add(Box({-100, -100, 70}, {100, 100, 80})); }, true},
        {"a creature's floor", [](StaticWorld& w) { w.Add(Floor(-100, -100, 100, 100, 0), vyk::kCollideableCreature); }, false},
        {"nothing", [](StaticWorld&) {}, false},
    };
    for (const Case& c : cases) {
        // World and graph are new for each case, so no ground or node carries over.
        StaticWorld world;
        c.build(world);
        PlanningData data;
        const int32_t node = data.graph->AddNodeAtProbe(20, 0, -30, 30, 0.0f, 0);
        EXPECT_EQ(node != -1, c.node) << c.what;
        if (node != -1) {
            EXPECT_NEAR(data.graph->NodePosition(node).z, c.z, 0.1f) << c.what;
            EXPECT_FALSE(data.graph->TestNodeFlags(node, PlanningGraph::kNodeBlockingProne)) << c.what;
        }
    }
}

TEST_F(GenerateWorld, SampleBoxLaysAJitteredGridAndGivesTheSameNodesEveryTime)
{
    OpenFloor(world);
    const vyk::Box box{{0, 0, 0}, {288, 288, 180}};
    PlanNodeList made(vyk::AllocKind::Planner);
    graph.SampleBox(made, box, 180.0f, 0);
    // ceil(288 / 180) = 2 cells a side, each 144 wide, a node within a quarter spacing of each centre.
    ASSERT_EQ(made.Count(), 4);
    std::vector<Vec3> first;
    for (const int32_t node : made) {
        const Vec3 at = graph.NodePosition(node);
        first.push_back(at);
        // The side of 144 tells the cell, which works because 72 + 45 = 117 and 216 - 45 = 171
        // both keep off the middle.
        const float cx = at.x < 144 ? 72.0f : 216.0f;
        const float cy = at.y < 144 ? 72.0f : 216.0f;
        EXPECT_LE(std::fabs(at.x - cx), 45.0f);
        EXPECT_LE(std::fabs(at.y - cy), 45.0f);
        EXPECT_EQ(at.z, 0.0f);
    }
    EXPECT_FALSE(first[0].x == 72.0f && first[0].y == 72.0f) << "jittered";

    // A second graph over the same ground has to give exactly the same positions in the same
    // order, so the jitter may not depend on what was sampled before.
    PlanningData again;
    PlanNodeList remade(vyk::AllocKind::Planner);
    again.graph->SampleBox(remade, box, 180.0f, 0);
    ASSERT_EQ(remade.Count(), 4);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(again.graph->NodePosition(remade[i]), first[size_t(i)]) << i;

    // The floor lies on the box's bottom face: sampled again beside its own nodes, every new one goes.
    PlanNodeList twice(vyk::AllocKind::Planner);
    graph.SampleBox(twice, box, 180.0f, 0);
    EXPECT_TRUE(twice.IsEmpty());
    EXPECT_EQ(graph.CountNodes(), 4);

    PlanNodeList none(vyk::AllocKind::Planner);
    // Both calls fill the same list, so one check covers them. A width of 0 gives ceil(0 / 180) =
    // 0 cells; a spacing of 0 would be a division by zero in that formula.
    graph.SampleBox(none, {{0, 0, 0}, {0, 288, 180}}, 180.0f, 0);
    graph.SampleBox(none, box, 0.0f, 0);
    EXPECT_TRUE(none.IsEmpty()) << "a box of no width, a spacing of 0";
}

TEST(HasBendTest, ARouteBendsWhereItTurnsBetween30And150DegreesAfterAPlainLeg)
{
    const uint8_t kStep = RoutePoint::kStep;
    struct Case {
        const char* what;
        RoutePoints points;
        bool bends;
    };
    // The angle is between the direction of one leg and the next, 0 being straight on. atan(18.2 /
    // 50) is 20 degrees, so the fourth route turns by 20 and the fifth, which doubles back, by 180
    // - 20 = 160. A leg has the kind of the point it starts from: kStep on the first point keeps
    // the right angle of the last route from counting.
    const Case cases[] = {
        {"two points", MakePoints({{{0, 0, 0}}, {{100, 0, 0}}}), false},
        {"straight", MakePoints({{{0, 0, 0}}, {{50, 0, 0}}, {{100, 0, 0}}}), false},
        {"a right angle", MakePoints({{{0, 0, 0}}, {{50, 0, 0}}, {{50, 50, 0}}}), true},
        {"20 degrees", MakePoints({{{0, 0, 0}}, {{50, 0, 0}}, {{100, 18.2f, 0}}}), false},
        {"160 degrees", MakePoints({{{0, 0, 0}}, {{50, 0, 0}}, {{0, 18.2f, 0}}}), false},
        {"after a step leg", MakePoints({{{0, 0, 0}, kStep}, {{50, 0, 0}}, {{50, 50, 0}}}), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HasBend(c.points), c.bends) << c.what;
}

// Two nodes 200 apart on an open floor, with what stands between them.
TEST(TryConnectTest, ANodePairIsJoinedByAWalkableRouteFlaggedWhereBarriersMayBlockIt)
{
    // The two flags come together: a new link that barriers may close starts out blocked.
    constexpr int16_t kProne = PlanningGraph::kLinkBlockingProne | PlanningGraph::kLinkBlocked;
    struct Case {
        const char* what;
        std::function<void(StaticWorld&)> build;
        float maxLength;
        bool proneNode;
        bool joined;
        int16_t flags;
    };
    // 199 is just under the 200 between the nodes. The barrier bar hangs from 45 to 70 above the
    // floor; it does not stop the walk but makes the link blocking-prone. The wall has the connect
    // mask and reaches 1000 to both sides, and the pair stays apart.
    const Case cases[] = {
        {"open floor", [](StaticWorld&) {}, PlanNode::kFar, false, true, 0},
        {"longer than allowed", [](StaticWorld&) {}, 199.0f, false, false, 0},
        {"a blocking-prone end", [](StaticWorld&) {}, PlanNode::kFar, true, true, kProne},
        {"a barrier bar overhead", [](StaticWorld& w) { w.Add(Box({90, -50, 45}, {110, 50, 70}), vyk::kCollideableTerrain, kBarrier); }, PlanNode::kFar, false, true, kProne},
        {"a wall across", [](StaticWorld& w) { w.Add(Box({95, -1000, 0}, {105, 1000, 100}), vyk::kCollideableTerrain, kWall); }, PlanNode::kFar, false, false, 0},
    };
    for (const Case& c : cases) {
        StaticWorld world;
        OpenFloor(world);
        c.build(world);
        PlanningData data;
        PlanningGraph& graph = *data.graph;
        const int32_t a = graph.AddNode({0, 0, 0});
        const int32_t b = graph.AddNode({200, 0, 0});
        if (c.proneNode)
            graph.AddNodeFlags(b, PlanningGraph::kNodeBlockingProne);
        EXPECT_EQ(graph.TryConnect(a, b, c.maxLength), c.joined) << c.what;
        EXPECT_EQ(graph.HasLink(a, b), c.joined) << c.what;
        EXPECT_EQ(graph.HasLink(b, a), c.joined) << c.what;
        if (c.joined) {
            // Whether the link is direct is left open here; the other flags have to match exactly.
            EXPECT_EQ(graph.LinkFlags(graph.FindLink(a, b)) & ~PlanningGraph::kLinkDirect, c.flags) << c.what;
        }
    }
}

// A wall ending beside the way: the route bends round its end and is kept with its points.
TEST_F(GenerateWorld, ARouteRoundAWallIsKeptWithItsPoints)
{
    OpenFloor(world);
    // The straight line from a to b crosses x = 95 at y = 60 * 95 / 200 = 28.5, just 8.5 past the
    // wall's end at 20.
    world.Add(Box({95, -300, 0}, {105, 20, 100}), vyk::kCollideableTerrain, kWall);
    const Vec3 goal{200, 60, 0};
    const int32_t a = graph.AddNode({0, 0, 0});
    const int32_t b = graph.AddNode(goal);
    ASSERT_TRUE(graph.TryConnect(a, b, PlanNode::kFar));
    const RoutePoints route = graph.GetLinkPoints(a, b);
    ASSERT_GE(route.Count(), 3);
    EXPECT_LT((route.Last().position - goal).Length(), 3.0f);
    bool roundTheEnd = false;
    for (const RoutePoint& point : route)
        roundTheEnd = roundTheEnd || (point.position.y > 20.0f && point.position.x > 50.0f && point.position.x < 150.0f);
    EXPECT_TRUE(roundTheEnd);
}

TEST_F(GenerateWorld, ConnectNearbyJoinsTheThreeNearestItCanReach)
{
    OpenFloor(world);
    const int32_t centre = graph.AddNode({0, 0, 0});
    const float distances[] = {50, 60, 70, 80, 90};
    std::vector<int32_t> around;
    // (d, d / 2) puts the nodes on one line at 1.118 * d: 55.9, 67.1, 78.3, 89.4 and 100.6. They
    // share one open floor, so it is the limit of three that leaves out the last two.
    for (const float d : distances)
        around.push_back(graph.AddNode({d, d * 0.5f, 0}));
    graph.ConnectNearby(centre);
    EXPECT_EQ(graph.CountLinks(centre), 3);
    for (size_t i = 0; i < around.size(); ++i)
        EXPECT_EQ(graph.HasLink(centre, around[i]), i < 3) << distances[i];

    // Nothing within reach of a node on a floor of its own: no link.
    world.Add(Floor(3000, 3000, 3100, 3100, 0));
    const int32_t alone = graph.AddNode({3050, 3050, 0});
    graph.ConnectNearby(alone);
    EXPECT_EQ(graph.CountLinks(alone), 0);
}

// A and B lie 100 apart, joined only over C, which lies h off their line: the far pass joins them directly
// only when the route over C is more than 1.3 times the straight distance.
TEST_F(GenerateWorld, TheFarPassJoinsNodesWhoseRouteIsADetourOfMoreThan1Point3)
{
    OpenFloor(world);
    struct Case {
        float h;
        bool joined;
    };
    // The route is 2 * sqrt(2500 + h * h) long: 125 for 37.5, 129.3 for 41, 131.2 for 42.5 and 160
    // for 62.45. The straight way is 100, so the limit is 130 and the two middle values lie close
    // on either side of it.
    const Case cases[] = {{37.5f, false}, {41.0f, false}, {42.5f, true}, {62.45f, true}};
    for (const Case& c : cases) {
        PlanningData fresh;
        PlanningGraph& g = *fresh.graph;
        const int32_t a = g.AddNode({0, 0, 0});
        const int32_t b = g.AddNode({100, 0, 0});
        const int32_t over = g.AddNode({50, c.h, 0});
        const RoutePoints none{vyk::AllocKind::PlannerEci};
        // Links without points of their own count with the straight distance between their nodes.
        g.AddConnection(a, over, none, 0, vyk::String());
        g.AddConnection(over, b, none, 0, vyk::String());
        float routeLength = -1.0f;
        const int32_t found = g.FindDetourNode(a, routeLength);
        EXPECT_EQ(found, c.joined ? b : -1) << c.h;
        if (c.joined) {
            EXPECT_NEAR(routeLength, 2.0f * std::sqrt(2500.0f + c.h * c.h), 0.01f);
        }
        g.ConnectFarNode(a);
        EXPECT_EQ(g.HasLink(a, b), c.joined) << c.h;
    }
}

TEST_F(GenerateWorld, ANodeSeriesIsJoinedInOrderAndMergesWithNodesNearItsPoints)
{
    OpenFloor(world);
    const int32_t existing = graph.AddNode({400, 3, 0});
    // The first three points hang 10 above the floor; the nodes made from them land on it, at z 0.
    const Vec3 points[] = {{0, 0, 10}, {200, 0, 10}, {400, 0, 10}, {600, 0, 500}};
    graph.AddNodeSeries(4, points);
    // The last point has no ground within reach; the third takes the node 3 from it.
    EXPECT_EQ(graph.CountNodes(), 3);
    const int32_t first = graph.NearestNode({0, 0, 0});
    const int32_t second = graph.NearestNode({200, 0, 0});
    EXPECT_EQ(graph.NodePosition(first), (Vec3{0, 0, 0}));
    EXPECT_TRUE(graph.HasLink(first, second));
    EXPECT_TRUE(graph.HasLink(second, existing));
    // An empty series may come with a null pointer and changes nothing.
    graph.AddNodeSeries(0, nullptr);
    EXPECT_EQ(graph.CountNodes(), 3);
    // Three nodes with each pair joined both ways give 3 * 2 = 6, so the first node and the
    // existing one are linked too, although they do not follow each other in the series.
    EXPECT_EQ(CountLinks(graph), 6) << "the series, then each new node's nearby links, which it had";
}

} // namespace
} // namespace graphgeneratetest
