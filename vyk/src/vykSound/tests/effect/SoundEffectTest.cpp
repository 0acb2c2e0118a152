/*
 * Plays sound effects from their text definitions through the manager down to the mixer, and
 * checks them by voice frequency, voice levels and rendered samples. A definition names a sample
 * and sets values and flags; the sound made from it creates instances, and an instance holds a
 * voice while it plays. The effect type keeps the lists of playing and waiting instances and looks
 * through them each frame, which is why tests that move an effect or the listener run a frame
 * before they check.
 */
#include "vykSound/effect/SoundEffect.h"

#include "vykFile/tables/KeywordTable.h"
#include "vykSound/backend/Snd.h"
#include "vykSound/core/Listener.h"
#include "vykSound/effect/SoundEffectType.h"
#include "vykSound/sample/Sample.h"
#include "vykSound/tests/SoundFixture.h"
#include "vykSys/debug/DebugManager.h"
#include "vykSys/debug/DebugTable.h"

#include "tests/support/DebugTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace {

using vyk::RefCountPtr;
using vyk::Sound;
using vyk::SoundEffect;
using vyk::SoundEffectInst;

// The sample "ui/beep": 2000 frames of 10000 at 22050 Hz, which the 44100 Hz mix plays over 4000 frames.
class SoundEffectTest : public SoundFixture {
protected:
    void SetUp() override
    {
        SoundFixture::SetUp();
        File(vyk::kResourceSample, "ui/beep") = SampleFile(22050, 0, 0, std::vector<int16_t>(2000, 10000));
    }

    // The wave is spelt with capitals and a backslash on purpose: each effect made here also
    // depends on the name being brought to the form "ui/beep" before the sample is looked up.
    RefCountPtr<Sound> Effect(const char* name, const std::string& keys)
    {
        Define(name, "KeywordTable { string type = effect; string wave = \"UI\\\\Beep\"; " + keys + " }");
        return manager->GetSound(S(name));
    }

    // Interleaved left, right.
    static std::vector<int16_t> Render(int32_t blocks)
    {
        std::vector<int16_t> out(size_t(blocks) * 2 * kBlock);
        EXPECT_TRUE(SND_GetMixer()->RenderBlocks(out.data(), blocks));
        return out;
    }
    // The stereo frames of the output that are not silent.
    static int32_t SoundingFrames(const std::vector<int16_t>& out)
    {
        int32_t frames = 0;
        for (size_t i = 0; i < out.size(); i += 2)
            frames += out[i] != 0 || out[i + 1] != 0;
        return frames;
    }
    // Takes a fresh copy of the type's list, in the order of starting, and keeps it in playing.
    // The copy does not follow later changes, so call this again after anything that may end an
    // instance before using its pointers.
    const std::vector<SoundEffectInst*>& Playing()
    {
        playing.assign(vyk::SoundEffectType::Instance()->Playing().begin(),
                       vyk::SoundEffectType::Instance()->Playing().end());
        return playing;
    }

    // Moves the listener to a point.
    static void MoveListener(vyk::Listener& listener, const vyk::Vec3& position)
    {
        vyk::Matrix world;
        world.SetIdentity();
        world.SetTranslation(position);
        listener.SetTransform(world);
    }

    std::vector<SoundEffectInst*> playing;
};

// The sound is played without keeping an instance, so the manager side has to clean up after it.
// 2000 frames at 22050 Hz last 4000 frames of the mix. At the end the sound's reference count is
// back to 1, the test's own, which shows that the instance has let go of it.
TEST_F(SoundEffectTest, ADefinedSoundPlaysByNameIntoTheMixerAndGoesWhenItHasEnded)
{
    Define("menu/select", "KeywordTable { string type = \"Effect\"; string wave = \"ui/beep\"; string group = menu; "
                          "int8 priority = 3; }");
    RefCountPtr<Sound> select = manager->GetSound(S("menu/select"));
    ASSERT_NE(select.Get(), nullptr);
    select->PlayWithVolume(1.0f);
    ASSERT_EQ(Playing().size(), 1u);
    EXPECT_EQ(playing[0]->Parent(), Group("menu"));
    const int32_t voice = playing[0]->Voice();
    EXPECT_EQ(SND_GetFrequency(voice), 22050);

    const std::vector<int16_t> out = Render(5);
    EXPECT_NEAR(SoundingFrames(out), 4000, 2);
    EXPECT_NEAR(out[2 * 100], 10000, 50);
    EXPECT_EQ(out[2 * 100], out[2 * 100 + 1]);

    // The mixer has finished with it: the frame's end frees the voice and the walk of the instances
    // destroys the handed-over instance.
    Frames(1, 10000);
    Frames(1, 10000);
    EXPECT_TRUE(Playing().empty());
    EXPECT_FALSE(SND_IsPlaying(voice));
    EXPECT_EQ(vyk::SoundInst::First(), nullptr);
    EXPECT_EQ(select->GetRefCount(), 1);
}

