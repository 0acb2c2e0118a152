/*
 * Drives the sound back end through its SND_ calls and judges it by the samples its mixer renders,
 * the values it answers and the voices it tells their owners were released. Most tests follow one
 * path: upload a sample, allocate a voice, give it sample, frequency and volume, start it, render
 * whole blocks and compare frames with worked-out values. The owner callbacks write to g_released,
 * which is emptied before each SndTest test and again wherever a test needs a fresh count. The
 * later tests without the fixture bring the back end up and down themselves, to see what holds
 * before, between and after its lifetimes.
 */
#include "vykSys/cpu/CpuFeatures.h"
#include "vykSound/backend/Snd.h"
#include "vykSound/backend/SndReverb.h"

#include "platform/audio/AudioMixer.h"
#include "tests/support/ScratchFolder.h"
#include "vykSound/tests/backend/SndFixture.h"
#include "vykSys/debug/DebugTextDevice.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using vyk::AudioMixer;

// Voices released, by owner.
std::vector<std::pair<std::string, int32_t>> g_released;

// An owner callback receives just the voice number, so each owner needs a function of its own to
// put its name into g_released. The function's address also serves as the owner's identity when
// voices are stolen.
void MusicOwner(int32_t voice)
{
    g_released.emplace_back("music", voice);
}
void EffectOwner(int32_t voice)
{
    g_released.emplace_back("effect", voice);
}
void StreamOwner(int32_t voice)
{
    g_released.emplace_back("stream", voice);
}

using Released = std::vector<std::pair<std::string, int32_t>>;

// A sample heard through a voice at SND_SetVolumePan (32767, 32767): levels of 254.
int32_t Heard(int32_t value)
{
    // A volume of 32767 is a level of 32767 / 32768, which times 255 is 254.99 and is cut to 254.
    // A sample of 10000 is therefore heard as 9960. Tests that need exact sample values set 32768
    // instead, which gives the full 255.
    return value * 254 / 255;
}

class SndTest : public SndFixture {
protected:
    // The list is a global and outlives the fixture, so releases left by an earlier test would
    // otherwise be compared in this one.
    void SetUp() override
    {
        SndFixture::SetUp();
        g_released.clear();
    }
};

// Voices first..last held by one owner at one priority, playing or only allocated.
struct Holding {
    // Both ends count: {0, 23} is the 24 voices of bank 0. Where holdings leave a gap, the voices
    // in it end up free.
    int32_t first;
    int32_t last;
    SndVoiceCallback owner;
    int32_t priority;
    bool playing;
};

// One allocation against a prepared table of voices: bank, priority and owner are the arguments of
// the call under test. The expected voice is -1 when none may be taken, and released lists the
// callbacks which that one call must cause.
struct StealCase {
    const char* name;
    std::vector<Holding> holdings;
    int32_t bank;
    int32_t priority;
    SndVoiceCallback owner;
    int32_t expected;
    Released released;
};

