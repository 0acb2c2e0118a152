#pragma once

#include "vykScene/creature/Creature.h"
#include "vykSys/containers/Handle.h"
#include "vykSys/containers/RefCountPtr.h"

#include <functional>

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

    // Ordered by the creature's handle, which lives while anyone holds it: a handle held in an ordered set
    // is never taken by another creature, and one whose creature is gone still tells it apart.
    friend bool operator<(const WeakCreature& a, const WeakCreature& b)
    {
        return std::less<const void*>()(a.m_handle.Get(), b.m_handle.Get());
    }

private:
    vyk::RefCountPtr<vyk::Handle<vyk::PhysAnimEntity>> m_handle;
};
