#pragma once

#include "vykSys/containers/Array.h"

#include <cstdint>

namespace vyk {

struct VorbisStreamState;

// An Ogg Vorbis bitstream decoded from bytes fed in pieces: the page layer (Feed, PageOut), the three
// header packets, then audio packets turned into float samples. The caller decides how much to feed and
// when, so that it can keep its own compressed buffer; every answer is about what has been fed so far.
// Damaged input never reads outside what was fed: a bad page or packet is reported or skipped.
class VorbisStream {
public:
    // What the first header step found.
    enum HeaderResult : int32_t {
        kHeaderOk = 0,
        kNoPage = 1,          // the bytes fed hold no Ogg page
        kBadFirstPage = 2,    // the page cannot start a logical stream
        kNoFirstPacket = 3,   // the page holds no packet
        kNotVorbis = 4,       // the first packet is no Vorbis identification header
    };
    // What a later header step found.
    enum MoreHeaders : int32_t { kHeadersDone = 0, kNeedMoreData = 1, kCorruptHeader = 2 };

    VorbisStream();
    ~VorbisStream();
    VorbisStream(const VorbisStream&) = delete;
    VorbisStream& operator=(const VorbisStream&) = delete;

    // Appends bytes to the page layer.
    void Feed(const uint8_t* bytes, int32_t count);

    // Headers: the first page and the identification packet, then the comment and setup packets (fed
    // more bytes whenever the answer is kNeedMoreData), then the synthesis state.
    HeaderResult BeginHeaders();
    MoreHeaders ContinueHeaders();
    // False when the headers are not all read; no audio can be decoded then.
    bool StartSynthesis();

    int32_t Channels() const;
    int32_t Rate() const;
    const char* Vendor() const;
    int32_t CommentCount() const;
    const char* Comment(int32_t index) const;

    // Audio. Frames decoded and not yet taken: channel pointers into *channels (Channels() of them), each
    // with the answer's count of floats. Taken tells the decoder how many of them were used.
    int32_t Pending(const float* const** channels);
    void Taken(int32_t frames);
    // Decodes the next audio packet of the pages submitted so far into pending frames; header packets
    // (of a stream that starts again) and damaged packets are passed over. False when no packet is left.
    bool DecodePacket();
    // Takes the next complete page of the bytes fed and submits it; false when no whole page is there.
    // A page that starts the stream again (the same file read from its start) restarts the packet layer.
    bool PageOut();

private:
    VorbisStreamState* m_state;
};

// Ogg Vorbis encoding of 16-bit interleaved frames at a quality of -0.1..1, for tools and tests that make
// streams; the serial number makes the output the same on every run. False when the encoder refuses the
// format.
bool EncodeVorbis(const int16_t* frames, int32_t frameCount, int32_t channels, int32_t rate, float quality,
                  int32_t serial, Array<uint8_t>& out);

// A whole Ogg Vorbis file decoded by the reference decoder into 16-bit interleaved frames; false when it is
// not one. For comparisons in tests and benchmarks.
bool DecodeVorbisFile(const uint8_t* bytes, int32_t count, Array<int16_t>& frames, int32_t* channels,
                      int32_t* rate);

// The same into the caller's buffer of `capacity` 16-bit samples (interleaved frames), which it never
// writes past: the count of samples written, or -1 when the bytes are no Ogg Vorbis file. Decoding stops
// when the buffer is full. Nothing is allocated through the engine, so that a benchmark can time the
// reference decoder as a program of its own would run it, into memory from malloc.
int64_t DecodeVorbisFile(const uint8_t* bytes, int32_t count, int16_t* samples, int64_t capacity, int32_t* channels,
                         int32_t* rate);

} // namespace vyk
