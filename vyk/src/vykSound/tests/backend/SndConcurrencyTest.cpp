#include "vykSound/backend/Snd.h"

#include "platform/audio/AudioMixer.h"
#include "vykSound/tests/backend/SndFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

// The back end as the game drives it from two threads: the mixer thread runs a music tick that takes
// and plays voices of bank 0 under the back end's lock, while the main thread takes, starts, changes,
// silences, restores and stops effect voices and scales, pauses and updates them all. Run under the
// thread sanitizer by the test script; each test must end (no deadlock) with every voice's release
// reported exactly once to the owner that held it.

namespace {

using vyk::AudioMixer;

std::atomic<int32_t> g_musicReleased{0};
std::atomic<int32_t> g_effectReleased{0};
std::atomic<int32_t> g_streamReleased{0};

void CountingMusicOwner(int32_t)
{
    ++g_musicReleased;
}
void CountingEffectOwner(int32_t)
{
    ++g_effectReleased;
}
void CountingStreamOwner(int32_t)
{
    ++g_streamReleased;
}

// What the music tick does on the mixer thread, like the synthesizer: a new note on a voice of bank 0
// (stealing its own oldest at equal priority) each block, and a change to the notes it holds.
struct MusicTickState {
    SndSample* sample = nullptr;
    std::atomic<int32_t> ticks{0};
    std::atomic<int32_t> work{0};
    int32_t taken = 0;
    int32_t voices[4] = {-1, -1, -1, -1};
};

int16_t* MusicTick(int16_t* block, int32_t, void* data)
{
    MusicTickState& music = *static_cast<MusicTickState*>(data);
    SND_Lock();
    const int32_t tick = music.ticks++;
    const int32_t voice = SND_AllocVoice(0, 80, CountingMusicOwner);
    if (voice >= 0) {
        ++music.taken;
        SND_SetVoiceSample(voice, music.sample);
        SND_SetFrequency(voice, 11025.0f + float(tick % 7) * 1000.0f);
        SND_SetVolumePan(voice, 8000, 12000);
        SND_Start(voice);
        music.voices[tick % 4] = voice;
    }
    const int32_t held = music.voices[(tick + 1) % 4];
    if (held >= 0) {
        SND_SetFrequency(held, 22050.0f);
        if (tick % 3 == 0)
            SND_Stop(held);
    }
    // The plain setters, then a while of other work under the lock: a main-thread call that skipped
    // the lock would touch these fields meanwhile.
    for (const int32_t voice : music.voices) {
        SND_SetPriority(voice, 80);
        SND_SetVoiceData(voice, &music);
        SND_SetLooping(voice, tick % 2 == 0);
        SND_SetReverbSend(voice, tick % 256);
    }
    for (int32_t i = 0; i < 20000; ++i)
        music.work.fetch_add(1, std::memory_order_relaxed);
    SND_Unlock();
    return block;
}

// One round of what the main thread does with effect voices (of bank 1, leaving bank 0 to the music).
void EffectRound(SndSample* sample, int32_t round, std::vector<int32_t>& held, int32_t& taken)
{
    const int32_t voice = SND_AllocVoice(1, round % 100, CountingEffectOwner);
    if (voice >= 0) {
        ++taken;
        SND_SetVoiceSample(voice, sample);
        SND_SetFrequency(voice, 22050.0f);
        SND_SetVolumePan(voice, round % 32768, 32767 - round % 32768);
        SND_SetReverbSend(voice, round % 256);
        SND_SetLooping(voice, round % 2 == 0);
        SND_SetVoiceData(voice, &held);
        SND_Start(voice);
        held.push_back(voice);
    }
    if (!held.empty()) {
        const int32_t some = held[size_t(round) % held.size()];
        SND_Silence(some);
        SND_Restore(some);
        SND_IsPlaying(some);
        SND_GetFrequency(some);
        float left = 0.0f, right = 0.0f;
        SND_GetLevels(some, &left, &right);
        if (round % 5 == 0)
            SND_Stop(some);
    }
    // Every voice, the music's too.
    for (int32_t voice = 0; voice < kSndVoices; ++voice) {
        SND_GetVoiceData(voice);
        SND_GetVoiceSample(voice);
        if (voice % 8 == round % 8) {
            SND_Silence(voice);
            SND_Restore(voice);
        }
    }
    if (round % 11 == 0) {
        SND_SetFrequencyScale(round % 22 == 0 ? 1.5f : 1.0f);
        SND_PauseAll();
        SND_ResumeAll();
    }
    SND_SetRegister(round % 2, round);
    SND_Update(0.016f);
}

// A stream's supply, filled on the mixer's stream thread under the stream pool's lock, as the stream
// player does.
struct Stream {
    std::mutex poolLock;
    std::atomic<int32_t> fills{0};
    int16_t value = 0;
};

bool Fill(vyk::MixerStream*, void* buffer, int32_t bytes, void* data)
{
    Stream& stream = *static_cast<Stream*>(data);
    std::lock_guard<std::mutex> lock(stream.poolLock);
    int16_t* out = static_cast<int16_t*>(buffer);
    for (int32_t i = 0; i < bytes / 2; ++i)
        out[i] = stream.value++;
    ++stream.fills;
    return true;
}

class SndConcurrencyTest : public SndFixture {
protected:
    void SetUp() override
    {
        g_musicReleased = g_effectReleased = g_streamReleased = 0;
    }
    // The scale and the registers outlive the back end's restarts.
    void TearDown() override
    {
        SND_SetFrequencyScale(1.0f);
        SND_SetRegister(0, 32767);
        SND_SetRegister(1, 32767);
        SndFixture::TearDown();
    }

