#include "game/scriptclasses/world/Sturretscript.h"

#include "game/world/missiles/TurretTrackBehavior.h"
#include "vykScript/core/ScriptManager.h"

#include <cstring>

Creature* Sturretscript::Target() const
{
    const vyk::ScriptManager* scripts = vyk::ScriptManager::Instance();
    const int32_t key = scripts ? scripts->Names().Find(kTargetMember, uint32_t(std::strlen(kTargetMember))) : -1;
    uint32_t offset = 0;
    if (key < 0 || !Data() || !FindDataOffset(uint16_t(key), offset))
        return nullptr;
    return vyk::LoadScriptPointer<Creature>(Data() + offset);
}

vyk::Sequence* Sturretscript::TrackTarget(vyk::ScriptObject* /*owner*/)
{
    const TurretTrackBehavior::InitData record{Target()};
    return StartBehavior(vyk::CreateBehaviorOf<TurretTrackBehavior>, &record);
}
