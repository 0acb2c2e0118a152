/*
 * Checks the mixer by the numbers it puts out. AudioMixerTest opens it for offline output, where a
 * test pulls whole blocks itself and can compare them frame by frame; the expected values follow
 * from the gain law, the linear interpolation and the order of the units. AudioOutputTest runs the
 * outputs that mix on a thread of their own, and there it waits for a sound to end instead of
 * looking at samples. Both close the mixer before they free the samples they still hold.
 */
#include "platform/audio/AudioMixer.h"

#include "tests/support/LogCapture.h"
#include "tests/support/ScratchFolder.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace {

using vyk::AudioMixer;
using vyk::AudioOutputKind;
using vyk::DspUnit;
using vyk::MixerSample;
using vyk::MixerStream;

constexpr int32_t kBlock = AudioMixer::kBlockFrames;

// An offline mixer of eight channels, and helpers that make samples and render blocks.
class AudioMixerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mixer.SetOutput(AudioOutputKind::Offline);
        ASSERT_TRUE(mixer.Init(AudioMixer::kMixRate, 8, 0));
    }
    // Frees what the Sample helper made. A sample allocated directly is not in the list and has to
    // be freed by its own test.
    void TearDown() override
    {
        mixer.Close();
        for (MixerSample* sample : samples)
            mixer.FreeSample(sample);
    }

    // Volume 255 and pan 0 as defaults put the sample on the left unchanged and leave the right
    // silent, which is why many tests compare the left side exactly. The size given to
    // UploadSample is in bytes, two a value.
    MixerSample* Sample(const std::vector<int16_t>& values, int32_t frequency = AudioMixer::kMixRate)
    {
        MixerSample* sample = mixer.AllocateSample(int32_t(values.size()), frequency, 255, 0);
        EXPECT_TRUE(mixer.UploadSample(sample, values.data(), int32_t(values.size() * 2)));
        samples.push_back(sample);
        return sample;
    }

    // 0, rise, 2 x rise...
    static std::vector<int16_t> Ramp(int32_t frames, int32_t rise = 1)
    {
        // Frame i holds i x rise, so an output value tells which source frame was played; the
        // largest product has to stay within 16 bits.
        std::vector<int16_t> ramp(static_cast<size_t>(frames));
        for (int32_t i = 0; i < frames; ++i)
            ramp[size_t(i)] = int16_t(i * rise);
        return ramp;
    }

    // Interleaved left, right.
    std::vector<int16_t> Render(int32_t blocks)
    {
        std::vector<int16_t> out(size_t(blocks) * 2 * kBlock);
        EXPECT_TRUE(mixer.RenderBlocks(out.data(), blocks));
        return out;
    }

    static std::vector<int16_t> Left(const std::vector<int16_t>& stereo)
    {
        std::vector<int16_t> left;
        for (size_t i = 0; i < stereo.size(); i += 2)
            left.push_back(stereo[i]);
        return left;
    }

    AudioMixer mixer;
    std::vector<MixerSample*> samples;
};

TEST_F(AudioMixerTest, ConstantSampleIsScaledByVolumeAndPan)
{
    // With volume 128 and pan 128, for example, the left is 10000 x 128 x 127 / 65025 = 2500 and
    // the right 10000 x 128 x 128 / 65025 = 2519.6, hence the tolerance of 1 below.
    struct Case {
        int32_t volume;
        int32_t pan;
        int32_t left;
        int32_t right;
    };
    // 10000 x volume x (255 - pan) / 255² on the left, 10000 x volume x pan / 255² on the right.
    const Case cases[] = {
        {255, 0, 10000, 0},   {255, 128, 4980, 5020}, {255, 255, 0, 10000}, {128, 0, 5020, 0},
        {128, 128, 2500, 2520}, {128, 255, 0, 5020},  {0, 0, 0, 0},         {0, 128, 0, 0},
        {0, 255, 0, 0},
    };
    MixerSample* sample = Sample(std::vector<int16_t>(3 * kBlock, 10000));
    for (const Case& c : cases) {
        SCOPED_TRACE("volume " + std::to_string(c.volume) + " pan " + std::to_string(c.pan));
        // The channel is started anew for every case, and volume and pan are both set, so no case
        // depends on the one before.
        ASSERT_TRUE(mixer.PlaySample(0, sample, nullptr, false));
        mixer.SetVolume(0, c.volume);
        mixer.SetPan(0, c.pan);
        const std::vector<int16_t> out = Render(1);
        for (int32_t i = 0; i < kBlock; i += 97) {
            EXPECT_NEAR(out[2 * i], c.left, 1);
            EXPECT_NEAR(out[2 * i + 1], c.right, 1);
        }
    }
}

