#include "vykSound/backend/Snd.h"

#include "platform/audio/AudioMixer.h"
#include "vykSound/backend/SndReverb.h"
#include "vykSys/chars/FormattedText.h"
#include "vykSys/debug/DebugTextDevice.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/memory/Allocator.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {

using vyk::AudioMixer;

struct Voice {
    // Set by SND_Start, cleared when the voice is taken by stealing.
    bool started = false;
    bool external = false;
    bool inUse = false;
    int32_t reverbSend = 0;
    int32_t priority = 0;
    SndVoiceCallback callback = nullptr;
    void* data = nullptr;
    // Hz as set, before the frequency scale.
    int32_t frequency = 0;
    SndSample* sample = nullptr;
    bool playing = false;
    bool looping = false;
    // (left + right) / 65536.
    float volume = 0.0f;
    // right / (left + right); 0.5 when both are 0.
    float pan = 0.0f;
    // left / 32768 and right / 32768.
    float leftLevel = 0.0f;
    float rightLevel = 0.0f;
};

constexpr int32_t kDryUnitPriority = 400;
constexpr int32_t kSampleFrequency = 22100;
constexpr int32_t kRegisterStart = 32767;
constexpr int32_t kTextSize = 256;

} // namespace

struct SndBackend::State {
    // First, so that it goes last: the units below run on it until it is closed.
    AudioMixer mixer;
    Voice voices[kSndVoices];
    SndReverbUnit reverbUnits[kSndReverbUnits];
    vyk::DspUnit* musicTickUnit = nullptr;
    vyk::DspUnit* dryUnit = nullptr;
    float frequencyScale = 1.0f;
    bool pausedAll = false;
    int32_t hardwareVoices = 0;
    int32_t softwareVoices = 0;
    int32_t registers[2] = {kRegisterStart, kRegisterStart};
    SndTickCallback tick = nullptr;
    int32_t uploadedBytes = 0;
    int32_t debugTextX = 0;
    int32_t debugTextY = 0;
    std::recursive_mutex lock;
};

SndBackend::SndBackend() : m_state(new (vyk::AllocKind::VykSound) State) {}

SndBackend::SndBackend(vyk::AudioOutputKind output) : SndBackend()
{
    m_state->mixer.SetOutput(output);
}

vyk::AudioMixer& SndBackend::Mixer()
{
    return m_state->mixer;
}

const SndReverbUnit& SndBackend::ReverbUnit(int32_t index) const
{
    return m_state->reverbUnits[index];
}

namespace {

using State = SndBackend::State;
using Locked = SndScopedLock;

// The back end's state; null while there is no back end.
State* Backend()
{
    SndBackend* backend = SndBackend::Instance();
    return backend ? &backend->Get() : nullptr;
}

// Only while there is a back end.
AudioMixer& Mixer()
{
    return Backend()->mixer;
}

Voice* VoiceAt(int32_t voice)
{
    State* state = Backend();
    return state && voice >= 0 && voice < kSndVoices ? &state->voices[voice] : nullptr;
}

// Truncates toward zero like a C cast, but a value beyond the int range (or not a number) gives the
// nearest end (or 0) instead of undefined behaviour.
int32_t Truncate(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return int32_t(value);
}

int32_t ScaledFrequency(const Voice& voice)
{
    return Truncate(double(voice.frequency) * double(Backend()->frequencyScale));
}

bool OutsidePlayableRange(double hz)
{
    return hz > kSndMaxFrequency || hz < kSndMinFrequency;
}

void TakeVoice(Voice& taken, int32_t priority, SndVoiceCallback callback)
{
    taken.inUse = true;
    taken.priority = priority;
    taken.callback = callback;
    taken.data = nullptr;
    taken.reverbSend = 0;
}

// The plain fields: no logic, but the lock all the same, since the mixer thread writes them too.
template <typename Field>
void SetField(int32_t voice, Field Voice::*field, Field value)
{
    Locked lock;
    if (Voice* state = VoiceAt(voice))
        state->*field = value;
}

template <typename Field>
Field GetField(int32_t voice, Field Voice::*field)
{
    Locked lock;
    const Voice* state = VoiceAt(voice);
    return state ? state->*field : Field();
}

// Frees the units SND_INIT made and closes the mixer.
void CloseMixer(State& state)
{
    AudioMixer& mixer = state.mixer;
    vyk::DspUnit* tickUnit = nullptr;
    vyk::DspUnit* dryUnit = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(state.lock);
        tickUnit = state.musicTickUnit;
        dryUnit = state.dryUnit;
        state.musicTickUnit = nullptr;
        state.dryUnit = nullptr;
        state.tick = nullptr;
    }
    // Not under the lock: freeing a unit waits for its callback, which may be waiting for the lock.
    mixer.FreeDspUnit(tickUnit);
    SndFreeReverbUnits(mixer, state.reverbUnits);
    mixer.FreeDspUnit(dryUnit);
    mixer.Close();
}

