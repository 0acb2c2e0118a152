// A frame of the game's sound beside OpenAL Soft's: 48 looping positional effects (every voice the back end
// has) placed around the listener at distances from 2 to 40 of a 50-unit range, the listener turning and
// walking a little every frame; one iteration is the sound manager's Update (the effect type's look at its
// instances, their levels by the distance law, the voices' frame) and one block of 1024 frames mixed. The
// peer is OpenAL Soft's loopback device with as many sources under its linear clamped distance model (the
// same straight fall to nothing at the range): the listener moved, one block rendered. Neither side has
// reverb. Both sides are checked to make sound before anything is timed.
//
// Counters: sources, and voices (the instances holding a voice of the back end, or OpenAL's playing
// sources).

#include "platform/audio/AudioMixer.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykFile/resource/StreamManager.h"
#include "vykSound/backend/Snd.h"
#include "vykSound/core/Listener.h"
#include "vykSound/core/Sound.h"
#include "vykSound/core/SoundManager.h"
#include "vykSound/effect/SoundEffect.h"
#include "vykSound/effect/SoundEffectType.h"
#include "vykSound/music/MusicState.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/text/String.h"
#include "vykSys/text/SymbolManager.h"

#include "vykFile/tests/MemoryFiles.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using vyk::AudioMixer;

constexpr int32_t kSources = kSndVoices;
constexpr int32_t kSourceRate = 22050;
constexpr int32_t kSourceFrames = kSourceRate;
constexpr int32_t kBlockFrames = AudioMixer::kBlockFrames;
constexpr float kRange = 50.0f;

// A second of a tone at a quarter of full scale, so that the sum rarely clips.
std::vector<int16_t> Tone()
{
    std::vector<int16_t> tone(kSourceFrames);
    for (int32_t i = 0; i < kSourceFrames; ++i)
        tone[size_t(i)] = int16_t(8000.0 * std::sin(2.0 * M_PI * 220.0 * i / kSourceRate));
    return tone;
}

// Where source stands: around the origin at its own distance.
vyk::Vec3 SourcePlace(int32_t source)
{
    const float distance = 2.0f + 38.0f * float(source) / float(kSources - 1);
    const float angle = float(source) * 0.7f;
    return vyk::Vec3(distance * std::cos(angle), distance * std::sin(angle), 0.5f);
}

// The listener at frame: turning and walking a small circle, x ahead, y to the side, z up.
struct ListenerPose {
    vyk::Vec3 position;
    float heading;
};

ListenerPose ListenerAt(int64_t frame)
{
    const float t = float(frame % 3600) / 60.0f;
    return {vyk::Vec3(2.0f * std::cos(t * 0.5f), 2.0f * std::sin(t * 0.5f), 0.0f), t};
}

// The sample file the resource manager reads: rate, loop start and end, then the 16-bit values.
std::string SampleFile(const std::vector<int16_t>& values)
{
    std::string bytes;
    for (uint32_t word : {uint32_t(kSourceRate), 0u, uint32_t(values.size())})
        for (int shift = 0; shift < 32; shift += 8)
            bytes += char((word >> shift) & 0xFF);
    bytes.append(reinterpret_cast<const char*>(values.data()), values.size() * 2);
    return bytes;
}

bool Audible(const std::vector<int16_t>& block)
{
    for (int16_t value : block)
        if (value != 0)
            return true;
    return false;
}

