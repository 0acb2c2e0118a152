/*
 * Backs a script value type whose constant is a heap-allocated definition name and whose variable
 * slot holds a counted particle effect pointer. Creating a variable looks the definition up by
 * that name and makes an effect from it. The natives receive the slot's address, read the effect
 * back through EffectAt and treat an empty slot as no effect. Tracking, attractor and trigger
 * requests are written into the effect's GameEffectState, while playback goes to the effect
 * itself. EffectSequence lets a script wait for the end of playback and keeps its own reference
 * meanwhile.
 */
#include "game/script/natives/EffectType.h"

#include "game/particles/GameEffectState.h"
#include "game/particles/GameParticleEffect.h"
#include "game/particles/ParticleAttrIndex.h"
#include "vykFile/chunk/ChunkOutput.h"
#include "vykFile/chunk/ResourceInput.h"
#include "vykRender/effect/PAttr.h"
#include "vykRender/fx/CreatureSimLod.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureScript.h"
#include "vykRender/effect/ParticleEffect.h"
#include "vykRender/effect/ParticleType.h"
#include "vykScript/core/ScriptManager.h"
#include "vykScript/core/ScriptSlot.h"
#include "vykScript/core/ScriptTypeDesc.h"
#include "vykScript/runtime/ScriptDataCursor.h"
#include "vykScript/runtime/ScriptObject.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/memory/Allocator.h"
#include "vykSys/text/Symbol.h"

#include <bit>
#include <cstring>

using vyk::ScriptWord;