TEST_F(SoundEffectTest, TheDefinitionSetsTheEffectsValuesAndTimes)
{
    // Has to exist before the sound is loaded, since the message about the volume is written
    // during loading.
    LogCapture log;
    RefCountPtr<Sound> sound = Effect("keys", "int8 priority = 9; int8 attacktime2 = 1; int8 attacktime3 = 1; "
                                              "int8 releasetime0 = 1; int8 distcull = 1; float volume = -0.2; "
                                              "float pitch = 12; float pan = 0.5; float reverb = 0.25;");
    ASSERT_NE(sound.Get(), nullptr);
    SoundEffect* effect = sound->AsSoundEffect();
    ASSERT_NE(effect, nullptr);
    EXPECT_STREQ(effect->Wave().CText(), "ui/beep");
    EXPECT_EQ(effect->Priority(), 9);
    EXPECT_EQ(effect->AttackTime(), 1.0f);
    EXPECT_EQ(effect->ReleaseTime(), 0.2f);
    // Masking both flags checks that the one is set and the other is not.
    EXPECT_EQ(effect->Flags() & (SoundEffect::kDistCull | SoundEffect::kCellDist), SoundEffect::kDistCull);
    // A negative volume is held to 0 and reported, where a definition without a volume gives 1.
    EXPECT_EQ(effect->Volume(), 0.0f);
    EXPECT_TRUE(log.Has({"Invalid volume of -0.200000 for \"keys\"."})) << log.All();
    EXPECT_EQ(effect->Pitch(), 12.0f);
    EXPECT_EQ(effect->MaxDistance(), SoundEffect::kDefaultMaxDistance);
    EXPECT_EQ(effect->SampleBytes(), 4000);
    EXPECT_EQ(effect->DataSize(Sound::kPc), 4000);

    RefCountPtr<Sound> plain = Effect("plain", "");
    EXPECT_EQ(plain->AsSoundEffect()->AttackTime(), 0.0f);
    EXPECT_EQ(plain->AsSoundEffect()->Volume(), 1.0f);
    // Without its sample there is no sound.
    Define("nowave", "KeywordTable { string type = effect; string wave = \"no/such\"; }");
    EXPECT_EQ(manager->GetSound(S("nowave")).Get(), nullptr);
}

// A binary definition can hold a volume that is no number; the effect then plays at full volume.
TEST_F(SoundEffectTest, AVolumeThatIsNoNumberIsReportedAndPlaysAtFullVolume)
{
    RefCountPtr<Sound> sound = Effect("nan", "");
    ASSERT_NE(sound.Get(), nullptr);
    vyk::KeywordTable keys;
    // Set directly in a table and read into the loaded sound a second time, as the effect already
    // exists.
    keys.SetFloat(S("volume"), std::numeric_limits<float>::quiet_NaN());
    LogCapture log;
    sound->ReadDefinition(keys);
    EXPECT_EQ(sound->AsSoundEffect()->Volume(), 1.0f);
    EXPECT_TRUE(log.Has({"Invalid volume of nan for \"nan\"."})) << log.All();
}

