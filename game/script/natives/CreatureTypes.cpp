/*
 * Moves creatures for scripts, at once or frame by frame, and reads the entries of creature lists
 * and groups. A controller native goes from its slot's handle to the script object and on to its
 * creature, and does nothing if that chain breaks or its point is refused. A timed move is a new
 * sequence: Update adds to its progress and passes that to Step, which works from values saved
 * when the move was made, and Stop deletes it. Turns are given in degrees and reach the sequences
 * in radians.
 */
#include "game/script/natives/CreatureTypes.h"

#include "game/script/binding/NativeAdapter.h"
#include "game/script/classes/Sbasecreaturescript.h"
#include "vykApp/frame/GameSpecificBase.h"
#include "vykRender/model/Model.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykSys/math/Vec4.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

using scriptbind::Native;
using vyk::ScriptWord;
using vyk::Vec3;

namespace {

// The one creature class the controller checks pass by: the crates scripts push about.
constexpr const char* kCheckedExempt = "m_crate";
const vyk::Vec4 kRefusalColour{1.0f, 0.0f, 0.0f, 1.0f};

} // namespace

// CreatureGroupValue and the lists

void CreatureGroupValue::Add(vyk::ScriptObject* object)
{
    // The counted pointer keeps the handle alive, not the object, so an entry stays in place and
    // reads null once its object has gone.
    if (object)
        items.Add(vyk::RefCountPtr<vyk::ScriptHandle>(object->GetHandle()));
}

scriptwords::Reference<Creature> NTcreaturelist::Get(Slot self, int32_t index)
{
    const CreatureListValue* list = self.Value();
    if (!list || index < 0 || index >= list->items.Count())
        return {nullptr};
    return {list->items[index].Get()};
}

bool NTcreaturelist::BindNatives(vyk::ScriptType* type)
{
    static constexpr ClassNative kNatives[] = {Native<&Count>(0), Native<&Get>(1)};
    return BindTypeNatives(type, kNatives);
}

vyk::ScriptObject* NTcreaturegroup::Get(Slot self, int32_t index)
{
    const CreatureGroupValue* group = self.Value();
    // The entry is tested as well as the index, since the next line follows it to reach the
    // object.
    if (!group || index < 0 || index >= group->items.Count() || !group->items[index])
        return nullptr;
    return group->items[index]->Get();
}

bool NTcreaturegroup::BindNatives(vyk::ScriptType* type)
{
    static constexpr ClassNative kNatives[] = {Native<&Count>(0), Native<&Get>(1)};
    return BindTypeNatives(type, kNatives);
}

// The moves

bool ControllerMayMove(Creature* creature)
{
    // The creature must not be null. Without a hook, or with its checks off, every move is allowed
    // and the model is never looked at.
    const GameSpecificBase* hook = GameSpecificBase::Instance();
    if (!hook || !hook->ControllerChecksEnabled() || creature->Name() == kCheckedExempt)
        return true;
    const vyk::Model* model = creature->GetModel();
    if (!model || !model->GetCollisionModel())
        return true;
    // A timed move asks again at each step, so the text is drawn for as long as the refused move
    // runs.
    DrawCreatureDebugTextAtBone(creature, kRefusalColour, -1,
                                "creature controller doesnt work on object with collision geom\n");
    return false;
}

void CreatureMoveSequence::Update(uintptr_t argument)
{
    Creature* creature = m_creature.Get();
    if (!m_running || !creature)
        return;
    // The frame time is in the low 32 bits of the argument. At a rate of 0.5, a frame of 0.25
    // seconds adds 0.125.
    m_progress += std::bit_cast<float>(uint32_t(argument)) * m_rate;
    if (m_progress >= 1.0f) {
        // Clamped before the step, so the last step gets exactly 1 however long the frame was.
        m_progress = 1.0f;
        m_running = false;
    }
    Step(*creature, m_progress);
}

// Both ends are fixed here, so a position set by other code during the move is overwritten at the
// next allowed step.
TranslateSequence::TranslateSequence(Creature* creature, const Vec3& offset, float rate)
    : CreatureMoveSequence(creature, rate), m_start(creature->Position()), m_end(creature->Position() + offset)
{
}

