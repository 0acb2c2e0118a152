#pragma once

// The voice back end: the layer between the sound classes and the mixer. It owns 48 voices (voice n
// plays on mixer channel n; voices 0..23 are bank 0, 24..47 bank 1), hands them out by priority, starts
// and stops them, keeps each voice's frequency, volume, pan and levels and pushes them to the mixer,
// uploads samples, and builds the reverb units.
//
// The music synthesizer drives voices from the mixer thread, so every call here takes the back end's
// re-entrant lock (SND_Lock); the callers' callbacks run under it.

#include "vykSys/memory/Service.h"

#include <cstdint>
#include <memory>

namespace vyk {
class AudioMixer;
enum class AudioOutputKind : int32_t;
struct DspUnit;
struct MixerSample;
} // namespace vyk

constexpr int32_t kSndVoices = 48;
constexpr int32_t kSndBankVoices = 24;
// Frequencies (Hz) a voice plays at; outside them it is stopped or released instead.
constexpr int32_t kSndMinFrequency = 500;
constexpr int32_t kSndMaxFrequency = 1000000;

// Called with the voice number when the voice is released; a voice can only be taken from another
// request with the same callback.
using SndVoiceCallback = void (*)(int32_t voice);
// Called first by SND_Update with the frame time in seconds.
using SndTickCallback = void (*)(float dt);

// An uploaded sample: its size, its loop points (both 0: plays once; else loops from loopStart to
// loopEnd - 1) and the mixer's sample.
struct SndSample {
    int32_t bytes = 0;
    int32_t loopStart = 0;
    int32_t loopEnd = 0;
    vyk::MixerSample* librarySample = nullptr;
};

struct SndReverbUnit;

// The back end's state: the mixer, the voices, the reverb, dry and music tick units, the frequency scale,
// the registers and the lock. It outlives SND_INIT and SND_Shutdown, which open and close the mixer over it:
// a voice's owner, its reverb send and its start flag stay through them. Without it every call does
// nothing, and reads give 0 (a frequency scale of 1).
class SndBackend : public vyk::Service<SndBackend, vyk::AllocKind::VykSound, "SndBackend"> {
public:
    struct State;

    // The mixer SND_INIT opens sends its blocks to the output of that kind.
    explicit SndBackend(vyk::AudioOutputKind output);
    SndBackend();
    ~SndBackend();
    SndBackend(const SndBackend&) = delete;
    SndBackend& operator=(const SndBackend&) = delete;

    State& Get() { return *m_state; }
    // The mixer the voices play on, which the back end owns.
    vyk::AudioMixer& Mixer();
    // One of the nine reverb units, as SND_INIT made it.
    const SndReverbUnit& ReverbUnit(int32_t index) const;

private:
    std::unique_ptr<State> m_state;
};

// Start and end: SND_INIT opens the mixer (the audio device, or the silent output when there is none)
// and builds the reverb and dry units; SND_Shutdown frees them and closes the mixer.
void SND_INIT();
void SND_Shutdown();
bool SND_SetWindow(void* window);
// The back end's mixer; null while there is no back end.
vyk::AudioMixer* SND_GetMixer();

// Voices. bank -1 is any voice.
int32_t SND_AllocVoice(int32_t bank, int32_t priority, SndVoiceCallback callback);
void SND_ReleaseVoice(int32_t voice);
void SND_Start(int32_t voice);
void SND_Stop(int32_t voice);
void SND_SetFrequency(int32_t voice, float hz);
int32_t SND_GetFrequency(int32_t voice);
// left and right on a 0..32767 scale.
void SND_SetVolumePan(int32_t voice, int32_t left, int32_t right);
void SND_ApplyVolumePan(int32_t voice);
void SND_GetLevels(int32_t voice, float* left, float* right);
void SND_SetVoiceSample(int32_t voice, SndSample* sample);
SndSample* SND_GetVoiceSample(int32_t voice);
void SND_SetVoiceData(int32_t voice, void* data);
void* SND_GetVoiceData(int32_t voice);
// 0..255; voices of bank 0 sent at 128 or more play through the reverb.
void SND_SetReverbSend(int32_t voice, int32_t send);
void SND_SetPriority(int32_t voice, int32_t priority);
void SND_SetLooping(int32_t voice, bool looping);
bool SND_IsPlaying(int32_t voice);
// For a voice whose channel a stream plays: the stream player stops the channel itself.
void SND_MarkExternal(int32_t voice);
// Silence: the mixer channel at 1 Hz and volume 0. Restore: the voice's own frequency, volume and
// levels back on the channel.
void SND_Silence(int32_t voice);
void SND_Restore(int32_t voice);
void SND_PauseAll();
void SND_ResumeAll();
bool SND_IsPausedAll();
void SND_SetFrequencyScale(float scale);
float SND_GetFrequencyScale();
// Once per frame: the tick callback, then every voice whose channel has stopped by itself is stopped
// (its owner hears of it through its callback).
void SND_Update(float dt);
void SND_SetTickCallback(SndTickCallback callback);

// The music tick unit that the sound manager makes on the mixer; SND_Shutdown frees it when it is still
// there.
void SND_SetMusicTickUnit(vyk::DspUnit* unit);
vyk::DspUnit* SND_GetMusicTickUnit();
// The unit of the voices that play without reverb; streams play through it.
vyk::DspUnit* SND_GetDryUnit();

// Samples: 16-bit mono data of bytes bytes. Null, with nothing kept, when the record, the mixer's
// sample or the upload fails.
SndSample* SND_UploadSample(const void* data, int32_t bytes, int32_t loopStart, int32_t loopEnd);
void SND_FreeSample(SndSample* sample);
void SND_SampleHint(SndSample* sample, int32_t value);
// Bytes of all uploaded samples.
int32_t SND_GetUploadedBytes();

// Two registers, 32767 each at start: register 1 carries the music fade, register 0 a music bank's
// parameter. Other indices are ignored (read as 0).
void SND_SetRegister(int32_t index, int32_t value);
int32_t SND_GetRegister(int32_t index);
void SND_SetAuxRegister(int32_t index, int32_t value);

// Switches the nine reverb units on; nothing in the game does, so every voice sounds dry.
void SND_EnableReverb();

// The voice counts found by SND_INIT.
int32_t SND_GetHardwareVoices();
int32_t SND_GetSoftwareVoices();

// Memory from the engine allocator (kind vykSound), for the stream player and the music banks.
void* SND_Alloc(int32_t bytes);
void SND_Free(void* block);
// Debug text at a pixel position of the 1280 by 960 debug grid, through the current debug text
// device; SND_Printf formats the back end's messages (at most 255 characters), which are not shown.
void SND_SetDebugTextPos(int32_t x, int32_t y);
void SND_DebugText(const char* format, ...) __attribute__((format(printf, 1, 2)));
void SND_Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The re-entrant lock of the back end. The mixer thread takes it to drive voices; any code that
// reads several voice fields as one takes it around them.
void SND_Lock();
void SND_Unlock();

// Holds the back end's lock for its scope.
class SndScopedLock {
public:
    SndScopedLock() { SND_Lock(); }
    ~SndScopedLock() { SND_Unlock(); }
    SndScopedLock(const SndScopedLock&) = delete;
    SndScopedLock& operator=(const SndScopedLock&) = delete;
};
