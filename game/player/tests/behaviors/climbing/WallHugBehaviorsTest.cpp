/*
 * Covers hugging a wall: shuffling along it, leaning out past its end, and the two ways of leaving
 * it. The wall is a plane with two ends, so a shuffle runs until the side probe finds nothing, and
 * the stick then moves a peek offset and no longer the player. That offset feeds the look point
 * which the camera receives by message. Hug has to succeed before a test uses Hugging(), which is
 * null in any other behaviour.
 */
#include "game/player/behaviors/climbing/WallHugBehaviors.h"
#include "game/player/state/MalrekState.h"
#include "game/player/tests/behaviors/climbing/ClimbingFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using malrek::WallHugBehavior;
using malrek::WallHugOutBehavior;
using malrek::MalrekState;
using vyk::Vec3;

// A wall 20 ahead of the player that ends 50 to either side; the hug reaches it in a tenth of a second and
// the shuffles move the player 60 units a second along it.
class WallHugBehaviorsTest : public ClimbingFixture {
protected:
    WallHugBehaviorsTest()
    {
        MakeClimber({10.0f, 0.0f, 0.0f});
        MalrekTuning& tune = *State().Tune();
        tune.wallHugProbeRadius = 4.0f;
        tune.wallHugProbeHeight = 40.0f;
        tune.wallHugProbeReach = 30.0f;
        // The probe looks 20 to the side and the wall ends at 50, so a shuffle gives way to a lean
        // at about 50 - 20 = 30.
        tune.wallHugProbeSide = 20.0f;
        tune.wallHugPeekOffset = 24.0f;
        // 24 at 48 a second is half a second, so the loops of 60 frames are long enough to lean
        // right out or come right back.
        tune.wallHugPeekRate = 48.0f;
        PlaneWorld::Plane wall{kGroundPlane, {-1.0f, 0.0f, 0.0f}, {30.0f, 0.0f, 0.0f}};
        wall.minY = -50.0f;
        wall.maxY = 50.0f;
        world->planes.push_back(wall);
        animation->clips[WallHugBehavior::kHugAnim] = {{}, 0.1f};
        // 60 a second is one unit a frame, which is why the place where the shuffle ends is
        // checked to within 1.5.
        animation->clips[WallHugBehavior::kShufflePlusAnim] = {{0.0f, 60.0f, 0.0f}, 0.0f};
        animation->clips[WallHugBehavior::kShuffleMinusAnim] = {{0.0f, -60.0f, 0.0f}, 0.0f};
        animation->clips[WallHugOutBehavior::kOutAnim] = {{}, 0.5f};
    }
    WallHugBehavior* Hugging() { return dynamic_cast<WallHugBehavior*>(root->SubBehavior()); }
    // Hugging the wall until against it.
    void Hug()
    {
        Become("b_wallhug");
        // The hug clip of 0.1 seconds is 6 frames, so 10 leave some room.
        for (int32_t i = 0; i < 10 && !Hugging()->AgainstWall(); ++i)
            Frame();
        // A fatal failure returns from this helper alone; the calling test goes on.
        ASSERT_TRUE(Hugging()->AgainstWall());
    }
};

TEST_F(WallHugBehaviorsTest, TheStickShufflesWhileTheWallGoesOnAndThenLeansOut)
{
    const struct {
        const char* name;
        float stickX;
        int32_t shuffle;
        int32_t lean;
        float side;
    } cases[] = {
        {"left: the +y side", -1.0f, WallHugBehavior::kShufflePlusAnim, WallHugBehavior::kLeanPlusAnim, 1.0f},
        {"right: the -y side", 1.0f, WallHugBehavior::kShuffleMinusAnim, WallHugBehavior::kLeanMinusAnim, -1.0f},
    };
    for (const auto& c : cases) {
        // The pass before left the player near the wall's end and turned by pi, so both place and
        // heading are put back.
        player->SetPosition({10.0f, 0.0f, 0.0f});
        player->SetRotation({});
        Hug();
        EXPECT_TRUE(State().flags & MalrekState::WallHugging) << c.name;
        Stick(c.stickX, 0.0f);
        Frame();
        EXPECT_EQ(animation->state, c.shuffle) << c.name;
        // The side probe leaves the wall once the player is within 20 of its end at 50.
        for (int32_t i = 0; i < 60 && animation->state == c.shuffle; ++i)
            Frame();
        EXPECT_EQ(animation->state, c.lean) << c.name;
        EXPECT_NEAR(player->Position().y * c.side, 30.0f, 1.5f) << c.name;
        const float at = player->Position().y;
        for (int32_t i = 0; i < 60; ++i)
            Frame();
        // Compared exactly: over a whole second of leaning the player must not creep at all.
        EXPECT_EQ(player->Position().y, at) << c.name << ": leaning does not move";
        EXPECT_FLOAT_EQ(Hugging()->PeekOffset(), 24.0f * c.side) << c.name;
        EXPECT_NEAR(Hugging()->LookPoint().y, at + 24.0f * c.side, 1e-3f) << c.name;
        Stick(0.0f, 0.0f);
        for (int32_t i = 0; i < 60; ++i)
            Frame();
        // Exactly zero, as the way back stops there and does not swing past it.
        EXPECT_EQ(Hugging()->PeekOffset(), 0.0f) << c.name << ": back with the stick released";
        EXPECT_EQ(animation->state, WallHugBehavior::kHugAnim) << c.name;
        Become("b_ready");
    }
}