// Each case fills the table as its holdings say, makes one allocation and checks the voice and the
// callbacks. The rules that come out: a free voice in the bank goes first; otherwise the victim
// has the same owner and a priority not above the new one, the lowest priority losing and the
// highest voice number breaking a tie. With voices 5 and 17 at 60 among others at 80, a request at
// 90 takes 17.
TEST_F(SndTest, AllocVoiceTakesAFreeVoiceOrStealsFromTheSameOwnerOnly)
{
    const StealCase cases[] = {
        {"a free voice comes first", {{0, 9, MusicOwner, 80, true}}, 0, 10, MusicOwner, 10, {}},
        {"bank 0 held by music at 80: 70 gets none", {{0, 23, MusicOwner, 80, true}}, 0, 70, MusicOwner, -1, {}},
        {"90 steals the last of the lowest", {{0, 23, MusicOwner, 80, true}}, 0, 90, MusicOwner, 23, {{"music", 23}}},
        {"an equal priority steals", {{0, 23, MusicOwner, 80, true}}, 0, 80, MusicOwner, 23, {{"music", 23}}},
        {"the lowest priority goes, the later on a tie",
         {{0, 4, MusicOwner, 80, true}, {5, 5, MusicOwner, 60, true}, {6, 16, MusicOwner, 80, true},
          {17, 17, MusicOwner, 60, true}, {18, 23, MusicOwner, 80, true}},
         0, 90, MusicOwner, 17, {{"music", 17}}},
        {"a stream never steals an effect", {{0, 47, EffectOwner, 0, true}}, -1, 256, StreamOwner, -1, {}},
        {"a voice in use but not playing tells its owner too", {{0, 23, MusicOwner, 80, false}}, 0, 90, MusicOwner,
         23, {{"music", 23}}},
        {"bank 1 is voices 24 to 47", {{24, 47, EffectOwner, 50, true}}, 1, 60, EffectOwner, 47, {{"effect", 47}}},
        {"any bank takes a free voice of bank 0", {{24, 47, EffectOwner, 50, true}}, -1, 10, EffectOwner, 0, {}},
        {"another owner's lower voices stay",
         {{0, 11, EffectOwner, 10, true}, {12, 23, MusicOwner, 80, true}}, 0, 85, MusicOwner, 23, {{"music", 23}}},
        {"an unknown bank gets none", {}, 2, 10, MusicOwner, -1, {}},
    };
    std::vector<int16_t> tone(2000, 1000);
    for (const StealCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A restart gives every case an empty table. The sample has to be uploaded after it, in
        // the back end that will play it.
        SND_Shutdown();
        SND_INIT();
        // Looped over its whole length, so that a playing voice cannot run out while the case is
        // being set up.
        SndSample* sample = Upload(tone, 0, 2000);
        // Every voice is taken in order; those no holding covers are given back.
        for (int32_t voice = 0; voice < kSndVoices; ++voice) {
            const Holding* holding = nullptr;
            for (const Holding& h : c.holdings)
                if (voice >= h.first && voice <= h.last)
                    holding = &h;
            // The loop relies on free voices being handed out in ascending order, bank -1 meaning
            // any bank. Voices in a gap are taken too, without an owner, because skipping one
            // would make the next call answer the skipped number.
            ASSERT_EQ(SND_AllocVoice(-1, holding ? holding->priority : 0, holding ? holding->owner : nullptr), voice);
            if (!holding)
                continue;
            SND_SetVoiceSample(voice, sample);
            SND_SetFrequency(voice, 22050.0f);
            if (holding->playing)
                SND_Start(voice);
        }
        // A voice without a sample is one that no holding covered. Releasing these only after the
        // whole table was filled keeps the numbering above intact.
        for (int32_t voice = 0; voice < kSndVoices; ++voice)
            if (SND_GetVoiceSample(voice) == nullptr)
                SND_ReleaseVoice(voice);
        // From here on the list holds only what the allocation under test causes.
        g_released.clear();

        const int32_t voice = SND_AllocVoice(c.bank, c.priority, c.owner);
        EXPECT_EQ(voice, c.expected);
        EXPECT_EQ(g_released, c.released);
        if (voice >= 0) {
            // A stolen voice must arrive stopped, in the back end's books and on the mixer's
            // channel alike, and without the data pointer of its former owner.
            EXPECT_FALSE(SND_IsPlaying(voice));
            EXPECT_FALSE(SND_GetMixer()->IsPlaying(voice));
            EXPECT_EQ(SND_GetVoiceData(voice), nullptr);
        }
    }
}

