#pragma once

// The script value types that gather and move creatures: "CreatureList" (creatures), "CreatureGroup"
// (creature script objects) and "CreatureController", which moves the creature of a creature script
// object at once or over time through the three movement sequences. Everything is held by weak handle: a
// creature or script object deleted meanwhile reads null, and a move whose creature went ends.

#include "game/script/binding/ScriptWords.h"
#include "game/script/natives/ValueTypes.h"
#include "vykScene/creature/WeakCreature.h"
#include "vykScript/runtime/NativeType.h"
#include "vykScript/runtime/ScriptObject.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/Quat.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/time/Sequence.h"

#include <cstdint>

class Sbasecreaturescript;

class CreatureListValue {
public:
    vyk::Array<WeakCreature> items{vyk::AllocKind::Game};
};

class CreatureGroupValue {
public:
    // Appends the object's handle; nothing for null.
    void Add(vyk::ScriptObject* object);

    vyk::Array<vyk::RefCountPtr<vyk::ScriptHandle>> items{vyk::AllocKind::Game};
};

// The owned lists: a variable's slot holds its block. Constants are not kept, and a list assigned into a
// variable whose slot is still empty leaves it empty.
template <typename V>
class CreatureCollectionType : public UnkeptConstantsType {
public:
    using Slot = scriptwords::NativeSlot<V>;
    using UnkeptConstantsType::UnkeptConstantsType;

    void CreateValue(vyk::ScriptWord* slot, vyk::ScriptWord /*source*/) override
    {
        vyk::StoreScriptWord(slot, vyk::ScriptWord(new (vyk::AllocKind::Game) V));
    }
    void DestroyValue(vyk::ScriptWord* slot) override { DestroyOwnedValue<V>(slot); }
    // A null source empties the list; another list is copied, entry by entry.
    void AssignValue(vyk::ScriptWord* slot, vyk::ScriptWord source) override
    {
        V* held = vyk::LoadScriptPointer<V>(slot);
        const V* from = reinterpret_cast<const V*>(source);
        if (!held || held == from)
            return;
        if (!from) {
            held->items.Clear();
            return;
        }
        held->items = from->items;
    }

    static int32_t Count(Slot self) { return self.Value() ? self.Value()->items.Count() : 0; }
};

class NTcreaturelist final : public CreatureCollectionType<CreatureListValue> {
public:
    NTcreaturelist() : CreatureCollectionType("CreatureList") {}

    bool BindNatives(vyk::ScriptType* type) override;

    // Null outside the list or for a creature that has gone.
    static scriptwords::Reference<Creature> Get(Slot self, int32_t index);
};

class NTcreaturegroup final : public CreatureCollectionType<CreatureGroupValue> {
public:
    NTcreaturegroup() : CreatureCollectionType("CreatureGroup") {}

    bool BindNatives(vyk::ScriptType* type) override;

    // Null outside the group or for an object that has gone.
    static vyk::ScriptObject* Get(Slot self, int32_t index);
};

// The rules every move of a controller keeps. The game may refuse to move a creature that collides with
// the world (its hook's controller checks): one whose model has collision geometry, unless it is
// "m_crate", is left where it is and says so over itself.
bool ControllerMayMove(Creature* creature);

// A move over time: progress runs from 0 to 1 at its rate (per second), and the move ends at 1 or once its
// creature has gone. A refused step leaves the creature but the move still ends on time.
class CreatureMoveSequence : public vyk::Sequence {
public:
    static void* operator new(size_t size) { return vyk::Alloc(size, vyk::AllocKind::Game); }
    static void operator delete(void* block) { vyk::Free(block); }

    void Stop() override { delete this; }
    bool IsRunning() override { return m_running && m_creature.Get(); }
    // The argument is the frame time in seconds, as float bits.
    void Update(uintptr_t argument) override;

    float Progress() const { return m_progress; }
    float Rate() const { return m_rate; }

protected:
    CreatureMoveSequence(Creature* creature, float rate) : m_creature(creature), m_rate(rate) {}
    // One step at the new progress, clamped to 1, for a creature that is there.
    virtual void Step(Creature& creature, float progress) = 0;

