#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace vyk {

class AudioOutput;
struct DspUnit;
struct MixerSample;
struct MixerStream;

// Where the mixer's blocks go.
enum class AudioOutputKind : int32_t {
    // No device: a thread of the mixer mixes in real time and drops the blocks, so that sounds still
    // start, run and end as they would be heard.
    Silent = 0,
    // The machine's audio device; the device's own thread mixes.
    Device = 1,
    // No thread at all: RenderBlocks mixes on the caller's thread, and streams are filled there too.
    Offline = 2,
};

// A DSP unit's work on one block, on the mixer thread: block holds frames 16-bit stereo frames
// (interleaved left, right) and the answer is the block handed on, normally block itself.
using DspCallback = int16_t* (*)(int16_t* block, int32_t frames, void* userData);
// A stream's supply, on the stream thread (offline: the thread that renders): fill bytes bytes of the
// stream's format into buffer; false ends the stream once these bytes have been played.
using StreamFillCallback = bool (*)(MixerStream* stream, void* buffer, int32_t bytes, void* userData);

// The software mixer: channels that play 16-bit samples and streams at any rate, resampled to 44100 Hz
// 16-bit stereo, through a chain of DSP units run once per block in priority order.
//
// Every block starts silent. Each active unit, lowest priority first (equal priorities in the order
// they were made), adds the channels that play through it (summed in floats, rounded and saturated
// into the block once) and then runs its callback on the block. The mixer's own effect unit (kEffectUnitPriority) is
// made by Init and carries every channel started without a unit.
//
// Every call may come from any thread. Callbacks run without the mixer's lock, so that they may call
// the mixer themselves; FreeDspUnit waits for a running callback of its unit (except on the mixer
// thread), so it must not be called while holding a lock that callback takes.
class AudioMixer {
public:
    static constexpr int32_t kMixRate = 44100;
    static constexpr int32_t kBlockFrames = 1024;
    static constexpr int32_t kMaxChannels = 64;
    static constexpr int32_t kEffectUnitPriority = 100;
    // A stream's fill supplies at most this, cut to whole frames, and at least kMinStreamChunkFrames.
    static constexpr int32_t kMaxStreamBufferBytes = 32768;
    static constexpr int32_t kMinStreamChunkFrames = 128;
    // Channel frequencies are clipped to this, so that a frame never skips a stream chunk.
    static constexpr int32_t kMaxFrequency = kMinStreamChunkFrames * kMixRate;

    AudioMixer() = default;
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // Start and end. The output kind is kept across Close and used by the next Init (Device at first).
    // Init fails (false) for any rate but kMixRate, for a channel count outside 1..kMaxChannels, and
    // when the output cannot be opened; an open mixer is closed first. Close stops the output and the
    // stream thread, stops every channel and frees every unit and stream that is left; samples live on.
    bool Init(int32_t rate, int32_t channels, uint32_t flags);
    void Close();
    // Closes as Close does, but keeps the output open and silent for the Init that follows, which takes
    // it again where the output kind is still the same (opening and closing a device takes tens of
    // milliseconds). Close, and an Init of another kind, end the kept output.
    void CloseForReopen();
    bool IsOpen() const;
    void SetOutput(AudioOutputKind kind);
    AudioOutputKind Output() const;
    bool SetWindow(void* window);
    int32_t ChannelCount() const;
    // Scales every channel: 255 leaves them as they are.
    void SetEffectMasterVolume(int32_t volume);

    // DSP units. A new unit is inactive. Unit calls with null are ignored.
    DspUnit* CreateDspUnit(DspCallback callback, int32_t priority, void* userData);
    void FreeDspUnit(DspUnit* unit);
    void SetDspUnitActive(DspUnit* unit, bool active);
    DspUnit* EffectUnit() const;
    int32_t DspBlockLength() const { return kBlockFrames; }
    // Adds 16-bit stereo frames into a block at the mix rate, with volume 0..255 and pan 0..255.
    static void MixIntoBlock(int16_t* destination, const int16_t* source, int32_t frames, int32_t volume,
                             int32_t pan);

    // Channels 0..ChannelCount()-1; other numbers are ignored (false, not playing). Playing puts the
    // sample's default frequency, volume and pan on the channel, from its start; a null unit is the
    // effect unit. Volume and pan set the two gains by the pan law; levels set them directly; the later
    // call wins.
    bool PlaySample(int32_t channel, MixerSample* sample, DspUnit* unit, bool paused);
    void StopChannel(int32_t channel);
    void SetFrequency(int32_t channel, int32_t hz);
    void SetVolume(int32_t channel, int32_t volume);
    void SetPan(int32_t channel, int32_t pan);
    void SetPaused(int32_t channel, bool paused);
    void SetLevels(int32_t channel, int32_t left, int32_t right);
    // True from a play until the channel is stopped or its one-shot sample or stream has ended; a paused
    // channel is playing.
    bool IsPlaying(int32_t channel) const;

