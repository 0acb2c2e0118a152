/*
 * Exercises the sound manager through a fixture that supplies options, in-memory definitions and
 * test sounds. A definition names a type, the manager has that type build the sound, and the sound
 * makes instances that the manager updates a share at a time in each frame. Time passes only as
 * the tests hand it over in microseconds, so fades and update intervals can be checked against
 * exact values. The tests also cover the manager's end, cooked definitions, groups, the listener
 * and the music unit.
 */
#include "vykSound/core/SoundManager.h"

#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/resource/StreamLoader.h"
#include "vykFile/tables/KeywordTable.h"
#include "vykSound/backend/Snd.h"
#include "vykSound/core/Listener.h"
#include "vykSound/music/MusicSequencer.h"
#include "vykSound/tests/SoundFixture.h"
#include "vykSys/debug/DebugFlags.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using vyk::RefCountPtr;
using vyk::Sound;
using vyk::SoundManager;

using SoundManagerTest = SoundFixture;

TEST_F(SoundManagerTest, TypesAreFoundByTheirLowerCaseNameAndALaterRegistrationReplacesAnEarlierOne)
{
    LogCapture log;
    EXPECT_STREQ(manager->FindType(S("Effect"))->Name().CText(), "effect");
    EXPECT_EQ(manager->FindType(S("DUMMY")), manager->FindType(S("dummy")));
    EXPECT_EQ(manager->FindType(S("Stream")), nullptr);
    EXPECT_TRUE(log.Has({"Sound type \"Stream\" not registered with SoundManager."})) << log.All();

    // This type goes by the name "test" like the one the fixture's definitions rely on, so the
    // lookup must now return the new object.
    RefCountPtr<vyk::SoundType> second(new TestSoundType);
    manager->RegisterType(second.Get());
    EXPECT_EQ(manager->FindType(S("test")), second.Get());
}

TEST_F(SoundManagerTest, GetSoundMakesASoundFromItsDefinitionAndFindsItAgain)
{
    LogCapture log;
    // The type is spelled with a capital to show that the lookup ignores case here too. No group
    // is given, so the "sfx" expected below is a default.
    Define("menu/beep", "KeywordTable { string type = \"Test\"; }");
    RefCountPtr<Sound> beep = manager->GetSound(S("menu/beep"));
    ASSERT_NE(beep.Get(), nullptr);
    EXPECT_STREQ(beep->GroupPath().CText(), "sfx");
    EXPECT_EQ(manager->FindSound(S("menu/beep")), beep.Get());
    EXPECT_EQ(manager->GetSound(S("menu/beep")), beep);

    // No definition, an unknown type, data that does not load: no sound.
    Define("menu/odd", "KeywordTable { string type = \"wobble\"; }");
    Define("menu/broken", "KeywordTable { string type = test; int8 loads = 0; }");
    EXPECT_EQ(manager->GetSound(S("menu/missing")).Get(), nullptr);
    EXPECT_EQ(manager->GetSound(S("menu/odd")).Get(), nullptr);
    EXPECT_TRUE(log.Has({"Sound type \"wobble\" not registered"})) << log.All();
    EXPECT_EQ(manager->GetSound(S("menu/broken")).Get(), nullptr);
    // A sound whose data fails to load must not stay findable by its name.
    EXPECT_EQ(manager->FindSound(S("menu/broken")), nullptr);
    EXPECT_EQ(manager->GetSound(vyk::Symbol()).Get(), nullptr);
    // Only the beep remains; none of the failed requests left an entry.
    EXPECT_EQ(manager->Sounds().Count(), 1);
}

// A test sound that counts its ends.
class CountedSound : public TestSound {
public:
    using TestSound::TestSound;
    ~CountedSound() override { ++ended; }
    // Shared by all objects of the class, so a test sets it to 0 before it counts.
    static inline int32_t ended = 0;
};

