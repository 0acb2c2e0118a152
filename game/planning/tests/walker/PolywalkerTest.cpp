/*
 * Checks the walker that carries a body over static ground, together with the slope test for
 * single faces. Start looks for ground near a point, while SetPosition puts the walker on a face
 * it is given; one of them has to succeed before the walker moves. Walk answers where the body
 * ends up, and Step also writes the route into a point list, with a step point at each ledge
 * crossed. The cases build a small world of floors, ramps and boxes, walk once and compare the end
 * with a place worked out by hand.
 */
#include "game/planning/walker/Polywalker.h"

#include "game/planning/tests/walker/WalkerWorld.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

using vyk::Vec3;
using walkertest::Box;
using walkertest::Floor;
using walkertest::kClearanceMask;
using walkertest::kGroundMask;
using walkertest::Ramp;
using walkertest::StaticWorld;

// The log is searched for these two texts, so they have to match the walker's messages.
constexpr char kBadFace[] = "Bug - Collision system returned bad CFace data to polywalker";
constexpr char kDynamic[] = "Polywalker can not walk on dynamic collideables";

// A tolerance of 0 asks for equal coordinates, and a NaN fails with any tolerance.
void ExpectNear(const Vec3& actual, const Vec3& expected, float tolerance, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

int CountKind(const RoutePoints& points, uint8_t kind)
{
    int count = 0;
    for (int32_t i = 0; i < points.Count(); ++i)
        count += points[i].kind == kind;
    return count;
}

// Whatever the walk, only the end is a goal and every other point is plain or a step.
void ExpectPointKinds(const RoutePoints& points, const std::string& what)
{
    // A failed assertion leaves only this helper, so the calling test goes on.
    ASSERT_FALSE(points.IsEmpty()) << what;
    EXPECT_EQ(points.Last().kind, RoutePoint::kGoal) << what;
    // The last condition also lets the point next to the end be a goal, so a list may finish with
    // two.
    for (int32_t i = 0; i + 1 < points.Count(); ++i)
        EXPECT_TRUE(points[i].kind == RoutePoint::kPlain || points[i].kind == RoutePoint::kStep ||
                    (points[i].kind == RoutePoint::kGoal && i + 2 == points.Count()))
            << what << " point " << i;
}

// Gives unit length, so that a heading times a distance is the expected way walked. The parts must
// not all be zero.
Vec3 Heading(float x, float y, float z = 0.0f) { return Vec3{x, y, z}.Normalized(); }

TEST(PolywalkerTest, StartsOnlyOnWalkableStaticGroundWithRoomForTheBody)
{
    struct Case {
        const char* name;
        std::function<void(StaticWorld&)> build;
        Vec3 start;
        bool starts;
        Vec3 standsAt;
    };
    // Ground 11 above or below the start is found, ground 13 below is not. The ramps stand about
    // 57.7 and 83.9 high at x = 0, so both lie within reach of their starts and the slope alone
    // makes the difference. The roofs test the room above: an underside at 38 is too low, one at
    // 40.5 is high enough.
    const Case cases[] = {
        // The collision models keep their corners at half units: the ramps' heights are that close.
        {"floor 11 below", [](StaticWorld& w) { w.Add(Floor(-100, -100, 100, 100, -11)); }, {0, 0, 0}, true,
         {0, 0, -11}},
        {"floor 11 above", [](StaticWorld& w) { w.Add(Floor(-100, -100, 100, 100, 11)); }, {0, 0, 0}, true,
         {0, 0, 11}},
        {"floor 13 below", [](StaticWorld& w) { w.Add(Floor(-100, -100, 100, 100, -13)); }, {0, 0, 0}, false, {}},
        {"30 degree ramp", [](StaticWorld& w) { w.Add(Ramp(-100, 100, -100, 100, 0, 30)); }, {0, 0, 60}, true,
         {0, 0, 100 * std::tan(0.5235988f)}},
        {"40 degree ramp", [](StaticWorld& w) { w.Add(Ramp(-100, 100, -100, 100, 0, 40)); }, {0, 0, 84}, false, {}},
        {"roof over the body",
         [](StaticWorld& w) { w.Add(Floor(-100, -100, 100, 100, 0)).Add(Box({-50, -50, 38}, {50, 50, 60})); },
         {0, 0, 0}, false, {}},
        {"roof just clear of the body",
         [](StaticWorld& w) { w.Add(Floor(-100, -100, 100, 100, 0)).Add(Box({-50, -50, 40.5f}, {50, 50, 60})); },
         {0, 0, 0}, true, {0, 0, 0}},
        {"a creature underfoot",
         [](StaticWorld& w) { w.Add(Floor(-100, -100, 100, 100, 0), vyk::kCollideableCreature); }, {0, 0, 0}, false,
         {}},
    };
    for (const Case& c : cases) {
        StaticWorld world;
        c.build(world);
        Polywalker walker;
        EXPECT_FALSE(walker.IsWalking());
        EXPECT_EQ(walker.Start(nullptr, c.start, kClearanceMask), c.starts) << c.name;
        EXPECT_EQ(walker.IsWalking(), c.starts) << c.name;
        if (c.starts)
            ExpectNear(walker.Position(), c.standsAt, 0.3f, c.name);
        // A walker that did not start does not move.
        if (!c.starts)
            ExpectNear(walker.Walk({1, 0, 0}, 50), walker.Position(), 0.0f, c.name);
    }
}

TEST(PolywalkerTest, TheDynamicBitOfTheGroundMaskIsReportedAndDropped)
{
    StaticWorld world;
    world.Add(Floor(-100, -100, 100, 100, 0));
    Polywalker walker;
    LogCapture log;
    EXPECT_TRUE(walker.StartWithFlags(nullptr, {0, 0, 1}, kClearanceMask, kGroundMask | 0x2));
    EXPECT_EQ(log.Count(kDynamic), 1);
    ExpectNear(walker.Walk({1, 0, 0}, 40), {40, 0, 0}, 0.01f, "walks without the bit");
    // A mask with nothing but the dynamic bit is left with nothing to stand on.
    EXPECT_FALSE(walker.StartWithFlags(nullptr, {0, 0, 1}, kClearanceMask, 0x2));
    // The capture keeps counting from the first start, so the second report makes two.
    EXPECT_EQ(log.Count(kDynamic), 2);
}

struct WalkCase {
    const char* name;
    std::function<void(StaticWorld&)> build;
    Vec3 start;
    Vec3 direction;
    float distance;
    Vec3 end;
    float tolerance;
    int steps; // step points expected; -1: any
};

// Has to return void because of the fatal assertions; when one fails, the caller carries on with
// the next case.
void RunWalk(const WalkCase& c)
{
    StaticWorld world;
    c.build(world);
    Polywalker walker;
    ASSERT_TRUE(walker.Start(nullptr, c.start, kClearanceMask)) << c.name;
    // Read back after Start, which may have moved the walker up or down onto the ground; the first
    // route point has to equal this place, not the one asked for.
    const Vec3 start = walker.Position();
    RoutePoints points;
    const Vec3 end = walker.Step(c.direction, c.distance, points);
    ExpectNear(end, c.end, c.tolerance, c.name);
    ExpectNear(walker.Position(), end, 0.0f, c.name);
    ExpectPointKinds(points, c.name);
    ExpectNear(points[0].position, start, 0.0f, c.name);
    ExpectNear(points.Last().position, end, 0.0f, c.name);
    if (c.steps >= 0) {
        EXPECT_EQ(CountKind(points, RoutePoint::kStep), c.steps) << c.name;
    }
}

// Distance is spent along the surface. On the 30 degree ramp the walk uses 50 on the floor and 50
// on the slope, and so ends at x = 143.3 and z = 25. The height of a ledge costs nothing: over the
// 5 step, 100 units still lead from x = 50 to x = 150.
TEST(PolywalkerTest, WalksOverFacesSlopesAndLedges)
{
    const float ramp30 = std::tan(0.5235988f);
    // The body keeps 15 away from a wall, hence 85 in front of the one at 100. At the 12 step it
    // stops sqrt(15 x 15 - 13 x 13) = 7.48 short of the edge. A direction is turned onto the floor
    // before walking: 9 degrees off the normal, its level part is only about 0.16, yet the full 50
    // is walked. At 8 degrees the walker stays where it is.
    const WalkCase cases[] = {
        {"across the squares of a floor", [](StaticWorld& w) { w.Add(Floor(-200, -200, 200, 200, 0, 40)); },
         {-90, -70, 0}, Heading(1, 0.5f), 200, Vec3{-90, -70, 0} + Heading(1, 0.5f) * 200, 0.05f, 0},
        {"on past the floor's edge onto the next piece",
         [](StaticWorld& w) { w.Add(Floor(-200, -200, 0, 200, 0)).Add(Floor(0, -200, 200, 200, 0)); },
         {-50, 0, 0}, {1, 0, 0}, 100, {50, 0, 0}, 0.05f, 0},
        {"up a 30 degree ramp",
         [](StaticWorld& w) { w.Add(Floor(-200, -200, 100, 200, 0)).Add(Ramp(100, 300, -200, 200, 0, 30)); },
         {50, 0, 0}, {1, 0, 0}, 100, {100 + 50 * std::cos(0.5235988f), 0, 50 * std::sin(0.5235988f)}, 0.5f, 0},
        {"stopped at the foot of a 40 degree ramp",
         [](StaticWorld& w) { w.Add(Floor(-200, -200, 100, 200, 0)).Add(Ramp(100, 300, -200, 200, 0, 40)); },
         {50, 0, 0}, {1, 0, 0}, 100, {100, 0, 0}, 0.05f, 0},
        {"up a 5 step",
         [](StaticWorld& w) { w.Add(Floor(-200, -200, 100, 200, 0)).Add(Box({100, -200, -10}, {300, 200, 5})); },
         {50, 0, 0}, {1, 0, 0}, 100, {150, 0, 5}, 0.05f, 1},
        {"not up a 12 step: the body meets its top edge",
         [](StaticWorld& w) { w.Add(Floor(-200, -200, 100, 200, 0)).Add(Box({100, -200, -10}, {300, 200, 12})); },
         {50, 0, 0}, {1, 0, 0}, 100, {100 - std::sqrt(15.0f * 15.0f - 13.0f * 13.0f), 0, 0}, 0.1f, 0},
        {"down a 5 drop at an edge with no walkable neighbour",
         [](StaticWorld& w) { w.Add(Box({-200, -200, -10}, {100, 200, 5})).Add(Floor(100, -200, 300, 200, 0)); },
         {50, 0, 5}, {1, 0, 0}, 100, {150, 0, 0}, 0.05f, 1},
        {"not dropped where a ramp leads down",
         [ramp30](StaticWorld& w) {
             // The ramp falls 5 over 8.66 level units and is 10 long. The walk spends 50 on the
             // box, 10 on the ramp and 40 on the floor, ending at x = 148.66 without a step point.
             w.Add(Box({-200, -200, -10}, {100, 200, 5}))
                 .Add(Ramp(100, 100 + 5 / ramp30, -200, 200, 5, -30))
                 .Add(Floor(100 + 5 / ramp30, -200, 300, 200, 0));
         },
         {50, 0, 5}, {1, 0, 0}, 100, {150 - 10 + 5 / ramp30, 0, 0}, 0.5f, 0},
        {"not down a 12 drop",
         [](StaticWorld& w) { w.Add(Box({-200, -200, -10}, {100, 200, 12})).Add(Floor(100, -200, 300, 200, 0)); },
         {50, 0, 12}, {1, 0, 0}, 100, {100, 0, 12}, 0.05f, 0},
        {"a wall straight ahead stops the body",
         [](StaticWorld& w) { w.Add(Floor(-200, -200, 200, 200, 0)).Add(Box({100, -200, 0}, {150, 200, 100})); },
         {0, 0, 0}, {1, 0, 0}, 200, {85, 0, 0}, 0.05f, 0},
        // At 45 degrees the body meets the wall after 85 x sqrt 2 and slides the rest times cos 45.
        {"slides along a wall by the cosine",
         [](StaticWorld& w) { w.Add(Floor(-300, -300, 300, 300, 0)).Add(Box({100, -300, 0}, {150, 300, 100})); },
         {0, 0, 0}, Heading(1, 1), 200, {85, 85 + (200 - 85 * std::sqrt(2.0f)) * std::cos(0.7853982f), 0}, 2.5f, 0},
        {"stops in a 90 degree corner once both walls blocked it",
         [](StaticWorld& w) {
             // The body meets the first wall near (85, 42.5) after about 95. The remaining 205
             // would slide it some 92 along that wall, more than the 42.5 left before the second
             // wall, so the corner is what stops it.
             w.Add(Floor(-300, -300, 300, 300, 0))
                 .Add(Box({100, -300, 0}, {150, 300, 100}))
                 .Add(Box({-300, 100, 0}, {300, 150, 100}));
         },
         {0, 0, 0}, Heading(1, 0.5f), 300, {84, 85, 0}, 1.5f, 0},
        {"distance 0", [](StaticWorld& w) { w.Add(Floor(-100, -100, 100, 100, 0)); }, {0, 0, 0}, {1, 0, 0}, 0,
         {0, 0, 0}, 0.0f, 0},
        {"a direction 8 degrees off the normal", [](StaticWorld& w) { w.Add(Floor(-100, -100, 100, 100, 0)); },
         {0, 0, 0}, {std::sin(0.1396263f), 0, std::cos(0.1396263f)}, 50, {0, 0, 0}, 0.0f, 0},
        {"a direction 9 degrees off the normal walks on the floor",
         [](StaticWorld& w) { w.Add(Floor(-100, -100, 100, 100, 0)); }, {0, 0, 0},
         {std::sin(0.1570796f), 0, std::cos(0.1570796f)}, 50, {50, 0, 0}, 0.05f, 0},
        // Mend: a zero direction used to be normalised into NaN.
        {"a zero direction", [](StaticWorld& w) { w.Add(Floor(-100, -100, 100, 100, 0)); }, {0, 0, 0}, {0, 0, 0},
         50, {0, 0, 0}, 0.0f, 0},
    };
    for (const WalkCase& c : cases)
        RunWalk(c);
}

TEST(PolywalkerTest, AStepPointMarksWhereTheLedgeWasCrossed)
{
    StaticWorld world;
    world.Add(Floor(-200, -200, 100, 200, 0)).Add(Box({100, -200, -10}, {300, 200, 5}));
    Polywalker walker;
    ASSERT_TRUE(walker.Start(nullptr, {50, 0, 0}, kClearanceMask));
    RoutePoints points;
    walker.Step({1, 0, 0}, 100, points);
    ASSERT_GE(points.Count(), 3);
    EXPECT_EQ(points[0].kind, RoutePoint::kPlain);
    // Stays -1 when the list holds no step point, which the assertion after the loop catches.
    int32_t step = -1;
    for (int32_t i = 0; i < points.Count(); ++i)
        if (points[i].kind == RoutePoint::kStep)
            step = i;
    ASSERT_GE(step, 0);
    // The step point is on the near side, at the height of the lower floor; the point after it is
    // 1 beyond the edge and already 5 higher.
    ExpectNear(points[step].position, {100, 0, 0}, 0.05f, "before the ledge");
    ASSERT_LT(step + 1, points.Count());
    ExpectNear(points[step + 1].position, {101, 0, 5}, 0.05f, "past the ledge");
    // The landing point is a goal when the walk ends on it, and plain when the walk goes on.
    EXPECT_EQ(points[step + 1].kind, step + 2 == points.Count() ? RoutePoint::kGoal : RoutePoint::kPlain);
    EXPECT_TRUE(CountKind(points, RoutePoint::kNamed) == 0 && CountKind(points, RoutePoint::kStart) == 0);
}

// Mend: a creature's body at the foot of a ramp blocks the line above the ramp with a normal straight up;
// there is nothing to cross toward and the walk slides or stops, always at a real place.
TEST(PolywalkerTest, ABlockingNormalWithoutHorizontalPartCrossesNoLedge)
{
    const float fall = std::tan(0.5235988f);
    StaticWorld world;
    world.Add(Ramp(-200, 0, -200, 200, 0, -30));
    // The line one unit above the ramp meets the creature's level top, whose normal is straight up, when
    // the foot is 60 + cos 30 below the top of the ramp.
    world.Add(Floor(-200, -200, 200, 200, -60), vyk::kCollideableCreature);
    Polywalker walker;
    // At x = -150 the ramp has fallen 50 x tan 30 = 28.9, so the walker starts on its surface,
    // well above the creature's top at -60.
    ASSERT_TRUE(walker.Start(nullptr, {-150, 0, -50 * fall}, kClearanceMask));
    RoutePoints points;
    const Vec3 end = walker.Step({1, 0, 0}, 300, points);
    EXPECT_TRUE(std::isfinite(end.x) && std::isfinite(end.y) && std::isfinite(end.z));
    EXPECT_EQ(CountKind(points, RoutePoint::kStep), 0);
    // The foot stops where the ramp has fallen 60.87: dividing by tan 30 gives 105.4 level units
    // from the ramp's top, which is x = -94.6, far short of the 300 asked for.
    EXPECT_NEAR(end.x, -200 + (60 + std::cos(0.5235988f)) / fall, 1.0f);
    ExpectPointKinds(points, "ramp into a creature");
}

TEST(PolywalkerTest, FacesAreWalkableUnder35DegreesAndBadNormalsAreReported)
{
    struct Case {
        const char* name;
        Vec3 normal;
        bool walkable;
        // Separate from walkable: a bad length is reported, but the slope is judged all the same.
        bool reported;
    };
    const float cos35 = std::cos(0.6108652f);
    // The slope is judged by the normal's z as it stands, not scaled to unit length. At length
    // 0.89 and a tilt of 35 degrees z is about 0.73, below cos 35 = 0.82, so the face is refused
    // and reported. At length 2 it is reported too, yet z = 2 passes. A length of 1.09 is still
    // near enough to 1 to go unreported.
    const Case cases[] = {
        {"level", {0, 0, 1}, true, false},
        {"34.9 degrees", {std::sin(0.6091199f), 0, std::cos(0.6091199f)}, true, false},
        {"35.1 degrees", {std::sin(0.6126105f), 0, std::cos(0.6126105f)}, false, false},
        {"wall", {1, 0, 0}, false, false},
        {"length 0", {0, 0, 0}, false, true},
        {"length 0.89, steep as 35 degrees", {0, 0.89f * std::sin(0.6108652f), 0.89f * cos35}, false, true},
        {"length 1.09", {0, 0, 1.09f}, true, false},
        {"length 2, still tested", {0, 0, 2}, true, true},
    };
    for (const Case& c : cases) {
        CFace face;
        // A fresh capture for each case, so a report from one does not count in the next.
        face.normal = c.normal;
        LogCapture log;
        EXPECT_EQ(CFace::IsWalkable(face), c.walkable) << c.name;
        EXPECT_EQ(log.Count(kBadFace), c.reported ? 1 : 0) << c.name;
    }
}

TEST(PolywalkerTest, ThePlayersPlacingStandsOnWalkableFacesOnly)
{
    StaticWorld world;
    world.Add(Floor(-100, -100, 100, 100, 0));
    CFace floor;
    floor.c0 = {-100, -100, 0};
    floor.c1 = {100, -100, 0};
    floor.c2 = {100, 100, 0};
    floor.normal = {0, 0, 1};
    Polywalker walker;
    // The point lies inside the triangle given by the three corners, and no ground is searched
    // for: the walker takes the face it is handed.
    walker.SetPosition({0, -50, 0}, &floor);
    EXPECT_TRUE(walker.IsWalking());
    EXPECT_EQ(walker.GetFaceNormal(), (Vec3{0, 0, 1}));
    ExpectNear(walker.Walk({1, 0, 0}, 30), {30, -50, 0}, 0.05f, "walks from the placing");
    // The corners stay those of the floor and only the normal changes, so the refusal comes from
    // the normal.
    CFace wall = floor;
    wall.normal = {1, 0, 0};
    walker.SetPosition({0, 0, 0}, &wall);
    EXPECT_FALSE(walker.IsWalking());
    walker.SetPosition({0, 0, 0}, nullptr);
    EXPECT_FALSE(walker.IsWalking());
}

} // namespace
