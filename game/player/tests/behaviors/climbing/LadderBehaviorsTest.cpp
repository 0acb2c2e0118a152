/*
 * Drives the player through getting onto a ladder, climbing it, leaving it at either end and
 * jumping off, and checks position, flags and animation along the way. Two plain tests check the
 * arithmetic that picks a rung and places the mount point; the others share a fixture whose ladder
 * face is a plane ending at a height, so that a climb ends where the probes stop meeting it. A
 * test puts the player on with OnLadder, or fills the state and enters a behaviour by name, then
 * holds the stick and runs frames. What a behaviour takes from the state or the stick has to be
 * set before it is entered.
 */
#include "game/player/behaviors/climbing/LadderBehaviors.h"
#include "game/player/motion/PlayerMotion.h"
#include "vykRender/debug/DebugDraw.h"
#include "game/player/state/MalrekState.h"
#include "game/player/tests/behaviors/climbing/ClimbingFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

using malrek::LadderBaseBehavior;
using malrek::LadderBehavior;
using malrek::MalrekState;
using malrek::MalrekTopLevelBehavior;
using vyk::Vec3;

// Climb cycles that rise or sink one rung in half a second; a short grab and short steps off.
class LadderBehaviorsTest : public ClimbingFixture {
protected:
    // Both climb clips divide 32 by this and last this long, so a whole cycle covers 32 units
    // whatever the value: here 64 units a second for half a second, or 30 frames.
    static constexpr float kCycle = 0.5f;

    LadderBehaviorsTest()
    {
        MakeClimber();
        AddLadder();
        // A clip is a velocity and a length in seconds. The grab has no velocity, so any movement
        // while getting on comes from the behaviour itself.
        animation->clips[LadderBaseBehavior::kGrabAnim] = {{}, 0.1f};
        // 32 is also the spacing of the rungs (16, 48, 80, 112), so a climb begun on a rung ends
        // its cycle on the next one.
        animation->clips[LadderBaseBehavior::kClimbUpAnim] = {{0.0f, 0.0f, 32.0f / kCycle}, kCycle};
        animation->clips[LadderBaseBehavior::kClimbDownAnim] = {{0.0f, 0.0f, -32.0f / kCycle}, kCycle};
        // Neither step off moves the player, and 0.2 seconds is 12 frames, well within the 20 or
        // 60 frames the tests allow.
        animation->clips[LadderBaseBehavior::kClimbOffAnim] = {{}, 0.2f};
        animation->clips[LadderBaseBehavior::kStepOffAnim] = {{}, 0.2f};
    }
    // Null once another behaviour has taken over, so it is dereferenced just where the player is
    // known to be on the ladder.
    LadderBehavior* Ladder() { return dynamic_cast<LadderBehavior*>(root->SubBehavior()); }
    // Read from the state's flags and not from a behaviour, so the question still holds after a
    // change to a fall or to standing ready.
    bool Held() { return (State().flags & MalrekState::HeightHeld) != 0; }
    // The behaviours the frames pass through, the current one first.
    std::vector<std::string> Path(int32_t frames)
    {
        // Starting with the current name keeps back() valid before the first frame has run.
        std::vector<std::string> path{Now()};
        for (int32_t i = 0; i < frames; ++i) {
            Frame();
            // A name is added when it differs from the last one: a behaviour that lasts many
            // frames stands once, and one that is come back to stands again.
            if (Now() != path.back())
                path.push_back(Now());
        }
        return path;
    }
};

// Rungs lie at 16 and every 32 above it. 63 is 15 from 48 but 17 from 80, so it gives 48; 32 is as
// far from 16 as from 48 and goes to the upper; 0 and -12 are under the first rung and still give
// 16.
TEST(LadderRungs, AGrabFromTheAirHangsOnTheNearestRungAboveTheFirst)
{
    const std::pair<float, float> cases[] = {{20.0f, 16.0f}, {40.0f, 48.0f}, {63.0f, 48.0f}, {32.0f, 48.0f},
                                             {0.0f, 16.0f},  {-12.0f, 16.0f}, {100.0f, 112.0f}};
    for (const auto& [diff, rung] : cases)
        EXPECT_EQ(LadderBaseBehavior::RungOffset(diff), rung) << diff;
}

