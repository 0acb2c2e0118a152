/*
 * Checks what each kind of channel returns for a time, mostly through a small reel built with one
 * channel under a fixed bone, field and type. The time is turned into a frame, clamped to the
 * channel and, if a window is given, to the window's range, and the value is interpolated between
 * neighbouring samples. A window can also carry a sampled frame position that channels reuse, a
 * flag that turns interpolation off, and the stream that streamed channels read from.
 */
#include "vykAnim/reel/AnimChan.h"
#include "vykAnim/reel/AnimChanCompressor.h"
#include "vykAnim/reel/AnimReel.h"
#include "vykAnim/stream/AnimReelWindow.h"
#include "vykAnim/stream/AnimStream.h"
#include "vykAnim/tests/StreamTestSupport.h"

#include "vykAnim/tests/ReelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace reeltest;
using vyk::AnimReelWindow;

// Bone 1, field 1, type 0 of every reel below.
constexpr uint16_t kBone = 1;

float At(const AnimReel& reel, float time, const AnimReelWindow* window = nullptr)
{
    return reel.EvaluateChannel(kBone, 1, 0, time, window);
}

// Frames may be fractional. Frame turns them into the time that the channel is asked for.
struct TimedValue {
    float frame;
    float expected;
};

class AnimChanTest : public ReelTest {};

TEST_F(AnimChanTest, UncompressedInterpolatesAndClampsToItsSamples)
{
    auto reel = PackedReel(4).Uncompressed(kBone, 1, 0, {0.0f, 10.0f, 20.0f, 40.0f}).Reel();
    // Frame 2.5 lies halfway between 20 and 40 and gives 30. Times before the first sample and
    // after the last give that sample.
    const TimedValue cases[] = {{0, 0}, {1, 10}, {1.5f, 15}, {2.5f, 30}, {3, 40}, {9, 40}, {-5, 0}};
    for (const TimedValue& c : cases)
        EXPECT_NEAR(At(*reel, Frame(c.frame)), c.expected, 1e-4f) << "frame " << c.frame;
}

TEST_F(AnimChanTest, StepFlagTurnsInterpolationOffForUncompressedOnly)
{
    auto reel = PackedReel(3)
                    .Uncompressed(kBone, 1, 0, {0.0f, 10.0f, 20.0f})
                    .Quantized(kBone, 1, 1, LCRecord(0.0f, 1.0f, {0, 10, 20}))
                    .Reel();
    AnimReelWindow window;
    window.stepFlag = 1;
    // At frame 1.5 the uncompressed channel stays on sample 1, while the 8-bit one ignores the
    // flag and gives 15, halfway from 10 to 20.
    EXPECT_FLOAT_EQ(reel->EvaluateChannel(kBone, 1, 0, Frame(1.5f), &window), 10.0f);
    EXPECT_NEAR(reel->EvaluateChannel(kBone, 1, 1, Frame(1.5f), &window), 15.0f, 1e-4f);
}

TEST_F(AnimChanTest, QuantizedInterpolatesInTheQuantisedSteps)
{
    // A stored step q stands for 1 + 0.5 * q. Frame 0.5 lies halfway from step 0 to step 10, so q
    // is 5 and the value 3.5.
    auto reel = PackedReel(3).Quantized(kBone, 1, 0, LCRecord(1.0f, 0.5f, {0, 10, 20})).Reel();
    const TimedValue cases[] = {{0, 1}, {0.5f, 3.5f}, {1, 6}, {2, 11}, {7, 11}};
    for (const TimedValue& c : cases)
        EXPECT_NEAR(At(*reel, Frame(c.frame)), c.expected, 1e-4f) << "frame " << c.frame;
}

TEST_F(AnimChanTest, QuantizedOfOneSampleIsTheSameAtEveryTime)
{
    // The value is 2 + 0.25 * 8 = 4. There is no second sample to interpolate towards, so the time
    // must not matter.
    auto reel = PackedReel(1).Quantized(kBone, 1, 0, LCRecord(2.0f, 0.25f, {8})).Reel();
    for (float time : {-1.0f, 0.0f, 0.5f, 100.0f})
        EXPECT_FLOAT_EQ(At(*reel, time), 4.0f);
}

// Segments of 2 frames rising 4 and of 3 frames rising 3: the samples are 0 2 4 5 6 7.
TEST_F(AnimChanTest, LinearSegmentsFollowTheirSegmentsAndTheirBoundaries)
{
    auto reel = PackedReel(6).Segments(kBone, 1, 0, LSCRecord(0.0f, 1.0f, 0.0f, {{2, 4}, {3, 3}})).Reel();
    // At frame 2.0005 plain interpolation would give 4.0005, which is outside the 1e-4 allowed, so
    // a position this close has to count as the boundary itself.
    const TimedValue cases[] = {
        {0, 0},    {1, 2},    {2, 4},
        // Exactly on a boundary: the end of the earlier segment.
        {2.0005f, 4},
        // Past it: towards the first frame of the next segment.
        {2.5f, 4.5f}, {3, 5},  {4.5f, 6.5f},
        // The end of the last segment is the last value.
        {5, 7},    {5.5f, 7}, {40, 7},
    };
    for (const TimedValue& c : cases)
        EXPECT_NEAR(At(*reel, Frame(c.frame)), c.expected, 1e-4f) << "frame " << c.frame;
    EXPECT_FLOAT_EQ(reel->EvaluateFirst(kBone, 1, 0), 0.0f);
}

