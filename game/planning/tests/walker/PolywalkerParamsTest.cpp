/*
 * Checks how a tune block fills a target test: flag entries become bits, angles in degrees become
 * cosines, and distances are copied.
 */
#include "game/planning/walker/PolywalkerParams.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(PolywalkerParamsTest, ATuneBlockSetsTheOwnFlagBitsCosinesAndDistances)
{
    TargetTestTuneBlock block{};
    block.flags[0] = 1;
    // A value other than 1 still sets just its own bit: entry 2 gives 0x4.
    block.flags[2] = 5;
    block.flags[15] = 1;
    block.facingAngle = 90.0f;
    block.facingViewerAngle = 0.0f;
    block.viewerConeAngle = 60.0f;
    block.maxDistance = 120.0f;
    block.heightBand = 30.0f;
    block.eyeHeight = 7.0f;
    vyk::TargetTest test;
    // The lateral bit is set beforehand to show that it is cleared.
    test.flags = 0x30000 | vyk::TargetTest::kLateral;
    PolywalkerParams::SetFromTune(test, block);
    EXPECT_EQ(test.flags, 0x30000u | 0x1 | 0x4 | 0x8000) << "the caller's bits stay, the own ones are replaced";
    EXPECT_NEAR(test.facingMinCos, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(test.facingViewerMinCos, 1.0f);
    EXPECT_NEAR(test.viewerConeMinCos, 0.5f, 1e-6f);
    EXPECT_EQ(test.maxDistance, 120.0f);
    EXPECT_EQ(test.heightBand, 30.0f);
    EXPECT_EQ(test.eyeHeight, 7.0f);
}
