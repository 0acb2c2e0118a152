/*
 * Checks standing, running and walking back: the stick drives the run's blend, the lean and the
 * turning, clips move the player, and a react rule can replace a behaviour before it acts in a
 * frame. Some tests call a single step such as UpdateLean with chosen numbers; others run Frame
 * through the root, where movement, flags and replacements take effect together. The animation's
 * recordings pile up, so ForgetRequests comes before an action whose requests are counted. Lean
 * and turn see the stick after the input's dead zone of 0.2, while the run blend reads it raw.
 */
#include "game/player/behaviors/locomotion/GroundMoveBehaviors.h"
#include "game/player/motion/PlayerMotion.h"
#include "game/player/react/ReactRuleSet.h"
#include "game/player/state/MalrekState.h"
#include "game/player/state/MalrekTuning.h"
#include "game/player/tests/behaviors/locomotion/LocomotionFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScopedService.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using malrek::BaseGroundMoveBehavior;
using malrek::MalrekState;
using malrek::ReadyBehavior;
using malrek::RunBehavior;
using malrek::WalkBackBehavior;

constexpr float kGroundFrame = 1.0f / 60.0f;

class GroundMoveTest : public LocomotionFixture {
protected:
    template <class T>
    T* Current()
    {
        // Null when the current behaviour is of another type, so a wrong one shows up as a failed
        // assertion. BaseGroundMoveBehavior as T matches all three ground behaviours.
        return dynamic_cast<T*>(root->SubBehavior());
    }
    MalrekTuning& Tune() { return *State().Tune(); }
    void ForgetRequests()
    {
        animation->requests.clear();
        animation->blendWeights.clear();
        animation->funcInputs.clear();
        animation->controllerRotations.clear();
    }
};

// Rules of the test's own: while the jump button is held, standing and running are replaced; while the
// block button is held, walking back is.
class GroundMoveRulesTest : public GroundMoveTest {
protected:
    GroundMoveRulesTest()
    {
        // Each behaviour gets a rule leading to one of the other two. Walking back answers to the
        // block button, so that it is not left again at once when the held jump button has brought
        // it in.
        const std::string text = "t_jump = controlon(c_jump);\n"
                                 "t_block = controlon(c_block);\n"
                                 "r_ready = t_jump : b_walkback;\n"
                                 "r_run = t_jump : b_ready;\n"
                                 "r_back = t_block : b_run;\n";
        yyBuildReactText(text.data(), text.size(), "ground.react");
    }

    void Hold(int32_t button, bool held) { input.digital[button] = held ? vyk::DigitalDown : vyk::DigitalUp; }

    static constexpr int32_t kBlockButton = 94;
    // The order of these two members matters: the log exists before the rule set and outlives it,
    // and both are ready when the constructor body builds the rules.
    LogCapture log;
    vyktest::ScopedService<ReactRuleSet> rules;
};

