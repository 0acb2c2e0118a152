/*
 * Exercises route shortcuts, random smoothing, corner rounding and the combined refinement pass on
 * small hand-made point lists. Most tests build a list, copy it, run one operation on it and
 * compare the result with the copy or with figures worked out by hand. Where an operation has to
 * walk, a StaticWorld is set up first in the same scope; it is not passed to the calls, so it has
 * to stay alive until they are done. The random tests share vyk::GlobalRandom: they seed it,
 * predict its draws on a copy, and put the default seed back at the end.
 */
#include "game/planning/walker/RouteRefinement.h"

#include "game/planning/path/PlanPath.h"
#include "game/planning/tests/walker/WalkerWorld.h"
#include "tests/support/SteppingClocks.h"
#include "vykSys/math/Random.h"
#include "vykSys/time/Timer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace routerefinementtest {
namespace {

using vyk::Vec3;
using walkertest::Box;
using walkertest::Floor;
using walkertest::kClearanceMask;
using walkertest::OpenFloor;
using walkertest::StaticWorld;

// Shorthand for a point on the plane z = 0. In a braced list the third value is the kind and the
// fourth the flags, so a point that only needs flags still has to spell out a kind: {50, 50, 0,
// kFixed} is fixed, while {50, 50, kNamed} is named.
struct P {
    float x, y;
    uint8_t kind = RoutePoint::kPlain;
    uint8_t flags = 0;
};

RoutePoints Points(std::initializer_list<P> list)
{
    RoutePoints points{vyk::AllocKind::PlannerEci};
    for (const P& p : list) {
        RoutePoint point;
        point.position = {p.x, p.y, 0};
        point.kind = p.kind;
        point.pointFlags = p.flags;
        points.Add(point);
    }
    return points;
}

// Two lists match when they have the same count and each pair agrees in kind, flags and position
// to within 1e-4. Other fields of RoutePoint are not compared.
bool Same(const RoutePoints& a, const RoutePoints& b)
{
    if (a.Count() != b.Count())
        return false;
    for (int32_t i = 0; i < a.Count(); ++i)
        if ((a[i].position - b[i].position).Length() > 1e-4f || a[i].kind != b[i].kind ||
            a[i].pointFlags != b[i].pointFlags)
            return false;
    return true;
}

constexpr uint8_t kFixed = RoutePoint::kFixed;
constexpr uint8_t kNamed = RoutePoint::kNamed;

// Over an open floor: a detour over (50, 50) between (0, 0) and (100, 0) is 41% longer than the line.
TEST(RouteRefinementTest, ShortcutsReplaceDetoursUpToFixedAndNamedPoints)
{
    struct Case {
        const char* what;
        bool forward;
        RoutePoints points;
        // Index of the point the shortcut is asked for: the way is replaced before it when going
        // back, after it when going forward.
        int32_t position;
        bool replaced;
        Vec3 end; // the point the new way leads to, kept after it
        uint8_t firstFlags;
    };
    // The 5% case: by way of (50, 5) the path is 2 * sqrt(2525), about 100.5, against 100
    // straight, so too little is gained to replace it. With (50, 50) it is about 141.4.
    const Case cases[] = {
        {"back over the detour", false, Points({{0, 0}, {50, 50}, {100, 0}}), 2, true, {100, 0, 0}, 0},
        {"back, a fixed start stays fixed", false, Points({{0, 0, 0, kFixed}, {50, 50}, {100, 0}}), 2, true,
         {100, 0, 0}, kFixed},
        {"back, stopped by a fixed point", false, Points({{0, 0}, {50, 50, 0, kFixed}, {100, 0}}), 2, false, {}, 0},
        {"back, stopped by a named point", false, Points({{0, 0}, {50, 50, kNamed}, {100, 0}}), 2, false, {}, 0},
        {"back, a detour of under 5%", false, Points({{0, 0}, {50, 5}, {100, 0}}), 2, false, {}, 0},
        {"back from the first point", false, Points({{0, 0}, {50, 50}, {100, 0}}), 0, false, {}, 0},
        {"forward over the detour", true, Points({{0, 0}, {50, 50}, {100, 0}, {150, 0}}), 0, true, {100, 0, 0}, 0},
        {"forward, the start's fixed flag carried", true, Points({{0, 0, 0, kFixed}, {50, 50}, {100, 0}}), 0, true,
         {100, 0, 0}, kFixed},
        // The fixed point ends the scan; the way to it is no shorter than the points.
        {"forward, stopped at a fixed point", true, Points({{0, 0}, {50, 50, 0, kFixed}, {100, 0}}), 0, false, {},
         0},
        {"forward, past a named point", true, Points({{0, 0}, {50, 50, kNamed}, {100, 0}}), 0, false, {}, 0},
        {"forward from the last point", true, Points({{0, 0}, {50, 50}, {100, 0}}), 2, false, {}, 0},
    };
    StaticWorld world;
    OpenFloor(world);
    for (const Case& c : cases) {
        // Worked on as a copy, so that c.points still holds the input for the comparisons below.
        RoutePoints points = c.points;
        const bool replaced = c.forward ? PlanPath::ShortcutForward(points, c.position, false, nullptr, kClearanceMask)
                                        : PlanPath::Shortcut(points, c.position, false, nullptr, kClearanceMask);
        EXPECT_EQ(replaced, c.replaced) << c.what;
        // A refusal must leave the list as it was. Such cases have no end point, so the checks
        // after this block do not apply to them.
        if (!replaced) {
            EXPECT_TRUE(Same(points, c.points)) << c.what;
            continue;
        }
        // Only the fixed bit is compared; other flags on the first point are free to differ.
        EXPECT_EQ(points[0].pointFlags & kFixed, c.firstFlags) << c.what;
        EXPECT_NEAR(points[0].position.x, 0.0f, 1e-3f) << c.what;
        // In each replaced case the ends and the points after them lie on y = 0, so a leftover
        // (50, 50) would show up here.
        for (int32_t i = 0; i < points.Count(); ++i)
            EXPECT_NEAR(points[i].position.y, 0.0f, 1e-3f) << c.what << " point " << i;
        // The points from the new way's end on are the old ones.
        auto tail = [&c](const RoutePoints& list) {
            // Searches from the back for the end point and returns how many points there are from
            // it on. For the four-point forward case the end (100, 0) is at index 2, which gives 4
            // - 2 = 2. If the end is not found, from stops at -1 and the result is Count() + 1,
            // which does not match the old tail.
            int32_t from = list.Count() - 1;
            while (from >= 0 && (list[from].position - c.end).Length() > 1e-3f)
                --from;
            return list.Count() - from;
        };
        EXPECT_EQ(tail(points), tail(c.points)) << c.what;
    }
}

TEST(RouteRefinementTest, AShortcutWhoseWalkFailsLeavesThePoints)
{
    StaticWorld world;
    OpenFloor(world);
    // The box blocks the straight line on y = 0 between x 45 and 55 but reaches only to y = 30.
    // The detour crosses that span at y 45 and above, so the old points stay clear of it.
    world.Add(Box({45, -100, 0}, {55, 30, 80}));
    const RoutePoints before = Points({{0, 0}, {50, 50}, {100, 0}});
    RoutePoints points = before;
    EXPECT_FALSE(PlanPath::Shortcut(points, 2, false, nullptr, kClearanceMask));
    EXPECT_TRUE(Same(points, before));
}

TEST(RouteRefinementTest, PointAtDistanceCountsOnlySegmentsFromPlainPoints)
{
    // The segment that starts at the step point, from (100, 0) to (100, 50), adds nothing to the
    // distance. The countable length is therefore 100 + 100 = 200, not 250.
    const RoutePoints points =
        Points({{0, 0}, {100, 0, RoutePoint::kStep}, {100, 50}, {200, 50, RoutePoint::kGoal}});
    struct Case {
        // Passed by reference: the distance asked for goes in, and the distance actually reached
        // comes out.
        float s;
        Vec3 position;
        // The point that starts the segment the position lies on, or the last point when the end
        // is reached.
        int32_t index;
        float sAfter;
    };
    // At 150 the first segment uses up 100, the step segment is passed for free, and the other 50
    // lead from (100, 50) to (150, 50), hence index 2. Asking for 500 stops at the last point and
    // s comes back as 200.
    const Case cases[] = {
        {0, {0, 0, 0}, 0, 0},
        {50, {50, 0, 0}, 0, 50},
        {150, {150, 50, 0}, 2, 150},
        {500, {200, 50, 0}, 3, 200},
    };
    for (const Case& c : cases) {
        float s = c.s;
        Vec3 position;
        int32_t index = -1;
        ASSERT_TRUE(PointAtDistance(points, s, position, index));
        EXPECT_NEAR((position - c.position).Length(), 0.0f, 1e-3f) << c.s;
        EXPECT_EQ(index, c.index) << c.s;
        EXPECT_FLOAT_EQ(s, c.sAfter) << c.s;
    }
    float s = 0;
    Vec3 position;
    int32_t index;
    EXPECT_FALSE(PointAtDistance(RoutePoints{vyk::AllocKind::PlannerEci}, s, position, index));
}

TEST(RouteRefinementTest, RandomStretchesFitThePathAndComeFromTheEngineGenerator)
{
    vyk::GlobalRandom.Seed(777);
    const RoutePoints path = Points({{0, 0}, {300, 0}, {300, 200}});
    int backward = 0, forward = 0;
    for (int i = 0; i < 200; ++i) {
        float s0 = -1, s1 = -1;
        // Copied before the call, so the draws the call makes can be repeated from the same state.
        const vyk::Random before = vyk::GlobalRandom;
        ASSERT_TRUE(RandomStretch(path, s0, s1));
        EXPECT_GE(s1 - s0, 24.0f);
        EXPECT_LT(s1 - s0, 180.0f);
        EXPECT_GE(s0, 0.0f);
        EXPECT_LE(s1, 500.0f);
        // The pick's first draw is where it starts: one end of the stretch.
        vyk::Random replay = before;
        // Scales a 32-bit draw to the path's length of 300 + 200 = 500: a draw of 2^31 gives 250.
        // The product is taken in double, which holds all 32 bits, and rounded to float only at
        // the end.
        const float at = float(500.0 * double(replay.Next()) * 0x1p-32);
        EXPECT_TRUE(std::fabs(at - s0) < 1e-3f || std::fabs(at - s1) < 1e-3f);
        (std::fabs(at - s1) < 1e-3f ? backward : forward)++;
    }
    // The draw is the far end of a backward stretch and the near end of a forward one. Both
    // directions have to turn up in more than a fifth of the 200 picks; the fixed seed makes the
    // counts repeatable.
    EXPECT_GT(backward, 40);
    EXPECT_GT(forward, 40);
    float s0 = 0, s1 = 0;
    EXPECT_FALSE(RandomStretch(Points({{0, 0}, {20, 0}}), s0, s1)) << "no stretch of 24 fits";
    // The generator is global, so without this the seed set here would carry over into tests that
    // run later.
    vyk::GlobalRandom.Seed(vyk::Random::kDefaultSeed);
}

// A zigzag over an open floor: the stretch between 20 and 250 along it is walked straight.
TEST(RouteRefinementTest, SmoothRandomStretchWalksAPlainStretchStraight)
{
    StaticWorld world;
    OpenFloor(world);
    const RoutePoints zigzag =
        Points({{0, 0}, {50, 40}, {100, 0}, {150, 40, 0, RoutePoint::kRefineMarkA}, {200, 0}, {250, 40}});
    RoutePoints points = zigzag;
    // Each leg is about 64 long. Distance 20 falls on the first leg and 250 on the fourth, about 6
    // short of (200, 0), so the three points from (50, 40) to (150, 40) are the ones replaced. The
    // straight walk is about 180 where the zigzag took 230, a gain of about 50 against the 40
    // asked for below.
    EXPECT_TRUE(SmoothRandomStretch(20, 250, points, false, nullptr, kClearanceMask));
    EXPECT_LT(PolylineLength(points), PolylineLength(zigzag) - 40.0f);
    EXPECT_EQ(points[0].position.x, 0.0f);
    EXPECT_NEAR((points.Last().position - Vec3{250, 40, 0}).Length(), 0.0f, 1e-3f);
    // The walk's last point, on the segment from (150, 40), takes that point's tag and flags.
    EXPECT_EQ(points[points.Count() - 3].pointFlags, RoutePoint::kRefineMarkA);
    EXPECT_NEAR((points[points.Count() - 2].position - Vec3{200, 0, 0}).Length(), 0.0f, 1e-3f);

    struct Refused {
        const char* what;
        uint8_t kind;
        uint8_t flags;
    };
    for (const Refused& r : {Refused{"named", RoutePoint::kNamed, 0}, Refused{"fixed", 0, kFixed},
                             Refused{"kept corner", 0, RoutePoint::kCornerKept}}) {
        // The changed point, (100, 0), lies inside the stretch; one such mark there is enough to
        // refuse the whole stretch.
        RoutePoints refused = zigzag;
        refused[2].kind = r.kind;
        refused[2].pointFlags = r.flags;
        // Taken after the mark is set, so the comparison covers the mark as well.
        const RoutePoints before = refused;
        EXPECT_FALSE(SmoothRandomStretch(20, 250, refused, false, nullptr, kClearanceMask)) << r.what;
        EXPECT_TRUE(Same(refused, before)) << r.what;
    }
    RoutePoints within = zigzag;
    // Both 5 and 30 lie on the first leg, which is about 64 long, so there is no point between
    // them to straighten out.
    EXPECT_FALSE(SmoothRandomStretch(5, 30, within, false, nullptr, kClearanceMask)) << "one segment";
}

// Three points with two legs of equal length; degrees is the turn away from straight on, so 0 goes
// on in line and 180 doubles back. Corner(40, 90) gives (0, 0), (40, 0), (40, 40).
RoutePoints Corner(float leg, float degrees)
{
    const float turn = degrees * 3.14159265f / 180.0f;
    return Points({{0, 0}, {leg, 0}, {leg + leg * std::cos(turn), leg * std::sin(turn)}});
}

TEST(RouteRefinementTest, FindSharpestCornerTakesTheSharpestOverThirtyDegrees)
{
    struct Case {
        const char* what;
        RoutePoints points;
        int32_t corner;
    };
    // The same right angle that is found at index 1 when unmarked, so only the mark can account
    // for the -1.
    RoutePoints kept = Corner(40, 90);
    kept[1].pointFlags = RoutePoint::kCornerKept;
    RoutePoints afterStep = Corner(40, 90);
    afterStep[0].kind = RoutePoint::kStep;
    // The limits are tested from both sides: legs of 17 are too short and 18 will do, and a turn
    // of exactly 30 degrees is not enough. In "sharper later" the turns are about 37 and 53
    // degrees, so index 2 wins; between two equal turns the earlier one is kept. In the last case
    // the turn at index 2 is about 117 degrees and beats the 90 before it.
    const Case cases[] = {
        {"right angle", Corner(40, 90), 1},
        {"legs of 17", Corner(17, 90), -1},
        {"legs of 18", Corner(18, 90), 1},
        {"29 degrees", Corner(40, 29), -1},
        {"exactly 30 degrees", Points({{0, 0}, {40, 0}, {40 + 20 * std::sqrt(3.0f), 20}}), -1},
        {"31 degrees", Corner(40, 31), 1},
        {"turning back", Points({{0, 0}, {40, 0}, {10, 20}}), 1},
        {"two lines", Points({{0, 0}, {40, 0}}), -1},
        {"kept", kept, -1},
        {"after a step point", afterStep, -1},
        {"sharper later", Points({{0, 0}, {40, 0}, {80, 30}, {80, 80}}), 2},
        {"first of equals", Points({{0, 0}, {40, 0}, {40, 40}, {80, 40}}), 1},
        {"reversal over a right angle", Points({{0, 0}, {40, 0}, {40, 40}, {0, 20}}), 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindSharpestCorner(c.points), c.corner) << c.what;
}

TEST(RouteRefinementTest, RoundCornerCutsTheCornerOrMarksItKept)
{
    {
        StaticWorld world;
        OpenFloor(world);
        RoutePoints points = Points({{0, 0}, {100, 0}, {100, 100}});
        EXPECT_TRUE(RoundCorner(1, points, false, nullptr, kClearanceMask));
        // The corner point gives way to at least two others, so the list has to grow.
        EXPECT_GT(points.Count(), 3);
        for (const RoutePoint& point : points)
            EXPECT_GT((point.position - Vec3{100, 0, 0}).Length(), 10.0f) << "the corner is gone";
        EXPECT_FALSE(RoundCorner(0, points, false, nullptr, kClearanceMask)) << "an end is no corner";
    }
    {
        // The ground ends before the second leg: the walk cannot go there.
        StaticWorld world;
        // The floor stops at x = 90, short of both the corner and the whole second leg at x = 100.
        world.Add(Floor(-100, -100, 90, 200, 0));
        RoutePoints points = Points({{0, 0}, {100, 0}, {100, 100}});
        EXPECT_FALSE(RoundCorner(1, points, false, nullptr, kClearanceMask));
        EXPECT_EQ(points.Count(), 3);
        // The failure is recorded on the point itself; FindSharpestCorner passes over points with
        // this flag, as the check below shows.
        EXPECT_EQ(points[1].pointFlags, RoutePoint::kCornerKept);
        EXPECT_EQ(FindSharpestCorner(points), -1) << "never tried again";
    }
}

TEST(RouteRefinementTest, RefinePointsRunsThePassesTheFlagsAskFor)
{
    StaticWorld world;
    OpenFloor(world);
    // About 383 long with both detours, while the straight line between its ends is 300. The limit
    // of 301 can therefore be met only if both detours are gone, which takes the two passes
    // together.
    const RoutePoints detour = Points({{0, 0}, {25, 25}, {50, 50}, {100, 0}, {200, 0}, {250, 50}, {300, 0}});
    struct Case {
        uint32_t flags;
        float longest;
    };
    for (const Case& c : {Case{0, 500}, Case{kRefineShortcutForward, 450}, Case{kRefineShortcutBackward, 450},
                          Case{kRefineShortcutForward | kRefineShortcutBackward, 301}}) {
        RoutePoints points = detour;
        RefinePoints(points, c.flags, nullptr, kClearanceMask);
        EXPECT_LE(PolylineLength(points), c.longest) << c.flags;
        EXPECT_EQ(points.Count() >= 2, true);
    }
    RoutePoints plain = detour;
    RefinePoints(plain, 0, nullptr, kClearanceMask);
    EXPECT_EQ(plain.Count(), detour.Count() - 1) << "only the clean-up: (25, 25) lies on a line";
}

// A path too short for any stretch: each try costs 100 picks of two draws. The clock decides the tries.
TEST(RouteRefinementTest, SmoothingStopsWhenItsTimeBudgetIsSpent)
{
    StaticWorld world;
    OpenFloor(world);
    struct Case {
        uint64_t stepMicroseconds;
        int32_t tries;
    };
    // A clock that does not advance never uses up the budget, so the cap of kSmoothTries ends the
    // loop; a step of 20000 leaves no time for even one try.
    for (const Case& c : {Case{0, kSmoothTries}, Case{2500, 3}, Case{20000, 0}}) {
        vyktest::SteppingClock clock(c.stepMicroseconds);
        vyk::ScopedClock scoped(clock);
        vyk::GlobalRandom.Seed(99);
        // A copy moved on by the draws the tries should use, 600 for three tries. If the next
        // number from both generators agrees, RefinePoints made that many tries, which is how they
        // are counted from outside.
        vyk::Random expected = vyk::GlobalRandom;
        for (int32_t draw = 0; draw < c.tries * 200; ++draw)
            expected.Next();
        // At a length of 10 no stretch of 24 fits, so each try runs through all its picks and
        // costs the same 200 draws.
        RoutePoints points = Points({{0, 0}, {10, 0}});
        RefinePoints(points, kRefineSmooth, nullptr, kClearanceMask);
        EXPECT_EQ(vyk::GlobalRandom.Next(), expected.Next()) << c.stepMicroseconds;
    }
    vyk::GlobalRandom.Seed(vyk::Random::kDefaultSeed);
}

} // namespace
} // namespace routerefinementtest
