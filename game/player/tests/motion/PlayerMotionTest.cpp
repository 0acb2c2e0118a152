/*
 * Checks the motion arithmetic as free functions, mostly from tables of inputs and expected
 * results, with no creature or behavior involved. Values go in and come back as results, or
 * through pointers for the pose step, so these cases do not depend on each other. The exception is
 * the attack music, which writes registers of a sound manager and therefore runs inside an engine
 * scope.
 */
#include "game/player/motion/PlayerMotion.h"
#include "tests/support/EngineScope.h"
#include "vykSound/core/SoundManager.h"

#include <gtest/gtest.h>

#include <cmath>

using malrek::ContactAdjust;
using malrek::ContactVelocity;
using vyk::Vec3;

TEST(PlayerMotionTest, ContactVelocityOverNoConsumedTimeIsZero)
{
    const Vec3 now{10.0f, 4.0f, 0.0f};
    const Vec3 last{0.0f, 0.0f, 0.0f};
    EXPECT_EQ(ContactVelocity(now, last, 0.5f), (Vec3{20.0f, 8.0f, 0.0f}));
    // NaN is in the list because it fails every ordered comparison: a guard that only asks for
    // consumed <= 0 would let it through to the division. The valid case above is 10 / 0.5 = 20
    // and 4 / 0.5 = 8.
    for (float consumed : {0.0f, -0.1f, NAN}) {
        const Vec3 v = ContactVelocity(now, last, consumed);
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << consumed;
        EXPECT_EQ(v, Vec3{}) << consumed;
    }
}

TEST(PlayerMotionTest, ContactAdjustStopsPushesOutOrLetsThrough)
{
    const Vec3 position{0.0f, 0.0f, 0.0f};
    const Vec3 contact{50.0f, 0.0f, 0.0f};
    // The distance that counts is the one after the move: a request of 3 leaves 47 and passes,
    // while 20 leaves 30 and is cut back to 50 - 40 = 10. A contact moving away at 5 does not
    // loosen that limit.
    const struct {
        Vec3 requested;
        Vec3 velocity;
        Vec3 expected;
    } cases[] = {
        // Walking toward a creature that comes toward the player: no move.
        {{10.0f, 0.0f, 0.0f}, {-5.0f, 0.0f, 0.0f}, position},
        // Closing in below the minimum distance of 45: out to 40 from the contact.
        {{10.0f, 0.0f, 0.0f}, {}, {10.0f, 0.0f, 0.0f}},
        {{20.0f, 0.0f, 0.0f}, {}, {10.0f, 0.0f, 0.0f}},
        {{20.0f, 0.0f, 0.0f}, {5.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f}},
        // Moving away, or still far enough: as requested.
        {{-10.0f, 0.0f, 0.0f}, {}, {-10.0f, 0.0f, 0.0f}},
        {{3.0f, 0.0f, 0.0f}, {}, {3.0f, 0.0f, 0.0f}},
        // No move at all stays where it is, whatever the contact does.
        {position, {-5.0f, 0.0f, 0.0f}, position},
    };
    for (const auto& c : cases) {
        const Vec3 got = ContactAdjust(position, c.requested, contact, c.velocity, 45.0f);
        EXPECT_NEAR(got.x, c.expected.x, 1e-4f) << c.requested.x << " " << c.velocity.x;
        EXPECT_NEAR(got.y, c.expected.y, 1e-4f);
        EXPECT_NEAR(got.z, c.expected.z, 1e-4f);
    }
}

TEST(PlayerMotionTest, SlideRuleRemovesOnlyTheMotionIntoTheSlope)
{
    // The normal is deliberately not of unit length. Its horizontal part points along +Y, so the
    // -4 that runs into the slope goes, while X, Z and motion away from the slope stay. The level
    // normal further down has no horizontal direction at all, and the motion has to pass
    // unchanged.
    const Vec3 normal{0.0f, 2.0f, 5.0f};
    EXPECT_EQ(malrek::ApplySlideRule({3.0f, -4.0f, 1.0f}, normal), (Vec3{3.0f, 0.0f, 1.0f}));
    EXPECT_EQ(malrek::ApplySlideRule({3.0f, 4.0f, 1.0f}, normal), (Vec3{3.0f, 4.0f, 1.0f}));
    EXPECT_EQ(malrek::ApplySlideRule({3.0f, -4.0f, 1.0f}, {0.0f, 0.0f, 1.0f}), (Vec3{3.0f, -4.0f, 1.0f}));
    EXPECT_EQ(malrek::ProjectOffWall({-6.0f, 2.0f, 0.0f}, 1.0f, 0.0f), (Vec3{0.0f, 2.0f, 0.0f}));
}

