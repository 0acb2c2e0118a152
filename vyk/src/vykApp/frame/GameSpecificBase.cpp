#include "vykApp/frame/GameSpecificBase.h"

namespace {

GameSpecificBase* g_hook = nullptr;

} // namespace

GameSpecificBase::GameSpecificBase()
{
    g_hook = this;
}

GameSpecificBase::~GameSpecificBase()
{
    if (g_hook == this)
        g_hook = nullptr;
}

GameSpecificBase* GameSpecificBase::Instance()
{
    return g_hook;
}

bool GameSpecificBase::MapCommonInput(vyk::ChannelMap&, vyk::Gamepad&)
{
    return false;
}
