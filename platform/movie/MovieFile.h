#pragma once

#include "platform/movie/MovieDecoder.h"
#include "vykSys/containers/Array.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVIOContext;
struct AVPacket;
struct SwrContext;
struct SwsContext;

namespace vyk {

struct FfmpegLibrary;

// A movie file of any container and codec FFmpeg reads: its first video stream gives the pictures and
// its first audio stream, when there is one, the sound, converted to 16-bit stereo at 44100 Hz for the
// mixer. The file is read once at open to count its pictures and is refused, with a message naming it,
// when it cannot be read, holds no pictures or is found damaged; damage met later (a packet the
// demuxer or the decoder rejects) marks it Damaged, with a message, and its frames fail from then on.
class MovieFile : public MovieDecoder {
public:
    static constexpr int32_t kAudioRate = 44100;
    // Pictures larger than this on either side are refused: no movie of this game comes near it, and a
    // damaged header must not make us allocate gigabytes.
    static constexpr int32_t kMaxSide = 4096;
    // Sound decoded and not yet taken is held up to this many seconds. A movie's sound runs ahead of its
    // pictures by a frame or two, and its tail after the last picture by a few seconds; more than this is
    // a damaged or hostile file, and the oldest sound past it is dropped (with a message, once).
    static constexpr int32_t kMaxAudioSeconds = 30;

    // Null, with a message naming the file, when it cannot be played.
    static std::unique_ptr<MovieFile> Open(const char* path);
    // The same over bytes in memory (kept by the caller while the movie is open); name is for messages.
    static std::unique_ptr<MovieFile> OpenMemory(const uint8_t* bytes, size_t size, const char* name);

    ~MovieFile() override;

    int32_t Width() const override { return m_width; }
    int32_t Height() const override { return m_height; }
    int32_t FrameCount() const override { return m_frameCount; }
    int32_t CurrentFrame() const override { return m_current; }
    bool Wait() override;
    bool DoFrame() override;
    bool CopyToBuffer(void* buffer, int32_t pitch, int32_t bufferHeight, int32_t x, int32_t y,
                      uint32_t format) override;
    void NextFrame() override;
    void Pause(bool paused) override;
    bool SetPictureSize(int32_t width, int32_t height) override;
    int32_t PictureWidth() const override { return m_pictureWidth; }
    int32_t PictureHeight() const override { return m_pictureHeight; }
    bool Damaged() const override { return m_damaged; }

    // Frames per second of the pictures.
    double FrameRate() const { return m_frameRate; }
    // Off: Wait never holds a frame back (tools and tests step the movie as fast as they like).
    void SetPaced(bool paced) { m_paced = paced; }

    bool HasAudio() const { return m_audio != nullptr; }
    int32_t ReadAudio(int16_t* out, int32_t frames) override;
    // Stereo frames decoded and not yet taken.
    int32_t AudioFramesWaiting();
    // Samples written into and read out of the sound queue so far, for tests that hold the work of the
    // sound to the length of the movie.
    int64_t AudioSamplesMoved();

private:
    struct MemoryInput;

    explicit MovieFile(const FfmpegLibrary& ffmpeg);
    bool OpenContainer();
    void CloseContainer();
    bool CountPictures();
    bool DecodeAudio(const AVPacket* packet);
    // Appends converted samples to the sound queue, dropping the oldest past its bound.
    void QueueAudio(const int16_t* samples, int32_t count);
    // Decodes the sound of every packet left.
    void DrainAudio();
    // Reads packets until the video decoder gives a picture; false at the end or on damage.
    bool ReceivePicture();
    void MarkDamaged(const char* what, int error);

    const FfmpegLibrary* m_ff;
    std::string m_name;
    std::unique_ptr<MemoryInput> m_memory;
    AVFormatContext* m_format = nullptr;
    AVIOContext* m_io = nullptr;
    AVCodecContext* m_video = nullptr;
    AVCodecContext* m_audio = nullptr;
    int32_t m_videoStream = -1;
    int32_t m_audioStream = -1;
    AVFrame* m_picture = nullptr;
    AVFrame* m_scratch = nullptr;
    AVPacket* m_packet = nullptr;
    SwsContext* m_scaler = nullptr;
    SwrContext* m_resampler = nullptr;
    bool m_havePicture = false;
    bool m_inputEnded = false;
    bool m_damaged = false;

    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_pictureWidth = 0;
    int32_t m_pictureHeight = 0;
    int32_t m_frameCount = 0;
    int32_t m_current = 1;
    double m_frameRate = 30.0;

    using Clock = std::chrono::steady_clock;
    bool m_paced = true;
    bool m_clockStarted = false;
    bool m_paused = false;
    Clock::time_point m_start;
    Clock::time_point m_pausedAt;

    // The picture converted for a copy, in rows padded past the picture: the scaler writes whole blocks of
    // pixels, beyond the right edge of a narrow picture, so it never writes into the caller's buffer.
    Array<uint8_t> m_converted{AllocKind::RenderBuffers};

    std::mutex m_audioLock;
    // Interleaved stereo in a ring of kMaxAudioSeconds, allocated with the first sound: m_audioCount
    // samples from m_audioFirst on, wrapping at the end.
    Array<int16_t> m_audioQueue{AllocKind::Sound};
    int32_t m_audioFirst = 0;
    int32_t m_audioCount = 0;
    int64_t m_audioMoved = 0;
    bool m_audioDropped = false;
};

} // namespace vyk
