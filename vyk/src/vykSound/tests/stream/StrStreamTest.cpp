/*
 * Tests streamed sounds from their definition to the mixed output, including the limit on how many
 * play at once and the mouth movement that goes with a voice. A test defines a sound, makes an
 * instance and starts it, then lets time pass in frames whose length is given in microseconds. The
 * stream type sorts started instances into a playing and a waiting list, and tests look at those
 * lists and at the channel volumes of the back end's stream. The limit and the lists are shared by
 * all instances, so the order in which a test starts them decides the outcome.
 */
#include "vykSound/stream/StrStream.h"

#include "vykSound/backend/Snd.h"
#include "vykSound/core/Listener.h"
#include "vykSound/lipsync/LipSync.h"
#include "vykSound/stream/StrStreamType.h"
#include "vykSound/stream/StreamPlayer.h"
#include "vykSound/tests/SoundFixture.h"
#include "vykSound/tests/stream/StreamFiles.h"
#include "tests/support/TestText.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace streamfiles;
using vyk::RefCountPtr;
using vyk::Sound;
using vyk::StrStream;
using vyk::StrStreamInst;
using vyk::StrStreamType;

// Streamed sounds over one short looping tone, "amb/hum", and a line that plays once, "vo/line".
class StrStreamTest : public SoundFixture {
protected:
    void SetUp() override
    {
        SoundFixture::SetUp();
        // 22050 frames at 44100 a second, so half a second of sound in two channels, marked as
        // looping.
        File(vyk::kResourceAudioStream, "amb/hum") = StreamFile(Ogg(Tone(22050, 2, 220.0), 2), 22050, 2, 44100, true);
        File(vyk::kResourceAudioStream, "vo/line") = StreamFile(Ogg(Tone(22050, 1, 441.0), 1), 22050, 1);
    }
    void TearDown() override
    {
        // Instances are destroyed before the references to their sounds are dropped, and both
        // before the base class tears down. A test that destroys an instance itself must take it
        // off this list first.
        for (StrStreamInst* instance : instances)
            instance->Destroy();
        instances.clear();
        sounds.clear();
        SoundFixture::TearDown();
    }

    StrStream* Stream(const char* name, const std::string& keys)
    {
        Define(name, "KeywordTable { string type = strstream; " + keys + " }");
        RefCountPtr<Sound> sound = manager->GetSound(S(name));
        // Keeps the sound alive until the end of the test, as the caller gets a bare pointer. It
        // is null if the definition did not load or is of another type.
        sounds.push_back(sound);
        return sound ? sound->AsStrStream() : nullptr;
    }
    StrStreamInst* Instance(StrStream* sound)
    {
        // The sound must not be null. The instance goes on the list for TearDown, so callers do
        // not destroy it.
        auto* instance = static_cast<StrStreamInst*>(sound->CreateInstance());
        instances.push_back(instance);
        return instance;
    }
    // Needs an open back-end stream. A waiting instance has none, so tests check IsReady before
    // they ask for a level.
    static float Left(StrStreamInst* instance)
    {
        float left = 0.0f;
        float right = 0.0f;
        SNDSTRM_GetVolume(instance->Stream(), &left, &right);
        return left;
    }
    static float Right(StrStreamInst* instance)
    {
        float left = 0.0f;
        float right = 0.0f;
        SNDSTRM_GetVolume(instance->Stream(), &left, &right);
        return right;
    }
    static bool OnList(const vyk::Array<StrStreamInst*>& list, StrStreamInst* instance)
    {
        for (StrStreamInst* entry : list)
            if (entry == instance)
                return true;
        return false;
    }
    StrStreamType& Type() { return *StrStreamType::Instance(); }

    std::vector<RefCountPtr<Sound>> sounds;
    std::vector<StrStreamInst*> instances;
};

TEST_F(StrStreamTest, DefinitionsReadTheirKeysAndTakeTheRestFromTheStreamHeader)
{
    LogCapture log;
    // The volume of 1.5 is refused with a message and 1.0 is used; the other keys are taken as
    // they stand. With no wave key the sound's own name serves as the file.
    StrStream* hum = Stream("amb/hum", "float volume = 1.5; float pitch = 3; float maxdist = 400; int8 priority = 4;");
    ASSERT_NE(hum, nullptr);
    EXPECT_TRUE(log.Has({"Invalid volume of 1.500000 for \"amb/hum\""})) << log.All();
    EXPECT_EQ(hum->Volume(), 1.0f);
    EXPECT_EQ(hum->Pitch(), 3.0f);
    EXPECT_EQ(hum->MaxDistance(), 400.0f);
    EXPECT_EQ(hum->Priority(), 4);
    EXPECT_TRUE(hum->Loops());
    EXPECT_EQ(hum->SampleCount(), 22050);
    EXPECT_EQ(hum->ChannelCount(), 2);
    EXPECT_EQ(hum->SampleRate(), 44100);
    EXPECT_STREQ(hum->File().CText(), "amb/hum");

    // The escapes leave two backslashes in the definition's text. The path comes out in lower case
    // with a forward slash, and the file's single channel and missing loop are found through it.
    StrStream* line = Stream("talk", "string wave = \"VO\\\\Line\"; int8 distcull = 1;");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Volume(), 1.0f);
    EXPECT_FALSE(line->Loops());
    EXPECT_EQ(line->ChannelCount(), 1);
    EXPECT_EQ(line->Flags(), StrStream::kDistCull);
    EXPECT_STREQ(line->File().CText(), "vo/line");
}