    WeakCreature m_creature;
    float m_rate;
    float m_progress = 0.0f;
    bool m_running = true;
};

// Straight from the creature's position to that plus the offset; the end is reached exactly.
class TranslateSequence final : public CreatureMoveSequence {
public:
    TranslateSequence(Creature* creature, const vyk::Vec3& offset, float rate);

    const vyk::Vec3& End() const { return m_end; }

private:
    void Step(Creature& creature, float progress) override;

    vyk::Vec3 m_start;
    vyk::Vec3 m_end;
};

// A turn by the angle (radians) about a unit axis, after the creature's orientation when made.
class RotateAxisSequence : public CreatureMoveSequence {
public:
    RotateAxisSequence(Creature* creature, const vyk::Vec3& axis, float angle, float rate);

protected:
    void Step(Creature& creature, float progress) override;

    vyk::Quat m_start;
    vyk::Vec3 m_axis;
    float m_angle;
};

// A turn about z that also carries the creature round the centre: its offset from the centre, as seen
// from the creature, turns with it.
class RotateAroundZSequence final : public RotateAxisSequence {
public:
    RotateAroundZSequence(Creature* creature, float angle, float rate, const vyk::Vec3& centre);

private:
    void Step(Creature& creature, float progress) override;

    vyk::Vec3 m_centre;
    vyk::Vec3 m_localOffset;
};

// "CreatureController": its slot holds a counted weak handle of the creature script object whose creature
// it moves, or null. The natives do nothing (and start no move) without that creature or their argument.
class NTcreaturecontroller final : public vyk::NativeType {
public:
    using Slot = scriptwords::NativeSlot<vyk::ScriptHandle>;
    using PositionSlot = scriptwords::NativeSlot<vyk::Vec3>;

    // Degrees to radians as the turns reckon them.
    static constexpr float kPi = 3.1415927f;
    static constexpr float kOver180 = 0.0055555557f;

    NTcreaturecontroller() : NativeType("CreatureController") {}

    void CreateValue(vyk::ScriptWord* slot, vyk::ScriptWord /*source*/) override { vyk::StoreScriptWord(slot, 0); }
    void DestroyValue(vyk::ScriptWord* slot) override;
    void AssignValue(vyk::ScriptWord* slot, vyk::ScriptWord source) override;
    bool BindNatives(vyk::ScriptType* type) override;

    // The creature the controller moves; null when none.
    static Creature* Controlled(Slot self);

    static void SetCreature(Slot self, Sbasecreaturescript* script);
    static void SetPosition(Slot self, PositionSlot position);
    static void SetRotation(Slot self, PositionSlot rotation);
    // Moves the creature by the offset at once and applies its transform.
    static void Nudge(Slot self, PositionSlot offset);
    // Over offset length / speed seconds; one second for a zero offset or a speed of 0 or less.
    static vyk::Sequence* MoveBy(Slot self, PositionSlot offset, float speed);
    static vyk::Sequence* RotateX(Slot self, float degrees, float seconds);
    static vyk::Sequence* RotateY(Slot self, float degrees, float seconds);
    static vyk::Sequence* RotateZ(Slot self, float degrees, float seconds);
    // None for a zero axis.
    static vyk::Sequence* RotateAxis(Slot self, PositionSlot axis, float degrees, float seconds);
    static vyk::Sequence* OrbitZ(Slot self, float degrees, float seconds, PositionSlot centre);

private:
    static const Sbasecreaturescript* ControlledScript(Slot self);
    // The point for the controlled creature, refused by its script when it is not finite.
    static const vyk::Vec3* FinitePoint(Slot self, const char* native, PositionSlot slot);
    // Counted: the slot lets go of the handle it held.
    static void Hold(vyk::ScriptWord* slot, vyk::ScriptHandle* handle);
    static vyk::Sequence* Turn(Slot self, const vyk::Vec3& axis, float degrees, float seconds);
};