// The lowest time flag set wins, and attack and release flags never mix.
TEST_F(SoundEffectTest, TheTimeFlagsGiveTheAttackAndReleaseTimes)
{
    // Flags 0 to 3 stand for 0.2, 0.5, 1 and 2 seconds. With attacktime0 and attacktime3 both set,
    // the result is 0.2. A flag written as 0 counts as not set, so releasetime2 = 0 leaves the
    // release at 0.
    const struct {
        const char* keys;
        float attack;
        float release;
    } cases[] = {
        {"", 0.0f, 0.0f},
        {"int8 attacktime0 = 1; int8 attacktime3 = 1;", 0.2f, 0.0f},
        {"int8 attacktime1 = 1;", 0.5f, 0.0f},
        {"int8 attacktime2 = 1; int8 releasetime0 = 1;", 1.0f, 0.2f},
        {"int8 attacktime2 = 1; int8 releasetime2 = 0;", 1.0f, 0.0f},
        {"int8 releasetime3 = 1;", 0.0f, 2.0f},
        {"int8 releasetime1 = 1; int8 releasetime2 = 1;", 0.0f, 0.5f},
    };
    int32_t n = 0;
    for (const auto& c : cases) {
        const std::string name = "timed" + std::to_string(n++);
        RefCountPtr<Sound> sound = Effect(name.c_str(), c.keys);
        ASSERT_NE(sound.Get(), nullptr) << c.keys;
        EXPECT_EQ(sound->AsSoundEffect()->AttackTime(), c.attack) << c.keys;
        EXPECT_EQ(sound->AsSoundEffect()->ReleaseTime(), c.release) << c.keys;
    }
}

// Pitches are in semitones, and group and instance are added and limited before the sound's own is
// added on top. First that is 36 + 12 = 48, a factor of 16. With the group back at 0 it is 10 + 12
// = 22, about 78577 Hz. Each change reaches the playing voice at once, with no frame in between.
TEST_F(SoundEffectTest, PitchVolumeAndPanReachTheVoice)
{
    RefCountPtr<Sound> sound = Effect("high", "float pitch = 12; float volume = 0.5;");
    Group("sfx")->SetPitch(30.0f);
    std::unique_ptr<vyk::SoundInst> instance(sound->CreateInstance());
    instance->SetPitch(10.0f);
    instance->Start();
    const int32_t voice = static_cast<SoundEffectInst*>(instance.get())->Voice();
    ASSERT_GE(voice, 0);
    // 30 + 10 is held to 36 before the sound's 12 are added: four octaves up.
    EXPECT_EQ(SND_GetFrequency(voice), 22050 * 16);
    float left = 0.0f;
    float right = 0.0f;
    SND_GetLevels(voice, &left, &right);
    EXPECT_NEAR(left, 0.5f, 1e-4f);
    EXPECT_NEAR(right, 0.5f, 1e-4f);

    Group("sfx")->SetPitch(0.0f);
    EXPECT_NEAR(SND_GetFrequency(voice), 22050 * std::exp2(22.0 / 12.0), 1.0);
    // Panning left leaves the left level alone and takes half from the right: 0.5 becomes 0.25.
    instance->SetPan(-0.5f);
    SND_GetLevels(voice, &left, &right);
    EXPECT_NEAR(left, 0.5f, 1e-4f);
    EXPECT_NEAR(right, 0.25f, 1e-4f);
    manager->MainGroup()->SetMuted(true);
    SND_GetLevels(voice, &left, &right);
    EXPECT_EQ(left, 0.0f);
    instance->Stop();
    EXPECT_FALSE(SND_IsPlaying(voice));
    EXPECT_TRUE(Playing().empty());
}

// The voice must be silent from the start, before any frame has run, or the attack would begin
// with a click. The first frame applies time 0 and the second 1/8 s, a quarter of the 0.5 s
// attack. The soft stop keeps the instance playing through its release of 0.2 s, which four frames
// of 1/8 s outlast.
TEST_F(SoundEffectTest, AnAttackRaisesTheVoiceFromSilenceAndAReleaseEndsIt)
{
    RefCountPtr<Sound> sound = Effect("swell", "int8 attacktime1 = 1; int8 releasetime0 = 1;");
    std::unique_ptr<vyk::SoundInst> instance(sound->CreateInstance());
    instance->Start();
    const int32_t voice = static_cast<SoundEffectInst*>(instance.get())->Voice();
    float left = 1.0f;
    float right = 1.0f;
    SND_GetLevels(voice, &left, &right);
    EXPECT_EQ(left, 0.0f);
    Frames(2, 125000);
    SND_GetLevels(voice, &left, &right);
    EXPECT_NEAR(left, 0.25f, 1e-4f);
    instance->StopSoft();
    EXPECT_TRUE(instance->IsPlaying());
    Frames(4, 125000);
    EXPECT_FALSE(instance->IsPlaying());
}

