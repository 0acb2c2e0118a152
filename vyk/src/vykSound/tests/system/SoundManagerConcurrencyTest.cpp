#include "vykSound/core/SoundManager.h"

#include "platform/audio/AudioMixer.h"
#include "vykSound/core/SoundInst.h"
#include "vykSound/backend/Snd.h"
#include "vykSound/music/MusicSequencer.h"
#include "vykSound/music/MusicState.h"
#include "vykSound/tests/SoundFixture.h"
#include "vykSound/tests/music/MusicBankBuilder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

// The sound manager over a mixer that mixes on a thread of its own (the silent output, in real time):
// the music unit ticks the sequencer on the mixer thread while the main thread fades, pauses and
// changes the music and runs the manager's frames. Run under the thread sanitizer by the test script.

namespace {

using SoundManagerConcurrencyTest = ThreadedMixerFixture;

TEST_F(SoundManagerConcurrencyTest, TheMusicTicksOnTheMixerThreadWhileTheMainThreadChangesTheMusic)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int32_t frame = 0;
    while (MUSIC_GetTickCount() < 20 && std::chrono::steady_clock::now() < deadline) {
        manager->SetMusicVolume(frame % 2 == 0 ? 0.0f : 1.0f);
        Group("music")->SetVolume(frame % 3 == 0 ? 0.5f : 1.0f);
        manager->MainGroup()->SetPaused(frame % 4 == 0);
        Frames(1, 16000);
        ++frame;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_GE(MUSIC_GetTickCount(), 20);
    EXPECT_GT(MUSIC_GetTime(), 0.0f);
}

TEST_F(SoundManagerConcurrencyTest, AMusicBankPlaysOnTheMixerThreadWhileTheMainThreadStartsAndStopsIt)
{
    // A sequence that plays notes in a loop that never ends, and sets a variable as it goes.
    MusicBankBuilder bank = MusicBankBuilder::Plain();
    TestSequence sequence;
    TrackWriter track;
    track.Controller(0, 0, 20, 0).On(0, 0, 60, 100).On(0, 0, 64, 90).Command(0, 0x35, {1, 40}).Off(8, 0, 60);
    track.Off(0, 0, 64).Controller(8, 0, 21, 0).End();
    sequence.tracks = {track};
    bank.sequences.push_back(sequence);
    const std::vector<uint8_t> mus = bank.Mus();
    const std::vector<uint8_t> sam = bank.Sam();
    File(vyk::kResourceMusic, "music/loop").assign(mus.begin(), mus.end());
    const std::string musPath =
        vyk::ResourceManager::Instance()->ResolvePath(vyk::kResourceMusic, vyk::String::FromText("music/loop")).CText();
    files.backEnd->files[musPath.substr(0, musPath.size() - 3) + "sam"].assign(sam.begin(), sam.end());
    Define("loop", "KeywordTable { string type = music; string music = \"music/loop\"; string group = music; }");
    vyk::RefCountPtr<vyk::Sound> music = manager->GetSound(S("loop"));
    ASSERT_NE(music.Get(), nullptr);
    vyk::SoundInst* instance = music->CreateInstance();
    ASSERT_NE(instance, nullptr);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    const int32_t start = MUSIC_GetTickCount();
    int32_t frame = 0;
    while (MUSIC_GetTickCount() < start + 40 && std::chrono::steady_clock::now() < deadline) {
        if (frame % 7 == 0)
            instance->Stop();
        if (frame % 7 != 3)
            instance->Start();
        manager->SetMusicVolume(frame % 2 == 0 ? 0.5f : 1.0f);
        manager->MainGroup()->SetPaused(frame % 5 == 0);
        Frames(1, 16000);
        ++frame;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_GE(MUSIC_GetTickCount(), start + 40);
    {
        SndScopedLock lock;
        EXPECT_GT(Music().variables[40], 0) << "the sequence ran";
    }
    manager->MainGroup()->SetPaused(false);
    instance->Stop();
    instance->Destroy();
}

} // namespace
