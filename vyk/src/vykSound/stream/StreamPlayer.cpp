/*
 * Moves sound through two rings tracked by running totals: ReadDone adds file bytes to written,
 * FeedCompressed counts them out in consumed, Decode's PCM is added to decoded, and FillCallback
 * counts it out in played. SNDSTRM_Create asks for the first read; SNDSTRM_Update then delivers
 * reads, reads the Vorbis headers once, tops up both rings and starts a voice where one is due.
 * The rings are filled before the voice starts, so it begins on what is already decoded. Fail
 * makes a record unplayable but leaves it in use until it is closed. SNDSTRM_Init builds the free
 * list and has to run before any create.
 */
#include "vykSound/stream/StreamPlayer.h"

#include "platform/audio/AudioMixer.h"
#include "platform/audio/VorbisStream.h"
#include "vykFile/async/AudioFile.h"
#include "vykFile/chunk/ByteOrder.h"
#include "vykFile/fs/FileSystem.h"
#include "vykSound/backend/Snd.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/memory/Allocator.h"
#include "vykSys/text/String.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

using vyk::AudioMixer;

// A pool record, set to zero bytes by ResetRecord between uses. A new member must therefore be a
// plain type that can start as zero, or be given its start value there, as header and voice are.
struct SndStream {
    // Flag bits.
    static constexpr uint32_t kPlayWhenReady = 1u << 0;
    static constexpr uint32_t kCreated = 1u << 1;
    // Raised by ReadDone and left up until the record is reset; SNDSTRM_Update waits for it before
    // calling ReadHeaders.
    static constexpr uint32_t kDataArrived = 1u << 2;
    // Raised when a voice is given and not lowered by SNDSTRM_Stop, so that SNDSTRM_IsPlaying can
    // tell a stream that has yet to start from one that has ended.
    static constexpr uint32_t kOnVoice = 1u << 3;
    static constexpr uint32_t kStopRequested = 1u << 4;
    // Up from creation until ReadHeaders has run; while it is up, SNDSTRM_Update starts no voice
    // for the stream.
    static constexpr uint32_t kHeadersUnread = 1u << 7;
    static constexpr uint32_t kPlayNow = 1u << 8;

    char name[64];
    vyk::AudioFile* file;
    int32_t fileSize;
    // The next file offset a read asks for.
    int32_t readOffset;
    StreamFileHeader header;
    uint32_t flags;
    // A stream has at most one read under way: RequestData does nothing while this is set.
    bool readPending;
    // The header was refused or a read failed: nothing plays.
    bool failed;
    bool headerTaken;
    // Kept here as well as on the voice, so that StartVoice can apply a volume that was set before
    // there was a voice.
    int32_t left;
    int32_t right;
    bool is3D;
    int32_t voice;
    // Null while the stream has no voice. FillCallback compares it with the mixer's pointer to
    // recognise a fill that belongs to a stopped stream.
    vyk::MixerStream* libraryStream;
    vyk::VorbisStream* decoder;
    bool decoderReady;
    // Running totals; ring positions are totals modulo kStreamRingBytes.
    uint8_t* pcm;
    // PCM bytes the decoder has delivered; the silence FillPcm writes behind them is not counted.
    int64_t decoded;
    // PCM bytes the mixer has asked for, whether or not they were ready, so this can run ahead of
    // decoded after an underrun.
    int64_t played;
    // Compressed bytes of the current pass over the file that have not arrived yet.
    int64_t toRead;
    int64_t toPlay;
    uint8_t* compressed;
    // written minus consumed is what lies unread in the compressed ring. RequestData asks for no
    // more than the rest of the ring, so unread bytes are not overwritten.
    int64_t written;
    int64_t consumed;
    // Set by FeedPages when the compressed bytes are used up and no more can come. A looping
    // stream gets here only after a failure.
    bool endOfData;
    void* owner;
    SndStreamVoiceCallback voiceStarted;
    SndStreamVoiceCallback voiceReleased;
    SndStream* nextFree;
    bool inUse;
    // Set by the back end when it takes the voice; the next update stops the stream.
    bool voiceLost;
};