TEST_F(StrStreamTest, TheBudgetStopsOnlyLowerPrioritiesAndLoopingSoundsWaitForRoom)
{
    manager->SetMaxStreams(3);
    StrStream* five = Stream("five", "string wave = \"vo/line\"; int8 priority = 5;");
    StrStream* fiveLooping = Stream("fiveloop", "string wave = \"amb/hum\"; int8 priority = 5;");
    StrStream* six = Stream("six", "string wave = \"vo/line\"; int8 priority = 6;");
    std::vector<StrStreamInst*> playing;
    for (int32_t i = 0; i < 3; ++i) {
        playing.push_back(Instance(five));
        playing.back()->Start();
    }
    EXPECT_EQ(Type().Playing().Count(), 3);

    // An equal priority does not push out a playing stream. A sound that plays once is dropped for
    // good.
    StrStreamInst* dropped = Instance(five);
    dropped->Start();
    EXPECT_FALSE(dropped->IsPlaying());
    // A looping sound with the same priority waits for room instead, and counts as playing
    // meanwhile, without using up the limit.
    StrStreamInst* waiting = Instance(fiveLooping);
    waiting->Start();
    EXPECT_TRUE(OnList(Type().Waiting(), waiting));
    EXPECT_TRUE(waiting->IsPlaying());
    EXPECT_EQ(Type().Playing().Count(), 3);

    // Priority 6 beats the three streams of priority 5; among equals the one started first has to
    // go.
    StrStreamInst* higher = Instance(six);
    higher->Start();
    EXPECT_TRUE(OnList(Type().Playing(), higher));
    EXPECT_FALSE(OnList(Type().Playing(), playing[0])) << "the first of the lowest goes";
    EXPECT_TRUE(OnList(Type().Playing(), playing[1]));

    // A lower limit stops the lowest priorities first.
    manager->SetMaxStreams(1);
    ASSERT_EQ(Type().Playing().Count(), 1);
    EXPECT_EQ(Type().Playing()[0], higher);
}

TEST_F(StrStreamTest, APositionalStreamFollowsTheDistanceLawAndWaitsOutOfRange)
{
    vyk::Listener listener;
    StrStream* hum = Stream("amb/hum", "float maxdist = 400; int8 distcull = 1;");
    StrStreamInst* instance = Instance(hum);
    // The level falls evenly with the distance: 1 - 100 / 400 = 0.75, and at 200 it is 0.5.
    // Straight ahead, both sides are equal.
    instance->SetPosition({0.0f, 0.0f, 100.0f});
    instance->Start();
    Frames(1, 16000);
    ASSERT_TRUE(instance->IsReady());
    EXPECT_NEAR(Left(instance), 0.75f, 1e-3f);
    EXPECT_NEAR(Right(instance), 0.75f, 1e-3f);

    // 500 lies beyond the 400 of maxdist. With distcull set the stream is given up and the
    // instance waits, but for its user it still plays.
    instance->SetPosition({0.0f, 0.0f, 500.0f});
    Frames(1, 16000);
    EXPECT_TRUE(OnList(Type().Waiting(), instance));
    EXPECT_EQ(instance->Stream(), nullptr);
    EXPECT_TRUE(instance->IsPlaying());

    instance->SetPosition({0.0f, 0.0f, 200.0f});
    Frames(2, 16000);
    EXPECT_TRUE(OnList(Type().Playing(), instance));
    ASSERT_TRUE(instance->IsReady());
    EXPECT_NEAR(Left(instance), 0.5f, 1e-3f);
}

TEST_F(StrStreamTest, WithoutDistCullAStreamOutOfRangePlaysOnSilently)
{
    vyk::Listener listener;
    StrStreamInst* instance = Instance(Stream("amb/hum", "float maxdist = 400;"));
    // As far out of range as before or further, but without distcull: the stream stays open and on
    // the playing list at level 0.
    instance->SetPosition({0.0f, 0.0f, 1000.0f});
    instance->Start();
    Frames(3, 16000);
    EXPECT_TRUE(OnList(Type().Playing(), instance));
    ASSERT_TRUE(instance->IsReady());
    EXPECT_EQ(Left(instance), 0.0f);
    EXPECT_EQ(Right(instance), 0.0f);
}

