/*
 * Moves the levels of playing instances over time: an envelope takes one level through its states,
 * a ramp takes two values along straight lines. Each kind has its own global list, and AdvanceAll
 * steps just the entries whose instance plays unpaused, so a pause freezes their time too. New
 * values are stored before ApplyControl is called, so that the instance can read them there. The
 * instance pointer is not owned and must outlive the entry's place on the list.
 */
#include "vykSound/core/SoundEnvelope.h"

#include "vykSound/core/SoundInst.h"
#include "vykSys/memory/Allocator.h"
#include "vykSys/memory/IntrusiveLinks.h"

namespace vyk {

namespace {

SoundEnvelope* g_envelopes = nullptr;
SoundRamp* g_ramps = nullptr;

bool Runs(SoundInst* instance)
{
    return instance && instance->IsPlaying() && !instance->IsPaused();
}

} // namespace

SoundEnvelope::SoundEnvelope(SoundInst* instance, float attack, float peak, float decay, float release)
    : m_instance(instance), m_attack(attack), m_peak(peak), m_decay(decay), m_release(release)
{
    // The level must be right before the first Step, which may come after the volume is first set.
    if (attack == 0.0f) {
        m_level = 1.0f;
        m_state = decay > 0.0f ? kDecay : kSustain;
    }
    IntrusiveLinks<SoundEnvelope, &SoundEnvelope::m_next, &SoundEnvelope::m_previous>::PushFront(g_envelopes, this);
}

SoundEnvelope::~SoundEnvelope()
{
    IntrusiveLinks<SoundEnvelope, &SoundEnvelope::m_next, &SoundEnvelope::m_previous>::Unlink(g_envelopes, this);
}

void* SoundEnvelope::operator new(size_t size)
{
    return Alloc(size, AllocKind::SoundInst);
}

void SoundEnvelope::operator delete(void* block)
{
    Free(block);
}

void SoundEnvelope::Release()
{
    if (m_state == kRelease)
        return;
    m_state = kRelease;
    m_time = 0.0f;
    if (m_release == 0.0f)
        m_instance->Stop();
}

void SoundEnvelope::SetLevel(float level)
{
    m_level = level;
    m_instance->ApplyControl();
}

void SoundEnvelope::Step(float dt)
{
    switch (m_state) {
    case kAttack:
        if (m_attack > 0.0f && m_time <= m_attack) {
            // Uses the time before dt is added: the first step gives 0, and 0.5 seconds into a 2
            // second attack gives a quarter of the peak.
            SetLevel(m_time / m_attack * m_peak);
            m_time += dt;
            return;
        }
        // Decay starts in this same step, so with a decay time the level hits the peak exactly.
        m_time = 0.0f;
        m_state = kDecay;
        [[fallthrough]];
    case kDecay:
        if (m_decay > 0.0f && m_time <= m_decay) {
            const float t = m_time / m_decay;
            // Blends from the peak to 1: with a peak of 0.5, a quarter of the way gives 0.25 +
            // 0.75 * 0.5 = 0.625.
            SetLevel(t + (1.0f - t) * m_peak);
        } else {
            SetLevel(1.0f);
            m_state = kSustain;
        }
        m_time += dt;
        return;
    case kSustain:
        m_time += dt;
        return;
    case kRelease:
        if (m_release > 0.0f && m_time <= m_release) {
            SetLevel(1.0f - m_time / m_release);
            m_time += dt;
            return;
        }
        SetLevel(0.0f);
        m_instance->Stop();
        return;
    }
}

void SoundEnvelope::AdvanceAll(float dt)
{
    using Links = IntrusiveLinks<SoundEnvelope, &SoundEnvelope::m_next, &SoundEnvelope::m_previous>;
    Links::ForEach(g_envelopes, [dt](SoundEnvelope* envelope) {
        if (Runs(envelope->m_instance))
            envelope->Step(dt);
    });
}

void* SoundRamp::operator new(size_t size)
{
    return Alloc(size, AllocKind::SoundInst);
}

void SoundRamp::operator delete(void* block)
{
    Free(block);
}

void SoundRamp::Start(SoundInst* instance, float startA, float endA, float startB, float endB, float duration)
{
    // A ramp may be started again while linked; pushing it a second time would corrupt the list.
    Unlink();
    m_instance = instance;
    m_duration = duration;
    Restart(startA, endA, startB, endB);
    IntrusiveLinks<SoundRamp, &SoundRamp::m_next, &SoundRamp::m_previous>::PushFront(g_ramps, this);
    m_linked = true;
}

void SoundRamp::Restart(float startA, float endA, float startB, float endB)
{
    m_time = 0.0f;
    m_a = m_startA = startA;
    m_endA = endA;
    m_b = m_startB = startB;
    m_endB = endB;
}

void SoundRamp::Unlink()
{
    if (!m_linked)
        return;
    IntrusiveLinks<SoundRamp, &SoundRamp::m_next, &SoundRamp::m_previous>::Unlink(g_ramps, this);
    m_linked = false;
}

void SoundRamp::Step(float dt)
{
    m_time += dt;
    // The duration test keeps zero out of the division below; past the end, the exact end values
    // are set again each step.
    if (m_time > m_duration || m_duration <= 0.0f) {
        m_a = m_endA;
        m_b = m_endB;
    } else {
        const float t = m_time / m_duration;
        m_a = (1.0f - t) * m_startA + t * m_endA;
        m_b = (1.0f - t) * m_startB + t * m_endB;
    }
    m_instance->ApplyControl();
}

void SoundRamp::AdvanceAll(float dt)
{
    using Links = IntrusiveLinks<SoundRamp, &SoundRamp::m_next, &SoundRamp::m_previous>;
    Links::ForEach(g_ramps, [dt](SoundRamp* ramp) {
        if (Runs(ramp->m_instance))
            ramp->Step(dt);
    });
}

} // namespace vyk
