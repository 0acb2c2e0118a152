#include "game/planning/walker/WalkerSearch.h"

#include "game/planning/tests/walker/WalkerWorld.h"
#include "game/planning/walker/Polywalker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace walkersearchtest {
namespace {

using vyk::Vec3;
using walkertest::Box;
using walkertest::Floor;
using walkertest::kClearanceMask;
using walkertest::MakePoints;
using walkertest::OpenFloor;
using walkertest::StaticWorld;

std::vector<float> Xs(const RoutePoints& points)
{
    std::vector<float> xs;
    for (const RoutePoint& point : points)
        xs.push_back(std::round(point.position.x * 100.0f) / 100.0f);
    return xs;
}

constexpr uint8_t kPlain = RoutePoint::kPlain;
constexpr uint8_t kStep = RoutePoint::kStep;
constexpr uint8_t kGoal = RoutePoint::kGoal;

TEST(WalkerSearchTest, TrimWalkToClosestCutsAtThePointNearestTheTarget)
{
    struct Case {
        const char* what;
        RoutePoints walk;
        Vec3 target;
        bool overshot;
        Vec3 closest;
        std::vector<float> xs;
        uint8_t lastKind;
    };
    const Case cases[] = {
        {"past the target", MakePoints({{{0, 0, 0}, kPlain}, {{50, 0, 0}, kPlain}, {{100, 0, 0}, kGoal}}), {70, 5, 0},
         true, {70, 0, 0}, {0, 50, 70}, kGoal},
        {"short of the target", MakePoints({{{0, 0, 0}, kPlain}, {{50, 0, 0}, kGoal}}), {80, 0, 0}, false, {50, 0, 0},
         {0, 50}, kGoal},
        {"on a segment's start", MakePoints({{{0, 0, 0}, kPlain}, {{50, 0, 0}, kPlain}, {{100, 0, 0}, kGoal}}),
         {50, 20, 0}, true, {50, 0, 0}, {0, 50}, kPlain},
        {"at the walk's first point", MakePoints({{{0, 0, 0}, kPlain}, {{50, 0, 0}, kGoal}}), {-30, 0, 0}, true,
         {0, 0, 0}, {0, 0}, kGoal},
        // The segment from the step point (the ledge) is not a place to stop at.
        {"a step segment skipped",
         MakePoints({{{0, 0, 0}, kPlain}, {{40, 0, 0}, kStep}, {{60, 0, -8}, kPlain}, {{100, 0, -8}, kGoal}}),
         {48, 0, -3}, true, {40, 0, 0}, {0, 40}, kGoal},
        // The walk comes back along itself: of two equally near places the later one is kept.
        {"later of equals", MakePoints({{{0, 0, 0}, kPlain}, {{100, 0, 0}, kPlain}, {{0, 10, 0}, kGoal}}),
         {50, 5, 0}, true, {50, 5, 0}, {0, 100, 50}, kGoal},
    };
    for (const Case& c : cases) {
        RoutePoints walk = c.walk;
        Vec3 closest{-1, -1, -1};
        EXPECT_EQ(TrimWalkToClosest(walk, c.target, closest), c.overshot) << c.what;
        EXPECT_NEAR((closest - c.closest).Length(), 0.0f, 1e-3f) << c.what;
        EXPECT_EQ(Xs(walk), c.xs) << c.what;
        EXPECT_EQ(walk.Last().kind, c.lastKind) << c.what;
    }
}

// A walk boxed in at once keeps its one point: the cut leaves it and answers it as the closest place, so
// that the walker search goes on from where the walker stands.
TEST(WalkerSearchTest, AWalkWithoutAPlainSegmentAnswersItsEndAsTheClosestPlace)
{
    for (RoutePoints walk : {MakePoints({{{5, 6, 7}, kGoal}}), MakePoints({{{0, 0, 0}, kStep}, {{5, 6, 7}, kGoal}})}) {
        const int32_t count = walk.Count();
        Vec3 closest{-1, -1, -1};
        EXPECT_FALSE(TrimWalkToClosest(walk, {100, 0, 0}, closest));
        EXPECT_NEAR((closest - Vec3{5, 6, 7}).Length(), 0.0f, 1e-6f);
        EXPECT_EQ(walk.Count(), count);
    }
}

struct SearchCase {
    const char* what;
    std::function<void(StaticWorld&)> build;
    Vec3 from;
    Vec3 to;
    bool reaches;
    // How far from from the walk's last point lies at least: a walk that fails keeps what it walked.
    float walked;
};

// Cut into squares of 10, a floor lets one step cross only so many faces: a far goal takes many steps.
void Fine(StaticWorld& world) { world.Add(Floor(-100, -100, 700, 100, 0, 10)); }

TEST(WalkerSearchTest, WalkerSearchesOverStaticWorlds)
{
    const SearchCase cases[] = {
        {"near goal, overshot and cut back", OpenFloor, {0, 0, 0}, {30, 10, 0}, true, 31},
        {"far goal, short of it and then past it", OpenFloor, {0, 0, 0}, {600, -300, 0}, true, 670},
        {"two steps over a fine floor", Fine, {0, 0, 0}, {250, 0, 0}, true, 247},
        // One step crosses about 150 units of the fine floor: three went well past what two could.
        {"four steps needed, each progressing", Fine, {0, 0, 0}, {600, 0, 0}, false, 400},
        // Straight into a wall across the way: the walker stops and then cannot move.
        {"stuck at a wall", [](StaticWorld& w) { OpenFloor(w); w.Add(Box({-500, 100, 0}, {500, 120, 80})); }, {0, 0, 0},
         {0, 300, 0}, false, 80},
        {"no ground at the start", OpenFloor, {0, 0, 100}, {30, 0, 0}, false, -1},
    };
    for (const SearchCase& c : cases) {
        StaticWorld world;
        c.build(world);
        RoutePoints points{vyk::AllocKind::PlannerEci};
        const bool reached = WalkerSearch(c.from, c.to, points, false, nullptr, kClearanceMask, nullptr);
        EXPECT_EQ(reached, c.reaches) << c.what;
        if (c.walked < 0.0f) {
            EXPECT_TRUE(points.IsEmpty()) << c.what;
            continue;
        }
        ASSERT_FALSE(points.IsEmpty()) << c.what;
        EXPECT_GE((points.Last().position - c.from).Length(), c.walked) << c.what;
        if (reached) {
            EXPECT_LT((points.Last().position - c.to).Length(), kWalkerSearchReach) << c.what;
        }
        for (int32_t i = 1; i < points.Count(); ++i)
            EXPECT_LT((points[i].position - points[i - 1].position).Length(), 200.0f) << c.what << " " << i;
    }
}

} // namespace
} // namespace walkersearchtest