// Under the lock and with a back end: change(state), then each(voice, state) for every voice.
template <class Change, class Each>
void ChangeEveryVoice(Change change, Each each)
{
    Locked lock;
    State* state = Backend();
    if (!state)
        return;
    change(*state);
    for (int32_t voice = 0; voice < kSndVoices; ++voice)
        each(voice, *state);
}

void ApplyLevels(int32_t voice, const Voice& state)
{
    Mixer().SetLevels(voice, Truncate(state.leftLevel * 255.0), Truncate(state.rightLevel * 255.0));
}

} // namespace

// A back end ended while its units still run on the mixer closes the mixer first: their callbacks work
// on this state.
SndBackend::~SndBackend()
{
    if (m_state->dryUnit)
        CloseMixer(*m_state);
}

void SND_Lock()
{
    if (State* state = Backend())
        state->lock.lock();
}

void SND_Unlock()
{
    if (State* state = Backend())
        state->lock.unlock();
}

void SND_INIT()
{
    SND_Printf("SND_INIT\n");
    if (!Backend()) {
        DebugPrint("SND_INIT: there is no back end to start\n");
        return;
    }
    SND_SetMusicTickUnit(nullptr);
    // The mixer is opened and closed without the lock: closing waits for the mixer thread, which may
    // be waiting for the lock in a unit's callback.
    AudioMixer& mixer = Mixer();
    // The first opening, with a bank's channels, finds whether the output opens at all; its device is
    // kept for the second. The mixer mixes every voice in software, so there are no hardware voices to
    // count.
    bool opened = mixer.Init(AudioMixer::kMixRate, kSndBankVoices, 0);
    if (opened) {
        mixer.CloseForReopen();
        opened = mixer.Init(AudioMixer::kMixRate, kSndVoices, 0);
    }
    if (!opened) {
        // No audio device: the silent output mixes all the same, so that sounds run and end in time.
        DebugPrint("SND_INIT: there is no audio device to play on; the game runs without sound\n");
        mixer.SetOutput(vyk::AudioOutputKind::Silent);
        mixer.Init(AudioMixer::kMixRate, kSndVoices, 0);
    }
    mixer.SetEffectMasterVolume(255);
    {
        Locked lock;
        State& state = *Backend();
        state.hardwareVoices = 0;
        state.softwareVoices = kSndVoices;
        SND_Printf("SND Voices: %d hardware. %d software\n", state.hardwareVoices, state.softwareVoices);
        state.uploadedBytes = 0;
        for (Voice& voice : state.voices) {
            const Voice kept = voice;
            voice = Voice();
            voice.started = kept.started;
            voice.reverbSend = kept.reverbSend;
            voice.callback = kept.callback;
        }
    }
    SndCreateReverbUnits(mixer, Backend()->reverbUnits);
    vyk::DspUnit* dryUnit = mixer.CreateDspUnit(nullptr, kDryUnitPriority, nullptr);
    mixer.SetDspUnitActive(dryUnit, true);
    Locked lock;
    Backend()->dryUnit = dryUnit;
}

void SND_Shutdown()
{
    if (State* state = Backend())
        CloseMixer(*state);
}

bool SND_SetWindow(void* window)
{
    State* state = Backend();
    return state && state->mixer.SetWindow(window);
}

