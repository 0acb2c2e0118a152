#pragma once

#include "vykAnim/stream/AnimReelWindow.h"
#include "vykFile/chunk/ByteOrder.h"

#include <climits>
#include <cstddef>
#include <cstdint>

namespace vyk {

class AnimReel;

// The frame index and the fraction towards the next frame at which a sampled channel is read.
struct FramePosition {
    int32_t frame;
    float fraction;
};

// One float track of a reel, sampled at 30 frames per second (the uncompressed kind carries its own
// rate). Channel objects of a reel live packed in the reel's object block and read their encoded data in
// place from its data block: they never own it and are never deleted one by one. Every sampled kind
// clamps the position it reads to its own samples, whatever the window asks for.
class AnimChan {
public:
    // The kind codes; code / 4 also indexes the compressor's tables.
    enum Kind : int32_t {
        kUncompressed = 0,
        kConstant = 4,
        kLinearSegments = 8,
        kQuantized8 = 12,
        kStream = 16,
    };
    static constexpr int kTagLength = 8;
    static constexpr float kFramesPerSecond = 30.0f;
    static constexpr float kDegreesToRadians = 0.017453292f;
    static constexpr float kRadiansToDegrees = 57.29578f;

    virtual ~AnimChan() = default;

    // The encoded data, or null when the kind has none apart from the object.
    virtual const void* GetData() const = 0;
    virtual int32_t GetDataSize() const = 0;
    // The chunk tag of the kind, 8 characters without a terminator.
    virtual void GetTag(char out[kTagLength]) const = 0;
    virtual int32_t GetNumSamples() const = 0;
    virtual int32_t GetKind() const = 0;
    // Seconds from the first sample to the last.
    virtual float GetDuration(const AnimReel& reel) const = 0;
    // state: the window's entry for this channel, passed through unchanged.
    virtual float Evaluate(float time, int32_t state, const AnimReelWindow* window) const = 0;
    virtual float GetFirstValue() const = 0;
    // Scales the stored values in place.
    virtual void DegreesToRadians() = 0;
    // Only uncompressed samples can be turned back; the other kinds stay as they are.
    virtual void RadiansToDegrees() {}

    // The chunk tag of a kind code, or null for a code that is no kind.
    static const char* TagOfKind(int32_t kind);
    // Bytes that an object of the kind takes in a reel's object block; 0 for the constant kind, which a
    // reel stores in its index entry instead.
    static size_t ObjectSize(int32_t kind);

    // The kind code without a virtual call, for loops over many channels.
    int32_t Kind() const { return m_kind; }

    // The position of time in a channel of count samples (count >= 1) at rate samples per second.
    static FramePosition Position(float time, float rate, int32_t count, const AnimReelWindow* window)
    {
        return EndedAt(Unended(time, rate, window), count - 1);
    }
    // The position of time at rate samples per second in a channel without an end: Position is this,
    // ended at the channel's last sample. Channels of one rate share it, whatever their lengths.
    static FramePosition Unended(float time, float rate, const AnimReelWindow* window)
    {
        if (!window)
            return Started(time * rate);
        if (time == window->cachedTime) {
            // The cache was made against the reel's frame count; a shorter channel stops at its own end.
            if (window->cachedFrame < 0)
                return {0, 0.0f};
            return {window->cachedFrame, window->cachedFraction};
        }
        float p = time * rate;
        // Without an end frame the window ends where the channel does.
        if (window->endFrame >= 0.0f && p > window->endFrame)
            p = window->endFrame;
        if (p < window->startFrame)
            p = window->startFrame;
        return Started(p);
    }
    // A position of Unended in a channel whose last sample is last.
    static FramePosition EndedAt(FramePosition at, int32_t last)
    {
        return at.frame >= last ? FramePosition{last, 0.0f} : at;
    }

protected:
    explicit AnimChan(int32_t kind) : m_kind(kind) {}

private:
    // No channel comes near this many frames; a time beyond any reel must not overflow the frame.
    static constexpr int32_t kEndlessFrame = INT32_MAX / 2;

    // The frame position p from frame 0 on; NaN reads as frame 0.
    static FramePosition Started(float p)
    {
        if (!(p > 0.0f))
            return {0, 0.0f};
        if (p >= float(kEndlessFrame))
            return {kEndlessFrame, 0.0f};
        int32_t frame = int32_t(p);
        return {frame, p - float(frame)};
    }

    int32_t m_kind;
};

// Plain float samples at their own rate.
class AnimChanUC : public AnimChan {
public:
    // The samples are not owned.
    AnimChanUC(int16_t samplesPerSecond, int16_t count, float* samples)
        : AnimChan(kUncompressed), m_samplesPerSecond(samplesPerSecond), m_count(count), m_samples(samples)
    {
    }

    const void* GetData() const override { return m_samples; }
    int32_t GetDataSize() const override { return m_count * 4; }
    void GetTag(char out[kTagLength]) const override;
    int32_t GetNumSamples() const override { return m_count; }
    int32_t GetKind() const override { return kUncompressed; }
    float GetDuration(const AnimReel& reel) const override;
    float Evaluate(float time, int32_t, const AnimReelWindow* window) const override
    {
        FramePosition at = Position(time, float(m_samplesPerSecond), m_count, window);
        const float* sample = m_samples + at.frame;
        if (at.fraction == 0.0f || (window && window->stepFlag == 1))
            return sample[0];
        return sample[0] + at.fraction * (sample[1] - sample[0]);
    }
    float GetFirstValue() const override { return m_samples[0]; }
    void DegreesToRadians() override;
    void RadiansToDegrees() override;

private:
    int16_t m_samplesPerSecond;
    int16_t m_count;
    float* m_samples;
};

// One value at every time. Reels keep constants in their index instead; the class serves the chunk tag
// and the compressor's kind.
class AnimChan1F : public AnimChan {
public:
    explicit AnimChan1F(float value) : AnimChan(kConstant), m_value(value) {}

