/*
 * Maintains the watch list that the gate reads through DetectedCreatures. Names from the script
 * are resolved with the home region of this script's creature, and entries stay sorted by creature
 * address, so a duplicate shows up right at the insertion point.
 */
#include "game/scriptclasses/world/Swardgatebasescript.h"

#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykSys/log/DebugLog.h"

#include <functional>

vyk::Array<Creature*> Swardgatebasescript::DetectedCreatures() const
{
    vyk::Array<Creature*> live(vyk::AllocKind::ScriptInst);
    for (const WeakCreature& entry : m_detected)
        if (Creature* creature = entry.Get())
            live.Add(creature);
    return live;
}

void Swardgatebasescript::DropDeleted()
{
    // Walks backwards because RemoveAt shifts later entries down; a forward walk would skip the
    // one after each removal.
    for (int32_t i = m_detected.Count() - 1; i >= 0; --i)
        if (!m_detected[i].Get())
            m_detected.RemoveAt(i);
}

void Swardgatebasescript::AddDetectedVampire(const vyk::String& name)
{
    const Creature* self = GetCreatureOf();
    const vyk::CreatureTick* tick = vyk::CreatureTick::Instance();
    Creature* found = tick && self ? tick->FindCreatureByName(name, self->HomeRegion()) : nullptr;
    if (!found) {
        DebugPrint("%s : AddDetectedVampire('%s') failed\n", self ? self->Name().CText() : "", name.CText());
        return;
    }
    // A dead entry reads as null and would break the address order the search below relies on.
    DropDeleted();
    int32_t at = 0;
    // With entries at 0x100 and 0x300, a creature at 0x200 stops at index 1 and goes in there.
    // std::less orders unrelated pointers, which a plain < does not promise.
    while (at < m_detected.Count() && std::less<const Creature*>()(m_detected[at].Get(), found))
        ++at;
    if (at < m_detected.Count() && m_detected[at].Get() == found)
        return;
    WeakCreature entry;
    entry.Set(found);
    m_detected.Insert(at, entry);
}

void Swardgatebasescript::RemoveDetectedVampire(const vyk::String& name)
{
    if (name.IsEmpty())
        return;
    const Creature* self = GetCreatureOf();
    const vyk::CreatureTick* tick = vyk::CreatureTick::Instance();
    const Creature* named = tick && self ? tick->FindCreatureByName(name, self->HomeRegion()) : nullptr;
    // When the name finds nobody, named is null and just the dead entries go.
    for (int32_t i = m_detected.Count() - 1; i >= 0; --i)
        if (!m_detected[i].Get() || m_detected[i].Get() == named)
            m_detected.RemoveAt(i);
}
