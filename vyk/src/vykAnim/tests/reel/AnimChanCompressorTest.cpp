/*
 * Checks how a channel of float samples is reduced to the smallest record that stays within a
 * tolerance. Compress cleans the samples in place, picks a kind and returns its size in bytes;
 * Encode then writes a record of that kind, which the channel classes read back for comparison.
 * Tolerances and a forced kind are static settings shared by all calls, kept on a stack that the
 * fixture pushes before and pops after each test. Scratch memory for measuring comes from the
 * global stack allocator.
 */
#include "vykAnim/reel/AnimChan.h"
#include "vykAnim/reel/AnimChanCompressor.h"
#include "vykFile/chunk/ByteOrder.h"
#include "vykSys/memory/Allocator.h"
#include "vykSys/memory/StackAllocator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using vyk::AnimChan;
using vyk::AnimChanCompressor;

// Settings as at start-up around each test.
class AnimChanCompressorTest : public testing::Test {
protected:
    // A kind or tolerance set by one test would otherwise still be in force in the next.
    void SetUp() override { AnimChanCompressor::PushSettings(); }
    void TearDown() override { AnimChanCompressor::PopSettings(); }
};

std::vector<float> Ramp(int n, float step)
{
    std::vector<float> samples;
    for (int i = 0; i < n; ++i)
        samples.push_back(float(i) * step);
    return samples;
}

// Alternating values: no two neighbouring segments share a slope.
std::vector<float> ZigZag(int n)
{
    std::vector<float> samples;
    // Gives 0 10 2 10 1 10 and then the same again: up and down by changing amounts.
    for (int i = 0; i < n; ++i)
        samples.push_back(i % 2 ? 10.0f : float(i % 3));
    return samples;
}

std::vector<float> Wave(int n)
{
    std::vector<float> samples;
    // Two sines of unrelated speed, within 35 of zero. The curve is neither constant nor straight,
    // so a lossy kind has real errors to keep within bounds.
    for (int i = 0; i < n; ++i)
        samples.push_back(30.0f * std::sin(float(i) * 0.2f) + 5.0f * std::sin(float(i) * 0.77f));
    return samples;
}

// The last two members are the expected results. A forced value of -1 leaves the choice to the
// compressor.
struct ChoiceCase {
    const char* name;
    std::vector<float> samples;
    bool rotation;
    float tolerance;  // percent, for the channel's own class
    int32_t forced;
    int32_t kind;
    int32_t size;
};

