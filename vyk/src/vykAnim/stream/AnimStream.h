#pragma once

#include "vykSys/containers/Map.h"
#include "vykSys/text/String.h"

#include <cstdint>

namespace vyk {

class AnimationInst;
class StreamIn;
class Symbol;
struct AnimReelWindow;

// The ring buffers that streams read into: one block made with the animation system serves the first
// open stream; a stream opened while that block is in use gets a block of its own, so that two open
// streams never read into the same bytes.
class AnimStreamRings {
public:
    static constexpr int32_t kRingSize = 0x20000;
    static constexpr uintptr_t kAlignment = 2048;

    AnimStreamRings();
    ~AnimStreamRings();
    AnimStreamRings(const AnimStreamRings&) = delete;
    AnimStreamRings& operator=(const AnimStreamRings&) = delete;

    // A ring of kRingSize bytes aligned to kAlignment.
    uint8_t* Acquire();
    void Release(uint8_t* ring);
    bool SharedInUse() const { return m_sharedInUse; }

private:
    // Blocks are allocated with room to align them; the aligned ring is found again by its block.
    static uint8_t* AllocRing(void** block);

    void* m_sharedBlock;
    uint8_t* m_shared;
    bool m_sharedInUse = false;
    Map<uint8_t*, void*> m_ownBlocks;
};

// A long animation streamed from a ".san" file while it plays, read into a ring buffer and decoded one
// record per frame at 30 frames per second. The file: a 16-byte header (a word not used, the frame count,
// the channel count, the bytes of one frame record), one 16-byte record per channel (the data's offset in
// a frame record, base, scale, the value at frame 0), then the frame records; record k carries frame
// k + 1. A channel whose base and scale are both 0 is raw (a float per record); any other is a delta
// channel (one byte q per record, adding base + scale * q to the previous frame's value).
//
// The play time runs only as far as the data has arrived: a starved stream holds at its last complete
// frame and catches up with the requested time once the data is in. A stream whose file cannot be opened
// or is damaged stays silent. Nothing is allocated per frame.
class AnimStream {
public:
    static constexpr int32_t kHeaderSize = 16;
    static constexpr int32_t kChannelRecordSize = 16;
    static constexpr float kFrameSeconds = 0.033333335f;
    static constexpr float kFramesPerSecond = 30.0f;
    // A channel table or frame record may take at most this share of the ring, so that the reader
    // always has room while the stream holds the records it still reads.
    static constexpr int32_t kMaxTableBytes = AnimStreamRings::kRingSize / 2;
    static constexpr int32_t kMaxFrameSize = AnimStreamRings::kRingSize / 8;

    // Opens the ".san" file of the name through the default file system.
    AnimStream(const Symbol& name, AnimStreamRings& rings);
    // Plays an input already made, which it owns; label names the stream in messages.
    AnimStream(StreamIn* input, const char* label, AnimStreamRings& rings);
    // Sends every attached instance to state 0 of its machine 0.
    ~AnimStream();
    AnimStream(const AnimStream&) = delete;
    AnimStream& operator=(const AnimStream&) = delete;

    // Advances the play time by dt seconds as far as the data allows and decodes the frames passed; true
    // when the stream is open and started.
    bool Update(float dt);
    // The value of channel `channel` at the stream's own play time; time and state are not used. 0 for a
    // silent stream or a channel it does not have.
    float EvaluateChannel(float time, int32_t channel, int32_t state, const AnimReelWindow* window);

    // The runtime attaches an instance whose clip plays this stream, tells it the clip time as the clip
    // advances (the first time starts the stream) and detaches it when it leaves the clip.
    void AddInstance(AnimationInst* instance);
    void SetInstanceTime(AnimationInst* instance, float clipTime);
    void RemoveInstance(AnimationInst* instance);

    bool IsOpen() const { return m_input != nullptr; }
    const String& GetLabel() const { return m_label; }
    uint32_t GetFrameCount() const { return m_frameCount; }
    uint32_t GetChannelCount() const { return m_channelCount; }
    // -1 until an instance starts the stream.
    float GetPlayTime() const { return m_playTime; }
    float GetRequestedTime() const { return m_requestedTime; }
    float GetDuration() const { return m_duration; }
    // The last frame whose deltas are applied.
    int32_t GetDecodedFrame() const { return m_lastDecoded; }
    int32_t GetInstanceCount() const { return m_instances.Count(); }

private:
    struct Channel {
        int32_t offset;
        float base;
        float scale;
        // The value at frame 0; a delta channel's advances to the value at the last decoded frame.
        float value;

        bool IsRaw() const { return base == 0.0f && scale == 0.0f; }
    };
    struct InstanceTimes {
        float clipTime = -1.0f;
        float second = -1.0f;
    };

    void Open(StreamIn* input);
    // Polls until the first `bytes` bytes of the file are in; false when the input ends before.
    bool WaitFor(int32_t bytes);
    bool ReadTables();
    // Drops the input: the stream is silent from then on.
    void Fail(const char* reason);
    uint8_t RingByte(uint64_t fileOffset) const { return m_ring[fileOffset & kRingMask]; }
    float RingFloat(uint64_t fileOffset) const;
    uint64_t RecordOffset(int64_t record, int32_t offset) const
    {
        return uint64_t(m_dataStart) + uint64_t(record) * m_frameSize + uint64_t(offset);
    }
    void Decode(int32_t upTo);

    static constexpr uint64_t kRingMask = AnimStreamRings::kRingSize - 1;

    String m_label;
    AnimStreamRings& m_rings;
    uint32_t m_channelCount = 0;
    uint32_t m_frameCount = 0;
    Channel* m_channels = nullptr;
    StreamIn* m_input = nullptr;
    uint8_t* m_ring = nullptr;
    int32_t m_lastDecoded = 1;
    int32_t m_released = 0;
    int32_t m_dataStart = 0;
    uint32_t m_frameSize = 0;
    // Frame records that have arrived whole, as of the last update.
    uint32_t m_available = 0;
    float m_requestedTime = 0.0f;
    float m_playTime = -1.0f;
    float m_duration = 0.0f;
    bool m_starved = false;
    Map<AnimationInst*, InstanceTimes> m_instances;
};

} // namespace vyk
