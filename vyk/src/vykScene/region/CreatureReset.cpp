#include "vykScene/region/CreatureReset.h"

#include "vykScene/creature/CreatureTick.h"
#include "vykScene/hook/GameSpecificSceneBase.h"

namespace vyk {

void OnResetCreaturesFlagChanged(int32_t value, uint32_t)
{
    CreatureTick* tick = CreatureTick::Instance();
    if (value != 0 && tick)
        tick->RequestReset();
}

void PerformPendingCreatureReset()
{
    CreatureTick* tick = CreatureTick::Instance();
    if (!tick || !tick->TakeResetRequest())
        return;
    if (GameSpecificSceneBase* hook = GameSpecificSceneBase::Instance())
        hook->EmptyUIStack();
    if (GameSpecificBase* hook = GameSpecificBase::Instance())
        hook->ResetAllCreatures();
}

} // namespace vyk
