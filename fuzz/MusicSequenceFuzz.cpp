// Feeds arbitrary "QSMa" track data to the sequencer over a fixed bank: the first byte gives the number
// of tracks (1 to 4), the rest is cut into that many event streams of equal length. The bank holds the
// sequence twice (ids 0 and 1, so that sequence commands find a target), a label table and a layered
// instrument; it is ticked for some seconds while the offline mixer mixes its voices, then freed. The
// ticks must end, and afterwards no track, voice or uploaded byte may be left.

#include "fuzz/FuzzSupport.h"
#include "platform/audio/AudioMixer.h"
#include "vykSound/backend/Snd.h"
#include "vykSound/music/MusicBankFile.h"
#include "vykSound/music/MusicSequencer.h"
#include "vykSound/music/MusicState.h"
#include "vykSound/tests/music/MusicBankBuilder.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace MusicSequenceFuzz {

namespace {

constexpr int32_t kTicks = 400;
constexpr size_t kMaxTracks = 4;

struct World {
    World()
    {
        SndBackend::Create(vyk::AudioOutputKind::Offline);
        MusicTables::Create();
        SND_INIT();
        MUSIC_Init();
    }
};

MusicBankBuilder Bank(const uint8_t* data, size_t size)
{
    MusicBankBuilder bank = MusicBankBuilder::Plain();
    MusRegion looped = PlainRegion();
    looped.vibratoDepth = 40.0f;
    looped.vibratoFrequency = 6.0f;
    looped.release = 0.2f;
    looped.modAttack = 0.1f;
    looped.modToPitch = 300.0f;
    bank.layers[0].push_back(looped);
    bank.samples.push_back(TestSample());
    bank.samples[1].loopStart = 10;
    bank.samples[1].loopEnd = 1000;
    bank.layers[0][1].sampleIndex = 1;
    bank.labels = {0, 1, 2, 3, 4, 6, 8, 12, 16, 24, 32};
    const size_t tracks = size == 0 ? 1 : std::min<size_t>(kMaxTracks, std::max<size_t>(1, data[0] % (kMaxTracks + 1)));
    const size_t body = size == 0 ? 0 : size - 1;
    TestSequence sequence;
    sequence.tempo = 200000;
    for (size_t t = 0; t < tracks; ++t) {
        TrackWriter track;
        const size_t begin = 1 + body * t / tracks;
        const size_t end = 1 + body * (t + 1) / tracks;
        if (size > 0)
            track.bytes.assign(data + begin, data + end);
        sequence.tracks.push_back(track);
    }
    bank.sequences.push_back(sequence);
    sequence.id = 1;
    bank.sequences.push_back(sequence);
    return bank;
}

} // namespace

int TestOneInput(const uint8_t* data, size_t size)
{
    fuzz::SilenceDebugLog();
    static World* world = new World;
    (void)world;
    const int32_t uploaded = SND_GetUploadedBytes();
    const MusicBankBuilder bank = Bank(data, size);
    const std::vector<uint8_t> mus = bank.Mus();
    const std::vector<uint8_t> sam = bank.Sam();
    MusicSlot* slot = MUSIC_LoadMUS(MUSIC_FreeSlot(), mus.data(), uint32_t(mus.size()), "fuzz/sequence");
    // An empty last track starts at the image's end: the bank is refused, as the loader should.
    if (!slot)
        return 0;
    MUSIC_LoadSamples(slot, sam.data(), uint32_t(sam.size()));
    MUSIC_Start(MUSIC_SlotIndex(slot));
    std::vector<int16_t> out(2 * vyk::AudioMixer::kBlockFrames);
    for (int32_t tick = 0; tick < kTicks; ++tick) {
        MUSIC_Tick(1024.0f / 44100.0f);
        if (tick % 40 == 0)
            SND_GetMixer()->RenderBlocks(out.data(), 1);
    }
    MUSIC_Free(slot);
    for (const MusicVoice& voice : Music().voices) {
        if (voice.flags & MusicVoice::kActive)
            abort();
    }
    if (MUSSCRIPT_CountTracks() != 0 || SND_GetUploadedBytes() != uploaded)
        abort();
    return 0;
}

} // namespace MusicSequenceFuzz