// Levels are gains out of 255 for each side: 10000 x 64 / 255 = 2509.8 and 10000 x 192 / 255 =
// 7529.4. The sample plays on through the three renders, so it is made four blocks long.
TEST_F(AudioMixerTest, LevelsSetBothSidesAndTheLaterCallWins)
{
    MixerSample* sample = Sample(std::vector<int16_t>(4 * kBlock, 10000));
    mixer.PlaySample(0, sample, nullptr, false);
    mixer.SetLevels(0, 64, 192);
    std::vector<int16_t> out = Render(1);
    EXPECT_NEAR(out[0], 2510, 1);
    EXPECT_NEAR(out[1], 7529, 1);

    // Volume 0 after the levels silences the channel; levels after it bring it back.
    mixer.SetVolume(0, 0);
    out = Render(1);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0);
    mixer.SetLevels(0, 255, 255);
    out = Render(1);
    EXPECT_EQ(out[0], 10000);
    EXPECT_EQ(out[1], 10000);
}

// Playing at 22050 Hz makes a step of half a source frame, so the 22050 frames last 44100 output
// frames.
TEST_F(AudioMixerTest, SineAt22050HzIsResampledLinearlyAndKeepsItsPitch)
{
    constexpr int32_t kRate = 22050;
    constexpr double kTone = 441.0;
    std::vector<int16_t> sine(kRate);
    // The tone has 50 source frames a period, and the half-frame shift keeps the values away from
    // 0, which would blur the crossing count below.
    for (int32_t i = 0; i < kRate; ++i)
        sine[i] = int16_t(std::lround(16000.0 * std::sin(2.0 * M_PI * kTone * (i + 0.5) / kRate)));
    MixerSample* sample = Sample(sine, 44100);
    mixer.PlaySample(0, sample, nullptr, false);
    mixer.SetFrequency(0, kRate);
    const std::vector<int16_t> left = Left(Render(44));

    // Every second output frame is a source frame; the ones between lie halfway.
    for (int32_t i = 0; i + 1 < kRate; i += 37) {
        EXPECT_EQ(left[2 * i], sine[i]) << i;
        EXPECT_NEAR(left[2 * i + 1], (sine[i] + sine[i + 1]) / 2, 1) << i;
    }
    // One second of output: two zero crossings per period.
    int32_t crossings = 0;
    // 441 periods make 882 crossings; the one at the very start has no frame before it, and the
    // tolerance of 1 takes that up.
    for (int32_t i = 1; i < 2 * kRate; ++i)
        crossings += (left[i - 1] < 0) != (left[i] < 0);
    EXPECT_NEAR(crossings, 2 * kTone, 1);
    EXPECT_FALSE(mixer.IsPlaying(0));
}

