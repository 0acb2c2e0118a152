#pragma once

#include "vykScene/creature/WeakCreature.h"
#include "vykSys/containers/Array.h"
#include "vykSys/memory/Service.h"

#include <cstdint>

class Creature;

// The AI creatures that move among each other: each top-level behaviour enters its creature when it starts
// and takes it out when it goes. Every quarter second the spacing pass asks each member where it walks;
// of two walkers that would come within 60 units of each other in the next quarter second, the one farther
// from its goal holds (speed factor 0) and every other walker walks on (1). The static operations do
// nothing while the registry does not exist.
class CrowdControl : public vyk::Service<CrowdControl, vyk::AllocKind::Game, "CrowdControl"> {
public:
    // Enters the creature once; a creature already entered stays where it is.
    static void AddCreature(Creature* creature);
    static void RemoveCreature(Creature* creature);

    // Counts the frame time and runs the spacing pass once a quarter second has gone by.
    static void Update(float dt);

    static constexpr float kPassInterval = 0.25f;
    static constexpr float kPersonalSpace = 60.0f;

    bool Contains(const Creature* creature) const;
    int32_t Count() const { return m_members.Count(); }
    // The member at the index, null when it has gone.
    Creature* Member(int32_t index) const { return m_members[index].Get(); }

private:
    int32_t IndexOf(const Creature* creature) const;
    void SpacingPass();

    float m_sincePass = 0.0f;

    vyk::Array<WeakCreature> m_members{vyk::AllocKind::Game};
};