namespace {

SndStream g_streams[kSndStreams];
SndStream* g_free = nullptr;

std::recursive_mutex& StreamLock()
{
    // Built on the first call, so it does not depend on the order in which static objects are set
    // up. It is recursive because public calls nest under it: SNDSTRM_Shutdown calls
    // SNDSTRM_Close, which calls SNDSTRM_Stop.
    static std::recursive_mutex lock;
    return lock;
}

using StreamLocked = std::lock_guard<std::recursive_mutex>;

void ResetRecord(SndStream& stream)
{
    // The free-list link is carried over the clearing, so a reset alone does not cut the list.
    SndStream* const next = stream.nextFree;
    std::memset(static_cast<void*>(&stream), 0, sizeof stream);
    // Zero bytes would leave loopMarker at 0, which means looping; the default header has -1,
    // which plays once.
    stream.header = StreamFileHeader();
    stream.nextFree = next;
    // 0 counts as a voice in the tests for voice >= 0, so "no voice" has to be -1.
    stream.voice = -1;
}

// Releases what the record owns and puts it at the head of the free list. ResetRecord also clears
// inUse, after which Valid refuses the pointer until the record is handed out again.
void FreeRecord(SndStream* stream)
{
    delete stream->file;
    delete stream->decoder;
    SND_Free(stream->pcm);
    SND_Free(stream->compressed);
    // Without the back end its mixer is gone, and with it every stream.
    AudioMixer* mixer = SND_GetMixer();
    if (stream->libraryStream && mixer)
        mixer->CloseStream(stream->libraryStream);
    ResetRecord(*stream);
    stream->nextFree = g_free;
    g_free = stream;
}

bool Valid(SndStream* stream)
{
    return stream && stream->inUse;
}

// Copies count bytes between a ring and a flat buffer, wrapping at the ring's end.
void CopyIntoRing(uint8_t* ring, int64_t at, const uint8_t* from, int32_t count)
{
    // With at at 130000 and count 2000, 1072 bytes go to the end of the ring and 928 to its start.
    // The count must not exceed kStreamRingBytes, and the caller has to know that the room is
    // free.
    const int32_t position = int32_t(at % kStreamRingBytes);
    const int32_t first = std::min(count, kStreamRingBytes - position);
    std::memcpy(ring + position, from, size_t(first));
    std::memcpy(ring, from + first, size_t(count - first));
}

void CopyFromRing(uint8_t* to, const uint8_t* ring, int64_t at, int32_t count)
{
    const int32_t position = int32_t(at % kStreamRingBytes);
    const int32_t first = std::min(count, kStreamRingBytes - position);
    std::memcpy(to, ring + position, size_t(first));
    std::memcpy(to + first, ring, size_t(count - first));
}

// The audio bytes of one pass over the file.
int64_t AudioBytes(const SndStream& stream)
{
    return stream.header.audioSizeFlag ? stream.header.audioSize : stream.fileSize - kStreamHeaderBytes;
}

// Whether compressed bytes may still arrive: a read is due or pending, or the file is read again.
bool MoreToCome(const SndStream& stream)
{
    // A looping stream answers true even with toRead at 0, because RequestData starts the next
    // pass by itself.
    return !stream.failed && (stream.toRead > 0 || stream.readPending || stream.header.Loops());
}

// Clearing toRead makes ReadDone drop the bytes that came with a failed read, and clearing toPlay
// makes the next fill silent. The voice, the rings and the file stay until the stream is stopped
// or closed.
void Fail(SndStream& stream, const char* why)
{
    DebugPrint("SNDSTRM: cannot play '%s': %s\n", stream.name, why);
    stream.failed = true;
    stream.toRead = 0;
    stream.toPlay = 0;
}

// The first read: the header, then the audio after it.
bool TakeHeader(SndStream& stream, const uint8_t*& data, int32_t& bytes)
{
    // The whole 2048 bytes are required although the fields take only 36, since the audio is taken
    // to begin right after them.
    if (bytes < kStreamHeaderBytes || !ReadStreamHeader(data, bytes, &stream.header)) {
        Fail(stream, "the file ends in its header");
        return false;
    }
    if (const char* fault = StreamHeaderFault(stream.header, stream.fileSize)) {
        Fail(stream, fault);
        return false;
    }
    stream.headerTaken = true;
    stream.toRead = AudioBytes(stream);
    // Counted in PCM bytes: 44100 samples in stereo at 4 bytes a frame give 176400.
    stream.toPlay = int64_t(stream.header.sampleCount) * stream.header.BytesPerFrame();
    // Moves the caller's pointer and count past the header, so that ReadDone treats the rest like
    // the bytes of a later read.
    data += kStreamHeaderBytes;
    bytes -= kStreamHeaderBytes;
    return true;
}

// Completion of every read, run from the file's Service call in SNDSTRM_Update. The first one
// carries the header; each one then adds its audio bytes to the compressed ring.
int ReadDone(void* data, int32_t bytes, void* context, int32_t status)
{
    StreamLocked lock(StreamLock());
    SndStream& stream = *static_cast<SndStream*>(context);
    if (!stream.inUse)
        return 0;
    stream.readPending = false;
    stream.flags |= SndStream::kDataArrived;
    // Advances by the whole read, header included, because the offset counts from the start of the
    // file. A negative count moves nothing.
    stream.readOffset += std::max(bytes, 0);
    const uint8_t* from = static_cast<const uint8_t*>(data);
    if (!stream.headerTaken && !TakeHeader(stream, from, bytes))
        return 0;
    if (status != 1)
        Fail(stream, "a read of the file failed");
    // Cuts off bytes past the audio size given in the header. After a failure toRead is 0, so
    // nothing is copied.
    bytes = int32_t(std::clamp<int64_t>(bytes, 0, stream.toRead));
    stream.toRead -= bytes;
    CopyIntoRing(stream.compressed, stream.written, from, bytes);
    stream.written += bytes;
    return 0;
}

// Asks for the next stretch of the file if none is pending and the ring has room. SNDSTRM_Update
// calls it once per frame, so a refusal here is simply tried again.
void RequestData(SndStream& stream)
{
    if (stream.readPending || stream.failed || !stream.headerTaken)
        return;
    if (stream.toRead == 0) {
        // A pass without audio bytes is not started again; otherwise toPlay would grow on each
        // call with no data behind it.
        if (!stream.header.Loops() || AudioBytes(stream) <= 0)
            return;
        // The next pass is set up as soon as the last one is fully read, while its sound is still
        // in the rings. toPlay grows before it runs out, so the loop can join without a gap.
        stream.toRead = AudioBytes(stream);
        stream.readOffset = kStreamHeaderBytes;
        stream.toPlay += int64_t(stream.header.sampleCount) * stream.header.BytesPerFrame();
    }
    const int64_t free = kStreamRingBytes - (stream.written - stream.consumed);
    if (free < kStreamMinReadBytes)
        return;
    // Whole 2048-byte sectors keep later offsets aligned: with 50000 bytes unread, 81072 are free
    // and 79872 are asked for. Only the last read of a pass can be shorter.
    const int32_t count = int32_t(std::min<int64_t>(stream.toRead, free & ~int64_t(2047)));
    // Set before the call, so that a ReadDone run from inside Read would not have its clearing
    // undone.
    stream.readPending = true;
    stream.file->Read(stream.readOffset, count, ReadDone, &stream);
}

// Feeds up to count unread compressed bytes to the decoder; answers how many.
int32_t FeedCompressed(SndStream& stream, int32_t count)
{
    // Callers pass at most kStreamFeedBytes, the size of the local buffer. With nothing unread the
    // answer is 0, which ReadHeaders takes as the end of the data.
    count = int32_t(std::min<int64_t>(count, stream.written - stream.consumed));
    uint8_t piece[kStreamFeedBytes];
    CopyFromRing(piece, stream.compressed, stream.consumed, count);
    stream.decoder->Feed(piece, count);
    stream.consumed += count;
    return count;
}

// Moves compressed bytes into the page layer until a page is complete; false on an underrun or at the end.
bool FeedPages(SndStream& stream)
{
    while (!stream.decoder->PageOut()) {
        const int64_t unread = stream.written - stream.consumed;
        if (unread == 0 && !MoreToCome(stream)) {
            stream.endOfData = true;
            return false;
        }
        // While more can arrive, less than a full piece is left in the ring and decoding resumes
        // on a later update. Once nothing more can come, the short tail is fed as it is.
        if (unread < kStreamFeedBytes && MoreToCome(stream)) {
            SND_Printf("SNDSTRM: compressed data buffer underrun!\n");
            return false;
        }
        FeedCompressed(stream, kStreamFeedBytes);
    }
    return true;
}

// The rule for one decoded sample, written so that the usual case is one multiply and one rounding; a
// value that is not a number fails both comparisons and becomes 0.
inline int16_t FloatToShort(float value)
{
    if (value < 1.0f && value > -1.0f) {
        // 0.5 gives 16384. A value just below 1 can round to 32768, which does not fit in 16 bits,
        // hence the cap; just above -1 the result -32768 does fit.
        const long rounded = std::lrintf(value * 32768.0f);
        return int16_t(rounded < 32767 ? rounded : 32767);
    }
    if (value >= 1.0f)
        return 32766;
    return value <= -1.0f ? -32766 : 0;
}

// Decoded frames as 16-bit samples in the header's channel layout; a Vorbis stream with fewer channels
// repeats its last one.
void Convert(const float* const* channels, int32_t vorbisChannels, int32_t frames, int32_t outChannels,
             int16_t* out)
{
    for (int32_t c = 0; c < outChannels; ++c) {
        // Mono data in a stereo stream has its channel 0 written to both sides; extra Vorbis
        // channels are left out.
        const float* source = channels[std::min(c, vorbisChannels - 1)];
        for (int32_t i = 0; i < frames; ++i)
            out[i * outChannels + c] = FloatToShort(source[i]);
    }
}

// Decodes up to bytes bytes of PCM into to; answers how many were delivered.
int32_t Decode(SndStream& stream, uint8_t* to, int32_t bytes)
{
    // Without a working decoder nothing is delivered, and FillPcm writes silence instead.
    if (!stream.decoderReady)
        return 0;
    const int32_t frameBytes = stream.header.BytesPerFrame();
    const int32_t outChannels = frameBytes / 2;
    const int32_t vorbisChannels = stream.decoder->Channels();
    int32_t done = 0;
    // Each round takes the cheapest source first: frames already decoded, then a packet from the
    // current page, then a new page from the compressed ring. Only whole frames are written, so
    // the result is a multiple of frameBytes.
    while (done + frameBytes <= bytes && !stream.endOfData) {
        const float* const* channels = nullptr;
        const int32_t pending = stream.decoder->Pending(&channels);
        if (pending > 0) {
            const int32_t frames = std::min(pending, (bytes - done) / frameBytes);
            if (frames % 8 != 0)
                SND_Printf("SNDSTRM: Warming! Sound-decode block is not a multiple of 8 samples!\n");
            int16_t* out = reinterpret_cast<int16_t*>(to + done);
            Convert(channels, vorbisChannels, frames, outChannels, out);
            // Only the frames that fitted are marked as taken; the rest stay pending for the next
            // call.
            stream.decoder->Taken(frames);
            done += frames * frameBytes;
            continue;
        }
        if (stream.decoder->DecodePacket())
            continue;
        if (!FeedPages(stream))
            break;
    }
    return done;
}

// Tops up the PCM ring from the decoder. It runs on the main thread under the pool's lock, so
// FillCallback cannot read the ring meanwhile.
void FillPcm(SndStream& stream)
{
    if (!stream.compressed || stream.toPlay <= 0)
        return;
    const int64_t ahead = stream.decoded - stream.played;
    // A negative lead means the mixer has run past the decoder: nothing in the ring is still
    // wanted, and all of it may be rewritten.
    int64_t free = ahead < 0 ? kStreamRingBytes : kStreamRingBytes - ahead;
    // With 100000 bytes ahead, 31072 are free and 30720 are decoded. With 120000 ahead, only 10240
    // remain after rounding, and the decoder waits.
    free &= ~int64_t(1023);
    if (free <= kStreamMinDecodeBytes)
        return;
    const int32_t position = int32_t(stream.decoded % kStreamRingBytes);
    // The free part may wrap: from position 120000, 30720 bytes split into 11072 up to the end and
    // 19648 from the start.
    const int32_t first = int32_t(std::min<int64_t>(free, kStreamRingBytes - position));
    int32_t delivered = Decode(stream, stream.pcm + position, first);
    // The second part is tried only when the first was filled completely; after a short first part
    // it would leave a hole in the sound.
    if (delivered == first && free > first)
        delivered += Decode(stream, stream.pcm, int32_t(free - first));
    // What the decoder could not deliver plays as silence should the fill reach it.
    const int32_t missing = int32_t(free) - delivered;
    const int64_t gap = stream.decoded + delivered;
    const int32_t gapPosition = int32_t(gap % kStreamRingBytes);
    const int32_t gapFirst = std::min(missing, kStreamRingBytes - gapPosition);
    std::memset(stream.pcm + gapPosition, 0, size_t(gapFirst));
    std::memset(stream.pcm, 0, size_t(missing - gapFirst));
    // Only real PCM is counted, so the next call writes over the silence with the sound that
    // belongs there.
    stream.decoded += delivered;
}

void ReadHeaders(SndStream& stream)
{
    vyk::VorbisStream& decoder = *stream.decoder;
    // The Ogg layer starts empty and needs a first piece before BeginHeaders can look for a page.
    FeedCompressed(stream, kStreamFeedBytes);
    const char* error = nullptr;
    switch (decoder.BeginHeaders()) {
    case vyk::VorbisStream::kHeaderOk:
        break;
    case vyk::VorbisStream::kNoPage:
        error = "SOUNDSTREAM: Input does not appear to be a valid bitstream!";
        break;
    case vyk::VorbisStream::kBadFirstPage:
        error = "Error reading first page of Ogg bitstream data";
        break;
    case vyk::VorbisStream::kNoFirstPacket:
        error = "Error reading initial header packet";
        break;
    case vyk::VorbisStream::kNotVorbis:
        error = "This Ogg bitstream does not contain Vorbis audio data";
        break;
    }
    constexpr int32_t kMaxHeaderFeeds = 51;
    // At most 51 further pieces of 1024 bytes are fed, 52224 bytes in all, before the comment and
    // setup headers count as corrupt. Running out of arrived data ends the search too.
    for (int32_t feeds = 0; !error && feeds <= kMaxHeaderFeeds; ++feeds) {
        const vyk::VorbisStream::MoreHeaders more = decoder.ContinueHeaders();
        if (more == vyk::VorbisStream::kHeadersDone)
            break;
        if (more == vyk::VorbisStream::kCorruptHeader || feeds == kMaxHeaderFeeds ||
            FeedCompressed(stream, kStreamFeedBytes) == 0)
            error = "Corrupt secondary header";
    }
    if (error) {
        SND_Printf("%s\n", error);
    } else {
        stream.decoderReady = decoder.StartSynthesis();
        for (int32_t i = 0; i < decoder.CommentCount(); ++i)
            SND_Printf("%s\n", decoder.Comment(i));
        SND_Printf("\nSNDSTRM: Bitstream is %d channel, %ldHz\n", decoder.Channels(), long(decoder.Rate()));
        SND_Printf("SNDSTRM: Encoded by: %s\n\n", decoder.Vendor());
    }
    // Cleared after an error as well, so the headers are tried once. decoderReady then stays false
    // and Decode delivers nothing.
    stream.flags &= ~SndStream::kHeadersUnread;
    FillPcm(stream);
    RequestData(stream);
}

// Fills the mixer's buffer completely in every case, with PCM or with silence. It answers false
// when the stream is gone or has played out and does not loop.
bool FillCallback(vyk::MixerStream* libraryStream, void* buffer, int32_t bytes, void* userData)
{
    StreamLocked lock(StreamLock());
    SndStream& stream = *static_cast<SndStream*>(userData);
    uint8_t* to = static_cast<uint8_t*>(buffer);
    // A fill that waited for the lock while its stream was stopped has nothing to play.
    if (!stream.inUse || stream.libraryStream != libraryStream || !stream.pcm) {
        std::memset(to, 0, size_t(bytes));
        return false;
    }
    if (stream.toPlay > 0) {
        const int64_t ready = std::max<int64_t>(0, stream.decoded - stream.played);
        // With 10000 bytes to play, a buffer of 4096 and 3000 decoded, 3000 are copied and 1096
        // are silence.
        const int32_t copied = int32_t(std::min({stream.toPlay, int64_t(bytes), ready}));
        CopyFromRing(to, stream.pcm, stream.played, copied);
        std::memset(to + copied, 0, size_t(bytes - copied));
        if (copied < std::min(stream.toPlay, int64_t(bytes)))
            SND_Printf("buffer underrun!\n");
        // Counts the full buffer even when part of it was silence. PCM that arrives late is
        // skipped rather than played late, so the stream keeps its place in time.
        stream.played += bytes;
        stream.toPlay = std::max<int64_t>(0, stream.toPlay - bytes);
        return true;
    }
    std::memset(to, 0, size_t(bytes));
    // A looping stream goes on with silence until RequestData has added the next pass to toPlay.
    if (!stream.header.Loops())
        return false;
    SND_Printf("Buffer underrun occured because of looppoint!\n");
    return true;
}

void StreamVoiceReleased(int32_t voice)
{
    // On the main thread under the back end's lock: the pool's lock is not taken here (the pool takes the
    // back end's lock under its own), and the voice is not touched again.
    for (SndStream& stream : g_streams) {
        if (stream.inUse && stream.voice == voice) {
            stream.voiceLost = true;
            stream.flags |= SndStream::kStopRequested;
        }
    }
}

struct VoiceStart {
    SndStream* stream;
    int32_t voice;
};

// Puts a stream on a voice and notes it in started, so that SNDSTRM_Update can tell the owner
// after leaving the lock.
bool StartVoice(SndStream& stream, VoiceStart* started)
{
    const int32_t voice = SND_AllocVoice(-1, 256, StreamVoiceReleased);
    // The play flags are still up, so the next update tries again for a voice.
    if (voice < 0)
        return false;
    stream.flags &= ~(SndStream::kPlayWhenReady | SndStream::kPlayNow);
    stream.flags |= SndStream::kOnVoice;
    const bool stereo = stream.header.channelCode == 1;
    // A voice was given: the back end and its mixer are there.
    AudioMixer& mixer = *SND_GetMixer();
    // The buffer is no larger than the file, which keeps it small for short sounds.
    stream.libraryStream = mixer.CreateStream(FillCallback, std::min(stream.fileSize, kStreamBufferBytes), stereo,
                                              stream.header.sampleRate, &stream);
    if (!stream.libraryStream) {
        SND_ReleaseVoice(voice);
        Fail(stream, "no mixer stream");
        return false;
    }
    stream.voice = voice;
    stream.voiceLost = false;
    // Started paused, so that rate and volume are in place before the first sample is heard.
    mixer.PlayStream(voice, stream.libraryStream, SND_GetDryUnit(), true);
    SND_MarkExternal(voice);
    SND_SetFrequency(voice, float(stream.header.sampleRate));
    SND_SetVolumePan(voice, stream.left, stream.right);
    mixer.SetPaused(voice, false);
    *started = {&stream, voice};
    return true;
}

} // namespace