// The loop end is inclusive: 20 to 59 are 40 frames, and the frame after 59 is 20 again. The
// frames before 20 are played once as a lead-in.
TEST_F(AudioMixerTest, LoopWrapsFromItsLastFrameToItsStart)
{
    MixerSample* sample = Sample(Ramp(100, 10));
    mixer.SetLoopPoints(sample, 20, 59);
    mixer.SetLoopMode(sample, true);
    mixer.PlaySample(0, sample, nullptr, false);
    std::vector<int16_t> left = Left(Render(2));
    for (int32_t i = 0; i < 2 * kBlock; ++i) {
        // Output frame 60 maps to 20, 99 to 59 and 100 to 20 once more.
        const int32_t index = i < 60 ? i : 20 + (i - 60) % 40;
        ASSERT_EQ(left[i], index * 10) << i;
    }
    EXPECT_TRUE(mixer.IsPlaying(0));

    // At half speed the frame between the last loop frame and the loop start lies halfway between them.
    mixer.PlaySample(0, sample, nullptr, false);
    mixer.SetFrequency(0, AudioMixer::kMixRate / 2);
    left = Left(Render(1));
    // Output frame 118 is source frame 59, and 119 is interpolated towards frame 20, not towards
    // frame 60, giving 395.
    EXPECT_EQ(left[118], 590);
    EXPECT_EQ(left[119], (590 + 200) / 2);
    EXPECT_EQ(left[120], 200);
}

// The 100 frames fill outputs 0 to 99 and the rest of the block is silent. What lies past the end
// counts as 0, so at half speed output 199, between frame 99 and nothing, is 500.
TEST_F(AudioMixerTest, OneShotEndsAfterItsLastFrameAndStopsPlaying)
{
    MixerSample* sample = Sample(std::vector<int16_t>(100, 1000));
    mixer.PlaySample(0, sample, nullptr, false);
    EXPECT_TRUE(mixer.IsPlaying(0));
    std::vector<int16_t> left = Left(Render(1));
    EXPECT_EQ(left[99], 1000);
    EXPECT_EQ(left[100], 0);
    EXPECT_EQ(left[kBlock - 1], 0);
    EXPECT_FALSE(mixer.IsPlaying(0));

    // At half speed the last frame fades halfway to silence.
    mixer.PlaySample(0, sample, nullptr, false);
    mixer.SetFrequency(0, AudioMixer::kMixRate / 2);
    left = Left(Render(1));
    EXPECT_EQ(left[198], 1000);
    EXPECT_EQ(left[199], 500);
    EXPECT_EQ(left[200], 0);
    EXPECT_FALSE(mixer.IsPlaying(0));
}

// The sum is clipped after the channels are added: 20000 + 20000 stops at 32767 instead of
// wrapping, and 30000 - 30000 cancels to 0 exactly. The samples last one block, so a case leaves
// no sound for the next.
TEST_F(AudioMixerTest, ChannelsAddUpAndSaturate)
{
    struct Case {
        int16_t first;
        int16_t second;
        int16_t sum;
    };
    const Case cases[] = {{10000, 5000, 15000}, {20000, 20000, 32767}, {-20000, -20000, -32768}, {30000, -30000, 0}};
    for (const Case& c : cases) {
        mixer.PlaySample(0, Sample(std::vector<int16_t>(kBlock, c.first)), nullptr, false);
        mixer.PlaySample(1, Sample(std::vector<int16_t>(kBlock, c.second)), nullptr, false);
        EXPECT_EQ(Render(1)[0], c.sum) << c.first << " + " << c.second;
    }
}

// The ramp shows the place: frame 5 reads 5 in the first unpaused block and kBlock + 5 in the
// second, so the paused block between has consumed nothing. A channel started paused already
// counts as playing.
TEST_F(AudioMixerTest, PausedChannelIsSilentAndHoldsItsPlace)
{
    mixer.PlaySample(0, Sample(Ramp(3 * kBlock)), nullptr, true);
    EXPECT_TRUE(mixer.IsPlaying(0));
    EXPECT_EQ(Left(Render(1))[5], 0);
    mixer.SetPaused(0, false);
    EXPECT_EQ(Left(Render(1))[5], 5);
    mixer.SetPaused(0, true);
    EXPECT_EQ(Left(Render(1))[5], 0);
    mixer.SetPaused(0, false);
    EXPECT_EQ(Left(Render(1))[5], kBlock + 5);
}

struct UnitCall {
    int32_t priority;
    int32_t frames;
    int16_t firstLeft;
};
std::vector<UnitCall> g_unitCalls;

