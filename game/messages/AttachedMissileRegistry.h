#pragma once

#include "vykScene/creature/WeakCreature.h"
#include "vykSys/containers/Map.h"
#include "vykSys/memory/Service.h"

class Creature;

// What the behaviour of a missile that can stick in a creature does when that creature goes: it lets go.
class AttachedMissile {
public:
    virtual ~AttachedMissile() = default;

    virtual void ReleaseAttachment() = 0;
};

// The missiles stuck in creatures, each with the creature it is stuck in (or none), so that a creature that
// goes lets every missile in it go first. It lives from the game's start-up registrations to its destroy;
// the static operations do nothing outside that span.
class AttachedMissileRegistry
    : public vyk::Service<AttachedMissileRegistry, vyk::AllocKind::Game, "AttachedMissileRegistry"> {
public:
    // Enters the missile with its target, or gives it the new target when it is entered already.
    static void Attach(Creature* missile, Creature* target);
    // Every missile stuck in the creature, in key order, has its behaviour let go and leaves the registry.
    // The creature top-level behaviours call it as they go.
    static void ReleaseTarget(Creature* creature);

    // The target the missile is entered with; null when it has none or is not entered.
    Creature* TargetOf(const Creature* missile) const;
    bool Contains(const Creature* missile) const { return m_entries.Contains(const_cast<Creature*>(missile)); }
    int32_t Count() const { return m_entries.Count(); }

private:
    struct Entry {
        // The missile, which may go before its entry: its behaviour is reached only while it lives.
        WeakCreature missile;
        // Only compared, never followed.
        Creature* target = nullptr;
    };
    vyk::Map<Creature*, Entry> m_entries;
};