AudioMixer* SND_GetMixer()
{
    State* state = Backend();
    return state ? &state->mixer : nullptr;
}

int32_t SND_AllocVoice(int32_t bank, int32_t priority, SndVoiceCallback callback)
{
    Locked lock;
    State* state = Backend();
    if (!state || bank < -1 || bank > 1)
        return -1;
    Voice* voices = state->voices;
    const int32_t first = bank == 1 ? kSndBankVoices : 0;
    const int32_t end = bank == 0 ? kSndBankVoices : kSndVoices;
    for (int32_t voice = first; voice < end; ++voice) {
        if (!voices[voice].inUse) {
            TakeVoice(voices[voice], priority, callback);
            return voice;
        }
    }
    // Steal from the same owner only: the lowest priority not above the request, the later on a tie.
    int32_t chosen = -1;
    for (int32_t voice = first; voice < end; ++voice) {
        const Voice& candidate = voices[voice];
        if (candidate.callback != callback || candidate.priority > priority)
            continue;
        if (chosen < 0 || candidate.priority <= voices[chosen].priority)
            chosen = voice;
    }
    if (chosen < 0)
        return -1;
    // Released whether it plays or not, so that its owner always hears that the voice is gone.
    SND_ReleaseVoice(chosen);
    TakeVoice(voices[chosen], priority, callback);
    voices[chosen].started = false;
    return chosen;
}

void SND_ReleaseVoice(int32_t voice)
{
    Locked lock;
    Voice* state = VoiceAt(voice);
    if (!state)
        return;
    SND_Stop(voice);
    state->inUse = false;
    // Cleared before the call, so that an owner taking a voice from its callback keeps its own.
    const SndVoiceCallback callback = state->callback;
    state->callback = nullptr;
    if (callback)
        callback(voice);
}

void SND_Start(int32_t voice)
{
    Locked lock;
    Voice* state = VoiceAt(voice);
    if (!state || state->playing)
        return;
    if (!state->inUse) {
        SND_Printf("SND_Start on not allocated channel!\n");
        return;
    }
    const int32_t frequency = ScaledFrequency(*state);
    if (OutsidePlayableRange(frequency) || !state->sample) {
        SND_ReleaseVoice(voice);
        return;
    }
    if (!state->sample->librarySample)
        return;
    state->playing = true;
    state->started = true;
    AudioMixer& mixer = Mixer();
    // Only the effect unit runs before the reverb units, so only its voices can be heard through them.
    vyk::DspUnit* unit = voice < kSndBankVoices && state->reverbSend >= 128 ? mixer.EffectUnit() : Backend()->dryUnit;
    mixer.PlaySample(voice, state->sample->librarySample, unit, true);
    mixer.SetFrequency(voice, frequency);
    SND_ApplyVolumePan(voice);
    mixer.SetPaused(voice, false);
}

void SND_Stop(int32_t voice)
{
    Locked lock;
    Voice* state = VoiceAt(voice);
    if (!state || !state->playing)
        return;
    state->playing = false;
    if (state->external)
        state->external = false;
    else
        Mixer().StopChannel(voice);
    SND_ReleaseVoice(voice);
}

void SND_SetFrequency(int32_t voice, float hz)
{
    Locked lock;
    Voice* state = VoiceAt(voice);
    if (!state)
        return;
    if (state->playing && OutsidePlayableRange(hz)) {
        SND_Stop(voice);
        return;
    }
    if (state->playing)
        Mixer().SetFrequency(voice, Truncate(double(hz) * double(Backend()->frequencyScale)));
    state->frequency = Truncate(hz);
}

int32_t SND_GetFrequency(int32_t voice)
{
    return GetField(voice, &Voice::frequency);
}

void SND_SetVolumePan(int32_t voice, int32_t left, int32_t right)
{
    Locked lock;
    Voice* state = VoiceAt(voice);
    if (!state)
        return;
    const int32_t sum = left + right;
    state->volume = float(sum) / 65536.0f;
    state->pan = sum == 0 ? 0.5f : float(right) / float(sum);
    state->leftLevel = float(left) / 32768.0f;
    state->rightLevel = float(right) / 32768.0f;
    SND_ApplyVolumePan(voice);
}