// Decodes both header layouts and leaves the output untouched on failure. The first word decides:
// {22050, -, 44100, 1, -} is the older layout and gives 22050 Hz, 44100 samples, stereo, with
// loopMarker left at -1.
bool ReadStreamHeader(const uint8_t* bytes, int32_t count, StreamFileHeader* header)
{
    if (!bytes || count < kStreamHeaderFieldBytes)
        return false;
    int32_t word[9];
    for (int32_t i = 0; i < 9; ++i)
        word[i] = int32_t(vyk::LoadLE32(bytes + 4 * i));
    StreamFileHeader read;
    if (word[0] != 0) {
        read.sampleRate = word[0];
        read.sampleCount = word[2];
        read.channelCode = word[3];
        read.extra = 0;
    } else {
        read.sampleRate = word[1];
        read.loopMarker = word[2];
        read.sampleCount = word[3];
        read.channelCode = word[4];
        read.audioSize = word[6];
        read.audioSizeFlag = word[7];
        read.extra = word[8];
    }
    *header = read;
    return true;
}

// Checks in a fixed order and answers the first fault. TakeHeader relies on it before computing
// toRead and toPlay, which must not start out negative.
const char* StreamHeaderFault(const StreamFileHeader& header, int32_t fileSize)
{
    if (header.audioSizeFlag &&
        (header.audioSize < 0 || int64_t(header.audioSize) > int64_t(fileSize) - kStreamHeaderBytes))
        return "its audio size runs past the end of the file";
    if (header.sampleRate < kSndMinFrequency || header.sampleRate > kSndMaxFrequency)
        return "its sample rate cannot be played";
    if (header.channelCode != 0 && header.channelCode != 1)
        return "its channel code is neither mono nor stereo";
    if (header.sampleCount < 0)
        return "its sample count is negative";
    return nullptr;
}

