#include "vykApp/frame/GameSpecificBase.h"

bool GameSpecificBase::MapCommonInput(vyk::ChannelMap&, vyk::Gamepad&)
{
    return false;
}