TEST_F(AnimChanTest, WindowClampsToItsFramesAndTheStartWins)
{
    auto reel = PackedReel(6).Uncompressed(kBone, 1, 0, {0, 1, 2, 3, 4, 5}).Reel();
    AnimReelWindow window;
    window.SetRange(Frame(1), Frame(3), *reel);
    EXPECT_NEAR(At(*reel, 0.0f, &window), 1.0f, 1e-4f);
    EXPECT_NEAR(At(*reel, Frame(2.5f), &window), 2.5f, 1e-4f);
    EXPECT_NEAR(At(*reel, 10.0f, &window), 3.0f, 1e-4f);

    // The start lies behind the end here. Time 10 is cut to the end at frame 2 and then raised to
    // the start at 4, so the start has to be applied last.
    window.SetRange(Frame(4), Frame(2), *reel);
    EXPECT_NEAR(At(*reel, 0.0f, &window), 4.0f, 1e-4f);
    EXPECT_NEAR(At(*reel, 10.0f, &window), 4.0f, 1e-4f);
}

// A window may reach past a channel that is shorter than the reel: the channel stops at its last
// sample instead of reading beyond it.
TEST_F(AnimChanTest, WindowEndPastTheLastSampleReadsTheLastSample)
{
    auto chunk = SourceChunk({{kBone, 1, 0, {0, 1, 2, 3}}}, 12);
    vyk::AnimChanCompressor::PushSettings();
    // Left to choose, the compressor would store these four samples as 8-bit, and the uncompressed
    // reading would go untested. The setting is needed just while the reel is built, so it is
    // popped right after.
    vyk::AnimChanCompressor::ForceKind(AnimChan::kUncompressed);
    vyk::RefCountPtr<AnimReel> built(new AnimReel(*chunk, S("short"), nullptr));
    vyk::AnimChanCompressor::PopSettings();
    const AnimReel& reel = *built;

    AnimReelWindow window;
    window.SetRange(0.0f, Frame(10), reel);
    EXPECT_FLOAT_EQ(At(reel, Frame(8), &window), 3.0f);
    window.endFrame = -1.0f;
    // An end of -1 sets no limit, so the window keeps frame 9 although the channel ends at sample
    // 3. The channel itself has to clamp the cached frame.
    window.Sample(Frame(9.5f), reel);
    EXPECT_EQ(window.cachedFrame, 9);
    EXPECT_FLOAT_EQ(At(reel, Frame(9.5f), &window), 3.0f);
}

TEST_F(AnimChanTest, SampledWindowReusesItsFramePositionForItsTime)
{
    auto reel = PackedReel(6).Uncompressed(kBone, 1, 0, {0, 1, 2, 3, 4, 5}).Reel();
    AnimReelWindow window;
    window.Sample(Frame(2.5f), *reel);
    EXPECT_EQ(window.cachedFrame, 2);
    EXPECT_NEAR(window.cachedFraction, 0.5f, 1e-4f);
    // The cache holds for its time whatever the window's range says afterwards.
    window.startFrame = 4.0f;
    EXPECT_NEAR(At(*reel, Frame(2.5f), &window), 2.5f, 1e-4f);
    // This is not the sampled time, so the cache does not apply and frame 1 is raised to the new
    // start at 4.
    EXPECT_NEAR(At(*reel, Frame(1.0f), &window), 4.0f, 1e-4f);
    // Sampling the same time again changes nothing.
    window.Sample(Frame(2.5f), *reel);
    // Working the position out afresh would clamp it to the start frame 4. The 2 shows that the
    // stored position was kept.
    EXPECT_EQ(window.cachedFrame, 2);
}

TEST_F(AnimChanTest, TimesThatAreNoNumberReadTheFirstSample)
{
    auto reel = PackedReel(3).Uncompressed(kBone, 1, 0, {7, 8, 9}).Reel();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FLOAT_EQ(At(*reel, nan), 7.0f);
    AnimReelWindow window;
    // Infinity lies past every frame and ends at the last sample, unlike a NaN, which compares
    // false with everything and reads the first.
    window.Sample(std::numeric_limits<float>::infinity(), *reel);
    EXPECT_FLOAT_EQ(At(*reel, std::numeric_limits<float>::infinity(), &window), 9.0f);
}

