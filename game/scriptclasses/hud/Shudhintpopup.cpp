/*
 * Passes the hints held by script objects to the popup that is the top behaviour of the script's
 * own creature, found afresh for each call. Without such a popup, pushing, removing and clearing
 * have no effect and the running test answers false.
 */
#include "game/scriptclasses/hud/Shudhintpopup.h"

#include "game/hud/HUDHintPopup.h"
#include "game/scriptclasses/hud/Shudhint.h"
#include "vykScene/creature/Creature.h"
#include "vykSys/log/DebugLog.h"

HUDHintPopup* Shudhintpopup::GetPopup() const
{
    Creature* creature = GetCreatureOf();
    return creature ? dynamic_cast<HUDHintPopup*>(creature->TopBehavior()) : nullptr;
}

void Shudhintpopup::PushHint(Shudhint* h)
{
    if (!h) {
        DebugPrint("HUDHintPopup.PushHint(HUDHint hint): hint == Null\n");
        return;
    }
    if (HUDHintPopup* popup = GetPopup())
        popup->PushHint(h->GetHint());
}

void Shudhintpopup::RemoveHint(Shudhint* h)
{
    if (!h) {
        DebugPrint("HUDHintPopup.RemoveHint(HUDHint hint): hint == Null\n");
        return;
    }
    if (HUDHintPopup* popup = GetPopup())
        popup->RemoveHint(h->GetHint());
}

void Shudhintpopup::ClearHints()
{
    if (HUDHintPopup* popup = GetPopup())
        popup->Clear();
}

bool Shudhintpopup::IsPopupRunning()
{
    HUDHintPopup* popup = GetPopup();
    return popup && popup->IsRunning();
}