TEST(PlayerMotionTest, StickTurnHasADeadZoneAndAtMostFourTimesTheRate)
{
    // Rate 2 over 0.5 gives a base turn of 1, and a stick to the positive side turns negative. The
    // analog results follow |x| / (1 - dead zone): 0.4 / 0.8 = 0.5 and 1 / 0.25 = 4, while 1 / 0.1
    // = 10 is held at 4. A digital stick past the dead zone turns by the base amount, however far
    // it is pushed.
    const struct {
        float x;
        float deadZone;
        bool digital;
        float expected;
    } cases[] = {
        {0.5f, 0.75f, false, 0.0f},   {-0.74f, 0.75f, false, 0.0f}, {1.0f, 0.75f, false, -4.0f},
        {-1.0f, 0.75f, false, 4.0f},  {1.0f, 0.9f, false, -4.0f},   {0.8f, 0.2f, false, -1.0f},
        {-0.4f, 0.2f, false, 0.5f},   {1.0f, 0.75f, true, -1.0f},   {-0.8f, 0.75f, true, 1.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(malrek::StickTurnDelta(c.x, c.deadZone, 2.0f, 0.5f, c.digital), c.expected, 1e-5f)
            << c.x << " " << c.deadZone << " " << c.digital;
}

TEST(PlayerMotionTest, TurnInPlaceChoosesTheTurnByAngleAndRunningTurn)
{
    const float large = 1.9547688f;
    // The limit is not symmetric: exactly +large already gives the large turn 38, exactly -large
    // still the small turn 37. A running turn the other way is answered with 13 first, one the
    // same way with 0 for no change. An angle of zero does not end a running turn, and once 13 is
    // running a new turn may start.
    const struct {
        float angle;
        int32_t running;
        int32_t expected;
    } cases[] = {
        {0.0f, 0, 36},
        {0.5f, 0, 36},
        {large, 0, 38},
        {2.5f, 0, 38},
        {-0.5f, 0, 37},
        {-large, 0, 37},
        {-2.0f, 0, 39},
        {0.5f, 37, 13},
        {0.5f, 39, 13},
        {-0.5f, 36, 13},
        {-0.5f, 38, 13},
        {0.5f, 38, 0},
        {-0.5f, 37, 0},
        {0.0f, 39, 0},
        {-2.0f, 13, 39},
    };
    for (const auto& c : cases)
        EXPECT_EQ(malrek::TurnInPlaceState(c.angle, c.running), c.expected) << c.angle << " " << c.running;
}

TEST(PlayerMotionTest, StepTowardPoseMovesByTheStepAndReportsArrival)
{
    Vec3 position{0.0f, 0.0f, 0.0f};
    Vec3 rotation{0.0f, 0.0f, 3.0f};
    const Vec3 targetPosition{30.0f, 40.0f, 0.0f};
    // The wrapped difference from 3 to -3 is about 0.28 through pi, not 6 the long way round.
    const Vec3 targetRotation{0.05f, 0.0f, -3.0f};
    // The distance is 50 and a step of 0.1 covers 10 of it, hence 6 and 8. Angles move by at most
    // 0.1: x has just 0.05 to go and arrives, z does not.
    EXPECT_FALSE(malrek::StepTowardPose(&position, &rotation, targetPosition, targetRotation, 0.1f));
    EXPECT_NEAR(position.x, 6.0f, 1e-4f);
    EXPECT_NEAR(position.y, 8.0f, 1e-4f);
    EXPECT_NEAR(rotation.x, 0.05f, 1e-6f);
    EXPECT_NEAR(rotation.z, 3.1f, 1e-5f);
    // A large step arrives in one call.
    EXPECT_TRUE(malrek::StepTowardPose(&position, &rotation, targetPosition, targetRotation, 10.0f));
    EXPECT_EQ(position, targetPosition);
    // The heading may arrive a full turn away from -3, at about 3.28, so the difference is
    // compared modulo a full turn.
    float z = rotation.z - targetRotation.z;
    EXPECT_NEAR(std::remainder(z, 6.2831853f), 0.0f, 1e-5f);
}

TEST(PlayerMotionTest, AttackLevelsOneToFourEachHaveTheirMusicRegister)
{
    const int32_t expected[] = {-1, 21, 22, 24, 26, -1};
    for (int32_t level = 0; level < 6; ++level)
        EXPECT_EQ(malrek::AttackMusicRegister(level), expected[level]) << level;
    EXPECT_EQ(malrek::AttackMusicRegister(-3), -1);

    // The settings are filled in before the scope starts the sound service with them. Offline
    // output is chosen so that the test needs no audio device.
    EngineSettings settings;
    settings.audioOutput = vyk::AudioOutputKind::Offline;
    EngineScope engine{{EngineService::Sounds}, settings};
    vyk::SoundManager* sounds = vyk::SoundManager::Instance();
    ASSERT_NE(sounds, nullptr);
    malrek::SetAttackMusicCue(3);
    // Level 7 has no register, so this call must neither set one nor clear the 24 set by level 3.
    malrek::SetAttackMusicCue(7);
    // The range runs one past the lowest and highest registers of the table, 21 and 26, to catch a
    // write next to them.
    for (int32_t index = 20; index < 28; ++index)
        EXPECT_EQ(sounds->GetMusicRegister(index), index == 24 ? 1 : 0) << index;
}
