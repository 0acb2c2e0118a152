/*
 * Checks how a PlanPath is made: by the factory calls for one point, a list of goals or a straight
 * line, by planning a single leg, and by turning a finished graph search into points. A test
 * starts on an open floor with an empty graph, adds the nodes it needs, asks for a path and
 * compares its status, its ends and the places it passes. The factories answer null on failure and
 * otherwise a path the caller must delete, so results that are kept go into a PathPtr.
 */
#include "game/planning/tests/path/PlanWorld.h"

#include <cmath>
#include <vector>

namespace plantest {
namespace {

using walkertest::MakePoints;

vyk::Array<Vec3> Goals(std::initializer_list<Vec3> goals)
{
    vyk::Array<Vec3> out{vyk::AllocKind::Planner};
    for (const Vec3& goal : goals)
        out.Add(goal);
    return out;
}

class PlanPathCreateTest : public PlanWorld {
protected:
    PlanPathCreateTest() { walkertest::OpenFloor(world); }
};

// The start walks to its nearest node, the search runs over the graph, and the goal's approach replaces
// the route's last node: a complete path from the start to the goal through the corner node.
TEST_F(PlanPathCreateTest, AGoalBeyondTheDirectWalkIsReachedOverTheGraph)
{
    // The middle node lies 300 to the side of the straight line from start to goal, so a path
    // through it can only have come from the graph.
    Chain({{-300, 0, 0}, {0, 300, 0}, {300, 0, 0}});
    Creature* mover = Born({-350, 0, 0});
    PathPtr path(PlanPath::CreateToPoint(mover, {-350, 0, 0}, {350, 0, 0}, PlanPath::kNoDirectWalk, nullptr,
                                         nullptr));
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->GetStatus(), PlanPath::kComplete);
    EXPECT_TRUE(Passes(*path, {0, 300, 0}));
    EXPECT_LT((path->GetStartPoint() - Vec3{-350, 0, 0}).Length(), 1.0f);
    EXPECT_LT((path->GetEndPoint() - Vec3{350, 0, 0}).Length(), 4.0f);
    EXPECT_TRUE(path->Points().Front().pointFlags & RoutePoint::kFixed);
    EXPECT_TRUE(path->Points().Back().pointFlags & RoutePoint::kFixed);
    EXPECT_EQ(path->CursorIndex(), 0);
    EXPECT_EQ(path->ClearanceMask(), PlanPath::kClearanceMask);
    // No refinement was asked for, so the path stays at stage 0 and RefineStep still has its whole
    // work ahead.
    EXPECT_EQ(path->RefineStage(), 0);