void SND_ApplyVolumePan(int32_t voice)
{
    Locked lock;
    const Voice* state = VoiceAt(voice);
    if (!state)
        return;
    AudioMixer& mixer = Mixer();
    mixer.SetPan(voice, Truncate(state->pan * 255.0));
    mixer.SetVolume(voice, Truncate(state->volume * 255.0));
    ApplyLevels(voice, *state);
}

void SND_GetLevels(int32_t voice, float* left, float* right)
{
    Locked lock;
    const Voice* state = VoiceAt(voice);
    *left = state ? state->leftLevel : 0.0f;
    *right = state ? state->rightLevel : 0.0f;
}

void SND_SetVoiceSample(int32_t voice, SndSample* sample)
{
    SetField(voice, &Voice::sample, sample);
}

SndSample* SND_GetVoiceSample(int32_t voice)
{
    return GetField(voice, &Voice::sample);
}

void SND_SetVoiceData(int32_t voice, void* data)
{
    SetField(voice, &Voice::data, data);
}

void* SND_GetVoiceData(int32_t voice)
{
    return GetField(voice, &Voice::data);
}

void SND_SetReverbSend(int32_t voice, int32_t send)
{
    SetField(voice, &Voice::reverbSend, send);
}

void SND_SetPriority(int32_t voice, int32_t priority)
{
    SetField(voice, &Voice::priority, priority);
}

void SND_SetLooping(int32_t voice, bool looping)
{
    SetField(voice, &Voice::looping, looping);
}

bool SND_IsPlaying(int32_t voice)
{
    return GetField(voice, &Voice::playing);
}

void SND_MarkExternal(int32_t voice)
{
    Locked lock;
    if (Voice* state = VoiceAt(voice)) {
        state->external = true;
        state->playing = true;
    }
}

void SND_Silence(int32_t voice)
{
    Locked lock;
    if (!VoiceAt(voice))
        return;
    Mixer().SetFrequency(voice, 1);
    Mixer().SetVolume(voice, 0);
}

void SND_Restore(int32_t voice)
{
    Locked lock;
    const Voice* state = VoiceAt(voice);
    if (!state)
        return;
    Mixer().SetFrequency(voice, ScaledFrequency(*state));
    Mixer().SetVolume(voice, Truncate(state->volume * 255.0));
    ApplyLevels(voice, *state);
}

void SND_PauseAll()
{
    ChangeEveryVoice([](State& state) { state.pausedAll = true; }, [](int32_t voice, State&) { SND_Silence(voice); });
}

void SND_ResumeAll()
{
    ChangeEveryVoice([](State& state) { state.pausedAll = false; }, [](int32_t voice, State&) { SND_Restore(voice); });
}

bool SND_IsPausedAll()
{
    Locked lock;
    const State* state = Backend();
    return state && state->pausedAll;
}

void SND_SetFrequencyScale(float scale)
{
    ChangeEveryVoice([scale](State& state) { state.frequencyScale = scale; },
                     [](int32_t voice, State& state) {
                         state.mixer.SetFrequency(voice, ScaledFrequency(state.voices[voice]));
                     });
}

float SND_GetFrequencyScale()
{
    Locked lock;
    const State* state = Backend();
    return state ? state->frequencyScale : 1.0f;
}

void SND_Update(float dt)
{
    Locked lock;
    State* state = Backend();
    if (!state)
        return;
    if (state->tick)
        state->tick(dt);
    AudioMixer& mixer = Mixer();
    for (int32_t voice = 0; voice < kSndVoices; ++voice)
        if (state->voices[voice].playing && !mixer.IsPlaying(voice))
            SND_Stop(voice);
}

void SND_SetTickCallback(SndTickCallback callback)
{
    Locked lock;
    if (State* state = Backend())
        state->tick = callback;
}

void SND_SetMusicTickUnit(vyk::DspUnit* unit)
{
    Locked lock;
    if (State* state = Backend())
        state->musicTickUnit = unit;
}

vyk::DspUnit* SND_GetMusicTickUnit()
{
    Locked lock;
    const State* state = Backend();
    return state ? state->musicTickUnit : nullptr;
}