void TranslateSequence::Step(Creature& creature, float progress)
{
    if (!ControllerMayMove(&creature))
        return;
    // From x = 10 with an offset of 4, progress 0.25 gives 10 * 0.75 + 14 * 0.25 = 11. At 1 the
    // stored end is used as it is, free of rounding.
    creature.SetPosition(progress >= 1.0f ? m_end : m_start * (1.0f - progress) + m_end * progress);
}

RotateAxisSequence::RotateAxisSequence(Creature* creature, const Vec3& axis, float angle, float rate)
    : CreatureMoveSequence(creature, rate), m_axis(axis), m_angle(angle)
{
    // Each step turns from this saved orientation, not from the last step's result, so rounding
    // does not build up.
    m_start.SetEuler(creature->Rotation());
}

void RotateAxisSequence::Step(Creature& creature, float progress)
{
    vyk::Quat delta;
    // Only the angle grows with progress: an angle of 1.2 is 0.6 halfway.
    delta.SetAxisAngle(m_axis, m_angle * progress);
    vyk::Quat current;
    // The order of the factors matters, as quaternion products do not commute.
    current.Multiply(m_start, delta);
    if (!ControllerMayMove(&creature))
        return;
    Vec3 euler;
    euler.SetEulerFromQuat(current);
    creature.SetRotation(euler);
}

RotateAroundZSequence::RotateAroundZSequence(Creature* creature, float angle, float rate, const Vec3& centre)
    : RotateAxisSequence(creature, Vec3{0.0f, 0.0f, 1.0f}, angle, rate), m_centre(centre),
      m_localOffset(creature->Position() - centre)
{
    // Takes the creature's own z rotation out of the offset. With a z rotation of 0.5 now and 1.5
    // later, the offset ends up turned by -0.5 + 1.5 = 1.0, just as far as the creature.
    m_localOffset.RotateZ(-creature->Rotation().z);
}

void RotateAroundZSequence::Step(Creature& creature, float progress)
{
    // The turn comes first because the offset below is rotated by the z rotation it sets.
    RotateAxisSequence::Step(creature, progress);
    Vec3 offset = m_localOffset;
    offset.RotateZ(creature.Rotation().z);
    // Only x and y follow the circle; z is read afresh, so a change of height made elsewhere
    // during the move is kept.
    if (ControllerMayMove(&creature))
        creature.SetPosition(Vec3{m_centre.x + offset.x, m_centre.y + offset.y, creature.Position().z});
}

// CreatureController

void NTcreaturecontroller::DestroyValue(ScriptWord* slot)
{
    if (vyk::ScriptHandle* handle = vyk::LoadScriptPointer<vyk::ScriptHandle>(slot))
        handle->ReleaseRef();
    // Cleared so that the slot does not keep a pointer to a handle it no longer counts.
    vyk::StoreScriptWord(slot, 0);
}

void NTcreaturecontroller::AssignValue(ScriptWord* slot, ScriptWord source)
{
    // The source word is itself the handle pointer; 0 empties the slot.
    Hold(slot, reinterpret_cast<vyk::ScriptHandle*>(source));
}

void NTcreaturecontroller::Hold(ScriptWord* slot, vyk::ScriptHandle* handle)
{
    vyk::ScriptHandle* held = vyk::LoadScriptPointer<vyk::ScriptHandle>(slot);
    if (held == handle)
        return;
    // The new handle is counted and stored before the old one is released, so the slot never
    // points at a handle it has let go.
    if (handle)
        handle->AddRef();
    vyk::StoreScriptWord(slot, ScriptWord(handle));
    if (held)
        held->ReleaseRef();
}

const Sbasecreaturescript* NTcreaturecontroller::ControlledScript(Slot self)
{
    const vyk::ScriptHandle* handle = self.Value();
    // Null too when the object has gone or is not a creature script.
    return handle ? dynamic_cast<const Sbasecreaturescript*>(handle->Get()) : nullptr;
}

Creature* NTcreaturecontroller::Controlled(Slot self)
{
    const Sbasecreaturescript* script = ControlledScript(self);
    return script ? script->GetCreatureOf() : nullptr;
}

const vyk::Vec3* NTcreaturecontroller::FinitePoint(Slot self, const char* native, PositionSlot slot)
{
    const Sbasecreaturescript* script = ControlledScript(self);
    return script ? script->FinitePoint(native, slot) : nullptr;
}

void NTcreaturecontroller::SetCreature(Slot self, Sbasecreaturescript* script)
{
    // A null script leaves the present creature in place; it does not empty the controller.
    if (self.slot && script)
        Hold(self.slot, script->GetHandle());
}

