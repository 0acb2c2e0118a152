/*
 * Checks music from its sound definition through the bank manager and the two slots to the mixer's
 * output. AddBank puts a bank's images into the in-memory files and Define adds a sound that names
 * the bank; getting the sound loads the bank into a free slot, where an instance can start it. The
 * slots and voices are global, so a test holds its banks in RefCountPtr and lets the last
 * reference give the slot back. Some tests start a slot directly, without a sound, when just the
 * bank matters.
 */
#include "vykSound/music/Music.h"

#include "platform/audio/AudioMixer.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykSound/backend/Snd.h"
#include "vykSound/music/MusicManager.h"
#include "vykSound/music/MusicSequencer.h"
#include "vykSound/music/MusicState.h"
#include "vykSound/tests/SoundFixture.h"
#include "vykSound/tests/music/MusicBankBuilder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

using vyk::RefCountPtr;
using vyk::Sound;

class MusicTest : public SoundFixture {
protected:
    // The bank's two files below the resource folder, and a definition "<name>" of type music naming it.
    void AddBank(const char* name, const MusicBankBuilder& bank)
    {
        // The returned string is the file's content itself, so assigning to it writes the file.
        std::string& mus = File(vyk::kResourceMusic, name);
        const std::vector<uint8_t> image = bank.Mus();
        mus.assign(image.begin(), image.end());
        const std::string musPath =
            vyk::ResourceManager::Instance()->ResolvePath(vyk::kResourceMusic, vyk::String::FromText(name)).CText();
        const std::vector<uint8_t> sam = bank.Sam();
        // The sample file lies beside the bank under the same name: the last three characters of
        // the path, its extension, are exchanged for "sam". A path without a three-letter
        // extension would break this.
        files.backEnd->files[musPath.substr(0, musPath.size() - 3) + "sam"].assign(sam.begin(), sam.end());
    }
    // A plain bank with one more sequence of these tracks, which keeps the default id so that
    // starting the slot plays it.
    static MusicBankBuilder Playing(std::vector<TrackWriter> tracks)
    {
        MusicBankBuilder bank = MusicBankBuilder::Plain();
        TestSequence sequence;
        sequence.tracks = std::move(tracks);
        bank.sequences.push_back(sequence);
        return bank;
    }
    // The same block length as in MusicFixture, repeated because this class stands on SoundFixture
    // instead.
    static void Ticks(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
            MUSIC_Tick(1024.0f / 44100.0f);
    }
};

TEST_F(MusicTest, AMusicPlaysItsBankFromOneCountedInstance)
{
    AddBank("music/theme", Playing({TrackWriter().On(0, 0, 60, 100).End(200)}));
    // The definition names the bank with a backslash, and the bank is looked up below with a
    // forward slash, so the name has to be made uniform on the way.
    Define("theme", "KeywordTable { string type = music; string music = \"music\\\\theme\"; string group = music; }");
    RefCountPtr<Sound> sound = manager->GetSound(S("theme"));
    ASSERT_NE(sound.Get(), nullptr);
    ASSERT_NE(vyk::MusicManager::Instance()->Find(S("music/theme")), nullptr) << "found under forward slashes";

    vyk::SoundInst* first = sound->CreateInstance();
    vyk::SoundInst* second = sound->CreateInstance();
    // The second call returns the first instance and counts one more reference, so two calls of
    // Destroy are needed before it goes.
    ASSERT_EQ(first, second);
    auto* instance = static_cast<vyk::MusicInst*>(first);
    EXPECT_EQ(instance->References(), 2);
    instance->Start();
    EXPECT_TRUE(MUSIC_IsSlotPlaying(0));
    Ticks(1);
    EXPECT_TRUE(Music().voices[0].flags & MusicVoice::kActive);
    // The track ends at tick 200. At 4.458 ticks a block, 61 blocks come to about 272, well past
    // it.
    Ticks(60);
    EXPECT_FALSE(MUSIC_IsSlotPlaying(0)) << "the music ended with its first track";
    EXPECT_TRUE(instance->IsPlaying()) << "the instance plays until stopped";
    instance->Stop();
    EXPECT_FALSE(instance->IsPlaying());
    instance->Destroy();
    EXPECT_EQ(instance->References(), 1);
    instance->Destroy();
    // NewInstance would return the old instance if its last Destroy had left it registered; a
    // count of 1 shows a fresh start.
    auto* again = static_cast<vyk::MusicInst*>(sound->NewInstance());
    EXPECT_EQ(again->References(), 1) << "a new instance after the last went";
    again->Destroy();
}

