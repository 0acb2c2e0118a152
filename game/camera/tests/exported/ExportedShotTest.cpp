/*
 * Follows exported shots as a game camera shows them. Starting a shot creates an instance on the
 * crane, puts the game camera in its exported mode and returns a handle that tells whether the
 * shot still runs. Update then carries time through any transition into the instance, and when the
 * shot is over the camera drops it and holds its last place. The tests compare the handle, the
 * mode, the transforms and the listener's lines along this path, including shots cut short by
 * another shot, by Follow or by the loss of the crane's creature.
 */
#include "game/camera/GameCamera.h"
#include "game/camera/exported/PlayingExportedCamera.h"
#include "game/camera/tests/bone/BoneCameraFixture.h"
#include "game/camera/tests/exported/ExportedCameraFixture.h"
#include "game/camera/tests/StepTransition.h"

#include <gtest/gtest.h>

namespace exportedtest {
namespace {

using Strings = std::vector<std::string>;
using vyk::RefCountPtr;
using vyk::String;

using cameratest::StepTransition;

// A game camera on its own creature beside an animated exported camera "crane".
class ExportedShotTest : public ::testing::Test, public ExportedCameraFixture {
protected:
    // The game camera's creature starts at x = -50, while the crane's shots run from 0 to 2, so an
    // x read later shows which of the two it came from.
    ExportedShotTest()
    {
        gameCreature = Make("camera", false, {-50.0f, 0.0f, 0.0f});
        game = static_cast<GameCamera*>(vyk::CreateBehavior(gameCreature, CreateGameCamera, nullptr, nullptr));
        crane = MakeCamera("crane", true);
    }

