/*
 * Checks the steering of an airborne player in two stages. Plain numbers go first through the
 * static helpers that turn a stick deflection into target speeds and move a velocity toward them.
 * A real player entered in a jump then takes single air-control steps: each test sets stick,
 * flags, limits and velocity on the shared root and state, steps, and reads the outcome back. What
 * one step leaves there is the next step's start, so tests with several steps or cases reset
 * whatever must not carry over.
 */
#include "game/player/behaviors/locomotion/BaseAirBehavior.h"
#include "game/player/tests/behaviors/locomotion/LocomotionFixture.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using malrek::BaseAirBehavior;
using malrek::MalrekBehavior;
using malrek::MalrekState;
using malrek::MalrekTopLevelBehavior;

// The part of the deflection beyond the dead zone is rescaled to run from 0 to 1, then multiplied
// by the limit of its direction. For x = 0.6 that is (0.6 - 0.2) / 0.8 = 0.5, times 80 = 40,
// negative because right is the negative side. The signs flip between stick and result: negative x
// and y give positive speeds. A deflection of exactly 0.2 still counts as none.
TEST(GetInAirVelTest, TargetsScaleTheDeflectionPastTheDeadZone)
{
    struct Case {
        float x, y;
        float forward, side;
    };
    // Dead zone 0.2; limits forward 100, backward 50, side 80. Left and forward are positive.
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f, 0.0f},
        {0.2f, -0.2f, 0.0f, 0.0f},
        {-1.0f, 0.0f, 0.0f, 80.0f},
        {0.6f, 0.0f, 0.0f, -40.0f},
        {0.0f, -1.0f, 100.0f, 0.0f},
        {0.0f, 0.6f, -25.0f, 0.0f},
        {-0.6f, -0.6f, 50.0f, 40.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        LogCapture log;
        // Starting at -1 makes a result that was not written show up, even where the expected
        // speed is 0.
        float forward = -1.0f;
        float side = -1.0f;
        MalrekBehavior::GetInAirVel(c.x, c.y, 0.2f, 100.0f, 50.0f, 80.0f, &forward, &side);
        EXPECT_NEAR(forward, c.forward, 1e-4f);
        EXPECT_NEAR(side, c.side, 1e-4f);
        // Full deflection, -1, is still within range and must log nothing.
        EXPECT_TRUE(log.lines.empty());
    }
}

// An excessive deflection is logged but not clamped, so speeds may exceed their limits: (1.8 -
// 0.2) / 0.8 = 2 gives twice the side limit, and (1.4 - 0.2) / 0.8 = 1.5 gives 150 forward.
TEST(GetInAirVelTest, ValuesOutOfRangeAreSaidAndUsed)
{
    LogCapture log;
    float forward = 0.0f;
    float side = 0.0f;
    MalrekBehavior::GetInAirVel(1.8f, -1.4f, 0.2f, 100.0f, 50.0f, 80.0f, &forward, &side);
    EXPECT_TRUE(log.Has({"MalrekBehavior::GetInAirVel: analogX value of 1.800000 is out of range"}));
    EXPECT_TRUE(log.Has({"MalrekBehavior::GetInAirVel: analogY value of -1.400000 is out of range"}));
    EXPECT_NEAR(side, -160.0f, 1e-3f);
    EXPECT_NEAR(forward, 150.0f, 1e-3f);
    // A dead zone over the whole stick steers nowhere, however far the stick goes.
    MalrekBehavior::GetInAirVel(1.8f, -1.4f, 1.0f, 100.0f, 50.0f, 80.0f, &forward, &side);
    // The usual scaling would divide by 1 - 1 = 0 here, so exact zeros are required and not merely
    // small values.
    EXPECT_EQ(forward, 0.0f);
    EXPECT_EQ(side, 0.0f);
}

