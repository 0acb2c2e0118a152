#pragma once

#include "vykSound/core/PositionalSound.h"
#include "vykSound/core/SoundInst.h"
#include "vykSys/containers/Handle.h"
#include "vykSys/containers/RefCountPtr.h"

#include <cstdint>

struct SndStream;

namespace vyk {

class LipSync;
class LipStreamInst;
class SoundRamp;
class StrStreamInst;
struct StereoLevels;

// A sound played from a stream file rather than from sound memory: music, ambience, long voice lines.
// Its definition keys: "wave" (the stream file; the sound's own name when empty), "priority" (int8, for
// the stream budget), the flags "distcull" (stops a positional stream beyond its maximum distance),
// "celldist" and "looping", "volume" (0..1), "pitch", "pan", "maxdist", "reverb", and "samplecount",
// "channelcount" and "samplerate", which the stream types fill in from the file's header.
class StrStream : public PositionalSound {
public:
    // Flag bits.
    static constexpr uint32_t kLooping = 1u << 0;
    static constexpr uint32_t kDistCull = 1u << 1;
    static constexpr uint32_t kCellDist = 1u << 2;

    explicit StrStream(const Symbol& name);

    StrStream* AsStrStream() override { return this; }
    void ReadDefinition(const KeywordTable& definition) override;
    bool LoadData() override { return true; }
    int32_t DataSize(int32_t) const override { return 0; }
    SoundInst* NewInstance() override;

    // The stream file's name: "wave", or the sound's name when it has none.
    const Symbol& File() const;
    bool Loops() const { return (Flags() & kLooping) != 0; }
    int32_t SampleCount() const { return m_sampleCount; }
    int32_t SampleRate() const { return m_sampleRate; }
    int8_t ChannelCount() const { return m_channelCount; }

private:
    int8_t m_channelCount = 0;
    int32_t m_sampleCount = -1;
    int32_t m_sampleRate = -1;
};

// A stream that speaks: its lip-sync data, of the same name as its stream file, drives a mouth while it
// plays. Without lip-sync data it plays all the same.
class LipStream : public StrStream {
public:
    explicit LipStream(const Symbol& name);
    ~LipStream() override;

    LipStream* AsLipStream() override { return this; }
    bool LoadData() override;
    SoundInst* NewInstance() override;
    LipSync* GetLipSync() const { return m_lipSync.Get(); }

private:
    RefCountPtr<LipSync> m_lipSync;
};

// One playing streamed sound. Starting it takes a place of the stream budget (MaxAudioStreams), making
// room by stopping a stream of lower priority; a looping sound that finds no room, or is out of range,
// waits on the strstream type's waiting list and starts when it can. A 2D instance plays by the pan law
// of its group's and its own pan, a positional one by the distance law from the one listener; level
// changes of more than kRampStep are ramped over kRampSeconds.
class StrStreamInst : public SoundInst {
public:
    // Flag bits.
    static constexpr uint32_t kFailed = 1u << 0;
    static constexpr uint32_t kPositional = 1u << 1;
    static constexpr uint32_t kOnPlayingList = 1u << 2;
    static constexpr uint32_t kOnWaitingList = 1u << 3;
    static constexpr uint32_t kHasVoice = 1u << 4;
    static constexpr uint32_t kStopping = 1u << 5;
    static constexpr uint32_t kSettingUp = 1u << 6;
    static constexpr uint32_t kVoiceStarted = 1u << 7;
    static constexpr uint32_t kThrottled = 1u << 8;
    static constexpr float kRampStep = 0.3f;
    static constexpr float kRampSeconds = 0.3f;

    StrStreamInst(StrStream* sound, bool updates);
    ~StrStreamInst() override;

    void OnChange(SoundChange kind, const SoundParams& parent) override;
    void Destroy() override;
    Sound* GetSound() override { return m_sound.Get(); }
    void Start() override;
    void Stop() override;
    bool IsPlaying() override;
    void SetPaused(bool paused) override;
    bool IsReady() override { return (m_flags & kVoiceStarted) != 0; }
    void ApplyControl() override;
    // From the stream player once the voice plays, and when it is gone.
    virtual void VoiceStarted();
    virtual void VoiceReleased() {}

    // The strstream type's periodic visits.
    void VisitPlaying();
    void VisitWaiting();

    StrStream& GetStrStream() const { return *m_sound; }
    SndStream* Stream() const { return m_stream; }
    uint32_t StreamFlags() const { return m_flags; }

protected:
    uint32_t m_flags = 0;

private:
    friend class StrStreamType;

    void Apply2D(bool smooth);
    // Answers whether the instance is beyond its maximum distance.
    bool Update3D(bool smooth);
    void SetLevels(const StereoLevels& levels, bool smooth);
    // Every 256th visit of a throttled instance, every visit of the others.
    bool VisitDue();
    static void OnVoiceStarted(SndStream* stream, int32_t voice);
    static void OnVoiceReleased(SndStream* stream, int32_t voice);

    RefCountPtr<StrStream> m_sound;
    SndStream* m_stream = nullptr;
    float m_left = 1.0f;
    float m_right = 1.0f;
    SoundRamp* m_ramp = nullptr;
    uint8_t m_throttle = 0;
};

// A lip stream playing: it keeps the time of the line (the lip position) from its voice's start and
// answers the mouth's channel values at it. It counts as playing while its stream plays and the position
// is within the sound's length and 2 seconds more.
class LipStreamInst : public StrStreamInst {
public:
    static constexpr float kGraceSeconds = 2.0f;

    explicit LipStreamInst(LipStream* sound);
    ~LipStreamInst() override;

    void Start() override;
    void Stop() override;
    bool IsPlaying() override;
    void Update(float dt) override;
    LipStreamInst* GetLipStream() override { return this; }
    void VoiceStarted() override;
    void VoiceReleased() override;

    // The mouth channel's value 0..1 at the lip position; -1 without lip data or past its end.
    float MouthValue(int32_t channel) const;
    float LipPosition() const { return m_lipPosition; }
    bool IsRunning() const { return m_running; }
    // How others refer to the instance without keeping it: the handle reads null once it is gone.
    const RefCountPtr<Handle<LipStreamInst>>& GetHandle() const { return m_handle.Get(); }

private:
    // Not running: the position moves to the end of the lip data and the lip stream type forgets it.
    void Finish();

    RefCountPtr<LipStream> m_lipStream;
    HandleOwner<LipStreamInst> m_handle{this};
    float m_lipPosition = 0.0f;
    bool m_running = false;
    bool m_registered = false;
};

} // namespace vyk