int16_t SNDSTRM_FloatToShort(float value)
{
    return FloatToShort(value);
}

void SNDSTRM_Init()
{
    StreamLocked lock(StreamLock());
    g_free = nullptr;
    // Pushed from last to first, so that the first stream created gets record 0.
    for (int32_t i = kSndStreams - 1; i >= 0; --i) {
        ResetRecord(g_streams[i]);
        g_streams[i].nextFree = g_free;
        g_free = &g_streams[i];
    }
}

void SNDSTRM_Shutdown()
{
    StreamLocked lock(StreamLock());
    for (SndStream& stream : g_streams)
        if (stream.inUse)
            SNDSTRM_Close(&stream);
}

SndStream* SNDSTRM_Create(const char* name, void* owner, bool is3D, SndStreamVoiceCallback voiceStarted,
                          SndStreamVoiceCallback voiceReleased)
{
    StreamLocked lock(StreamLock());
    SndStream* stream = g_free;
    if (!stream) {
        SND_Printf("Stream struct mem error.\n");
        return nullptr;
    }
    vyk::FileSystem* files = vyk::FileSystem::Default();
    vyk::AudioFile* file = files && name ? files->OpenAudioFile(vyk::String::FromText(name)) : nullptr;
    const int32_t size = file ? file->Size() : 0;
    // A missing file has size 0 and ends here too. The record is still on the free list at this
    // point, so there is nothing to give back.
    if (size < kStreamHeaderBytes) {
        if (file)
            DebugPrint("SNDSTRM_Create: '%s' holds %d bytes, fewer than its %d-byte header\n", name, size,
                       kStreamHeaderBytes);
        delete file;
        return nullptr;
    }
    g_free = stream->nextFree;
    ResetRecord(*stream);
    SND_Printf("SNDSTRM: creating %s\n", name);
    std::snprintf(stream->name, sizeof stream->name, "%s", name);
    stream->file = file;
    stream->fileSize = size;
    stream->left = 32768;
    stream->right = 32768;
    stream->is3D = is3D;
    stream->owner = owner;
    stream->voiceStarted = voiceStarted;
    stream->voiceReleased = voiceReleased;
    stream->flags = SndStream::kCreated | SndStream::kHeadersUnread;
    stream->inUse = true;
    stream->pcm = static_cast<uint8_t*>(SND_Alloc(kStreamRingBytes));
    stream->compressed = static_cast<uint8_t*>(SND_Alloc(kStreamRingBytes));
    stream->decoder = new (vyk::AllocKind::VykSound) vyk::VorbisStream;
    // The record already owns the file, so FreeRecord releases that along with whichever buffer
    // was obtained.
    if (!stream->pcm || !stream->compressed) {
        FreeRecord(stream);
        return nullptr;
    }
    // The first read may fill the whole ring: its 2048 header bytes are not stored, so the audio
    // after them fits.
    const int32_t first = std::min(size, kStreamRingBytes);
    stream->readPending = true;
    file->Read(0, first, ReadDone, stream);
    return stream;
}