    const void* GetData() const override { return &m_value; }
    int32_t GetDataSize() const override { return 0; }
    void GetTag(char out[kTagLength]) const override;
    int32_t GetNumSamples() const override { return 1; }
    int32_t GetKind() const override { return kConstant; }
    float GetDuration(const AnimReel&) const override { return 0.0f; }
    float Evaluate(float, int32_t, const AnimReelWindow*) const override { return m_value; }
    float GetFirstValue() const override { return m_value; }
    void DegreesToRadians() override { m_value *= kDegreesToRadians; }

private:
    float m_value;
};

// Linear segments: the record {float riseBase, float riseScale, float startValue, uint16 n, uint16
// words[n]}, each word a segment's length in frames (top 5 bits, 1..31) and its quantised rise (low 11
// bits). The curve starts at startValue and rises by each segment's rise over its length.
class AnimChanLSC : public AnimChan {
public:
    static constexpr int32_t kLengthShift = 11;
    static constexpr uint16_t kRiseMask = 0x7FF;
    static constexpr int32_t kMaxSegmentLength = 31;
    static constexpr int32_t kWordsOffset = 14;

    // The record is not owned; its segment count must be at least 1 and every length at least 1.
    AnimChanLSC(uint16_t count, uint8_t* record);

    const void* GetData() const override { return m_record; }
    int32_t GetDataSize() const override { return RecordSize(m_segments); }
    void GetTag(char out[kTagLength]) const override;
    int32_t GetNumSamples() const override { return m_count; }
    int32_t GetKind() const override { return kLinearSegments; }
    float GetDuration(const AnimReel& reel) const override;
    float Evaluate(float time, int32_t state, const AnimReelWindow* window) const override;
    float GetFirstValue() const override;
    void DegreesToRadians() override;

    // Bytes of a record of that many segments, padded to a multiple of 4.
    static int32_t RecordSize(int32_t segments) { return (2 * segments + kWordsOffset + 3) & ~3; }
    // The segment count stored in a record of at least kWordsOffset bytes.
    static uint16_t SegmentsOf(const uint8_t* record);
    // Whether size bytes hold one whole record whose segments all have a length: a segment of length 0
    // would divide by zero.
    static bool IsSoundRecord(const uint8_t* record, int32_t size);

private:
    uint16_t m_count;
    uint16_t m_segments;
    uint8_t* m_record;
};

// 8-bit samples: the record {float base, float scale, uint8 q[count]}; sample i is base + q[i] * scale.
class AnimChanLC : public AnimChan {
public:
    static constexpr int32_t kSamplesOffset = 8;

    // The record is not owned; count >= 1.
    AnimChanLC(int32_t count, uint8_t* record) : AnimChan(kQuantized8), m_count(count), m_record(record) {}

    const void* GetData() const override { return m_record; }
    int32_t GetDataSize() const override { return RecordSize(m_count); }
    void GetTag(char out[kTagLength]) const override;
    int32_t GetNumSamples() const override { return m_count; }
    int32_t GetKind() const override { return kQuantized8; }
    float GetDuration(const AnimReel& reel) const override;
    // Interpolated between the quantised steps, then decoded.
    float Evaluate(float time, int32_t, const AnimReelWindow* window) const override
    {
        return Decode(m_record, Position(time, kFramesPerSecond, m_count, window), m_count - 1);
    }
    float GetFirstValue() const override;
    void DegreesToRadians() override;

    static int32_t RecordSize(int32_t count) { return (count + kSamplesOffset + 3) & ~3; }
    // The value of a record of count samples at a position within them, as Evaluate gives it.
    static float Decode(const uint8_t* record, FramePosition at, int32_t last)
    {
        const float base = LoadLEFloat(record);
        const float scale = LoadLEFloat(record + 4);
        const uint8_t* q = record + kSamplesOffset;
        const float first = float(q[at.frame]);
        // At the last sample the fraction is 0: the next sample is the same one, never one past the end.
        const float next = float(q[at.frame + (at.frame < last ? 1 : 0)]);
        return (first + (next - first) * at.fraction) * scale + base;
    }
    const uint8_t* Record() const { return m_record; }
    int32_t Count() const { return m_count; }

private:
    int32_t m_count;
    uint8_t* m_record;
};

// A channel whose values come from the stream of the play window.
class AnimChanStream : public AnimChan {
public:
    explicit AnimChanStream(int32_t streamChannel) : AnimChan(kStream), m_streamChannel(streamChannel) {}

    const void* GetData() const override { return nullptr; }
    int32_t GetDataSize() const override { return 4; }
    void GetTag(char out[kTagLength]) const override;
    int32_t GetNumSamples() const override { return 0; }
    int32_t GetKind() const override { return kStream; }
    float GetDuration(const AnimReel& reel) const override;
    // The missing value without a window or without a stream in it.
    float Evaluate(float time, int32_t state, const AnimReelWindow* window) const override;
    float GetFirstValue() const override { return 0.0f; }
    void DegreesToRadians() override {}

    int32_t StreamChannel() const { return m_streamChannel; }

private:
    int32_t m_streamChannel;
};

} // namespace vyk
