#include "vykSound/core/SoundManager.h"

#include "platform/audio/AudioMixer.h"
#include "vykSound/music/MusicSequencer.h"
#include "vykSound/tests/SoundFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

// The sound manager over a mixer that mixes on a thread of its own (the silent output, in real time):
// the music unit ticks the sequencer on the mixer thread while the main thread fades, pauses and
// changes the music and runs the manager's frames. Run under the thread sanitizer by the test script.

namespace {

class SoundManagerConcurrencyTest : public SoundFixture {
protected:
    void SetUp() override
    {
        SoundFixture::SetUp();
        vyk::SoundManager::Destroy();
        vyk::AudioMixer::Global().SetOutput(vyk::AudioOutputKind::Silent);
        CreateManager();
    }
};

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

} // namespace
