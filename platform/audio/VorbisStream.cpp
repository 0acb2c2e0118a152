/*
 * Wraps libogg and libvorbis: bytes fed in pieces become pages, pages become packets and packets
 * become float frames; beside it stand whole-buffer encode and decode functions. A stream goes
 * through Feed, BeginHeaders, ContinueHeaders until the headers are done, and StartSynthesis.
 * After that the caller drains Pending and Taken, calls DecodePacket for more, PageOut when no
 * packet is left and Feed when no page is. The steps share one state block, whose flags say which
 * library structures are open.
 */
#include "platform/audio/VorbisStream.h"

#include "vykSys/memory/Allocator.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

namespace vyk {

// The flags mark which structures have been initialised, since clearing an untouched one would
// free garbage pointers. streamOpen and infoOpen are set by BeginHeaders, synthesis by
// StartSynthesis; headersRead goes from 0 to 3 and gates the synthesis.
struct VorbisStreamState {
    ogg_sync_state sync;
    ogg_stream_state stream;
    ogg_page page;
    ogg_packet packet;
    vorbis_info info;
    vorbis_comment comment;
    vorbis_dsp_state dsp;
    vorbis_block block;
    bool streamOpen = false;
    bool infoOpen = false;
    bool synthesis = false;
    int32_t headersRead = 0;
};

VorbisStream::VorbisStream() : m_state(new (AllocKind::VykSound) VorbisStreamState)
{
    ogg_sync_init(&m_state->sync);
}

// Clears from the last layer to the first: the block refers to the dsp state and that to the info,
// so both go before what they point at.
VorbisStream::~VorbisStream()
{
    VorbisStreamState& s = *m_state;
    if (s.synthesis) {
        vorbis_block_clear(&s.block);
        vorbis_dsp_clear(&s.dsp);
    }
    if (s.infoOpen) {
        vorbis_comment_clear(&s.comment);
        vorbis_info_clear(&s.info);
    }
    if (s.streamOpen)
        ogg_stream_clear(&s.stream);
    ogg_sync_clear(&s.sync);
    delete m_state;
}

void VorbisStream::Feed(const uint8_t* bytes, int32_t count)
{
    if (count <= 0)
        return;
    char* buffer = ogg_sync_buffer(&m_state->sync, count);
    if (!buffer)
        return;
    std::memcpy(buffer, bytes, size_t(count));
    ogg_sync_wrote(&m_state->sync, count);
}

VorbisStream::HeaderResult VorbisStream::BeginHeaders()
{
    VorbisStreamState& s = *m_state;
    // Once a page was found, good or bad, there is no second attempt, as the structures may not be
    // initialised twice. After kNoPage nothing is open yet, so the call can be repeated when more
    // has been fed.
    if (s.infoOpen)
        return kBadFirstPage;
    if (ogg_sync_pageout(&s.sync, &s.page) != 1)
        return kNoPage;
    ogg_stream_init(&s.stream, ogg_page_serialno(&s.page));
    s.streamOpen = true;
    vorbis_info_init(&s.info);
    vorbis_comment_init(&s.comment);
    // Set before the checks below, so that a failed header still has its structures cleared by the
    // destructor.
    s.infoOpen = true;
    if (ogg_stream_pagein(&s.stream, &s.page) < 0)
        return kBadFirstPage;
    if (ogg_stream_packetout(&s.stream, &s.packet) != 1)
        return kNoFirstPacket;
    if (vorbis_synthesis_headerin(&s.info, &s.comment, &s.packet) < 0)
        return kNotVorbis;
    s.headersRead = 1;
    return kHeaderOk;
}

// Can be called again after kNeedMoreData: headersRead and the partly filled packet layer carry
// over. Packets already submitted are used up before another page is taken, since the comment and
// setup headers may share a page or run over several.
VorbisStream::MoreHeaders VorbisStream::ContinueHeaders()
{
    VorbisStreamState& s = *m_state;
    if (s.headersRead < 1)
        return kCorruptHeader;
    while (s.headersRead < 3) {
        const int got = ogg_stream_packetout(&s.stream, &s.packet);
        if (got < 0)
            return kCorruptHeader;
        if (got == 1) {
            if (vorbis_synthesis_headerin(&s.info, &s.comment, &s.packet) < 0)
                return kCorruptHeader;
            ++s.headersRead;
            continue;
        }
        // A negative answer means bytes were skipped in the search for a page; the loop just asks
        // again. Pages of another logical stream are refused by ogg_stream_pagein through their
        // serial number.
        const int page = ogg_sync_pageout(&s.sync, &s.page);
        if (page == 0)
            return kNeedMoreData;
        if (page > 0)
            ogg_stream_pagein(&s.stream, &s.page);
    }
    return kHeadersDone;
}

bool VorbisStream::StartSynthesis()
{
    VorbisStreamState& s = *m_state;
    if (s.synthesis)
        return true;
    if (s.headersRead < 3 || vorbis_synthesis_init(&s.dsp, &s.info) != 0)
        return false;
    vorbis_block_init(&s.dsp, &s.block);
    s.synthesis = true;
    return true;
}

int32_t VorbisStream::Channels() const
{
    return m_state->infoOpen ? m_state->info.channels : 0;
}

int32_t VorbisStream::Rate() const
{
    return m_state->infoOpen ? int32_t(m_state->info.rate) : 0;
}

const char* VorbisStream::Vendor() const
{
    return m_state->infoOpen && m_state->comment.vendor ? m_state->comment.vendor : "";
}

int32_t VorbisStream::CommentCount() const
{
    return m_state->infoOpen ? m_state->comment.comments : 0;
}

const char* VorbisStream::Comment(int32_t index) const
{
    const vorbis_comment& comment = m_state->comment;
    if (!m_state->infoOpen || index < 0 || index >= comment.comments || !comment.user_comments[index])
        return "";
    return comment.user_comments[index];
}

// The pointers lead into the decoder's own memory, so they are to be used before the next
// DecodePacket. Frames not reported through Taken come back on the next call: of 1024 pending with
// 300 taken, 724 are left. Before StartSynthesis the answer is 0 and *channels stays unset.
int32_t VorbisStream::Pending(const float* const** channels)
{
    if (!m_state->synthesis)
        return 0;
    float** pcm = nullptr;
    const int frames = vorbis_synthesis_pcmout(&m_state->dsp, &pcm);
    *channels = const_cast<const float* const*>(pcm);
    return frames > 0 ? frames : 0;
}

void VorbisStream::Taken(int32_t frames)
{
    if (m_state->synthesis && frames > 0)
        vorbis_synthesis_read(&m_state->dsp, frames);
}

// True means a packet was decoded, not that frames are pending: the first audio packet primes the
// overlap with the next and yields none.
bool VorbisStream::DecodePacket()
{
    VorbisStreamState& s = *m_state;
    if (!s.synthesis)
        return false;
    for (;;) {
        const int got = ogg_stream_packetout(&s.stream, &s.packet);
        if (got == 0)
            return false;
        // A hole in the data: the next packet goes on.
        if (got < 0)
            continue;
        // Header packets have the low bit of their first byte set; they come again when a looping stream
        // reads its file from the start.
        if (s.packet.bytes > 0 && (s.packet.packet[0] & 1))
            continue;
        if (vorbis_synthesis(&s.block, &s.packet) == 0) {
            vorbis_synthesis_blockin(&s.dsp, &s.block);
            return true;
        }
    }
}

// False asks for more Feed; true means a page was consumed, which may still complete no packet
// when one runs on into the next page.
bool VorbisStream::PageOut()
{
    VorbisStreamState& s = *m_state;
    for (;;) {
        const int page = ogg_sync_pageout(&s.sync, &s.page);
        if (page == 0)
            return false;
        if (page < 0)
            continue;
        if (!s.streamOpen)
            return true;
        // The file read again from its start: the same logical stream begins anew.
        if (ogg_page_bos(&s.page))
            ogg_stream_reset_serialno(&s.stream, ogg_page_serialno(&s.page));
        ogg_stream_pagein(&s.stream, &s.page);
        return true;
    }
}

namespace {

void AppendPage(const ogg_page& page, Array<uint8_t>& out)
{
    for (long i = 0; i < page.header_len; ++i)
        out.Add(page.header[i]);
    for (long i = 0; i < page.body_len; ++i)
        out.Add(page.body[i]);
}

} // namespace

bool EncodeVorbis(const int16_t* frames, int32_t frameCount, int32_t channels, int32_t rate, float quality,
                  int32_t serial, Array<uint8_t>& out)
{
    vorbis_info info;
    vorbis_info_init(&info);
    if (channels < 1 || vorbis_encode_init_vbr(&info, channels, rate, quality) != 0) {
        vorbis_info_clear(&info);
        return false;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, serial);
    ogg_packet header;
    ogg_packet commentHeader;
    ogg_packet codeHeader;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codeHeader);
    ogg_page page;
    // Flushing puts the headers on pages of their own, so that the audio begins on a fresh page as
    // Ogg Vorbis demands.
    while (ogg_stream_flush(&stream, &page) != 0)
        AppendPage(page, out);

