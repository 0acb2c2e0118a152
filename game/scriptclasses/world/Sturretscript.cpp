/*
 * Starts a TurretTrackBehavior on the target the script holds at the moment of the call and
 * returns its sequence.
 */
#include "game/scriptclasses/world/Sturretscript.h"

#include "game/world/missiles/TurretTrackBehavior.h"

Creature* Sturretscript::Target() const
{
    return DataTarget();
}

vyk::Sequence* Sturretscript::TrackTarget(vyk::ScriptObject* /*owner*/)
{
    const TurretTrackBehavior::InitData record{Target()};
    return StartBehavior(vyk::CreateBehaviorOf<TurretTrackBehavior>, &record);
}