void SNDSTRM_Play(SndStream* stream)
{
    StreamLocked lock(StreamLock());
    if (!Valid(stream))
        return;
    // Only raises a flag; the voice itself is started by SNDSTRM_Update, which treats both flags
    // alike.
    stream->flags |= (stream->flags & SndStream::kHeadersUnread) ? SndStream::kPlayWhenReady : SndStream::kPlayNow;
}

// Does nothing for a stream without a voice, so calling it twice is harmless. The record stays in
// use and can be played again or closed.
void SNDSTRM_Stop(SndStream* stream)
{
    StreamLocked lock(StreamLock());
    if (!Valid(stream) || !stream->libraryStream || stream->voice < 0)
        return;
    if (AudioMixer* mixer = SND_GetMixer()) {
        mixer->StopStream(stream->libraryStream);
        mixer->CloseStream(stream->libraryStream);
    }
    stream->libraryStream = nullptr;
    const int32_t voice = stream->voice;
    // Cleared before SND_Stop, so that StreamVoiceReleased finds no match for this stream should
    // it be called from there.
    stream->voice = -1;
    // A voice the back end has taken back may already play for someone else.
    if (!stream->voiceLost)
        SND_Stop(voice);
    stream->voiceLost = false;
    if (stream->voiceReleased)
        stream->voiceReleased(stream, voice);
}

