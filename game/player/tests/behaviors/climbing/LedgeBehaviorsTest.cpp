/*
 * Takes a player in the air through catching a ledge, closing in on the hang position, hanging,
 * and then letting go or pulling up onto the top. The ledge is two planes, a face and a top, that
 * the probes look for during the frames, so a test can take the ledge away in the middle of a
 * grab. Grab places the player and enters the catch; the tests then run frames and compare
 * positions and frame counts with the tuning set in the constructor. Letting go or losing the
 * ledge leaves a lockout in the state, which outlives the behaviour.
 */
#include "game/player/behaviors/climbing/LedgeBehaviors.h"
#include "game/player/state/MalrekState.h"
#include "game/player/tests/behaviors/climbing/ClimbingFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using malrek::EdgeGrabBehavior;
using malrek::MalrekState;
using vyk::Vec3;

// A block whose face stands at x = 30 and whose top is 100 high; the ledge probes reach it from a player
// hanging 64 below the top, 20 from the face.
class LedgeBehaviorsTest : public ClimbingFixture {
protected:
    static constexpr float kTop = 100.0f;
    // The feet's height while hanging, 100 - 64. It has to agree with edgeHangDrop in the
    // constructor.
    static constexpr float kHang = 36.0f;

    LedgeBehaviorsTest()
    {
        MakeClimber({0.0f, 0.0f, kHang});
        MalrekTuning& tune = *State().Tune();
        const float ledge[6] = {48.0f, 40.0f, 8.0f, 32.0f, 0.7f, 0.7f};
        for (int32_t i = 0; i < 6; ++i)
            tune.ledge[i] = ledge[i];
        tune.edgeHangTime = 0.5f;
        tune.edgeRegrabDelay = 0.75f;
        // Measured from the face at x = 30, this puts the hang at x = 10, which the approach cases
        // check.
        tune.edgeHangDistance = 20.0f;
        // One unit a frame at 60 frames a second; the turn rate below is likewise a sixtieth of a
        // radian a frame.
        tune.edgeApproachSpeed = 60.0f;
        tune.edgeTurnRate = 1.0f;
        tune.edgeHangDrop = 64.0f;
        PlaneWorld::Plane face{kGroundPlane, {-1.0f, 0.0f, 0.0f}, {30.0f, 0.0f, 0.0f}};
        face.maxZ = kTop;
        world->planes.push_back(face);
        PlaneWorld::Plane top{kGroundPlane, {0.0f, 0.0f, 1.0f}, {30.0f, 0.0f, kTop}};
        // The top begins at the face, so a player in front of the block has no floor at 100 under
        // the hands.
        top.minX = 30.0f;
        // Pushed last on purpose: the test of a lost ledge removes the top with pop_back.
        world->planes.push_back(top);
        // In 0.4 seconds the clip carries the player 30 forward and 80 up, from (10, 36) to (40,
        // 116), past the face and 16 above the top.
        animation->clips[EdgeGrabPullupBehavior::kPullUpAnim] = {{30.0f / 0.4f, 0.0f, 80.0f / 0.4f}, 0.4f};
    }
    // The player in the air at the place and heading, catching the ledge.
    void Grab(Vec3 at, float heading)
    {
        player->SetPosition(at);
        player->SetRotation({0.0f, 0.0f, heading});
        // Set before entering, so that the ledge is caught from the air.
        State().movementState = malrek::MalrekTopLevelBehavior::kInAir;
        Become("b_edgegrab");
    }
    EdgeGrabBehavior* Grabbing() { return dynamic_cast<EdgeGrabBehavior*>(root->SubBehavior()); }

    using EdgeGrabPullupBehavior = malrek::EdgeGrabPullupBehavior;
};

