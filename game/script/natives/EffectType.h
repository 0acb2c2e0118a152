#pragma once

// The script value type "Effect": a script variable declared with the name of an effect definition gives
// each script object its own effect of that definition, which the script places, triggers, plays, stops and
// waits on through the type's native methods.

#include "vykScript/runtime/NativeType.h"
#include "vykSys/time/Sequence.h"

class Creature;

namespace vyk {
class ParticleEffect;
}

class NTeffect final : public vyk::NativeType {
public:
    NTeffect() : NativeType("Effect") {}

    // A declaration's value: null or a holder of the definition's name.
    bool ParseInitializer(const uint8_t* bytes, uint32_t size, vyk::ScriptWord& value) override;
    bool CopyValue(vyk::ScriptWord* destination, vyk::ScriptWord source) override;
    void FreeValue(vyk::ScriptWord value) override;
    vyk::ScriptWord LoadValue(vyk::ResourceInput& input) override;
    void SaveValue(vyk::ChunkOutput& output, vyk::ScriptWord value) override;
    // A new effect of the named definition when it is registered already (never loads); else null.
    void CreateValue(vyk::ScriptWord* slot, vyk::ScriptWord source) override;
    void DestroyValue(vyk::ScriptWord* slot) override;
    // Counted: the slot holds one reference to its effect.
    void AssignValue(vyk::ScriptWord* slot, vyk::ScriptWord source) override;
    bool BindNatives(vyk::ScriptType* type) override;
    // The effect a declaration's value names, so that a creature class keeps it loaded; none for null.
    vyk::Symbol ValueName(vyk::ScriptWord value) const override;

    // The declaration's methods by index. Start is declared Play, as "start" is a word of the language.
    enum Method : int32_t {
        SetPlacement, AttachTo, AttachToCreature, SetFlag, SetVector, SetTarget, SetValue, Start, StopEmitting,
        StopNow, IsPlaying, Tick, StartAndWait, NewInstance,
        MethodCount
    };
    // The natives by index, for callers and tests that reach them without a script; null for the latent
    // start. They take what the script runtime passes: self is the Effect variable's slot, an argument of a
    // native type (Position, Rotation, Creature) the address of its variable's slot, and a result goes to
    // the result slot.
    static vyk::ScriptNativeFunction Function(int32_t index);
    static vyk::ScriptNativeSequence LatentStart();
};

// Runs while its effect plays; holds a counted reference, so a script that drops its variable during the
// wait leaves no freed effect behind. Starting it plays the effect (a stopped one from the beginning,
// simulated for the pre-simulation time at once).
class EffectSequence final : public vyk::Sequence {
public:
    EffectSequence(vyk::ParticleEffect* played, float preSimulation);
    ~EffectSequence() override;

    // Deletes the sequence; the effect plays on.
    void Stop() override;
    bool IsRunning() override;
    void Update(uintptr_t argument) override;

    vyk::ParticleEffect* effect;
};

// Hands the effects of a birthed creature's script to the creature that birthed it: every Effect member
// whose definition follows a creature (TrackCreature) takes the owner's entity handle as the one it
// follows, in place of whatever it followed. The player calls it for the effect creatures it births, so
// that their effects stay on the player's bones. With a bone of 0 or more the effects follow that bone of
// the owner.
void AttachScriptEffectsToCreature(Creature* birthed, Creature* owner, int32_t bone = -1);
