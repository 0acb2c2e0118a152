/*
 * Checks the jump solver and the horizontal jump profile against numbers worked out by hand, then
 * against a simulated flight. Solve turns tuned heights and times into a launch speed, a boost and
 * jump times; Compute spreads distances over those times, so its tests solve a controller first or
 * fill in the times themselves. Log output is part of the contract: the tests count messages to
 * see that a changed or unreachable jump is reported once. The last test flies the solved values
 * in small steps, which ties the formulas to the height and time a player would see.
 */
#include "game/player/behaviors/JumpController.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A jump a player could be tuned with: a tap rises 24, a hold 64 with a boost from 0.12 s to 0.3 s.
constexpr JumpTuneBlock kNormal{-784.0f, -1100.0f, -120.0f, 1400.0f, 120.0f, 24.0f, 64.0f, 0.12f, 0.3f};
// The rise time of kNormal's tap, sqrt(2 x 24 / 784).
constexpr float kTapRise = 0.24743583f;
// Compares unequal to everything, itself included, so results are tested with isnan and not with
// EXPECT_EQ.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Takes the block by value, so kNormal stays as it is and calls can be nested to change several
// fields.
JumpTuneBlock With(JumpTuneBlock block, float JumpTuneBlock::*field, float value)
{
    block.*field = value;
    return block;
}