void NTcreaturecontroller::SetPosition(Slot self, PositionSlot position)
{
    Creature* creature = Controlled(self);
    const Vec3* point = FinitePoint(self, "SetPosition", position);
    if (creature && point && ControllerMayMove(creature))
        creature->SetPosition(*point);
}

void NTcreaturecontroller::SetRotation(Slot self, PositionSlot rotation)
{
    Creature* creature = Controlled(self);
    const Vec3* angles = FinitePoint(self, "SetRotation", rotation);
    if (creature && angles && ControllerMayMove(creature))
        creature->SetRotation(*angles);
}

void NTcreaturecontroller::Nudge(Slot self, PositionSlot offset)
{
    Creature* creature = Controlled(self);
    const Vec3* step = FinitePoint(self, "Nudge", offset);
    if (!creature || !step)
        return;
    creature->SetPosition(creature->Position() + *step);
    creature->RebuildTransform();
}

vyk::Sequence* NTcreaturecontroller::MoveBy(Slot self, PositionSlot offset, float speed)
{
    Creature* creature = Controlled(self);
    const Vec3* step = FinitePoint(self, "MoveBy", offset);
    if (!creature || !step)
        return nullptr;
    // A speed of 0 would never arrive: like a zero offset, the move takes a second.
    const float length = step->Length();
    // The rate is the share of the way covered per second: a length of 10 at speed 2 gives 0.2, so
    // 5 seconds.
    const float rate = length > 0.0f && speed > 0.0f ? speed / length : 1.0f;
    return new TranslateSequence(creature, *step, rate);
}

vyk::Sequence* NTcreaturecontroller::Turn(Slot self, const Vec3& axis, float degrees, float seconds)
{
    Creature* creature = Controlled(self);
    if (!creature)
        return nullptr;
    // A time of 4 seconds gives a rate of 0.25; zero or less takes one second. The axis is passed
    // on as it is, so callers must give a unit vector.
    const float rate = seconds > 0.0f ? 1.0f / seconds : 1.0f;
    return new RotateAxisSequence(creature, axis, degrees * kPi * kOver180, rate);
}

vyk::Sequence* NTcreaturecontroller::RotateX(Slot self, float degrees, float seconds)
{
    return Turn(self, Vec3{1.0f, 0.0f, 0.0f}, degrees, seconds);
}

vyk::Sequence* NTcreaturecontroller::RotateY(Slot self, float degrees, float seconds)
{
    return Turn(self, Vec3{0.0f, 1.0f, 0.0f}, degrees, seconds);
}

vyk::Sequence* NTcreaturecontroller::RotateZ(Slot self, float degrees, float seconds)
{
    return Turn(self, Vec3{0.0f, 0.0f, 1.0f}, degrees, seconds);
}

vyk::Sequence* NTcreaturecontroller::RotateAxis(Slot self, PositionSlot axis, float degrees, float seconds)
{
    const Vec3* direction = FinitePoint(self, "RotateAxis", axis);
    // A zero axis has no direction to normalise, so it is turned away first. An axis of (0, 0, 5)
    // becomes (0, 0, 1).
    if (!direction || direction->Length() <= 0.0f)
        return nullptr;
    return Turn(self, direction->Normalized(), degrees, seconds);
}

vyk::Sequence* NTcreaturecontroller::OrbitZ(Slot self, float degrees, float seconds, PositionSlot centre)
{
    Creature* creature = Controlled(self);
    const Vec3* pivot = FinitePoint(self, "OrbitZ", centre);
    if (!creature || !pivot)
        return nullptr;
    const float rate = seconds > 0.0f ? 1.0f / seconds : 1.0f;
    // The centre is copied into the move, so the script's variable may change or go while it runs.
    return new RotateAroundZSequence(creature, degrees * kPi * kOver180, rate, *pivot);
}

bool NTcreaturecontroller::BindNatives(vyk::ScriptType* type)
{
    static constexpr ClassNative kNatives[] = {
        Native<&SetCreature>(0), Native<&SetPosition>(1), Native<&SetRotation>(2), Native<&Nudge>(3),
        Native<&MoveBy>(4),      Native<&RotateX>(5),     Native<&RotateY>(6),     Native<&RotateZ>(7),
        Native<&RotateAxis>(8),  Native<&OrbitZ>(9),
    };
    return BindTypeNatives(type, kNatives);
}
