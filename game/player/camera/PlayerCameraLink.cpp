#include "game/player/camera/PlayerCameraLink.h"

#include "game/input/Input.h"

namespace {

PlayerCameraLink* g_link = nullptr;

} // namespace

PlayerCameraLink* PlayerCameraLink::Get()
{
    static StandInCameraLink standIn;
    return g_link ? g_link : &standIn;
}

void PlayerCameraLink::Set(PlayerCameraLink* link)
{
    g_link = link;
}

void StandInCameraLink::FollowPlayer(Creature*)
{
    Input::SetEnabled(true);
}