    constexpr int32_t kChunk = 1024;
    int32_t done = 0;
    bool ended = false;
    while (!ended) {
        // 2500 frames go in as 1024, 1024 and 452; the turn after finds 0 left and signals the
        // end.
        const int32_t n = std::min(kChunk, frameCount - done);
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, n);
            for (int32_t i = 0; i < n; ++i)
                for (int32_t c = 0; c < channels; ++c)
                    buffer[c][i] = float(frames[size_t(done + i) * size_t(channels) + size_t(c)]) / 32768.0f;
            done += n;
        }
        // A count of 0 tells the encoder that the input is over, which makes it release its last
        // blocks and mark the final packet.
        vorbis_analysis_wrote(&dsp, n > 0 ? n : 0);
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    AppendPage(page, out);
                    ended = ended || ogg_page_eos(&page);
                }
            }
        }
        // Reached after the end signal when no page came out with the end flag: what is left is
        // flushed and the loop is made to stop.
        if (n <= 0 && !ended) {
            while (ogg_stream_flush(&stream, &page) != 0)
                AppendPage(page, out);
            ended = true;
        }
    }
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return true;
}

namespace {

struct MemorySource {
    const uint8_t* bytes;
    size_t size;
    size_t position;
};

// Follows the contract of fread: copies what is left up to the request, and 0 at the end tells the
// decoder there is no more.
size_t ReadMemory(void* to, size_t size, size_t count, void* source)
{
    MemorySource& memory = *static_cast<MemorySource*>(source);
    const size_t n = std::min(size * count, memory.size - memory.position);
    std::memcpy(to, memory.bytes + memory.position, n);
    memory.position += n;
    return size ? n / size : 0;
}

// Opens the reference decoder over the bytes; false when they are no Ogg Vorbis file.
bool OpenFile(const uint8_t* bytes, int32_t count, MemorySource& source, OggVorbis_File& file, int32_t* channels,
              int32_t* rate)
{
    source = {bytes, size_t(std::max(count, 0)), 0};
    // Without a seek callback the file is read once from front to back; without a close callback
    // the bytes stay the caller's. The decoder keeps the pointer to source, which therefore has to
    // live as long as the file.
    const ov_callbacks callbacks = {ReadMemory, nullptr, nullptr, nullptr};
    if (ov_open_callbacks(&source, &file, nullptr, 0, callbacks) != 0)
        return false;
    const vorbis_info* info = ov_info(&file, -1);
    *channels = info->channels;
    *rate = int32_t(info->rate);
    return true;
}

} // namespace