// The limit is 24 and the step 2. 23 would become 25 and is held at 24; 1.5 with no lean would
// become -0.5 and stops at 0; 5 with a lean to the other side just takes the step, to 3.
TEST(WallHugPeek, ThePeekMovesTowardTheLeanWithinTheLimitAndBackWithoutPassingZero)
{
    const struct {
        float offset;
        int32_t direction;
        float after;
    } cases[] = {
        {0.0f, 1, 2.0f},   {23.0f, 1, 24.0f}, {-23.0f, -1, -24.0f}, {5.0f, -1, 3.0f},
        {1.5f, 0, 0.0f},   {-1.5f, 0, 0.0f},  {10.0f, 0, 8.0f},     {-10.0f, 0, -8.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(WallHugBehavior::StepPeek(c.offset, c.direction, 24.0f, 2.0f), c.after)
            << c.offset << " " << c.direction;
}

// The result is wrapped into -pi to pi: 0.5 + pi is about 3.64 and becomes about -2.64, while -2 +
// pi is about 1.14 and stays. The sum starts from the heading set before the hug, so hugging must
// leave it unchanged.
TEST_F(WallHugBehaviorsTest, LeavingTheWallTurnsThePlayerByExactlyPiAndStepsAway)
{
    for (const float heading : {0.5f, -2.0f}) {
        player->SetRotation({0.0f, 0.0f, heading});
        Hug();
        camera.setups.clear();
        Become("b_ready");
        float expected = heading + 3.1415927f;
        if (expected > vyk::kPi)
            expected -= 2.0f * vyk::kPi;
        EXPECT_FLOAT_EQ(player->Rotation().z, expected) << heading;
        EXPECT_EQ(animation->state, WallHugBehavior::kStepAwayAnim) << heading;
        EXPECT_FALSE(State().flags & MalrekState::WallHugging);
        EXPECT_EQ(camera.setups, std::vector<std::string>{"normal"});
    }
}

// A quarter turn in 15 frames is a fifteenth of it a frame. Entering already makes the first step,
// hence the check before any frame has run and the frames + 1 below.
TEST_F(WallHugBehaviorsTest, TheWayOutTurnsAQuarterToTheStickSideInAQuarterSecond)
{
    const struct {
        const char* name;
        float stickX;
        float turn;
    } cases[] = {
        {"right", 1.0f, vyk::kHalfPi},
        {"left", -1.0f, -vyk::kHalfPi},
        {"none", 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        player->SetRotation({0.0f, 0.0f, 0.25f});
        Stick(c.stickX, 0.0f);
        // Brings the stick's direction up to date by hand, as no frame runs before the behaviour
        // is entered.
        State().UpdateStickDirection();
        Become("b_wallhugout");
        EXPECT_EQ(animation->state, WallHugOutBehavior::kOutAnim) << c.name;
        EXPECT_NEAR(player->Rotation().z, 0.25f + c.turn / 15.0f, 1e-4f) << c.name << ": a sixtieth of a second";
        int32_t frames = 0;
        // The out clip lasts 0.5 seconds and the turn 0.25, so the behaviour is still there when
        // its rate reaches zero. With no stick the rate is zero from the start and the loop does
        // not run.
        while (dynamic_cast<WallHugOutBehavior*>(root->SubBehavior())->TurnRate() != 0.0f && frames < 60) {
            Frame();
            ++frames;
        }
        if (c.turn != 0.0f) {
            EXPECT_NEAR((frames + 1) / 60.0f, 0.25f, 1.0f / 60.0f) << c.name;
        }
        EXPECT_FLOAT_EQ(player->Rotation().z, 0.25f + c.turn) << c.name;
        RunWhile("b_wallhugout", 60);
        EXPECT_TRUE(Is("b_ready")) << c.name;
    }
}

TEST_F(WallHugBehaviorsTest, TheCameraIsToldTheLookPointAndThePlayersRotation)
{
    player->SetRotation({0.0f, 0.0f, 0.0f});
    Hug();
    Stick(-1.0f, 0.0f);
    // About 30 frames of shuffling and 30 of leaning fit into these 90, so the offset has reached
    // its full 24.
    for (int32_t i = 0; i < 90; ++i)
        Frame();
    GetCameraFocusPosrotMsg msg;
    EXPECT_TRUE(root->DispatchMsg(msg));
    EXPECT_EQ(msg.position, Hugging()->LookPoint());
    EXPECT_NEAR(msg.position.y - player->Position().y, 24.0f, 1e-3f);
    EXPECT_EQ(msg.rotation, player->Rotation());

    Become("b_ready");
    GetCameraFocusPosrotMsg unanswered;
    // Once the hug is over nobody answers, and the asker has to do without a point.
    EXPECT_FALSE(root->DispatchMsg(unanswered));
}

} // namespace
