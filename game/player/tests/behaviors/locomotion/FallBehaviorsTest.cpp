/*
 * Drives the fall and slide behaviours and checks what they set on entry, restore on leaving and
 * ask for next. Airborne puts the player in the air and enters a behaviour. After that a test runs
 * either Frame, which goes through the root and lets replacements take over, or Step, which sends
 * one frame to the current behaviour alone so that its request can be read with Pending. Rows that
 * share a player must put back the flags they set; others drop the root and build a new player.
 */
#include "game/player/behaviors/locomotion/FallBehaviors.h"
#include "game/player/state/MalrekState.h"
#include "game/player/state/MalrekTuning.h"
#include "game/player/tests/behaviors/locomotion/FallingFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using malrek::FallBehavior;
using malrek::LandingRecord;
using malrek::MalrekState;
using malrek::MalrekTopLevelBehavior;

class FallBehaviorsTest : public FallingFixture {
protected:
    // The walk-off gravity of -500 and speed of -40 differ from the -800 and -1000 a fall after a
    // jump gets, so a fall that takes the wrong branch shows in the numbers. The glide limit lies
    // far out of reach, so only the test that lowers it meets it.
    FallBehaviorsTest()
    {
        move.walkOffValue = 0.25f;
        move.walkOffGravity = -500.0f;
        move.walkOffSpeed = -40.0f;
        move.maxGlideDistance = 1.0e6f;
    }
    bool Gliding() { return (State().flags & MalrekState::Gliding) != 0; }
    // One frame of the current behaviour alone, outside the root's slicing.
    void Step()
    {
        // The message bypasses the root, so a replacement the behaviour asks for stays pending and
        // Current() still returns the one that asked.
        vyk::ProcessMsg msg(kFrame, 1.0f);
        Current()->HandleProcess(msg);
    }
};

TEST_F(FallBehaviorsTest, EnteringAFallSetsAnimationGravityAndSpeedByHowItBegan)
{
    struct Case {
        const char* name;
        bool jumped;
        float speed;
        bool lying;
        bool faceDown;
        int32_t anim;
        float gravity;
        float speedAfter;
        float walkOff;
    };
    // Walking off turns a speed of 0 into -40 and sets both walkOff values to 0.25. After a jump
    // the speed stays and its sign picks gravity and animation: 300 gives -800 and 78, -50 gives
    // -1000 and 79. The lying rows keep the falling gravity and change only the animation.
    const Case cases[] = {
        {"walked off an edge: the walk-off values", false, 0.0f, false, false, 78, -500.0f, -40.0f, 0.25f},
        {"rising after a jump keeps its speed", true, 300.0f, false, false, 78, -800.0f, 300.0f, 0.0f},
        {"falling after a jump keeps its speed", true, -50.0f, false, false, 79, -1000.0f, -50.0f, 0.0f},
        {"a fall to lie face down", true, -50.0f, true, true, 99, -1000.0f, -50.0f, 0.0f},
        {"a fall to lie on the back", true, -50.0f, true, false, 100, -1000.0f, -50.0f, 0.0f},
    };
    for (const Case& c : cases) {
        MakePlayer({0.0f, 0.0f, 200.0f});
        camera.setups.clear();
        root->landLying = c.lying ? 1 : 0;
        if (c.faceDown)
            State().flags |= MalrekState::FaceDown;
        // The player serves as its own platform: the link only has to be non-null before the fall
        // for the null check afterwards to prove anything.
        State().connectedPlatform.Set(player);
        Airborne("b_fall", 200.0f, {10.0f, 0.0f, c.speed}, c.jumped);
        EXPECT_EQ(animation->state, c.anim) << c.name;
        EXPECT_EQ(State().animState, c.anim) << c.name;
        EXPECT_EQ(root->motion.gravity, c.gravity) << c.name;
        EXPECT_EQ(root->motion.velocity.z, c.speedAfter) << c.name;
        EXPECT_EQ(root->motion.velocity.x, 10.0f) << c.name;
        EXPECT_EQ(State().walkOff[0], c.walkOff) << c.name;
        EXPECT_EQ(State().walkOff[1], c.walkOff) << c.name;
        EXPECT_FALSE(State().flags & MalrekState::JumpStarted) << c.name;
        EXPECT_EQ(State().connectedPlatform.Get(), nullptr) << c.name;
        EXPECT_TRUE(root->CombatTestSuspended()) << c.name;
        EXPECT_EQ(camera.setups, std::vector<std::string>{"fall"}) << c.name;

        // Set by hand so that the zero checked after leaving is a reset and not the value it had
        // all along.
        root->noAirControl = 1;
        Become("b_ready");
        EXPECT_EQ(root->motion.gravity, -1000.0f) << c.name << ": leaving restores the downward gravity";
        EXPECT_FALSE(root->CombatTestSuspended()) << c.name;
        EXPECT_EQ(root->landLying, 0) << c.name;
        EXPECT_EQ(root->noAirControl, 0) << c.name;
        EXPECT_EQ(camera.setups.back(), "normal") << c.name;
        root.reset();
        player = nullptr;
    }
}