// The priority is a template argument, so each unit has its own function and its own mark; -320 is
// just the mark of a second unit created with priority 320.
template <int32_t Priority>
int16_t* RecordCall(int16_t* block, int32_t frames, void*)
{
    g_unitCalls.push_back({Priority, frames, block[0]});
    return block;
}

// Lower priorities run first, equal ones in the order of creation. The unit of 328 is left
// inactive and must not appear, and the one of 400 has no callback, so it shows up only through
// the channel it adds.
TEST_F(AudioMixerTest, DspUnitsRunInPriorityOrderOncePerBlockAfterTheirChannels)
{
    g_unitCalls.clear();
    mixer.SetDspUnitActive(mixer.CreateDspUnit(RecordCall<500>, 500, nullptr), true);
    DspUnit* dry = mixer.CreateDspUnit(nullptr, 400, nullptr);
    mixer.SetDspUnitActive(dry, true);
    mixer.SetDspUnitActive(mixer.CreateDspUnit(RecordCall<336>, 336, nullptr), true);
    mixer.CreateDspUnit(RecordCall<328>, 328, nullptr);
    mixer.SetDspUnitActive(mixer.CreateDspUnit(RecordCall<320>, 320, nullptr), true);
    mixer.SetDspUnitActive(mixer.CreateDspUnit(RecordCall<-320>, 320, nullptr), true);

    // One channel on the effect unit, one on the dry unit.
    mixer.PlaySample(0, Sample(std::vector<int16_t>(kBlock, 100)), nullptr, false);
    mixer.PlaySample(1, Sample(std::vector<int16_t>(kBlock, 20)), dry, false);
    Render(2);

    // The channel of 20 joins at the dry unit, after 336 and before 500, so the first three calls
    // see 100 and the last sees 120. In the second block both one-block samples are over and the
    // units still run, on 0.
    const std::vector<std::pair<int32_t, int16_t>> expected = {{320, 100}, {-320, 100}, {336, 100}, {500, 120}};
    ASSERT_EQ(g_unitCalls.size(), 2 * expected.size());
    for (size_t i = 0; i < g_unitCalls.size(); ++i) {
        EXPECT_EQ(g_unitCalls[i].priority, expected[i % expected.size()].first) << i;
        EXPECT_EQ(g_unitCalls[i].firstLeft, i < expected.size() ? expected[i].second : 0) << i;
        EXPECT_EQ(g_unitCalls[i].frames, mixer.DspBlockLength());
    }
}

int16_t* Silence(int16_t* block, int32_t frames, void*)
{
    std::fill(block, block + 2 * frames, int16_t(0));
    return block;
}

// Frees itself on its first block: the mixer thread must not wait for itself.
int16_t* FreeSelf(int16_t* block, int32_t, void* data)
{
    auto* context = static_cast<std::pair<AudioMixer*, DspUnit*>*>(data);
    context->first->FreeDspUnit(context->second);
    context->second = nullptr;
    return block;
}

TEST_F(AudioMixerTest, UnitCallbacksShapeTheBlockAndMayFreeTheirUnit)
{
    mixer.PlaySample(0, Sample(std::vector<int16_t>(4 * kBlock, 100)), nullptr, false);
    DspUnit* silence = mixer.CreateDspUnit(Silence, 300, nullptr);
    mixer.SetDspUnitActive(silence, true);
    EXPECT_EQ(Render(1)[0], 0);
    mixer.SetDspUnitActive(silence, false);
    EXPECT_EQ(Render(1)[0], 100);

    // The unit is filled in after creation, since CreateDspUnit needs the address of context
    // first. Two blocks are rendered, so that one follows the block in which the unit frees
    // itself.
    std::pair<AudioMixer*, DspUnit*> context(&mixer, nullptr);
    context.second = mixer.CreateDspUnit(FreeSelf, 200, &context);
    mixer.SetDspUnitActive(context.second, true);
    EXPECT_EQ(Render(2)[0], 100);
    EXPECT_EQ(context.second, nullptr);
}