    // One goal in a list is the same path.
    PathPtr listed(PlanPath::Create(mover, {-350, 0, 0}, Goals({{350, 0, 0}}), PlanPath::kNoDirectWalk, nullptr,
                                    nullptr));
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(Positions(*listed), Positions(*path));
    // All three refinements asked for: nothing left to refine step-wise.
    PathPtr refined(PlanPath::CreateToPoint(mover, {-350, 0, 0}, {350, 0, 0}, 0x1E, nullptr, nullptr));
    ASSERT_NE(refined, nullptr);
    EXPECT_EQ(refined->RefineStage(), PlanPath::kRefineDone);
}

TEST_F(PlanPathCreateTest, TheNoDirectWalkFlagPlansOverTheGraphEvenBetweenClosePoints)
{
    // Both nodes are 150 off the line y = 0 between the two points. That tells the two ways apart:
    // y stays near 0 on the direct walk and reaches 150 over the graph.
    Chain({{-100, 150, 0}, {100, 150, 0}});
    Creature* mover = Born({-50, 0, 0});
    PathPtr direct(PlanPath::CreateToPoint(mover, {-50, 0, 0}, {50, 0, 0}, 0, nullptr, nullptr));
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(direct->GetStatus(), PlanPath::kComplete);
    for (const Vec3& at : Positions(*direct))
        EXPECT_LT(std::fabs(at.y), 1.0f) << "the direct walk stays on the line";
    PathPtr graphed(PlanPath::CreateToPoint(mover, {-50, 0, 0}, {50, 0, 0}, PlanPath::kNoDirectWalk, nullptr, nullptr));
    ASSERT_NE(graphed, nullptr);
    EXPECT_TRUE(Passes(*graphed, {-100, 150, 0}));
    EXPECT_TRUE(Passes(*graphed, {100, 150, 0}));
}

// A goal off the ground gets only the node best toward it: skipped before the last goal, a partial path as
// the last.
TEST_F(PlanPathCreateTest, AnUnreachableGoalIsSkippedBeforeTheLastAndEndsAPartialPathAsTheLast)
{
    Chain({{-300, 0, 0}, {0, 0, 0}, {300, 0, 0}});
    Creature* mover = Born({-350, 0, 0});
    const Vec3 start{-350, 0, 0};
    const Vec3 aloft{0, 0, 500};
    const Vec3 goal{350, 0, 0};
    PathPtr alone(PlanPath::CreateToPoint(mover, start, goal, PlanPath::kNoDirectWalk, nullptr, nullptr));
    PathPtr both(PlanPath::Create(mover, start, Goals({aloft, goal}), PlanPath::kNoDirectWalk, nullptr, nullptr));
    ASSERT_NE(alone, nullptr);
    ASSERT_NE(both, nullptr);
    // Skipping a goal on the way does not lower the status; reaching the last one makes the path
    // complete.
    EXPECT_EQ(both->GetStatus(), PlanPath::kComplete);
    EXPECT_EQ(Positions(*both), Positions(*alone)) << "nothing of the first leg";

    // Here the first goal is reached, but the last hangs 500 above the node at x = 300, so the
    // path ends at that node and is partial.
    PathPtr partial(PlanPath::Create(mover, start, Goals({goal, {300, 0, 500}}), PlanPath::kNoDirectWalk, nullptr,
                                     nullptr));
    ASSERT_NE(partial, nullptr);
    EXPECT_EQ(partial->GetStatus(), PlanPath::kPartial);
    EXPECT_LT((partial->GetEndPoint() - Vec3{300, 0, 0}).Length(), 1.0f);
}

TEST_F(PlanPathCreateTest, CreationFailsWithoutCreatureGoalsReadinessGraphGroundOrStartNode)
{
    Creature* mover = Born({0, 0, 0});
    // The two creatures differ only in the region, and without one even a straight path is
    // refused.
    Creature* stranger = Born({0, 0, 0}, false);
    EXPECT_EQ(PlanPath::CreateToPoint(nullptr, {0, 0, 0}, {50, 0, 0}, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(PlanPath::Create(mover, {0, 0, 0}, Goals({}), 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(PlanPath::CreateToPoint(stranger, {0, 0, 0}, {50, 0, 0}, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(PlanPath::CreateStraight(stranger, {0, 0, 0}, {50, 0, 0}), nullptr);
    EXPECT_EQ(PlanPath::CreateToPoint(mover, {0, 0, 300}, {50, 0, 0}, 0, nullptr, nullptr), nullptr)
        << "no ground within 72 of the start";
    // The graph is still empty, so with the direct walk ruled out there is nothing to plan with.
    // This has to run before readiness is taken away, or null would say nothing about the nodes.
    EXPECT_EQ(PlanPath::CreateToPoint(mover, {0, 0, 0}, {50, 0, 0}, PlanPath::kNoDirectWalk, nullptr, nullptr),
              nullptr)
        << "no node to start from";
    SetPlanningReady(false);
    EXPECT_EQ(PlanPath::CreateToPoint(mover, {0, 0, 0}, {50, 0, 0}, 0, nullptr, nullptr), nullptr);
    PathPtr straight(PlanPath::CreateStraight(mover, {0, 0, 0}, {50, 0, 0}));
    ASSERT_NE(straight, nullptr) << "a straight path needs no planning";
    EXPECT_EQ(straight->GetStatus(), PlanPath::kStraight);
    ASSERT_EQ(straight->PointCount(), 2);
    EXPECT_EQ(straight->Points().Front().kind, RoutePoint::kStart);
    EXPECT_EQ(straight->Points().Back().kind, RoutePoint::kGoal);
}

TEST_F(PlanPathCreateTest, ALegEndsCompletePartialOrFailedAsItsEndsAndNodesAllow)
{
    struct Case {
        const char* what;
        bool nodes;
        Vec3 from;
        Vec3 to;
        uint32_t flags;
        // What PlanLeg returns: true for a partial leg as well as for a complete one.
        bool planned;
        int32_t status;
    };
    // The second case has nodes but starts 300 up, and the third has a sound start but no nodes,
    // so each shows one cause of failure by itself. In the last two the start is sound and the
    // goal is not, which still gives a leg, though a partial one.
    const Case cases[] = {
        {"direct walk", false, {0, 0, 0}, {80, 0, 0}, 0, true, PlanPath::kComplete},
        {"start off the ground", true, {0, 0, 300}, {80, 0, 0}, 0, false, PlanPath::kFailed},
        {"no start node", false, {0, 0, 0}, {80, 0, 0}, PlanPath::kNoDirectWalk, false, PlanPath::kFailed},
        {"over the graph", true, {0, 0, 0}, {380, 0, 0}, PlanPath::kNoDirectWalk, true, PlanPath::kComplete},
        {"goal off the ground", true, {0, 0, 0}, {380, 0, 400}, 0, true, PlanPath::kPartial},
        {"goal without node", true, {0, 0, 0}, {900, 900, 0}, PlanPath::kNoDirectWalk, true, PlanPath::kPartial},
    };
    for (const Case& c : cases) {
        PlanningGraph own;
        PlanningGraph* used = c.nodes ? graph : &own;
        // The chain is built by the first case that wants nodes and shared by the later ones; the
        // count keeps a second copy out of the graph.
        if (c.nodes && graph->CountNodes() == 0)
            Chain({{20, 0, 0}, {200, 0, 0}, {360, 0, 0}});
        PlanPath leg(used);
        EXPECT_EQ(leg.PlanLeg(c.from, c.to, c.flags, nullptr, PlanPath::kClearanceMask, nullptr), c.planned) << c.what;
        EXPECT_EQ(leg.GetStatus(), c.status) << c.what;
        if (c.planned) {
            EXPECT_LT((leg.GetStartPoint() - c.from).Length(), 1.0f) << c.what;
            EXPECT_EQ(leg.CursorIndex(), 0) << c.what;
        }
    }
}

TEST_F(PlanPathCreateTest, ARouteOverANamedLinkCarriesItsNamedPoint)
{
    const int32_t a = graph->AddNode({0, 0, 0});
    const int32_t b = graph->AddNode({100, 0, 0});
    const int32_t c = graph->AddNode({100, 100, 0});
    graph->AddConnection(a, b, none, PlanningGraph::kLinkNamed, vyk::String::FromText("door"));
    graph->AddConnection(b, c, none, 0, vyk::String());
    // The search has to come first: BuildFromNodeRoute is given only the end node and follows the
    // route that the search left in the graph.
    ASSERT_EQ(graph->Search(a, c, false), c);
    PlanPath path(graph);
    path.BuildFromNodeRoute(c);
    ASSERT_EQ(path.PointCount(), 3);
    std::vector<RoutePoint> points(path.Points().begin(), path.Points().end());
    // A link's name goes to the point where the link begins: "door" lies on a to b and marks the
    // point of a, while b, left by a plain link, is plain.
    EXPECT_EQ(points[0].kind, RoutePoint::kNamed);
    EXPECT_STREQ(points[0].name.CText(), "door");
    EXPECT_EQ(points[1].kind, RoutePoint::kPlain);
    EXPECT_EQ(points[2].kind, RoutePoint::kGoal);
    EXPECT_EQ(points[2].position, (Vec3{100, 100, 0}));
}

} // namespace
} // namespace plantest