TEST_F(MusicTest, AThirdBankFindsNoSlotAndItsMusicDoesNotLoad)
{
    LogCapture log;
    for (const char* name : {"music/a", "music/b", "music/c"})
        AddBank(name, Playing({TrackWriter().End(10)}));
    vyk::MusicManager& banks = *vyk::MusicManager::Instance();
    RefCountPtr<vyk::MusicBank> a(banks.GetBank(S("music/a")));
    RefCountPtr<vyk::MusicBank> b(banks.GetBank(S("music/b")));
    ASSERT_NE(a.Get(), nullptr);
    ASSERT_NE(b.Get(), nullptr);
    EXPECT_EQ(b->Slot(), 1);
    Define("c", "KeywordTable { string type = music; string music = \"music/c\"; }");
    // Both slots are held by a and b, so the bank cannot load and the sound comes back as null
    // instead of as a silent one.
    EXPECT_EQ(manager->GetSound(S("c")).Get(), nullptr);
    EXPECT_TRUE(log.Has({"no music slot is free", "music/c"}));
    // This was the last reference: the bank leaves the manager and its slot is free. The same
    // definition then loads, so the earlier failure was not remembered.
    a = nullptr;
    EXPECT_EQ(banks.Find(S("music/a")), nullptr);
    EXPECT_NE(manager->GetSound(S("c")).Get(), nullptr) << "the freed slot takes the bank";
}

// A bank whose data was freed stays registered without it, and leaves its slot to the next bank for good:
// going later, it does not free that bank's slot.
TEST_F(MusicTest, ABanksFreedSlotGoesToTheNextBankWhichKeepsItWhenTheFirstGoes)
{
    AddBank("music/a", Playing({TrackWriter().End(10)}));
    AddBank("music/b", Playing({TrackWriter().End(10)}));
    AddBank("music/c", Playing({TrackWriter().On(0, 0, 60, 100).End(2000)}));
    vyk::MusicManager& banks = *vyk::MusicManager::Instance();
    RefCountPtr<vyk::MusicBank> a(banks.GetBank(S("music/a")));
    RefCountPtr<vyk::MusicBank> b(banks.GetBank(S("music/b")));
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(a->HasData());
    // This gives up slot 0 while the bank object and its entry in the manager live on.
    a->FreeData();
    EXPECT_FALSE(a->HasData());
    EXPECT_EQ(banks.Find(S("music/a")), a.Get());

    RefCountPtr<vyk::MusicBank> c(banks.GetBank(S("music/c")));
    ASSERT_NE(c.Get(), nullptr);
    EXPECT_EQ(c->Slot(), 0);
    // The first bank goes while the other one is in slot 0. If it still freed the slot it once
    // had, the start below would find nothing to play.
    a = nullptr;
    MUSIC_Start(0);
    EXPECT_TRUE(MUSIC_IsSlotPlaying(0)) << "the slot still holds the second bank";
    MUSIC_Stop(0);
}

TEST_F(MusicTest, SlotOneDoesNotFollowTheMusicVolume)
{
    AddBank("music/a", Playing({TrackWriter().On(0, 0, 60, 127).End(1000)}));
    AddBank("music/b", Playing({TrackWriter().On(0, 0, 62, 127).End(1000)}));
    vyk::MusicManager& banks = *vyk::MusicManager::Instance();
    RefCountPtr<vyk::MusicBank> a(banks.GetBank(S("music/a")));
    RefCountPtr<vyk::MusicBank> b(banks.GetBank(S("music/b")));
    MUSIC_Start(0);
    MUSIC_Start(1);
    // The volume is set after both slots have started, so it has to reach music that is already
    // playing.
    MUSIC_SetVolume(0.0f);
    Ticks(2);
    // Indexed by slot, then left and right. Each bank strikes a single key, so one voice fills
    // each row.
    float levels[2][2] = {};
    for (const MusicVoice& voice : Music().voices) {
        if (voice.flags & MusicVoice::kActive)
            SND_GetLevels(voice.index, &levels[voice.slot][0], &levels[voice.slot][1]);
    }
    EXPECT_EQ(levels[0][0], 0.0f);
    EXPECT_GT(levels[1][0], 0.5f);
    // Back to full, so that the silence does not outlast this test.
    MUSIC_SetVolume(1.0f);
}