    // Starts the back end over an output and the music tick on its mixer thread.
    void Start(vyk::AudioOutputKind output)
    {
        AudioMixer& mixer = *SND_GetMixer();
        mixer.SetOutput(output);
        SND_INIT();
        ASSERT_EQ(mixer.Output(), output);
        music.sample = Upload(std::vector<int16_t>(3000, 1200), 0, 3000);
        effect = Upload(std::vector<int16_t>(700, -900));
        vyk::DspUnit* tick = mixer.CreateDspUnit(MusicTick, 500, &music);
        mixer.SetDspUnitActive(tick, true);
        SND_SetMusicTickUnit(tick);
    }

    // Ends the music tick (waiting for one that runs), then releases every voice still held: after that
    // each owner has heard of every voice it got.
    void StopAndReleaseAll()
    {
        vyk::DspUnit* tick = SND_GetMusicTickUnit();
        SND_SetMusicTickUnit(nullptr);
        SND_GetMixer()->FreeDspUnit(tick);
        for (int32_t voice = 0; voice < kSndVoices; ++voice)
            SND_ReleaseVoice(voice);
    }

    MusicTickState music;
    SndSample* effect = nullptr;
    std::vector<int32_t> held;
    int32_t taken = 0;
    // A closed stream's fill may still be running on the stream thread (closing never waits), so the
    // supply lives until TearDown has closed the mixer and joined that thread.
    Stream supply;
};

TEST_F(SndConcurrencyTest, VoiceCallsRaceTheMixerThreadsMusicTickSafely)
{
    Start(vyk::AudioOutputKind::Offline);
    AudioMixer& mixer = *SND_GetMixer();
    std::atomic<bool> rendering{true};
    std::thread mixerThread([&] {
        std::vector<int16_t> block(2 * kBlock);
        for (int32_t i = 0; i < 300; ++i)
            mixer.RenderBlocks(block.data(), 1);
        rendering = false;
    });
    for (int32_t round = 0; rendering || round < 200; ++round)
        EffectRound(effect, round, held, taken);
    mixerThread.join();

    StopAndReleaseAll();
    EXPECT_EQ(music.ticks, 300);
    EXPECT_GT(music.taken, 0);
    EXPECT_EQ(g_musicReleased, music.taken);
    EXPECT_EQ(g_effectReleased, taken);
}

TEST_F(SndConcurrencyTest, StreamsAndVoicesRaceTheOutputAndStreamThreadsSafely)
{
    // The silent output: a mixer thread of its own and the stream thread.
    Start(vyk::AudioOutputKind::Silent);
    AudioMixer& mixer = *SND_GetMixer();
    int32_t streamVoices = 0;
    // Until the mixer thread has ticked and the stream thread has filled a few times (or ten seconds).
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int32_t round = 0; (music.ticks < 8 || supply.fills < 8) && std::chrono::steady_clock::now() < end;
         ++round) {
        // Start a stream on a voice, as the stream player does under its pool lock.
        std::unique_lock<std::mutex> lock(supply.poolLock);
        const int32_t voice = SND_AllocVoice(-1, 256, CountingStreamOwner);
        if (voice >= 0) {
            ++streamVoices;
            vyk::MixerStream* stream = mixer.CreateStream(Fill, 2048, round % 2 == 1, 22050, &supply);
            mixer.PlayStream(voice, stream, nullptr, true);
            SND_MarkExternal(voice);
            SND_SetFrequency(voice, 22050.0f);
            SND_SetVolumePan(voice, 16000, 16000);
            mixer.SetPaused(voice, false);
            lock.unlock();
            EffectRound(effect, round, held, taken);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            lock.lock();
            mixer.StopStream(stream);
            mixer.CloseStream(stream);
            SND_Stop(voice);
        } else {
            lock.unlock();
            EffectRound(effect, round, held, taken);
        }
    }
    EXPECT_GE(music.ticks, 8);
    EXPECT_GE(supply.fills, 8);
    StopAndReleaseAll();
    EXPECT_EQ(g_musicReleased, music.taken);
    EXPECT_EQ(g_effectReleased, taken);
    EXPECT_EQ(g_streamReleased, streamVoices);
}

} // namespace