// A target of 0 selects drag, a plain factor per call; any other target selects a step of rate x
// dt that stops at the target. The forward rate follows the direction of the change, not the sign
// of the target: 90 toward 50 loses 200 x 0.1 = 20 and gives 70, while -60 toward -50 gains 100 x
// 0.1 = 10. A step that would overshoot, such as 45 + 10 toward 50, ends on 50.
TEST(AccelerateTest, DragsWithoutATargetAndApproachesATargetWithoutPassingIt)
{
    struct Case {
        const char* what;
        vyk::Vec3 velocity;
        float dt;
        float forwardTarget, sideTarget;
        vyk::Vec3 expected;
    };
    // Forward acceleration 100, backward deceleration 200, side 50; drags 0.9 forward, 0.5 backward, 0.8 side.
    const Case cases[] = {
        {"drag forward", {10.0f, 10.0f, 3.0f}, 0.1f, 0.0f, 0.0f, {9.0f, 8.0f, 3.0f}},
        {"drag backward", {-10.0f, -10.0f, 3.0f}, 0.1f, 0.0f, 0.0f, {-5.0f, -8.0f, 3.0f}},
        {"drag ignores dt", {-10.0f, -10.0f, 3.0f}, 1.0f, 0.0f, 0.0f, {-5.0f, -8.0f, 3.0f}},
        {"up toward", {0.0f, 0.0f, 0.0f}, 0.1f, 50.0f, 20.0f, {10.0f, 5.0f, 0.0f}},
        {"up to and not past", {45.0f, 18.0f, 0.0f}, 0.1f, 50.0f, 20.0f, {50.0f, 20.0f, 0.0f}},
        {"down toward", {90.0f, 30.0f, 0.0f}, 0.1f, 50.0f, 20.0f, {70.0f, 25.0f, 0.0f}},
        {"down to and not past", {60.0f, 22.0f, 0.0f}, 0.1f, 50.0f, 20.0f, {50.0f, 20.0f, 0.0f}},
        {"backward target", {0.0f, 0.0f, 0.0f}, 0.1f, -50.0f, -20.0f, {-20.0f, -5.0f, 0.0f}},
        {"backward target passed", {-60.0f, -30.0f, 0.0f}, 0.1f, -50.0f, -20.0f, {-50.0f, -25.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vyk::Vec3 velocity = c.velocity;
        BaseAirBehavior::Accelerate(&velocity, c.dt, 100.0f, 200.0f, 50.0f, 0.9f, 0.5f, 0.8f, c.forwardTarget,
                                    c.sideTarget);
        EXPECT_NEAR(velocity.x, c.expected.x, 1e-4f);
        EXPECT_NEAR(velocity.y, c.expected.y, 1e-4f);
        // Compared exactly, because the vertical speed must come through untouched.
        EXPECT_EQ(velocity.z, c.expected.z);
    }
}

// The jump entered standing still with no stick, so that the tests set the air control's inputs themselves.
class AirControlTest : public LocomotionFixture {
protected:
    static constexpr float kDt = 1.0f / 60.0f;

    AirControlTest()
    {
        tune.normalJump = {-784.0f, -1100.0f, -120.0f, 1400.0f, 120.0f, 24.0f, 64.0f, 0.12f, 0.3f};
        move.stickDeadZone = 0.1f;
        move.airTurnRate = 90.0f;
        move.glideTurnRate = 30.0f;
        MakePlayer();
        Become("b_jump");
        // The cast is unchecked: b_jump must run a behavior derived from BaseAirBehavior. The
        // pointer serves only while that behavior stays the root's sub-behavior.
        air = static_cast<BaseAirBehavior*>(root->SubBehavior());
        // Distinct limits for each direction and profile; accelerations that reach any target in a frame.
        for (int32_t i = 0; i < kJumpDirectionCount; ++i) {
            JumpProfile& profile = root->activeProfiles[i];
            profile.accel = 1e6f;
            // A drag of 1 keeps the speed when the stick is centred, so a test can expect its
            // starting velocity back exactly.
            profile.drag = 1.0f;
            profile.topSpeed = 300.0f + 10.0f * float(i);
            profile.airSpeed = 100.0f + 10.0f * float(i);
            profile.glideSpeed = 50.0f + 10.0f * float(i);
        }
        root->airLimitForward = 200.0f;
        root->airLimitSide = 150.0f;
        root->airLimitBack = 120.0f;
    }

    float Heading() const { return player->Rotation().z; }
    // The root's velocity in the frame of the player's heading.
    vyk::Vec3 Local() const
    {
        // This rotates the world velocity by minus the heading, giving x forward and y to the
        // left. At a heading of 90 degrees, a world velocity of (0, 1) becomes (1, 0).
        const float c = std::cos(Heading());
        const float s = std::sin(Heading());
        const vyk::Vec3& v = root->motion.velocity;
        return {v.x * c + v.y * s, v.y * c - v.x * s, v.z};
    }

    BaseAirBehavior* air = nullptr;
};

// Every input is set so that a step would otherwise show: a direction to apply, a turning jump, a
// deflected stick and a fall faster than the limit.
TEST_F(AirControlTest, NoAirControlChangesNothing)
{
    root->noAirControl = 1;
    State().stickDirection = MalrekState::kStickForward;
    State().flags |= MalrekState::DirectedJump;
    Stick(1.0f, -1.0f);
    root->motion.velocity = {10.0f, 0.0f, -5000.0f};
    air->StepAirControl(kDt);
    EXPECT_EQ(root->motion.velocity, (vyk::Vec3{10.0f, 0.0f, -5000.0f}));
    EXPECT_EQ(Heading(), 0.0f);
    EXPECT_EQ(air->AppliedJumpKind(), 0);
}

TEST_F(AirControlTest, TheJumpKindIsAppliedOnce)
{
    State().stickDirection = MalrekState::kStickForward;
    air->StepAirControl(kDt);
    EXPECT_EQ(air->AppliedJumpKind(), MalrekState::kStickForward);
    EXPECT_EQ(root->airLimitForward, 300.0f);
    EXPECT_TRUE(State().flags & MalrekState::DirectedJump);

    // The value 7 is a marker: applying the backward kind would replace it with 110.
    root->airLimitForward = 7.0f;
    State().stickDirection = MalrekState::kStickBackward;
    air->StepAirControl(kDt);
    EXPECT_EQ(air->AppliedJumpKind(), MalrekState::kStickForward);
    EXPECT_EQ(root->airLimitForward, 7.0f);
}

// The jump's own direction gets the profile's top speed and the other directions its air speed.
// Kind 0 clears the limits, while the unknown kind 7 leaves them alone yet still drops
// DirectedJump.
TEST_F(AirControlTest, SetJumpKindTakesTheLimitsOfItsProfile)
{
    struct Case {
        int32_t kind;
        float forward, side, back;
        bool directed;
    };
    // The profiles' top speeds are 300, 310, 320 and their air speeds 100, 110, 120 (forward, backward,
    // sideways); the limits before are 200, 150, 120.
    const Case cases[] = {
        {0, 0.0f, 0.0f, 0.0f, false},
        {1, 300.0f, 100.0f, 100.0f, true},
        {2, 110.0f, 110.0f, 310.0f, true},
        {3, 120.0f, 320.0f, 120.0f, false},
        {4, 120.0f, 320.0f, 120.0f, false},
        {7, 200.0f, 150.0f, 120.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        root->airLimitForward = 200.0f;
        root->airLimitSide = 150.0f;
        root->airLimitBack = 120.0f;
        // Set before each call, so that the kinds expected to end undirected must actually clear
        // it.
        State().flags |= MalrekState::DirectedJump;
        air->SetJumpKind(c.kind);
        EXPECT_EQ(air->AppliedJumpKind(), c.kind);
        EXPECT_EQ(root->airLimitForward, c.forward);
        EXPECT_EQ(root->airLimitSide, c.side);
        EXPECT_EQ(root->airLimitBack, c.back);
        EXPECT_EQ((State().flags & MalrekState::DirectedJump) != 0, c.directed);
    }
}

TEST_F(AirControlTest, TheStickSteersTowardItsTargetAtAQuarterAgainstAWall)
{
    // Forward at full stick: (1 - 0.1) / 0.9 x 200; at a quarter, (0.25 - 0.1) / 0.9 x 200.
    Stick(0.0f, -1.0f);
    // The expected 200 is the limit from the constructor, not a profile's speed, as no jump
    // direction has been chosen.
    air->StepAirControl(kDt);
    EXPECT_NEAR(Local().x, 200.0f, 1e-3f);
    State().flags |= MalrekState::WallAhead;
    air->StepAirControl(kDt);
    EXPECT_NEAR(Local().x, 0.15f / 0.9f * 200.0f, 1e-3f);
    // Gliding steers toward the profiles' glide speeds: left at full stick is the sideways glide speed.
    State().flags &= ~MalrekState::WallAhead;
    State().flags |= MalrekState::Gliding;
    Stick(-1.0f, 0.6f);
    // The short frame keeps the glide's turn to 30 x 0.0001 = 0.003 degrees, while an acceleration
    // of 1e6 still allows a change of 100, enough to reach 70 sideways.
    air->StepAirControl(1e-4f);
    EXPECT_NEAR(Local().y, 70.0f, 1e-3f);
    EXPECT_NEAR(Local().x, -(0.5f - 0.1f) / 0.9f * 60.0f, 1e-3f);
}

TEST_F(AirControlTest, OnlyGlidingOrADirectedJumpTurnsAndATurnOfADegreeSpendsTheFrame)
{
    struct Case {
        const char* what;
        uint32_t flags;
        float dt;
        // Degrees.
        float turn;
        bool accelerates;
    };
    // Full right stick: the turn is -rate x dt, 90 degrees a second in the air, 30 gliding.
    const Case cases[] = {
        {"undirected", 0, kDt, 0.0f, true},
        {"directed, small", MalrekState::DirectedJump, 0.005f, -0.45f, true},
        {"directed, a degree and a half", MalrekState::DirectedJump, kDt, -1.5f, false},
        {"gliding, small", MalrekState::Gliding, kDt, -0.5f, true},
        {"gliding, over a degree", MalrekState::Gliding, 2.2f / 60.0f, -1.1f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Heading and velocity restart from zero, so that the turn and the sideways speed measured
        // below belong to this case alone.
        player->SetRotation({});
        State().flags = (State().flags & ~(MalrekState::DirectedJump | MalrekState::Gliding)) | c.flags;
        root->motion.velocity = {};
        Stick(1.0f, 0.0f);
        air->StepAirControl(c.dt);
        EXPECT_NEAR(Heading(), c.turn * MalrekTopLevelBehavior::kDegreesToRadians, 1e-5f);
        // Right is negative y. In a frame spent on turning, the velocity stays at zero and this
        // comparison is false.
        EXPECT_EQ(Local().y < -1.0f, c.accelerates);
    }
}

// The velocity turns with the player: after -1.5 degrees the world velocity is about (99.97,
// -2.62), which is still (100, 0) along the heading. The fall is limited even in such a frame,
// where the stick does not accelerate.
TEST_F(AirControlTest, TheVelocityIsKeptAcrossATurnAndTheFallIsLimited)
{
    State().flags |= MalrekState::DirectedJump;
    root->motion.velocity = {100.0f, 0.0f, -5000.0f};
    Stick(1.0f, 0.0f);
    air->StepAirControl(kDt);
    // No acceleration in a turn of 1.5 degrees: the same speed along the new heading.
    EXPECT_NEAR(Local().x, 100.0f, 1e-3f);
    EXPECT_NEAR(Local().y, 0.0f, 1e-3f);
    EXPECT_EQ(root->motion.velocity.z, -1400.0f);

    // Gliding takes precedence over the directed jump still set, and its fall limit of 120
    // replaces 1400.
    State().flags |= MalrekState::Gliding;
    root->motion.velocity.z = -5000.0f;
    air->StepAirControl(kDt);
    EXPECT_EQ(root->motion.velocity.z, -120.0f);
}

// Only speed toward the blocked side is removed; moving away from the contact stays possible. The
// slot decides which side is blocked, not the creature's position: the same wall at x = 50 serves
// as front and back contact.
TEST_F(AirControlTest, ABlockedSideStopsTheForwardSpeedTowardIt)
{
    AddClass("wall");
    Creature* wall = SpawnAt("wall", {50.0f, 0.0f, 0.0f});
    struct Case {
        int32_t slot;
        float forward;
        float kept;
    };
    const Case cases[] = {
        {MalrekState::kContactFront, 40.0f, 0.0f},
        {MalrekState::kContactFront, -40.0f, -40.0f},
        {MalrekState::kContactBack, -40.0f, 0.0f},
        {MalrekState::kContactBack, 40.0f, 40.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.slot << " " << c.forward);
        // Emptying every slot first keeps the previous case's contact from blocking this one.
        for (MalrekState::Contact& contact : State().contacts)
            contact.creature.Set(nullptr);
        State().contacts[c.slot].creature.Set(wall);
        root->motion.velocity = {c.forward, 0.0f, 0.0f};
        air->StepAirControl(kDt);
        EXPECT_EQ(root->motion.velocity.x, c.kept);
    }
}

} // namespace
