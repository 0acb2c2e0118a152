/*
 * Makes a creature block the way and plays its open and close animations through a behaviour.
 * Lighting setup marks it as a blocker, and the next process message to get past the base class
 * refreshes planning around it.
 */
#include "game/scriptclasses/world/Sanimblockablescript.h"

#include "game/world/blockers/AnimBlockableBehavior.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykSys/log/DebugLog.h"

// The flag is ignored: either value adds the blocker category.
void Sanimblockablescript::SetupLighting(bool /*flag*/)
{
    m_blocking = true;
    if (Creature* creature = GetCreatureOf())
        vyk::AddCollisionFlags(creature, kBlockerCategory, 0);
}

bool Sanimblockablescript::HandleMsg(vyk::Msg& msg)
{
    if (Szr2creaturescript::HandleMsg(msg))
        return true;
    if (!dynamic_cast<vyk::ProcessMsg*>(&msg))
        return false;
    if (m_blocking) {
        // Cleared first, so each setup leads to one refresh.
        m_blocking = false;
        if (const Creature* creature = GetCreatureOf())
            AnimBlockableBehavior::RefreshPlanning(*creature);
    }
    return true;
}

vyk::Sequence* Sanimblockablescript::PlayAnimation(vyk::ScriptObject* /*owner*/, const vyk::String& name,
                                                   int32_t /*loops*/)
{
    // Only the two known names start a behaviour; any other is logged and returns null, so callers
    // must expect no sequence.
    const bool closing = name == AnimBlockableBehavior::kCloseAnimation;
    if (!closing && name != AnimBlockableBehavior::kOpenAnimation) {
        DebugPrint("Anim blockable script only supports animations 'open' and 'close' at the moment,\n %s%s\n",
                   "but is being called with animation", name.CText());
        return nullptr;
    }
    // The record lives only until this method returns.
    const AnimBlockableInitData record{closing};
    return StartBehavior(vyk::CreateBehaviorOf<AnimBlockableBehavior>, &record);
}

void Sanimblockablescript::StartAnimation(const vyk::String& /*stateName*/)
{
    DebugPrint("start animation not supported in this script, use play animation instead");
}