bool DecodeVorbisFile(const uint8_t* bytes, int32_t count, Array<int16_t>& frames, int32_t* channels, int32_t* rate)
{
    MemorySource source;
    OggVorbis_File file;
    if (!OpenFile(bytes, count, source, file, channels, rate))
        return false;
    char buffer[8192];
    int section = 0;
    for (;;) {
        // Asks for little-endian, 16-bit, signed samples. A hole is stepped over; 0 is the end,
        // and another negative answer stops the decoding too, with the frames so far kept and true
        // returned.
        const long got = ov_read(&file, buffer, sizeof buffer, 0, 2, 1, &section);
        if (got == OV_HOLE)
            continue;
        if (got <= 0)
            break;
        for (long i = 0; i + 1 < got; i += 2) {
            int16_t value;
            std::memcpy(&value, buffer + i, 2);
            frames.Add(value);
        }
    }
    ov_clear(&file);
    return true;
}

int64_t DecodeVorbisFile(const uint8_t* bytes, int32_t count, int16_t* samples, int64_t capacity, int32_t* channels,
                         int32_t* rate)
{
    MemorySource source;
    OggVorbis_File file;
    if (!OpenFile(bytes, count, source, file, channels, rate))
        return -1;
    int64_t written = 0;
    int section = 0;
    while (written < capacity) {
        // The decoder takes its room as an int of bytes.
        const int64_t room = std::min<int64_t>(capacity - written, int64_t(1) << 24);
        const long got = ov_read(&file, reinterpret_cast<char*>(samples + written), int(room * 2), 0, 2, 1, &section);
        if (got == OV_HOLE)
            continue;
        if (got <= 0)
            break;
        written += got / 2;
    }
    ov_clear(&file);
    return written;
}

} // namespace vyk