TEST_F(FallBehaviorsTest, AFallInCombatKeepsTheCombatCamera)
{
    MakePlayer({0.0f, 0.0f, 200.0f});
    State().SetCombatMode(true);
    camera.setups.clear();
    Airborne("b_fall", 200.0f, {}, true);
    Become("b_ready");
    // The whole list from entry to exit is one combat setup: neither "fall" on the way in nor
    // "normal" on the way out may appear.
    EXPECT_EQ(camera.setups, std::vector<std::string>{"combat"});
}

TEST_F(FallBehaviorsTest, AWalkOffFallsToTheFloorAndLands)
{
    Airborne("b_fall", 50.0f, {}, false);
    int32_t frames = 0;
    while (Is("b_fall") && frames < 120) {
        Frame();
        ++frames;
    }
    EXPECT_TRUE(Is("b_land"));
    EXPECT_NEAR(player->Position().z, 0.0f, 1.0f);
    EXPECT_EQ(animation->state, malrek::LandBehavior::kStandLanding) << "no forward jump: a standing landing";
    // From 50 units at 40 units/s: the walk-off gravity gives way to the fall's own (1000 units/s/s) from the
    // first frame, so about 0.28 s, and a frame more to notice the ground.
    EXPECT_NEAR(frames * kFrame, 0.28f + kFrame, 0.02f);
}

TEST_F(FallBehaviorsTest, AJumpFallsLandsAndStandsOrRunsOn)
{
    struct Case {
        const char* name;
        float stickY;
        std::vector<std::string> path;
    };
    const Case cases[] = {
        {"a tapped jump", 0.0f, {"b_jump", "b_fall", "b_land", "b_ready"}},
        {"a running jump", -1.0f, {"b_jump", "b_fall", "b_land", "b_run"}},
    };
    for (const Case& c : cases) {
        MakePlayer();
        animation->clips[malrek::LandBehavior::kStandLanding] = {{}, 0.2f};
        animation->clips[malrek::LandBehavior::kRunLanding] = {{}, 0.2f};
        Stick(0.0f, c.stickY);
        // One frame runs with the stick already set before the press. The button is let go right
        // after b_jump is entered, so the fall does not turn into a glide.
        Frame();
        PressJump();
        Become("b_jump");
        HoldJump(false);
        std::vector<std::string> path{"b_jump"};
        for (int32_t frame = 0; frame < 120; ++frame) {
            Frame();
            // A name is added only when it differs from the last, so the path holds each change
            // once however many frames a behaviour lasts. One that came and went within a single
            // frame would not be seen.
            const std::string now = malrek::GetBehaviorName(root->SubBehavior()->Kind()).CText();
            if (now != path.back())
                path.push_back(now);
        }
        EXPECT_EQ(path, c.path) << c.name;
        root.reset();
        player = nullptr;
    }
}

TEST_F(FallBehaviorsTest, TheGroundStateEndsTheFall)
{
    struct Case {
        const char* name;
        int32_t ground;
        bool lying;
        bool gliding;
        const char* next;
        int32_t landingKind;
    };
    // A landing kind of -1 marks rows that do not lead to b_land and so have no LandingRecord to
    // read. A glide changes the kind from 0 to 1, and lying goes to b_onground without a landing.
    const Case cases[] = {
        {"ground", MalrekTopLevelBehavior::kOnGround, false, false, "b_land", 0},
        {"ground after a glide", MalrekTopLevelBehavior::kOnGround, false, true, "b_land", 1},
        {"ground, lying", MalrekTopLevelBehavior::kOnGround, true, false, "b_onground", -1},
        {"too steep", MalrekTopLevelBehavior::kSliding, false, false, "b_slide", -1},
        {"still in the air", MalrekTopLevelBehavior::kInAir, false, false, "", -1},
    };
    for (const Case& c : cases) {
        Airborne("b_fall", 500.0f, {0.0f, 0.0f, -10.0f}, true);
        // Has to follow Airborne, which writes kInAir itself.
        State().movementState = c.ground;
        root->landLying = c.lying ? 1 : 0;
        if (c.gliding)
            State().flags |= MalrekState::Gliding;
        Step();
        EXPECT_EQ(Pending(), c.next) << c.name;
        if (c.landingKind >= 0) {
            const auto* record = static_cast<const LandingRecord*>(Current()->ReplacementInitData());
            EXPECT_EQ(record->landingKind, c.landingKind) << c.name;
            EXPECT_EQ(record->checkRunLanding, 1) << c.name;
        }
        // The next row reuses this player, because Airborne makes a new one only when there is
        // none, so the flag and landLying would otherwise carry over.
        State().flags &= ~MalrekState::Gliding;
        root->landLying = 0;
    }
}