TEST_F(GroundMoveTest, TheRunBlendFollowsTheRawStickCappedAtFullDeflection)
{
    MakePlayer();
    Tune().runAnimRate = 2.0f;
    Become("b_run");
    auto* run = Current<RunBehavior>();
    ASSERT_NE(run, nullptr);
    // With m the stick's length capped at 1, the weights are m and 1 - m, and the first rate is 1
    // + m * (2 - 1), half the second. The speed sums weight * clip speed * rate: for m = 0.5 that
    // is 0.5 * 250 * 1.5 + 0.5 * 93.75 * 3 = 187.5 + 140.625 = 328.125.
    const struct {
        float x, y;
        float full, slow;          // blend weights 0 and 1
        float fullRate, slowRate;  // function inputs 0 and 1
        float speed;
    } cases[] = {
        {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 2.0f, 187.5f},      // at rest: 93.75 F
        {0.0f, -1.0f, 1.0f, 0.0f, 2.0f, 4.0f, 500.0f},     // full: 250 F
        {0.9f, 0.9f, 1.0f, 0.0f, 2.0f, 4.0f, 500.0f},      // past the unit circle
        {0.3f, -0.4f, 0.5f, 0.5f, 1.5f, 3.0f, 328.125f},
        {0.1f, 0.0f, 0.1f, 0.9f, 1.1f, 2.2f, 213.125f},    // inside the input's dead zone: read raw
    };
    for (const auto& c : cases) {
        Stick(c.x, c.y);
        ForgetRequests();
        run->UpdateRunBlend();
        const std::string at = std::to_string(c.x) + ", " + std::to_string(c.y);
        ASSERT_EQ(animation->blendWeights.size(), 2u) << at;
        ASSERT_EQ(animation->funcInputs.size(), 2u) << at;
        for (int32_t i = 0; i < 2; ++i) {
            EXPECT_EQ(animation->blendWeights[i].machine, RunBehavior::kBlendMachine);
            EXPECT_EQ(animation->blendWeights[i].index, i);
            EXPECT_EQ(animation->funcInputs[i].machine, RunBehavior::kBlendMachine);
            EXPECT_EQ(animation->funcInputs[i].index, i);
        }
        EXPECT_NEAR(animation->blendWeights[0].value, c.full, 1e-5f) << at;
        EXPECT_NEAR(animation->blendWeights[1].value, c.slow, 1e-5f) << at;
        EXPECT_NEAR(animation->funcInputs[0].value, c.fullRate, 1e-5f) << at;
        EXPECT_NEAR(animation->funcInputs[1].value, c.slowRate, 1e-5f) << at;
        EXPECT_NEAR(run->SpeedEstimate(), c.speed, 1e-3f) << at;
    }
}

TEST_F(GroundMoveTest, TheLeanFollowsTheStickAtSpeedWithinItsRateAndOnTheLeanController)
{
    MakePlayer();
    Tune().stickDeadZone = 0.25f;
    Tune().runLeanSpeed = 200.0f;
    Tune().runLeanAngle = 30.0f;
    Tune().runLeanRate = 60.0f;
    Become("b_run");
    auto* run = Current<RunBehavior>();
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->Lean(), 0.0f);
    const float degree = MalrekState::kDegreesToRadians;
    // Steps of 0.1 s: at most 6 degrees each.
    const struct {
        float stickX;
        float speed;
        float leanDegrees;
    } steps[] = {
        {1.0f, 250.0f, 6.0f},    {1.0f, 250.0f, 12.0f},  {1.0f, 250.0f, 18.0f}, {1.0f, 250.0f, 24.0f},
        {1.0f, 250.0f, 30.0f},   {1.0f, 250.0f, 30.0f},  // full sideways stick: the whole angle
        {1.0f, 200.0f, 24.0f},   {1.0f, 150.0f, 18.0f},  // not above the lean speed: back toward 0
        {0.4f, 250.0f, 12.0f},   {0.4f, 250.0f, 6.0f},   // inside the tuning's dead zone past the input's
        {0.4f, 250.0f, 0.0f},    {-0.6f, 250.0f, -6.0f}, // left leans the other way...
        {-0.6f, 250.0f, -10.0f}, {-0.6f, 250.0f, -10.0f}, // ...by a third of the angle at a third past it
    };
    // Carried from step to step, since UpdateLean moves the lean it is given toward its target by
    // at most 60 * 0.1 = 6 degrees. The order of the rows therefore matters: 24 and 18 on the way
    // back are reached only from the 30 before them.
    float lean = 0.0f;
    for (const auto& step : steps) {
        // The two dead zones apply in turn. A stick of 0.4 leaves (0.4 - 0.2) / 0.8 = 0.25, which
        // is not past the tuning's 0.25, so the target is 0. A stick of 0.6 leaves 0.5, then (0.5
        // - 0.25) / 0.75 = 1/3 of 30 degrees, the 10 at which the last rows stop.
        Stick(step.stickX, 0.0f);
        ForgetRequests();
        run->UpdateLean(0.1f, step.speed, &lean);
        EXPECT_NEAR(lean, step.leanDegrees * degree, 1e-5f) << step.stickX << " at " << step.speed;
        ASSERT_EQ(animation->controllerRotations.size(), 1u);
        const auto& [where, rotation] = animation->controllerRotations[0];
        EXPECT_EQ(where, std::make_pair(BaseGroundMoveBehavior::kLeanMachine, BaseGroundMoveBehavior::kLeanController));
        EXPECT_EQ(rotation, (vyk::Vec3{lean, 0.0f, 0.0f}));
    }
}

