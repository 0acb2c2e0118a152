/*
 * Lets a script replace its creature with one of another type. LoadAlternateEntity has to run
 * first: it finds the alternate's factory by the name in the script data, and SwapToAlternate
 * spawns from that stored factory before scheduling the old creature's demolition. HandleMsg
 * answers type questions from script data and passes hits to the script's own query.
 */
#include "game/scriptclasses/world/Sswapablescript.h"

#include "game/messages/ZR2Msg.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykSys/log/DebugLog.h"


bool Sswapablescript::HandleMsg(vyk::Msg& msg)
{
    bool handled = false;
    if (auto* type = dynamic_cast<CreatureTypeMsg*>(&msg))
        handled = AnswerCreatureType(*type);
    else if (auto* hit = dynamic_cast<GetHitMsg*>(&msg))
        handled = OnHitQuery(*hit);
    // The inherited handler stands first so that it runs even when handled is already true; with
    // the operands swapped, || would skip it.
    return _Sswapablescript::HandleMsg(msg) || handled;
}

bool Sswapablescript::AnswerCreatureType(CreatureTypeMsg& msg)
{
    if (!DataGrabbable())
        return false;
    msg.type = kGrabbableType;
    return true;
}

bool Sswapablescript::OnHitQuery(GetHitMsg& /*msg*/)
{
    return Invokeonhitquery();
}

vyk::String Sswapablescript::AlternateName() const
{
    return DataAlternateEntityType();
}

void Sswapablescript::ReportMissingAlternate(const vyk::String& name) const
{
    const Creature* creature = GetCreatureOf();
    DebugPrint("%s script : failed to load alternate entity type '%s', which must exist to use alternate model",
               creature ? creature->Name().CText() : "", name.CText());
}

void Sswapablescript::LoadAlternateEntity()
{
    // An empty name leaves m_alternate as it was, while a failed lookup sets it to null and is
    // reported.
    const vyk::String name = AlternateName();
    if (name.IsEmpty())
        return;
    m_alternate = FindCreatureFactory(name);
    if (!m_alternate)
        ReportMissingAlternate(name);
}

void Sswapablescript::SwapToAlternate()
{
    Creature* creature = GetCreatureOf();
    if (!creature)
        return;
    if (m_alternate) {
        const vyk::String& name = m_alternate->GetClassName();
        if (!SpawnCreatureScaled(name, creature->Position(), creature->Rotation(), creature->Scale(), nullptr,
                                 vyk::String()))
            ReportMissingAlternate(name);
    }
    // Runs with or without an alternate; with none loaded the object simply goes away.
    if (vyk::CreatureTick* tick = vyk::CreatureTick::Instance())
        tick->ScheduleCreatureForDemolition(creature);
}
