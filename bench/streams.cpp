// The stream player against libvorbisfile on the same files: eight different 10-second stereo Ogg Vorbis
// streams at 44100 Hz. The player reads each file through a memory file system, decodes it into its PCM ring
// and feeds a stream of the offline mixer, frame by frame, until all eight have ended; libvorbisfile
// decodes the same eight files whole. A third run mixes eight streams of ready PCM through the same mixer,
// which is the part of the player's figure that is mixing rather than decoding.
//
// Counters: audio_s/cpu_s, seconds of sound (per stream) handled per second of processor time, and
// core_share, the share of one core that eight streams playing in real time cost, as a fraction.

#include "platform/audio/AudioMixer.h"
#include "platform/audio/VorbisStream.h"
#include "vykFile/fs/FileSystem.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykFile/resource/StreamManager.h"
#include "vykSound/backend/Snd.h"
#include "vykSound/music/MusicState.h"
#include "vykSound/core/SoundManager.h"
#include "vykSound/stream/StreamPlayer.h"
#include "vykSys/text/SymbolManager.h"

#include "vykFile/tests/MemoryFiles.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int32_t kStreams = 8;
constexpr int32_t kRate = 44100;
constexpr int32_t kSeconds = 10;
constexpr int32_t kFrames = kRate * kSeconds;
constexpr int32_t kBlock = vyk::AudioMixer::kBlockFrames;

// A chord that moves, different for each stream, with a little noise so that the encoder has work.
std::string OggFile(int32_t stream)
{
    std::vector<int16_t> pcm(size_t(kFrames) * 2);
    uint32_t noise = 12345u + uint32_t(stream);
    for (int32_t i = 0; i < kFrames; ++i) {
        const double t = double(i) / kRate;
        const double base = 110.0 * (1.0 + 0.25 * stream) * (1.0 + 0.1 * std::sin(t));
        noise = noise * 1664525u + 1013904223u;
        const double hiss = (double(noise >> 16) / 65536.0 - 0.5) * 0.02;
        for (int32_t c = 0; c < 2; ++c) {
            const double v = 0.3 * std::sin(2 * M_PI * base * t) + 0.2 * std::sin(2 * M_PI * base * (1.5 + 0.01 * c) * t) +
                             0.1 * std::sin(2 * M_PI * base * 2.01 * t) + hiss;
            pcm[size_t(2 * i + c)] = int16_t(std::lrint(32767.0 * v));
        }
    }
    vyk::Array<uint8_t> ogg;
    vyk::EncodeVorbis(pcm.data(), kFrames, 2, kRate, 0.4f, 100 + stream, ogg);
    return std::string(reinterpret_cast<const char*>(ogg.begin()), size_t(ogg.Count()));
}

const std::vector<std::string>& OggFiles()
{
    static const std::vector<std::string> files = [] {
        std::vector<std::string> made;
        for (int32_t i = 0; i < kStreams; ++i)
            made.push_back(OggFile(i));
        return made;
    }();
    return files;
}

