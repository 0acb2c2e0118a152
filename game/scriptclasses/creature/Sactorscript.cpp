#include "game/scriptclasses/creature/Sactorscript.h"

#include "game/ai/lite/LiteActors.h"

void Sactorscript::ForgetBehavior(vyk::Behavior* behavior)
{
    if (behavior == aiBehavior)
        aiBehavior = nullptr;
    if (behavior == retiredBehavior)
        retiredBehavior = nullptr;
    _Sactorscript::ForgetBehavior(behavior);
}

vyk::Sequence* Sactorscript::StartWalkWaypointsLite(scriptwords::NativeSlot<WaypointList> path,
                                                    const vyk::String& moveAnimation)
{
    const WaypointList* points = FinitePoints("WalkWaypointsLite", path);
    if (!points)
        return nullptr;
    WalkWaypointsLiteInitData init;
    init.waypoints = points;
    init.animName = moveAnimation;
    return StartNamed(WalkWaypointsLiteBehavior::kBehaviorName, &init);
}

InConversationLiteInitData Sactorscript::JoinRecord(int32_t value, Creature* partner, Creature* controlling,
                                                    const vyk::String& idle)
{
    conversationController.Set(controlling);
    InConversationLiteInitData init;
    init.partner = partner;
    init.controlling = controlling;
    init.idle = idle;
    init.cinematic = value == 1;
    return init;
}
