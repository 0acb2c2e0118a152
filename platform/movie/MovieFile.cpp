/*
 * Opens a movie from a path or from memory through FFmpeg, steps it picture by picture, and queues
 * its sound for a mixer. Opening reads the whole container once to count and check its packets,
 * then closes and reopens it to play from the top. A player asks Wait whether a frame is due,
 * calls DoFrame to decode, CopyToBuffer to fetch the pixels and NextFrame to move the frame number
 * on. Sound is decoded as a side effect of reading towards the next picture and goes into a ring
 * that ReadAudio empties; m_audioLock guards that ring, while the decoding state has no lock.
 */
#include "platform/movie/MovieFile.h"

#include "platform/movie/FfmpegLibrary.h"
#include "vykSys/log/DebugLog.h"

#include <algorithm>
#include <cstring>

namespace vyk {

namespace {

// Used only for movies in memory; for a path FFmpeg sets up its own input.
constexpr int32_t kIoBufferSize = 32768;

// The containers a movie comes in. Playlists and other demuxers that open further files by the names
// written in them (concat, hls, dash, image sequences) are left out, so that a movie file never makes
// the game read another file; and a movie named by a path is read through the file protocol alone.
constexpr const char* kMovieDemuxers = "avi,matroska,mov,mpeg,mpegts,mpegvideo,ogg";
constexpr const char* kMovieProtocols = "file";

// Ties a copy format to the scaler's output format and to the work left to do after scaling.
struct CopyLayout {
    uint32_t format;
    AVPixelFormat pixels;
    int32_t bytesPerPixel;
    // Bits the conversion leaves undefined and the copy clears, so that a copy is the same every time.
    uint32_t clearMask;
};

// FFmpeg names the byte formats in memory order and the copy formats read as little-endian words,
// so BGR24 stored as 00 FF FF is the yellow word 0xFFFF00. The masks cover the bits above the
// colour: the top byte of a 32-bit pixel, the top four bits of 4444, the top bit of 1555.
const CopyLayout kCopyLayouts[] = {
    {kMovieCopyRgb24, AV_PIX_FMT_BGR24, 3, 0},
    {kMovieCopyXrgb32, AV_PIX_FMT_BGR0, 4, 0xFF000000u},
    {kMovieCopyArgb32, AV_PIX_FMT_BGRA, 4, 0},
    {kMovieCopy4444, AV_PIX_FMT_RGB444LE, 2, 0xF000u},
    {kMovieCopy1555, AV_PIX_FMT_RGB555LE, 2, 0x8000u},
    {kMovieCopy565, AV_PIX_FMT_RGB565LE, 2, 0},
};

const CopyLayout* FindLayout(uint32_t format)
{
    // A format is accepted with or without the flag, so the table holds the bare values alone.
    format &= ~kMovieCopyFlag;
    for (const CopyLayout& layout : kCopyLayouts)
        if (layout.format == format)
            return &layout;
    // Null is how an unknown format reaches the callers: MovieCopyBytesPerPixel turns it into 0
    // and CopyToBuffer into a refusal.
    return nullptr;
}

std::string ErrorText(const FfmpegLibrary& ffmpeg, int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    ffmpeg.av_strerror(error, text, sizeof(text));
    return text;
}

// FFmpeg, loaded and with its own log quiet (it would print to standard error on every damaged packet;
// our messages say it once); null, with a message naming the movie, when it cannot be loaded.
const FfmpegLibrary* QuietFfmpeg(const char* name)
{
    const char* whyNot = "";
    const FfmpegLibrary* ffmpeg = FfmpegLibrary::Get(&whyNot);
    if (!ffmpeg) {
        DebugPrint("MovieFile::Open: cannot play '%s': %s\n", name, whyNot);
        return nullptr;
    }
    // A function-local static is initialised once even when threads race here, so the log level,
    // which is global to FFmpeg, is set at the first successful load and not touched again.
    static const bool quiet = [ffmpeg] {
        ffmpeg->av_log_set_level(AV_LOG_QUIET);
        return true;
    }();
    (void)quiet;
    return ffmpeg;
}

} // namespace

int32_t MovieCopyBytesPerPixel(uint32_t format)
{
    const CopyLayout* layout = FindLayout(format);
    return layout ? layout->bytesPerPixel : 0;
}

// Bytes in memory read through FFmpeg's I/O callbacks.
struct MovieFile::MemoryInput {
    const uint8_t* bytes = nullptr;
    int64_t size = 0;
    int64_t position = 0;