void SNDSTRM_Close(SndStream* stream)
{
    StreamLocked lock(StreamLock());
    if (!Valid(stream))
        return;
    SNDSTRM_Stop(stream);
    // The callback may have closed it already.
    if (stream->inUse)
        FreeRecord(stream);
}

void SNDSTRM_SetVolume(SndStream* stream, int32_t left, int32_t right)
{
    StreamLocked lock(StreamLock());
    if (!Valid(stream))
        return;
    // Stored even without a voice; StartVoice applies the values later.
    stream->left = std::clamp(left, 0, 32767);
    stream->right = std::clamp(right, 0, 32767);
    if (stream->voice >= 0)
        SND_SetVolumePan(stream->voice, stream->left, stream->right);
}

void SNDSTRM_GetVolume(SndStream* stream, float* left, float* right)
{
    StreamLocked lock(StreamLock());
    *left = 0.0f;
    *right = 0.0f;
    if (Valid(stream) && stream->voice >= 0)
        SND_GetLevels(stream->voice, left, right);
}

void SNDSTRM_SetReverb(SndStream* stream, int32_t level)
{
    StreamLocked lock(StreamLock());
    if (Valid(stream) && stream->voice >= 0)
        SND_SetReverbSend(stream->voice, level);
}

void SNDSTRM_Pause(SndStream* stream)
{
    StreamLocked lock(StreamLock());
    // Also covers null and closed streams, for which SNDSTRM_IsPlaying answers false.
    if (!SNDSTRM_IsPlaying(stream))
        return;
    if (stream->voice >= 0)
        SND_Silence(stream->voice);
    else
        SND_Printf("SNDSTRM_Pause(): Data requested but not available yet.  Sound will not be paused.\n");
}

