/*
 * Takes entries out of the creature list without upsetting walks in progress: Remove and PopFront
 * go through Erase, which first steps each open walk off the node that is about to go.
 */
#include "vykScene/creature/CreatureList.h"

bool CreatureList::Contains(const Creature* creature) const
{
    for (const Creature* entry : m_entries) {
        if (entry == creature)
            return true;
    }
    return false;
}

bool CreatureList::Remove(const Creature* creature)
{
    bool removed = false;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (*it != creature) {
            ++it;
            continue;
        }
        it = Erase(it);
        removed = true;
    }
    return removed;
}

Creature* CreatureList::PopFront()
{
    Creature* creature = m_entries.Front();
    Erase(m_entries.begin());
    return creature;
}

vyk::List<Creature*>::iterator CreatureList::Erase(vyk::List<Creature*>::iterator position)
{
    // Taken before the erase, while the node still links to its successor.
    auto next = position;
    ++next;
    for (Walk* walk = m_walks; walk; walk = walk->outer) {
        if (walk->next == position)
            walk->next = next;
    }
    return m_entries.Erase(position);
}

void CreatureList::Clear()
{
    // A visitor may clear the list it is being called from; its walk then finds the end and stops.
    for (Walk* walk = m_walks; walk; walk = walk->outer)
        walk->next = m_entries.end();
    m_entries.Clear();
}
