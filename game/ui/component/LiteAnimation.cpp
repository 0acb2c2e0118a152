/*
 * Finds an entity's light-weight animation instance, reads its reel length and poses it at a time,
 * for components that drive the time themselves.
 */
#include "game/ui/component/LiteAnimation.h"

#include "vykAnim/reel/AnimReel.h"
#include "vykAnim/runtime/AnimLiteInst.h"
#include "vykScene/creature/Creature.h"

vyk::AnimLiteInst* LiteAnimationOf(Creature* entity)
{
    auto* instance = entity ? dynamic_cast<vyk::AnimLiteInst*>(entity->GetAnimationInst()) : nullptr;
    // Callers read the reel's length straight afterwards, and without a reel that length is 0.
    if (instance && !instance->GetReel())
        instance->RequestState(0, nullptr, 0);
    return instance;
}

float LiteAnimationLength(const vyk::AnimLiteInst& instance)
{
    const vyk::AnimReel* reel = instance.GetReel();
    return reel ? reel->GetDuration() : 0.0f;
}

void PoseLiteAnimationAt(vyk::AnimLiteInst& instance, float time)
{
    instance.SetReelTime(time);
    instance.SetWorldMatrix(nullptr);
    instance.ReapplyPose();
}
