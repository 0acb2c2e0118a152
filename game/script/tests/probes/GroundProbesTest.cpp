#include "game/script/probes/GroundProbes.h"

#include "tests/support/ScopedService.h"
#include "tests/support/StaticGround.h"
#include "tests/support/SymbolScope.h"
#include "vykScene/collision/CollisionManager.h"

#include <gtest/gtest.h>

namespace {

using staticground::Box;
using staticground::Floor;
using vyk::Vec3;

// A floor at height 0 and a wall that blocks the way along the route probes.
TEST(GroundProbesTest, TheProbesFindTheFloorWithinTheirReachAndWhatBlocksTheWay)
{
    SymbolScope symbols;
    vyktest::ScopedService<vyk::CollisionManager> manager;
    staticground::Pieces world(*manager);
    world.Add(Floor(-1000, -1000, 1000, 1000, 0, 100));
    Vec3 low{10, 10, 50};
    EXPECT_TRUE(SnapToGround(low, nullptr));
    EXPECT_NEAR(low.z, 0.0f, 0.01f);
    Vec3 high{10, 10, 100};
    EXPECT_FALSE(SnapToGround(high, nullptr));
    EXPECT_EQ(high.z, 100.0f);
    Vec3 under{10, 10, -60};
    EXPECT_TRUE(SnapToGround(under, nullptr)) << "the upper probe reaches a floor 60 above";
    EXPECT_NEAR(under.z, 0.0f, 0.01f);

    world.Add(Box({200, -100, 0}, {220, 100, 100}), vyk::kCollideableTerrain, kPathProbeMask);
    EXPECT_TRUE(IsStandClear({0, 0, 0}, nullptr, kPathProbeMask));
    EXPECT_FALSE(IsStandClear({210, 0, 0}, nullptr, kPathProbeMask));
    const PathProbePoint open[] = {{{0, 0, 0}, 0}, {{150, 0, 0}, 1}};
    const PathProbePoint blocked[] = {{{0, 0, 0}, 0}, {{300, 0, 0}, 3}};
    const PathProbePoint jumped[] = {{{0, 0, 0}, 2}, {{300, 0, 0}, 3}};
    EXPECT_TRUE(IsPathClear(open, 2));
    EXPECT_FALSE(IsPathClear(open, 1));
    EXPECT_FALSE(IsPathClear(blocked, 2));
    EXPECT_TRUE(IsPathClear(jumped, 2)) << "a segment not walked is not probed";
}

// What the probes reach above the ground: the standing body is a sphere of radius 20 at 40 over the point,
// and the route is swept 25 above its points.
TEST(GroundProbesTest, TheBodyAndTheRouteAreProbedAtTheirHeights)
{
    const struct {
        float bottom;
        float top;
        bool standClear;
        bool pathClear;
    } cases[] = {
        {55.0f, 65.0f, false, true}, // reaches into the body, passes over the route
        {62.0f, 70.0f, true, true},  // above the body
        {10.0f, 20.0f, false, true}, // under the route's sweep, in the line down to the point
        {20.0f, 30.0f, false, false},
    };
    for (const auto& c : cases) {
        SymbolScope symbols;
        vyktest::ScopedService<vyk::CollisionManager> manager;
        staticground::Pieces world(*manager);
        world.Add(Box({-5, -100, c.bottom}, {5, 100, c.top}), vyk::kCollideableTerrain, kPathProbeMask);
        EXPECT_EQ(IsStandClear({0, 0, 0}, nullptr, kPathProbeMask), c.standClear) << c.bottom;
        const PathProbePoint across[] = {{{-100, 0, 0}, 0}, {{100, 0, 0}, 0}};
        EXPECT_EQ(IsPathClear(across, 2), c.pathClear) << c.bottom;
    }
}

} // namespace