TEST_F(SoundManagerTest, AtItsEndTheManagerDeletesTheSoundsNothingHoldsAndLeavesTheHeldOnes)
{
    CountedSound::ended = 0;
    // The constructor enters the sound with the manager, which is why nothing needs to keep the
    // pointer. With no reference taken, the manager's end is what deletes it.
    new CountedSound(S("menu/dropped"));
    RefCountPtr<Sound> kept(new CountedSound(S("menu/kept")));
    ASSERT_EQ(manager->Sounds().Count(), 2);
    vyk::SoundManager::Destroy();
    EXPECT_EQ(CountedSound::ended, 1) << "the sound nothing held went with the manager";
    EXPECT_STREQ(kept->Name().CText(), "menu/kept");
    // The last reference deletes the sound at a time when no manager exists, so its destructor
    // must cope without one.
    kept.Release();
    EXPECT_EQ(CountedSound::ended, 2);
    // Replaces the manager destroyed above before the test returns to the fixture.
    CreateManager();
}

TEST_F(SoundManagerTest, GetSoundHandsTheCallerAReferenceThatOutlivesItsPlayedInstances)
{
    Define("menu/beep", "KeywordTable { string type = test; }");
    RefCountPtr<Sound> beep = manager->GetSound(S("menu/beep"));
    ASSERT_NE(beep.Get(), nullptr);
    // The single reference is the caller's: the manager can find the sound by name but does not
    // hold it.
    EXPECT_EQ(beep->GetRefCount(), 1);
    beep->PlayWithVolume(1.0f);
    auto* instance = static_cast<TestInst*>(vyk::SoundInst::First());
    ASSERT_NE(instance, nullptr);
    instance->Stop();
    // Stopping alone does not delete a played instance; the manager removes it when its frame
    // comes to it.
    Frames(1, 10000);
    EXPECT_EQ(TestInst::destroyed, 1);
    // The instance's reference went with it; the caller's keeps the sound.
    EXPECT_EQ(beep->GetRefCount(), 1);
    EXPECT_EQ(manager->FindSound(S("menu/beep")), beep.Get());
    beep.Release();
    // With the last reference gone the sound is deleted and its name is free again.
    EXPECT_EQ(manager->FindSound(S("menu/beep")), nullptr);
}

TEST_F(SoundManagerTest, TheCookedDefinitionIsCompletedByItsTypeAndRecorded)
{
    vyk::StreamManager& streams = *vyk::StreamManager::Instance();
    // The big file has to be begun before GetSound, so that the cooked definition is recorded as
    // the sound is made.
    streams.BeginBigFile(vyk::String::FromText("level.big"));
    Define("amb/wind", "KeywordTable { string type = test; string group = \"amb\"; float volume = 0.5; }");
    RefCountPtr<Sound> wind = manager->GetSound(S("amb/wind"));
    ASSERT_NE(wind.Get(), nullptr);
    vyk::StreamLoader::ResourceRecord* record = streams.GetRecord(S("amb/wind"), manager);
    ASSERT_TRUE(record->HoldsData());
    // A sound without a definition leaves nothing cooked to record.
    EXPECT_EQ(manager->GetSound(S("amb/none")).Get(), nullptr);
    EXPECT_FALSE(streams.GetRecord(S("amb/none"), manager)->HoldsData());

    const vyk::StreamLoader::RecordVariant& cooked = record->Variants()[0];
    vyk::MemResourceInput input(cooked.data);
    // The recorded data is read with the symbol table stored beside it. The cast is needed because
    // the setter takes a pointer to non-const.
    input.SetSymbolTableShared(const_cast<vyk::SymbolTable*>(&cooked.symbols));
    vyk::KeywordTable table;
    ASSERT_TRUE(table.Load(input));
    vyk::String text;
    table.WriteText(text, " ", "");
    // The "completed" entry is not in the definition above; the type added it while cooking.
    EXPECT_STREQ(text.CText(), "KeywordTable { string \"type\"=\"test\"; string \"group\"=\"amb\"; float "
                               "\"volume\"=0.500000; int32 \"completed\"=1; }");

    // The cooked form loads through the loader as the bigfile's loader would.
    wind.Release();
    // Reading the table used up the input, so it goes back to the start for the second load.
    input.Rewind();
    RefCountPtr<vyk::RefCount> loaded(manager->Load(input, S("amb/wind")));
    ASSERT_NE(loaded.Get(), nullptr);
    EXPECT_STREQ(static_cast<Sound*>(loaded.Get())->GroupPath().CText(), "amb");
}

