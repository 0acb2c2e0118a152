// The software mixer against OpenAL Soft on the same work: 48 looping 16-bit mono sources recorded at
// 22050 Hz, resampled to 44100 Hz and mixed into 16-bit stereo, one block of 1024 frames per iteration.
// OpenAL Soft renders through its loopback device (no audio device, no thread), as the mixer renders
// offline. Both use linear interpolation (OpenAL Soft's default resampler, also asked for by name).
//
// Counters: blocks per second of processor time, and core_share, the share of one core that mixing in
// real time (43 blocks a second) costs, as a fraction ("1.6ms" in the table reads 0.0016: 0.16 %).

#include "platform/audio/AudioMixer.h"

// The declarations of OpenAL Soft's own extensions (the loopback device, resampler names).
#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using vyk::AudioMixer;

constexpr int32_t kSources = 48;
constexpr int32_t kSourceRate = 22050;
constexpr int32_t kSourceFrames = kSourceRate;
constexpr int32_t kBlockFrames = AudioMixer::kBlockFrames;
constexpr double kBlockSeconds = double(kBlockFrames) / AudioMixer::kMixRate;

// A second of a different tone for each source, at a quarter of full scale so that the sum rarely clips.
std::vector<int16_t> Tone(int32_t source)
{
    std::vector<int16_t> tone(kSourceFrames);
    const double hz = 110.0 * (1.0 + source * 0.25);
    for (int32_t i = 0; i < kSourceFrames; ++i)
        tone[i] = int16_t(8000.0 * std::sin(2.0 * M_PI * hz * i / kSourceRate));
    return tone;
}

// Pans the sources from left to right.
int32_t SourcePan(int32_t source)
{
    return source * 255 / (kSources - 1);
}

void Counters(benchmark::State& state)
{
    state.counters["blocks/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    // Seconds spent per second of sound mixed.
    state.counters["core_share"] = benchmark::Counter(double(state.iterations()) * kBlockSeconds,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_SoftwareMixer(benchmark::State& state)
{
    AudioMixer mixer;
    mixer.SetOutput(vyk::AudioOutputKind::Offline);
    if (!mixer.Init(AudioMixer::kMixRate, kSources, 0)) {
        state.SkipWithError("the mixer did not open");
        return;
    }
    std::vector<vyk::MixerSample*> samples;
    for (int32_t source = 0; source < kSources; ++source) {
        const std::vector<int16_t> tone = Tone(source);
        vyk::MixerSample* sample = mixer.AllocateSample(kSourceFrames, kSourceRate, 255, SourcePan(source));
        mixer.UploadSample(sample, tone.data(), kSourceFrames * 2);
        mixer.SetLoopMode(sample, true);
        mixer.PlaySample(source, sample, nullptr, false);
        samples.push_back(sample);
    }
    std::vector<int16_t> block(2 * kBlockFrames);
    for (auto _ : state) {
        mixer.RenderBlocks(block.data(), 1);
        benchmark::DoNotOptimize(block.data());
    }
    Counters(state);
    mixer.Close();
    for (vyk::MixerSample* sample : samples)
        mixer.FreeSample(sample);
}
BENCHMARK(BM_SoftwareMixer);

// OpenAL Soft's loopback device with 48 sources; linear: ask for its linear resampler by name (it is
// also its default).
void BM_OpenALSoft(benchmark::State& state, bool linear)
{
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
        state.SkipWithError("OpenAL Soft has no loopback device");
        return;
    }
    ALCdevice* device = alcLoopbackOpenDeviceSOFT(nullptr);
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                                 ALC_FREQUENCY, AudioMixer::kMixRate, ALC_MONO_SOURCES, kSources,
                                 ALC_HRTF_SOFT, ALC_FALSE, 0};
    ALCcontext* context = device ? alcCreateContext(device, attributes) : nullptr;
    if (!context || !alcMakeContextCurrent(context)) {
        state.SkipWithError("OpenAL Soft's loopback device did not open");
        if (device)
            alcCloseDevice(device);
        return;
    }
    ALint resampler = -1;
    if (linear && alIsExtensionPresent("AL_SOFT_source_resampler")) {
        const ALint count = alGetInteger(AL_NUM_RESAMPLERS_SOFT);
        for (ALint i = 0; i < count; ++i)
            if (strcmp(alGetStringiSOFT(AL_RESAMPLER_NAME_SOFT, i), "Linear") == 0)
                resampler = i;
    }
    ALuint buffers[kSources];
    ALuint sources[kSources];
    alGenBuffers(kSources, buffers);
    alGenSources(kSources, sources);
    for (int32_t source = 0; source < kSources; ++source) {
        const std::vector<int16_t> tone = Tone(source);
        alBufferData(buffers[source], AL_FORMAT_MONO16, tone.data(), kSourceFrames * 2, kSourceRate);
        alSourcei(sources[source], AL_BUFFER, ALint(buffers[source]));
        alSourcei(sources[source], AL_LOOPING, AL_TRUE);
        alSourcei(sources[source], AL_SOURCE_RELATIVE, AL_TRUE);
        const float x = float(SourcePan(source)) / 127.5f - 1.0f;
        alSource3f(sources[source], AL_POSITION, x, 0.0f, -std::sqrt(1.0f - x * x));
        if (resampler >= 0)
            alSourcei(sources[source], AL_SOURCE_RESAMPLER_SOFT, resampler);
    }
    alSourcePlayv(kSources, sources);
    if (alGetError() != AL_NO_ERROR)
        state.SkipWithError("OpenAL Soft refused the sources");
    std::vector<int16_t> block(2 * kBlockFrames);
    for (auto _ : state) {
        alcRenderSamplesSOFT(device, block.data(), kBlockFrames);
        benchmark::DoNotOptimize(block.data());
    }
    Counters(state);
    alDeleteSources(kSources, sources);
    alDeleteBuffers(kSources, buffers);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
}
BENCHMARK_CAPTURE(BM_OpenALSoft, default_resampler, false);
BENCHMARK_CAPTURE(BM_OpenALSoft, linear_resampler, true);

} // namespace