namespace {

// A declaration's value: the effect definition's name.
struct EffectName {
    vyk::Symbol name;
};

// Each call allocates a holder that belongs to the caller's value; FreeValue is what deletes it.
ScriptWord NewName(const vyk::Symbol& name)
{
    return reinterpret_cast<ScriptWord>(new (vyk::AllocKind::Game) EffectName{name});
}

const EffectName* NameOf(ScriptWord value)
{
    return reinterpret_cast<const EffectName*>(value);
}

// Takes the address of a slot, not an effect: the slot's word is the pointer. Null comes back both
// for no slot and for an empty one, so callers need a single check.
vyk::ParticleEffect* EffectAt(const void* slot)
{
    return slot ? vyk::LoadScriptPointer<vyk::ParticleEffect>(slot) : nullptr;
}

// The game state of an effect the game made; null for another kind of effect.
GameEffectState* StateOf(vyk::ParticleEffect* effect)
{
    // The cast fails to null both for a null effect and for one of another class, so callers need
    // no check of their own.
    GameParticleEffect* game = dynamic_cast<GameParticleEffect*>(effect);
    return game ? game->state : nullptr;
}

// The effect must not be null. A type without an attribute block counts as enabling nothing.
bool TypeEnables(vyk::ParticleEffect* effect, int32_t attribute)
{
    vyk::ParticleType* type = effect->GetType();
    return type && type->effectAttrs && type->effectAttrs->IsEnabled(attribute);
}

// A native-typed argument arrives as the address of the variable's slot, which holds the value pointer:
// a Position's or Rotation's block of three floats, a Creature's creature. Null for a missing argument or
// an empty variable.
template <class Value>
Value* NativeArgument(int32_t count, const ScriptWord* arguments, int32_t index)
{
    const void* slot = index < count ? reinterpret_cast<const void*>(arguments[index]) : nullptr;
    return slot ? vyk::LoadScriptPointer<Value>(slot) : nullptr;
}

const vyk::Vec3* VectorArgument(int32_t count, const ScriptWord* arguments, int32_t index)
{
    return NativeArgument<const vyk::Vec3>(count, arguments, index);
}

// The float travels as raw bits in the low 32 bits of the word, so it is reinterpreted, not
// converted: 0x3F800000 reads as 1.0, where a numeric cast would give 1065353216. A missing
// argument reads as 0.
float FloatArgument(int32_t count, const ScriptWord* arguments, int32_t index)
{
    return index < count ? std::bit_cast<float>(uint32_t(arguments[index])) : 0.0f;
}

// The low 32 bits are taken as signed, so 0xFFFFFFFF reads as -1. A missing argument reads as 0,
// which for the bone setters means bone 0.
int32_t IntArgument(int32_t count, const ScriptWord* arguments, int32_t index)
{
    return index < count ? int32_t(uint32_t(arguments[index])) : 0;
}

// Plays a stopped effect from the beginning, simulated for the pre-simulation time at once.
void StartPlaying(vyk::ParticleEffect* effect, float preSimulation)
{
    // An effect that already plays is left alone, and its pre-simulation time is ignored too.
    if (effect->IsPlaying())
        return;
    effect->Start();
    // With 0.5 the effect starts and has 0.5 of simulation queued; with 0, which is also what a
    // missing argument gives, it only starts.
    if (preSimulation > 0.0f)
        effect->QueueDraw(preSimulation);
}

ScriptWord SetPlacementNative(void* receiver, int32_t count, const ScriptWord* arguments, void*)
{
    vyk::ParticleEffect* effect = EffectAt(receiver);
    if (!effect)
        return 0;
    const vyk::Vec3* position = VectorArgument(count, arguments, 0);
    const vyk::Vec3* angles = VectorArgument(count, arguments, 1);
    // Both arguments are required: with either one missing the effect keeps its old transform.
    if (!position || !angles)
        return 0;
    vyk::Matrix m;
    m.SetEulerTranslation(*angles, *position);
    effect->SetTransform(m);
    return 0;
}

// The creature a creature script object acts for; null for null or another kind of object.
Creature* OwnerOf(int32_t count, const ScriptWord* arguments, int32_t index)
{
    if (index >= count)
        return nullptr;
    // An object argument is the object pointer itself, unlike the slot address that NativeArgument
    // expects, so the two kinds cannot share a reader.
    CreatureScript* script = CreatureScript::Of(reinterpret_cast<vyk::ScriptObject*>(arguments[index]));
    return script ? script->GetOwnerCreature() : nullptr;
}

// With tracking the effect follows the creature at the offset; without it is placed once, at the
// offset from the creature's current transform.
void Attach(vyk::ParticleEffect* effect, Creature* creature, const vyk::Vec3* position, const vyk::Vec3* angles)
{
    if (!effect || !creature || !position || !angles)
        return;
    vyk::Matrix offset;
    offset.SetEulerTranslation(*angles, *position);
    GameEffectState* state = StateOf(effect);
    // Both conditions are needed: the state is where the handle goes, and the definition must ask
    // for tracking. Otherwise the effect is placed once, below.
    if (state && TypeEnables(effect, EffectAttr::TrackCreature)) {
        // Tracking stores the handle and the offset and returns without setting a transform. The
        // bone is left as it was; SetValueNative sets that separately.
        state->trackHandle = creature->GetHandle();
        state->trackMatrix = offset;
        if (const vyk::CreatureSimLod* simLod = vyk::CreatureSimLod::Instance())
            simLod->InitCreature(creature->RenderState(), state->boundRadius);
        return;
    }
    vyk::Matrix placed;
    // The offset is relative to the creature, so it is combined with the creature's transform as
    // it is now; later movement of the creature does not reach the effect.
    placed.Multiply(*creature->GetTransform(), offset);
    effect->SetTransform(placed);
}

ScriptWord AttachToNative(void* receiver, int32_t count, const ScriptWord* arguments, void*)
{
    if (vyk::ParticleEffect* effect = EffectAt(receiver))
        Attach(effect, OwnerOf(count, arguments, 0), VectorArgument(count, arguments, 1),
               VectorArgument(count, arguments, 2));
    return 0;
}

// Differs from AttachToNative only in how the creature arrives: here from a Creature variable's
// slot, there through a creature script object.
ScriptWord AttachToCreatureNative(void* receiver, int32_t count, const ScriptWord* arguments, void*)
{
    if (vyk::ParticleEffect* effect = EffectAt(receiver))
        Attach(effect, NativeArgument<Creature>(count, arguments, 0), VectorArgument(count, arguments, 1),
               VectorArgument(count, arguments, 2));
    return 0;
}

// The attractor follows a bone of the creature that a creature script object acts for.
ScriptWord SetTargetNative(void* receiver, int32_t count, const ScriptWord* arguments, void*)
{
    vyk::ParticleEffect* effect = EffectAt(receiver);
    Creature* creature = effect ? OwnerOf(count, arguments, 0) : nullptr;
    if (!creature)
        return 0;
    // No attribute of the definition is checked here, unlike for the trigger and the tracked bone;
    // having a game state is enough.
    if (GameEffectState* state = StateOf(effect)) {
        state->attractorHandle = creature->GetHandle();
        state->attractorBone = IntArgument(count, arguments, 1);
    }
    return 0;
}

// Only raises the flag, and only for a definition with TriggerEvent enabled; raising it again
// before it is cleared changes nothing.
ScriptWord SetFlagNative(void* receiver, int32_t, const ScriptWord*, void*)
{
    vyk::ParticleEffect* effect = EffectAt(receiver);
    if (effect && TypeEnables(effect, EffectAttr::TriggerEvent))
        if (GameEffectState* state = StateOf(effect))
            state->triggered = true;
    return 0;
}

// Sets the attractor's position by value, so the script may change its Position variable
// afterwards without moving the attractor.
ScriptWord SetVectorNative(void* receiver, int32_t count, const ScriptWord* arguments, void*)
{
    vyk::ParticleEffect* effect = EffectAt(receiver);
    const vyk::Vec3* position = effect ? VectorArgument(count, arguments, 0) : nullptr;
    if (position)
        if (GameEffectState* state = StateOf(effect))
            state->attractorPos = *position;
    return 0;
}

// Chooses the bone of the tracked creature. It is stored apart from the handle, so it can be set
// before or after attaching.
ScriptWord SetValueNative(void* receiver, int32_t count, const ScriptWord* arguments, void*)
{
    vyk::ParticleEffect* effect = EffectAt(receiver);
    if (effect && TypeEnables(effect, EffectAttr::TrackCreature))
        if (GameEffectState* state = StateOf(effect))
            state->trackBone = IntArgument(count, arguments, 0);
    return 0;
}

ScriptWord StartNative(void* receiver, int32_t count, const ScriptWord* arguments, void*)
{
    vyk::ParticleEffect* effect = EffectAt(receiver);
    if (!effect)
        return 0;
    // Emission is switched on outside StartPlaying because that returns early for a playing
    // effect. One that StopEmitting left playing out therefore emits again without a restart.
    effect->SetEmitting(true);
    StartPlaying(effect, FloatArgument(count, arguments, 0));
    return 0;
}

// Ends emission only and leaves the effect itself in place; StopNowNative is the one that resets
// it.
ScriptWord StopEmittingNative(void* receiver, int32_t, const ScriptWord*, void*)
{
    if (vyk::ParticleEffect* effect = EffectAt(receiver))
        effect->SetEmitting(false);
    return 0;
}

ScriptWord StopNowNative(void* receiver, int32_t, const ScriptWord*, void*)
{
    if (vyk::ParticleEffect* effect = EffectAt(receiver))
        effect->Reset();
    return 0;
}

// The result is a bool slot: one byte.
ScriptWord IsPlayingNative(void* receiver, int32_t, const ScriptWord*, void* result)
{
    // An empty variable counts as not playing. The answer goes out both as the return value and
    // through the result slot, when there is one.
    vyk::ParticleEffect* effect = EffectAt(receiver);
    const bool playing = effect && effect->IsPlaying();
    // Writing a whole word here would overwrite what lies behind the one-byte slot.
    if (result)
        *static_cast<uint8_t*>(result) = playing ? 1 : 0;
    return playing ? 1 : 0;
}

// Queues a fixed 0.01 of simulation through the same call StartPlaying uses for pre-simulation. A
// stopped effect is left stopped.
ScriptWord TickNative(void* receiver, int32_t, const ScriptWord*, void*)
{
    vyk::ParticleEffect* effect = EffectAt(receiver);
    if (effect && effect->IsPlaying())
        effect->QueueDraw(0.01f);
    return 0;
}

// The result is an Effect slot, which takes the new effect with one reference after letting go of what it
// held.
ScriptWord NewInstanceNative(void* receiver, int32_t, const ScriptWord*, void* result)
{
    if (!result)
        return 0;
    void* out = result;
    if (vyk::ParticleEffect* held = EffectAt(out))
        held->ReleaseRef();
    // Stays null when the variable is empty, its effect has no type or the type makes no effect.
    vyk::ParticleEffect* copy = nullptr;
    if (vyk::ParticleEffect* effect = EffectAt(receiver))
        if (vyk::ParticleType* type = effect->GetType()) {
            copy = type->CreateEffect();
            if (copy)
                copy->AddRef();
        }
    // Stored even when null, because the slot's old reference has been given up and its pointer
    // must not remain.
    vyk::StoreScriptWord(out, reinterpret_cast<ScriptWord>(copy));
    return 0;
}

// The sequence goes back to the caller, whose Stop call deletes it. An empty variable gives no
// sequence.
vyk::Sequence* StartAndWaitNative(void* receiver, vyk::ScriptObject*, int32_t count, const ScriptWord* arguments)
{
    vyk::ParticleEffect* effect = EffectAt(receiver);
    if (!effect)
        return nullptr;
    // The sequence's constructor plays the effect but does not touch emission, so that has to be
    // switched on here.
    effect->SetEmitting(true);
    return new EffectSequence(effect, FloatArgument(count, arguments, 0));
}

} // namespace