TEST_F(MusicTest, ABankLoadsInStepsOfAtMost32768Bytes)
{
    MusicBankBuilder bank = Playing({TrackWriter().End(10)});
    // 20000 samples of 16 bits make 40000 bytes, more than one step can take.
    bank.samples[0].data.assign(20000, 5);
    std::vector<uint8_t> mus = bank.Mus();
    // Padded to exactly one full step, so the bank image ends on a step's edge and the samples
    // begin a new one.
    mus.resize(32768);
    const std::vector<uint8_t> sam = bank.Sam();
    std::string payload;
    // The stream holds the bank first and the samples second, each behind its size in 4 bytes.
    for (const std::vector<uint8_t>* image : std::initializer_list<const std::vector<uint8_t>*> {&mus, &sam}) {
        const uint32_t size = uint32_t(image->size());
        payload.append(reinterpret_cast<const char*>(&size), 4);
        payload.append(image->begin(), image->end());
    }
    vyk::MemResourceInput input(payload.data(), int32_t(payload.size()));
    std::unique_ptr<vyk::ResourceLoaderContext> context(
        vyk::MusicManager::Instance()->CreateContext(input, S("steps")));
    // A size is read along with the first piece of its image, on top of the 32768. The samples
    // then leave 40000 - 32768 = 7232 bytes for the third step.
    EXPECT_EQ(StepSizes(*context, input), (std::vector<uint32_t> {4 + 32768, 4 + 32768, 7232}));
    RefCountPtr<vyk::MusicBank> loaded(static_cast<vyk::MusicBank*>(context->GetResult()));
    ASSERT_NE(loaded.Get(), nullptr);
    EXPECT_NE(Music().slots[loaded->Slot()].samples[0].handle, nullptr);

    LogCapture log;
    // The size still says 32768, but the input stops after 1000 bytes. The loader reports kDone at
    // the first step, so a caller has to look at the result, which is null, to tell failure from
    // success.
    vyk::MemResourceInput cut(payload.data(), 4 + 1000);
    std::unique_ptr<vyk::ResourceLoaderContext> failing(vyk::MusicManager::Instance()->CreateContext(cut, S("cut")));
    EXPECT_EQ(failing->Step(), vyk::ResourceLoaderContext::kDone);
    EXPECT_EQ(failing->GetResult(), nullptr);
    EXPECT_TRUE(log.Has({"'cut'", "only 1000 follow"}));
}

// The game's bank, built by tools/make_music.py from its text form, and its definition, read from data/.
TEST_F(MusicTest, TheGamesThemePlaysIntoTheMixer)
{
    // The test data folder is vyk/src/vykSound/tests/data below the repository, which need not exist.
    const std::string testData = VYK_TEST_DATA;
    // The repository's root is whatever stands before the last "vyk/src/vykSound/" in the test
    // data path, so the test does not depend on the folder it is run from.
    const std::string data = testData.substr(0, testData.rfind("vyk/src/vykSound/")) + "data/";
    // A file that cannot be opened reads as an empty string, which is why the bank is checked
    // before use. Binary mode keeps the bytes unchanged.
    auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string mus = read(data + "resources/sounds/music/pc/theme.mus");
    ASSERT_FALSE(mus.empty());
    File(vyk::kResourceMusic, "music/theme") = mus;
    const std::string musPath = vyk::ResourceManager::Instance()
                                    ->ResolvePath(vyk::kResourceMusic, vyk::String::FromText("music/theme"))
                                    .CText();
    files.backEnd->files[musPath.substr(0, musPath.size() - 3) + "sam"] =
        read(data + "resources/sounds/music/pc/theme.sam");
    Define("music/theme", read(data + "assets/sounds/music/theme.snd"));

    RefCountPtr<Sound> theme = manager->GetSound(S("music/theme"));
    ASSERT_NE(theme.Get(), nullptr);
    vyk::SoundInst* instance = theme->CreateInstance();
    ASSERT_NE(instance, nullptr);
    instance->Start();
    // Two seconds of blocks: the mixer's music unit ticks the sequencer as it mixes.
    constexpr int32_t kBlocks = 86;
    // Two interleaved channels, hence twice the frames.
    std::vector<int16_t> out(size_t(kBlocks) * 2 * vyk::AudioMixer::kBlockFrames);
    // Ticks is not called here: the sequencer moves on only because the mixer runs it, which the
    // tick count of at least one a block confirms.
    ASSERT_TRUE(SND_GetMixer()->RenderBlocks(out.data(), kBlocks));
    int32_t peak = 0;
    for (int16_t value : out)
        peak = std::max(peak, std::abs(int32_t(value)));
    EXPECT_GT(peak, 1000);
    EXPECT_GE(MUSIC_GetTickCount(), kBlocks);
    int32_t sounding = 0;
    for (const MusicVoice& voice : Music().voices)
        sounding += (voice.flags & MusicVoice::kActive) != 0;
    EXPECT_GE(sounding, 3) << "the pad's chord and the melody";
    EXPECT_TRUE(MUSIC_IsSlotPlaying(0)) << "the theme repeats";
    instance->Stop();
    instance->Destroy();
}

} // namespace
