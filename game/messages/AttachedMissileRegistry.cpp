/*
 * Keeps one entry for each missile, keyed by its pointer, and clears the entries of a target that
 * goes. Attach makes or retargets an entry; ReleaseTarget walks the map, erases the matches and
 * tells each missile still alive to let go.
 */
#include "game/messages/AttachedMissileRegistry.h"

void AttachedMissileRegistry::Attach(Creature* missile, Creature* target)
{
    AttachedMissileRegistry* registry = Instance();
    if (!registry || !missile)
        return;
    Entry& entry = registry->m_entries[missile];
    entry.missile.Set(missile);
    entry.target = target;
}

void AttachedMissileRegistry::ReleaseTarget(Creature* creature)
{
    AttachedMissileRegistry* registry = Instance();
    if (!registry || !creature)
        return;
    auto& entries = registry->m_entries;
    for (auto at = entries.begin(); at != entries.end();) {
        if (at->second.target != creature) {
            ++at;
            continue;
        }
        Creature* missile = at->second.missile.Get();
        // Erased before the missile hears of it: a missile that lets go may attach again or go itself.
        at = entries.Erase(at);
        // The entry is gone even when the missile no longer lives or its behaviour is not an
        // AttachedMissile; then nobody is told.
        if (auto* behavior = missile ? dynamic_cast<AttachedMissile*>(missile->TopBehavior()) : nullptr)
            behavior->ReleaseAttachment();
    }
}

Creature* AttachedMissileRegistry::TargetOf(const Creature* missile) const
{
    auto found = m_entries.Find(const_cast<Creature*>(missile));
    return found == m_entries.end() ? nullptr : found->second.target;
}