// The level falls in a straight line to nothing at maxdist: at 100 of 400 it is 0.75 for both
// ears. At 200 to one side the near ear gets 0.5 and the far ear half of that. The mixer adds the
// two effects, so the left reads about 12500 and the right about 10000.
TEST_F(SoundEffectTest, APlacedEffectIsHeardByDistanceFromTheListenerAndNotBeyondItsRange)
{
    RefCountPtr<Sound> sound = Effect("placed", "float maxdist = 400; int8 distcull = 1;");
    vyk::Listener listener;
    sound->PlayAt({100.0f, 0.0f, 0.0f}, 1.0f);
    ASSERT_EQ(Playing().size(), 1u);
    float left = 0.0f;
    float right = 0.0f;
    SND_GetLevels(playing[0]->Voice(), &left, &right);
    EXPECT_NEAR(left, 0.75f, 1e-4f);
    EXPECT_NEAR(right, 0.75f, 1e-4f);

    // To one side, the far ear hears less.
    sound->PlayAt({0.0f, 200.0f, 0.0f}, 1.0f);
    ASSERT_EQ(Playing().size(), 2u);
    SND_GetLevels(playing[1]->Voice(), &left, &right);
    EXPECT_NEAR(left, 0.5f, 1e-4f);
    EXPECT_NEAR(right, 0.25f, 1e-4f);
    // The mix carries those levels: the near ear at half the sample, the far one at a quarter.
    const std::vector<int16_t> out = Render(1);
    EXPECT_NEAR(out[2 * 100], 10000 * 0.75 + 10000 * 0.5, 60);
    EXPECT_NEAR(out[2 * 100 + 1], 10000 * 0.75 + 10000 * 0.25, 60);

    // Out of range it does not start; moved out of range it stops at the type's next look.
    sound->PlayAt({500.0f, 0.0f, 0.0f}, 1.0f);
    EXPECT_EQ(Playing().size(), 2u);
    // The effect now lies 450 away, beyond its 400, but setting the position does not stop it. The
    // frame that follows does.
    playing[0]->SetPosition({0.0f, 0.0f, 450.0f});
    Frames(1, 10000);
    EXPECT_EQ(Playing().size(), 1u);
}

// "distcull" makes an effect give up its voice beyond its range; without it the effect only falls
// silent there and is heard again when it comes back.
TEST_F(SoundEffectTest, OnlyADistcullEffectIsStoppedBeyondItsRange)
{
    RefCountPtr<Sound> sound = Effect("kept", "float maxdist = 400;");
    vyk::Listener listener;
    std::unique_ptr<vyk::SoundInst> instance(sound->CreateInstance());
    instance->SetPosition({100.0f, 0.0f, 0.0f});
    instance->Start();
    auto* effect = static_cast<SoundEffectInst*>(instance.get());
    const int32_t voice = effect->Voice();
    ASSERT_GE(voice, 0);
    instance->SetPosition({450.0f, 0.0f, 0.0f});
    Frames(1, 10000);
    // The same voice number shows that the effect kept its voice and was not stopped and started
    // anew.
    EXPECT_EQ(effect->Voice(), voice);
    float left = 1.0f;
    float right = 1.0f;
    SND_GetLevels(voice, &left, &right);
    EXPECT_EQ(left, 0.0f);
    EXPECT_EQ(right, 0.0f);
    instance->SetPosition({200.0f, 0.0f, 0.0f});
    Frames(1, 10000);
    SND_GetLevels(voice, &left, &right);
    EXPECT_NEAR(left, 0.5f, 1e-4f);
}