TEST_F(SoundManagerTest, MaxAudioStreamsIsCutToEight)
{
    struct Case {
        bool given;
        int32_t option;
        int32_t expected;
    };
    // Values above 8, negative values and a missing option all give 8, while 0 is kept and means
    // no streams.
    const Case cases[] = {{true, 12, 8}, {true, 5, 5}, {true, -1, 8}, {true, 8, 8}, {true, 0, 0}, {false, 0, 8}};
    for (const Case& c : cases) {
        options.Clear();
        if (c.given)
            options.SetInt("MaxAudioStreams", c.option);
        // The options are read when a manager is created, so each case needs a new one.
        SoundManager::Destroy();
        CreateManager();
        EXPECT_EQ(manager->MaxAudioStreams(), c.expected) << c.option;
    }
    // Any nonzero value switches the effects off, not just 1. The last case left the options
    // empty, so this is the only one set.
    options.SetInt("DisableSoundEffects", 3);
    SoundManager::Destroy();
    CreateManager();
    EXPECT_TRUE(manager->EffectsDisabled());
    EXPECT_FALSE(manager->StreamsDisabled());
}

TEST_F(SoundManagerTest, ThirtyInstancesAreEachUpdatedEveryThirdFrameWithTheWholeTimeSinceTheirLast)
{
    RefCountPtr<Sound> sound(new TestSound(S("busy")));
    std::vector<std::unique_ptr<TestInst>> instances;
    // The test owns these instances itself, unlike those started by PlayWithVolume, which the
    // manager destroys once they stop.
    for (int i = 0; i < 30; ++i)
        instances.emplace_back(static_cast<TestInst*>(sound->CreateInstance()));
    // A frame updates at most 14 instances and does not wrap around, so 30 take three frames: 14,
    // 14 and 2. Twelve frames therefore give each instance four updates.
    Frames(12, 10000);
    for (int i = 0; i < 30; ++i) {
        const std::vector<float>& updates = instances[size_t(i)]->updates;
        ASSERT_EQ(updates.size(), 4u) << i;
        // The first update has the time since the instance was made: one, two or three frames.
        EXPECT_NEAR(updates[0], 0.01f * float(i / 14 + 1), 1e-5f) << i;
        for (size_t k = 1; k < updates.size(); ++k)
            EXPECT_NEAR(updates[k], 0.03f, 1e-5f) << i;
    }
    // A paused instance is passed over, and the time it missed comes with its next update.
    instances[0]->SetPaused(true);
    // Three frames are one full round, so the paused instance is passed exactly once.
    Frames(3, 10000);
    EXPECT_EQ(instances[0]->updates.size(), 4u);
    instances[0]->SetPaused(false);
    Frames(3, 10000);
    ASSERT_EQ(instances[0]->updates.size(), 5u);
    // Its last update came in frame 10 and the next comes in frame 16, which makes six frames of
    // 0.01 s.
    EXPECT_NEAR(instances[0]->updates[4], 0.06f, 1e-5f);
}

TEST_F(SoundManagerTest, HandedOverInstancesGoOnceTheyStopAndDestroyingOneMovesTheCursorPastIt)
{
    RefCountPtr<Sound> sound(new TestSound(S("short")));
    for (int i = 0; i < 20; ++i)
        sound->PlayWithVolume(1.0f);
    int32_t count = 0;
    // Counting from 1 in list order, the odd instances stop and the even ones play on.
    for (vyk::SoundInst* instance = vyk::SoundInst::First(); instance; instance = instance->Next())
        static_cast<TestInst*>(instance)->playing = ++count % 2 == 0;
    // The odd ones have stopped. The walk ends after the 14th, with the cursor on the 15th.
    Frames(1, 10000);
    // The odd ones among the first 14 are 1, 3, 5, 7, 9, 11 and 13.
    EXPECT_EQ(TestInst::destroyed, 7);
    vyk::SoundInst* cursor = vyk::SoundInst::Cursor();
    ASSERT_NE(cursor, nullptr);
    // Read before Destroy, as the cursor's instance is gone afterwards.
    vyk::SoundInst* next = cursor->Next();
    cursor->Destroy();
    EXPECT_EQ(vyk::SoundInst::Cursor(), next);
    Frames(1, 10000);
    // Seven went in the first frame, the 15th by hand, and the 17th and 19th in this frame, which
    // walks from the 16th to the end.
    EXPECT_EQ(TestInst::destroyed, 10);
    manager->StopAll();
    EXPECT_EQ(vyk::SoundInst::First(), nullptr);
    EXPECT_EQ(TestInst::destroyed, 20);
}

