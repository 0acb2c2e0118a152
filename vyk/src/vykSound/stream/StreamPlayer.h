#pragma once

// The stream player: plays long sounds (music, ambience, voice) from stream files without holding them
// in memory. A stream file is a 2048-byte header and an Ogg Vorbis bitstream. Each stream reads its file
// asynchronously into a compressed ring, decodes it on the main thread (SNDSTRM_Update) into a PCM ring,
// and a mixer stream on a voice of the back end copies the PCM out on the mixer's stream thread. A pool
// of kSndStreams records holds every stream.
//
// One re-entrant lock guards the pool: every call takes it, and so does the fill on the stream thread.
// The owner's voice-started callback runs after the lock is left; its voice-released callback runs under
// it (on the main thread) and may close the stream.

#include <cstdint>

struct SndStream;

constexpr int32_t kSndStreams = 8;
constexpr int32_t kStreamHeaderBytes = 2048;
// The header fields the player reads: nine little-endian 32-bit words.
constexpr int32_t kStreamHeaderFieldBytes = 36;
constexpr int32_t kStreamRingBytes = 131072;
// Reads ask for at least this much, in whole 2048-byte sectors.
constexpr int32_t kStreamMinReadBytes = 32768;
// The decoder waits until more than this is free in the PCM ring.
constexpr int32_t kStreamMinDecodeBytes = 15360;
// Header bytes are fed to the Ogg layer this many at a time.
constexpr int32_t kStreamFeedBytes = 1024;
// The mixer stream's buffer holds at most this.
constexpr int32_t kStreamBufferBytes = 32768;

// The header of a stream file. A first word that is not 0 marks the older five-word layout {rate, -,
// sample count, channel code, -}, which is read as a stream that plays once without an audio size.
struct StreamFileHeader {
    int32_t sampleRate = 0;
    // -1 plays once; anything else loops.
    int32_t loopMarker = -1;
    int32_t sampleCount = 0;
    // 0 mono, 1 stereo.
    int32_t channelCode = 0;
    int32_t audioSize = 0;
    // Not 0: only audioSize bytes after the header are Ogg data.
    int32_t audioSizeFlag = 0;
    int32_t extra = 0;

    bool Loops() const { return loopMarker != -1; }
    int32_t BytesPerFrame() const { return channelCode == 1 ? 4 : 2; }
};

// The header of the first bytes of a file; false when there are fewer than kStreamHeaderFieldBytes.
bool ReadStreamHeader(const uint8_t* bytes, int32_t count, StreamFileHeader* header);
// Why a header cannot be played from a file of fileSize bytes, or null when it can: an audio size past
// the end of the file or negative, a rate the voices cannot play, a channel code other than 0 or 1, a
// negative sample count.
const char* StreamHeaderFault(const StreamFileHeader& header, int32_t fileSize);

// Called with the stream and its voice when the voice starts, and when it is taken away or stopped.
using SndStreamVoiceCallback = void (*)(SndStream* stream, int32_t voice);

void SNDSTRM_Init();
void SNDSTRM_Shutdown();
// Opens the stream file of the name through the default file system and starts reading it. Null, with a
// message, when every record is in use or the file is missing, empty or shorter than its header.
SndStream* SNDSTRM_Create(const char* name, void* owner, bool is3D, SndStreamVoiceCallback voiceStarted,
                          SndStreamVoiceCallback voiceReleased);
// Starts the voice as soon as the headers are read (at once when they are).
void SNDSTRM_Play(SndStream* stream);
// Stops the stream and gives its record back; a pending read is cancelled.
void SNDSTRM_Close(SndStream* stream);
// Stops the voice and the mixer stream; the owner hears of it through its voice-released callback.
void SNDSTRM_Stop(SndStream* stream);
// 0..32767 each.
void SNDSTRM_SetVolume(SndStream* stream, int32_t left, int32_t right);
// The voice's levels; 0 and 0 without a voice.
void SNDSTRM_GetVolume(SndStream* stream, float* left, float* right);
// 0..255.
void SNDSTRM_SetReverb(SndStream* stream, int32_t level);
void SNDSTRM_Pause(SndStream* stream);
void SNDSTRM_Restart(SndStream* stream);
// True from creation until the voice has ended or been stopped; false for a stream whose file could not
// be read.
bool SNDSTRM_IsPlaying(SndStream* stream);
// No voice yet and PCM left to play.
bool SNDSTRM_IsCueing(SndStream* stream);
void* SNDSTRM_GetOwner(SndStream* stream);
int32_t SNDSTRM_GetRate(SndStream* stream);
// PCM bytes the stream has still to play; looping adds a pass each time the file is read again.
int64_t SNDSTRM_GetBytesToPlay(SndStream* stream);
// The voice, or -1.
int32_t SNDSTRM_GetVoice(SndStream* stream);
// Once per frame on the main thread: completes reads, reads headers, decodes and starts voices.
void SNDSTRM_Update();

// A decoded sample as 16 bits: round(32768 x), at most 32767; 1 or more gives 32766, -1 or less -32766.
int16_t SNDSTRM_FloatToShort(float value);