namespace walkersearchtest {
namespace {

// A walker search continues a walker that is walking, even one standing where from is not.
TEST(WalkerSearchTest, AWalkingWalkerIsContinuedFromWhereItStands)
{
    StaticWorld world;
    OpenFloor(world);
    Polywalker walker;
    ASSERT_TRUE(walker.Start(nullptr, {50, 0, 0}, kClearanceMask));
    RoutePoints points{vyk::AllocKind::PlannerEci};
    EXPECT_TRUE(WalkerSearch({0, 0, 0}, {100, 0, 0}, points, false, nullptr, kClearanceMask, &walker));
    ASSERT_FALSE(points.IsEmpty());
    EXPECT_NEAR(points[0].position.x, 50.0f, 1e-3f);
    EXPECT_NEAR(walker.Position().x, 50.0f, 1e-3f) << "the given walker is not moved";
}

TEST(WalkerSearchTest, StraightWalkHoldsOnlyForAWalkWithoutABend)
{
    struct Case {
        const char* what;
        std::function<void(StaticWorld&)> build;
        Vec3 to;
        bool straight;
    };
    const Case cases[] = {
        {"open floor", OpenFloor, {300, 40, 0}, true},
        {"across face edges", Fine, {120, 20, 0}, true},
        // The walk reaches the goal, but by a step point where it went up the ledge.
        {"up a step", [](StaticWorld& w) { OpenFloor(w); w.Add(Box({100, -100, 0}, {300, 100, 8})); }, {200, 0, 8},
         false},
        {"goal out of reach above", OpenFloor, {100, 0, 20}, false},
        {"goal behind a wall", [](StaticWorld& w) { OpenFloor(w); w.Add(Box({90, -100, 0}, {110, 100, 80})); },
         {200, 0, 0}, false},
    };
    for (const Case& c : cases) {
        StaticWorld world;
        c.build(world);
        EXPECT_EQ(StraightWalk({0, 0, 0}, c.to, kClearanceMask), c.straight) << c.what;
    }
    StaticWorld none;
    EXPECT_FALSE(StraightWalk({0, 0, 0}, {10, 0, 0}, kClearanceMask)) << "no ground to start on";
}

// A block hanging at body height across the way, of the mask movers plan around alone: only a restricted
// search, which adds that mask, is stopped by it.
TEST(WalkerSearchTest, ARestrictedSearchAvoidsWhatMoversPlanAround)
{
    StaticWorld world;
    OpenFloor(world);
    world.Add(Box({90, -300, 12}, {110, 300, 38}), vyk::kCollideableTerrain, kMoverAvoidMask);
    RoutePoints points{vyk::AllocKind::PlannerEci};
    EXPECT_TRUE(WalkerSearch({0, 0, 0}, {200, 0, 0}, points, false, nullptr, 0, nullptr));
    EXPECT_FALSE(WalkerSearch({0, 0, 0}, {200, 0, 0}, points, true, nullptr, 0, nullptr));
}

} // namespace
} // namespace walkersearchtest