// At 22050 Hz in a 44100 Hz mix, output frame 200 is source frame 100, which holds 1000 in a ramp
// of step 10. Frame 201 falls halfway between 1000 and 1010 and must be interpolated to 1005. One
// check reads the left channel and the other the right, so both are covered.
TEST_F(SndTest, StartPlaysTheSampleOnTheVoicesChannelAtItsFrequency)
{
    const std::vector<int16_t> ramp = Ramp(3000, 10);
    const int32_t voice = Play(Upload(ramp), 22050.0f, EffectOwner);
    ASSERT_EQ(voice, 0);
    EXPECT_TRUE(SND_IsPlaying(voice));
    EXPECT_EQ(SND_GetFrequency(voice), 22050);
    const std::vector<int16_t> out = Render(1);
    // Half speed: every second frame is a source frame.
    EXPECT_NEAR(out[2 * 200], Heard(1000), 1);
    EXPECT_NEAR(out[2 * 201 + 1], Heard(1005), 1);

    // Starting a voice that plays already changes nothing; one not allocated is refused.
    SND_Start(voice);
    EXPECT_TRUE(SND_GetMixer()->IsPlaying(voice));
    SND_Start(5);
    EXPECT_FALSE(SND_IsPlaying(5));
    EXPECT_FALSE(SND_GetMixer()->IsPlaying(5));
}

// The playable range is 500 to 1000000 Hz with both ends included, and the two values tried first
// lie 1 Hz outside it. The moment of the check depends on the voice: at once when it is playing,
// at SND_Start when it is not.
TEST_F(SndTest, FrequenciesOutsidePlayableRangeStopOrReleaseTheVoice)
{
    SndSample* sample = Upload(std::vector<int16_t>(4000, 100), 0, 4000);
    for (const float hz : {499.0f, 1000001.0f}) {
        SCOPED_TRACE(hz);
        // On a playing voice: stopped and released, the stored frequency kept.
        g_released.clear();
        int32_t voice = Play(sample, 22050.0f, EffectOwner);
        SND_SetFrequency(voice, hz);
        EXPECT_FALSE(SND_IsPlaying(voice));
        EXPECT_FALSE(SND_GetMixer()->IsPlaying(voice));
        EXPECT_EQ(SND_GetFrequency(voice), 22050);
        // One entry exactly: the owner is told once, although the voice is both stopped and
        // released.
        EXPECT_EQ(g_released, (Released{{"effect", voice}}));

        // On a voice not yet started: only stored; the start releases it.
        g_released.clear();
        voice = SND_AllocVoice(-1, 50, EffectOwner);
        SND_SetVoiceSample(voice, sample);
        SND_SetFrequency(voice, hz);
        // The value is stored as given, even out of range, and nothing is released yet. The owner
        // hears of it only from the start below.
        EXPECT_EQ(SND_GetFrequency(voice), int32_t(hz));
        EXPECT_TRUE(g_released.empty());
        SND_Start(voice);
        EXPECT_FALSE(SND_IsPlaying(voice));
        EXPECT_EQ(g_released, (Released{{"effect", voice}}));
    }
    // The ends of the range play; a voice without a sample is released at its start.
    for (const float hz : {500.0f, 1000000.0f}) {
        const int32_t voice = Play(sample, hz, EffectOwner);
        EXPECT_TRUE(SND_IsPlaying(voice)) << hz;
        SND_ReleaseVoice(voice);
    }
    g_released.clear();
    const int32_t voice = SND_AllocVoice(-1, 50, EffectOwner);
    // The frequency set next is a playable one, which leaves the missing sample as the sole reason
    // for the release.
    SND_SetVoiceSample(voice, nullptr);
    SND_SetFrequency(voice, 22050.0f);
    SND_Start(voice);
    EXPECT_EQ(g_released, (Released{{"effect", voice}}));
}

// The stored level is the volume over 32768, and the heard one is that level cut to a step of 255.
// For 16384 the level is 0.5, the step 127 and the sample 10000 * 127 / 255 = 4980. For 24576 they
// are 0.75, 191 and 7490.
TEST_F(SndTest, VolumePanStoresVolumePanAndLevelsAndTheLevelsAreHeard)
{
    struct Case {
        int32_t left;
        int32_t right;
        float leftLevel;
        float rightLevel;
        int32_t heardLeft;
        int32_t heardRight;
    };
    const Case cases[] = {
        {0, 0, 0.0f, 0.0f, 0, 0},
        {32767, 0, 32767 / 32768.0f, 0.0f, 9960, 0},
        {0, 16384, 0.0f, 0.5f, 0, 4980},
        {8192, 24576, 0.25f, 0.75f, 2470, 7490},
    };
    // The sample has one constant value and lasts longer than the four blocks rendered, so the
    // first frame of a block is enough to read the level.
    const int32_t voice = Play(Upload(std::vector<int16_t>(10 * kBlock, 10000)), 44100.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.left) + ", " + std::to_string(c.right));
        SND_SetVolumePan(voice, c.left, c.right);
        // Starting from -1, which is no level, shows that both outputs are really written.
        float left = -1.0f, right = -1.0f;
        SND_GetLevels(voice, &left, &right);
        EXPECT_FLOAT_EQ(left, c.leftLevel);
        EXPECT_FLOAT_EQ(right, c.rightLevel);
        const std::vector<int16_t> out = Render(1);
        EXPECT_NEAR(out[0], c.heardLeft, 1);
        EXPECT_NEAR(out[1], c.heardRight, 1);
    }
}