    Creature* gameCreature = nullptr;
    GameCamera* game = nullptr;
    ExportedCamera* crane = nullptr;
};

TEST_F(ExportedShotTest, AShotEndingMidFrameLeavesTheCameraHeldWhereItEnded)
{
    RefCountPtr<PlayingExportedCamera> playing = game->PlayExportedCamera(crane);
    ASSERT_TRUE(playing);
    EXPECT_EQ(game->GetMode(), GameCamera::kExportedCamera);
    EXPECT_FALSE(game->ShowsNoExportedCamera());
    // This is a plain pointer that keeps nothing alive, so the game camera can let the instance go
    // when the shot ends.
    ExportedCameraInstance* instance = game->GetExportedInstance();
    EXPECT_EQ(instance->GetLookAtBone(), GameCamera::kFocusBone);
    EXPECT_EQ(instance->GetStateName(), "default");
    EXPECT_TRUE(instance->IsPlaying()) << "without a transition the shot plays at once";

    game->Update(1.5f);
    EXPECT_TRUE(playing->IsRunning());
    EXPECT_FLOAT_EQ(X(game->GetCameraTransform()), 1.5f);
    // "default" lasts 2 s and 1.5 + 1.0 = 2.5, so the shot ends inside this update. The same
    // update must finish the handle, drop the instance and switch to held mode, with x at 2.0 and
    // not 2.5.
    game->Update(1.0f);
    EXPECT_FALSE(playing->IsRunning());
    EXPECT_EQ(game->GetMode(), GameCamera::kHeld);
    EXPECT_EQ(game->GetExportedInstance(), nullptr);
    EXPECT_EQ(game->GetPlayingExported(), nullptr);
    EXPECT_FALSE(crane->HasInstance(instance)) << "the instance went with the shot";
    EXPECT_FLOAT_EQ(X(*gameCreature->GetTransform()), 2.0f) << "held where the shot ended";
    EXPECT_EQ(listener.heard, (Strings{"started crane", "ended crane"}));
}

TEST_F(ExportedShotTest, WithATransitionTheShotPlaysWhenTheCameraArrives)
{
    RefCountPtr<PlayingExportedCamera> playing =
        game->StartExportedCamera(crane, String::FromText("swoop"), nullptr, new StepTransition(0.5f));
    ExportedCameraInstance* instance = game->GetExportedInstance();
    EXPECT_TRUE(instance->IsStopped());
    // The transition takes 0.5 s, so at 0.25 s the camera is still on its way and the shot must
    // not have begun.
    game->Update(0.25f);
    EXPECT_TRUE(instance->IsStopped());
    // The total is now 0.75 s. The transition uses 0.25 s of this step and the remaining 0.25 s
    // goes to the shot, so no frame time is lost at the handover.
    game->Update(0.5f);
    EXPECT_TRUE(instance->IsPlaying());
    EXPECT_FLOAT_EQ(instance->GetTime(), 0.25f) << "the rest of the frame is played";
    EXPECT_FALSE(game->HasTransition());
}

TEST_F(ExportedShotTest, ANewShotOrFollowFinishesTheShotShowing)
{
    RefCountPtr<PlayingExportedCamera> first = game->PlayExportedCamera(crane);
    // The crane allows one instance at a time, so the game camera has to release the first shot
    // before it asks for the next; otherwise it would get the old instance back with a logged
    // message.
    RefCountPtr<PlayingExportedCamera> second = game->PlayExportedCamera(crane);
    EXPECT_FALSE(first->IsRunning());
    EXPECT_TRUE(second->IsRunning());
    EXPECT_EQ(log.Count("multiple instances"), 0) << "the first instance was let go before the second was asked for";
    // The replaced shot is released without a "stopped" or "ended" line, so a listener cannot
    // count on hearing one for each start.
    EXPECT_EQ(listener.heard, (Strings{"started crane", "started crane"}));

    // Following no creature still finishes the shot, and leaves the camera held because there is
    // nothing to follow.
    game->Follow(nullptr, false, nullptr);
    EXPECT_FALSE(second->IsRunning());
    EXPECT_EQ(game->GetMode(), GameCamera::kHeld);
    EXPECT_FALSE(game->PlayExportedCamera(nullptr));
}

TEST_F(ExportedShotTest, AShotWhoseCameraCreatureIsDestroyedEndsAndTheCameraHolds)
{
    RefCountPtr<PlayingExportedCamera> playing = game->PlayExportedCamera(crane);
    game->Update(0.5f);
    // Listeners hear of the end at once, but the game camera notices only at its next update,
    // which is why the handle and the mode are checked after it.
    delete crane->GetCameraCreature();
    EXPECT_EQ(listener.heard, (Strings{"started crane", "ended crane"}));
    game->Update(0.5f);
    EXPECT_FALSE(playing->IsRunning());
    EXPECT_EQ(game->GetMode(), GameCamera::kHeld);
    // Only the first half second was played; the update after the deletion adds no movement.
    EXPECT_FLOAT_EQ(X(*gameCreature->GetTransform()), 0.5f);
}

TEST_F(ExportedShotTest, AnExportedShotDuringABoneShotDropsTheBoneCameraFirst)
{
    // The bone camera's node stands at x = 100, far from the crane's path, so the final x of 0.5
    // can only come from the exported shot.
    bonecameratest::NodeSource nodes({{0, {100.0f, 0.0f, 50.0f}}});
    const String name = String::FromText("boss");
    CreatureCreateInfo info;
    info.name = &name;
    info.animation = &nodes;
    Creature* boss = ::new (vyk::AllocKind::Creature) Creature(info);
    BoneCamera* bone = boss->GetBoneCamera(0);
    ASSERT_NE(bone, nullptr);
    game->PlayBoneCamera(bone->GetMainInstance());
    ASSERT_EQ(game->GetMode(), GameCamera::kBoneCamera);
    ASSERT_EQ(game->GetBoneInstance(), bone->GetMainInstance());

    RefCountPtr<PlayingExportedCamera> playing = game->PlayExportedCamera(crane);
    EXPECT_EQ(game->GetBoneInstance(), nullptr);
    EXPECT_EQ(game->GetMode(), GameCamera::kExportedCamera);
    game->Update(0.5f);
    EXPECT_FLOAT_EQ(X(game->GetCameraTransform()), 0.5f) << "the exported camera is shown";
}

} // namespace
} // namespace exportedtest