// The kind of a matrix decides which of its cells count. With the same quarter turn and
// translation in the cells, a linear matrix keeps the turn alone, so its mount is 17 along the
// turned x axis, (0, 17, 0); an affine or full one adds the place, (100, 50 + 17, 10).
TEST(LadderTransforms, OnlyAffineAndFullMatricesPlaceTheLadderAwayFromTheOrigin)
{
    vyk::Matrix turned;
    turned.SetEulerTranslation({0.0f, 0.0f, vyk::kHalfPi}, {100.0f, 50.0f, 10.0f});
    const struct {
        int32_t kind;
        Vec3 origin;
        Vec3 mount;
    } cases[] = {
        {vyk::Matrix::kIdentity, {}, {17.0f, 0.0f, 0.0f}},
        {vyk::Matrix::kLinear, {}, {0.0f, 17.0f, 0.0f}},
        {vyk::Matrix::kAffine, {100.0f, 50.0f, 10.0f}, {100.0f, 67.0f, 10.0f}},
        {vyk::Matrix::kFull, {100.0f, 50.0f, 10.0f}, {100.0f, 67.0f, 10.0f}},
    };
    for (const auto& c : cases) {
        vyk::Matrix ladder = turned;
        // The identity case starts from a default matrix, so its mount lies 17 along an unturned x
        // axis.
        if (c.kind == vyk::Matrix::kIdentity)
            ladder = vyk::Matrix();
        // The other cases change the label and leave the cells, so the linear one still carries a
        // translation that must not come through.
        ladder.kind = c.kind;
        Vec3 origin;
        LadderBaseBehavior::LadderTransform(ladder).GetTranslation(&origin);
        EXPECT_EQ(origin, c.origin) << c.kind;
        Vec3 mount;
        LadderBaseBehavior::MountPoint(ladder).GetTranslation(&mount);
        // The mount goes through the sine and cosine of a rounded half pi, hence a tolerance where
        // the origin is compared exactly.
        EXPECT_NEAR((mount - c.mount).Length(), 0.0f, 1e-4f) << c.kind;
    }
}

// The ladder at x = 40 is turned by pi, so its mount point lies 17 back toward the player, at x =
// 23. The turn from 0.5 to 0 at a radian a second takes about 30 frames and outlasts the grab clip
// of 0.1 seconds, so it sets the time.
TEST_F(LadderBehaviorsTest, GettingOnFromTheGroundKeepsTheHeightAndFacesTheLadder)
{
    player->SetRotation({0.0f, 0.0f, 0.5f});
    // Become is given a name and nothing else, so the ladder has to be in the state beforehand.
    State().ladder = static_cast<vyk::Collideable*>(ladder);
    Become("b_ontoladder");
    EXPECT_EQ(animation->state, LadderBaseBehavior::kGrabAnim);
    EXPECT_TRUE(Held());
    EXPECT_TRUE(root->CombatTestSuspended());
    // The whole list is compared: the player is switched off once on entry and nothing else is
    // touched. The switch back on is checked after the change to the ladder.
    EXPECT_EQ(world->switched, (std::vector<std::pair<const vyk::Collideable*, bool>>{{player, false}}));
    EXPECT_FALSE(static_cast<malrek::OntoLadderBehavior*>(root->SubBehavior())->FromAir());

    const int32_t frames = RunWhile("b_ontoladder", 60);
    ASSERT_TRUE(Is("b_ladder"));
    EXPECT_NEAR(frames / 60.0f, 0.5f, 2.0f / 60.0f) << "half a radian at a radian a second";
    EXPECT_NEAR((player->Position() - Vec3{23.0f, 0.0f, 0.0f}).Length(), 0.0f, 1e-3f);
    // The remainder folds the heading into -pi to pi, so a full turn would count as facing the
    // ladder too.
    EXPECT_NEAR(std::remainder(player->Rotation().z, 2.0f * vyk::kPi), 0.0f, 1e-4f);
    EXPECT_EQ(world->switched.back(), (std::pair<const vyk::Collideable*, bool>{player, true}));
    // Both timers still hold the whole ladderExitDelay of the tuning when the ladder has just been
    // entered.
    EXPECT_EQ(root->ladderExitTimer[0], 0.5f);
    EXPECT_EQ(root->ladderExitTimer[1], 0.5f);
    EXPECT_TRUE(Held()) << "held again by the ladder";
    EXPECT_EQ(animation->state, LadderBaseBehavior::kHoldAnim);
}

