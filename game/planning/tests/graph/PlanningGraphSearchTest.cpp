/*
 * Runs PlanningGraph's route search on small graphs whose answers can be worked out by hand, then
 * on generated graphs against a plain reference search. A search answers the goal's index or -1
 * and leaves flags, costs and predecessors behind in the graph; the checks read those back, so
 * they must come before the next search on the same graph. The reference keeps its state in its
 * own arrays and takes the graph as const, so both searches see the same links.
 */
#include "game/planning/graph/PlanningGraph.h"

#include "tests/support/SymbolScope.h"
#include "vykSys/math/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

namespace graphsearchtest {
namespace {

using vyk::Vec3;

// No flag set: an unrestricted search may take such a link, a restricted one may not, because
// kLinkClear is missing.
constexpr int16_t kOpenLink = 0;

struct SearchGraph : ::testing::Test {
    // Nodes at the positions, in order; answers their indices.
    std::vector<int32_t> Nodes(std::initializer_list<Vec3> positions)
    {
        std::vector<int32_t> nodes;
        for (const Vec3& position : positions)
            nodes.push_back(graph.AddNode(position));
        return nodes;
    }
    // Links the two nodes in both directions with no route points and no name. A failed assertion
    // leaves only this helper; the calling test runs on.
    void Connect(int32_t a, int32_t b, int16_t flags = kOpenLink)
    {
        ASSERT_TRUE(graph.AddConnection(a, b, RoutePoints{vyk::AllocKind::PlannerEci}, flags, vyk::String()));
    }
    // The nodes from the search's start to end, by searchPrev.
    std::vector<int32_t> Route(int32_t end) const
    {
        std::vector<int32_t> route;
        for (int32_t n = end; n != -1; n = graph.SearchPrev(n))
            route.insert(route.begin(), n);
        return route;
    }