// At 44100 Hz and full volume each output value is the number of the source frame, so the ramp
// shows how far the voice has moved. Blocks rendered while silenced or paused must not use up the
// sample: after one heard and one silenced block, frame 10 reads kBlock + 10, where a voice
// running on unheard would give 2 * kBlock + 10.
TEST_F(SndTest, SilenceRestoreAndPauseAllTakeTheVoiceOffAndBack)
{
    const std::vector<int16_t> ramp = Ramp(20000);
    const int32_t voice = Play(Upload(ramp), 44100.0f);
    SND_SetVolumePan(voice, 32768, 0);
    EXPECT_EQ(Render(1)[2 * 10], 10);

    SND_Silence(voice);
    EXPECT_EQ(Render(1)[2 * 10], 0);
    SND_Restore(voice);
    // Silenced, the voice crept on at 1 Hz: under one frame per block.
    EXPECT_NEAR(Render(1)[2 * 10], kBlock + 10, 1);

    SND_PauseAll();
    EXPECT_TRUE(SND_IsPausedAll());
    EXPECT_EQ(Render(1)[2 * 10], 0);
    SND_ResumeAll();
    EXPECT_FALSE(SND_IsPausedAll());
    EXPECT_NEAR(Render(1)[2 * 10], 2 * kBlock + 10, 1);
    // Pausing is not stopping: the voice counts as playing throughout and needs no new start.
    EXPECT_TRUE(SND_IsPlaying(voice));
}

// With a scale of 2, a voice at 22050 Hz moves one source frame per output frame, so frame 100
// reads 100. SND_GetFrequency still answers the unscaled 22050.
TEST_F(SndTest, FrequencyScaleMultipliesEveryVoicesFrequency)
{
    const std::vector<int16_t> ramp = Ramp(20000);
    const int32_t voice = Play(Upload(ramp), 22050.0f);
    SND_SetVolumePan(voice, 32768, 0);
    SND_SetFrequencyScale(2.0f);
    EXPECT_FLOAT_EQ(SND_GetFrequencyScale(), 2.0f);
    std::vector<int16_t> out = Render(1);
    EXPECT_EQ(out[2 * 100], 100);
    EXPECT_EQ(SND_GetFrequency(voice), 22050);

    // A later frequency is scaled too, and a voice started later starts scaled.
    SND_SetFrequency(voice, 11025.0f);
    out = Render(1);
    // The voice goes on from where the last block left it, so the distance covered is compared and
    // not the value: 11025 Hz doubled moves 50 source frames in 100 output frames.
    EXPECT_EQ(out[2 * 100] - out[0], 50);
    const int32_t later = Play(Upload(ramp), 11025.0f);
    // Silences the first voice, as the mixer would otherwise add its ramp to that of the later
    // one.
    SND_SetVolumePan(voice, 0, 0);
    SND_SetVolumePan(later, 32768, 0);
    out = Render(1);
    EXPECT_EQ(out[2 * 100], 50);
    // The scale outlives the back end's restarts.
    SND_SetFrequencyScale(1.0f);
}

float g_tickTime = 0.0f;
int32_t g_ticks = 0;
bool g_voicePlayingAtTick = false;