void SNDSTRM_Restart(SndStream* stream)
{
    StreamLocked lock(StreamLock());
    if (!SNDSTRM_IsPlaying(stream))
        return;
    if (stream->voice >= 0)
        SND_Restore(stream->voice);
    else
        SND_Printf("SNDSTRM_Restart(): Data requested but not available yet.  Sound will not be resumed.\n");
}

bool SNDSTRM_IsPlaying(SndStream* stream)
{
    StreamLocked lock(StreamLock());
    if (!Valid(stream) || !(stream->flags & SndStream::kCreated) || stream->failed)
        return false;
    // A stream that has not had a voice yet counts as playing, even before SNDSTRM_Play, so an
    // owner polling this does not drop it while it loads.
    if ((stream->flags & SndStream::kPlayWhenReady) || !(stream->flags & SndStream::kOnVoice))
        return true;
    return stream->voice >= 0 && !stream->voiceLost && SND_IsPlaying(stream->voice);
}

bool SNDSTRM_IsCueing(SndStream* stream)
{
    StreamLocked lock(StreamLock());
    // toPlay is 0 until the header has been taken, so a stream still waiting for its first read is
    // not cueing yet.
    return Valid(stream) && stream->voice < 0 && stream->toPlay > 0;
}

void* SNDSTRM_GetOwner(SndStream* stream)
{
    StreamLocked lock(StreamLock());
    return Valid(stream) ? stream->owner : nullptr;
}

