/*
 * Checks what happens to a PlanPath once it has points, and how routes away from a threat are
 * chosen. The cursor, trimming and refinement tests write their points by hand through Made, so no
 * planning takes part. They share one rule: points behind the cursor are settled, so trimming is
 * for a path whose cursor is still at the start, and refinement works from the cursor's point
 * onward. The flee tests add nodes to the graph and look at the node picked, the path created and
 * the refusal of a route that leads past the threat.
 */
#include "game/planning/tests/path/PlanWorld.h"

#include "vykSys/math/MathUtil.h"

#include <cmath>
#include <vector>

namespace plantest {
namespace {

using walkertest::Box;
using walkertest::MakePoints;
using walkertest::WrittenPoint;

class PlanPathCursorTest : public PlanWorld {
protected:
    PlanPathCursorTest() { walkertest::OpenFloor(world); }

    // Sets the points directly; the graph is handed over but not searched, and the cursor begins
    // at the first point.
    PlanPath Made(std::initializer_list<WrittenPoint> written)
    {
        PlanPath path(graph);
        path.SetPoints(MakePoints(written));
        return path;
    }
};

TEST_F(PlanPathCursorTest, TheCursorWalksForwardAndStopsOnTheLastPoint)
{
    PlanPath path = Made({{{0, 0, 0}, RoutePoint::kStep, 0x04}, {{10, 0, 0}}, {{20, 0, 0}, RoutePoint::kGoal}});
    EXPECT_EQ(path.GetPreviousPoint().position, (Vec3{0, 0, 0})) << "the first point answers for itself";
    EXPECT_EQ(path.GetReachedTag().kind, RoutePoint::kStep);
    EXPECT_EQ(path.GetReachedTag().pointFlags, 0x04);
    EXPECT_TRUE(path.Advance());
    // The reached tag is that of the previous point, and the first point counts as its own
    // predecessor. With the cursor at 0, 1 and 2 the answers are therefore step, step and plain.
    EXPECT_EQ(path.GetReachedTag().kind, RoutePoint::kStep);
    EXPECT_EQ(path.GetCurrentPoint().position, (Vec3{10, 0, 0}));
    EXPECT_TRUE(path.Advance());
    EXPECT_TRUE(path.IsAtLastPoint());
    EXPECT_EQ(path.GetReachedTag().kind, RoutePoint::kPlain);
    // A refused advance leaves the cursor on the last point, as the next two checks show.
    EXPECT_FALSE(path.Advance());
    EXPECT_EQ(path.GetCurrentPoint().kind, RoutePoint::kGoal);
    EXPECT_EQ(path.GetPreviousPoint().position, (Vec3{10, 0, 0}));

    PlanPath copy(path);
    EXPECT_EQ(copy.CursorIndex(), 2);
    EXPECT_EQ(Positions(copy), Positions(path));
    path.Rewind();
    EXPECT_EQ(path.CursorIndex(), 0);
    EXPECT_EQ(copy.CursorIndex(), 2) << "the copy has its own cursor";
}

TEST_F(PlanPathCursorTest, TrimmingStopsThePathWhereItFirstComesWithinRange)
{
    struct Case {
        const char* what;
        // A first point of kind kStart is what marks a straight path here.
        uint8_t firstKind;
        Vec3 goal;
        float range;
        std::vector<Vec3> expected;
    };
    // In the first case the goal is at 300 and the range 150, so the range begins at x = 150,
    // between the points at 100 and 200: the point at 200 moves back to 150 and the one at 300
    // goes. A straight path drops the same point but leaves 200 in place. When the start is
    // already in range, two points remain, the second 0.1 from the first.
    const std::vector<Case> cases = {
        {"the trailing run entered on its segment", RoutePoint::kPlain, {300, 0, 0}, 150,
         {{0, 0, 0}, {100, 0, 0}, {150, 0, 0}}},
        {"a straight path loses points but moves none", RoutePoint::kStart, {300, 0, 0}, 150,
         {{0, 0, 0}, {100, 0, 0}, {200, 0, 0}}},
        {"the start within range: a tenth of a unit", RoutePoint::kPlain, {100, 0, 0}, 500,
         {{0, 0, 0}, {0.1f, 0, 0}}},
        {"the end out of range", RoutePoint::kPlain, {900, 0, 0}, 100,
         {{0, 0, 0}, {100, 0, 0}, {200, 0, 0}, {300, 0, 0}}},
    };
    for (const Case& c : cases) {
        PlanPath path = Made({{{0, 0, 0}, c.firstKind}, {{100, 0, 0}}, {{200, 0, 0}}, {{300, 0, 0}}});
        path.TrimToRange(c.range, c.goal);
        const std::vector<Vec3> got = Positions(path);
        ASSERT_EQ(got.size(), c.expected.size()) << c.what;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_LT((got[i] - c.expected[i]).Length(), 0.001f) << c.what << " point " << i;
    }

    PlanPath walked = Made({{{0, 0, 0}}, {{100, 0, 0}}, {{200, 0, 0}}});
    // The range of 500 covers the whole path, so the cursor's move to the second point is what
    // prevents the trimming.
    walked.Advance();
    walked.TrimToRange(500, {0, 0, 0});
    EXPECT_EQ(walked.PointCount(), 3) << "only a fresh path is trimmed";

    // Coincident points give no direction to move along: the second stays where it is.
    PlanPath same = Made({{{5, 5, 0}}, {{5, 5, 0}}});
    same.TrimToRange(10, {5, 5, 0});
    EXPECT_EQ(same.GetEndPoint(), (Vec3{5, 5, 0}));
}

TEST_F(PlanPathCursorTest, StepWiseRefinementRunsItsStagesOnTheRestAndEnds)
{
    PlanPath pair = Made({{{0, 0, 0}}, {{100, 0, 0}}});
    EXPECT_FALSE(pair.RefineStep());
    EXPECT_EQ(pair.RefineStage(), PlanPath::kRefineDone) << "two points: nothing to refine";

    // A zigzag with a point behind the cursor that the refinement must not touch.
    PlanPath path = Made({{{-100, 0, 0}, RoutePoint::kPlain, RoutePoint::kFixed},
                          {{0, 0, 0}, RoutePoint::kPlain, RoutePoint::kFixed},
                          {{50, 80, 0}},
                          {{100, 0, 0}},
                          {{150, 80, 0}},
                          {{200, 0, 0}},
                          {{250, 0, 0}},
                          {{300, 0, 0}, RoutePoint::kGoal, RoutePoint::kFixed}});
    // Puts the cursor on the point at the origin and leaves the one at x = -100 behind it.
    path.Advance();
    std::vector<int32_t> stages;
    // The limit of 100 steps ends the loop even if the refinement never reports that it is done.
    for (int32_t step = 0; step < 100 && path.RefineStage() != PlanPath::kRefineDone; ++step) {
        path.RefineStep();
        // A stage may take several steps, so it is listed only when it changes.
        if (stages.empty() || stages.back() != path.RefineStage())
            stages.push_back(path.RefineStage());
        ASSERT_EQ(path.GetCurrentPoint().position, (Vec3{0, 0, 0})) << "the cursor's point leads the rest";
    }
    EXPECT_EQ(stages, (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(path.GetStartPoint(), (Vec3{-100, 0, 0}));
    EXPECT_EQ(path.GetEndPoint(), (Vec3{300, 0, 0}));
    // The bound is the length before refinement, slightly rounded up: 100 behind the cursor, four
    // slants of sqrt(50 x 50 + 80 x 80) = 94.34, and 100 along the flat end.
    EXPECT_LT(PolylineLength(path.PointArray()), 100.0f + 4 * 94.4f + 100.0f) << "the zigzag was straightened";
    const std::vector<Vec3> done = Positions(path);
    path.RefineStep();
    EXPECT_EQ(Positions(path), done);
}

TEST_F(PlanPathCursorTest, AFleeRouteEndsFartherFromTheThreatAndKeepsThePlanningStatus)
{
    Creature* mover = Born({0, 0, 0});
    const int32_t start = graph->AddNode({30, 0, 0});
    const int32_t away = graph->AddNode({400, 0, 0});
    graph->AddConnection(start, away, none, 0, vyk::String());
    PathPtr path(PlanPath::CreateFlee(mover, {0, 0, 0}, {-100, 0, 0}));
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->GetStatus(), PlanPath::kPlanning) << "a flee path keeps the planning status";
    EXPECT_GT((path->GetEndPoint() - Vec3{-100, 0, 0}).Length(), 400.0f);
    EXPECT_EQ(path->CursorIndex(), 0);
    SetPlanningReady(false);
    EXPECT_EQ(PlanPath::CreateFlee(mover, {0, 0, 0}, {-100, 0, 0}), nullptr);
}

TEST_F(PlanPathCursorTest, AFleeRoutePassingTheThreatIsRefused)
{
    // A wall keeps the refinement from cutting the detour by the threat away.
    world.Add(Box({100, -300, 0}, {120, 300, 120}), vyk::kCollideableTerrain, 0x600);
    Creature* mover = Born({0, 0, 0});
    // Seen from the first threat, the route starts 60 away and passes this node at 30, so it comes
    // nearer before it leads off. From the threat at x = -300 the node is still about 242 away.
    const int32_t start = graph->AddNode({-60, 30, 0});
    const int32_t away = graph->AddNode({400, 0, 0});
    graph->AddConnection(start, away, none, 0, vyk::String());
    EXPECT_EQ(PlanPath::CreateFlee(mover, {0, 0, 0}, {-60, 0, 0}), nullptr);
    // The same route from a threat farther behind does not come back toward it.
    PathPtr path(PlanPath::CreateFlee(mover, {0, 0, 0}, {-300, 0, 0}));
    ASSERT_NE(path, nullptr);
    EXPECT_TRUE(Passes(*path, {-60, 30, 0}));
}

// The fan tries straight away, then 40 degrees to the left before the right, then 80.
TEST_F(PlanPathCursorTest, TheFleeFanTriesStraightAwayThenFortyLeftThenRight)
{
    const float r = 400.0f;
    const float a = 40.0f * vyk::kPi / 180.0f;
    const int32_t start = graph->AddNode({30, 0, 0});
    // The right node is added and connected before the left one, so the answer left comes from the
    // order of the fan and not from the order of the links.
    const int32_t right = graph->AddNode({r * std::cos(a), -r * std::sin(a), 0});
    const int32_t left = graph->AddNode({r * std::cos(a), r * std::sin(a), 0});
    graph->AddConnection(start, right, none, 0, vyk::String());
    graph->AddConnection(start, left, none, 0, vyk::String());
    EXPECT_EQ(graph->FindFleeNode(start, {0, 0, 0}, {-100, 0, 0}), left);
    const int32_t ahead = graph->AddNode({400, 0, 0});
    graph->AddConnection(start, ahead, none, 0, vyk::String());
    EXPECT_EQ(graph->FindFleeNode(start, {0, 0, 0}, {-100, 0, 0}), ahead);
    // Away from a threat at x = 1000 means toward negative x, where the graph has no node.
    EXPECT_EQ(graph->FindFleeNode(start, {0, 0, 0}, {1000, 0, 0}), -1) << "nothing lies away from this threat";
}

TEST_F(PlanPathCursorTest, ARouteApproachesAPointWhenASegmentComesNearAndCloserThanItsStart)
{
    struct Case {
        const char* what;
        std::initializer_list<WrittenPoint> points;
        bool approaches;
    };
    const Vec3 threat{0, 0, 0};
    // The third route starts about 104 from the threat and passes at 30, near and much closer. The
    // fourth starts at 50 and also passes at 30, which is closer by 20 and not enough. The fifth
    // gains about 142 but stays 70 away, too far to count as near. In these three the nearest
    // place lies inside the segment, so measuring the written points alone would miss it.
    const Case cases[] = {
        {"one point", {{{10, 0, 0}}}, false},
        {"straight away", {{{50, 0, 0}}, {{300, 0, 0}}}, false},
        {"passes by at 30 from 100", {{{-100, 30, 0}}, {{100, 30, 0}}}, true},
        {"passes at 30 from 50: not 24 closer", {{{40, 30, 0}}, {{-40, 30, 0}}}, false},
        {"passes at 70 from 200", {{{-200, 70, 0}}, {{200, 70, 0}}}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PathApproachesPoint(MakePoints(c.points), threat), c.approaches) << c.what;
}

} // namespace
} // namespace plantest