TEST_F(AudioMixerTest, FreeingAUnitOrASampleStopsItsChannels)
{
    DspUnit* unit = mixer.CreateDspUnit(nullptr, 400, nullptr);
    mixer.SetDspUnitActive(unit, true);
    mixer.PlaySample(0, Sample(std::vector<int16_t>(4 * kBlock, 100)), unit, false);
    mixer.FreeDspUnit(unit);
    EXPECT_FALSE(mixer.IsPlaying(0));

    // Allocated directly, as the test frees it itself and the fixture would free it a second time.
    MixerSample* sample = mixer.AllocateSample(4 * kBlock, 44100, 255, 0);
    mixer.PlaySample(1, sample, nullptr, false);
    mixer.FreeSample(sample);
    EXPECT_FALSE(mixer.IsPlaying(1));
    EXPECT_EQ(Render(1)[0], 0);
}

// Ten frames of 16 bits are 20 bytes, so 19 is refused. With eight channels open, 8 is the first
// index out of range.
TEST_F(AudioMixerTest, SampleCallsRefuseWhatTheyCannotHold)
{
    EXPECT_EQ(mixer.AllocateSample(0, 22100, 255, 128), nullptr);
    MixerSample* sample = mixer.AllocateSample(10, 22100, 255, 128);
    const int16_t data[10] = {};
    EXPECT_FALSE(mixer.UploadSample(sample, nullptr, 20));
    EXPECT_FALSE(mixer.UploadSample(sample, data, 19));
    EXPECT_TRUE(mixer.UploadSample(sample, data, 20));
    EXPECT_FALSE(mixer.PlaySample(8, sample, nullptr, false));
    EXPECT_FALSE(mixer.PlaySample(-1, sample, nullptr, false));
    EXPECT_FALSE(mixer.PlaySample(0, nullptr, nullptr, false));
    mixer.FreeSample(sample);
}

// Volume 255 and pan 128 give gains of 0.498 and 0.502: 1000 adds 498, 2000 adds 1004, and 30000 +
// 4980 is clipped to 32767.
TEST_F(AudioMixerTest, MixIntoBlockAddsAStereoSourceWithVolumeAndPan)
{
    int16_t block[6] = {100, 100, 30000, -30000, 0, 0};
    const int16_t source[6] = {1000, 2000, 10000, -10000, 510, 510};
    AudioMixer::MixIntoBlock(block, source, 3, 255, 128);
    EXPECT_NEAR(block[0], 100 + 498, 1);
    EXPECT_NEAR(block[1], 100 + 1004, 1);
    EXPECT_EQ(block[2], 32767);
    EXPECT_EQ(block[3], -32768);
    EXPECT_NEAR(block[4], 254, 1);
    EXPECT_NEAR(block[5], 256, 1);
}

// A stream supplying consecutive numbers (and their negatives on the right), for a number of fills.
struct Counter {
    // Runs on across fills, so a lost, repeated or swapped fill breaks the sequence; it starts at
    // 1 to differ from silence.
    int16_t next = 1;
    int32_t fillsLeft = 0;
    bool stereo = false;
    int32_t fills = 0;
};

// Writes 1, 2, 3... for mono and 1, -1, 2, -2... for stereo, where next moves on for the left
// values alone. Returning false marks the fill just written as the last one, which is still
// played.
bool Count(MixerStream*, void* buffer, int32_t bytes, void* data)
{
    Counter* counter = static_cast<Counter*>(data);
    int16_t* out = static_cast<int16_t*>(buffer);
    for (int32_t i = 0; i < bytes / 2; ++i)
        out[i] = counter->stereo && i % 2 ? int16_t(-out[i - 1]) : counter->next++;
    ++counter->fills;
    return --counter->fillsLeft > 0;
}