TEST_F(GroundMoveTest, TheStickTurnsPastTheTuningsDeadZoneAtMostFourTimesTheRate)
{
    // The class data's stick threshold steers nothing here: only the tuning's dead zone does.
    record.stickThreshold = 0.9f;
    MakePlayer();
    auto* ready = Current<ReadyBehavior>();
    ASSERT_NE(ready, nullptr);
    // A rate of 2 for 0.5 s; the input's own dead zone (0.2) comes first.
    const struct {
        float deadZone;
        float stickX;
        float turn;
    } cases[] = {
        {0.5f, 0.5f, 0.0f},   // 0.375 past the input: inside
        {0.5f, 1.0f, -2.0f},  // right turns the heading negative, by 1 / 0.5
        {0.5f, -0.8f, 1.5f},  // 0.75 / 0.5
        {0.95f, 1.0f, -4.0f}, // 20 capped at 4
        {0.0f, 0.3f, -0.125f},
    };
    for (const auto& c : cases) {
        Tune().stickDeadZone = c.deadZone;
        Stick(c.stickX, 0.0f);
        const float before = player->Rotation().z;
        // Rate times time is 2 * 0.5 = 1, so the turn equals the stick factor itself. Unlike the
        // lean, turning does not subtract the tuning's dead zone: what is left after the input's
        // is divided by 1 - dead zone. So -0.8 gives 0.75 / 0.5 = 1.5, and a dead zone of 0.95
        // would give 1 / 0.05 = 20 but for the cap of 4.
        ready->TurnWithStick(2.0f, 0.5f, false);
        EXPECT_NEAR(player->Rotation().z - before, c.turn, 1e-5f) << c.deadZone << " " << c.stickX;
    }
}

TEST_F(GroundMoveTest, EachGroundBehaviourTurnsAtItsOwnRateOverTheTimeItUsed)
{
    MakePlayer();
    Tune().stickDeadZone = 0.2f;
    Tune().readyTurnRate = 1.0f;
    Tune().runTurnRate = 2.0f;
    Tune().walkBackTurnRate = 3.0f;
    const struct {
        const char* behavior;
        float rate;
    } cases[] = {{"b_ready", 1.0f}, {"b_run", 2.0f}, {"b_walkback", 3.0f}};
    for (const auto& c : cases) {
        Become(c.behavior);
        Stick(-1.0f, 0.0f);
        const float before = player->Rotation().z;
        // Thirty frames are half a second, so the three turns come to 0.625, 1.25 and 1.875. The
        // rates differ so that a behaviour reading another's rate would fail.
        for (int frame = 0; frame < 30; ++frame)
            Frame();
        ASSERT_TRUE(Is(c.behavior));
        // Full left stick: 1 / (1 - 0.2) times the rate for half a second.
        EXPECT_NEAR(player->Rotation().z - before, 1.25f * c.rate * 0.5f, 1e-4f) << c.behavior;
    }
}

