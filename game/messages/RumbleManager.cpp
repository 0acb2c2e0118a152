#include "game/messages/RumbleManager.h"

#include "vykSys/log/DebugLog.h"

namespace {

RumbleManager* installed = nullptr;

} // namespace

void RumbleManager::PlayEffect(const vyk::String& name)
{
    DebugPrint("RumbleManager: unknown rumble effect '%s'\n", name.CText());
}

void RumbleManager::StopEffect(const vyk::String& name)
{
    DebugPrint("RumbleManager: unknown rumble effect '%s'\n", name.CText());
}

RumbleManager& RumbleManager::Instance()
{
    static RumbleManager defaultManager;
    return installed ? *installed : defaultManager;
}

void RumbleManager::SetInstance(RumbleManager* manager)
{
    installed = manager;
}