// The ladder's foot is at height 0, so the player's height of 40 is also its offset along the
// ladder, and the nearest rung to 40 is 48.
TEST_F(LadderBehaviorsTest, GettingOnFromTheAirCatchesARung)
{
    player->SetPosition({0.0f, 0.0f, 40.0f});
    // This must stand before the behaviour is entered: it is what sets this case apart from
    // getting on from the ground, where the height is kept.
    State().movementState = MalrekTopLevelBehavior::kInAir;
    State().ladder = static_cast<vyk::Collideable*>(ladder);
    Become("b_ontoladder");
    EXPECT_TRUE(static_cast<malrek::OntoLadderBehavior*>(root->SubBehavior())->FromAir());
    Path(40);
    EXPECT_TRUE(Is("b_ladder"));
    EXPECT_NEAR(player->Position().z, 48.0f, 1e-3f);
}

// From 100 the top probe looks at 160, and after one cycle at 132 + 60 = 192, both still on the
// face. After the second it looks at 164 + 60 = 224, above the face's 200, and the player goes
// over the top.
TEST_F(LadderBehaviorsTest, ClimbingUpGoesOnCycleByCycleAndOverTheTop)
{
    OnLadder(100.0f);
    Stick(0.0f, -1.0f);
    Frame();
    EXPECT_EQ(Ladder()->Climb(), LadderBehavior::kClimbingUp);
    EXPECT_EQ(animation->state, LadderBaseBehavior::kClimbUpAnim);
    // The top probe, 60 above the feet, leaves the ladder's face (200 high) after the second cycle.
    RunWhile("b_ladder", 120);
    EXPECT_TRUE(Is("b_offofladder"));
    EXPECT_NEAR(player->Position().z, 164.0f, 1e-3f) << "two cycles of 32";
    RunWhile("b_offofladder", 60);
    EXPECT_TRUE(Is("b_fall"));
}

TEST_F(LadderBehaviorsTest, OffTheTopThePlayerFallsPushedForward)
{
    OnLadder(150.0f);
    // Entered straight from the ladder at a height where the probe need not have left the face, as
    // the step off is what is tested.
    Become("b_offofladder");
    EXPECT_EQ(animation->state, LadderBaseBehavior::kClimbOffAnim);
    EXPECT_TRUE(Held());
    // Turned after entry, so the push is seen to follow the heading at the end of the step: at
    // half pi, forward is +y and the 250 lands there, with nothing left in x.
    player->SetRotation({0.0f, 0.0f, vyk::kHalfPi});
    root->motion.velocity = {0.0f, 0.0f, 7.0f};
    RunWhile("b_offofladder", 20);
    ASSERT_TRUE(Is("b_fall"));
    EXPECT_FALSE(Held());
    EXPECT_EQ(State().movementState, MalrekTopLevelBehavior::kInAir);
    EXPECT_NEAR(root->motion.velocity.x, 0.0f, 1e-3f);
    EXPECT_NEAR(root->motion.velocity.y, 250.0f, 1e-3f);
}

// The overhang stands one unit before the face from 190 up. At 100 the probe passes under it at
// 160; at 132 it looks at 192 and meets the overhang before the ladder, which is still there
// behind it.
TEST_F(LadderBehaviorsTest, SomethingElseAboveStopsTheClimbInTheHold)
{
    AddOverhang(190.0f);
    OnLadder(100.0f);
    Stick(0.0f, -1.0f);
    // Two seconds are four cycles' time, enough to show that the climb does not start again with
    // the stick still held.
    Path(120);
    ASSERT_TRUE(Is("b_ladder"));
    EXPECT_EQ(Ladder()->Climb(), LadderBehavior::kHolding);
    EXPECT_EQ(animation->state, LadderBaseBehavior::kHoldAnim);
    EXPECT_NEAR(player->Position().z, 132.0f, 1e-3f) << "one cycle: at 132 the probe meets the overhang";
}

