#include "game/scriptclasses/world/Sturretscript.h"

#include "game/script/binding/ScriptEvents.h"
#include "game/world/missiles/TurretTrackBehavior.h"

Creature* Sturretscript::Target() const
{
    const uint8_t* slot = scriptbind::MemberSlot(*this, kTargetMember);
    return slot ? vyk::LoadScriptPointer<Creature>(slot) : nullptr;
}

vyk::Sequence* Sturretscript::TrackTarget(vyk::ScriptObject* /*owner*/)
{
    const TurretTrackBehavior::InitData record{Target()};
    return StartBehavior(vyk::CreateBehaviorOf<TurretTrackBehavior>, &record);
}