// Unlike a one-shot effect, which is simply not started out of range, a looping one is put on the
// waiting list. It counts as playing there but holds no voice, so Voice() is -1. Moving the
// listener to 900 brings the effect at 1000 within its 400, and moving it back to 0 sends the
// effect back to waiting.
TEST_F(SoundEffectTest, ALoopingEffectOutOfRangeWaitsAndStartsWhenTheListenerComesNear)
{
    File(vyk::kResourceSample, "amb/loop") = SampleFile(22050, 0, 1999, std::vector<int16_t>(2000, 8000));
    Define("amb/hum", "KeywordTable { string type = effect; string wave = \"amb/loop\"; float maxdist = 400; "
                      "int8 distcull = 1; }");
    RefCountPtr<Sound> sound = manager->GetSound(S("amb/hum"));
    ASSERT_NE(sound.Get(), nullptr);
    vyk::Listener listener;
    std::unique_ptr<vyk::SoundInst> instance(sound->CreateInstance());
    auto* effect = static_cast<SoundEffectInst*>(instance.get());
    instance->SetPosition({1000.0f, 0.0f, 0.0f});
    instance->Start();
    EXPECT_EQ(effect->Voice(), -1);
    EXPECT_TRUE(effect->IsWaiting());
    EXPECT_TRUE(instance->IsPlaying());
    Frames(2, 10000);
    EXPECT_TRUE(effect->IsWaiting());
    EXPECT_EQ(SoundingFrames(Render(1)), 0);

    // Paused while it waits, it starts silenced and is heard once resumed.
    Group("sfx")->SetPaused(true);
    MoveListener(listener, {900.0f, 0.0f, 0.0f});
    Frames(1, 10000);
    ASSERT_GE(effect->Voice(), 0);
    EXPECT_FALSE(effect->IsWaiting());
    EXPECT_EQ(Playing().size(), 1u);
    EXPECT_EQ(SoundingFrames(Render(1)), 0);
    Group("sfx")->SetPaused(false);
    EXPECT_GT(SoundingFrames(Render(1)), 0);

    // Culled while playing, it waits again; stopped, it leaves the waiting list.
    MoveListener(listener, {0.0f, 0.0f, 0.0f});
    Frames(1, 10000);
    EXPECT_TRUE(effect->IsWaiting());
    EXPECT_TRUE(Playing().empty());
    instance->Stop();
    EXPECT_FALSE(instance->IsPlaying());
    EXPECT_TRUE(vyk::SoundEffectType::Instance()->Waiting().IsEmpty());
}

// The page has 24 lines with two voices each and one line for the count, so a voice stands on line
// voice / 2. Showing the page sets the count back, which is why a second page directly after it
// reports 0.
TEST_F(SoundEffectTest, TheDebugPageNamesTheVoicesAndCountsTheStartsSinceTheLastPage)
{
    RefCountPtr<Sound> sound = Effect("counted", "");
    for (int32_t i = 0; i < 3; ++i)
        sound->PlayWithVolume(1.0f);
    ASSERT_EQ(Playing().size(), 3u);
    const int32_t voice = playing[0]->Voice();
    LineDevice device;
    vyk::SoundEffectType::Instance()->ShowDebugPage(device);
    ASSERT_EQ(device.lines.size(), 25u);
    EXPECT_NE(device.lines[size_t(voice / 2)].find("ui/beep"), std::string::npos) << device.lines[size_t(voice / 2)];
    EXPECT_EQ(device.lines[23], "46:                      47:                     \n");
    EXPECT_EQ(device.lines[24], "Sound starts: 3\n");
    device.lines.clear();
    vyk::SoundEffectType::Instance()->ShowDebugPage(device);
    EXPECT_EQ(device.lines[24], "Sound starts: 0\n");
}

TEST_F(SoundEffectTest, NothingPlaysWhileSoundEffectsAreSwitchedOff)
{
    // The option is set before the manager is built again, so that the new manager starts with it.
    // The sound itself still loads; only its playing is suppressed.
    options.SetInt("DisableSoundEffects", 1);
    vyk::SoundManager::Destroy();
    CreateManager();
    File(vyk::kResourceSample, "ui/beep") = SampleFile(22050, 0, 0, std::vector<int16_t>(2000, 10000));
    RefCountPtr<Sound> sound = Effect("quiet", "");
    ASSERT_NE(sound.Get(), nullptr);
    sound->PlayWithVolume(1.0f);
    EXPECT_TRUE(Playing().empty());
    EXPECT_EQ(SoundingFrames(Render(2)), 0);
}

TEST_F(SoundEffectTest, TheSoundsTableListsEachLoadedSoundWithItsDataSizes)
{
    vyk::SoundManager::Destroy();
    // Started while no manager exists, so that the manager created next finds the debug manager
    // there for its table.
    vyk::DebugManager::Startup();
    CreateManager();
    RefCountPtr<Sound> sound = Effect("tabled", "");
    vyk::Debug::Table* table = vyktest::FindDebugTable("Sounds");
    ASSERT_NE(table, nullptr);
    EXPECT_NE(vyk::DebugManager::FormatTable(*table).FindCText("\ntabled\t4000\t0\t0\n", 0), vyk::String::kNotFound)
        << vyk::DebugManager::FormatTable(*table).CText();

    // Taken down in reverse: the sound before its manager, and the manager before the debug
    // manager that shows its table. A new manager is then created, so that the fixture finds one
    // when the test ends.
    sound.Release();
    vyk::SoundManager::Destroy();
    vyk::DebugManager::Shutdown();
    CreateManager();
}

} // namespace
