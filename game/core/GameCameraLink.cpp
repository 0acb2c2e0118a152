/*
 * Passes the player's camera requests on to the game camera of the single view. The view and its
 * camera are looked up again on each call and no pointer to either is kept here, so a view or
 * camera that has since gone cannot be reached through a stale one. While there is no camera,
 * commands do nothing and queries answer false or null. A camera therefore has to be spawned into
 * the view before a follow, a shake or a bone camera can take effect.
 */
#include "game/core/GameCameraLink.h"

#include "game/camera/GameCamera.h"
#include "game/camera/transition/RunwayCameraTransition.h"
#include "game/camera/view/CamView.h"
#include "game/camera/view/CamViewManager.h"
#include "vykScene/camera/BoneCamera.h"
#include "vykScene/creature/Creature.h"

#include <cstring>

namespace {

// Null both without a single view and with a view that has no game camera, so callers need one
// test for the two cases.
GameCamera* SingleGameCamera()
{
    GameCamView* view = GetSingleCamView();
    return view ? view->GetGameCamera() : nullptr;
}

} // namespace

void GameCameraLink::Follow(Creature* creature, bool snap)
{
    // The camera takes the opposite sense of snap: a snap of true is passed on as false.
    if (GameCamera* camera = SingleGameCamera())
        camera->Follow(creature, !snap, nullptr);
}

void GameCameraLink::PlayBoneCamera(Creature* creature, int32_t index)
{
    GameCamera* camera = SingleGameCamera();
    // The camera is tested first, so without one the creature is not even asked. A null creature,
    // or an index for which it gives no bone camera, leaves the camera as it is.
    BoneCamera* bone = camera && creature ? creature->GetBoneCamera(index) : nullptr;
    if (bone)
        camera->PlayBoneCamera(bone->GetMainInstance());
}

void GameCameraLink::PlayBoneCameraSet(const vyk::String& name)
{
    if (GameCamera* camera = SingleGameCamera())
        camera->PlayBoneCameraSet(camera->GetBoneCameraSet(name));
}

void GameCameraLink::Refollow()
{
    if (GameCamera* camera = SingleGameCamera())
        camera->Refollow();
}

void GameCameraLink::ResumeFollow()
{
    if (GameCamera* camera = SingleGameCamera())
        camera->ResumeFollow();
}

void GameCameraLink::SetShake(int32_t kind, const int32_t words[3])
{
    GameCamera* camera = SingleGameCamera();
    if (!camera)
        return;
    // The words are the shake's values as the animation event gave them, bit for bit.
    CameraShakeInfo shake;
    shake.kind = kind;
    // Copies the bits instead of converting the number: the word 0x3F800000 becomes 1.0f, where a
    // cast would give 1065353216.0f.
    std::memcpy(&shake.amplitude, &words[0], sizeof(float));
    std::memcpy(&shake.parameter2, &words[1], sizeof(float));
    std::memcpy(&shake.duration, &words[2], sizeof(float));
    camera->SetShake(shake);
}

bool GameCameraLink::IsShaking() const
{
    const GameCamera* camera = SingleGameCamera();
    if (!camera)
        return false;
    const CameraShakeInfo& now = camera->GetShake().current;
    // Kind and duration have no say here: a shake whose amplitude and parameter2 are both zero
    // counts as none.
    return now.amplitude != 0.0f || now.parameter2 != 0.0f;
}

bool GameCameraLink::HasSingleView() const
{
    return GetSingleCamView() != nullptr;
}

void GameCameraLink::SpawnGameCamera()
{
    GameCamView* view = GetSingleCamView();
    if (view && !view->GameCameraCreature())
        view->SpawnGameCamera();
}

void GameCameraLink::FollowPlayer(Creature* player)
{
    GameCamView* view = GetSingleCamView();
    GameCamera* camera = view ? view->GetGameCamera() : nullptr;
    if (!camera)
        return;
    camera->SetCurrentSetupByName(vyk::String::FromText("normal"));
    camera->Follow(player, false, nullptr);
    view->SetMode(1);
    // An update of zero seconds, made last so that it runs with the new setup, target and view
    // mode in place while no time passes.
    camera->Update(0.0f);
}

Creature* GameCameraLink::GameCameraCreature() const
{
    GameCamView* view = GetSingleCamView();
    return view ? view->GameCameraCreature() : nullptr;
}

void GameCameraLink::SelectCameraSetup(const char* name)
{
    GameCamView* view = GetSingleCamView();
    if (GameCamera* camera = view ? view->GetGameCamera() : nullptr)
        camera->SetCurrentSetupByName(vyk::String::FromText(name));
}

void GameCameraLink::SetCursorTarget(Creature* cursor)
{
    if (GameCamera* camera = SingleGameCamera())
        camera->SetCursorTarget(cursor);
}

void GameCameraLink::ClearCursorTarget()
{
    if (GameCamera* camera = SingleGameCamera())
        camera->ClearCursorTarget();
}

bool GameCameraLink::GetCameraTransform(vyk::Matrix* out) const
{
    GameCamera* camera = SingleGameCamera();
    // On false nothing is written to out, so the caller must test the result before reading it.
    if (!camera)
        return false;
    *out = camera->GetTransform();
    return true;
}

void GameCameraLink::BeginSuperJumpCamera(const vyk::Vec3& target)
{
    if (GameCamera* camera = SingleGameCamera())
        camera->BeginSuperJumpCamera(target);
}

void GameCameraLink::LandSuperJumpCamera()
{
    if (GameCamera* camera = SingleGameCamera())
        camera->LandSuperJumpCamera();
}

void GameCameraLink::EndSuperJumpCamera()
{
    if (GameCamera* camera = SingleGameCamera())
        camera->EndSuperJumpCamera();
}

bool GameCameraLink::HasTransition() const
{
    const GameCamera* camera = SingleGameCamera();
    return camera && camera->HasTransition();
}

Creature* GameCameraLink::FocusCreature() const
{
    const GameCamera* camera = SingleGameCamera();
    return camera ? camera->GetFocusCreature() : nullptr;
}

void GameCameraLink::FollowWithRunway(Creature* creature, float runway)
{
    GameCamera* camera = SingleGameCamera();
    if (!camera)
        return;
    // Made only once a camera is known to exist, so none is left without a taker. The runway is
    // filled in before the camera receives the transition, and no pointer to it is kept here.
    auto* flight = new RunwayCameraTransition;
    flight->runway = runway;
    camera->FollowCreatureWithTransition(creature, flight);
}

void GameCameraLink::HoldTransform(const vyk::Matrix& transform)
{
    if (GameCamera* camera = SingleGameCamera())
        camera->HoldTransform(transform);
}