    // Hands out at most what is left and reports the end as AVERROR_EOF, as FFmpeg expects of a
    // read callback, rather than as 0 bytes. With 100 bytes and position 90, a request for 32768
    // gives 10, and the next one gives the end.
    static int Read(void* opaque, uint8_t* out, int count)
    {
        auto* input = static_cast<MemoryInput*>(opaque);
        const int64_t left = input->size - input->position;
        if (left <= 0)
            return AVERROR_EOF;
        // The minimum is taken in 64 bits, so a large remainder is not cut before the comparison;
        // the result is at most count and fits an int.
        const int taken = int(std::min<int64_t>(left, count));
        std::memcpy(out, input->bytes + input->position, size_t(taken));
        input->position += taken;
        return taken;
    }

    static int64_t Seek(void* opaque, int64_t offset, int whence)
    {
        auto* input = static_cast<MemoryInput*>(opaque);
        // FFmpeg asks for the size through this same callback; the position must stay where it is.
        if (whence & AVSEEK_SIZE)
            return input->size;
        int64_t base = 0;
        // AVSEEK_FORCE is only a hint that may be combined with the origin, so it is masked off
        // before the switch.
        switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET: base = 0; break;
        case SEEK_CUR: base = input->position; break;
        case SEEK_END: base = input->size; break;
        default: return -1;
        }
        // Both ends are checked before adding, which keeps the position within 0 to size. With 100
        // bytes, SEEK_END and -10 give 90, while SEEK_END and 1 are refused. Landing exactly on
        // the size is allowed, and the next Read reports the end.
        if (offset > input->size - base || offset < -base)
            return -1;
        input->position = base + offset;
        return input->position;
    }
};

// The function table is only pointed to, so it must outlive the movie, whose destructor still
// calls through it.
MovieFile::MovieFile(const FfmpegLibrary& ffmpeg) : m_ff(&ffmpeg) {}

MovieFile::~MovieFile()
{
    CloseContainer();
}

// When a later step fails, the unique_ptr destroys the half-opened movie and the destructor
// releases whatever it had acquired. The name is stored first because the messages and the
// reopening in CountPictures use it.
std::unique_ptr<MovieFile> MovieFile::Open(const char* path)
{
    const FfmpegLibrary* ffmpeg = QuietFfmpeg(path);
    if (!ffmpeg)
        return nullptr;
    std::unique_ptr<MovieFile> movie(new MovieFile(*ffmpeg));
    movie->m_name = path;
    if (!movie->OpenContainer() || !movie->CountPictures())
        return nullptr;
    return movie;
}

std::unique_ptr<MovieFile> MovieFile::OpenMemory(const uint8_t* bytes, size_t size, const char* name)
{
    const FfmpegLibrary* ffmpeg = QuietFfmpeg(name);
    if (!ffmpeg)
        return nullptr;
    std::unique_ptr<MovieFile> movie(new MovieFile(*ffmpeg));
    movie->m_name = name;
    // m_memory being set is what makes OpenContainer read through the callbacks instead of opening
    // m_name as a path, so it must be in place before that call.
    movie->m_memory = std::make_unique<MemoryInput>();
    movie->m_memory->bytes = bytes;
    movie->m_memory->size = int64_t(size);
    if (!movie->OpenContainer() || !movie->CountPictures())
        return nullptr;
    return movie;
}

