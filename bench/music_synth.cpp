// 32 music voices with volume envelopes and vibrato, rendered offline a mixed block of 1024 frames at a
// time: the music synthesizer (its tick, then the mixer), beside FluidSynth playing 32 voices of a
// comparable sample instrument (the same looped tone, an envelope and a vibrato LFO, no reverb or
// chorus) from a SoundFont this program writes itself. The notes go to channels 0 to 7, clear of the
// channel FluidSynth keeps for drums.

#include "platform/audio/AudioMixer.h"
#include "vykSound/backend/Snd.h"
#include "vykSound/music/MusicBankFile.h"
#include "vykSound/music/MusicSequencer.h"
#include "vykSound/music/MusicState.h"
#include "vykSound/tests/music/MusicBankBuilder.h"

#include <benchmark/benchmark.h>
#include <fluidsynth.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int32_t kVoices = 32;
constexpr int32_t kFrames = vyk::AudioMixer::kBlockFrames;
constexpr int32_t kRate = 22050;

// One second of a 220.5 Hz sine: a whole number of cycles, so that it loops cleanly.
std::vector<int16_t> Tone()
{
    // The peak of 20000 stays inside the 16-bit limit of 32767.
    std::vector<int16_t> tone(kRate);
    for (int32_t i = 0; i < kRate; ++i)
        tone[size_t(i)] = int16_t(std::lround(20000.0 * std::sin(2.0 * M_PI * 220.5 * i / kRate)));
    return tone;
}

// Builds the synthesizer's side of the comparison: the tone as sample 0, one region shaped by an
// envelope and vibrato, and one sequence that starts all the notes at once.
MusicBankBuilder Bank()
{
    MusicBankBuilder bank = MusicBankBuilder::Plain();
    bank.samples[0].data = Tone();
    bank.samples[0].loopEnd = kRate;
    MusRegion& region = bank.layers[0][0];
    // Attack, decay and vibrato rate repeat the 0.05 s, 2 s and 5 Hz that SoundFontWriter puts in
    // its generators; keep the two in step.
    region.attack = 0.05f;
    region.decay = 2.0f;
    region.sustain = 80.0f;
    region.vibratoDepth = 64.0f;
    region.vibratoFrequency = 5.0f;
    region.attenuation = 32.0f;
    TestSequence sequence;
    TrackWriter track;
    // Four notes go to each of 8 channels on keys 48 to 79. Channel 0 gets 48, 56, 64 and 72, so
    // no key repeats. FluidSynth below is sent the same channels, keys and velocity.
    for (int32_t i = 0; i < kVoices; ++i)
        track.On(0, i % 8, 48 + i, 100);
    // No note is released in the track, and its end is set far beyond the starting notes.
    track.End(1000000);
    sequence.tracks = {track};
    bank.sequences.push_back(sequence);
    return bank;
}

