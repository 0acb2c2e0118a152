#pragma once

#include "vykScene/message/CreatureMsgs.h"
#include "vykScene/message/Msg.h"
#include "vykSys/memory/Allocator.h"
#include "vykSys/text/String.h"
#include "vykSys/time/Sequence.h"

#include <cstdint>

namespace vyk {

class Behavior;

// What the behaviour framework asks of the creature its behaviours act on: taking a new top-level
// behaviour, which deletes the creature's previous chain, and the class data behaviours start with.
class BehaviorHost {
public:
    virtual void SetTopBehavior(Behavior* behavior) = 0;
    // The tune data of the creature's class.
    virtual const void* GetClassData() const = 0;

protected:
    ~BehaviorHost() = default;
};

// The object that started a behaviour and keeps track of it (a creature script): told when the behaviour
// stops, before it is deleted.
class BehaviorOwner {
public:
    virtual void ForgetBehavior(Behavior* behavior) = 0;

protected:
    ~BehaviorOwner() = default;
};

// One link of a creature's chain of behaviours. A behaviour owns at most one sub-behaviour, which may own
// its own; the innermost runs the creature's current action. Chains are deleted innermost first, so a
// behaviour that still has a sub-behaviour when it is destroyed is a fault its destructor reports. Init
// data is a record of the behaviour class's own layout, passed through untyped.
class Behavior : public Sequence {
public:
    Behavior() = default;
    Behavior(const Behavior&) = delete;
    Behavior& operator=(const Behavior&) = delete;

    // Tells the owner the behaviour is done, then deletes it with its chain. Only for a behaviour with an
    // owner: without one the call is refused and nothing is deleted.
    void Stop() override;
    bool IsRunning() override { return !m_finished; }
    // Behaviours do their per-frame work in their ProcessMsg handler.
    void Update(uintptr_t) override {}
    ~Behavior() override;

    virtual void Finish() { m_finished = true; }
    // Deletes the current sub-behaviour chain, then makes the behaviour the sub-behaviour and, when it is
    // not null, gives it this behaviour's creature, inits and starts it.
    virtual void SetSubBehavior(Behavior* behavior, const void* initData);
    // A new behaviour of the kind, made the sub-behaviour as SetSubBehavior does.
    virtual void ChangeSubBehavior(BehaviorCreator creator, const void* initData);
    // True when the message was handled.
    virtual bool HandleMsg(Msg& msg) = 0;
    virtual Behavior* SubBehavior() { return m_subBehavior; }
    // The sub-behaviour, as the creature's message walks read it.
    virtual Behavior* GetSubBehavior() { return m_subBehavior; }
    // True as well when there is no sub-behaviour.
    virtual bool IsSubBehaviorFinished();
    virtual bool IsFinished() { return m_finished; }
    virtual bool IsSubBehaviorOfKind(BehaviorCreator creator);
    // The bytes of this behaviour object and of its chain below it. A class with members of its own
    // reports its own size.
    virtual int32_t ChainSize();
    virtual int32_t SubChainSize();
    virtual String Name();
    virtual void SetCreature(BehaviorHost* creature) { m_creature = creature; }
    virtual void SetOwner(BehaviorOwner* owner) { m_owner = owner; }
    virtual void Start(const void* /*initData*/, const void* /*classData*/) {}
    virtual void Init(const void* /*initData*/) {}
    // The dispatch of a top-level behaviour that routes messages itself, called in place of the creature's
    // chain walk when the creature asks for it.
    virtual bool DispatchMsg(Msg&) { return false; }
    virtual void SetKind(BehaviorCreator creator) { m_kind = creator; }
    virtual BehaviorCreator Kind() { return m_kind; }
    // The class's own creator where a class overrides it, whatever created the behaviour.
    virtual BehaviorCreator ClassKind() { return m_kind; }
    // A hook no class overrides; it keeps the place of the operations that follow.
    virtual void SpareHook() {}

    BehaviorHost* GetCreature() const { return m_creature; }
    BehaviorOwner* GetOwner() const { return m_owner; }

private:
    bool m_finished = false;
    BehaviorCreator m_kind = nullptr;
    // Null for a top-level behaviour and for sub-behaviours.
    BehaviorOwner* m_owner = nullptr;
    BehaviorHost* m_creature = nullptr;
    Behavior* m_subBehavior = nullptr;

    friend void DeleteBehaviorChain(Behavior*& behavior);
};

// Makes a behaviour of the kind and starts it on the creature, in this order: the creator's new behaviour
// becomes the creature's top-level one when the owner is null (deleting the previous chain); then it gets
// the creature, the owner, the kind, Init with the init data and Start with the init data and the
// creature's class data. Returns the behaviour; null when the creator made none.
Behavior* CreateBehavior(BehaviorHost* creature, BehaviorCreator creator, const void* initData,
                         BehaviorOwner* owner);

// Deletes the behaviour and its whole chain, innermost first, clearing each parent's link on the way
// back, and sets the pointer to null. Nothing for a null pointer.
void DeleteBehaviorChain(Behavior*& behavior);

// A behaviour's creator: allocates a new T with the kind "Behaviors".
template <class T>
Behavior* CreateBehaviorOf()
{
    return new (AllocKind::Behaviors) T;
}

} // namespace vyk
