/*
 * Drives the player's jump through its root behaviour, on scripted input and a recording
 * animation, and checks it from take-off to hand-over. The fixture fills the tuning records,
 * installs a camera and only then makes the player. Tests next set state flags, stick and button,
 * enter b_jump, and either look at the launch at once or step frames of 1/60 s. Expected speeds
 * come from the controller and profiles the root holds as active, not from fixed numbers. An
 * animation state without a clip loops for ever, so state 76 reports an end only in the tests that
 * give it a length.
 */
#include "game/player/behaviors/locomotion/JumpBehavior.h"
#include "game/player/camera/PlayerCameraLink.h"
#include "game/player/tests/behaviors/locomotion/LocomotionFixture.h"
#include "vykSys/math/MathUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using malrek::JumpBehavior;
using malrek::MalrekState;
using malrek::MalrekTopLevelBehavior;

class CameraSetups final : public SingleViewCameraLink {
public:
    // Each name is copied into a string of its own, so the record does not depend on how long the
    // caller's pointer lasts.
    void SelectCameraSetup(const char* name) override { setups.emplace_back(name); }
    std::vector<std::string> setups;
};

// A platform that answers the rider with its velocity.
class MovingPlatform final : public ZR2CreatureBehavior {
public:
    bool HandleGetPlatformMotion(GetPlatformMotionMsg& msg) override
    {
        msg.velocity = velocity;
        return true;
    }
    vyk::Vec3 velocity;
};

class JumpTest : public LocomotionFixture {
protected:
    static constexpr float kDt = 1.0f / 60.0f;

    // The values in move must be in place before MakePlayer, which copies that record into the
    // image the root is made on; a later write to move would not reach this player.
    JumpTest()
    {
        // A tap rises 24, a hold 64 with a boost from 0.12 s to 0.3 s; the sideways jump rises 40, unboosted.
        tune.normalJump = {-784.0f, -1100.0f, -120.0f, 1400.0f, 120.0f, 24.0f, 64.0f, 0.12f, 0.3f};
        // Both heights are 40 and both times 0.1 s, which leaves a boost window of 0.1 - 0.1 = 0
        // s. The height also tells this controller from the normal one, whose lowest rise is 24.
        tune.sideVertJump = {-784.0f, -1100.0f, -120.0f, 1400.0f, 120.0f, 40.0f, 40.0f, 0.1f, 0.1f};
        tune.normalProfiles[kJumpForward] = {48.0f, 160.0f, 0.1f, 0.3f, 90.0f, 100.0f};
        tune.normalProfiles[kJumpBackward] = {24.0f, 64.0f, 0.1f, 0.2f, 80.0f, 60.0f};
        tune.normalProfiles[kJumpSideways] = {32.0f, 96.0f, 0.1f, 0.2f, 85.0f, 70.0f};
        move.stickDeadZone = 0.1f;
        move.airTurnRate = 90.0f;
        move.glideTurnRate = 30.0f;
        PlayerCameraLink::Set(&camera);
        MakePlayer();
    }
    // The link points at a member of this fixture, so it has to be cleared before the camera is
    // destroyed.
    ~JumpTest() override { PlayerCameraLink::Set(nullptr); }

    // Gives null as soon as the sub-behaviour is of another class; Fly takes that null as the
    // hand-over.
    JumpBehavior* Jump() { return dynamic_cast<JumpBehavior*>(root->SubBehavior()); }
    float LaunchSpeed(int32_t direction) const { return root->activeProfiles[direction].launchSpeed; }

    // What a jump did through the frames until it handed over: its apex, the frame it handed over in and
    // the vertical speed it saw then.
    struct Flight {
        float apex = 0.0f;
        int32_t handOverFrame = 0;
        float speedAtHandOver = 0.0f;
        int32_t boostArmedFrame = 0;
        float boostLeftThen = 0.0f;
    };
    // Enters the jump with the button down, then steps the frames. The apex is taken over the
    // whole run, frames after the hand-over included, while the other values keep the first frame
    // that matched. A frame number of 0 means it never happened, since frames count from 1.
    Flight Fly(bool held, int32_t frames = 90)
    {
        HoldJump(true);
        Become("b_jump");
        // A tap lets go here, after the entry but before the first frame, so the entry itself sees
        // the same button either way.
        HoldJump(held);
        Flight flight;
        for (int32_t frame = 1; frame <= frames; ++frame) {
            // Read before the frame runs: afterwards the velocity has already been moved on by the
            // frame that ended the jump.
            const float speed = root->motion.velocity.z;
            Frame(kDt);
            flight.apex = std::max(flight.apex, player->Position().z);
            if (JumpBehavior* jump = Jump()) {
                // Only looked at while the jump is still the sub-behaviour; a jump that hands over
                // in the very frame its hold ends leaves this at 0.
                if (!flight.boostArmedFrame && jump->HoldLeft() <= 0.0f) {
                    flight.boostArmedFrame = frame;
                    flight.boostLeftThen = jump->BoostLeft();
                }
            } else if (!flight.handOverFrame) {
                flight.handOverFrame = frame;
                flight.speedAtHandOver = speed;
            }
        }
        return flight;
    }

