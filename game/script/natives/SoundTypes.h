#pragma once

// The script value types "Sound" and "SoundGroup". A Sound variable declared with the name of a loaded
// sound definition holds its own instance of it, which the script plays, shapes and may have follow a
// creature; a SoundGroup variable names a group of the volume tree, whose settings reach every sound in
// it. Changes over time are ramps; a script waits for a sound to end through a SoundSequence.

#include "game/script/binding/ScriptWords.h"
#include "vykScene/utility/WaitForSoundBehavior.h"
#include "vykScript/runtime/NativeType.h"
#include "vykSound/scripted/SoundRampSequence.h"
#include "vykSys/containers/Handle.h"
#include "vykSys/memory/Allocator.h"
#include "vykSys/text/Symbol.h"
#include "vykSys/time/Sequence.h"

#include <cstdint>

class Creature;
class Sbasecreaturescript;

namespace vyk {
class PhysAnimEntity;
class Sound;
class SoundGroup;
class SoundInst;
struct Vec3;
} // namespace vyk

// The value of a Sound: one instance of a definition in the definition's own group, the creature it
// follows (held by the creature's weak handle, so a creature that goes is simply no longer followed)
// and the ramps that work on the instance. Ending it ends its ramps (leaving the script manager's
// free-running set first) before the instance is released.
class SoundObject final : public vyk::ScriptSoundValue {
public:
    explicit SoundObject(vyk::Sound* sound);
    ~SoundObject() override;

    static void* operator new(size_t size) { return vyk::Alloc(size, vyk::AllocKind::Game); }
    static void operator delete(void* block) { vyk::Free(block); }

    vyk::SoundInst* PlayingInstance() const override { return m_instance; }
    const vyk::RefCountPtr<vyk::Handle<SoundObject>>& GetHandle() const { return m_handle.Get(); }
    SoundRampOwner& Ramps() { return m_ramps; }

    // Follows the creature from now on and moves there at once; null follows nothing.
    void Follow(Creature* creature);
    // The creature followed, null when none or when it has gone.
    Creature* Followed() const;
    // Moves the instance to the followed creature when one of the coordinates changed.
    void FollowCreature();

private:
    vyk::HandleOwner<SoundObject> m_handle;
    vyk::SoundInst* m_instance = nullptr;
    vyk::RefCountPtr<vyk::Handle<vyk::PhysAnimEntity>> m_followed;
    SoundRampOwner m_ramps;
};

// The place of a creature a sound follows: the translation of its transform when the transform has one
// (affine or full), else the origin.
vyk::Vec3 FollowedPosition(const Creature* creature);

// Sets a music register as a script asks: the register and its value each 0 to 255, anything else ignored.
void SetScriptMusicRegister(int32_t index, int32_t value);

// Runs while its sound's instance plays, moving it along with the creature the sound follows.
class SoundSequence final : public vyk::Sequence {
public:
    explicit SoundSequence(SoundObject* sound) : m_sound(sound) {}

    static void* operator new(size_t size) { return vyk::Alloc(size, vyk::AllocKind::Game); }
    static void operator delete(void* block) { vyk::Free(block); }

    void Stop() override { delete this; }
    bool IsRunning() override;
    void Update(uintptr_t argument) override;

private:
    vyk::RefCountPtr<SoundObject> m_sound;
};

// The constants of both types: the name as a symbol in a block of its own, of the allocation kind Kind.
template <vyk::AllocKind Kind>
class NamedConstantType : public vyk::NativeType {
public:
    struct Name {
        vyk::Symbol name;
    };

    using NativeType::NativeType;

    bool ParseInitializer(const uint8_t* bytes, uint32_t size, vyk::ScriptWord& value) override;
    bool CopyValue(vyk::ScriptWord* destination, vyk::ScriptWord source) override;
    void FreeValue(vyk::ScriptWord value) override { delete reinterpret_cast<Name*>(value); }
    vyk::ScriptWord LoadValue(vyk::ResourceInput& input) override;
    void SaveValue(vyk::ChunkOutput& output, vyk::ScriptWord value) override;
    vyk::Symbol ValueName(vyk::ScriptWord value) const override
    {
        return value ? reinterpret_cast<const Name*>(value)->name : vyk::Symbol();
    }

protected:
    static vyk::ScriptWord NewName(const vyk::Symbol& name)
    {
        return reinterpret_cast<vyk::ScriptWord>(new (Kind) Name{name});
    }
};