// Asks about voice 0, the first voice an empty table hands out and so the one-shot sound of the
// test below. The answer shows whether the tick comes before or after ended voices are stopped.
void Tick(float dt)
{
    g_tickTime = dt;
    ++g_ticks;
    g_voicePlayingAtTick = SND_IsPlaying(0);
}

// The mixer runs out of the 500 frames within one block, yet SND_IsPlaying stays true until
// SND_Update notices it. The update calls the tick first, which therefore still sees the voice
// playing, then stops the ended voice and tells its owner. The looped voice must survive the same
// update.
TEST_F(SndTest, UpdateTicksFirstAndThenStopsVoicesWhoseSoundEnded)
{
    g_ticks = 0;
    SND_SetTickCallback(Tick);
    const int32_t once = Play(Upload(std::vector<int16_t>(500, 100)), 44100.0f, EffectOwner);
    const int32_t looped = Play(Upload(std::vector<int16_t>(500, 100), 0, 500), 44100.0f, EffectOwner);
    Render(1);
    EXPECT_TRUE(SND_IsPlaying(once));
    SND_Update(0.25f);
    EXPECT_EQ(g_ticks, 1);
    EXPECT_FLOAT_EQ(g_tickTime, 0.25f);
    EXPECT_TRUE(g_voicePlayingAtTick);
    EXPECT_FALSE(SND_IsPlaying(once));
    EXPECT_TRUE(SND_IsPlaying(looped));
    EXPECT_EQ(g_released, (Released{{"effect", once}}));
    // The voice is free again.
    EXPECT_EQ(SND_AllocVoice(-1, 1, nullptr), once);
    SND_SetTickCallback(nullptr);
}

// The loop end is the first frame not played. With a loop of 0 to 4410, output frame 4409 reads
// 4409, frame 4410 reads 0 again and frame 5000 reads 5000 - 4410 = 590. The unlooped copy plays
// to 4999 and then falls silent. One goes to the left and the other to the right, so one rendering
// shows both.
TEST_F(SndTest, UploadedSampleLoopsUpToTheFrameBeforeItsLoopEnd)
{
    const std::vector<int16_t> ramp = Ramp(5000);
    const int32_t once = Play(Upload(ramp), 44100.0f);
    const int32_t looped = Play(Upload(ramp, 0, 4410), 44100.0f);
    SND_SetVolumePan(once, 32768, 0);
    SND_SetVolumePan(looped, 0, 32768);
    const std::vector<int16_t> out = Render(6);
    EXPECT_EQ(out[2 * 4409], 4409);
    EXPECT_EQ(out[2 * 4999], 4999);
    EXPECT_EQ(out[2 * 5000], 0);
    EXPECT_EQ(out[2 * 4409 + 1], 4409);
    EXPECT_EQ(out[2 * 4410 + 1], 0);
    EXPECT_EQ(out[2 * 4411 + 1], 1);
    EXPECT_EQ(out[2 * 5000 + 1], 590);
    // Two uploads of 5000 frames at two bytes each.
    EXPECT_EQ(SND_GetUploadedBytes(), 2 * 10000);
}

TEST_F(SndTest, FailedUploadAnswersNullAndKeepsNothing)
{
    const int16_t data[4] = {1, 2, 3, 4};
    // A successful upload first, so that the byte count is not zero and a failed one that
    // disturbed it would show.
    samples.push_back(SND_UploadSample(data, 8, 0, 0));
    const int32_t before = SND_GetUploadedBytes();
    EXPECT_EQ(SND_UploadSample(nullptr, 8, 0, 0), nullptr);
    // One byte is less than a single 16-bit frame.
    EXPECT_EQ(SND_UploadSample(data, 1, 0, 0), nullptr);
    EXPECT_EQ(SND_GetUploadedBytes(), before);

    // Freeing null is refused; freeing a sample takes it from the voices that had it.
    SND_FreeSample(nullptr);
    SndSample* sample = SND_UploadSample(data, 8, 0, 0);
    ASSERT_NE(sample, nullptr);
    const int32_t voice = SND_AllocVoice(-1, 1, nullptr);
    SND_SetVoiceSample(voice, sample);
    SND_FreeSample(sample);
    // The voice stays allocated and only loses its sample, so it is left with no pointer to freed
    // memory.
    EXPECT_EQ(SND_GetVoiceSample(voice), nullptr);
    EXPECT_EQ(SND_GetUploadedBytes(), before);
}