bool NTeffect::ParseInitializer(const uint8_t* bytes, uint32_t size, ScriptWord& value)
{
    const char* text = reinterpret_cast<const char*>(bytes);
    // The size is tested only for zero and the text is read up to its terminator, so the bytes
    // must include one. Missing bytes or an empty text give a null value instead of a holder.
    value = !bytes || size == 0 || !text[0] ? 0 : NewName(vyk::Symbol::FromText(text));
    return true;
}

// A copy gets a holder of its own, so that each value can be freed without invalidating the other.
bool NTeffect::CopyValue(ScriptWord* destination, ScriptWord source)
{
    *destination = source ? NewName(NameOf(source)->name) : 0;
    return true;
}

// A null value is fine here, as deleting a null pointer does nothing.
void NTeffect::FreeValue(ScriptWord value)
{
    delete NameOf(value);
}

vyk::Symbol NTeffect::ValueName(ScriptWord value) const
{
    return value ? NameOf(value)->name : vyk::Symbol();
}

// Makes a holder for whatever name is read, an empty one included, so the result has to be freed
// like any other value.
ScriptWord NTeffect::LoadValue(vyk::ResourceInput& input)
{
    return NewName(input.ReadSymbolRef());
}

// A null value is written as a default symbol, so the output holds one symbol in either case.
void NTeffect::SaveValue(vyk::ChunkOutput& output, ScriptWord value)
{
    output.WriteSymbol(value ? NameOf(value)->name : vyk::Symbol());
}

