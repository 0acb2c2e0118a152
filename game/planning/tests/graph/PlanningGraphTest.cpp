/*
 * Checks how PlanningGraph keeps its nodes, links and link infos, and what it answers after they
 * are added, named, closed, pruned or removed. Nodes and links are records found by index and
 * chained into lists, and freed records are handed out again before the arrays grow. A connection
 * is two one-way links, which share an info when there is a route or a name to store. Many
 * expected numbers rest on the order in which records were taken, so reordering the calls that
 * build a graph changes them.
 */
#include "game/planning/graph/PlanningGraph.h"

#include "game/planning/graph/PlanningData.h"
#include "tests/support/SymbolScope.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <limits>
#include <vector>

namespace {

vyk::String Text(const char* text)
{
    return vyk::String::FromText(text);
}

RoutePoints Points(std::initializer_list<RoutePoint> points)
{
    RoutePoints result{vyk::AllocKind::PlannerEci};
    for (const RoutePoint& point : points)
        result.Add(point);
    return result;
}

// An empty name leaves the point's name at its default. The points lie on the x axis, so a route
// can be compared by x alone.
RoutePoint Point(float x, uint8_t kind, uint8_t flags = 0, const char* name = "")
{
    RoutePoint point;
    point.position = {x, 0, 0};
    point.kind = kind;
    point.pointFlags = flags;
    if (*name)
        point.name = vyk::Symbol::FromText(name);
    return point;
}

// Two nodes a (at x 0) and b (at x 10) and the graph around them.
struct PairGraph : ::testing::Test {
    SymbolScope symbols;
    // Must stay ahead of a and b, whose initializers call AddNode on it; members are built in the
    // order declared.
    PlanningGraph graph;
    int32_t a = graph.AddNode({0, 0, 0});
    int32_t b = graph.AddNode({10, 0, 0});
};

std::vector<float> Xs(const RoutePoints& points)
{
    std::vector<float> xs;
    for (const RoutePoint& point : points)
        xs.push_back(point.position.x);
    return xs;
}

std::vector<int> Kinds(const RoutePoints& points)
{
    std::vector<int> kinds;
    for (const RoutePoint& point : points)
        kinds.push_back(point.kind);
    return kinds;
}

// Free node records are chained through nextNode and free link records through nextLink, with -1
// at the end: node 98 leads to 99, and 99 ends the chain. The first node therefore takes record 0.
TEST(PlanningGraphTest, FreshGraphIsEmptyWithChainedFreeLists)
{
    PlanningData data;
    PlanningGraph& graph = *data.graph;
    EXPECT_EQ(graph.Owner(), &data);
    EXPECT_TRUE(graph.IsValid());
    EXPECT_EQ(graph.NearestNode({0, 0, 0}), -1);
    EXPECT_EQ(graph.CountNodes(), 0);
    EXPECT_EQ(graph.FirstNode(), -1);
    EXPECT_EQ(graph.NodeRecordCount(), 100);
    EXPECT_EQ(graph.LinkRecordCount(), 500);
    EXPECT_EQ(graph.GetNode(99)->nextNode, -1);
    EXPECT_EQ(graph.GetNode(98)->nextNode, 99);
    EXPECT_EQ(graph.GetLink(499)->nextLink, -1);
    EXPECT_EQ(graph.GetLink(0)->nextLink, 1);
    EXPECT_EQ(graph.GetNode(-1), nullptr);
    EXPECT_EQ(graph.GetNode(100), nullptr);
    EXPECT_EQ(graph.GetLink(500), nullptr);
    EXPECT_EQ(graph.AddNode({1, 2, 3}), 0);
    EXPECT_EQ(graph.FirstLink(0), -1);
    EXPECT_EQ(graph.BlockIndex()->BlockForPosition({1, 2, 3}).nodes.Count(), 1);
}

// Records 0 to 99 use up the free list, so the next node makes the array grow to 101. The node
// list runs newest first: 100, then 99.
TEST(PlanningGraphTest, NodesTakeFreeRecordsThenGrowAndReuseRemovedOnes)
{
    PlanningData data;
    PlanningGraph& graph = *data.graph;
    for (int32_t i = 0; i < 100; ++i)
        ASSERT_EQ(graph.AddNode({static_cast<float>(i), 0, 0}), i);
    EXPECT_EQ(graph.AddNode({500, 0, 0}), 100);
    EXPECT_EQ(graph.NodeRecordCount(), 101);
    EXPECT_EQ(graph.FirstNode(), 100);
    EXPECT_EQ(graph.NextNode(100), 99);
    graph.RemoveNode(42);
    // A second removal, -1 and 101, which is one past the last record, must change nothing: 101
    // nodes less one leaves 100.
    graph.RemoveNode(42);
    graph.RemoveNode(-1);
    graph.RemoveNode(101);
    EXPECT_EQ(graph.CountNodes(), 100);
    EXPECT_TRUE(graph.BlockIndex()->BlockForPosition({0, 0, 0}).nodes.Contains(41));
    EXPECT_FALSE(graph.BlockIndex()->BlockForPosition({0, 0, 0}).nodes.Contains(42));
    // Takes the freed record 42 instead of growing, and goes to the front of the list like other
    // new nodes. With the free list empty again, the next node grows the array and gets index 101.
    EXPECT_EQ(graph.AddNode({7, 7, 7}, 3), 42);
    EXPECT_EQ(graph.NodeType(42), 3);
    EXPECT_EQ(graph.FirstNode(), 42);
    EXPECT_EQ(graph.CountNodes(), 101);
    EXPECT_EQ(graph.AddNode({8, 8, 8}), 101);
}

TEST_F(PairGraph, RemovingANodeRemovesItsNeighboursLinksToIt)
{
    const int32_t c = graph.AddNode({0, 10, 0});
    graph.AddConnection(a, b, Points({}), 0, {});
    graph.AddConnection(c, b, Points({}), 0, {});
    graph.AddConnection(a, c, Points({}), 0, {});
    // Three connections took six link records, 0 to 5. b has two neighbours, and removing it frees
    // its own two links and the two that point back at it.
    EXPECT_EQ(graph.CountLinks(b), 2);
    graph.RemoveNode(b);
    EXPECT_EQ(graph.CountLinks(a), 1);
    EXPECT_EQ(graph.CountLinks(c), 1);
    EXPECT_FALSE(graph.HasLink(a, b));
    EXPECT_FALSE(graph.HasLink(c, b));
    EXPECT_TRUE(graph.HasLink(a, c));
    EXPECT_EQ(graph.FindReverseLink(graph.FindLink(a, c), a), graph.FindLink(c, a));
    EXPECT_EQ(graph.GetNode(b)->firstLink, -1);
    // The four freed links are reused first.
    const int32_t d = graph.AddNode({5, 5, 0});
    graph.AddConnection(a, d, Points({}), 0, {});
    EXPECT_LT(graph.FindLink(a, d), 6);
}

TEST(PlanningGraphTest, NearestNodeTakesTheOldestOfEquals)
{
    PlanningGraph graph;
    const int32_t left = graph.AddNode({-5, 0, 0});
    const int32_t right = graph.AddNode({5, 0, 0});
    const int32_t far = graph.AddNode({50, 0, 0});
    // Both left and right are 5 away. The list runs newest first, so a tie has to go to the node
    // further down the list.
    EXPECT_EQ(graph.NearestNode({0, 0, 0}), left);
    EXPECT_EQ(graph.NearestNode({4, 0, 0}), right);
    EXPECT_EQ(graph.NearestNode({40, 0, 0}), far);
    graph.RemoveNode(left);
    EXPECT_EQ(graph.NearestNode({0, 0, 0}), right) << "the freed record, zeroed at the origin, is not a node";
    const int32_t again = graph.AddNode({-5, 0, 0});
    // The reused record has the lowest index but is the newest: the older of the two equals wins.
    EXPECT_EQ(graph.NearestNode({0, 0, 0}), right);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Comparisons with NaN are false, so no node can count as nearer than another and the front of
    // the list is answered; again was added last and stands there.
    EXPECT_EQ(graph.NearestNode({nan, 0, 0}), again) << "no distance is a number: the list's first node";
    EXPECT_EQ(graph.NodeDistance(right, again), 10.0f);
    EXPECT_EQ(graph.NodeDistance(right, right), 0.0f);
}

TEST_F(PairGraph, ConnectionPointsBothWays)
{
    const RoutePoint p0 = Point(0, RoutePoint::kPlain, RoutePoint::kFixed, "door");
    const RoutePoint p1 = Point(4, RoutePoint::kStep);
    const RoutePoint p2 = Point(10, RoutePoint::kGoal);
    struct Case {
        const char* what;
        RoutePoints points;
        int16_t flags;
        const char* name;
        std::vector<float> abXs;
        std::vector<int> abKinds;
        std::vector<float> baXs;
        std::vector<int> baKinds;
    };
    // The expected kinds are 0 plain, 1 step, 2 named and 3 goal. Read backward, p0 p1 p2 with
    // kinds 0, 1, 3 gives positions 10, 4, 0 with kinds 1, 0, 3: p2 takes p1's kind, p1 takes
    // p0's, and p0, now the last, becomes the goal.
    const Case cases[] = {
        {"two points: direct", Points({p0, p2}), 0, "", {0, 10}, {0, 3}, {10, 0}, {0, 3}},
        {"no points: direct", Points({}), 0, "", {0, 10}, {0, 3}, {10, 0}, {0, 3}},
        {"p0 p1 p2 stored and reversed", Points({p0, p1, p2}), 0, "", {0, 4, 10}, {0, 1, 3}, {10, 4, 0}, {1, 0, 3}},
        {"named direct: first point named", Points({}), PlanningGraph::kLinkNamed, "gate", {0, 10}, {2, 3}, {10, 0},
         {2, 3}},
        {"a name without 0x04: plain", Points({}), 0, "gate", {0, 10}, {0, 3}, {10, 0}, {0, 3}},
        {"points and a name keep both", Points({p0, p1, p2}), PlanningGraph::kLinkNamed, "gate", {0, 4, 10},
         {0, 1, 3}, {10, 4, 0}, {1, 0, 3}},
    };
    for (const Case& c : cases) {
        PlanningGraph g;
        const int32_t na = g.AddNode({0, 0, 0});
        const int32_t nb = g.AddNode({10, 0, 0});
        ASSERT_TRUE(g.AddConnection(na, nb, c.points, c.flags, Text(c.name))) << c.what;
        const RoutePoints ab = g.GetLinkPoints(na, nb);
        const RoutePoints ba = g.GetLinkPoints(nb, na);
        EXPECT_EQ(Xs(ab), c.abXs) << c.what;
        EXPECT_EQ(Kinds(ab), c.abKinds) << c.what;
        EXPECT_EQ(Xs(ba), c.baXs) << c.what;
        EXPECT_EQ(Kinds(ba), c.baKinds) << c.what;
        const bool direct = c.points.Count() != 3;
        EXPECT_EQ(g.TestLinkFlags(g.FindLink(na, nb), PlanningGraph::kLinkDirect), direct) << c.what;
        // An info is needed for a stored route or for a name, even a name given without
        // kLinkNamed, where the first point stays plain. Both links then use info 0 and differ in
        // the reversed mark.
        EXPECT_EQ(g.LinkInfoCount(), direct && !*c.name ? 0 : 1) << c.what;
        if (g.LinkInfoCount() == 1) {
            EXPECT_EQ(g.GetLinkInfo(0)->name == c.name, true) << c.what;
            EXPECT_FALSE(g.LinkReversed(g.FindLink(na, nb))) << c.what;
            EXPECT_TRUE(g.LinkReversed(g.FindLink(nb, na))) << c.what;
        }
        if (ab.Count() == 2 && c.abKinds[0] == RoutePoint::kNamed) {
            EXPECT_STREQ(ab[0].name.CText(), "gate") << c.what;
        }
    }
    // Reversed, each point carries its stored predecessor's tag; the stored first becomes the goal.
    ASSERT_TRUE(graph.AddConnection(a, b, Points({p0, p1, p2}), 0, {}));
    const RoutePoints back = graph.GetLinkPoints(b, a);
    // The walk starts at p2's position with the tag of p1, which has no name; p0's name and fixed
    // flag go to the middle point.
    EXPECT_STREQ(back[0].name.CText(), "");
    EXPECT_STREQ(back[1].name.CText(), "door");
    EXPECT_EQ(back[1].pointFlags, RoutePoint::kFixed);
    EXPECT_EQ(back[2].pointFlags, 0);
    EXPECT_EQ(graph.GetLinkPoints(a, graph.AddNode({99, 0, 0})).Count(), 0);
}

TEST_F(PairGraph, RoutedLinkWhoseInfoHasNoPointsWalksBetweenTheNodes)
{
    // As a read file may hold it: a routed link pair given a point-less info.
    graph.AddLink(a, b, 0);
    graph.AddLink(b, a, 0);
    // The name gives this one link an info without points. Its flags are 0, so it is not marked
    // direct, and its two points have to come from the nodes' positions.
    ASSERT_TRUE(graph.SetLinkName(graph.FindLink(a, b), Text("hall")));
    EXPECT_EQ(Xs(graph.GetLinkPoints(a, b)), (std::vector<float>{0, 10}));
    EXPECT_EQ(Kinds(graph.GetLinkPoints(a, b)), (std::vector<int>{0, 3}));
    // Without any info it walks straight as well.
    EXPECT_EQ(Xs(graph.GetLinkPoints(b, a)), (std::vector<float>{10, 0}));
}

TEST_F(PairGraph, SetLinkNameRenamesOrNamesTheOneLink)
{
    graph.AddConnection(a, b, Points({}), PlanningGraph::kLinkNamed, {});
    const int32_t ab = graph.FindLink(a, b);
    const int32_t ba = graph.FindLink(b, a);
    // An empty name on a link without an info makes none. A real name then makes info 0 for this
    // link alone, and a second name rewrites that info in place, so the count stays at 1.
    graph.SetLinkName(ab, {});
    EXPECT_EQ(graph.LinkInfoCount(), 0);
    graph.SetLinkName(ab, Text("gate"));
    EXPECT_EQ(graph.LinkInfoIndex(ab), 0);
    EXPECT_EQ(graph.LinkInfoIndex(ba), PlanningGraph::kNoInfo);
    graph.SetLinkName(ab, Text("door"));
    EXPECT_EQ(graph.LinkInfoCount(), 1);
    EXPECT_TRUE(graph.GetLinkInfo(0)->name == "door");
}

// The second connection has the name but not kLinkNamed, and the third differs in case, so closing
// Gate may mark the first alone, in both directions. Door matches nothing, and Gat is a mere
// prefix.
TEST(PlanningGraphTest, ClosingByNameTouchesOnlyNamedLinksOfThatExactName)
{
    PlanningGraph graph;
    const int32_t n[4] = {graph.AddNode({0, 0, 0}), graph.AddNode({10, 0, 0}), graph.AddNode({20, 0, 0}),
                          graph.AddNode({30, 0, 0})};
    const RoutePoints none{vyk::AllocKind::PlannerEci};
    graph.AddConnection(n[0], n[1], none, PlanningGraph::kLinkNamed, Text("Gate"));
    graph.AddConnection(n[1], n[2], none, 0, Text("Gate"));
    graph.AddConnection(n[2], n[3], none, PlanningGraph::kLinkNamed, Text("gate"));
    const auto closed = [&](int32_t from, int32_t to) {
        return graph.TestLinkFlags(graph.FindLink(from, to), PlanningGraph::kLinkClosedByName);
    };
    graph.SetNamedLinksClosed(Text("Door"), true);
    graph.SetNamedLinksClosed(Text("Gat"), true);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(closed(n[i], n[i + 1])) << i;
    graph.SetNamedLinksClosed(Text("Gate"), true);
    EXPECT_TRUE(closed(n[0], n[1]));
    EXPECT_TRUE(closed(n[1], n[0]));
    EXPECT_FALSE(closed(n[1], n[2]));
    EXPECT_FALSE(closed(n[2], n[3]));
    graph.SetNamedLinksClosed(Text("Gate"), false);
    EXPECT_FALSE(closed(n[0], n[1]));
    graph.AddLinkFlags(-1, PlanningGraph::kLinkClosedByName);
}

TEST(PlanningGraphTest, PruningRemovesOneNamelessNamedConnectionPerNodeAndPass)
{
    PlanningGraph graph;
    const int32_t hub = graph.AddNode({0, 0, 0});
    const int32_t x = graph.AddNode({10, 0, 0});
    const int32_t y = graph.AddNode({0, 10, 0});
    const int32_t z = graph.AddNode({0, 0, 10});
    const RoutePoints none{vyk::AllocKind::PlannerEci};
    graph.AddConnection(hub, x, none, PlanningGraph::kLinkNamed, {});
    graph.AddConnection(hub, y, none, PlanningGraph::kLinkNamed, {});
    graph.AddConnection(hub, z, none, PlanningGraph::kLinkNamed, Text("kept"));
    // The walk goes newest first: z keeps its named link, y and x each remove their connection to hub.
    graph.PruneNamedLinks();
    // The walk reaches hub last, as the oldest node, and by then its one remaining link is the
    // named one to z.
    EXPECT_EQ(graph.CountLinks(hub), 1);
    EXPECT_TRUE(graph.HasLink(hub, z));
    EXPECT_EQ(graph.CountLinks(x) + graph.CountLinks(y), 0);

    // One-way links, as a read file may hold them: only the node itself removes them, one per pass.
    PlanningGraph oneWay;
    const int32_t a = oneWay.AddNode({0, 0, 0});
    const int32_t b = oneWay.AddNode({10, 0, 0});
    const int32_t c = oneWay.AddNode({0, 10, 0});
    oneWay.AddLink(a, b, PlanningGraph::kLinkNamed);
    oneWay.AddLink(a, c, PlanningGraph::kLinkNamed);
    // The first pass drops a-c, added last, and leaves a-b for the second.
    oneWay.PruneNamedLinks();
    EXPECT_EQ(oneWay.CountLinks(a), 1);
    EXPECT_TRUE(oneWay.HasLink(a, b));
    oneWay.PruneNamedLinks();
    EXPECT_EQ(oneWay.CountLinks(a), 0);
}

TEST(PlanningGraphTest, ShrinkToFitKeepsRecordsAndInfos)
{
    PlanningGraph graph;
    for (int32_t i = 0; i < 101; ++i)
        graph.AddNode({static_cast<float>(i), 0, 0});
    graph.AddConnection(0, 100, Points({Point(0, 0), Point(5, 0), Point(100, 3)}), 0, {});
    // The 101st node outgrew the first 100 records, and the array took more room than it needed.
    // Shrinking gives back that spare room but not free records: the links stay at 500 though two
    // are in use.
    EXPECT_GT(graph.NodeRecordCapacity(), 101);
    graph.ShrinkToFit();
    EXPECT_EQ(graph.NodeRecordCapacity(), 101);
    EXPECT_EQ(graph.LinkRecordCapacity(), 500);
    EXPECT_EQ(graph.CountNodes(), 101);
    EXPECT_EQ(Xs(graph.GetLinkPoints(100, 0)), (std::vector<float>{100, 5, 0}));
}

// An info index equal to kNoInfo, 0x7FFF, would read as no info, so the last usable index is
// 0x7FFE and 0x7FFF infos are the limit. The three-point route makes each connection use up one
// info; the same two nodes may be connected repeatedly, and FindLink answers the newest link.
TEST_F(PairGraph, NoInfoIndexIsTheNoneValue)
{
    const RoutePoints route = Points({Point(0, 0), Point(5, 0), Point(10, 3)});
    for (int32_t i = 0; i < PlanningGraph::kNoInfo; ++i)
        ASSERT_TRUE(graph.AddConnection(a, b, route, 0, {})) << i;
    EXPECT_EQ(graph.LinkInfoCount(), 0x7FFF);
    EXPECT_EQ(graph.LinkInfoIndex(graph.FindLink(a, b)), 0x7FFE);
    const int32_t links = graph.CountLinks(a);
    // A refusal must leave no link behind, which the unchanged count shows. A named direct
    // connection is refused as well, since its name needs an info, and so is naming a plain link.
    EXPECT_FALSE(graph.AddConnection(a, b, route, 0, {}));
    EXPECT_FALSE(graph.AddConnection(a, b, Points({}), PlanningGraph::kLinkNamed, Text("n")));
    EXPECT_EQ(graph.CountLinks(a), links);
    EXPECT_FALSE(graph.SetLinkName(graph.AddLink(a, b, 0), Text("n")));
    // A direct connection without a name needs no info.
    EXPECT_TRUE(graph.AddConnection(a, b, Points({}), 0, {}));
}

} // namespace
