/*
 * Builds the answer to GetWaypointsMsg by walking the script's data for members of one native type
 * and copying their points into a caller's array, which the answer then points into.
 */
#include "game/scriptclasses/creature/ScriptWaypoints.h"

#include "game/script/natives/ValueTypes.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykScript/core/ScriptManager.h"
#include "vykScript/runtime/ScriptDataCursor.h"

void CollectScriptWaypoints(const vyk::ScriptObject& script, const Creature* creature, vyk::Array<vyk::Vec3>& points)
{
    if (creature)
        points.Add(creature->Position());
    static constexpr char kWaypointsType[] = "waypoints";
    const vyk::ScriptManager* scripts = vyk::ScriptManager::Instance();
    const int32_t key = scripts ? scripts->Names().Find(kWaypointsType, uint32_t(sizeof kWaypointsType - 1)) : -1;
    // The creature's position is already in the array here, so a script without such data still
    // offers one point.
    if (key < 0 || !script.Data())
        return;
    vyk::ScriptTypeDesc waypointsType;
    waypointsType.SetNativeType(vyk::ScriptName{uint16_t(key), uint16_t(key)});
    for (vyk::ScriptDataIterator member(&script, waypointsType); !member.Done(); member.Cursor().Next(), member.Next())
        if (const auto* block = vyk::LoadScriptPointer<WaypointList>(script.Data() + member->offset))
            for (uint32_t i = 0; i < block->count; ++i)
                points.Add(block->points[i]);
}

void AnswerScriptWaypoints(vyk::GetWaypointsMsg& answer, const vyk::ScriptObject& script, const Creature* creature,
                           vyk::Array<vyk::Vec3>& cache)
{
    // Emptiness is the only sign of an unfilled cache, so a collection that found nothing is
    // repeated at the next message.
    if (cache.IsEmpty())
        CollectScriptWaypoints(script, creature, cache);
    answer.count = cache.Count();
    // The answer borrows the cache's storage: the cache must outlive the answer and stay unchanged
    // while it is read.
    answer.points = cache.IsEmpty() ? nullptr : cache.begin();
}
