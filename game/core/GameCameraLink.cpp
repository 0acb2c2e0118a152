#include "game/core/GameCameraLink.h"

#include "game/camera/GameCamera.h"
#include "game/camera/view/CamView.h"
#include "game/camera/view/CamViewManager.h"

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
    camera->Follow(player, true, nullptr);
    view->SetMode(1);
    camera->Update(0.0f);
}

Creature* GameCameraLink::GameCameraCreature() const
{
    GameCamView* view = GetSingleCamView();
    return view ? view->GameCameraCreature() : nullptr;
}