TEST_F(GroundMoveTest, RunningAndWalkingBackMoveByTheClipAlongTheHeadingOnTheGround)
{
    MakePlayer();
    animation->clips[RunBehavior::kAnimState] = {{250.0f, 0.0f, 0.0f}};
    animation->clips[WalkBackBehavior::kAnimState] = {{-100.0f, 0.0f, 0.0f}};
    const struct {
        const char* behavior;
        int frames;
        float distance;
        bool running;
    } cases[] = {{"b_run", 60, 250.0f, true}, {"b_walkback", 30, -50.0f, false}};
    constexpr float kHeading = 0.5f;
    for (const auto& c : cases) {
        // Position and heading are put back because the row before has moved the player, and the
        // expected end is measured from the origin.
        player->SetPosition({});
        player->SetRotation({0.0f, 0.0f, kHeading});
        Become(c.behavior);
        Stick(0.0f, c.running ? -1.0f : 1.0f);
        // The clip's x is the way covered in a second: 60 frames at 250 give 250 units, and 30
        // frames at -100 give -50, backward along the heading.
        for (int frame = 0; frame < c.frames; ++frame) {
            Frame();
            ASSERT_EQ(State().movementState, 0) << c.behavior << " frame " << frame;
            EXPECT_EQ((State().flags & MalrekState::Running) != 0, c.running) << c.behavior << " frame " << frame;
        }
        const vyk::Vec3 expected = malrek::HeadingForward(kHeading) * c.distance;
        EXPECT_NEAR(player->Position().x, expected.x, 0.01f) << c.behavior;
        EXPECT_NEAR(player->Position().y, expected.y, 0.01f) << c.behavior;
        EXPECT_NEAR(player->Position().z, 0.0f, 0.01f) << c.behavior;
    }
    // The root clears the flag each frame: standing leaves it clear.
    Become("b_ready");
    // Set by hand right before the frame, so that finding it clear shows it was taken away and not
    // merely left unset.
    State().flags |= MalrekState::Running;
    Frame();
    EXPECT_EQ(State().flags & MalrekState::Running, 0u);
}

TEST_F(GroundMoveTest, ReadyAsksForItsStateOnItsFirstFrameOnlyAndLetsTheHeadTrackWhileItStands)
{
    MakePlayer();
    State().lookAtAllowed = false;
    Become("b_ready");
    auto* ready = Current<ReadyBehavior>();
    ASSERT_NE(ready, nullptr);
    EXPECT_TRUE(State().lookAtAllowed);
    EXPECT_TRUE(ready->FirstFrame());
    EXPECT_TRUE(animation->requests.empty()) << "entering asks for nothing";
    // Overwritten so that finding kAnimState after the frame shows that the first frame wrote it,
    // not the entry.
    State().animState = 77;
    Frame();
    EXPECT_FALSE(ready->FirstFrame());
    EXPECT_EQ(State().animState, ReadyBehavior::kAnimState);
    const std::vector<RecordingAnimation::Request> once{{ReadyBehavior::kAnimState, 0}};
    EXPECT_EQ(animation->requests, once);
    Frame();
    EXPECT_EQ(animation->requests, once);
    Become("b_run");
    EXPECT_FALSE(State().lookAtAllowed) << "standing's end stops the head";
}