// For kNormal the launch speed is sqrt(2 x 784 x 24) = 193.99. After the 0.12 s hold the player is
// at 17.6 and rising at 99.9; 0.18 s of boost at 1237.8 against gravity brings it to 43.0 at
// 181.6, and coasting adds the last 21.0 to reach 64. The coast takes 0.2316 s, so the rise ends
// at 0.5316 s.
TEST(JumpControllerTest, SolveMeetsTheHeightsOrSaysWhatItChanged)
{
    const char* const kUnreachable = "normalJump:Can't set jump height, use defaults (jump will be way off)";
    // Rows with solved false still list the values left behind. Their boost is a quarter of the
    // upward gravity with its sign turned: 196 for -784, -196 for 784 and 0 for none. The failure
    // text sits in the maxTimeMessage column, as it is the one line such a row logs.
    const struct Case {
        const char* what;
        JumpTuneBlock block;
        bool solved;
        float holdTime, maxTime, launchSpeed, boostAccel, riseTime;
        const char* maxTimeMessage;
        const char* heightMessage;
    } cases[] = {
        {"a boost that carries the hold to the max height", kNormal, true, 0.12f, 0.3f, 193.98969f, 1237.7991f,
         0.5316244f, nullptr, nullptr},
        {"equal heights: no boost, the boost's end at the hold's", With(kNormal, &JumpTuneBlock::maxHeight, 24.0f),
         true, 0.12f, 0.12f, 193.98969f, 0.0f, kTapRise, "normalJump: MaxTime for controller changed to 0.120000",
         nullptr},
        {"a max time within 0.01 of the solved one is not mentioned",
         With(With(kNormal, &JumpTuneBlock::maxHeight, 24.0f), &JumpTuneBlock::maxTime, 0.129f), true, 0.12f, 0.12f,
         193.98969f, 0.0f, kTapRise, nullptr, nullptr},
        {"a hold past the tap's apex is cut to it",
         With(With(kNormal, &JumpTuneBlock::maxHeight, 24.0f), &JumpTuneBlock::holdTime, 1.0f), true, kTapRise,
         kTapRise, 193.98969f, 0.0f, kTapRise, "normalJump: MaxTime for controller changed to 0.247436", nullptr},
        {"a boost that would end after the apex falls back to no boost",
         With(kNormal, &JumpTuneBlock::maxTime, 1.0f), true, 0.12f, 0.12f, 193.98969f, 0.0f, kTapRise,
         "normalJump: MaxTime for controller changed to 0.120000", "normalJump: Actual height of jump will be 24.0000"},
        {"a max height the hold overshoots cannot be met",
         With(With(kNormal, &JumpTuneBlock::maxHeight, 30.0f), &JumpTuneBlock::holdTime, 0.0f), false, 0.0f, 0.0f,
         193.98969f, 196.0f, 0.0f, kUnreachable, nullptr},
        {"no gravity", With(kNormal, &JumpTuneBlock::gravityUp, 0.0f), false, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
         kUnreachable, nullptr},
        {"an upward gravity", With(kNormal, &JumpTuneBlock::gravityUp, 784.0f), false, 0.0f, 0.0f, 0.0f, -196.0f,
         0.0f, kUnreachable, nullptr},
        {"no min height", With(kNormal, &JumpTuneBlock::minHeight, 0.0f), false, 0.0f, 0.0f, 0.0f, 196.0f, 0.0f,
         kUnreachable, nullptr},
        {"a min height below the feet", With(kNormal, &JumpTuneBlock::minHeight, -5.0f), false, 0.0f, 0.0f, 0.0f,
         196.0f, 0.0f, kUnreachable, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        JumpController jump;
        EXPECT_EQ(jump.Solve(&c.block, "normalJump"), c.solved);
        EXPECT_NEAR(jump.holdTime, c.holdTime, 1e-5f);
        EXPECT_NEAR(jump.maxTime, c.maxTime, 1e-5f);
        EXPECT_NEAR(jump.launchSpeed, c.launchSpeed, 1e-3f);
        EXPECT_NEAR(jump.boostAccel, c.boostAccel, 1e-2f);
        EXPECT_NEAR(jump.riseTime, c.riseTime, 1e-5f);
        // The heights are taken from the block even when the solve fails.
        EXPECT_EQ(jump.minHeight, c.block.minHeight);
        EXPECT_EQ(jump.maxHeight, c.block.maxHeight);
        // Counting line ends catches any extra message, which looking for the expected texts alone
        // would miss.
        const int lines = (c.maxTimeMessage ? 1 : 0) + (c.heightMessage ? 1 : 0);
        EXPECT_EQ(log.Count("\n"), lines) << log.All();
        for (const char* message : {c.maxTimeMessage, c.heightMessage}) {
            if (message) {
                EXPECT_EQ(log.Count(message), 1) << log.All();
            }
        }
    }
}

// The times are rise plus fall. A tap rises 0.2474 s and falls 24 under 1100 in sqrt(48 / 1100) =
// 0.2089 s, giving 0.4563. A hold rises 0.5316 s and falls 64 in 0.3411 s, giving 0.8727. The
// glide falls the same 64 under 120 in 1.0328 s, giving 1.5644; it includes the rise.
TEST(JumpControllerTest, SolveTimesTheTapAndTheHoldWithTheFallGravities)
{
    JumpController jump;
    ASSERT_TRUE(jump.Solve(&kNormal, "normalJump"));
    EXPECT_EQ(jump.gravityUp, -784.0f);
    EXPECT_EQ(jump.gravityDown, -1100.0f);
    EXPECT_EQ(jump.gravityGlide, -120.0f);
    EXPECT_EQ(jump.maxFallSpeed, 1400.0f);
    EXPECT_EQ(jump.maxGlideFallSpeed, 120.0f);
    EXPECT_NEAR(jump.minJumpTime, 0.4563290f, 1e-5f);
    EXPECT_NEAR(jump.maxJumpTime, 0.8727456f, 1e-5f);
    EXPECT_NEAR(jump.maxGlideTime, 1.5644200f, 1e-5f);
}

TEST(JumpControllerTest, AFailedSolveTakesTheBlocksGravitiesOnlyWhenItHoldsNone)
{
    // Asks for 30 with no hold time, the same unreachable kind as in the table above, but with
    // gravities unlike kNormal's so that it shows which block a value came from.
    const JumpTuneBlock unreachable{-500.0f, -600.0f, -50.0f, 900.0f, 90.0f, 24.0f, 30.0f, 0.0f, 0.3f};
    LogCapture log;
    JumpController fresh;
    EXPECT_FALSE(fresh.Solve(&unreachable, "normalJump"));
    EXPECT_EQ(fresh.gravityUp, -500.0f);
    EXPECT_EQ(fresh.gravityDown, -600.0f);
    EXPECT_EQ(fresh.gravityGlide, -50.0f);
    EXPECT_EQ(fresh.maxFallSpeed, 900.0f);
    EXPECT_EQ(fresh.maxGlideFallSpeed, 90.0f);
    EXPECT_EQ(fresh.minJumpTime, 0.0f) << "no times are solved";

    JumpController solved;
    ASSERT_TRUE(solved.Solve(&kNormal, "normalJump"));
    // A copy from before the failed solve, since the second call writes to the same controller.
    const JumpController before = solved;
    EXPECT_FALSE(solved.Solve(&unreachable, "normalJump"));
    EXPECT_EQ(solved.gravityUp, before.gravityUp);
    EXPECT_EQ(solved.gravityDown, before.gravityDown);
    EXPECT_EQ(solved.maxFallSpeed, before.maxFallSpeed);
    EXPECT_EQ(solved.minJumpTime, before.minJumpTime);
    EXPECT_EQ(solved.riseTime, before.riseTime);
    EXPECT_EQ(solved.maxHeight, 30.0f) << "the heights and speeds take the defaults";
    // Launch speed follows the failed block, sqrt(2 x 500 x 24) = 154.9, while the gravities and
    // times above stay those of the earlier solve. After a failure the controller therefore holds
    // values from both blocks.
    EXPECT_FLOAT_EQ(solved.launchSpeed, std::sqrt(2.0f * 500.0f * 24.0f));

    // No block at all changes nothing.
    EXPECT_FALSE(solved.Solve(nullptr, "sideVertJump"));
    EXPECT_EQ(solved.maxHeight, 30.0f);
    // The message carries the name passed in, even without a block.
    EXPECT_EQ(log.Count("sideVertJump:Can't set jump height"), 1);
}

// Ordered comparisons with a NaN are false, so a search that stops once it is close enough cannot
// stop that way here. The test would hang if the number of steps had no limit. Whether the solve
// reports success is left open.
TEST(JumpControllerTest, AMaxHeightThatIsNoNumberEndsTheBoostSearchAtItsLimit)
{
    LogCapture log;
    JumpController jump;
    const JumpTuneBlock block = With(kNormal, &JumpTuneBlock::maxHeight, kNaN);
    jump.Solve(&block, "normalJump");
    EXPECT_TRUE(std::isnan(jump.maxTime)) << "the last estimate, not the tuned max time the search started from";
    EXPECT_TRUE(std::isnan(jump.riseTime));
    EXPECT_EQ(jump.holdTime, 0.12f);
}

// In the first row the launch speed is 60 / 0.4563 = 131.5. Held for 0.8727 s that covers 114.8 of
// the 220, and the other 105.2 must come from the window: 105.2 / (0.3 x (0.4727 + 0.15)) = 563.4,
// which adds 169.0 to the speed by the window's end. At the apex 117.5 is covered, and the
// remaining 102.5 over the 1.0328 s of glide gives 99.2. In the third row the tap's speed would
// overshoot 100, so the launch drops to 100 / 0.8727 = 114.6 without acceleration.
TEST(JumpControllerTest, ComputeSpreadsTheDistancesOverTheControllersTimes)
{
    JumpController normal;
    ASSERT_TRUE(normal.Solve(&kNormal, "normalJump"));
    const struct Case {
        const char* what;
        JumpProfileBlock block;
        float launchSpeed, accel, topSpeed, glideSpeed;
    } cases[] = {
        {"the window ends before the apex", {60.0f, 220.0f, 0.1f, 0.4f, 90.0f, 120.0f}, 131.48408f, 563.35398f,
         300.49027f, 99.248671f},
        {"the window ends after the apex", {60.0f, 220.0f, 0.1f, 0.6f, 90.0f, 120.0f}, 131.48408f, 402.67337f,
         332.82076f, 90.237776f},
        {"a tap that would outrun the hold", {200.0f, 100.0f, 0.1f, 0.3f, 80.0f, 80.0f}, 114.58093f, 0.0f,
         114.58093f, 37.844837f},
        {"an empty window", {60.0f, 220.0f, 0.3f, 0.3f, 90.0f, 120.0f}, 131.48408f, 0.0f, 131.48408f, 145.33356f},
        {"a window under the smallest size", {60.0f, 220.0f, 0.3f, 0.300005f, 90.0f, 120.0f}, 131.48408f, 0.0f,
         131.48408f, 145.33356f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JumpProfile profile;
        profile.Compute(c.block, normal);
        EXPECT_NEAR(profile.launchSpeed, c.launchSpeed, 1e-2f);
        EXPECT_NEAR(profile.accel, c.accel, 1e-2f);
        EXPECT_NEAR(profile.topSpeed, c.topSpeed, 1e-2f);
        EXPECT_NEAR(profile.glideSpeed, c.glideSpeed, 1e-2f);
        EXPECT_FLOAT_EQ(profile.drag, c.block.drag * 0.01f);
        EXPECT_EQ(profile.airSpeed, c.block.airSpeed);
        EXPECT_EQ(profile.accelEnd, c.block.accelEnd);
        EXPECT_EQ(profile.minJumpTime, normal.minJumpTime);
        EXPECT_EQ(profile.maxJumpTime, normal.maxJumpTime);
    }
}

TEST(JumpControllerTest, ComputeGivesSpeed0ForEachZeroDivisor)
{
    const JumpProfileBlock block{60.0f, 220.0f, 0.25f, 0.75f, 90.0f, 120.0f};
    JumpProfile profile;
    // A controller that was never solved has zero jump times, so a plain division would give
    // infinities or NaN.
    profile.Compute(block, JumpController());
    EXPECT_EQ(profile.launchSpeed, 0.0f) << "no jump times";
    EXPECT_EQ(profile.glideSpeed, 0.0f) << "no glide after the apex";
    EXPECT_TRUE(std::isfinite(profile.accel));

    // A held jump as long as the window's end less half the window leaves the acceleration nothing to
    // divide by.
    JumpController windowed;
    // The tap's speed is 60 / 0.5 = 120. The window of 0.25 to 0.75 less half its length ends at
    // 0.5, exactly the held jump's time, so the divisor is 0 and the top speed stays at 120. Glide
    // and rise times are equal, which leaves no time to glide in.
    windowed.minJumpTime = 0.5f;
    windowed.maxJumpTime = 0.5f;
    windowed.riseTime = 0.25f;
    windowed.maxGlideTime = 0.25f;
    profile.Compute(block, windowed);
    EXPECT_EQ(profile.launchSpeed, 120.0f);
    EXPECT_EQ(profile.accel, 0.0f);
    EXPECT_EQ(profile.topSpeed, 120.0f);
    EXPECT_EQ(profile.glideSpeed, 0.0f);
}

// A jump flown at 1/60 s from the solved values alone: take-off at launchSpeed under gravityUp, a hold of
// holdTime, then while the button stays down a boost of boostAccel until maxTime; gravityDown once the
// rise ends. Each frame's part of the hold and of the boost is counted to the second.
struct Flight {
    float apex = 0.0f;
    float apexTime = 0.0f;
    float landTime = 0.0f;
};

// Fall speed limits are left out: the fastest landing among the blocks flown here is about 402,
// from 90 under 900, well below 1400.
Flight Fly(const JumpController& jump, bool held)
{
    constexpr float dt = 1.0f / 60.0f;
    Flight flight;
    float z = 0.0f;
    float v = jump.launchSpeed;
    float holdLeft = jump.holdTime;
    float boostLeft = 0.0f;
    // Stops after about ten seconds; a jump that has not landed by then keeps a landTime of 0,
    // which the time checks would reject.
    for (int32_t frame = 1; frame < 600; ++frame) {
        const float hold = std::min(holdLeft, dt);
        holdLeft -= hold;
        // True in just one frame, the one that uses up the hold, because later frames have no hold
        // left. A hold time of 0 would never start the boost.
        if (held && hold > 0.0f && holdLeft <= 0.0f)
            boostLeft = jump.maxTime - jump.holdTime;
        // The boost takes what the hold leaves of the frame. With a 0.12 s hold, the eighth frame
        // has 0.0033 s of hold and 0.0133 s of boost.
        const float boost = held ? std::min(boostLeft, dt - hold) : 0.0f;
        boostLeft -= boost;
        // A part-frame boost is averaged over the frame: 0.0133 of 0.0167 s gives 0.8 x 1237.8 =
        // 990. Gravity is chosen by the speed at the frame's start, so the frame holding the apex
        // uses the upward one throughout.
        const float a = (v > 0.0f ? jump.gravityUp : jump.gravityDown) + boost / dt * jump.boostAccel;
        // Height is moved before the speed changes, as the formula needs the speed at the frame's
        // start; with constant acceleration the step is then exact.
        z += v * dt + 0.5f * a * dt * dt;
        v += a * dt;
        if (z > flight.apex) {
            flight.apex = z;
            flight.apexTime = float(frame) * dt;
        }
        // Times are those of frame ends, so apex and landing can be off by up to about a frame.
        if (z <= 0.0f) {
            flight.landTime = float(frame) * dt;
            break;
        }
    }
    return flight;
}

TEST(JumpControllerTest, ATapPeaksAtTheMinHeightAndAHoldAtTheSolvedHeight)
{
    const JumpTuneBlock blocks[] = {
        kNormal,
        {-784.0f, -1100.0f, -120.0f, 1400.0f, 120.0f, 24.0f, 48.0f, 0.1f, 0.25f},
        {-600.0f, -900.0f, -100.0f, 1400.0f, 120.0f, 20.0f, 90.0f, 0.05f, 0.4f},
        // No boost: a hold peaks where a tap does.
        With(kNormal, &JumpTuneBlock::maxTime, 1.0f),
    };
    constexpr float dt = 1.0f / 60.0f;
    for (const JumpTuneBlock& block : blocks) {
        // The first and last blocks both show 64 here; a failure in the last is told apart by its
        // lack of boost.
        SCOPED_TRACE(block.maxHeight);
        LogCapture log;
        JumpController jump;
        ASSERT_TRUE(jump.Solve(&block, "normalJump"));
        // Decides which height a hold must reach: the last block's boost would end after the apex,
        // so the solver drops it and a hold peaks at 24 like a tap.
        const bool boosted = jump.boostAccel > 0.0f;
        const Flight tap = Fly(jump, false);
        // The tap's tolerance is tighter than the hold's, whose boost is averaged within the
        // frames where it starts and ends.
        EXPECT_NEAR(tap.apex, block.minHeight, 0.1f);
        EXPECT_NEAR(tap.landTime, jump.minJumpTime, dt);
        const Flight hold = Fly(jump, true);
        EXPECT_NEAR(hold.apex, boosted ? block.maxHeight : block.minHeight, 0.5f);
        EXPECT_NEAR(hold.apexTime, jump.riseTime, dt);
        if (boosted) {
            EXPECT_NEAR(hold.landTime, jump.maxJumpTime, dt);
        }
    }
}

} // namespace