// 256 frames are 512 bytes in mono and 1024 in stereo; 11 fills make 2816 frames, fewer than the
// three blocks rendered, so the silence after them can be checked.
TEST_F(AudioMixerTest, StreamPlaysItsFillsInOrderAndEndsAfterTheLastOne)
{
    for (const bool stereo : {false, true}) {
        SCOPED_TRACE(stereo ? "stereo" : "mono");
        Counter counter;
        counter.stereo = stereo;
        counter.fillsLeft = 11;
        // Fills of 256 frames.
        MixerStream* stream = mixer.CreateStream(Count, stereo ? 1024 : 512, stereo, AudioMixer::kMixRate, &counter);
        ASSERT_NE(stream, nullptr);
        ASSERT_TRUE(mixer.PlayStream(2, stream, nullptr, false));
        mixer.SetPan(2, 0);
        // SetLevels comes after SetPan and wins, so both sides pass at full gain and can be
        // compared exactly.
        mixer.SetLevels(2, 255, 255);
        const std::vector<int16_t> out = Render(3);
        for (int32_t i = 0; i < 11 * 256; ++i) {
            ASSERT_EQ(out[2 * i], i + 1) << i;
            ASSERT_EQ(out[2 * i + 1], stereo ? -(i + 1) : i + 1) << i;
        }
        EXPECT_EQ(out[2 * 11 * 256], 0);
        EXPECT_EQ(counter.fills, 11);
        EXPECT_FALSE(mixer.IsPlaying(2));
        mixer.CloseStream(stream);
    }
    EXPECT_EQ(mixer.CreateStream(Count, 255, false, 44100, nullptr), nullptr);
}

// Stopping throws away what was filled ahead: next is read after the stop, and the first value
// heard on the new channel is the first of a fill made after that.
TEST_F(AudioMixerTest, StoppedStreamPlaysAgainFromFreshFills)
{
    Counter counter;
    counter.fillsLeft = 1000;
    MixerStream* stream = mixer.CreateStream(Count, 512, false, AudioMixer::kMixRate, &counter);
    mixer.PlayStream(0, stream, nullptr, false);
    mixer.SetPan(0, 0);
    Render(1);
    mixer.StopStream(stream);
    EXPECT_FALSE(mixer.IsPlaying(0));
    EXPECT_EQ(Render(1)[0], 0);

    const int16_t first = counter.next;
    mixer.PlayStream(1, stream, nullptr, false);
    mixer.SetPan(1, 0);
    EXPECT_EQ(Render(1)[0], first);
    EXPECT_TRUE(mixer.IsPlaying(1));
    mixer.CloseStream(stream);
    EXPECT_FALSE(mixer.IsPlaying(1));
}

TEST_F(AudioMixerTest, ChannelsAndOutputNeedAnOpenMixer)
{
    mixer.Close();
    EXPECT_FALSE(mixer.IsOpen());
    EXPECT_EQ(mixer.ChannelCount(), 0);
    LogCapture log;
    int16_t block[2 * kBlock];
    EXPECT_FALSE(mixer.RenderBlocks(block, 1));
    EXPECT_TRUE(log.Has({"AudioMixer::RenderBlocks: the mixer is not open for offline output"})) << log.All();
    EXPECT_FALSE(mixer.Init(22050, 8, 0));
    EXPECT_TRUE(log.Has({"AudioMixer::Init: cannot mix 8 channels at 22050 Hz"})) << log.All();
    EXPECT_FALSE(mixer.Init(AudioMixer::kMixRate, AudioMixer::kMaxChannels + 1, 0));
    ASSERT_TRUE(mixer.Init(AudioMixer::kMixRate, 48, 0));
    EXPECT_EQ(mixer.ChannelCount(), 48);
    EXPECT_TRUE(mixer.SetWindow(nullptr));
}

// The outputs with threads: the real device (SDL's dummy driver in the tests), a device that does not
// exist, and the silent output that mixes in real time without one.
class AudioOutputTest : public ::testing::Test {
protected:
    // Close ends the output's thread before the sample it may be reading is freed; sample is null
    // when the test did not get as far as playing or freed it already.
    void TearDown() override
    {
        mixer.Close();
        if (sample)
            mixer.FreeSample(sample);
    }