TEST_F(AnimChanCompressorTest, ChoosesTheSmallestKindThatHoldsTheChannel)
{
    const float noNumber = std::numeric_limits<float>::quiet_NaN();
    // A segment record takes 14 bytes and 2 for each segment, an 8-bit record 8 bytes and 1 for
    // each sample, both rounded up to a multiple of 4. Ramp(60) has 59 steps, so two segments and
    // 18 bytes, stored as 20; ZigZag(40) needs 39 segments and 92 bytes but 48 as 8-bit. The 8-bit
    // limit comes from rounding to 255 steps over the range: the error can be half a step, 0.5 /
    // 255 or about 0.196 percent.
    const ChoiceCase cases[] = {
        {"constant", std::vector<float>(6, 5.0f), false, 2.0f, -1, 4, 0},
        {"constant beats a forced kind", std::vector<float>(6, 5.0f), false, 2.0f, 8, 4, 0},
        {"near-constant within half the tolerance", {1.0f, 1.009f, 0.995f, 1.0f, 1.0f, 1.0f, 1.01f}, false, 200.0f, -1, 4, 0},
        {"four samples are never segments", Ramp(4, 1.0f), false, 2.0f, -1, 12, 12},
        {"a ramp is one segment per 31 frames", Ramp(60, 0.5f), false, 2.0f, -1, 8, 20},
        {"a tie between segments and 8-bit goes to segments", Ramp(8, 1.0f), false, 2.0f, -1, 8, 16},
        {"8-bit beats many segments at the start settings", ZigZag(40), true, 0.5f, -1, 12, 48},
        {"below 0.196 percent 8-bit is impossible", ZigZag(40), true, 0.19f, -1, 8, 92},
        {"at 0.2 percent it is possible again", ZigZag(40), true, 0.2f, -1, 12, 48},
        {"forced uncompressed", ZigZag(40), false, 2.0f, 0, 0, 160},
        {"forced 8-bit", Ramp(60, 0.5f), false, 2.0f, 12, 12, 68},
        {"a forced kind that cannot hold it falls back to uncompressed", ZigZag(40), true, 0.1f, 12, 0, 160},
        {"a missing number counts as 0", {0.0f, noNumber, 0.0f, 0.0f, 0.0f}, false, 2.0f, -1, 4, 0},
        {"magnitudes below 0.00001 are 0", {0.0f, 0.000009f, -0.000009f, 0.0f, 0.0f}, false, 0.0f, -1, 4, 0},
    };
    for (const ChoiceCase& c : cases) {
        // The class the channel does not belong to gets a fixed tolerance, so using the wrong one
        // shows up as a wrong kind or size.
        AnimChanCompressor::SetRotationTolerance(c.rotation ? c.tolerance : 0.5f);
        AnimChanCompressor::SetOtherTolerance(c.rotation ? 2.0f : c.tolerance);
        // The settings outlive a case, so a kind forced by an earlier one has to be lifted again.
        if (c.forced >= 0)
            AnimChanCompressor::ForceKind(c.forced);
        else
            AnimChanCompressor::ChooseKind();
        // Compress writes the cleaned samples back through its pointer, so it gets a copy and the
        // case stays as it is.
        std::vector<float> samples = c.samples;
        int32_t kind = -1;
        int32_t size = AnimChanCompressor::Compress(samples.data(), int32_t(samples.size()), c.rotation, kind);
        EXPECT_EQ(kind, c.kind) << c.name;
        EXPECT_EQ(size, c.size) << c.name;
    }
}

TEST_F(AnimChanCompressorTest, CleaningStoresMissingNumbersAsZero)
{
    std::vector<float> samples = {1.0f, std::numeric_limits<float>::quiet_NaN(), 0.000001f, 3.0f};
    int32_t kind;
    AnimChanCompressor::Compress(samples.data(), 4, false, kind);
    // The third sample lies below 0.00001 in magnitude and becomes 0 like the missing number. The
    // caller's own array changes, not just the encoded result.
    EXPECT_EQ(samples, (std::vector<float>{1.0f, 0.0f, 0.0f, 3.0f}));
}

TEST_F(AnimChanCompressorTest, FinerTolerancesNeverGiveMoreThanUncompressed)
{
    for (const std::vector<float>& source : {Wave(90), ZigZag(33), Ramp(7, 3.0f)}) {
        for (bool rotation : {false, true}) {
            AnimChanCompressor::SetRotationTolerance(0.1f);
            AnimChanCompressor::SetOtherTolerance(0.4f);
            std::vector<float> samples = source;
            int32_t kind;
            int32_t size = AnimChanCompressor::Compress(samples.data(), int32_t(samples.size()), rotation, kind);
            // Four bytes a sample is the uncompressed size, which is open to any channel and so is
            // the most that may come out.
            EXPECT_LE(size, int32_t(samples.size()) * 4);
        }
    }
}

