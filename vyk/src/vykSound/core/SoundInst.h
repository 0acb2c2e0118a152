#pragma once

#include "vykSound/core/SoundSource.h"

#include <cstdint>

namespace vyk {

class LipStreamInst;
class Sound;
class SoundEnvelope;

// One playing instance of a sound, a leaf of the volume tree. An instance is either kept by the code
// that made it, which stops and destroys it, or handed over to the sound manager, which destroys it
// once it no longer plays. It is on the global instance list exactly while it takes per-frame updates
// or is handed over; the manager walks that list a few instances per frame. It holds a counted
// reference to its sound.
class SoundInst : public SoundSource {
public:
    // Flag bits.
    static constexpr uint32_t kUpdates = 1;
    static constexpr uint32_t kHandedOver = 2;

    // updates: the instance takes per-frame updates from the start.
    explicit SoundInst(bool updates);
    // Leaves the instance list (moving the manager's cursor past it), frees the envelope and leaves the
    // group.
    ~SoundInst() override;

    static void* operator new(size_t size);
    static void operator delete(void* block);

    SoundInst* AsInstance() override { return this; }
    // Stops and deletes the instance.
    virtual void Destroy() = 0;
    // The sound manager destroys the instance once it no longer plays.
    virtual void HandOver();
    virtual Sound* GetSound() = 0;
    virtual void Start() = 0;
    // Lets the instance end by itself where it can (an envelope's release); the base stops it.
    virtual void StopSoft();
    virtual void Stop() = 0;
    virtual bool IsPlaying() = 0;
    virtual void SetPaused(bool paused) { m_paused = paused; }
    virtual bool IsPaused() { return m_paused; }
    virtual bool IsReady() { return true; }
    // Applies the instance's levels again after its envelope or ramp moved.
    virtual void ApplyControl() {}
    // Per-frame work with the sound clock's time since the last update.
    virtual void Update(float /*dt*/) {}
    // The lip stream whose line the instance speaks, which a speaker's mouth can follow; null when it
    // speaks none.
    virtual LipStreamInst* GetLipStream() { return nullptr; }

    void SetUpdates(bool updates);
    // Undoes HandOver.
    void TakeBack();
    uint32_t Flags() const { return m_flags; }
    // The sound clock at the last update.
    float UpdateStamp() const { return m_updateStamp; }
    void SetUpdateStamp(float clock) { m_updateStamp = clock; }

    // Replaces the envelope by a new one (seconds, levels 0..1).
    void SetEnvelope(float attack, float peak, float decay, float release);
    void ReleaseEnvelope();
    void DeleteEnvelope();
    // The envelope's level, 1 without an envelope.
    float GetEnvelopeLevel() const;
    SoundEnvelope* Envelope() const { return m_envelope; }

    // The instance list in link order, and the sound manager's round-robin cursor into it (null: the
    // next walk starts at the head).
    static SoundInst* First();
    SoundInst* Next() const { return m_next; }
    static SoundInst* Cursor();
    static void SetCursor(SoundInst* instance);

private:
    void Link();
    void Unlink();

    uint32_t m_flags = 0;
    float m_updateStamp;
    SoundInst* m_next = nullptr;
    SoundInst* m_previous = nullptr;
    bool m_paused = false;
    SoundEnvelope* m_envelope = nullptr;
};

} // namespace vyk