    CameraSetups camera;
};

TEST_F(JumpTest, TheBehaviourIsTheJumpsOwnKind)
{
    EXPECT_EQ(malrek::GetBehaviorCreator("b_jump"), &malrek::CreateJumpBehavior);
    Become("b_jump");
    ASSERT_NE(Jump(), nullptr);
    EXPECT_EQ(Jump()->Kind(), &malrek::CreateJumpBehavior);
    EXPECT_TRUE(Is("b_jump"));
}

TEST_F(JumpTest, EnteringStartsTheRiseAirborne)
{
    // These three flags and the velocity below are set on purpose, so that the checks show the
    // entry clearing the flags and replacing the old speed instead of adding to it.
    State().flags |= MalrekState::Gliding | MalrekState::JumpReleased | MalrekState::WallAhead;
    root->motion.velocity = {50.0f, 50.0f, 0.0f};
    Become("b_jump");
    JumpBehavior* jump = Jump();
    ASSERT_NE(jump, nullptr);
    EXPECT_EQ(animation->requests.back(), (RecordingAnimation::Request{76, 0}));
    EXPECT_EQ(State().animState, 76);
    EXPECT_EQ(State().flags & (MalrekState::Gliding | MalrekState::JumpReleased | MalrekState::WallAhead), 0u);
    EXPECT_TRUE(State().flags & MalrekState::JumpStarted);
    EXPECT_TRUE(State().flags & MalrekState::KeepAirborne);
    EXPECT_EQ(State().movementState, MalrekTopLevelBehavior::kInAir);
    EXPECT_EQ(camera.setups, std::vector<std::string>{"jump"});
    EXPECT_FLOAT_EQ(jump->LeadIn(), 0.2f);
    EXPECT_TRUE(jump->TakingOff());
    EXPECT_EQ(jump->BoostLeft(), 0.0f);
    // The full hold time is still ahead and no boost is armed yet; the boost gets its time only
    // once the hold has run out.
    EXPECT_EQ(jump->HoldLeft(), root->activeJump.holdTime);
    EXPECT_EQ(root->motion.gravity, -784.0f);
    EXPECT_EQ(root->motion.velocity, (vyk::Vec3{0.0f, 0.0f, root->activeJump.launchSpeed}));
}

