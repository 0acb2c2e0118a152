#include "vykScene/region/CreatureReset.h"

#include "vykScene/hook/GameSpecificSceneBase.h"

namespace vyk {

namespace {
bool g_resetRequested = false;
}

void OnResetCreaturesFlagChanged(int32_t value, uint32_t)
{
    if (value != 0)
        g_resetRequested = true;
}

void PerformPendingCreatureReset()
{
    if (!g_resetRequested)
        return;
    g_resetRequested = false;
    if (GameSpecificSceneBase* hook = GameSpecificSceneBase::Instance())
        hook->EmptyUIStack();
    if (GameSpecificBase* hook = GameSpecificBase::Instance())
        hook->ResetAllCreatures();
}

} // namespace vyk
