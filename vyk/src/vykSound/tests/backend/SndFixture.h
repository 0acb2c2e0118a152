#pragma once

#include "platform/audio/AudioMixer.h"
#include "tests/support/EngineScope.h"
#include "vykSound/backend/Snd.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// The back end over the program's mixer in offline output: blocks are mixed only when the test
// renders them. Afterwards the mixer's output is the device again, as the program has it, and the
// back end is gone.
class SndFixture : public ::testing::Test {
protected:
    static constexpr int32_t kBlock = vyk::AudioMixer::kBlockFrames;

    void SetUp() override
    {
        SND_GetMixer()->SetOutput(vyk::AudioOutputKind::Offline);
        SND_INIT();
    }
    void TearDown() override
    {
        for (SndSample* sample : samples)
            SND_FreeSample(sample);
        SND_Shutdown();
    }

    // An uploaded sample of these values, kept until the test ends.
    SndSample* Upload(const std::vector<int16_t>& values, int32_t loopStart = 0, int32_t loopEnd = 0)
    {
        SndSample* sample = SND_UploadSample(values.data(), int32_t(values.size() * 2), loopStart, loopEnd);
        EXPECT_NE(sample, nullptr);
        samples.push_back(sample);
        return sample;
    }

    // Allocates a voice of the owner and starts the sample on it at full volume, centred.
    int32_t Play(SndSample* sample, float hz, SndVoiceCallback owner = nullptr, int32_t bank = -1)
    {
        const int32_t voice = SND_AllocVoice(bank, 50, owner);
        SND_SetVoiceSample(voice, sample);
        SND_SetFrequency(voice, hz);
        SND_SetVolumePan(voice, 32767, 32767);
        SND_Start(voice);
        return voice;
    }

    // 0, rise, 2 x rise...
    static std::vector<int16_t> Ramp(int32_t frames, int32_t rise = 1)
    {
        std::vector<int16_t> ramp(static_cast<size_t>(frames));
        for (int32_t i = 0; i < frames; ++i)
            ramp[size_t(i)] = int16_t(i * rise);
        return ramp;
    }

    // Interleaved left, right.
    static std::vector<int16_t> Render(int32_t blocks)
    {
        std::vector<int16_t> out(size_t(blocks) * 2 * kBlock);
        EXPECT_TRUE(SND_GetMixer()->RenderBlocks(out.data(), blocks));
        return out;
    }

    EngineScope backend{{EngineService::SoundBackend}, {}, nullptr, LowerEngineServices()};
    std::vector<SndSample*> samples;
};
