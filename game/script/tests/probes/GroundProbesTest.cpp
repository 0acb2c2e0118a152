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

} // namespace