TEST_F(FallBehaviorsTest, AGlideOpensOnlyAfterTheButtonWasLetGoAndHeldAgain)
{
    Airborne("b_fall", 100000.0f, {0.0f, 0.0f, -10.0f}, true);
    HoldJump(true);
    Frame();
    EXPECT_FALSE(Gliding()) << "the jump's own press opens no glide";
    HoldJump(false);
    Frame();
    EXPECT_TRUE(State().flags & MalrekState::JumpReleased);
    EXPECT_FALSE(Gliding());
    camera.setups.clear();
    HoldJump(true);
    Frame();
    ASSERT_TRUE(Gliding());
    EXPECT_EQ(animation->state, FallBehavior::kGlideAnim);
    EXPECT_EQ(root->motion.gravity, -200.0f);
    EXPECT_EQ(camera.setups, std::vector<std::string>{"glide"});
    EXPECT_EQ(FallListener::events, std::vector<int32_t>{FallBehavior::kGlideEvent});
    CreatureStateMsg question;
    EXPECT_TRUE(root->DispatchMsg(question));
    EXPECT_EQ(question.state, FallBehavior::kGlidingState);
    EXPECT_EQ(question.param, 0.5f) << "the notice value out of stealth";

    HoldJump(false);
    Frame();
    EXPECT_FALSE(Gliding());
    EXPECT_EQ(animation->state, FallBehavior::kFallingAnim);
    EXPECT_EQ(root->motion.gravity, -1000.0f);
    EXPECT_EQ(camera.setups.back(), "normal");
    CreatureStateMsg after;
    root->DispatchMsg(after);
    EXPECT_EQ(after.state, 0) << "a falling player answers as the root does";

    HoldJump(true);
    int32_t frames = 0;
    // The button is already held while the wait runs, and the glide opens without a new press once
    // it is over. Sixty frames of 1/60 s make the second; the one extra frame allowed leaves room
    // for rounding in the summed time.
    while (!Gliding() && frames < 120) {
        Frame();
        ++frames;
    }
    EXPECT_GE(frames, 60) << "a second passes before the next glide";
    EXPECT_LE(frames, 61);
}

TEST_F(FallBehaviorsTest, AGlideDriftingPastTheLimitFallsStraightDown)
{
    struct Case {
        float limit;
        bool stops;
    };
    for (const Case c : {Case{30.0f, true}, Case{1.0e6f, false}}) {
        move.maxGlideDistance = c.limit;
        MakePlayer({0.0f, 0.0f, 100000.0f});
        // Set by hand in place of a release, so the first held frame can open the glide.
        State().flags |= MalrekState::JumpReleased;
        Airborne("b_fall", 100000.0f, {200.0f, 0.0f, -10.0f}, true);
        root->noAirControl = 1;
        HoldJump(true);
        for (int32_t i = 0; i < 30; ++i)
            Frame();
        ASSERT_TRUE(Gliding());
        if (c.stops) {
            EXPECT_EQ(root->motion.velocity.x, 0.0f);
            // At 200 units/s a frame covers 3.33 units, so the limit of 30 is passed by at most
            // one frame's way before the drift stops, and x ends between 30 and about 33.34.
            // Without the stop, 30 frames reach 100.
            EXPECT_GT(player->Position().x, 30.0f);
            EXPECT_LT(player->Position().x, 30.0f + 200.0f * kFrame + 0.01f);
        } else {
            EXPECT_EQ(root->motion.velocity.x, 200.0f);
            EXPECT_NEAR(player->Position().x, 100.0f, 0.01f);
        }
        root.reset();
        player = nullptr;
    }
}

TEST_F(FallBehaviorsTest, ASlideLandsOnLevelGroundAndFallsOffAnEdge)
{
    struct Case {
        int32_t ground;
        const char* next;
    };
    for (const Case c : {Case{MalrekTopLevelBehavior::kOnGround, "b_land"},
                         Case{MalrekTopLevelBehavior::kInAir, "b_fall"},
                         Case{MalrekTopLevelBehavior::kSliding, ""}}) {
        Airborne("b_slide", 100.0f, {}, false);
        EXPECT_EQ(animation->state, malrek::SlideBehavior::kSlideAnim);
        EXPECT_TRUE(Is("b_slide")) << "the slide keeps the kind its creator was given";
        State().movementState = c.ground;
        Step();
        EXPECT_EQ(Pending(), c.next);
        if (c.ground == MalrekTopLevelBehavior::kOnGround) {
            const auto* record = static_cast<const LandingRecord*>(Current()->ReplacementInitData());
            // A slide hands over kind 2, where a fall hands over 0 or, after a glide, 1.
            EXPECT_EQ(record->landingKind, 2);
            EXPECT_EQ(record->checkRunLanding, 1);
        }
    }
}

} // namespace