// There are two registers, both starting at 32767. Writing to register 2 does nothing and reading
// it gives 0.
TEST_F(SndTest, VoiceFieldsAndRegistersKeepWhatIsSet)
{
    EXPECT_EQ(SND_GetRegister(0), 32767);
    EXPECT_EQ(SND_GetRegister(1), 32767);
    SND_SetRegister(0, 5);
    SND_SetRegister(1, -7);
    SND_SetRegister(2, 9);
    EXPECT_EQ(SND_GetRegister(0), 5);
    EXPECT_EQ(SND_GetRegister(1), -7);
    EXPECT_EQ(SND_GetRegister(2), 0);
    SND_SetRegister(0, 32767);
    SND_SetRegister(1, 32767);

    int32_t owner = 0;
    // No allocation comes before this call: voice data is kept for any number in the table.
    SND_SetVoiceData(3, &owner);
    EXPECT_EQ(SND_GetVoiceData(3), &owner);
    EXPECT_EQ(SND_GetHardwareVoices(), 0);
    EXPECT_EQ(SND_GetSoftwareVoices(), 48);
    // Voice numbers outside the table are ignored.
    SND_SetVoiceData(48, &owner);
    EXPECT_EQ(SND_GetVoiceData(-1), nullptr);
    SND_Start(48);
    SND_Stop(-3);
}

// Delays are given in milliseconds and lengths in frames at 44100 Hz, rounded down: 131 ms is 131
// * 441 / 10 = 5777 frames. The click is a single frame, so any sound after frame 0 would have to
// come from an active unit.
TEST_F(SndTest, ReverbUnitsAreBuiltInactiveSoEveryVoiceSoundsDry)
{
    const int32_t delays[kSndReverbUnits] = {131, 149, 173, 211, 281, 401, 457, 479, 521};
    for (int32_t i = 0; i < kSndReverbUnits; ++i) {
        const SndReverbUnit& unit = SndBackend::Instance()->ReverbUnit(i);
        EXPECT_NE(unit.unit, nullptr);
        EXPECT_EQ(unit.delayMilliseconds, delays[i]);
        EXPECT_EQ(unit.length, delays[i] * 441 / 10);
    }
    // A click on a bank-0 voice sent to the reverb.
    const int32_t voice = SND_AllocVoice(0, 10, nullptr);
    SND_SetVoiceSample(voice, Upload({16000}));
    SND_SetFrequency(voice, 44100.0f);
    SND_SetReverbSend(voice, 200);
    SND_SetVolumePan(voice, 32767, 32767);
    SND_Start(voice);
    std::vector<int16_t> out = Render(8);
    EXPECT_NEAR(out[0], Heard(16000), 1);
    for (size_t i = 2; i < out.size(); ++i)
        ASSERT_EQ(out[i], 0) << i;
}

// A one-frame click makes the echo a single frame as well, expected 5777 frames later with silence
// between. The send switches the echo on or off here: 200 gives one and 0 gives none, while the
// number 200 itself has no part in the expected level.
TEST_F(SndTest, EnabledReverbEchoesTheEffectVoicesAfterTheFirstUnitsDelay)
{
    SND_EnableReverb();
    SndSample* click = Upload({16000});
    for (const int32_t send : {200, 0}) {
        SCOPED_TRACE(send);
        const int32_t voice = SND_AllocVoice(0, 10, nullptr);
        SND_SetVoiceSample(voice, click);
        SND_SetFrequency(voice, 44100.0f);
        SND_SetReverbSend(voice, send);
        SND_SetVolumePan(voice, 32767, 32767);
        SND_Start(voice);
        const std::vector<int16_t> out = Render(7);
        SND_ReleaseVoice(voice);
        const int32_t echo = 131 * 441 / 10;
        for (int32_t i = 1; i < echo; ++i)
            ASSERT_EQ(out[2 * i], 0) << i;
        if (send == 0) {
            EXPECT_EQ(out[2 * echo], 0);
            continue;
        }
        // The first unit mixes the line back at volume 97, pan 100.
        const int32_t heard = Heard(16000);
        EXPECT_NEAR(out[2 * echo], heard * 97 * 155 / (255 * 255), 1);
        EXPECT_NEAR(out[2 * echo + 1], heard * 97 * 100 / (255 * 255), 1);
        // Let the echoes of the first voice die out before the dry one.
        Render(100);
    }
}

