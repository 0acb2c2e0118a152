#pragma once

#include "game/script/classes/Sbasescript.h"
#include "game/script/classes/_Sbasecreaturescript.h"
#include "vykScene/behavior/Behavior.h"
#include "vykScene/creature/CreatureScript.h"

// A script object tied to one creature: it keeps the behaviours its script started on the creature,
// newest first, and hands them the creature's messages. The list holds no references: a behaviour that
// stops tells the script, which forgets it.
class Sbasecreaturescript : public _Sbasecreaturescript, public CreatureScript {
public:
    using BehaviorList = PooledList<vyk::Behavior*>;

    explicit Sbasecreaturescript(vyk::ScriptType* type) : _Sbasecreaturescript(type) {}
    // Ends the thread while this object can still hear its behaviour stop, then drops the list.
    ~Sbasecreaturescript() override;

    // Sets up the creature's lighting before the script's state code runs.
    void StartObject() override;
    // A creature that asked to be processed again on the next state change is subscribed to the
    // per-frame message first.
    void GotoState(int32_t state) override;

    void SetOwnerCreature(Creature* creature) override { m_creature = creature; }
    Creature* GetOwnerCreature() const override { return m_creature; }
    // Each behaviour of the list in turn; true when any of them handled the message.
    bool HandleMsg(vyk::Msg& msg) override;
    // Drops the first entry of the behaviour; the behaviour itself is not touched.
    void ForgetBehavior(vyk::Behavior* behavior) override;
    // Turns the creature's lighting on; world objects' classes decide otherwise.
    virtual void SetupLighting(bool flag);
    // A new behaviour of the kind on the creature, owned by this script and put at the head of the
    // list; null without a creature or when the creator makes none.
    virtual vyk::Behavior* StartBehavior(vyk::BehaviorCreator creator, const void* initData);

    Creature* GetCreatureOf() const { return m_creature; }
    const BehaviorList& Behaviors() const { return m_behaviors; }

    // The point or points the script hands a native that places, sends or turns the creature; null when
    // the slot is empty or a coordinate is not a finite number. The latter is refused with a message
    // naming the creature, its script and the native: the native then does nothing and play goes on.
    const vyk::Vec3* FinitePoint(const char* native, scriptwords::NativeSlot<vyk::Vec3> slot) const;
    const WaypointList* FinitePoints(const char* native, scriptwords::NativeSlot<WaypointList> slot) const;

    // The debug view of what runs a creature: where the world position shows in the view being drawn,
    // the names of the behaviour's chain of sub-behaviours, one a line rising from the point and left of
    // it, then for each behaviour of this script's list ("THREAD n:" before each when there are several)
    // its chain's names in another colour. Nothing when the point is not on the screen.
    void DrawScriptThreads(const vyk::Vec3& position, vyk::Behavior* behavior) const;

protected:
    // The own creature's name for messages; "" without one.
    const char* OwnName() const;
    // The creature of the name as the creature natives find it: its home region's first; null for "".
    Creature* FindNamed(const vyk::String& name) const;
    // StartBehavior with the creator registered under the name; null when none is.
    vyk::Behavior* StartNamed(const char* name, const void* initData);

private:
    void RefusePoint(const char* native, const vyk::Vec3& point) const;

    Creature* m_creature = nullptr;
    BehaviorList m_behaviors;
};