TEST_F(LedgeBehaviorsTest, TheApproachBringsThePlayerToTheHangAndFacingTheWall)
{
    const struct {
        const char* name;
        Vec3 at;
        float heading;
        int32_t frames;
    } cases[] = {
        {"already there and facing it: hanging at once", {10.0f, 0.0f, 50.0f}, 0.0f, 1},
        {"too far: cut short at the approach speed", {-5.0f, 0.0f, 50.0f}, 0.0f, 15},
        {"too near: moved back", {14.0f, 0.0f, 50.0f}, 0.0f, 4},
        {"turned away: turned back at the turn rate", {10.0f, 0.0f, 50.0f}, 0.3f, 19},
    };
    for (const auto& c : cases) {
        Grab(c.at, c.heading);
        EXPECT_EQ(animation->state, EdgeGrabBehavior::kHangAnim) << c.name;
        EXPECT_TRUE(State().flags & MalrekState::HeightHeld) << c.name;
        int32_t frames = 0;
        // Grabbing is asked anew each time round, as a frame may change the behaviour and leave it
        // null; 60 frames end the loop if the hang is never reached.
        while (Grabbing() && Grabbing()->GetPhase() == EdgeGrabBehavior::kApproaching && frames < 60) {
            Frame();
            ++frames;
        }
        ASSERT_TRUE(Grabbing()) << c.name;
        EXPECT_EQ(frames, c.frames) << c.name;
        EXPECT_NEAR(player->Position().x, 10.0f, 1e-3f) << c.name;
        EXPECT_NEAR(player->Position().z, kTop - 64.0f, 1e-3f) << c.name;
        EXPECT_NEAR(player->Rotation().z, 0.0f, 0.01f) << c.name;
        Become("b_ready");
    }
}

TEST_F(LedgeBehaviorsTest, ALedgeLostOnTheWayDropsThePlayerAndLocksOutTheNext)
{
    Grab({-5.0f, 0.0f, 50.0f}, 0.0f);
    Frame();
    // Takes away the top and leaves the face, so a wall alone is not enough to go on with the
    // grab.
    world->planes.pop_back();
    Frame();
    EXPECT_TRUE(Is("b_fall"));
    EXPECT_FLOAT_EQ(State().ledgeLockout, 0.75f);
    EXPECT_FALSE(State().flags & MalrekState::HeightHeld);
}

// The hang time of 0.5 seconds is 30 frames, so forward for 20 does nothing and for 40 pulls up.
// Back does not wait for it.
TEST_F(LedgeBehaviorsTest, HangingTheStickLetsGoOrPullsUpOnceTheHangTimeIsOver)
{
    const struct {
        const char* name;
        float stickY;
        int32_t frames;
        const char* after;
    } cases[] = {
        {"forward too early keeps hanging", -1.0f, 20, "b_edgegrab"},
        {"forward after the hang time pulls up", -1.0f, 40, "b_edgegrabpullup"},
        {"back lets go at once", 1.0f, 2, "b_fall"},
    };
    for (const auto& c : cases) {
        Grab({10.0f, 0.0f, 50.0f}, 0.0f);
        // Cleared so that the 0.75 checked below can only come from this letting go.
        State().ledgeLockout = 0.0f;
        Stick(0.0f, c.stickY);
        // Stops at the first change, so the name compared is the behaviour that followed at once
        // and not a later one.
        for (int32_t i = 0; i < c.frames && Is("b_edgegrab"); ++i)
            Frame();
        EXPECT_EQ(Now(), c.after) << c.name;
        if (std::string(c.after) == "b_fall") {
            EXPECT_FLOAT_EQ(State().ledgeLockout, 0.75f) << c.name;
        }
        Stick(0.0f, 0.0f);
        Become("b_ready");
    }
}

TEST_F(LedgeBehaviorsTest, ThePullUpRisesAndFallsOntoTheTopPushedForward)
{
    Grab({10.0f, 0.0f, 50.0f}, 0.0f);
    Frame();
    // Drops the set-ups of the grab, so the pull-up's own is the first in the list and the return
    // to normal the second.
    camera.setups.clear();
    Become("b_edgegrabpullup");
    EXPECT_EQ(animation->state, EdgeGrabPullupBehavior::kPullUpAnim);
    EXPECT_EQ(camera.setups, std::vector<std::string>{"pull_up"});
    RunWhile("b_edgegrabpullup", 60);
    ASSERT_TRUE(Is("b_fall"));
    EXPECT_NEAR(player->Position().z, kTop - 64.0f + 80.0f, 1e-3f);
    EXPECT_NEAR(root->motion.velocity.x, 200.0f, 1e-3f);
    EXPECT_EQ(State().movementState, malrek::MalrekTopLevelBehavior::kInAir);
    EXPECT_EQ(camera.setups[1], "normal");
    // From 116 the player drops 16 onto the top at 100. The push of 200 a second is forward, away
    // from the edge at x = 30.
    for (int32_t i = 0; i < 60 && !Is("b_ready"); ++i)
        Frame();
    EXPECT_NEAR(player->Position().z, kTop, 1e-3f) << "landed on the top";
    EXPECT_GT(player->Position().x, 30.0f);
}

} // namespace
