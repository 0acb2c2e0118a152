/*
 * Fades one value of a sound source over time and ties each fade to whoever started it.
 * StartSoundRamp picks the ramp class for the value; the ramp enters itself in its owner's list,
 * and each Update moves the value on and passes it to the source through Apply. Stopping a ramp
 * takes it off that list and deletes it, so no pointer to it may be used afterwards.
 */
#include "vykSound/scripted/SoundRampSequence.h"

#include "vykSound/core/SoundSource.h"
#include "vykSys/memory/Allocator.h"

#include <bit>
#include <cmath>

SoundRampOwner::SoundRampOwner() : m_ramps(vyk::AllocKind::SoundInst) {}

SoundRampOwner::~SoundRampOwner()
{
    StopAll();
}

void SoundRampOwner::Add(SoundRampSequence* ramp)
{
    m_ramps.Add(ramp);
}

void SoundRampOwner::Remove(SoundRampSequence* ramp)
{
    m_ramps.RemoveFirst(ramp);
}

void SoundRampOwner::StopAll()
{
    // Each Stop removes its own ramp from m_ramps and deletes it, so the loop rereads the count
    // and takes the last entry instead of iterating over a changing array.
    while (!m_ramps.IsEmpty())
        m_ramps[m_ramps.Count() - 1]->Stop();
}

SoundRampSequence::SoundRampSequence(vyk::SoundSource* source, float start, float duration, float end,
                                     SoundRampOwner* owner)
    : m_source(source), m_owner(owner), m_remaining(duration), m_rate((end - start) / duration), m_current(start),
      m_end(end)
{
    if (m_owner)
        m_owner->Add(this);
}

SoundRampSequence::~SoundRampSequence() = default;

void* SoundRampSequence::operator new(size_t size)
{
    return vyk::Alloc(size, vyk::AllocKind::SoundInst);
}

void SoundRampSequence::operator delete(void* block)
{
    vyk::Free(block);
}

void SoundRampSequence::Stop()
{
    if (m_owner)
        m_owner->Remove(this);
    delete this;
}

void SoundRampSequence::Update(uintptr_t argument)
{
    float dt = std::bit_cast<float>(uint32_t(argument));
    if (!std::isfinite(dt))
        dt = 0.0f;
    m_remaining -= dt;
    // From 0 to 1 over 2 seconds the rate is 0.5, so a first dt of 0.5 leaves 1.5 seconds and a
    // value of 0.25. The last step assigns m_end, which drops the rounding error of the added
    // steps, and a remaining time of 0 makes IsRunning false.
    if (m_remaining < kDoneBelow) {
        m_remaining = 0.0f;
        m_current = m_end;
    } else {
        m_current += dt * m_rate;
    }
    if (m_source)
        Apply(*m_source, m_current);
}

SoundRampSequence* StartSoundRamp(SoundRampValue value, vyk::SoundSource* source, float duration, float end,
                                  SoundRampOwner* owner)
{
    if (!source)
        return nullptr;
    // A duration that is no number or has no end would never land on the end value.
    if (!(duration > 0.0f) || !std::isfinite(duration)) {
        switch (value) {
        case SoundRampValue::Volume:
            source->SetVolume(end);
            break;
        case SoundRampValue::Pan:
            source->SetPan(end);
            break;
        case SoundRampValue::Pitch:
            source->SetPitch(end);
            break;
        case SoundRampValue::MaxDistance:
            source->SetMaxDistance(end);
            break;
        }
        return nullptr;
    }
    switch (value) {
    case SoundRampValue::Volume:
        return new VolumeSequence(source, duration, end, owner);
    case SoundRampValue::Pan:
        return new PanSequence(source, duration, end, owner);
    case SoundRampValue::Pitch:
        return new PitchSequence(source, duration, end, owner);
    case SoundRampValue::MaxDistance:
        return new MaxDistSequence(source, duration, end, owner);
    }
    return nullptr;
}
