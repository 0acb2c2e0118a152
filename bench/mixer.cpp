// The software mixer against OpenAL Soft on the same work: 48 looping 16-bit mono sources recorded at
// 22050 Hz, resampled to 44100 Hz and mixed into 16-bit stereo, one block of 1024 frames per iteration.
// OpenAL Soft renders through its loopback device (no audio device, no thread), as the mixer renders
// offline. Both use linear interpolation (OpenAL Soft's default resampler, also asked for by name).
//
// The 3-D pair adds what the game's sound does each block: the 48 sources circle the listener at
// distances from 2 to 40 of a 50-unit range and their levels are set again every block, ours by the
// engine's distance law, OpenAL Soft's by its linear clamped distance model (the same straight fall to
// nothing at the range); and a reverb on everything, ours the back end's nine recirculating echo units,
// OpenAL Soft's EFX reverb in one auxiliary slot that every source sends to. The two reverbs are not
// the same sound (theirs is a full reverb, ours nine echoes), so that pair compares what each pays
// for its own, not equal work.
//
// Counters: blocks per second of processor time, and core_share, the share of one core that mixing in
// real time (43 blocks a second) costs, as a fraction ("1.6ms" in the table reads 0.0016: 0.16 %).

#include "platform/audio/AudioMixer.h"
#include "vykSound/backend/SndReverb.h"
#include "vykSound/core/Listener.h"
#include "vykSound/core/SoundLaws.h"

// The declarations of OpenAL Soft's own extensions (the loopback device, resampler names).
#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>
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


constexpr float kRange = 50.0f;

// Where source is at block, in the listener's frame (x ahead, y to the side, z up): circling at its
// own distance and speed.
vyk::Vec3 SourcePlace(int32_t source, int64_t block)
{
    const float distance = 2.0f + 38.0f * float(source) / float(kSources - 1);
    const float angle = float(source) * 0.7f + float(block) * 0.01f * (1.0f + float(source % 5));
    return vyk::Vec3(distance * std::cos(angle), distance * std::sin(angle), 0.5f);
}

void BM_SoftwareMixer3DReverb(benchmark::State& state)
{
    AudioMixer mixer;
    mixer.SetOutput(vyk::AudioOutputKind::Offline);
    if (!mixer.Init(AudioMixer::kMixRate, kSources, 0)) {
        state.SkipWithError("the mixer did not open");
        return;
    }
    SndReverbUnit reverb[kSndReverbUnits];
    SndCreateReverbUnits(mixer, reverb);
    SndEnableReverbUnits(mixer, reverb);
    std::vector<vyk::MixerSample*> samples;
    for (int32_t source = 0; source < kSources; ++source) {
        const std::vector<int16_t> tone = Tone(source);
        vyk::MixerSample* sample = mixer.AllocateSample(kSourceFrames, kSourceRate, 255, 128);
        mixer.UploadSample(sample, tone.data(), kSourceFrames * 2);
        mixer.SetLoopMode(sample, true);
        mixer.PlaySample(source, sample, nullptr, false);
        samples.push_back(sample);
    }
    vyk::Listener listener;
    vyk::Audibility audibility;
    audibility.listener = &listener;
    audibility.maxDistance = kRange;
    std::vector<int16_t> block(2 * kBlockFrames);
    int64_t blocks = 0;
    for (auto _ : state) {
        for (int32_t source = 0; source < kSources; ++source) {
            audibility.position = SourcePlace(source, blocks);
            audibility.distance = audibility.position.Length();
            const vyk::StereoLevels levels = vyk::DistanceLaw(1.0f, audibility);
            mixer.SetLevels(source, int32_t(levels.left * 255.0f), int32_t(levels.right * 255.0f));
        }
        mixer.RenderBlocks(block.data(), 1);
        benchmark::DoNotOptimize(block.data());
        ++blocks;
    }
    Counters(state);
    SndFreeReverbUnits(mixer, reverb);
    mixer.Close();
    for (vyk::MixerSample* sample : samples)
        mixer.FreeSample(sample);
}
BENCHMARK(BM_SoftwareMixer3DReverb);

void BM_OpenALSoft3DReverb(benchmark::State& state)
{
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
        state.SkipWithError("OpenAL Soft has no loopback device");
        return;
    }
    ALCdevice* device = alcLoopbackOpenDeviceSOFT(nullptr);
    if (device && !alcIsExtensionPresent(device, "ALC_EXT_EFX")) {
        state.SkipWithError("OpenAL Soft has no effects extension");
        alcCloseDevice(device);
        return;
    }
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                                 ALC_FREQUENCY, AudioMixer::kMixRate, ALC_MONO_SOURCES, kSources,
                                 ALC_HRTF_SOFT, ALC_FALSE, ALC_MAX_AUXILIARY_SENDS, 1, 0};
    ALCcontext* context = device ? alcCreateContext(device, attributes) : nullptr;
    if (!context || !alcMakeContextCurrent(context)) {
        state.SkipWithError("OpenAL Soft's loopback device did not open");
        if (device)
            alcCloseDevice(device);
        return;
    }
    alDistanceModel(AL_LINEAR_DISTANCE_CLAMPED);
    ALuint effect = 0, slot = 0;
    alGenEffects(1, &effect);
    alEffecti(effect, AL_EFFECT_TYPE, AL_EFFECT_REVERB);
    alGenAuxiliaryEffectSlots(1, &slot);
    alAuxiliaryEffectSloti(slot, AL_EFFECTSLOT_EFFECT, ALint(effect));
    ALuint buffers[kSources];
    ALuint sources[kSources];
    alGenBuffers(kSources, buffers);
    alGenSources(kSources, sources);
    for (int32_t source = 0; source < kSources; ++source) {
        const std::vector<int16_t> tone = Tone(source);
        alBufferData(buffers[source], AL_FORMAT_MONO16, tone.data(), kSourceFrames * 2, kSourceRate);
        alSourcei(sources[source], AL_BUFFER, ALint(buffers[source]));
        alSourcei(sources[source], AL_LOOPING, AL_TRUE);
        alSourcef(sources[source], AL_REFERENCE_DISTANCE, 0.001f);
        alSourcef(sources[source], AL_MAX_DISTANCE, kRange);
        alSource3i(sources[source], AL_AUXILIARY_SEND_FILTER, ALint(slot), 0, AL_FILTER_NULL);
    }
    alSourcePlayv(kSources, sources);
    if (alGetError() != AL_NO_ERROR)
        state.SkipWithError("OpenAL Soft refused the sources or the reverb");
    std::vector<int16_t> block(2 * kBlockFrames);
    int64_t blocks = 0;
    for (auto _ : state) {
        // OpenAL's listener looks down -z with +x to its right and +y up.
        for (int32_t source = 0; source < kSources; ++source) {
            const vyk::Vec3 place = SourcePlace(source, blocks);
            alSource3f(sources[source], AL_POSITION, place.y, place.z, -place.x);
        }
        alcRenderSamplesSOFT(device, block.data(), kBlockFrames);
        benchmark::DoNotOptimize(block.data());
        ++blocks;
    }
    Counters(state);
    alDeleteSources(kSources, sources);
    alDeleteBuffers(kSources, buffers);
    alDeleteAuxiliaryEffectSlots(1, &slot);
    alDeleteEffects(1, &effect);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
}
BENCHMARK(BM_OpenALSoft3DReverb);

} // namespace