extern template class NamedConstantType<vyk::AllocKind::Game>;
extern template class NamedConstantType<vyk::AllocKind::Symbol>;

class NTsound final : public NamedConstantType<vyk::AllocKind::Game> {
public:
    using Slot = scriptwords::NativeSlot<SoundObject>;
    using CreatureSlot = scriptwords::NativeSlot<Creature>;

    NTsound() : NamedConstantType("Sound") {}

    // A new SoundObject when the constant names a loaded definition; else null.
    void CreateValue(vyk::ScriptWord* slot, vyk::ScriptWord source) override;
    void DestroyValue(vyk::ScriptWord* slot) override;
    void AssignValue(vyk::ScriptWord* slot, vyk::ScriptWord source) override;
    bool BindNatives(vyk::ScriptType* type) override;

    static void AttachTo(Slot self, Sbasecreaturescript* script);
    static void Play(Slot self);
    static void Stop(Slot self);
    static bool IsPlaying(Slot self);
    static void PlayCopy(Slot self);
    static void PlayVoiceOn(Slot self, CreatureSlot creature);
    // The latent natives, for the runtime and tests: self is the slot's address.
    static vyk::Sequence* PlayAndWait(Slot self);
    static vyk::Sequence* Ramp(Slot self, SoundRampValue value, float target, float seconds);
    static void SetVolume(Slot self, float value, float seconds) { Free(Ramp(self, SoundRampValue::Volume, value, seconds)); }
    static void SetPan(Slot self, float value, float seconds) { Free(Ramp(self, SoundRampValue::Pan, value, seconds)); }
    static void SetPitch(Slot self, float value, float seconds) { Free(Ramp(self, SoundRampValue::Pitch, value, seconds)); }
    static void SetMaxDistance(Slot self, float value, float seconds)
    {
        Free(Ramp(self, SoundRampValue::MaxDistance, value, seconds));
    }
    static float GetVolume(Slot self);
    static float GetPan(Slot self);
    static float GetPitch(Slot self);
    static float GetMaxDistance(Slot self);

    // Hands a ramp to the script manager's free-running set.
    static void Free(vyk::Sequence* ramp);

private:
    static void StartUnlessPlaying(SoundObject* sound, bool withSequence);
    static void AnnounceVoiceOver(SoundObject* sound, Creature* creature);
};

class NTsoundgroup final : public NamedConstantType<vyk::AllocKind::Symbol> {
public:
    using Slot = scriptwords::NativeSlot<vyk::SoundGroup>;

    NTsoundgroup() : NamedConstantType("SoundGroup") {}

    // The group of the constant's name, made when absent; null without a constant.
    void CreateValue(vyk::ScriptWord* slot, vyk::ScriptWord source) override;
    // Groups belong to the sound manager.
    void DestroyValue(vyk::ScriptWord* /*slot*/) override {}
    void AssignValue(vyk::ScriptWord* slot, vyk::ScriptWord source) override { vyk::StoreScriptWord(slot, source); }
    bool BindNatives(vyk::ScriptType* type) override;

    static void SetMuted(Slot self, bool muted);
    static void SetPaused(Slot self, bool paused);
    static vyk::Sequence* Ramp(Slot self, SoundRampValue value, float target, float seconds);
    static void SetVolume(Slot self, float value, float seconds)
    {
        NTsound::Free(Ramp(self, SoundRampValue::Volume, value, seconds));
    }
    static void SetPan(Slot self, float value, float seconds)
    {
        NTsound::Free(Ramp(self, SoundRampValue::Pan, value, seconds));
    }
    static void SetPitch(Slot self, float value, float seconds)
    {
        NTsound::Free(Ramp(self, SoundRampValue::Pitch, value, seconds));
    }
    static void SetMaxDistance(Slot self, float value, float seconds)
    {
        NTsound::Free(Ramp(self, SoundRampValue::MaxDistance, value, seconds));
    }
    static bool IsMuted(Slot self);
    static bool IsPaused(Slot self);
    static float GetVolume(Slot self);
    static float GetPan(Slot self);
    static float GetPitch(Slot self);
    static float GetMaxDistance(Slot self);
};
