/*
 * Checks that a walker given no planner keeps its set position and face when asked to walk.
 */
#include "game/planning/Polywalker.h"

#include <gtest/gtest.h>

TEST(PolywalkerTest, AWalkerWithoutAPlannerStaysWhereItWasPut)
{
    Polywalker walker;
    int face = 0;
    walker.SetPosition({1, 2, 3}, &face);
    const vyk::Vec3 reached = walker.Walk({100, 0, 0}, 0);
    EXPECT_EQ(reached.x, 1.0f);
    EXPECT_EQ(reached.z, 3.0f);
    EXPECT_EQ(walker.Face(), &face);
}
