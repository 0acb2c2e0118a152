#pragma once

#include "platform/audio/AudioMixer.h"
#include "tests/support/EngineScope.h"
#include "tests/support/LogCapture.h"
#include "vykSound/backend/Snd.h"
#include "vykSound/music/MusicBankFile.h"
#include "vykSound/music/MusicSequencer.h"
#include "vykSound/music/MusicState.h"
#include "vykSound/music/MusicSynth.h"
#include "vykSound/tests/music/MusicBankBuilder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

// The music system over the back end with the mixer in offline output; the test ticks the music itself,
// a mixed block of 1024 samples at a time, as the mixer's music unit would.
class MusicFixture : public ::testing::Test {
protected:
    static constexpr float kBlockSeconds = 1024.0f / 44100.0f;

    void SetUp() override
    {
        SND_GetMixer()->SetOutput(vyk::AudioOutputKind::Offline);
        SND_INIT();
        MUSIC_Init();
    }
    void TearDown() override
    {
        for (int32_t slot = 0; slot < kMusicSlots; ++slot)
            MUSIC_Free(MUSIC_Slot(slot));
        SND_Shutdown();
    }

    // Loads the bank into the first free slot; the images live until the test ends.
    MusicSlot* Load(const MusicBankBuilder& bank, const char* name = "test/bank")
    {
        images.push_back(std::make_unique<std::vector<uint8_t>>(bank.Mus()));
        const std::vector<uint8_t>& mus = *images.back();
        MusicSlot* slot = MUSIC_LoadMUS(MUSIC_FreeSlot(), mus.data(), uint32_t(mus.size()), name);
        const std::vector<uint8_t> sam = bank.Sam();
        MUSIC_LoadSamples(slot, sam.data(), uint32_t(sam.size()));
        return slot;
    }

    // The bank with a first sequence (id 0) of these tracks, loaded and started on player 0 and run.
    MusicPlayer& Play(std::vector<TrackWriter> tracks, MusicBankBuilder bank = MusicBankBuilder::Plain())
    {
        TestSequence sequence;
        sequence.tracks = std::move(tracks);
        bank.sequences.insert(bank.sequences.begin(), sequence);
        MUSIC_Start(MUSIC_SlotIndex(Load(bank)));
        return MUSSCRIPT_Player(0, 0);
    }

    static void Ticks(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
            MUSIC_Tick(kBlockSeconds);
    }

    // The keys of the active voices in voice order.
    static std::vector<int32_t> SoundingKeys()
    {
        std::vector<int32_t> keys;
        for (const MusicVoice& voice : Music().voices) {
            if (voice.flags & MusicVoice::kActive)
                keys.push_back(voice.key);
        }
        return keys;
    }
    static const MusicVoice* VoiceOf(int32_t key)
    {
        for (const MusicVoice& voice : Music().voices) {
            if ((voice.flags & MusicVoice::kActive) && voice.key == key)
                return &voice;
        }
        return nullptr;
    }

    EngineScope backend{EngineService::SoundBackend, EngineService::MusicTables};
    std::vector<std::unique_ptr<std::vector<uint8_t>>> images;
};