TEST_F(AnimChanCompressorTest, SettingsStackRestoresTheLastPushedSettings)
{
    AnimChanCompressor::SetRotationTolerance(0.3f);
    // Saves 0.3 together with the other tolerance, which is still at its start value of 2.
    AnimChanCompressor::PushSettings();
    AnimChanCompressor::SetRotationTolerance(0.1f);
    AnimChanCompressor::SetOtherTolerance(0.4f);
    AnimChanCompressor::ForceKind(0);
    AnimChanCompressor::PushSettings();
    AnimChanCompressor::ChooseKind();
    // Undoes ChooseKind, so kind 0 is forced again with the tolerances 0.1 and 0.4.
    AnimChanCompressor::PopSettings();
    EXPECT_FLOAT_EQ(AnimChanCompressor::GetRotationTolerance(), 0.1f);
    std::vector<float> samples = Ramp(60, 0.5f);
    int32_t kind;
    AnimChanCompressor::Compress(samples.data(), 60, false, kind);
    // Left to choose, the compressor would take segments for this ramp, at 20 bytes. Getting the
    // uncompressed kind proves that the forced kind was restored as well as the tolerances.
    EXPECT_EQ(kind, AnimChan::kUncompressed);
    AnimChanCompressor::PopSettings();
    EXPECT_FLOAT_EQ(AnimChanCompressor::GetRotationTolerance(), 0.3f);
    EXPECT_FLOAT_EQ(AnimChanCompressor::GetOtherTolerance(), 2.0f);
}

// Decodes every frame of an encoded record through the channel kind that reads it.
std::vector<float> Decoded(int32_t kind, std::vector<uint8_t>& record, int32_t count)
{
    std::vector<float> values;
    for (int32_t frame = 0; frame < count; ++frame) {
        // Both encoded kinds run at 30 frames a second, so this time falls on the frame itself and
        // no interpolation hides an error.
        float time = float(frame) / 30.0f;
        // Reads two kinds: whatever is not a segment record is taken for an 8-bit one, so other
        // kinds must not be passed in.
        if (kind == AnimChan::kLinearSegments)
            values.push_back(vyk::AnimChanLSC(uint16_t(count), record.data()).Evaluate(time, 0, nullptr));
        else
            values.push_back(vyk::AnimChanLC(count, record.data()).Evaluate(time, 0, nullptr));
    }
    return values;
}

TEST_F(AnimChanCompressorTest, EncodedChannelsStayWithinTheirTolerance)
{
    const std::vector<float> source = Wave(200);
    float low = source[0], high = source[0];
    for (float sample : source) {
        low = std::fmin(low, sample);
        high = std::fmax(high, sample);
    }
    for (int32_t kind : {AnimChan::kLinearSegments, AnimChan::kQuantized8}) {
        std::vector<float> samples = source;
        AnimChanCompressor::ForceKind(kind);
        int32_t chosen;
        int32_t size = AnimChanCompressor::Compress(samples.data(), 200, false, chosen);
        ASSERT_EQ(chosen, kind);
        // Four bytes more than needed, filled with a mark that shows whether Encode writes too
        // far.
        std::vector<uint8_t> record(size_t(size) + 4, 0xEE);
        EXPECT_EQ(AnimChanCompressor::Encode(200, samples.data(), false, record.data(), kind), size);
        // Nothing is written past the size measured.
        EXPECT_EQ(record[size_t(size)], 0xEE);

        // Two percent of the range, the tolerance in force at the start for channels that are not
        // rotations.
        const float tolerance = (high - low) * 0.02f;
        float bound = tolerance;
        if (kind == AnimChan::kLinearSegments) {
            // The rises are quantised after the fit: each segment may add half a rise step.
            float riseScale = vyk::LoadLEFloat(record.data() + 4);
            // Each segment starts where the one before ended, so the rounding errors of the rises
            // can add up along the channel: with 10 segments the last value may be off by 5 rise
            // steps.
            bound += float(vyk::AnimChanLSC::SegmentsOf(record.data())) * riseScale * 0.5f;
        }
        std::vector<float> values = Decoded(kind, record, 200);
        for (int32_t i = 0; i < 200; ++i)
            ASSERT_NEAR(values[size_t(i)], source[size_t(i)], bound) << "kind " << kind << " frame " << i;
    }
}