TEST_F(GroundMoveRulesTest, AReactionThatReplacesAGroundBehaviourEndsItsFrame)
{
    MakePlayer();
    ASSERT_TRUE(rules->Usable()) << log.All();
    animation->clips[RunBehavior::kAnimState] = {{250.0f, 0.0f, 0.0f}};
    animation->clips[WalkBackBehavior::kAnimState] = {{-100.0f, 0.0f, 0.0f}};
    // Turn rates, clip motion and a lean speed below zero make a behaviour that ran on after its
    // reaction turn, move or lean. With zeros, the unchanged values checked below would prove
    // nothing.
    Tune().runTurnRate = 2.0f;
    Tune().readyTurnRate = 2.0f;
    Tune().walkBackTurnRate = 2.0f;
    Tune().runLeanSpeed = -1.0f;
    Tune().runLeanRate = 100.0f;
    const struct {
        const char* behavior;
        int32_t button;
        const char* replacement;
    } cases[] = {{"b_ready", kJumpButton, "b_walkback"},
                 {"b_run", kJumpButton, "b_ready"},
                 {"b_walkback", kBlockButton, "b_run"}};
    for (const auto& c : cases) {
        // The button is up while the behaviour is entered, so the rule first fires in the frame
        // under test.
        Hold(c.button, false);
        Become(c.behavior);
        auto* current = Current<BaseGroundMoveBehavior>();
        ASSERT_NE(current, nullptr);
        ForgetRequests();
        State().animState = 77;
        State().flags &= ~MalrekState::Running;
        const vyk::Vec3 position = player->Position();
        const vyk::Vec3 rotation = player->Rotation();
        Stick(1.0f, -1.0f);
        Hold(c.button, true);
        // The frame goes to the behaviour alone. The reaction has to come before animation, lean,
        // turning and movement, and dt has to stay whole, so that the root can give the entire
        // frame to the replacement.
        vyk::ProcessMsg msg(kGroundFrame, 1.0f);
        current->HandleProcess(msg);
        ASSERT_NE(current->Replacement(), nullptr) << c.behavior;
        EXPECT_EQ(current->Replacement()->Kind(), malrek::GetBehaviorCreator(c.replacement)) << c.behavior;
        EXPECT_EQ(msg.dt, kGroundFrame) << c.behavior << " used no time";
        EXPECT_EQ(State().animState, 77) << c.behavior;
        EXPECT_TRUE(animation->requests.empty()) << c.behavior;
        EXPECT_TRUE(animation->blendWeights.empty()) << c.behavior;
        EXPECT_TRUE(animation->controllerRotations.empty()) << c.behavior;
        EXPECT_EQ(State().flags & MalrekState::Running, 0u) << c.behavior;
        EXPECT_EQ(player->Position(), position) << c.behavior;
        EXPECT_EQ(player->Rotation(), rotation) << c.behavior;
        if (auto* ready = dynamic_cast<ReadyBehavior*>(current)) {
            EXPECT_TRUE(ready->FirstFrame()) << "a first frame that was replaced is still to come";
        }
        Hold(c.button, false);
    }
    // Through the root, the replacement takes the rest of the frame.
    HoldJump(false);
    Become("b_ready");
    HoldJump(true);
    // The root goes on with b_walkback within this same frame, which is why its animation state is
    // already in place. It stays current because the jump button triggers nothing there.
    Frame();
    EXPECT_TRUE(Is("b_walkback"));
    EXPECT_EQ(State().animState, WalkBackBehavior::kAnimState);
}

TEST_F(GroundMoveTest, ReadyAndRunAnswerTheirCreatorsAndWalkBackTheOneItWasMadeBy)
{
    // Walking back has no Kind of its own: made bare it answers null, and it answers its creator
    // only once installed. The end of the test covers both ways in, Become and a replacement asked
    // for by standing and put in place by the next Frame.
    const struct {
        vyk::BehaviorCreator creator;
        bool ownKind;
    } cases[] = {{malrek::CreateReadyBehavior, true},
                 {malrek::CreateRunBehavior, true},
                 {malrek::CreateWalkBackBehavior, false}};
    for (const auto& c : cases) {
        vyk::Behavior* made = c.creator();
        auto* behavior = dynamic_cast<BaseGroundMoveBehavior*>(made);
        ASSERT_NE(behavior, nullptr);
        EXPECT_EQ(behavior->GetState(), nullptr);
        EXPECT_EQ(behavior->Kind(), c.ownKind ? c.creator : nullptr);
        vyk::DeleteBehaviorChain(made);
    }
    auto* run = static_cast<RunBehavior*>(malrek::CreateRunBehavior());
    EXPECT_EQ(run->SpeedEstimate(), 0.0f);
    EXPECT_EQ(run->Lean(), 0.0f);
    vyk::Behavior* made = run;
    vyk::DeleteBehaviorChain(made);

    // Installed by the root, or as the replacement a behaviour asks for, walking back answers its creator.
    MakePlayer();
    Become("b_walkback");
    EXPECT_EQ(root->SubBehavior()->Kind(), malrek::CreateWalkBackBehavior);
    Become("b_ready");
    Current<ReadyBehavior>()->ChangeBehaviorNow(malrek::CreateWalkBackBehavior, nullptr);
    Frame();
    ASSERT_NE(Current<WalkBackBehavior>(), nullptr);
    EXPECT_EQ(root->SubBehavior()->Kind(), malrek::CreateWalkBackBehavior);
    EXPECT_TRUE(Is("b_walkback"));
}

} // namespace