// Eleven of the cycle's 30 frames have run when the climb is checked, ten of them with the stick
// released. The cycle is still finished, so the player ends at 40 + 32 = 72 and not between rungs.
TEST_F(LadderBehaviorsTest, ReleasingTheStickStopsTheClimbWhereItsCycleEnds)
{
    OnLadder(40.0f);
    Stick(0.0f, -1.0f);
    Frame();
    Stick(0.0f, 0.0f);
    for (int32_t i = 0; i < 10; ++i)
        Frame();
    EXPECT_EQ(Ladder()->Climb(), LadderBehavior::kClimbingUp) << "the cycle goes on";
    Path(30);
    EXPECT_EQ(Ladder()->Climb(), LadderBehavior::kHolding);
    EXPECT_NEAR(player->Position().z, 72.0f, 1e-3f);
}

// The climb goes from 70 to 38 to 6. The bottom probe runs from 8 above the feet to 8 below: at 38
// it ends at 30, over the ground, and at 6 it reaches -2 and meets it.
TEST_F(LadderBehaviorsTest, ClimbingDownStepsOffOntoTheGroundAndStandsReady)
{
    OnLadder(70.0f);
    Stick(0.0f, 1.0f);
    RunWhile("b_ladder", 200);
    EXPECT_TRUE(Is("b_downoffladder"));
    EXPECT_NEAR(player->Position().z, 6.0f, 1e-3f) << "two cycles down: ground within the bottom probe";
    RunWhile("b_downoffladder", 60);
    EXPECT_TRUE(Is("b_ready"));
    EXPECT_FALSE(Held());
}

// Three reasons to fall share one loop, and each has to act within a single frame.
TEST_F(LadderBehaviorsTest, APlayerBelowTheLadderOrWithoutOneFalls)
{
    const char* const cases[] = {"below the ladder's foot", "the ladder deleted", "entered by the rules, no ladder"};
    for (int32_t i = 0; i < 3; ++i) {
        // The second pass deletes the ladder, so the third needs a new one. It stands in the
        // world, but the state does not name it.
        if (!ladder)
            AddLadder();
        if (i == 2) {
            State().ladder = nullptr;
            Become("b_ladder");
        } else {
            OnLadder(20.0f);
        }
        // Moved after getting on, to 5 under the ladder's foot at height 0.
        if (i == 0)
            player->SetPosition({23.0f, 0.0f, -5.0f});
        if (i == 1) {
            // Its face leaves the world with it, as a creature's collideable does.
            std::erase_if(world->planes, [&](const PlaneWorld::Plane& plane) { return plane.owner == ladder; });
            tick->ScheduleCreatureForDeletion(ladder);
            tick->DeleteScheduledCreatures();
            // The creature is gone, so the fixture's bare pointer must not be used again; null
            // also makes the next pass add a ladder.
            ladder = nullptr;
        }
        Frame();
        EXPECT_EQ(Now(), "b_fall") << cases[i];
        Become("b_ready");
    }
}

// The mount point is at the ladder's own foot, height 0, though the player enters at 30.
TEST_F(LadderBehaviorsTest, EnteredByTheRulesTheLadderIsTheOneInReach)
{
    player->SetPosition({0.0f, 0.0f, 30.0f});
    State().ladder = static_cast<vyk::Collideable*>(ladder);
    Become("b_ladder");
    const LadderBehavior* on = Ladder();
    Vec3 mount;
    on->Mount().GetTranslation(&mount);
    EXPECT_NEAR((mount - Vec3{23.0f, 0.0f, 0.0f}).Length(), 0.0f, 1e-4f);
    EXPECT_TRUE(on->Ladder().Is(ladder));
    Frame();
    EXPECT_TRUE(Is("b_ladder"));
}

