#pragma once

#include "vykSound/core/SoundSource.h"
#include "vykSys/containers/Array.h"
#include "vykSys/time/Sequence.h"

#include <cstddef>
#include <cstdint>
#include <functional>

class SoundRampSequence;

// Keeps the ramps a script value started on a sound source, so that the value can end them when it
// goes: a ramp must not outlive the source it drives.
class SoundRampOwner {
public:
    SoundRampOwner();
    ~SoundRampOwner();
    SoundRampOwner(const SoundRampOwner&) = delete;
    SoundRampOwner& operator=(const SoundRampOwner&) = delete;

    void Add(SoundRampSequence* ramp);
    void Remove(SoundRampSequence* ramp);
    // Stops every live ramp.
    void StopAll();
    int32_t Count() const { return m_ramps.Count(); }
    const vyk::Array<SoundRampSequence*>& Ramps() const { return m_ramps; }

private:
    vyk::Array<SoundRampSequence*> m_ramps;
};

// Moves one value of a sound source from its own stored value (not combined with its groups) to an
// end value over a time, linearly, and lands on the end value exactly when the time is up. It is
// updated with the frame time in seconds (the float's bits in the argument's low 32 bits); stopping
// it leaves its owner's list and deletes it. The plain ramp computes the value without setting it.
class SoundRampSequence : public vyk::Sequence {
public:
    // Seconds left below which the ramp counts as finished.
    static constexpr float kDoneBelow = 0.001f;

    // duration above 0.
    SoundRampSequence(vyk::SoundSource* source, float start, float duration, float end, SoundRampOwner* owner);
    ~SoundRampSequence() override;

    static void* operator new(size_t size);
    static void operator delete(void* block);

    void Stop() override;
    bool IsRunning() override { return m_remaining > 0.0f; }
    void Update(uintptr_t argument) override;

protected:
    virtual void Apply(vyk::SoundSource&, float /*value*/) {}

private:
    vyk::SoundSource* m_source;
    SoundRampOwner* m_owner;
    float m_remaining;
    float m_rate;
    float m_current;
    float m_end;
};

// A ramp of one value of the source, started from the value the getter reads and applied through the
// setter.
template <float (vyk::SoundPlayValues::*Get)() const, void (vyk::SoundSource::*Set)(float)>
class SourceValueSequence : public SoundRampSequence {
public:
    SourceValueSequence(vyk::SoundSource* source, float duration, float end, SoundRampOwner* owner)
        : SoundRampSequence(source, std::invoke(Get, *source), duration, end, owner)
    {
    }

protected:
    void Apply(vyk::SoundSource& source, float value) override { (source.*Set)(value); }
};

using VolumeSequence = SourceValueSequence<&vyk::SoundSource::Volume, &vyk::SoundSource::SetVolume>;
using PanSequence = SourceValueSequence<&vyk::SoundSource::Pan, &vyk::SoundSource::SetPan>;
using PitchSequence = SourceValueSequence<&vyk::SoundSource::Pitch, &vyk::SoundSource::SetPitch>;
using MaxDistSequence = SourceValueSequence<&vyk::SoundSource::MaxDistance, &vyk::SoundSource::SetMaxDistance>;

// The value a ramp drives.
enum class SoundRampValue { Volume, Pan, Pitch, MaxDistance };

// What the script values of sounds and sound groups do to move a value to a target: a duration above
// 0 gives a new ramp, entered in the owner's list when there is one; otherwise (or for a duration
// without end) the value is set at once and there is no ramp.
SoundRampSequence* StartSoundRamp(SoundRampValue value, vyk::SoundSource* source, float duration, float end,
                                  SoundRampOwner* owner);
