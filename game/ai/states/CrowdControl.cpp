#include "game/ai/states/CrowdControl.h"

void CrowdControl::AddCreature(Creature* creature)
{
    CrowdControl* crowd = Instance();
    if (!crowd || !creature || crowd->IndexOf(creature) >= 0)
        return;
    crowd->m_members.Add(WeakCreature(creature));
}

void CrowdControl::RemoveCreature(Creature* creature)
{
    CrowdControl* crowd = Instance();
    if (!crowd || !creature)
        return;
    // Members that went without leaving (their handles read null) go too.
    for (int32_t i = crowd->m_members.Count() - 1; i >= 0; --i) {
        Creature* member = crowd->m_members[i].Get();
        if (!member || member == creature)
            crowd->m_members.RemoveAt(i);
    }
}

bool CrowdControl::Contains(const Creature* creature) const
{
    return creature && IndexOf(creature) >= 0;
}

int32_t CrowdControl::IndexOf(const Creature* creature) const
{
    for (int32_t i = 0; i < m_members.Count(); ++i)
        if (m_members[i].Get() == creature)
            return i;
    return -1;
}