struct ChainCall {
    int32_t frames;
    int16_t left;
};
std::vector<ChainCall> g_chainCalls;

// Returns the block it was given, unchanged, so recording does not alter the mix. The first left
// sample is enough to show what the units before it have added up.
int16_t* RecordingTick(int16_t* block, int32_t frames, void*)
{
    g_chainCalls.push_back({frames, block[0]});
    return block;
}

// The effect voice and the dry voice each give 1000 at full volume, so a first sample of 2000
// proves that the tick runs after both have been mixed. The sample is one block long, which is why
// only the first call is checked for its level.
TEST_F(SndTest, MusicTickUnitRunsLastOnEveryBlockAndGoesWithTheBackEnd)
{
    AudioMixer& mixer = *SND_GetMixer();
    g_chainCalls.clear();
    vyk::DspUnit* unit = mixer.CreateDspUnit(RecordingTick, 500, nullptr);
    mixer.SetDspUnitActive(unit, true);
    SND_SetMusicTickUnit(unit);
    // One voice on the effect unit, one on the dry unit: the tick hears both.
    SndSample* sample = Upload(std::vector<int16_t>(kBlock, 1000));
    const int32_t effect = SND_AllocVoice(0, 10, nullptr);
    SND_SetReverbSend(effect, 255);
    for (const int32_t voice : {effect, SND_AllocVoice(1, 10, nullptr)}) {
        SND_SetVoiceSample(voice, sample);
        SND_SetFrequency(voice, 44100.0f);
        SND_SetVolumePan(voice, 32768, 0);
        SND_Start(voice);
    }
    Render(3);
    ASSERT_EQ(g_chainCalls.size(), 3u);
    EXPECT_EQ(g_chainCalls[0].left, 2000);
    for (const ChainCall& call : g_chainCalls)
        EXPECT_EQ(call.frames, mixer.DspBlockLength());
    // SND_Shutdown frees it (the leak check would see it otherwise).
    EXPECT_EQ(SND_GetMusicTickUnit(), unit);
}

TEST_F(SndTest, DebugTextGoesToThePixelPositionOfTheDebugGrid)
{
    vyk::RecordingTextDevice device(640, 480);
    vyk::DebugTextDevice* previous = vyk::DebugTextDevice::SetCurrent(&device);
    SND_SetDebugTextPos(640, 480);
    SND_DebugText("voices %d", 48);
    // Put back before the first assertion, because a failing ASSERT returns at once and would
    // leave the current device pointing at a local that is gone.
    vyk::DebugTextDevice::SetCurrent(previous);
    const vyk::RecordingTextDevice::Line* line = device.Find("voices 48");
    ASSERT_NE(line, nullptr);
    EXPECT_NEAR(line->x, 0.0f, 1e-5f);
    EXPECT_NEAR(line->y, 0.0f, 1e-5f);
    SND_DebugText("not shown");
}

TEST_F(SndTest, AllocFreeAndMessagesAreHarmless)
{
    void* block = SND_Alloc(100);
    EXPECT_NE(block, nullptr);
    SND_Free(block);
    EXPECT_EQ(SND_Alloc(-1), nullptr);
    SND_Printf("%s", std::string(1000, 'x').c_str());
}