// Works on a partly opened movie too, because these FFmpeg calls accept null pointers and the ones
// given an address reset it. The count, the frame number and the damage flag are left alone, since
// CountPictures calls this in the middle of opening.
void MovieFile::CloseContainer()
{
    m_ff->sws_freeContext(m_scaler);
    m_scaler = nullptr;
    m_ff->swr_free(&m_resampler);
    m_ff->av_frame_free(&m_picture);
    m_ff->av_frame_free(&m_scratch);
    m_ff->av_packet_free(&m_packet);
    m_ff->avcodec_free_context(&m_video);
    m_ff->avcodec_free_context(&m_audio);
    m_ff->avformat_close_input(&m_format);
    // With custom I/O, avformat_close_input leaves the I/O context to us, and it has to go after
    // the format that reads through it. The buffer is freed through the context because FFmpeg may
    // have replaced the one first given, and avio_context_free does not free it.
    if (m_io) {
        m_ff->av_freep(&m_io->buffer);
        m_ff->avio_context_free(&m_io);
    }
    m_havePicture = false;
    m_inputEnded = false;
}

// Answers null both when FFmpeg has no decoder for the stream and when the decoder will not open.
// The caller owns the context.
static AVCodecContext* OpenDecoder(const FfmpegLibrary& ffmpeg, AVStream* stream)
{
    const AVCodec* codec = ffmpeg.avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return nullptr;
    AVCodecContext* context = ffmpeg.avcodec_alloc_context3(codec);
    if (!context)
        return nullptr;
    // A damaged packet must fail, not be papered over, so that the movie can say so and end.
    context->err_recognition |= AV_EF_EXPLODE | AV_EF_CRCCHECK | AV_EF_BITSTREAM;
    // Decoding on several threads by frame would hold pictures back by some frames before the
    // first comes out.
    context->thread_count = 1;
    // avcodec_free_context also sets the pointer to null, so the return below reports the failure.
    if (ffmpeg.avcodec_parameters_to_context(context, stream->codecpar) < 0 || ffmpeg.avcodec_open2(context, codec, nullptr) < 0)
        ffmpeg.avcodec_free_context(&context);
    return context;
}