TEST_F(SoundManagerTest, TheMusicVolumeFadesOverThreeQuartersOfASecondAndRestartsFromWhereItIs)
{
    manager->SetMusicVolume(0.0f);
    // One second, longer than the fade, so the volume must stop at 0 and not run below it.
    Frames(4, 250000);
    EXPECT_EQ(manager->MusicVolume(), 0.0f);
    EXPECT_EQ(SND_GetRegister(1), 0);

    // Cut to 1.0: halfway through the fade the volume is 0.5, where a target of 2.0 would have
    // given 1.0. The register holds the volume on a scale up to 32767, and 16383.5 loses its
    // fraction.
    manager->SetMusicVolume(2.0f);
    Frames(1, 375000);
    EXPECT_FLOAT_EQ(manager->MusicVolume(), 0.5f);
    EXPECT_EQ(SND_GetRegister(1), 16383);
    // Again mid-fade: a new fade of 0.75 s from 0.5.
    manager->SetMusicVolume(0.0f);
    Frames(1, 375000);
    // The new fade takes the full 0.75 s although it has only 0.5 to go, so half the time leaves
    // 0.25.
    EXPECT_FLOAT_EQ(manager->MusicVolume(), 0.25f);
    Frames(1, 375000);
    EXPECT_EQ(manager->MusicVolume(), 0.0f);
    Frames(1, 375000);
    EXPECT_EQ(SND_GetRegister(1), 0);
}

TEST_F(SoundManagerTest, TheClockIsTheSumOfTheUpdateSteps)
{
    // The clock is static and may already have run, so only the difference is compared.
    const float before = SoundManager::Clock();
    Frames(3, 250000);
    EXPECT_FLOAT_EQ(SoundManager::Clock() - before, 0.75f);
}

TEST_F(SoundManagerTest, TheDebugFlagMuteSoundsMutesMain)
{
    DebugFlags::Register(kDebugEngine, DebugFlags::CoreGroup(kDebugEngine));
    DebugFlags::Set(kDebugEngine, DebugEngineFlag::MuteSounds);
    // The flag takes effect in the manager's frame, not when it is set.
    Frames(1, 10000);
    EXPECT_TRUE(manager->MainGroup()->IsMuted());
    DebugFlags::Clear(kDebugEngine, DebugEngineFlag::MuteSounds);
    Frames(1, 10000);
    EXPECT_FALSE(manager->MainGroup()->IsMuted());
    // Without the flag a mute set by the game stays.
    manager->MainGroup()->SetMuted(true);
    // The frame may undo only a mute that came from the flag. Copying the flag's state to the
    // group in each frame would lose the game's own mute.
    Frames(1, 10000);
    EXPECT_TRUE(manager->MainGroup()->IsMuted());
}

TEST_F(SoundManagerTest, PausingAGroupPausesTheInstancesBelowItAndTheMusicWhenItHoldsMusic)
{
    RefCountPtr<Sound> sound(new TestSound(S("paused")));
    std::unique_ptr<TestInst> effect(static_cast<TestInst*>(sound->CreateInstance(Group("sfx"))));
    std::unique_ptr<TestInst> speech(static_cast<TestInst*>(sound->CreateInstance(Group("vo"))));
    // Only the instances of this group stop; its sibling "vo" and the music go on.
    Group("sfx")->SetPaused(true);
    EXPECT_TRUE(effect->IsPaused());
    EXPECT_FALSE(speech->IsPaused());
    EXPECT_FALSE(MUSIC_IsPaused());

    manager->MainGroup()->SetPaused(true);
    EXPECT_TRUE(speech->IsPaused());
    EXPECT_TRUE(MUSIC_IsPaused());
    manager->MainGroup()->SetPaused(false);
    // The effect runs again although "sfx" was paused on its own and never resumed by itself:
    // resuming a group resumes everything below it.
    EXPECT_FALSE(effect->IsPaused());
    EXPECT_FALSE(MUSIC_IsPaused());
    // The frame's end brings the music back in step with the music type.
    MUSIC_PauseAll();
    // The music was paused behind the manager's back while its group is running, so the end of the
    // frame resumes it.
    manager->EndFrame();
    EXPECT_FALSE(MUSIC_IsPaused());
}

