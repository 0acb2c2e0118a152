#pragma once

#include <cstddef>
#include <cstdint>

namespace vyk {

class SoundInst;

// The level curve of one instance: a rise from 0 to the peak over the attack time, a fall from the
// peak to 1 over the decay time, 1 while it sustains, and once released a fall from 1 to 0 over the
// release time, after which the instance is stopped. Every envelope is on one global list, which the
// sound manager advances each frame; its instance owns it and reads Level when it sets its volume.
class SoundEnvelope {
public:
    enum State : int32_t { kAttack = 0, kDecay = 1, kSustain = 2, kRelease = 3 };

    // Times in seconds. Without an attack it starts at level 1, in decay or, without one, in sustain.
    SoundEnvelope(SoundInst* instance, float attack, float peak, float decay, float release);
    ~SoundEnvelope();
    SoundEnvelope(const SoundEnvelope&) = delete;
    SoundEnvelope& operator=(const SoundEnvelope&) = delete;

    static void* operator new(size_t size);
    static void operator delete(void* block);

    // Goes into release (a second call does nothing); without a release time the instance stops at once.
    void Release();
    // One frame of dt seconds; the instance hears of every level it sets through ApplyControl.
    void Step(float dt);

    State GetState() const { return m_state; }
    float Time() const { return m_time; }
    float Level() const { return m_level; }

    // Steps every envelope whose instance plays and is not paused.
    static void AdvanceAll(float dt);

private:
    void SetLevel(float level);

    SoundInst* m_instance;
    State m_state = kAttack;
    float m_time = 0.0f;
    float m_level = 0.0f;
    float m_attack;
    float m_peak;
    float m_decay;
    float m_release;
    SoundEnvelope* m_next = nullptr;
    SoundEnvelope* m_previous = nullptr;
};

// A two-value linear ramp that drives one instance (its left and right volumes, say) from start to
// end values over a duration. It stays on the global ramp list, at its end values once it has ended,
// until its owner, the instance that made it, unlinks or deletes it.
class SoundRamp {
public:
    SoundRamp() = default;
    ~SoundRamp() { Unlink(); }
    SoundRamp(const SoundRamp&) = delete;
    SoundRamp& operator=(const SoundRamp&) = delete;

    static void* operator new(size_t size);
    static void operator delete(void* block);

    // Fills the ramp (current values at the start, time 0) and links it at the head of the list.
    void Start(SoundInst* instance, float startA, float endA, float startB, float endB, float duration);
    // New values from time 0; the duration stays.
    void Restart(float startA, float endA, float startB, float endB);
    void Unlink();
    void Step(float dt);

    float A() const { return m_a; }
    float B() const { return m_b; }
    float EndA() const { return m_endA; }
    float EndB() const { return m_endB; }
    bool HasEnded() const { return m_time > m_duration; }
    bool IsLinked() const { return m_linked; }

    // Steps every ramp whose instance plays and is not paused.
    static void AdvanceAll(float dt);

private:
    SoundInst* m_instance = nullptr;
    float m_time = 0.0f;
    float m_a = 0.0f;
    float m_b = 0.0f;
    float m_startA = 0.0f;
    float m_endA = 0.0f;
    float m_startB = 0.0f;
    float m_endB = 0.0f;
    float m_duration = 0.0f;
    SoundRamp* m_next = nullptr;
    SoundRamp* m_previous = nullptr;
    bool m_linked = false;
};

} // namespace vyk