    // Plays a short one-shot and waits (at most ten seconds) for the output's thread to finish it.
    bool ShortSoundEnds()
    {
        // Nothing is uploaded, as the question is whether the sound ends and not what it contains.
        // 100 frames at 44100 Hz are about 2 ms, and the deadline keeps a stuck output from
        // hanging the run.
        sample = mixer.AllocateSample(100, 44100, 255, 128);
        mixer.PlaySample(0, sample, nullptr, false);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (mixer.IsPlaying(0) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return !mixer.IsPlaying(0);
    }

    // Puts the audio driver back afterwards.
    ScratchFolder scratch;
    AudioMixer mixer;
    MixerSample* sample = nullptr;
};

TEST_F(AudioOutputTest, DeviceOutputMixesOnItsOwnThread)
{
    scratch.SetEnv("SDL_AUDIODRIVER", "dummy");
    mixer.SetOutput(AudioOutputKind::Device);
    ASSERT_TRUE(mixer.Init(AudioMixer::kMixRate, 8, 0));
    EXPECT_TRUE(ShortSoundEnds());
    LogCapture log;
    int16_t block[2 * kBlock];
    // The blocks belong to the device's thread here, so a test cannot pull them itself.
    EXPECT_FALSE(mixer.RenderBlocks(block, 1));
}

// A device that cannot be opened makes Init fail, with no silent fallback; the same mixer then
// opens with another kind.
TEST_F(AudioOutputTest, MissingDeviceFailsAndSilentOutputStillMixes)
{
    scratch.SetEnv("SDL_AUDIODRIVER", "no-such-driver");
    mixer.SetOutput(AudioOutputKind::Device);
    EXPECT_FALSE(mixer.Init(AudioMixer::kMixRate, 8, 0));
    EXPECT_FALSE(mixer.IsOpen());

    mixer.SetOutput(AudioOutputKind::Silent);
    ASSERT_TRUE(mixer.Init(AudioMixer::kMixRate, 8, 0));
    EXPECT_TRUE(ShortSoundEnds());
}

// The device kept by CloseForReopen: the next Init of the same kind mixes on it; an Init of another kind,
// a failed Init and Close end it (the audio system is no longer held open).
TEST_F(AudioOutputTest, DeviceKeptForReopen)
{
    scratch.SetEnv("SDL_AUDIODRIVER", "dummy");
    mixer.SetOutput(AudioOutputKind::Device);
    ASSERT_TRUE(mixer.Init(AudioMixer::kMixRate, 24, 0));
    mixer.CloseForReopen();
    EXPECT_FALSE(mixer.IsOpen());
    EXPECT_EQ(mixer.ChannelCount(), 0);
    // SDL's audio system still being up shows that the device was kept.
    EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    ASSERT_TRUE(mixer.Init(AudioMixer::kMixRate, 48, 0));
    EXPECT_EQ(mixer.ChannelCount(), 48);
    EXPECT_TRUE(ShortSoundEnds());
    // ShortSoundEnds puts a new sample into the field further down, so this one is freed first.
    mixer.FreeSample(sample);
    sample = nullptr;

    // Opens the device, keeps it and runs next, after which SDL's audio must be shut down. The
    // kind is set on every call, so that the order of the cases does not matter.
    const auto keptThen = [this](auto next) {
        mixer.SetOutput(AudioOutputKind::Device);
        EXPECT_TRUE(mixer.Init(AudioMixer::kMixRate, 8, 0));
        mixer.CloseForReopen();
        next();
        EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    };
    keptThen([this] { mixer.Close(); });
    keptThen([this] {
        LogCapture log;
        EXPECT_FALSE(mixer.Init(AudioMixer::kMixRate, 0, 0));
    });
    // The silent output runs without SDL's audio, so the check for 0 holds while the mixer is
    // still open.
    keptThen([this] {
        mixer.SetOutput(AudioOutputKind::Silent);
        ASSERT_TRUE(mixer.Init(AudioMixer::kMixRate, 8, 0));
        EXPECT_TRUE(ShortSoundEnds());
    });
}

} // namespace