TEST_F(SoundManagerTest, TheListenerIsFoundOnlyWhileThereIsExactlyOne)
{
    const vyk::Vec3 point{3.0f, 4.0f, 0.0f};
    EXPECT_EQ(manager->GetListener(point, nullptr), nullptr);
    // A listener makes itself known to the manager by being constructed and withdraws when it is
    // destroyed, so the scopes below decide how many there are.
    vyk::Listener first;
    vyk::Matrix world;
    world.SetTranslation({0.0f, 0.0f, 12.0f});
    first.SetTransform(world);
    vyk::DefaultSoundPath path;
    EXPECT_EQ(manager->GetListener(point, &path), &first);
    // The offset from the listener is (3, 4, -12), and the root of 9 + 16 + 144 is 13.
    EXPECT_FLOAT_EQ(path.Length(), 13.0f);
    EXPECT_EQ(first.ToListenerSpace(point), (vyk::Vec3{3.0f, 4.0f, -12.0f}));
    {
        vyk::Listener second;
        // With two listeners there is no telling which is meant, so none is returned.
        EXPECT_EQ(manager->GetListener(point, nullptr), nullptr);
    }
    EXPECT_EQ(manager->GetListener(point, nullptr), &first);
}

TEST_F(SoundManagerTest, TheMusicUnitTicksTheSequencerOncePerMixedBlock)
{
    const int32_t ticks = MUSIC_GetTickCount();
    std::vector<int16_t> out(3 * 2 * vyk::AudioMixer::kBlockFrames);
    ASSERT_TRUE(SND_GetMixer()->RenderBlocks(out.data(), 3));
    EXPECT_EQ(MUSIC_GetTickCount() - ticks, 3);
    EXPECT_FLOAT_EQ(MUSIC_GetTime(), 3.0f * 1024.0f / 44100.0f);
    int16_t block[4] = {1, 2, 3, 4};
    // The callback must return the buffer it was given with the samples unchanged, since the music
    // unit uses it for its timing and adds no sound here.
    EXPECT_EQ(vyk::MusicDSPCallback(block, 2, nullptr), block);
    EXPECT_EQ(block[3], 4);
}

TEST_F(SoundManagerTest, MusicRegistersHoldTheirValuesAndShowInFourColumnsOfAPage)
{
    manager->SetMusicRegister(255, 7);
    // Registers run from 0 to 255. Cut to a byte, 256 would land on 0 and -1 on 255, so the checks
    // below show that both writes were dropped and not wrapped.
    manager->SetMusicRegister(256, 9);
    manager->SetMusicRegister(-1, 9);
    EXPECT_EQ(manager->GetMusicRegister(255), 7);
    EXPECT_EQ(manager->GetMusicRegister(256), 0);
    EXPECT_EQ(manager->GetMusicRegister(0), 0);

    LineDevice device;
    manager->ShowMusicRegisters(device, 1);
    // Page 1 holds registers 128 to 255 in 32 rows below a heading. Columns lie 32 apart, so the
    // last row shows 159, 191, 223 and 255.
    ASSERT_EQ(device.lines.size(), 33u);
    EXPECT_EQ(device.lines[0], "0/256 tracks allocated.\n");
    EXPECT_EQ(device.lines[1], "     128:   0     160:   0     192:   0     224:   0");
    EXPECT_EQ(device.lines[32], "     159:   0     191:   0     223:   0     255:   7");
}

TEST_F(SoundManagerTest, GroupVolumesShowSortedByName)
{
    Group("sfx")->SetVolume(0.5f);
    LineDevice device;
    manager->ShowGroupVolumes(device);
    // One line for each group. The volume shown is the group's own.
    ASSERT_EQ(device.lines.size(), 7u);
    EXPECT_EQ(device.lines[0], "main                      = 1.000\n");
    EXPECT_EQ(device.lines[5], "sfx                       = 0.500\n");
}

} // namespace