int32_t SNDSTRM_GetRate(SndStream* stream)
{
    StreamLocked lock(StreamLock());
    return Valid(stream) ? stream->header.sampleRate : 0;
}

int64_t SNDSTRM_GetBytesToPlay(SndStream* stream)
{
    StreamLocked lock(StreamLock());
    return Valid(stream) ? stream->toPlay : 0;
}

int32_t SNDSTRM_GetVoice(SndStream* stream)
{
    StreamLocked lock(StreamLock());
    return Valid(stream) ? stream->voice : -1;
}

void SNDSTRM_Update()
{
    // Completed reads are delivered by polling the files; their callbacks take the lock themselves.
    for (SndStream& stream : g_streams) {
        vyk::AudioFile* file = nullptr;
        {
            StreamLocked lock(StreamLock());
            file = stream.inUse ? stream.file : nullptr;
        }
        if (file)
            file->Service();
    }
    // Each record can start at most one voice per update, so one entry per record is enough.
    VoiceStart started[kSndStreams];
    int32_t startCount = 0;
    {
        StreamLocked lock(StreamLock());
        for (SndStream& stream : g_streams) {
            if (!stream.inUse)
                continue;
            // Carries out the stop that StreamVoiceReleased could only request. The stream is then
            // left alone until the next update, so it does not start again in this one.
            if (stream.flags & SndStream::kStopRequested) {
                stream.flags &= ~SndStream::kStopRequested;
                SNDSTRM_Stop(&stream);
                continue;
            }
            const bool headersDue = (stream.flags & SndStream::kHeadersUnread) && (stream.flags & SndStream::kDataArrived);
            if (headersDue && !stream.failed)
                ReadHeaders(stream);
            // Still up when the data has not arrived or the header was refused; such a stream goes
            // no further.
            if (stream.flags & SndStream::kHeadersUnread)
                continue;
            FillPcm(stream);
            RequestData(stream);
            const bool due = (stream.flags & SndStream::kPlayWhenReady) || (stream.flags & SndStream::kPlayNow);
            if (due && !stream.failed && StartVoice(stream, &started[startCount]))
                ++startCount;
        }
    }
    for (int32_t i = 0; i < startCount; ++i) {
        SndStream* stream = started[i].stream;
        // An earlier callback in this loop may have closed or stopped this stream, so the record
        // and its voice are checked again.
        if (stream->inUse && stream->voice == started[i].voice && stream->voiceStarted)
            stream->voiceStarted(stream, started[i].voice);
    }
}