// Runs twice for each movie that opens: first for the counting pass, then for playing. On failure
// it returns with some members set and leaves the cleaning up to CloseContainer.
bool MovieFile::OpenContainer()
{
    const char* name = m_name.c_str();
    m_format = m_ff->avformat_alloc_context();
    if (!m_format) {
        DebugPrint("MovieFile::Open: out of memory for '%s'\n", name);
        return false;
    }
    if (m_memory) {
        // The counting pass leaves the position wherever it stopped reading; the second opening
        // must start at the first byte.
        m_memory->position = 0;
        auto* buffer = static_cast<uint8_t*>(m_ff->av_malloc(kIoBufferSize));
        // The 0 and the null write callback make the input read-only. The context keeps a raw
        // pointer to m_memory, which therefore has to live until CloseContainer.
        m_io = buffer ? m_ff->avio_alloc_context(buffer, kIoBufferSize, 0, m_memory.get(), &MemoryInput::Read, nullptr,
                                           &MemoryInput::Seek)
                      : nullptr;
        if (!m_io) {
            // The buffer still belongs to us when the context could not be made, and av_free
            // accepts null when it was the buffer that failed.
            m_ff->av_free(buffer);
            DebugPrint("MovieFile::Open: out of memory for '%s'\n", name);
            return false;
        }
        m_format->pb = m_io;
        // Tells FFmpeg that the I/O context is the caller's, so closing the format does not close
        // it as well.
        m_format->flags |= AVFMT_FLAG_CUSTOM_IO;
    }
    AVDictionary* options = nullptr;
    m_ff->av_dict_set(&options, "format_whitelist", kMovieDemuxers, 0);
    if (!m_memory)
        m_ff->av_dict_set(&options, "protocol_whitelist", kMovieProtocols, 0);
    int error = m_ff->avformat_open_input(&m_format, m_memory ? nullptr : name, nullptr, &options);
    // FFmpeg puts the options it did not use back into the dictionary, so it needs freeing on
    // success as well as on failure.
    m_ff->av_dict_free(&options);
    if (error < 0) {
        // avformat_open_input frees the context when it fails.
        DebugPrint("MovieFile::Open: cannot open '%s': %s\n", name, ErrorText(*m_ff, error).c_str());
        return false;
    }
    // Reads some packets ahead to fill in what the header may leave out, such as the picture size
    // and the frame rate used below.
    error = m_ff->avformat_find_stream_info(m_format, nullptr);
    if (error < 0) {
        DebugPrint("MovieFile::Open: '%s' is not a movie: %s\n", name, ErrorText(*m_ff, error).c_str());
        return false;
    }
    m_videoStream = m_ff->av_find_best_stream(m_format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (m_videoStream < 0) {
        DebugPrint("MovieFile::Open: '%s' holds no pictures\n", name);
        return false;
    }
    AVStream* video = m_format->streams[m_videoStream];
    m_width = video->codecpar->width;
    m_height = video->codecpar->height;
    // The upper bound also keeps the buffer sizes computed in CopyToBuffer within 32 bits.
    if (m_width < 1 || m_height < 1 || m_width > kMaxSide || m_height > kMaxSide) {
        DebugPrint("MovieFile::Open: '%s' has pictures of %d by %d pixels, which no movie has\n", name, m_width,
                   m_height);
        return false;
    }
    m_video = OpenDecoder(*m_ff, video);
    if (!m_video) {
        DebugPrint("MovieFile::Open: no decoder for the pictures of '%s'\n", name);
        return false;
    }
    // The average rate is preferred and the stream's base rate stands in when it is unknown; if
    // neither is usable the default of 30 stays. 30000/1001 gives about 29.97. The clamp keeps the
    // rate at 1 or more, so the division in Wait cannot blow up.
    const AVRational rate = video->avg_frame_rate.num > 0 ? video->avg_frame_rate : video->r_frame_rate;
    if (rate.num > 0 && rate.den > 0)
        m_frameRate = std::clamp(av_q2d(rate), 1.0, 240.0);

    // Sound is optional: a negative index here is no error and leaves m_audio null, which HasAudio
    // reports.
    m_audioStream = m_ff->av_find_best_stream(m_format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (m_audioStream >= 0) {
        m_audio = OpenDecoder(*m_ff, m_format->streams[m_audioStream]);
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        // The resampler takes whatever layout, sample format and rate the decoder has and gives
        // interleaved 16-bit stereo at kAudioRate. The tests short-circuit, so m_audio is not read
        // when it is null.
        if (!m_audio || m_ff->swr_alloc_set_opts2(&m_resampler, &stereo, AV_SAMPLE_FMT_S16, kAudioRate, &m_audio->ch_layout,
                                            m_audio->sample_fmt, m_audio->sample_rate, 0, nullptr) < 0 ||
            m_ff->swr_init(m_resampler) < 0) {
            // The pictures still play, in silence.
            DebugPrint("MovieFile::Open: the sound of '%s' cannot be played\n", name);
            m_ff->avcodec_free_context(&m_audio);
            m_ff->swr_free(&m_resampler);
            m_audioStream = -1;
        }
    }
    m_picture = m_ff->av_frame_alloc();
    m_scratch = m_ff->av_frame_alloc();
    m_packet = m_ff->av_packet_alloc();
    if (!m_picture || !m_scratch || !m_packet) {
        DebugPrint("MovieFile::Open: out of memory for '%s'\n", name);
        return false;
    }
    // The picture size starts as the movie's own; it is still 0 only at the first opening, so the
    // second leaves it alone.
    if (m_pictureWidth == 0) {
        m_pictureWidth = m_width;
        m_pictureHeight = m_height;
    }
    return true;
}

bool MovieFile::CountPictures()
{
    // Containers need not say how many pictures they hold (or may say it wrongly): count the packets,
    // then start again from the top.
    int32_t count = 0;
    for (;;) {
        const int error = m_ff->av_read_frame(m_format, m_packet);
        if (error == AVERROR_EOF)
            break;
        if (error < 0) {
            DebugPrint("MovieFile::Open: '%s' is damaged: %s\n", m_name.c_str(), ErrorText(*m_ff, error).c_str());
            return false;
        }
        // Read before av_packet_unref, which resets the packet and its flags.
        const bool corrupt = (m_packet->flags & AV_PKT_FLAG_CORRUPT) != 0;
        if (m_packet->stream_index == m_videoStream)
            ++count;
        m_ff->av_packet_unref(m_packet);
        if (corrupt) {
            DebugPrint("MovieFile::Open: '%s' is damaged or cut short\n", m_name.c_str());
            return false;
        }
    }
    if (count == 0) {
        DebugPrint("MovieFile::Open: '%s' holds no pictures\n", m_name.c_str());
        return false;
    }
    // A file cut short usually reads cleanly up to its cut: what its header promised tells.
    // The pictures' own duration counts, never the file's: its sound may run on after the last picture.
    // One picture of slack covers rounding.
    const AVStream* video = m_format->streams[m_videoStream];
    // A count from the container is taken as it stands; it is 0 when unknown, and the duration is
    // used instead.
    int64_t promised = video->nb_frames;
    double seconds = 0.0;
    if (video->duration > 0 && video->duration != AV_NOPTS_VALUE)
        seconds = double(video->duration) * av_q2d(video->time_base);
    else if (m_audioStream < 0 && m_format->duration > 0)
        seconds = double(m_format->duration) / AV_TIME_BASE;
    // Rounds to the nearest picture and takes one off: 1.0 second at 10 a second gives int(10.5) -
    // 1 = 9, so 9 or 10 packets pass and 8 are refused. With no count and no duration, promised
    // stays 0 and nothing is refused.
    if (promised <= 0 && seconds > 0.0)
        promised = int64_t(seconds * m_frameRate + 0.5) - 1;
    if (count < promised) {
        DebugPrint("MovieFile::Open: '%s' is cut short: %d of its %lld pictures are there\n", m_name.c_str(), count,
                   static_cast<long long>(promised));
        return false;
    }
    // Reopening is how the movie rewinds: it gives fresh decoders and an input at its start
    // without asking the container to seek.
    CloseContainer();
    if (!OpenContainer())
        return false;
    m_frameCount = count;
    m_current = 1;
    return true;
}

// Reports only the first damage, and nothing clears the flag afterwards, so DoFrame fails for the
// rest of the movie's life.
void MovieFile::MarkDamaged(const char* what, int error)
{
    if (!m_damaged)
        DebugPrint("MovieFile: '%s' is damaged (%s at frame %d: %s)\n", m_name.c_str(), what, m_current,
                   ErrorText(*m_ff, error).c_str());
    m_damaged = true;
}

// Does not sleep: true means the current frame is not due yet and the caller should ask again. An
// unpaced or paused movie gives false.
bool MovieFile::Wait()
{
    if (!m_paced || m_paused)
        return false;
    const Clock::time_point now = Clock::now();
    // The clock starts at the first paced call, not at opening, so time spent before playback does
    // not make the first frames late.
    if (!m_clockStarted) {
        m_clockStarted = true;
        m_start = now;
    }
    // Each due time is measured from the start, so one late frame does not push back those after
    // it. At 10 frames a second, frame 3 is due 2 / 10 = 0.2 seconds after the start.
    const auto due = m_start + std::chrono::duration_cast<Clock::duration>(
                                   std::chrono::duration<double>((m_current - 1) / m_frameRate));
    return now < due;
}

// Sends one packet and takes out all the frames the decoder has ready, since a packet may yield
// none or several. A null packet flushes the frames the decoder still holds. False means the
// decoder rejected something.
bool MovieFile::DecodeAudio(const AVPacket* packet)
{
    if (m_ff->avcodec_send_packet(m_audio, packet) < 0)
        return false;
    for (;;) {
        const int error = m_ff->avcodec_receive_frame(m_audio, m_scratch);
        // EAGAIN means it wants another packet and EOF that the flush is complete; neither is an
        // error.
        if (error == AVERROR(EAGAIN) || error == AVERROR_EOF)
            return true;
        if (error < 0)
            return false;
        // An upper bound that includes samples held inside the resampler; swr_convert below tells
        // how many were really made.
        const int room = m_ff->swr_get_out_samples(m_resampler, m_scratch->nb_samples);
        if (room > 0) {
            Array<int16_t> converted(room * 2, 0, AllocKind::Sound);
            uint8_t* out[1] = {reinterpret_cast<uint8_t*>(converted.begin())};
            // extended_data covers planar sound with more channels than the fixed data array has
            // room for. The count made is in stereo frames, hence the doubling for the queue.
            const int made = m_ff->swr_convert(m_resampler, out, room, const_cast<const uint8_t**>(m_scratch->extended_data),
                                         m_scratch->nb_samples);
            if (made > 0)
                QueueAudio(converted.begin(), made * 2);
        }
        m_ff->av_frame_unref(m_scratch);
    }
}

void MovieFile::QueueAudio(const int16_t* samples, int32_t count)
{
    std::lock_guard<std::mutex> hold(m_audioLock);
    // Capacity is 30 * 44100 * 2 = 2,646,000 samples. A movie without sound does not come here and
    // pays nothing for the ring.
    if (m_audioQueue.IsEmpty())
        m_audioQueue = Array<int16_t>(kMaxAudioSeconds * kAudioRate * 2, 0, AllocKind::Sound);
    const int32_t capacity = m_audioQueue.Count();
    // With 2,645,000 samples held and 4,096 arriving, 3,096 of the oldest must go, which leaves
    // the ring exactly full.
    int32_t dropped = std::max(0, m_audioCount + count - capacity);
    if (dropped > 0 && !m_audioDropped) {
        m_audioDropped = true;
        DebugPrint("MovieFile: '%s' holds more than %d seconds of sound ahead of its pictures; the oldest is "
                   "dropped\n",
                   m_name.c_str(), kMaxAudioSeconds);
    }
    // Samples that would be dropped at once are never written.
    if (count > capacity) {
        // For a ring of 10 holding 4 with 13 arriving, dropped starts at 7. Skipping the first 3
        // new samples leaves 4 to drop, which is all that was held, and the last 10 fill the ring.
        samples += count - capacity;
        dropped -= count - capacity;
        count = capacity;
    }
    m_audioFirst = (m_audioFirst + dropped) % capacity;
    m_audioCount -= dropped;
    const int32_t end = (m_audioFirst + m_audioCount) % capacity;
    // Copies in two parts when the free space wraps: with capacity 10, end 7 and 5 samples, 3 go
    // at the end and 2 at the beginning. Without a wrap the second copy has length 0.
    const int32_t first = std::min(count, capacity - end);
    std::memcpy(m_audioQueue.At(end), samples, size_t(first) * sizeof(int16_t));
    std::memcpy(m_audioQueue.begin(), samples + first, size_t(count - first) * sizeof(int16_t));
    m_audioCount += count;
    m_audioMoved += count;
}

// Asks the decoder before reading, because it may still hold pictures from earlier packets, and
// feeds it one packet at a time only while it wants more. Sound packets met on the way go to the
// queue.
bool MovieFile::ReceivePicture()
{
    for (;;) {
        int error = m_ff->avcodec_receive_frame(m_video, m_picture);
        if (error == 0)
            return true;
        if (error == AVERROR_EOF)
            return false;
        if (error != AVERROR(EAGAIN)) {
            MarkDamaged("picture", error);
            return false;
        }
        // After DrainAudio the container is used up although the video decoder was not flushed;
        // this ends the call instead of reading on.
        if (m_inputEnded)
            return false;
        error = m_ff->av_read_frame(m_format, m_packet);
        if (error == AVERROR_EOF) {
            m_inputEnded = true;
            // The null packet flushes the decoder, so that pictures it was holding back for
            // reordering still come out on the next rounds.
            m_ff->avcodec_send_packet(m_video, nullptr);
            continue;
        }
        if (error < 0 || (m_packet->flags & AV_PKT_FLAG_CORRUPT)) {
            // A packet flagged corrupt was read without an error code, so one is supplied for the
            // message.
            MarkDamaged("packet", error < 0 ? error : AVERROR_INVALIDDATA);
            m_ff->av_packet_unref(m_packet);
            return false;
        }
        if (m_packet->stream_index == m_audioStream && m_audio) {
            if (!DecodeAudio(m_packet))
                MarkDamaged("sound", AVERROR_INVALIDDATA);
        } else if (m_packet->stream_index == m_videoStream) {
            error = m_ff->avcodec_send_packet(m_video, m_packet);
            if (error < 0 && error != AVERROR(EAGAIN)) {
                MarkDamaged("picture", error);
                m_ff->av_packet_unref(m_packet);
                return false;
            }
        }
        m_ff->av_packet_unref(m_packet);
        // Damaged sound ends the pictures too; the test waits until here so that the packet is
        // released first.
        if (m_damaged)
            return false;
    }
}

// Needs m_audio to be open, which DoFrame checks. Pictures still in the container are passed over,
// so this may run only once the last one is decoded. If the input has already ended, only the
// flush is left to do.
void MovieFile::DrainAudio()
{
    while (!m_inputEnded && m_ff->av_read_frame(m_format, m_packet) >= 0) {
        if (m_packet->stream_index == m_audioStream)
            DecodeAudio(m_packet);
        m_ff->av_packet_unref(m_packet);
    }
    m_inputEnded = true;
    DecodeAudio(nullptr);
}

// Decodes the next picture in file order whatever m_current says, so calls must alternate with
// NextFrame for the number to match the picture.
bool MovieFile::DoFrame()
{
    if (m_damaged)
        return false;
    m_ff->av_frame_unref(m_picture);
    m_havePicture = ReceivePicture();
    // The container may keep sound after the last picture: take it now, or it would never be heard.
    if (m_havePicture && m_current == m_frameCount && m_audio)
        DrainAudio();
    return m_havePicture;
}

// Leaves the decoded picture untouched, so one DoFrame may be followed by several copies in
// different formats or places. Refusals up to the scaling leave the caller's buffer unwritten.
bool MovieFile::CopyToBuffer(void* buffer, int32_t pitch, int32_t bufferHeight, int32_t x, int32_t y,
                             uint32_t format)
{
    const CopyLayout* layout = FindLayout(format);
    if (!m_havePicture || !layout || !buffer || x < 0 || y < 0 || pitch < 1)
        return false;
    // The row must end within the pitch: 64 pixels of 2 bytes at x = 2 need 132 bytes.
    const int64_t rowBytes = int64_t(x + m_pictureWidth) * layout->bytesPerPixel;
    if (rowBytes > pitch || int64_t(y) + m_pictureHeight > bufferHeight)
        return false;
    // Returns the same scaler while sizes and formats stay the same, and otherwise frees it and
    // makes another, so the old pointer must be replaced by the result.
    m_scaler = m_ff->sws_getCachedContext(m_scaler, m_picture->width, m_picture->height, AVPixelFormat(m_picture->format),
                                    m_pictureWidth, m_pictureHeight, layout->pixels, SWS_BILINEAR, nullptr, nullptr,
                                    nullptr);
    if (!m_scaler)
        return false;
    // The scaler writes in blocks of up to 64 bytes and past a row's end: the rows are padded by that
    // much, and one spare row takes what it writes past the last.
    constexpr int32_t kScalerSlack = 64;
    // Rounds up so that at least 64 bytes follow the pixels: a row of 16 bytes gives (16 + 127) /
    // 64 * 64 = 128, and one of 256 gives 320.
    const int32_t convertedPitch = int32_t((m_pictureWidth * layout->bytesPerPixel + 2 * kScalerSlack - 1) /
                                           kScalerSlack * kScalerSlack);
    // At the largest size with 4 bytes a pixel this is 16448 * 4097, about 67 million, well within
    // 32 bits.
    const int32_t convertedSize = convertedPitch * (m_pictureHeight + 1);
    if (m_converted.Count() < convertedSize)
        m_converted = Array<uint8_t>(convertedSize, 0, AllocKind::RenderBuffers);
    uint8_t* planes[4] = {m_converted.begin(), nullptr, nullptr, nullptr};
    int strides[4] = {convertedPitch, 0, 0, 0};
    if (m_ff->sws_scale(m_scaler, m_picture->data, m_picture->linesize, 0, m_picture->height, planes, strides) !=
        m_pictureHeight)
        return false;
    uint8_t* first = static_cast<uint8_t*>(buffer) + int64_t(y) * pitch + int64_t(x) * layout->bytesPerPixel;
    const size_t pictureRowBytes = size_t(m_pictureWidth) * size_t(layout->bytesPerPixel);
    for (int32_t row = 0; row < m_pictureHeight; ++row)
        std::memcpy(first + int64_t(row) * pitch, m_converted.At(row * convertedPitch), pictureRowBytes);
    if (layout->clearMask == 0)
        return true;
    // Only formats of 4 or 2 bytes have a mask, so the two branches are enough. In 1555, yellow
    // with the spare bit set, 0xFFE0, becomes 0x7FE0.
    for (int32_t row = 0; row < m_pictureHeight; ++row) {
        uint8_t* p = first + int64_t(row) * pitch;
        for (int32_t column = 0; column < m_pictureWidth; ++column, p += layout->bytesPerPixel) {
            if (layout->bytesPerPixel == 4) {
                uint32_t word;
                // Copied through a local because the caller's buffer and pitch need not be aligned
                // for the pixel's type.
                std::memcpy(&word, p, 4);
                word &= ~layout->clearMask;
                std::memcpy(p, &word, 4);
            } else {
                uint16_t half;
                std::memcpy(&half, p, 2);
                half = uint16_t(half & ~layout->clearMask);
                std::memcpy(p, &half, 2);
            }
        }
    }
    return true;
}

// Stops at the last frame, so a player finds the end by comparing CurrentFrame with FrameCount.
void MovieFile::NextFrame()
{
    if (m_current < m_frameCount)
        ++m_current;
}

void MovieFile::Pause(bool paused)
{
    // A repeated Pause(true) must not move m_pausedAt, or the time already spent paused would
    // count as played.
    if (paused == m_paused)
        return;
    const Clock::time_point now = Clock::now();
    if (paused)
        m_pausedAt = now;
    else if (m_clockStarted)
        m_start += now - m_pausedAt;
    // ReadAudio tests m_paused under the same lock, so once Pause(true) returns no read is still
    // copying and later ones give 0.
    std::lock_guard<std::mutex> hold(m_audioLock);
    m_paused = paused;
}

// Takes effect at the next CopyToBuffer, which scales to this size; a refused size leaves the old
// one in force.
bool MovieFile::SetPictureSize(int32_t width, int32_t height)
{
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
        return false;
    m_pictureWidth = width;
    m_pictureHeight = height;
    return true;
}

// Takes up to the frames asked for and returns how many there were, without waiting or filling the
// rest with silence. Counts are in stereo frames here and in single samples inside the ring.
int32_t MovieFile::ReadAudio(int16_t* out, int32_t frames)
{
    std::lock_guard<std::mutex> hold(m_audioLock);
    if (m_paused || frames <= 0)
        return 0;
    const int32_t taken = std::min(frames, m_audioCount / 2);
    // Also covers a ring not yet allocated, whose capacity of 0 would otherwise be the divisor
    // below.
    if (taken == 0)
        return 0;
    const int32_t capacity = m_audioQueue.Count();
    const int32_t count = taken * 2;
    const int32_t first = std::min(count, capacity - m_audioFirst);
    std::memcpy(out, m_audioQueue.At(m_audioFirst), size_t(first) * sizeof(int16_t));
    std::memcpy(out + first, m_audioQueue.begin(), size_t(count - first) * sizeof(int16_t));
    m_audioFirst = (m_audioFirst + count) % capacity;
    m_audioCount -= count;
    m_audioMoved += count;
    return taken;
}

int32_t MovieFile::AudioFramesWaiting()
{
    std::lock_guard<std::mutex> hold(m_audioLock);
    return m_audioCount / 2;
}

// A sample that is queued and later read counts twice, once on each side.
int64_t MovieFile::AudioSamplesMoved()
{
    std::lock_guard<std::mutex> hold(m_audioLock);
    return m_audioMoved;
}

} // namespace vyk