TEST_F(JumpTest, TheTakeOffFollowsTheJumpKind)
{
    struct Case {
        const char* what;
        int32_t kind;
        // While running, the jump goes forward by how far the stick is pushed, whatever its
        // direction: (0.6, 0) gives 0.5 of the forward launch speed although the kind is backward.
        // Without running, only the axis of the kind counts, so the forward case ignores its x of
        // 1.
        bool running;
        float stickX, stickY;
        // Forward and side speeds in launch speeds of the forward, backward and sideways profile.
        float forward, side;
        int32_t direction;
        int32_t applied;
        float apexOfController;
    };
    // The stick reads 0.5 at 0.6 and 1 at 1 past the input's dead zone; forward is a negative y.
    const Case cases[] = {
        {"none", 0, false, 0.6f, -0.6f, 0.0f, 0.0f, kJumpForward, 0, 24.0f},
        {"forward", 1, false, 1.0f, -0.6f, 0.5f, 0.0f, kJumpForward, 1, 24.0f},
        {"backward", 2, false, 0.0f, 0.6f, -0.5f, 0.0f, kJumpBackward, 2, 24.0f},
        {"left", 3, false, -0.6f, -1.0f, 0.0f, 0.5f, kJumpSideways, 3, 40.0f},
        {"right", 4, false, 0.6f, 0.0f, 0.0f, -0.5f, kJumpSideways, 4, 40.0f},
        {"running, none", 0, true, 0.0f, -0.6f, 0.5f, 0.0f, kJumpForward, 1, 24.0f},
        {"running, sideways", 3, true, -1.0f, -0.6f, 1.0f, 0.0f, kJumpForward, 1, 24.0f},
        {"running, backward", 2, true, 0.6f, 0.0f, 0.5f, 0.0f, kJumpForward, 1, 24.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        State().stickDirection = c.kind;
        // Assigning the whole word also drops what the previous case left, such as DirectedJump.
        State().flags = c.running ? MalrekState::Running : 0u;
        Stick(c.stickX, c.stickY);
        Become("b_jump");
        ASSERT_NE(Jump(), nullptr);
        // With a launch speed of 0 the expected products below would be 0 as well, and the
        // comparisons would prove nothing.
        ASSERT_GT(LaunchSpeed(c.direction), 0.0f);
        const float launch = LaunchSpeed(c.direction);
        EXPECT_NEAR(root->motion.velocity.x, c.forward * launch, 1e-3f);
        EXPECT_NEAR(root->motion.velocity.y, c.side * launch, 1e-3f);
        EXPECT_EQ(root->motion.velocity.z, root->activeJump.launchSpeed);
        // The lowest height identifies the controller in use: 24 is the normal jump, 40 the
        // sideways one.
        EXPECT_EQ(root->activeJump.minHeight, c.apexOfController);
        EXPECT_EQ(Jump()->AppliedJumpKind(), c.applied);
        EXPECT_EQ((State().flags & MalrekState::DirectedJump) != 0, c.applied == 1 || c.applied == 2);
    }
}

TEST_F(JumpTest, TheTakeOffTurnsWithTheHeading)
{
    // A quarter turn about z carries the forward axis from x to y, so the whole launch speed must
    // show up in y.
    player->SetRotation({0.0f, 0.0f, vyk::kPi / 2.0f});
    State().stickDirection = MalrekState::kStickForward;
    Stick(0.0f, -1.0f);
    Become("b_jump");
    EXPECT_NEAR(root->motion.velocity.x, 0.0f, 1e-3f);
    EXPECT_NEAR(root->motion.velocity.y, LaunchSpeed(kJumpForward), 1e-3f);
}

TEST_F(JumpTest, AJumpOffAMovingPlatformKeepsItsVelocity)
{
    AddClass("platform");
    Creature* platform = SpawnAt("platform", {0.0f, 0.0f, -10.0f});
    auto* moving = new (vyk::AllocKind::Behaviors) MovingPlatform;
    moving->velocity = {30.0f, -20.0f, 5.0f};
    platform->SetTopBehavior(moving);
    moving->SetCreature(platform);
    // This one is given no MovingPlatform, so the jump has to manage without a velocity and add
    // nothing.
    Creature* still = SpawnAt("platform", {0.0f, 0.0f, -10.0f});

    struct Case {
        Creature* platform;
        vyk::Vec3 added;
    };
    const Case cases[] = {{platform, {30.0f, -20.0f, 5.0f}}, {still, {}}};
    for (const Case& c : cases) {
        State().connectedPlatform.Set(c.platform);
        State().stickDirection = MalrekState::kStickForward;
        Stick(0.0f, -1.0f);
        Become("b_jump");
        // The velocity is taken over once, at take-off; after that the jump no longer refers to
        // the platform.
        EXPECT_EQ(State().connectedPlatform.Get(), nullptr);
        EXPECT_NEAR(root->motion.velocity.x, LaunchSpeed(kJumpForward) + c.added.x, 1e-3f);
        EXPECT_NEAR(root->motion.velocity.y, c.added.y, 1e-3f);
        EXPECT_NEAR(root->motion.velocity.z, root->activeJump.launchSpeed + c.added.z, 1e-3f);
    }
}

TEST_F(JumpTest, ATapPeaksAtTheMinHeightAndFallsFromTheApex)
{
    const Flight tap = Fly(false);
    EXPECT_NEAR(tap.apex, 24.0f, 0.05f);
    // No boost after a released button.
    EXPECT_EQ(tap.boostLeftThen, 0.0f);
    // The fall follows in the frame that sees the rise over.
    ASSERT_GT(tap.handOverFrame, 0);
    EXPECT_LE(tap.speedAtHandOver, 0.0f);
    // The jump may overshoot the apex by less than one frame of gravity, 784 / 60 or about 13
    // units per second.
    EXPECT_GT(tap.speedAtHandOver, -784.0f * kDt);
    EXPECT_TRUE(Is("b_fall"));
}

TEST_F(JumpTest, AHeldJumpPeaksAtTheSolvedHeight)
{
    const Flight hold = Fly(true);
    const JumpController& jump = root->activeJump;
    ASSERT_GT(jump.boostAccel, 0.0f);
    const float w = jump.maxTime - jump.holdTime;
    const float rise = jump.riseTime;
    // While the boost lasts, for w = 0.3 - 0.12 = 0.18 s, it adds half of boostAccel times w
    // squared to the height. The speed gained, boostAccel times w, then carries on for the rest of
    // the rise. The launch speed and the negative gravity act over the whole rise.
    const float solved = (rise - jump.maxTime) * w * jump.boostAccel + rise * jump.launchSpeed +
                         0.5f * jump.boostAccel * w * w + 0.5f * jump.gravityUp * rise * rise;
    EXPECT_NEAR(hold.apex, solved, 0.1f);
    EXPECT_GT(hold.apex, 60.0f);
    // The hold ends in frame 8; the rest of that frame is the boost's.
    EXPECT_EQ(hold.boostArmedFrame, 8);
    EXPECT_NEAR(hold.boostLeftThen, w - (8.0f * kDt - jump.holdTime), 1e-5f);
    EXPECT_LE(hold.speedAtHandOver, 0.0f);
}

TEST_F(JumpTest, TheFallFollowsOnceHoldAndBoostAreOverAfterTheTakeOff)
{
    // A take-off of 0.05 s is over within a few frames, so it no longer keeps the jump going and
    // the hand-over can come while the player still rises.
    animation->clips[76] = {{}, 0.05f};
    // Tapped: the hold ends in frame 8, rising still.
    Flight tap = Fly(false, 8);
    EXPECT_EQ(tap.handOverFrame, 8);
    EXPECT_GT(tap.speedAtHandOver, 0.0f);

    // Held: the boost runs to 0.3 s; after the lead-in the rise animation plays.
    animation->requests.clear();
    Flight hold = Fly(true, 20);
    // Eighteen frames of 1/60 s come to just 0.3 s, so rounding decides whether the boost ends in
    // frame 18 or 19.
    EXPECT_GE(hold.handOverFrame, 18);
    EXPECT_LE(hold.handOverFrame, 19);
    EXPECT_GT(hold.speedAtHandOver, 0.0f);
    const auto rise = std::find(animation->requests.begin(), animation->requests.end(),
                                RecordingAnimation::Request{78, 0});
    EXPECT_NE(rise, animation->requests.end());
}

TEST_F(JumpTest, TheDragActsOnceAFrameEvenWhenTheTakeOffEndsWithinIt)
{
    // The take-off ends a quarter into the first frame; the stick is let go after the take-off.
    animation->clips[76] = {{}, kDt / 4.0f};
    State().stickDirection = MalrekState::kStickForward;
    Stick(0.0f, -1.0f);
    HoldJump(true);
    Become("b_jump");
    Stick(0.0f, 0.0f);
    const float launch = root->motion.velocity.x;
    ASSERT_GT(launch, 0.0f);
    Frame(kDt);
    Frame(kDt);
    ASSERT_TRUE(Is("b_jump"));
    // Two frames leave 0.9 * 0.9 = 0.81 of the launch speed. Were the drag applied to both parts
    // of the split first frame, 0.729 would remain.
    EXPECT_NEAR(root->motion.velocity.x, launch * 0.9f * 0.9f, 1e-3f);
}

TEST_F(JumpTest, GroundMetEndsTheJumpOnlyAfterTheLeadIn)
{
    HoldJump(true);
    Become("b_jump");
    for (int32_t frame = 0; frame < 5; ++frame)
        Frame(kDt);
    // Five frames have used 0.083 s of the 0.2 s lead-in, so the ground must not end the jump yet.
    State().movementState = MalrekTopLevelBehavior::kSliding;
    Frame(kDt);
    ASSERT_TRUE(Is("b_jump"));
    EXPECT_GT(Jump()->LeadIn(), 0.0f);
    // Eight more frames bring the total to 14, or 0.233 s, past the lead-in.
    for (int32_t frame = 0; frame < 8; ++frame)
        Frame(kDt);
    ASSERT_TRUE(Is("b_jump"));
    EXPECT_LE(Jump()->LeadIn(), 0.0f);
    State().movementState = MalrekTopLevelBehavior::kSliding;
    Frame(kDt);
    EXPECT_TRUE(Is("b_land"));
}

} // namespace