vyk::DspUnit* SND_GetDryUnit()
{
    Locked lock;
    const State* state = Backend();
    return state ? state->dryUnit : nullptr;
}

SndSample* SND_UploadSample(const void* data, int32_t bytes, int32_t loopStart, int32_t loopEnd)
{
    Locked lock;
    State* state = Backend();
    if (!state)
        return nullptr;
    SndSample* record = new (vyk::AllocKind::VykSound) SndSample;
    if (!record)
        return nullptr;
    record->bytes = bytes;
    record->loopStart = loopStart;
    record->loopEnd = loopEnd;
    AudioMixer& mixer = Mixer();
    record->librarySample = mixer.AllocateSample(bytes / 2, kSampleFrequency, 255, 128);
    if (record->librarySample) {
        mixer.SetLoopPoints(record->librarySample, loopStart, loopEnd - 1);
        mixer.SetLoopMode(record->librarySample, loopStart != 0 || loopEnd != 0);
    }
    if (!record->librarySample || !mixer.UploadSample(record->librarySample, data, bytes)) {
        SND_Printf("Failed to upload sample!");
        mixer.FreeSample(record->librarySample);
        delete record;
        return nullptr;
    }
    state->uploadedBytes += bytes;
    return record;
}

void SND_FreeSample(SndSample* sample)
{
    Locked lock;
    if (!sample) {
        SND_Printf("NULL pointer passed to SND_FreeSample\n");
        return;
    }
    // A voice must not keep a sample that is gone; a voice playing it ends at the next update.
    if (State* state = Backend()) {
        for (Voice& voice : state->voices)
            if (voice.sample == sample)
                voice.sample = nullptr;
        state->uploadedBytes -= sample->bytes;
        state->mixer.FreeSample(sample->librarySample);
    } else {
        AudioMixer::FreeOrphanSample(sample->librarySample);
    }
    delete sample;
}

void SND_SampleHint(SndSample*, int32_t) {}

int32_t SND_GetUploadedBytes()
{
    Locked lock;
    const State* state = Backend();
    return state ? state->uploadedBytes : 0;
}

void SND_SetRegister(int32_t index, int32_t value)
{
    Locked lock;
    State* state = Backend();
    if (state && (index == 0 || index == 1))
        state->registers[index] = value;
}

int32_t SND_GetRegister(int32_t index)
{
    Locked lock;
    const State* state = Backend();
    return state && (index == 0 || index == 1) ? state->registers[index] : 0;
}

void SND_SetAuxRegister(int32_t, int32_t) {}

void SND_EnableReverb()
{
    if (State* state = Backend())
        SndEnableReverbUnits(state->mixer, state->reverbUnits);
}

int32_t SND_GetHardwareVoices()
{
    Locked lock;
    const State* state = Backend();
    return state ? state->hardwareVoices : 0;
}

int32_t SND_GetSoftwareVoices()
{
    Locked lock;
    const State* state = Backend();
    return state ? state->softwareVoices : 0;
}

void* SND_Alloc(int32_t bytes)
{
    return bytes < 0 ? nullptr : vyk::Alloc(size_t(bytes), vyk::AllocKind::VykSound);
}

void SND_Free(void* block)
{
    vyk::Free(block);
}

void SND_SetDebugTextPos(int32_t x, int32_t y)
{
    Locked lock;
    if (State* state = Backend()) {
        state->debugTextX = x;
        state->debugTextY = y;
    }
}

void SND_DebugText(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const vyk::FormattedText<kTextSize> text(format, args);
    va_end(args);
    vyk::DebugTextDevice* device = vyk::DebugTextDevice::Current();
    const State* state = Backend();
    if (!device || !state)
        return;
    Locked lock;
    // The debug grid is 1280 by 960 pixels from the top-left corner.
    device->PrintAt(float(state->debugTextX) * 0.0015625f - 1.0f, 1.0f - float(state->debugTextY) * 0.0020833334f,
                    "%s", text.CText());
}

void SND_Printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const vyk::FormattedText<kTextSize> text(format, args);
    va_end(args);
    DebugTrace("%s", text.CText());
}