void Counters(benchmark::State& state)
{
    const double audio = double(state.iterations()) * kStreams * kSeconds;
    state.counters["audio_s/cpu_s"] = benchmark::Counter(audio, benchmark::Counter::kIsRate);
    // Processor seconds per real-time second of eight streams.
    state.counters["core_share"] = benchmark::Counter(double(state.iterations()) * kSeconds,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_StreamPlayer(benchmark::State& state)
{
    vyk::SymbolManager::Create();
    vyk::StreamManager::Create();
    vyk::ResourceManager* resources = vyk::CreateResourceManager("/data/");
    resources->SetLoadOverrideFile(false);
    {
        ScopedMemoryFileSystem files;
        std::vector<std::string> names;
        for (int32_t i = 0; i < kStreams; ++i) {
            std::string header(kStreamHeaderBytes, '\0');
            const int32_t words[] = {0, kRate, -1, kFrames, 1};
            std::memcpy(header.data(), words, sizeof words);
            // Built with snprintf: at -O3 GCC 12 takes the concatenation of std::string for an overlapping
            // copy and warns (a false positive).
            char name[16];
            std::snprintf(name, sizeof name, "s%d.str", int(i));
            names.push_back(name);
            files.backEnd->files[names.back()] = header + OggFiles()[size_t(i)];
        }
        SndBackend::Create(vyk::AudioOutputKind::Offline);
        MusicTables::Create();
        vyk::SoundManager* manager = vyk::SoundManager::Create(nullptr);
        std::vector<int16_t> block(2 * kBlock);
        for (auto _ : state) {
            SndStream* streams[kStreams];
            for (int32_t i = 0; i < kStreams; ++i) {
                streams[i] = SNDSTRM_Create(names[size_t(i)].c_str(), nullptr, false, nullptr, nullptr);
                SNDSTRM_Play(streams[i]);
            }
            for (bool playing = true; playing;) {
                manager->Update();
                SND_GetMixer()->RenderBlocks(block.data(), 1);
                playing = false;
                for (SndStream* stream : streams)
                    playing = playing || SNDSTRM_IsPlaying(stream);
            }
            for (SndStream* stream : streams)
                SNDSTRM_Close(stream);
        }
        vyk::SoundManager::Destroy();
        MusicTables::Destroy();
        SndBackend::Destroy();
    }
    vyk::DestroyResourceManager();
    vyk::StreamManager::Destroy();
    vyk::SymbolManager::Shutdown();
    Counters(state);
}
BENCHMARK(BM_StreamPlayer)->Unit(benchmark::kMillisecond);

// The reference decoder as a program of its own would run it: each file into a buffer from malloc, none of
// it through the engine's allocator. It only decodes; the player's figure also reads the file through the
// file system and mixes (BM_MixOnly is that share).
void BM_LibVorbisFile(benchmark::State& state)
{
    constexpr int64_t kCapacity = 2 * int64_t(kFrames) + 8192;
    // The files are encoded on first use, which must not fall in the timed loop.
    const std::vector<std::string>& files = OggFiles();
    for (auto _ : state) {
        for (const std::string& ogg : files) {
            auto* pcm = static_cast<int16_t*>(std::malloc(sizeof(int16_t) * size_t(kCapacity)));
            int32_t channels = 0;
            int32_t rate = 0;
            benchmark::DoNotOptimize(vyk::DecodeVorbisFile(reinterpret_cast<const uint8_t*>(ogg.data()),
                                                           int32_t(ogg.size()), pcm, kCapacity, &channels, &rate));
            benchmark::DoNotOptimize(pcm);
            std::free(pcm);
        }
    }
    Counters(state);
}
BENCHMARK(BM_LibVorbisFile)->Unit(benchmark::kMillisecond);

// Eight streams of ready PCM through the mixer for as many blocks as the player renders.
bool CopyFill(vyk::MixerStream*, void* buffer, int32_t bytes, void* source)
{
    std::memcpy(buffer, source, size_t(bytes));
    return true;
}

void BM_MixOnly(benchmark::State& state)
{
    vyk::AudioMixer mixer;
    mixer.SetOutput(vyk::AudioOutputKind::Offline);
    mixer.Init(vyk::AudioMixer::kMixRate, kStreams, 0);
    mixer.SetDspUnitActive(mixer.EffectUnit(), true);
    std::vector<int16_t> source(16384, 1000);
    std::vector<int16_t> block(2 * kBlock);
    for (auto _ : state) {
        vyk::MixerStream* streams[kStreams];
        for (int32_t i = 0; i < kStreams; ++i) {
            streams[i] = mixer.CreateStream(CopyFill, 32768, true, kRate, source.data());
            mixer.PlayStream(i, streams[i], nullptr, false);
        }
        for (int32_t b = 0; b < kFrames / kBlock + 1; ++b)
            mixer.RenderBlocks(block.data(), 1);
        for (vyk::MixerStream* stream : streams)
            mixer.CloseStream(stream);
    }
    mixer.Close();
    Counters(state);
}
BENCHMARK(BM_MixOnly)->Unit(benchmark::kMillisecond);

} // namespace