    SymbolScope symbols;
    PlanningGraph graph;
};

TEST_F(SearchGraph, AStartThatIsTheGoalIsAnsweredWithoutBeingExpanded)
{
    const auto n = Nodes({{0, 0, 0}, {10, 0, 0}});
    Connect(n[0], n[1]);
    EXPECT_EQ(graph.Search(n[0], n[0], false), n[0]);
    // The start is put on the open list and recognised as the goal when taken off, before it is
    // marked closed or its links are read, so n[1] stays untouched.
    EXPECT_TRUE(graph.TestNodeFlags(n[0], PlanningGraph::kNodeOpen));
    EXPECT_FALSE(graph.TestNodeFlags(n[0], PlanningGraph::kNodeClosed));
    EXPECT_FALSE(graph.TestNodeFlags(n[1], PlanningGraph::kNodeOpen));
    EXPECT_EQ(graph.RouteLengthBetween(n[1], n[1]), 0.0f);
}

TEST_F(SearchGraph, NodesOfAnotherComponentAreNotFoundOnceTheReachableOnesAreExpanded)
{
    const auto n = Nodes({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}});
    Connect(n[0], n[1]);
    Connect(n[2], n[3]);
    // The goal is 30 away, so the cost bound is far off: the search ends because n[0] and n[1] are
    // expanded and the open list is empty.
    EXPECT_EQ(graph.Search(n[0], n[3], false), -1);
    EXPECT_TRUE(graph.TestNodeFlags(n[1], PlanningGraph::kNodeClosed));
    EXPECT_FALSE(graph.TestNodeFlags(n[2], PlanningGraph::kNodeOpen));
    EXPECT_EQ(graph.RouteLengthBetween(n[0], n[3]), -1.0f);
    EXPECT_EQ(graph.Search(n[0], 9999, false), -1) << "a goal that is no node";
}

// A straight way a-b and a detour a-c-b: the detour is taken only when the straight way's links may not be.
TEST_F(SearchGraph, ClosedLinksAreNeverTakenAndRestrictedSearchesTakeOnlyClearOnes)
{
    struct Case {
        const char* what;
        int16_t straight;
        int16_t detour;
        bool restricted;
        std::vector<int32_t> route; // indices into a, b, c; empty for none
    };
    // The straight way costs 100 and the detour two legs of about 94.3, well under the bound of
    // 6500, so the flags alone decide. In the last case the blocked flag outweighs the clear one
    // and the detour lacks the clear flag, which leaves no route.
    const Case cases[] = {
        {"open", kOpenLink, kOpenLink, false, {0, 1}},
        {"blocked", PlanningGraph::kLinkBlocked, kOpenLink, false, {0, 2, 1}},
        {"closed by name", PlanningGraph::kLinkClosedByName, kOpenLink, false, {0, 2, 1}},
        {"blocked, the only way", PlanningGraph::kLinkBlocked, PlanningGraph::kLinkClosedByName, false, {}},
        {"restricted, clear", PlanningGraph::kLinkClear, kOpenLink, true, {0, 1}},
        {"restricted, only the detour clear", kOpenLink, PlanningGraph::kLinkClear, true, {0, 2, 1}},
        {"restricted, clear but blocked", PlanningGraph::kLinkClear | PlanningGraph::kLinkBlocked, kOpenLink, true,
         {}},
    };
    for (const Case& c : cases) {
        PlanningGraph g;
        const int32_t n[3] = {g.AddNode({0, 0, 0}), g.AddNode({100, 0, 0}), g.AddNode({50, 80, 0})};
        const RoutePoints none{vyk::AllocKind::PlannerEci};
        g.AddConnection(n[0], n[1], none, c.straight, vyk::String());
        g.AddConnection(n[0], n[2], none, c.detour, vyk::String());
        g.AddConnection(n[2], n[1], none, c.detour, vyk::String());
        const int32_t found = g.Search(n[0], n[1], c.restricted);
        if (c.route.empty()) {
            EXPECT_EQ(found, -1) << c.what;
            continue;
        }
        ASSERT_EQ(found, n[1]) << c.what;
        std::vector<int32_t> expected;
        for (int32_t i : c.route)
            expected.push_back(n[i]);
        std::vector<int32_t> route;
        for (int32_t at = found; at != -1; at = g.SearchPrev(at))
            route.insert(route.begin(), at);
        EXPECT_EQ(route, expected) << c.what;
    }
}

// Goal 100 from the start, reached only over a far node: the search gives up when that way costs more than
// d + 6400.
TEST_F(SearchGraph, TheSearchGivesUpBeyondItsCostBound)
{
    // With d = 100 the bound is 6500. At far = 3000 the way costs 3000 + 3001.7 = 6001.7 and is
    // found. At 3300 it costs 3300 + 3301.5 = 6601.5, and the search already stops at via, whose
    // cost plus estimate is that same sum.
    for (const auto& [far, found] : {std::pair{3000.0f, true}, std::pair{3300.0f, false}}) {
        PlanningGraph g;
        const int32_t s = g.AddNode({0, 0, 0});
        const int32_t goal = g.AddNode({100, 0, 0});
        const int32_t via = g.AddNode({0, far, 0});
        const RoutePoints none{vyk::AllocKind::PlannerEci};
        g.AddConnection(s, via, none, kOpenLink, vyk::String());
        g.AddConnection(via, goal, none, kOpenLink, vyk::String());
        EXPECT_EQ(g.Search(s, goal, false), found ? goal : -1) << far;
    }
}

// t is first reached over x, whose way to it is dear; y, expanded before t, finds a cheaper way and the open
// entry of t is updated in place.
TEST_F(SearchGraph, ACheaperWayToAnOpenNodeUpdatesItsEntry)
{
    // Cost plus estimate to the goal is 100 + 900 = 1000 for x and 58.3 + 950.5 = 1008.8 for y, so
    // x is expanded first and enters t at cost 200, total 1105.5. y comes next and reaches t at
    // 58.3 + 86.0 = 144.3, which lowers t's total to 1049.9.
    const auto n = Nodes({{0, 0, 0}, {100, 0, 0}, {50, 30, 0}, {100, 100, 0}, {1000, 0, 0}});
    const int32_t s = n[0], x = n[1], y = n[2], t = n[3], goal = n[4];
    Connect(s, x);
    Connect(s, y);
    Connect(x, t);
    Connect(y, t);
    Connect(t, goal);
    ASSERT_EQ(graph.Search(s, goal, false), goal);
    EXPECT_EQ(Route(goal), (std::vector<int32_t>{s, y, t, goal}));
    const float viaY = graph.NodeDistance(s, y) + graph.NodeDistance(y, t);
    EXPECT_FLOAT_EQ(graph.SearchCost(t), viaY);
    EXPECT_FLOAT_EQ(graph.SearchCost(goal), viaY + graph.NodeDistance(t, goal));
}

TEST_F(SearchGraph, RouteLengthFollowsTheLinksRoutesWhileTheSearchCostsTheStraightDistance)
{
    const auto n = Nodes({{0, 0, 0}, {100, 0, 0}, {200, 0, 0}});
    Connect(n[0], n[1]);
    // The bend has two legs of 70.7, together 141.4, between nodes that are 100 apart, so the
    // whole route is 241.4 long while the search counts 200.
    RoutePoints bend{vyk::AllocKind::PlannerEci};
    for (const Vec3& at : {Vec3{100, 0, 0}, Vec3{150, 50, 0}, Vec3{200, 0, 0}}) {
        RoutePoint point;
        point.position = at;
        bend.Add(point);
    }
    ASSERT_TRUE(graph.AddConnection(n[1], n[2], bend, kOpenLink, vyk::String()));
    ASSERT_EQ(graph.Search(n[0], n[2], false), n[2]);
    EXPECT_FLOAT_EQ(graph.SearchCost(n[2]), 200.0f);
    const float along = 100.0f + 2.0f * std::sqrt(2.0f) * 50.0f;
    EXPECT_FLOAT_EQ(graph.RouteLength(n[2]), along);
    EXPECT_FLOAT_EQ(graph.RouteLengthBetween(n[2], n[0]), along) << "the bend walked backward";
}

TEST_F(SearchGraph, BestNodeTowardAPointLeavesTheGraphAsItWas)
{
    const auto n = Nodes({{0, 0, 0}, {100, 0, 0}, {200, 0, 0}, {300, 0, 0}});
    Connect(n[0], n[1]);
    Connect(n[1], n[2]);
    // The free list's head, taken and given back.
    const int32_t spare = graph.AddNode({0, 0, 0});
    graph.RemoveNode(spare);
    const int32_t first = graph.FirstNode();
    const int32_t records = graph.NodeRecordCount();

    // n[3] is nearer to the point, about 56.6 away against 72.1 for n[2], but it has no links; the
    // best is picked among the nodes that can be reached.
    EXPECT_EQ(graph.BestNodeToward(n[0], {260, 40, 0}, false), n[2]) << "n[3] is not reachable";
    EXPECT_EQ(Route(n[2]), (std::vector<int32_t>{n[0], n[1], n[2]}));
    EXPECT_EQ(graph.BestNodeToward(n[1], {-500, 0, 0}, false), n[0]);
    EXPECT_EQ(graph.BestNodeToward(n[3], {400, 0, 0}, false), n[3]) << "the start itself";
    EXPECT_EQ(graph.BestNodeToward(9999, {0, 0, 0}, false), -1);

    EXPECT_EQ(graph.CountNodes(), 4);
    EXPECT_EQ(graph.FirstNode(), first);
    EXPECT_EQ(graph.NodeRecordCount(), records);
    EXPECT_EQ(graph.AddNode({0, 0, 0}), spare);
}

// The search as first written: the whole open list sorted before every removal. The heap must agree with it.
struct ReferenceResult {
    int32_t found = -1;
    float cost = 0.0f;
};

// Start and goal must be valid node indices, as they index the arrays unchecked. The cheapest open
// node is expanded again and again until it is the goal, the list runs out or the bound is passed.
ReferenceResult ResortingSearch(const PlanningGraph& g, int32_t start, int32_t goal, bool restricted)
{
    struct Entry {
        float cost, estimate, total;
        int32_t node;
    };
    std::vector<float> cost(g.NodeRecordCount(), 0.0f);
    std::vector<int> state(g.NodeRecordCount(), 0); // 1 reached, 2 expanded
    const float d = g.NodeDistance(start, goal);
    // Short searches get the fixed slack, long ones twice the distance: with a slack of 6400, d =
    // 100 gives 6500 and d = 10000 gives 20000.
    const float bound = std::max(2.0f * d, d + PlanningGraph::kSearchSlack);
    std::vector<Entry> open{{0.0f, d, d, start}};
    state[start] = 1;
    for (;;) {
        if (open.empty())
            return {};
        // Sorted downward so that the cheapest entry stands at the back for pop_back. Entries of
        // equal total may come in either order, so two searches can differ in route and still
        // agree in cost.
        std::sort(open.begin(), open.end(), [](const Entry& a, const Entry& b) { return a.total > b.total; });
        // The back holds the smallest total, so once it is over the bound the rest are too. A
        // total equal to the bound is still taken.
        if (open.back().total > bound)
            return {};
        const int32_t node = open.back().node;
        open.pop_back();
        // Tested on removal rather than when first reached, since a cheaper way to the goal may
        // turn up while it waits in the list.
        if (node == goal)
            return {goal, cost[goal]};
        state[node] = 2;
        for (int32_t link = g.FirstLink(node); link != -1; link = g.NextLink(link)) {
            const int16_t flags = g.LinkFlags(link);
            if ((restricted && !(flags & PlanningGraph::kLinkClear)) ||
                (flags & (PlanningGraph::kLinkBlocked | PlanningGraph::kLinkClosedByName)))
                continue;
            const int32_t t = g.LinkTarget(link);
            const float c = cost[node] + g.NodeDistance(node, t);
            if (state[t]) {
                // An expanded node is final: straight distances obey the triangle inequality, so
                // no later way to it can be cheaper. On equal cost the earlier way stays.
                if (state[t] == 2 || cost[t] <= c)
                    continue;
                for (Entry& entry : open)
                    if (entry.node == t) {
                        entry.cost = c;
                        entry.total = entry.estimate + c;
                    }
            } else {
                const float estimate = g.NodeDistance(t, goal);
                open.push_back({c, estimate, c + estimate, t});
                state[t] = 1;
            }
            cost[t] = c;
        }
    }
}

TEST(PlanningGraphSearchTest, TheHeapSearchAgreesWithTheResortingOneOverGeneratedGraphs)
{
    SymbolScope symbols;
    vyk::Random random;
    auto unit = [&random] { return float(double(random.Next()) * 0x1p-32); };
    int32_t found = 0, missed = 0;
    for (int32_t round = 0; round < 40; ++round) {
        PlanningGraph g;
        const int32_t count = 30 + round * 5;
        std::vector<int32_t> nodes;
        for (int32_t i = 0; i < count; ++i)
            nodes.push_back(g.AddNode({unit() * 4000.0f, unit() * 4000.0f, unit() * 200.0f}));
        for (int32_t i = 0; i < count * 8; ++i) {
            const int32_t a = nodes[random.Next() % count], b = nodes[random.Next() % count];
            if (a == b || g.HasLink(a, b) || g.NodeDistance(a, b) > 1500.0f)
                continue;
            // Out of ten rolls one blocks, one closes by name, five (2 to 6) are clear and three
            // stay open. Restricted searches can thus use about half of the links, unrestricted
            // ones eight in ten.
            const uint32_t roll = random.Next() % 10;
            const int16_t flags = roll == 0   ? PlanningGraph::kLinkBlocked
                                  : roll == 1 ? PlanningGraph::kLinkClosedByName
                                  : roll < 7  ? PlanningGraph::kLinkClear
                                              : kOpenLink;
            g.AddConnection(a, b, RoutePoints{vyk::AllocKind::PlannerEci}, flags, vyk::String());
        }
        for (int32_t pair = 0; pair < 20; ++pair) {
            const int32_t a = nodes[random.Next() % count], b = nodes[random.Next() % count];
            const bool restricted = pair % 3 == 0;
            const ReferenceResult expected = ResortingSearch(g, a, b, restricted);
            const int32_t result = g.Search(a, b, restricted);
            ASSERT_EQ(result, expected.found) << "round " << round << " pair " << pair;
            if (result == -1) {
                ++missed;
                continue;
            }
            ++found;
            // Allows one part in a thousand, or 0.001 for costs below 1, as the two searches may
            // add up floats along different routes of equal cost.
            EXPECT_NEAR(g.SearchCost(b), expected.cost, 1e-3f * std::max(1.0f, expected.cost));
            float along = 0.0f;
            for (int32_t n = b; g.SearchPrev(n) != -1; n = g.SearchPrev(n))
                along += g.NodeDistance(n, g.SearchPrev(n));
            EXPECT_NEAR(along, g.SearchCost(b), 1e-2f) << "the predecessors make the route costed";
        }
    }
    // Of the 800 pairs, enough must be found and enough missed, or the agreement would say little
    // about one of the two outcomes.
    EXPECT_GT(found, 100);
    EXPECT_GT(missed, 50);
}

} // namespace
} // namespace graphsearchtest