    // 16-bit mono samples, independent of Init. A new sample is silent, with looping off and loop points
    // over the whole sample; loop points are clipped into it. Null for fewer than one frame.
    MixerSample* AllocateSample(int32_t frames, int32_t frequency, int32_t volume, int32_t pan);
    // Copies the sample's frames from data; false when data is null or holds fewer bytes than that.
    bool UploadSample(MixerSample* sample, const void* data, int32_t bytes);
    void SetLoopMode(MixerSample* sample, bool looping);
    // Both inclusive.
    void SetLoopPoints(MixerSample* sample, int32_t start, int32_t last);
    // Stops every channel playing it first.
    void FreeSample(MixerSample* sample);
    // Frees a sample whose mixer has gone: nothing plays it any more.
    static void FreeOrphanSample(MixerSample* sample);

    // Streams of 16-bit mono or stereo frames at a rate, supplied by a fill callback bufferBytes at a time
    // (cut to whole frames). Null when the mixer is not open or a fill holds too few frames.
    MixerStream* CreateStream(StreamFillCallback fill, int32_t bufferBytes, bool stereo, int32_t rate,
                              void* userData);
    // Plays from the stream's next data on; the channel waits (silent) for data not yet filled.
    bool PlayStream(int32_t channel, MixerStream* stream, DspUnit* unit, bool paused);
    void StopStream(MixerStream* stream);
    // Stops and frees the stream; a fill running at the time finishes into the stream's own buffer and
    // the stream goes when it returns. Never waits.
    void CloseStream(MixerStream* stream);

    // Offline output only: mixes blocks x kBlockFrames stereo frames into out on the calling thread,
    // filling streams first and running the DSP chain as the mixer thread would. False otherwise.
    bool RenderBlocks(int16_t* out, int32_t blocks);

    // For the outputs: one block of kBlockFrames stereo frames, on the output's thread.
    void RenderBlock(int16_t* block);

private:
    struct Channel {
        MixerSample* sample = nullptr;
        MixerStream* stream = nullptr;
        DspUnit* unit = nullptr;
        uint64_t position = 0;
        uint64_t step = 0;
        int32_t volume = 0;
        int32_t pan = 0;
        float gainLeft = 0.0f;
        float gainRight = 0.0f;
        bool playing = false;
        bool paused = false;
    };

    Channel* ChannelAt(int32_t channel);
    const Channel* ChannelAt(int32_t channel) const;
    void StopLocked(Channel& channel);
    void ApplyPan(Channel& channel);
    void SetStep(Channel& channel, int32_t hz);
    void StartChannel(Channel& channel, DspUnit* unit, bool paused);
    void FreeUnitLocked(DspUnit* unit);
    void CloseStreamLocked(MixerStream* stream);
    // The first active unit after (priority, serial), or null.
    DspUnit* NextUnit(int64_t priority, uint32_t serial) const;
    // Adds the channels of the unit into the block (lock held).
    void MixUnit(const DspUnit* unit, int16_t* block);
    void MixSampleChannel(Channel& channel, float gainLeft, float gainRight);
    void MixStreamChannel(Channel& channel, float gainLeft, float gainRight);

    // Streams: the next one with a chunk to fill (lock held), the fill of one chunk without the lock, and
    // the stream thread.
    MixerStream* StreamToFill() const;
    void FillStream(std::unique_lock<std::mutex>& lock, MixerStream* stream);
    void FillStreams();
    void StreamThread();

    mutable std::mutex m_lock;
    std::condition_variable m_callbackDone;
    std::condition_variable m_streamWake;
    Channel m_channels[kMaxChannels];
    int32_t m_channelCount = 0;
    bool m_open = false;
    AudioOutputKind m_outputKind = AudioOutputKind::Device;
    AudioOutput* m_output = nullptr;
    AudioOutputKind m_runningKind = AudioOutputKind::Device; // the kind of m_output
    // Kept by CloseForReopen for the next Init; of m_runningKind.
    AudioOutput* m_heldOutput = nullptr;
    void* m_window = nullptr;
    int32_t m_masterVolume = 255;
    // Units sorted by (priority, serial).
    DspUnit* m_units = nullptr;
    DspUnit* m_effectUnit = nullptr;
    uint32_t m_nextSerial = 0;
    const DspUnit* m_runningUnit = nullptr;
    std::thread::id m_renderThread;
    MixerStream* m_streams = nullptr;
    std::thread m_streamThread;
    bool m_streamQuit = false;
    // Only the thread that renders touches them.
    alignas(16) float m_left[kBlockFrames] = {};
    alignas(16) float m_right[kBlockFrames] = {};
};

} // namespace vyk