TEST_F(AnimChanTest, StreamedChannelsNeedAWindowWithAStream)
{
    auto reel = PackedReel(10).Streamed(kBone, 1, 0, 1).Reel();
    EXPECT_EQ(At(*reel, 0.0f), AnimReel::kMissing);
    AnimReelWindow window;
    EXPECT_EQ(At(*reel, 0.0f, &window), AnimReel::kMissing);

    // The reel's channel reads stream channel 1, whatever the window's channel state says.
    vyk::AnimStreamRings rings;
    // A record of 8 bytes holds two floats, so stream channel 1 is at byte 4 and starts with 7.
    streamtest::SanFile file(8);
    file.Raw(0, 5.0f).Raw(4, 7.0f).Record().Float(0, 6.0f).Float(4, 8.0f);
    // The stream is handed the rings, which are declared before it and so are destroyed after it.
    vyk::AnimStream stream(new streamtest::SlowStreamIn(file.Bytes(), 0), "hand", rings);
    // A state other than the reel's stream channel 1, so that using it by mistake would not give
    // 7.
    const int32_t states[] = {3};
    window.stream = &stream;
    window.channelState = states;
    EXPECT_FLOAT_EQ(At(*reel, 0.0f, &window), 7.0f);
    EXPECT_NEAR(reel->GetDuration(), 9.0f / 30.0f, 1e-6f);
}

TEST_F(AnimChanTest, DegreesAndRadiansScaleTheStoredValues)
{
    float samples[] = {90.0f, 180.0f};
    vyk::AnimChanUC uc(30, 2, samples);
    // The channel works on the array it was given and does not copy it, so the converted values
    // can be read from samples directly.
    uc.DegreesToRadians();
    EXPECT_NEAR(samples[1], 3.14159265f, 1e-5f);
    uc.RadiansToDegrees();
    EXPECT_NEAR(samples[0], 90.0f, 1e-3f);

    std::vector<uint8_t> lc = LCRecord(180.0f, 90.0f, {0, 1});
    vyk::AnimChanLC quantized(2, lc.data());
    quantized.DegreesToRadians();
    quantized.RadiansToDegrees();
    EXPECT_NEAR(quantized.GetFirstValue(), 3.14159265f, 1e-5f);

    std::vector<uint8_t> lsc = LSCRecord(90.0f, 0.0f, 180.0f, {{1, 0}});
    vyk::AnimChanLSC segments(2, lsc.data());
    segments.DegreesToRadians();
    // The one segment starts at 90 degrees and rises by the base rise of 180, which makes 270
    // degrees or 1.5 pi. The conversion has to scale the start and the base rise alike.
    EXPECT_NEAR(segments.Evaluate(Frame(1), 0, nullptr), 3.14159265f * 1.5f, 1e-5f);
}

TEST_F(AnimChanTest, KindsAnswerTheirTagSizesAndDurations)
{
    // The lengths 2, 3 and 1 add up to 6 steps, which is why the channel below has 7 samples and
    // lasts 6/30 of a second.
    std::vector<uint8_t> lsc = LSCRecord(0.0f, 1.0f, 0.0f, {{2, 4}, {3, 3}, {1, 0}});
    std::vector<uint8_t> lc = LCRecord(0.0f, 1.0f, {1, 2, 3, 4, 5});
    float samples[] = {1, 2, 3, 4};
    vyk::AnimChanUC uc(15, 4, samples);
    vyk::AnimChanLSC segments(7, lsc.data());
    vyk::AnimChanLC quantized(5, lc.data());
    vyk::AnimChan1F constant(2.0f);
    vyk::AnimChanStream streamed(3);
    // The streamed channel has no samples of its own and takes its duration from the reel: 31
    // frames are 30 steps, or one second.
    auto reel = PackedReel(31).Reel();

    struct Case {
        const AnimChan* channel;
        const char* tag;
        int32_t kind;
        int32_t dataSize;
        int32_t samples;
        float duration;
    };
    const Case cases[] = {
        {&uc, "chan_unc", 0, 16, 4, 3.0f / 15.0f},
        {&constant, "chan_cst", 4, 0, 1, 0.0f},
        {&segments, "chan_lsg", 8, 20, 7, 6.0f / 30.0f},
        {&quantized, "chan_8bt", 12, 16, 5, 4.0f / 30.0f},
        {&streamed, "chan_stm", 16, 4, 0, 1.0f},
    };
    for (const Case& c : cases) {
        char tag[8];
        c.channel->GetTag(tag);
        // The tag fills its 8 characters and has no terminating zero, so the length has to be
        // given. TagOfKind returns a normal C string instead.
        EXPECT_EQ(std::string(tag, 8), c.tag);
        EXPECT_EQ(c.channel->GetKind(), c.kind) << c.tag;
        EXPECT_EQ(c.channel->GetDataSize(), c.dataSize) << c.tag;
        EXPECT_EQ(c.channel->GetNumSamples(), c.samples) << c.tag;
        EXPECT_NEAR(c.channel->GetDuration(*reel), c.duration, 1e-6f) << c.tag;
        EXPECT_STREQ(AnimChan::TagOfKind(c.kind), c.tag);
    }
}

} // namespace