TEST(SndStartTest, WithoutAnAudioDeviceTheBackEndMixesSilently)
{
    // The back end exists for as long as this scope object does. SND_INIT and SND_Shutdown only
    // open and close its mixer in between.
    EngineScope backend{EngineService::SoundBackend};
    ScratchFolder scratch;
    // SDL reads the driver's name when audio is opened, so this has to come before SND_INIT. The
    // output kind is Device until then and changes to Silent when no device can be had.
    scratch.SetEnv("SDL_AUDIODRIVER", "no-such-driver");
    AudioMixer& mixer = *SND_GetMixer();
    EXPECT_EQ(mixer.Output(), vyk::AudioOutputKind::Device);
    SND_INIT();
    EXPECT_TRUE(mixer.IsOpen());
    EXPECT_EQ(mixer.Output(), vyk::AudioOutputKind::Silent);
    EXPECT_EQ(mixer.ChannelCount(), kSndVoices);
    SND_Shutdown();
    EXPECT_FALSE(mixer.IsOpen());
}

// Without a back end, setters are dropped and getters answer fixed values: register 1 reads 0
// after a 5 was written, and the scale reads 1 after a 2. In the second half, a 5 written in one
// back end must not appear in the next, which starts at 32767.
TEST(SndBackendTest, WithoutTheBackEndCallsDoNothingAndANewBackEndStartsAfresh)
{
    const int16_t tone[4] = {1, 2, 3, 4};
    SND_SetRegister(1, 5);
    SND_SetFrequencyScale(2.0f);
    SND_INIT();
    EXPECT_EQ(SND_GetMixer(), nullptr);
    EXPECT_FALSE(SND_SetWindow(nullptr));
    EXPECT_EQ(SND_AllocVoice(-1, 10, nullptr), -1);
    EXPECT_EQ(SND_UploadSample(tone, sizeof tone, 0, 0), nullptr);
    EXPECT_EQ(SND_GetRegister(1), 0);
    EXPECT_EQ(SND_GetFrequencyScale(), 1.0f);
    SND_Shutdown();

    {
        EngineScope backend{EngineService::SoundBackend};
        SND_SetRegister(1, 5);
        EXPECT_EQ(SND_GetRegister(1), 5);
    }
    EngineScope backend{EngineService::SoundBackend};
    EXPECT_EQ(SND_GetRegister(1), 32767);
}

// No SND_Shutdown is called here, so the end of the scope has to stop the mixing thread before the
// units it runs are destroyed.
TEST(SndBackendTest, ABackEndEndedWhileTheMixerRunsClosesTheMixerFirst)
{
    // The silent output: the mixer's own thread runs the units until the back end ends.
    {
        EngineScope backend{EngineService::SoundBackend};
        SND_GetMixer()->SetOutput(vyk::AudioOutputKind::Silent);
        SND_INIT();
        ASSERT_TRUE(SND_GetMixer()->IsOpen());
    }
    EXPECT_EQ(SND_GetMixer(), nullptr);
}

// The pointer is declared outside the scope so that it outlives the back end. Freeing it must not
// depend on a back end being there.
TEST(SndBackendTest, ASampleFreedAfterItsBackEndEndedIsFreedAllTheSame)
{
    const int16_t tone[4] = {1, 2, 3, 4};
    SndSample* sample = nullptr;
    {
        EngineScope backend{EngineService::SoundBackend};
        SND_GetMixer()->SetOutput(vyk::AudioOutputKind::Offline);
        SND_INIT();
        sample = SND_UploadSample(tone, sizeof tone, 0, 0);
        ASSERT_NE(sample, nullptr);
    }
    // The leak check of the sanitized build sees the mixer's sample go too.
    SND_FreeSample(sample);
}

TEST(CpuFeaturesTest, ProbeReportsTheProcessorsExtensions)
{
    ProbeCpuFeatures();
#if defined(__x86_64__)
    // Every 64-bit x86 processor has both.
    EXPECT_EQ(CpuHasMMX, 1);
    EXPECT_EQ(CpuHasISSE, 1);
#else
    EXPECT_EQ(CpuHasMMX + CpuHasISSE, 0);
#endif
    // Whether this extension is there depends on the processor, so only the form of the answer can
    // be checked.
    EXPECT_TRUE(CpuHas3DNow == 0 || CpuHas3DNow == 1);
}

} // namespace