void SoundManagerUpdate(benchmark::State& state)
{
    vyk::SymbolManager::Create();
    vyk::StreamManager::Create();
    vyk::ResourceManager* resources = vyk::CreateResourceManager("/data/");
    resources->SetLoadOverrideFile(false);
    {
        ScopedMemoryFileSystem files;
        const auto file = [&](vyk::ResourceType type, const char* name) -> std::string& {
            return files.backEnd->files[resources->ResolvePath(type, vyk::String::FromText(name)).CText()];
        };
        file(vyk::kResourceSample, "tone") = SampleFile(Tone());
        file(vyk::kResourceSound, "hum") =
            "KeywordTable { string type = effect; string wave = \"Tone\"; float maxdist = 50; }";
        SndBackend::Create(vyk::AudioOutputKind::Offline);
        MusicTables::Create();
        vyk::SoundManager* manager = vyk::SoundManager::Create(nullptr);
        {
            vyk::Listener listener;
            vyk::RefCountPtr<vyk::Sound> hum = manager->GetSound(vyk::Symbol::FromText("hum"));
            if (!hum) {
                state.SkipWithError("the sound did not load");
            } else {
                for (int32_t source = 0; source < kSources; ++source)
                    hum->PlayAt(SourcePlace(source), 1.0f);
                std::vector<int16_t> block(2 * kBlockFrames);
                int64_t frame = 0;
                const auto step = [&] {
                    const ListenerPose pose = ListenerAt(frame++);
                    vyk::Matrix world;
                    world.SetIdentity();
                    world.RotateZSinCos(std::sin(pose.heading), std::cos(pose.heading));
                    world.SetTranslation(pose.position);
                    listener.SetTransform(world);
                    manager->Update();
                    SND_GetMixer()->RenderBlocks(block.data(), 1);
                };
                step();
                if (!Audible(block))
                    state.SkipWithError("the effects make no sound");
                for (auto _ : state) {
                    step();
                    benchmark::DoNotOptimize(block.data());
                }
                int32_t voices = 0;
                for (vyk::SoundEffectInst* instance : vyk::SoundEffectType::Instance()->Playing())
                    voices += instance->Voice() >= 0;
                state.counters["voices"] = voices;
            }
            manager->StopAll();
        }
        vyk::SoundManager::Destroy();
        MusicTables::Destroy();
        SndBackend::Destroy();
    }
    vyk::DestroyResourceManager();
    vyk::StreamManager::Destroy();
    vyk::SymbolManager::Shutdown();
    state.counters["sources"] = kSources;
}
BENCHMARK(SoundManagerUpdate);

void OpenALSoftFrame(benchmark::State& state)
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
    alDistanceModel(AL_LINEAR_DISTANCE_CLAMPED);
    const std::vector<int16_t> tone = Tone();
    ALuint buffer = 0;
    ALuint sources[kSources];
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO16, tone.data(), kSourceFrames * 2, kSourceRate);
    alGenSources(kSources, sources);
    for (int32_t source = 0; source < kSources; ++source) {
        // OpenAL looks down -z with +x to its right and +y up: the game's x ahead is -z, its y to the
        // side is x, its z up is y.
        const vyk::Vec3 place = SourcePlace(source);
        alSourcei(sources[source], AL_BUFFER, ALint(buffer));
        alSourcei(sources[source], AL_LOOPING, AL_TRUE);
        alSourcef(sources[source], AL_REFERENCE_DISTANCE, 0.001f);
        alSourcef(sources[source], AL_MAX_DISTANCE, kRange);
        alSource3f(sources[source], AL_POSITION, place.y, place.z, -place.x);
    }
    alSourcePlayv(kSources, sources);
    if (alGetError() != AL_NO_ERROR)
        state.SkipWithError("OpenAL Soft refused the sources");
    std::vector<int16_t> block(2 * kBlockFrames);
    int64_t frame = 0;
    const auto step = [&] {
        const ListenerPose pose = ListenerAt(frame++);
        alListener3f(AL_POSITION, pose.position.y, pose.position.z, -pose.position.x);
        const float at[6] = {std::sin(pose.heading), 0.0f, -std::cos(pose.heading), 0.0f, 1.0f, 0.0f};
        alListenerfv(AL_ORIENTATION, at);
        alcRenderSamplesSOFT(device, block.data(), kBlockFrames);
    };
    step();
    if (!Audible(block))
        state.SkipWithError("OpenAL Soft's sources make no sound");
    for (auto _ : state) {
        step();
        benchmark::DoNotOptimize(block.data());
    }
    int32_t playing = 0;
    for (ALuint source : sources) {
        ALint sourceState = 0;
        alGetSourcei(source, AL_SOURCE_STATE, &sourceState);
        playing += sourceState == AL_PLAYING;
    }
    state.counters["voices"] = playing;
    state.counters["sources"] = kSources;
    alDeleteSources(kSources, sources);
    alDeleteBuffers(1, &buffer);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
}
BENCHMARK(OpenALSoftFrame);

} // namespace
