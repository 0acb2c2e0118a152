#pragma once

#include "vykScene/creature/WeakCreature.h"
#include "vykSys/containers/Array.h"
#include "vykSys/memory/Service.h"

#include <cstdint>

class Creature;

// The AI creatures that move among each other: each top-level behaviour enters its creature when it starts
// and takes it out when it goes. The crowd's spacing pass walks the members each frame. The static
// operations do nothing while the registry does not exist.
class CrowdControl : public vyk::Service<CrowdControl, vyk::AllocKind::Game, "CrowdControl"> {
public:
    // Enters the creature once; a creature already entered stays where it is.
    static void AddCreature(Creature* creature);
    static void RemoveCreature(Creature* creature);

    bool Contains(const Creature* creature) const;
    int32_t Count() const { return m_members.Count(); }
    // The member at the index, null when it has gone.
    Creature* Member(int32_t index) const { return m_members[index].Get(); }

private:
    int32_t IndexOf(const Creature* creature) const;

    vyk::Array<WeakCreature> m_members{vyk::AllocKind::Game};
};
