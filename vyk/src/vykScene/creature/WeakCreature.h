#pragma once

#include "vykScene/creature/Creature.h"
#include "vykSys/containers/Handle.h"
#include "vykSys/containers/RefCountPtr.h"

// A creature held without keeping it: it reads null once the creature is deleted, so that its holder never
// touches a creature that the level's teardown or a script took away.
class WeakCreature {
public:
    WeakCreature() = default;
    explicit WeakCreature(Creature* creature) { Set(creature); }

    void Set(Creature* creature) { m_handle = creature ? creature->GetHandle() : nullptr; }
    Creature* Get() const { return m_handle ? static_cast<Creature*>(m_handle->Get()) : nullptr; }
    operator Creature*() const { return Get(); }
    Creature* operator->() const { return Get(); }

private:
    vyk::RefCountPtr<vyk::Handle<vyk::PhysAnimEntity>> m_handle;
};