// Whatever the slot held is overwritten without being released, so the slot must be new or already
// destroyed.
void NTeffect::CreateValue(ScriptWord* slot, ScriptWord source)
{
    vyk::ParticleEffect* effect = nullptr;
    if (source) {
        // The counted pointer keeps the definition alive while the effect is being created from
        // it.
        if (vyk::RefCountPtr<vyk::ParticleType> type = vyk::FindParticleType(NameOf(source)->name)) {
            effect = type->CreateEffect();
            // This is the slot's own reference; DestroyValue or AssignValue gives it back.
            if (effect)
                effect->AddRef();
        }
    }
    vyk::StoreScriptWord(slot, reinterpret_cast<ScriptWord>(effect));
}

// Clearing the slot makes a second call harmless, since it then finds no effect to release.
void NTeffect::DestroyValue(ScriptWord* slot)
{
    if (vyk::ParticleEffect* effect = EffectAt(slot))
        effect->ReleaseRef();
    vyk::StoreScriptWord(slot, 0);
}

// Here the source is an effect pointer, not a name holder as in CreateValue; null empties the
// slot.
void NTeffect::AssignValue(ScriptWord* slot, ScriptWord source)
{
    vyk::ParticleEffect* held = EffectAt(slot);
    vyk::ParticleEffect* given = reinterpret_cast<vyk::ParticleEffect*>(source);
    if (held == given)
        return;
    // The new effect is counted before the old one is released, in case the old one held the last
    // reference to it.
    if (given)
        given->AddRef();
    if (held)
        held->ReleaseRef();
    vyk::StoreScriptWord(slot, source);
}