void MusicSynthesizer(benchmark::State& state)
{
    SndBackend::Create(vyk::AudioOutputKind::Offline);
    MusicTables::Create();
    SND_INIT();
    MUSIC_Init();
    // The bank images are held in locals that outlive the slot, which is freed before they go out
    // of scope.
    const MusicBankBuilder bank = Bank();
    const std::vector<uint8_t> mus = bank.Mus();
    const std::vector<uint8_t> sam = bank.Sam();
    MusicSlot* slot = MUSIC_LoadMUS(0, mus.data(), uint32_t(mus.size()), "bench/voices");
    MUSIC_LoadSamples(slot, sam.data(), uint32_t(sam.size()));
    MUSIC_Start(0);
    std::vector<int16_t> out(2 * kFrames);
    // The first tick, outside the timing, starts the notes, so that the check below can count the
    // active voices.
    MUSIC_Tick(float(kFrames) / 44100.0f);
    int32_t sounding = 0;
    for (const MusicVoice& voice : Music().voices)
        sounding += (voice.flags & MusicVoice::kActive) != 0;
    if (sounding != kVoices)
        state.SkipWithError("the voices did not all start");
    for (auto _ : state) {
        // Each tick advances the music by the length of one block, 1024 / 44100 = about 23.2 ms,
        // before that block is mixed, so music time and rendered sound stay in step.
        MUSIC_Tick(float(kFrames) / 44100.0f);
        SND_GetMixer()->RenderBlocks(out.data(), 1);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    // Teardown runs in the reverse order of setup: the slot, the sound system, the tables, then
    // the back end.
    MUSIC_Free(slot);
    SND_Shutdown();
    MusicTables::Destroy();
    SndBackend::Destroy();
}
BENCHMARK(MusicSynthesizer);

// A SoundFont 2 file of one preset, one instrument and the tone as its looped sample.
class SoundFontWriter {
public:
    std::string Build(const std::vector<int16_t>& tone)
    {
        std::string info =
            Chunk("ifil", U16(2) + U16(1)) + Chunk("isng", Text("EMU8000", 8)) + Chunk("INAM", Text("bench", 6));
        std::string samples(reinterpret_cast<const char*>(tone.data()), tone.size() * 2);
        // The SoundFont format asks for at least 46 zero sample points after each sample.
        samples.append(46 * 2, '\0');
        // SoundFont times are 1200 * log2(seconds): 2 s gives 1200 and 0.05 s gives -5186. The
        // cast through int16_t keeps negative values as two's complement, here 60350.
        const auto timecents = [](double seconds) {
            return U16(uint16_t(int16_t(std::lround(1200.0 * std::log2(seconds)))));
        };
        // Attack, decay, sustain (centibels of attenuation), release, vibrato depth and rate, loop, sample.
        const std::string generators = U16(34) + timecents(0.05) + U16(36) + timecents(2.0) + U16(37) + U16(200) +
            U16(38) + timecents(0.3) + U16(48) + U16(120) + U16(6) + U16(25) + U16(24) +
            U16(uint16_t(int16_t(std::lround(1200.0 * std::log2(5.0 / 8.176))))) + U16(54) + U16(1) + U16(53) + U16(0);
        // A generator record is 4 bytes, a 16-bit id and a 16-bit amount, so the 36 bytes above
        // make 9. The closing ibag record needs this number to mark where the instrument's zone
        // ends.
        const int32_t generatorCount = int32_t(generators.size() / 4);
        std::string pdta;
        // Each pdta list ends with a terminal record, whose index closes the range of the entry
        // before it. The preset starts at bag 0 and EOP holds 1, so it owns bag 0 alone.
        pdta += Chunk("phdr",
                      Text("voices", 20) + U16(0) + U16(0) + U16(0) + U32(0) + U32(0) + U32(0) + Text("EOP", 20) +
                          U16(0) + U16(0) + U16(1) + U32(0) + U32(0) + U32(0));
        pdta += Chunk("pbag", U16(0) + U16(0) + U16(1) + U16(0));
        pdta += Chunk("pmod", std::string(10, '\0'));
        pdta += Chunk("pgen", U16(41) + U16(0) + U16(0) + U16(0));
        pdta += Chunk("inst", Text("tone", 20) + U16(0) + Text("EOI", 20) + U16(1));
        pdta += Chunk("ibag", U16(0) + U16(0) + U16(uint16_t(generatorCount)) + U16(0));
        pdta += Chunk("imod", std::string(10, '\0'));
        pdta += Chunk("igen", generators + U16(0) + U16(0));
        // Start, end and loop points count samples, not bytes, and the loop spans the whole tone.
        // Key 60 is the root, at which the tone plays at its recorded pitch.
        pdta +=
            Chunk("shdr",
                  Text("tone", 20) + U32(0) + U32(uint32_t(tone.size())) + U32(0) + U32(uint32_t(tone.size())) +
                      U32(kRate) + std::string(1, char(60)) + std::string(1, '\0') + U16(0) + U16(1) + Text("EOS", 20) +
                      U32(0) + U32(0) + U32(0) + U32(0) + U32(0) + std::string(2, '\0') + U16(0) + U16(0));
        const std::string body =
            "sfbk" + List("INFO", info) + List("sdta", Chunk("smpl", samples)) + List("pdta", pdta);
        // The RIFF size leaves out the 8 bytes of the tag and the size itself, but counts the
        // "sfbk" form type.
        return "RIFF" + U32(uint32_t(body.size())) + body;
    }

private:
    // RIFF numbers are little-endian: 0x0102 is written as 02 01.
    static std::string U16(uint16_t v) { return std::string {char(v & 0xFF), char(v >> 8)}; }
    static std::string U32(uint32_t v) { return U16(uint16_t(v)) + U16(uint16_t(v >> 16)); }
    static std::string Text(const char* text, size_t size)
    {
        std::string out(text);
        // Pads with zeros, or cuts, to the fixed width that the name fields of the records need.
        out.resize(size, '\0');
        return out;
    }
    // Adds no pad byte, so data must have an even length, as RIFF aligns chunks to 2 bytes. This
    // is why "bench" is written as 6 bytes.
    static std::string Chunk(const char* id, const std::string& data) { return id + U32(uint32_t(data.size())) + data; }
    static std::string List(const char* type, const std::string& data) { return Chunk("LIST", type + data); }
};

void FluidSynth(benchmark::State& state)
{
    // The process id keeps runs at the same time from sharing a file.
    const std::string path = "/tmp/bench_music_synth_" + std::to_string(::getpid()) + ".sf2";
    {
        const std::string font = SoundFontWriter().Build(Tone());
        FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(font.data(), 1, font.size(), file);
        std::fclose(file);
    }
    fluid_settings_t* settings = new_fluid_settings();
    fluid_settings_setnum(settings, "synth.sample-rate", 44100.0);
    fluid_settings_setint(settings, "synth.reverb.active", 0);
    fluid_settings_setint(settings, "synth.chorus.active", 0);
    // Twice the voices played, so FluidSynth has no need to steal one.
    fluid_settings_setint(settings, "synth.polyphony", 64);
    fluid_settings_setint(settings, "synth.cpu-cores", 1);
    fluid_synth_t* synth = new_fluid_synth(settings);
    const int font = fluid_synth_sfload(synth, path.c_str(), 1);
    // FluidSynth reads the sample data during the load by default, so the file can go at once,
    // whether or not the load worked.
    std::remove(path.c_str());
    if (font == FLUID_FAILED)
        state.SkipWithError("the SoundFont did not load");
    for (int32_t i = 0; i < kVoices; ++i)
        fluid_synth_noteon(synth, i % 8, 48 + i, 100);
    std::vector<int16_t> out(2 * kFrames);
    // Left goes to the even places of out and right to the odd ones. This untimed block comes
    // before the voice count, as the first tick does for the synthesizer.
    fluid_synth_write_s16(synth, kFrames, out.data(), 0, 2, out.data(), 1, 2);
    if (fluid_synth_get_active_voice_count(synth) != kVoices)
        state.SkipWithError("the voices did not all start");
    for (auto _ : state) {
        fluid_synth_write_s16(synth, kFrames, out.data(), 0, 2, out.data(), 1, 2);
        benchmark::DoNotOptimize(out.data());
    }
    // Items are frames, as in MusicSynthesizer, so the two rates compare directly; 44100 items a
    // second would be real time.
    state.SetItemsProcessed(state.iterations() * kFrames);
    // The synth uses the settings, so it has to be deleted first.
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
}
BENCHMARK(FluidSynth);

} // namespace
