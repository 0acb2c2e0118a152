#include "game/player/behaviors/JumpController.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

TEST(JumpControllerTest, ABlockWithoutAJumpHeightKeepsTheDefaultsAndSaysSo)
{
    const JumpTuneBlock good{60.0f, 200.0f, 0.5f, 0.25f};
    const struct {
        const JumpTuneBlock* block;
        bool taken;
    } cases[] = {
        {&good, true},
        {nullptr, false},
        {new JumpTuneBlock{0.0f, 200.0f, 0.5f, 0.5f}, false},
        {new JumpTuneBlock{60.0f, 200.0f, 0.0f, 0.5f}, false},
        {new JumpTuneBlock{60.0f, 200.0f, 0.5f, -1.0f}, false},
    };
    for (const auto& c : cases) {
        LogCapture log;
        JumpController jump;
        jump.Set(c.block, "normalJump");
        EXPECT_EQ(log.Count("normalJump:Can't set jump height, use defaults (jump will be way off)"), c.taken ? 0 : 1);
        EXPECT_EQ(jump.Height(), c.taken ? 60.0f : JumpController::kDefaultHeight);
        if (c.block != &good)
            delete c.block;
    }
    JumpController jump;
    jump.Set(&good, "normalJump");
    EXPECT_FLOAT_EQ(jump.LaunchSpeed(), 240.0f);
    EXPECT_FLOAT_EQ(jump.RiseGravity(), 480.0f);
    EXPECT_FLOAT_EQ(jump.FallGravity(), 1920.0f);
    EXPECT_FLOAT_EQ(jump.ForwardSpeed(), 200.0f / 0.75f);
}

TEST(JumpControllerTest, AVariantTakesItsOwnValuesAndTheBasesForTheRest)
{
    JumpController base;
    const JumpTuneBlock block{60.0f, 200.0f, 0.5f, 0.25f};
    base.Set(&block, "combatFVJump");
    JumpController variant;
    variant.Derive(JumpVariantBlock{0.0f, 300.0f, 0.0f, 0.5f}, JumpVariantParams{2.0f, 1.0f}, base);
    EXPECT_EQ(variant.Height(), 120.0f);
    EXPECT_EQ(variant.Distance(), 300.0f);
    EXPECT_EQ(variant.RiseTime(), 0.5f);
    EXPECT_EQ(variant.FallTime(), 0.5f);
    EXPECT_FLOAT_EQ(variant.LaunchSpeed(), 480.0f);
    // A zero scale would make a jump without height: the base's shape stays.
    variant.Derive(JumpVariantBlock{}, JumpVariantParams{0.0f, 1.0f}, base);
    EXPECT_EQ(variant.Height(), 60.0f);
}