// The stick chooses a direction and not a strength: 0.6 back gives the whole 100 of the backward
// profile along -x, and -0.7 to the left the whole 50 of the sideways one along +y. Toward the
// ladder or released there is no push.
TEST_F(LadderBehaviorsTest, TheLadderJumpPushesAwayByTheStickAtFullSpeed)
{
    const struct {
        const char* name;
        float x;
        float y;
        Vec3 velocity;
    } cases[] = {
        {"toward the ladder", 0.0f, -1.0f, {}},
        {"none", 0.0f, 0.0f, {}},
        {"back, half way", 0.0f, 0.6f, {-100.0f, 0.0f, 0.0f}},
        {"left", -0.7f, 0.0f, {0.0f, 50.0f, 0.0f}},
        {"right", 1.0f, 0.0f, {0.0f, -50.0f, 0.0f}},
    };
    for (const auto& c : cases) {
        State().Tune()->normalProfiles[kJumpBackward].launchSpeed = 100.0f;
        State().Tune()->normalProfiles[kJumpSideways].launchSpeed = 50.0f;
        OnLadder(60.0f);
        Stick(c.x, c.y);
        // No frame runs between setting the stick and the jump, so the direction is worked out by
        // hand here.
        State().UpdateStickDirection();
        Become("b_ladderjump");
        EXPECT_EQ(animation->state, 76) << c.name;
        EXPECT_NEAR((root->motion.velocity - c.velocity).Length(), 0.0f, 1e-3f) << c.name;
        EXPECT_EQ(root->motion.velocity.z, 0.0f) << c.name;
        Frame();
        EXPECT_EQ(Now(), "b_fall") << c.name << ": no rise, so a fall at once";
    }
}

TEST_F(LadderBehaviorsTest, OnTheLadderThePlayerAnswersTheLadderState)
{
    OnLadder(60.0f);
    CreatureStateMsg msg;
    EXPECT_TRUE(root->DispatchMsg(msg));
    EXPECT_EQ(msg.state, LadderBaseBehavior::kLadderState);
    EXPECT_EQ(msg.param, 0.5f);
}

// While the ladder pivot flag of the game's group is on, the ladder's origin and the mount point are
// marked 32 each way and the player's facing drawn 50 long; the message is left to others.
TEST_F(LadderBehaviorsTest, ThePivotDrawingMarksTheLadderTheMountAndTheFacing)
{
    DebugFlag flags[GameDebugFlag::Count] = {};
    const DebugFlagGroup game = DebugFlagGroup::Make("Game", flags, GameDebugFlag::Count);
    DebugFlags::Register(kDebugGame, &game);
    OnLadder(40.0f);
    vyk::DrawMsg draw(&device);
    // Drops whatever was recorded before, so the counts below belong to this test's own draws.
    device.ClearCalls();
    EXPECT_FALSE(root->DispatchMsg(draw));
    EXPECT_EQ(device.CallsOf(vyk::RenderOp::DrawLine).Count(), 0);

    // The registered group points at this array, so the same message draws differently once the
    // value changes.
    flags[GameDebugFlag::ShowLadderPivotPoints].value = 1;
    EXPECT_FALSE(root->DispatchMsg(draw));
    const vyk::Array<const vyk::RenderCall*> lines = device.CallsOf(vyk::RenderOp::DrawLine);
    // Two crossing lines for each of two markers, ladder first and mount second, and the facing
    // last: 2 * 2 + 1 = 5.
    ASSERT_EQ(lines.Count(), 5);
    const Vec3 lift = vyk::DebugDraw::kLift;
    const Vec3 centres[] = {kLadderAt, {kLadderAt.x - 17.0f, 0.0f, 0.0f}};
    for (int32_t marker = 0; marker < 2; ++marker) {
        for (int32_t arm = 0; arm < 2; ++arm) {
            const vyk::RenderCall& line = *lines[marker * 2 + arm];
            // Points 0 and 3 are taken as a line's two ends. Their sum is twice the centre
            // whichever way the line runs, so the test does not fix the arms' directions.
            EXPECT_NEAR((line.PointAt(0) + line.PointAt(3) - (centres[marker] + lift) * 2.0f).Length(), 0.0f, 1e-3f);
            EXPECT_NEAR((line.PointAt(3) - line.PointAt(0)).Length(), 64.0f, 1e-3f);
        }
    }
    const vyk::RenderCall& facing = *lines[4];
    EXPECT_NEAR((facing.PointAt(0) - (player->Position() + lift)).Length(), 0.0f, 1e-3f);
    EXPECT_NEAR((facing.PointAt(3) - facing.PointAt(0) - malrek::HeadingForward(player->Rotation().z) * 50.0f).Length(),
                0.0f, 1e-3f);
    const DebugFlagGroup empty;
    DebugFlags::Register(kDebugGame, &empty);
}

} // namespace
