/*
 * Holds an entity's animation at a chosen point instead of playing it; Init ends at fraction 0.
 */
#include "game/ui/component/AnimTimeSettable.h"

#include "game/ui/component/LiteAnimation.h"
#include "vykAnim/runtime/AnimLiteInst.h"

void AnimTimeSettable::Reset()
{
    SetAnimTime(0.0f);
}

void AnimTimeSettable::SetAnimTime(float fraction)
{
    SetEntityAnimTime(Entity(), fraction);
}

void SetEntityAnimTime(Creature* entity, float fraction)
{
    // With a 2-second reel, fraction 0.25 poses it at 0.5 seconds.
    if (vyk::AnimLiteInst* instance = LiteAnimationOf(entity))
        PoseLiteAnimationAt(*instance, fraction * LiteAnimationLength(*instance));
}

void AnimTimeSettable::Init(const InitArgs& args)
{
    Component::Init(args);
    Reset();
}