TEST_F(StrStreamTest, LargeLevelChangesRampOverAThirdOfASecondAndSmallOnesApplyAtOnce)
{
    StrStreamInst* instance = Instance(Stream("amb/hum", ""));
    instance->Start();
    Frames(1, 16000);
    ASSERT_TRUE(instance->IsReady());
    EXPECT_NEAR(Left(instance), 1.0f, 1e-3f);

    // A drop from 1.0 to 0.2 is large, so nothing changes until time passes.
    instance->SetVolume(0.2f);
    EXPECT_NEAR(Left(instance), 1.0f, 1e-3f);
    // 0.15 s brings the level to 0.6, halfway between 1.0 and 0.2, which puts the whole ramp at
    // 0.3 s. The two frames after it pass that end.
    Frames(1, 150000);
    EXPECT_NEAR(Left(instance), 0.6f, 1e-2f);
    EXPECT_NEAR(Right(instance), 0.6f, 1e-2f);
    Frames(2, 100000);
    EXPECT_NEAR(Left(instance), 0.2f, 1e-3f);

    // From 0.2 to 0.1 is small enough to apply without a frame in between.
    instance->SetVolume(0.1f);
    EXPECT_NEAR(Left(instance), 0.1f, 1e-3f);
    // Panning left leaves the left side alone and scales the right one: 0.1 * (1 - 0.5) = 0.05.
    instance->SetPan(-0.5f);
    EXPECT_NEAR(Left(instance), 0.1f, 1e-3f);
    EXPECT_NEAR(Right(instance), 0.05f, 1e-3f);
}

TEST_F(StrStreamTest, AStreamThatEndsLeavesThePlayingListAndAMissingFileNeverStarts)
{
    StrStreamInst* line = Instance(Stream("vo/line", ""));
    line->Start();
    std::vector<int16_t> block(2 * vyk::AudioMixer::kBlockFrames);
    // Time and mixing advance together, a frame for each block. The 60 rounds, about 1.4 s, bound
    // the loop if the half-second line should fail to end.
    for (int32_t i = 0; i < 60 && line->IsPlaying(); ++i) {
        Frames(1, 23220);
        SND_GetMixer()->RenderBlocks(block.data(), 1);
    }
    EXPECT_FALSE(line->IsPlaying());
    // The list is checked after one more frame, which gives the type a chance to remove the ended
    // stream.
    Frames(1, 1000);
    EXPECT_EQ(Type().Playing().Count(), 0);

    StrStreamInst* missing = Instance(Stream("gone", "string wave = nothing;"));
    missing->Start();
    EXPECT_TRUE(missing->StreamFlags() & StrStreamInst::kFailed);
    // The file appears only after the first failure. The instance remembers that it failed, so a
    // second start does not try again; a new instance would be needed.
    File(vyk::kResourceAudioStream, "nothing") = File(vyk::kResourceAudioStream, "vo/line");
    missing->Start();
    EXPECT_EQ(missing->Stream(), nullptr);
}

TEST_F(StrStreamTest, TheDebugPageCountsThePlayingAndNamesTheirFiles)
{
    StrStream* hum = Stream("amb/hum", "");
    StrStream* line = Stream("talk", "string wave = \"vo/line\";");
    Instance(hum)->Start();
    Instance(line)->Start();
    Instance(hum)->Start();
    LineDevice device;
    Type().ShowDebugPage(device);
    ASSERT_EQ(device.lines.size(), 8u);
    EXPECT_EQ(device.lines[0], "-------------------- 3/8 --------------------\n");
    // Two names a row in the order of starting, each padded to 20 characters with a space between.
    // An empty row is therefore 41 spaces.
    EXPECT_EQ(device.lines[1], "amb/hum              vo/line             \n");
    EXPECT_EQ(device.lines[2], "amb/hum                                  \n");
    EXPECT_EQ(device.lines[3], Cat(std::string(41, ' '), "\n"));
    EXPECT_EQ(device.lines[7], "---------------------------------------------\n");
}