// The enumerators double as the method indices used for binding, so their order must agree with
// the script declaration.
vyk::ScriptNativeFunction NTeffect::Function(int32_t index)
{
    switch (index) {
    case SetPlacement: return SetPlacementNative;
    case AttachTo: return AttachToNative;
    case AttachToCreature: return AttachToCreatureNative;
    case SetFlag: return SetFlagNative;
    case SetVector: return SetVectorNative;
    case SetTarget: return SetTargetNative;
    case SetValue: return SetValueNative;
    case Start: return StartNative;
    case StopEmitting: return StopEmittingNative;
    case StopNow: return StopNowNative;
    case IsPlaying: return IsPlayingNative;
    case Tick: return TickNative;
    case NewInstance: return NewInstanceNative;
    // StartAndWait ends up here as well: its function has another signature and is available
    // through LatentStart.
    default: return nullptr;
    }
}

vyk::ScriptNativeSequence NTeffect::LatentStart()
{
    return StartAndWaitNative;
}

// Binds indices 0 to 13 one by one. Index 12, StartAndWait, must be singled out, because Function
// returns null for it. The first failure ends the loop, and methods bound before it are not
// unbound here.
bool NTeffect::BindNatives(vyk::ScriptType* type)
{
    for (int32_t index = 0; index < MethodCount; ++index) {
        const bool bound = index == StartAndWait ? vyk::BindNativeTypeMethod(type, index, StartAndWaitNative)
                                                : vyk::BindNativeTypeMethod(type, index, Function(index));
        if (!bound)
            return false;
    }
    return true;
}

// The effect must not be null. The reference is taken before playing starts and is returned by the
// destructor.
EffectSequence::EffectSequence(vyk::ParticleEffect* played, float preSimulation) : effect(played)
{
    effect->AddRef();
    StartPlaying(effect, preSimulation);
}

EffectSequence::~EffectSequence()
{
    effect->ReleaseRef();
}

// The object must come from new, and the caller may not touch it after this call.
void EffectSequence::Stop()
{
    delete this;
}

bool EffectSequence::IsRunning()
{
    return effect->IsPlaying();
}

// Nothing needs advancing here, as IsRunning asks the effect directly.
void EffectSequence::Update(uintptr_t) {}

void AttachScriptEffectsToCreature(Creature* birthed, Creature* owner, int32_t bone)
{
    vyk::ScriptObject* script = birthed ? birthed->Script() : nullptr;
    const vyk::ScriptManager* scripts = vyk::ScriptManager::Instance();
    // Each step tolerates a missing predecessor, so a null creature, a creature without a script
    // and a script without data all end at the check below.
    uint8_t* data = script ? script->Data() : nullptr;
    if (!owner || !scripts || !data)
        return;
    // Names are looked up in lower case; without the name no script declared an effect member.
    static constexpr char kEffectType[] = "effect";
    // The size of the array counts the terminator, so one is taken off: 7 - 1 = 6 characters.
    const int32_t key = scripts->Names().Find(kEffectType, uint32_t(sizeof kEffectType - 1));
    if (key < 0)
        return;
    vyk::ScriptTypeDesc effectType;
    // Describes the native type by its name key, so that the iteration visits members of that type
    // and no others.
    effectType.SetNativeType(vyk::ScriptName{uint16_t(key), uint16_t(key)});
    for (vyk::ScriptDataIterator member(script, effectType); !member.Done(); member.Cursor().Next(), member.Next()) {
        vyk::ParticleEffect* effect = EffectAt(data + member->offset);
        GameEffectState* state = effect ? StateOf(effect) : nullptr;
        // Empty members, effects without a game state and definitions that do not track are passed
        // over; the rest of the members are still visited.
        if (!state || !TypeEnables(effect, EffectAttr::TrackCreature))
            continue;
        // The tracking matrix is kept, so an offset set by an earlier attach now applies to the
        // new owner.
        state->trackHandle = owner->GetHandle();
        // A negative bone, the default, keeps the bone each effect already had.
        if (bone >= 0)
            state->trackBone = bone;
    }
}