// A range beyond the largest float makes the quantisation steps infinite: the steps stop at their ends
// instead of converting an infinity or NaN to an integer.
TEST_F(AnimChanCompressorTest, ChannelsOfInfiniteRangeStillEncode)
{
    for (int32_t kind : {AnimChan::kLinearSegments, AnimChan::kQuantized8}) {
        // From -3e38 to 3e38 the range is 6e38, more than a float can hold.
        std::vector<float> samples = {-3e38f, 3e38f, 0.0f, 1.0f, std::numeric_limits<float>::infinity(), 2.0f};
        std::vector<uint8_t> record(64);
        int32_t size = AnimChanCompressor::Encode(6, samples.data(), false, record.data(), kind);
        // The six samples have to fit one segment of five steps. Both records are 16 bytes long,
        // well within the 64 provided.
        EXPECT_EQ(size, kind == AnimChan::kQuantized8 ? vyk::AnimChanLC::RecordSize(6) : vyk::AnimChanLSC::RecordSize(1));
    }
}

TEST_F(AnimChanCompressorTest, SegmentsAreAtMost31FramesAndCoverTheChannel)
{
    std::vector<float> samples = Ramp(100, 1.0f);
    AnimChanCompressor::ForceKind(AnimChan::kLinearSegments);
    int32_t kind;
    int32_t size = AnimChanCompressor::Compress(samples.data(), 100, false, kind);
    std::vector<uint8_t> record(static_cast<size_t>(size));
    AnimChanCompressor::Encode(100, samples.data(), false, record.data(), kind);
    int32_t segments = vyk::AnimChanLSC::SegmentsOf(record.data());
    // Between 100 samples lie 99 steps. Three segments of 31 cover 93 of them, so a fourth is
    // needed.
    EXPECT_EQ(segments, 4);
    int32_t frames = 0;
    for (int32_t i = 0; i < segments; ++i) {
        // The segments start at byte 14 as 16-bit words in little-endian order. The length sits in
        // the top five bits, which is why it cannot exceed 31; the lower eleven hold the rise.
        int32_t length = vyk::LoadLE16(record.data() + 14 + 2 * i) >> 11;
        EXPECT_LE(length, 31);
        EXPECT_GE(length, 1);
        frames += length;
    }
    EXPECT_EQ(frames, 99);
    EXPECT_NEAR(Decoded(kind, record, 100)[99], 99.0f, 0.1f);
}

// Measuring takes its scratch space from the stack allocator, and gives it back: a stack with room
// for it measures and is empty afterwards, one without room cannot measure at all.
void MeasureWithStack(size_t bytes, bool& emptyAfter, int32_t& kind)
{
    // The results go out through references because ASSERT_TRUE returns from the function it
    // stands in, which therefore has to be void.
    static uint8_t buffer[1 << 16];
    vyk::StackAllocator stack(vyk::StackAllocator::CallerBuffer{buffer, bytes}, 0);
    vyk::StackAllocator* previous = vyk::Allocator::Stack();
    // The allocator is global, so the one before is remembered and put back at the end, before the
    // local stack goes out of scope.
    ASSERT_TRUE(vyk::Allocator::SetStack(&stack));
    std::vector<float> samples = Wave(2000);
    AnimChanCompressor::Compress(samples.data(), 2000, false, kind);
    emptyAfter = stack.IsEmpty();
    ASSERT_TRUE(vyk::Allocator::SetStack(previous));
}

TEST_F(AnimChanCompressorTest, MeasuringTakesItsScratchFromTheStackAllocator)
{
    bool emptyAfter = false;
    int32_t kind = -1;
    MeasureWithStack(1 << 16, emptyAfter, kind);
    EXPECT_EQ(kind, AnimChan::kLinearSegments);
    EXPECT_TRUE(emptyAfter);
    // The death test runs its statement in a child process, so neither the abort nor the replaced
    // allocator reaches this one.
    EXPECT_DEATH(MeasureWithStack(1024, emptyAfter, kind), "no stack memory for a channel of 2000 samples");
}

} // namespace
