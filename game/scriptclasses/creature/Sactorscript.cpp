/*
 * Gives actor scripts their look control, waypoint walking and conversation records. Looking is
 * split in two: the mode and timer are in the ActorStateData record, the target in lookTarget,
 * which LookAtFor sets and UpdateLook reads.
 */
#include "game/scriptclasses/creature/Sactorscript.h"

#include "game/ai/actor/Actor.h"
#include "game/ai/lite/LiteActors.h"

#include <cfloat>

void Sactorscript::ForgetBehavior(vyk::Behavior* behavior)
{
    // Drops both references before the base forgets the behaviour, so neither is left pointing at
    // it.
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
    // Value 1 marks a cinematic; it is the value Scinematicscript::Join sends.
    init.cinematic = value == 1;
    return init;
}

void Sactorscript::UpdateLook(ActorStateData& record, Creature& creature, float dt)
{
    // Without a look handle, or in mode kLookNone, nothing is updated.
    if (!record.lookHandle)
        return;
    if (record.lookMode == ActorStateData::kLookAtTarget)
        Actor::UpdateLookAtTarget(record, creature, lookTarget.Get(), dt);
    else if (record.lookMode == ActorStateData::kLookAround)
        Actor::UpdateLookAround(record, creature, dt);
}

void Sactorscript::StopLookingOn(ActorStateData* record)
{
    if (record)
        Actor::SetLookMode(*record, ActorStateData::kLookNone);
}

void Sactorscript::LookAtFor(ActorStateData* record, Creature* target, float seconds)
{
    if (!record || !target)
        return;
    lookTarget.Set(target);
    // Zero or less means no practical time limit: FLT_MAX seconds will not run out.
    record->lookTimer = seconds > 0.0f ? seconds : FLT_MAX;
    Actor::SetLookMode(*record, ActorStateData::kLookAtTarget);
}

void Sactorscript::SetLookAngleOn(ActorStateData* record, float degrees)
{
    // The script's degrees become radians here; 90 gives about 1.571.
    if (record)
        Actor::SetLookAngle(*record, degrees * Actor::kRadiansPerDegree);
}