TEST_F(StrStreamTest, ALipStreamMovesTheMouthWhileItsVoicePlays)
{
    // Ten frames a second: channel 0 rises by 10 a frame.
    std::string lip;
    // Four words, lowest byte first. The second and third agree with the data that follows, 12
    // bytes a frame and 120 in all; the last is the bit pattern of the float 10.0.
    for (uint32_t word : {0u, 12u, 120u, 0x41200000u})
        for (int32_t i = 0; i < 4; ++i)
            lip += char((word >> (8 * i)) & 0xFF);
    for (int32_t frame = 0; frame < 10; ++frame)
        lip += std::string(1, char(frame * 10)) + std::string(11, '\0');
    File(vyk::kResourceLipSync, "vo/line") = lip;
    Define("vo/line", "KeywordTable { string type = lipstream; }");
    RefCountPtr<Sound> sound = manager->GetSound(S("vo/line"));
    ASSERT_NE(sound.Get(), nullptr);
    ASSERT_NE(sound->AsLipStream(), nullptr);
    ASSERT_NE(sound->AsLipStream()->GetLipSync(), nullptr);
    sounds.push_back(sound);
    auto* instance = static_cast<StrStreamInst*>(sound->CreateInstance());
    instances.push_back(instance);
    vyk::LipStreamInst* lipInstance = instance->GetLipStream();
    ASSERT_NE(lipInstance, nullptr);
    instance->Start();
    // Started but not yet running, the mouth is closed at 0.
    EXPECT_EQ(lipInstance->MouthValue(0), 0.0f);
    Frames(1, 16000);
    ASSERT_TRUE(lipInstance->IsRunning());
    // A quarter of a second at ten frames a second is frame 2.5, between the values 20 and 30,
    // hence 25 of 255. The 16 ms frame before does not count: it would add 1.6 and miss the
    // tolerance.
    Frames(1, 250000);
    EXPECT_NEAR(lipInstance->MouthValue(0), 25.0f / 255.0f, 1e-3f);
    EXPECT_EQ(lipInstance->MouthValue(1), 0.0f);
    // Past the end of the line (0.5 s of sound, 2 s of grace) it stops, and the mouth with it.
    Frames(3, 1000000);
    EXPECT_FALSE(lipInstance->IsRunning());
    EXPECT_FALSE(instance->IsPlaying());
    // A mouth value of -1 means no voice is running, as opposed to 0 for a closed mouth.
    EXPECT_EQ(lipInstance->MouthValue(0), -1.0f);

    // A handle kept elsewhere forgets the instance when it goes.
    RefCountPtr<vyk::Handle<vyk::LipStreamInst>> handle = lipInstance->GetHandle();
    EXPECT_EQ(handle->Get(), lipInstance);
    // Taken off the list before it is destroyed, or TearDown would destroy it a second time.
    instances.pop_back();
    instance->Destroy();
    EXPECT_EQ(handle->Get(), nullptr);
}

TEST_F(StrStreamTest, TheGamesWelcomeLinePlaysThroughTheMixerAndMovesTheMouth)
{
    Define("vo/welcome", ReadDataFile("assets/sounds/vo/welcome.snd"));
    File(vyk::kResourceAudioStream, "vo/welcome") = ReadDataFile("resources/sounds/vo/pc/welcome.str");
    File(vyk::kResourceLipSync, "vo/welcome") = ReadDataFile("resources/sounds/vo/welcome.lip");
    RefCountPtr<Sound> welcome = manager->GetSound(S("vo/welcome"));
    ASSERT_NE(welcome.Get(), nullptr);
    ASSERT_NE(welcome->AsLipStream(), nullptr);
    ASSERT_NE(welcome->AsLipStream()->GetLipSync(), nullptr);
    EXPECT_EQ(welcome->AsLipStream()->SampleRate(), 22050);
    sounds.push_back(welcome);
    auto* instance = static_cast<StrStreamInst*>(welcome->CreateInstance());
    instances.push_back(instance);
    // The group comes from the folder part of the sound's name.
    EXPECT_EQ(instance->Parent(), Group("vo"));
    instance->Start();

    std::vector<int16_t> block(2 * vyk::AudioMixer::kBlockFrames);
    int32_t loud = 0;
    float widest = 0.0f;
    int32_t blocks = 0;
    // The limit of 200 blocks ends the loop even if the voice does not; the count is used after
    // it, where fewer than 90 proves that the voice stopped by itself.
    for (; blocks < 200 && instance->IsPlaying(); ++blocks) {
        Frames(1, 23220);
        ASSERT_TRUE(SND_GetMixer()->RenderBlocks(block.data(), 1));
        // Counts values of both channels above a magnitude of 1000, so near-silence would not pass
        // for speech.
        for (int16_t sample : block)
            loud += std::abs(sample) > 1000;
        widest = std::max(widest, instance->GetLipStream()->MouthValue(0));
    }
    // 1.6 s of voice (69 blocks; the last fill, of silence, plays out too) that ends by itself, and the
    // mouth opens wide on the syllables.
    EXPECT_GT(loud, 20000);
    EXPECT_GT(widest, 0.8f);
    EXPECT_GE(blocks, 69);
    EXPECT_LT(blocks, 90);
}

} // namespace
