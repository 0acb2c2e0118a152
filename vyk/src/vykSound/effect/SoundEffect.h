#pragma once

#include "vykSound/core/PositionalSound.h"
#include "vykSound/core/SoundInst.h"
#include "vykSys/containers/RefCountPtr.h"

#include <cstdint>

namespace vyk {

class Listener;
class Sample;

// A short sound played from a sample in sound memory: footsteps, hits, menu clicks. Its definition
// keys: "wave" (the sample's name), "priority" (int8, also the voice's), the flags "distcull",
// "celldist", "attacktime0".."attacktime3" and "releasetime0".."releasetime3", "volume" (0..1),
// "pitch" (semitones), "pan", "maxdist" and "reverb", then the keys of every sound.
class SoundEffect : public PositionalSound {
public:
    // Flag bits.
    static constexpr uint32_t kDistCull = 1u << 0;
    // Distance measured along the sound path of the world's cells.
    static constexpr uint32_t kCellDist = 1u << 1;
    static constexpr uint32_t kAttackTime0 = 1u << 3;
    static constexpr uint32_t kReleaseTime0 = 1u << 7;

    explicit SoundEffect(const Symbol& name);
    ~SoundEffect() override;

    SoundEffect* AsSoundEffect() override { return this; }
    // Loads the sample named by "wave"; false without one.
    bool LoadData() override;
    int32_t DataSize(int32_t platform) const override;
    SoundInst* NewInstance() override;

    Sample* GetSample() const { return m_sample.Get(); }
    // The sample's bytes; 0 without one.
    int32_t SampleBytes() const;
    // Seconds from the lowest time flag that is set; 0 when none is.
    float AttackTime() const;
    float ReleaseTime() const;

private:
    RefCountPtr<Sample> m_sample;
};

// One playing effect on a voice of the back end. The sound's volume and pitch count once, on top of
// the instance's own values; its pan, maximum distance and reverb are the instance's starting values.
// A positional instance is heard from the one listener, louder as it comes closer and panned by the
// side it is on; beyond its maximum distance it is silent, and a "distcull" effect stops there. The
// others play through the pan law of the group's and the instance's pan. A looping effect that could
// not start (out of range, no voice) waits on the type's waiting list until it can. It counts as
// playing while it holds its voice or waits.
class SoundEffectInst : public SoundInst {
public:
    explicit SoundEffectInst(SoundEffect* sound);
    ~SoundEffectInst() override;

    void OnChange(SoundChange kind, const SoundParams& parent) override;
    void Destroy() override;
    Sound* GetSound() override { return m_sound.Get(); }
    // Allocates a voice and plays the sample on it; nothing while effects are switched off, without a
    // voice, or when the instance is beyond its maximum distance from the listener.
    void Start() override;
    // Releases the envelope when there is one, else stops.
    void StopSoft() override;
    void Stop() override;
    bool IsPlaying() override { return m_voice >= 0 || m_waiting; }
    void SetPaused(bool paused) override;
    void ApplyControl() override;

    // The effect type's periodic look at a playing instance: follows its position and stops a culled
    // one, which waits again when it loops.
    void CheckRange();
    // The same at a waiting instance: starts it once it is in range.
    void CheckWaiting();
    int32_t Voice() const { return m_voice; }
    bool IsWaiting() const { return m_waiting; }

private:
    void SetFrequency();
    void Apply2D();
    // Answers whether the instance is out of range.
    bool Update3D();
    bool Loops() const;
    void Wait();
    void SetVolume(float left, float right);
    static void OnVoiceReleased(int32_t voice);

    RefCountPtr<SoundEffect> m_sound;
    int32_t m_voice = -1;
    // Started positional; an instance started without a position stays 2D.
    bool m_3d = false;
    float m_left = 1.0f;
    float m_right = 1.0f;
    // On the type's waiting list.
    bool m_waiting = false;
    // Positional instances of "celldist" effects look at the listener only on every 256th visit,
    // since their path is costly; the counter wraps.
    uint8_t m_throttle = 0;
};

} // namespace vyk
