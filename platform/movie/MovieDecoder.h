#pragma once

#include <cstdint>

namespace vyk {

// The pixel layouts a decoded frame can be copied into. Values are the copy-format numbers the player
// passes; kMovieCopyFlag is always or-ed in by the caller and ignored here.
enum MovieCopyFormat : uint32_t {
    kMovieCopyNone = 0,
    kMovieCopyRgb24 = 1,   // B, G, R bytes
    kMovieCopyXrgb32 = 3,  // 0x00RRGGBB words
    kMovieCopyArgb32 = 5,  // 0xFFRRGGBB words
    kMovieCopy4444 = 7,    // X4R4G4B4 / A4R4G4B4 halfwords, top four bits 0
    kMovieCopy1555 = 9,    // X1R5G5B5 / A1R5G5B5 halfwords, top bit 0
    kMovieCopy565 = 10,    // R5G6B5 halfwords
};
constexpr uint32_t kMovieCopyFlag = 0x80000000u;

// Bytes per pixel of a copy format; 0 for one the decoder does not know.
int32_t MovieCopyBytesPerPixel(uint32_t format);

// An open movie as the player sees it: one picture per frame, frames numbered from 1, decoded on
// demand and paced against a clock. Frames are copied out at the picture size, which is the movie's own
// size unless the player asked for another (the picture is then scaled). A copy never writes outside
// the buffer it was given: one that would not fit is refused.
class MovieDecoder {
public:
    virtual ~MovieDecoder() = default;

    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    virtual int32_t FrameCount() const = 0;
    // The frame DoFrame decodes next, from 1 to FrameCount.
    virtual int32_t CurrentFrame() const = 0;

    // True while the current frame is not yet due.
    virtual bool Wait() = 0;
    // Decodes the current frame; true when a picture is ready to copy, false for a frame that could not
    // be decoded (the movie goes on; Damaged tells whether the file itself is at fault).
    virtual bool DoFrame() = 0;
    // Copies the last decoded picture into the buffer (rows pitch bytes apart, bufferHeight rows) with
    // its top-left corner at (x, y); false when there is no picture, the format is unknown or the
    // picture does not fit.
    virtual bool CopyToBuffer(void* buffer, int32_t pitch, int32_t bufferHeight, int32_t x, int32_t y,
                              uint32_t format) = 0;
    virtual void NextFrame() = 0;
    // A paused movie's clock stands still, and so does its sound.
    virtual void Pause(bool paused) = 0;

    // The size frames are copied at; the movie's own size until set. Sizes below 1 are refused.
    virtual bool SetPictureSize(int32_t width, int32_t height) = 0;
    virtual int32_t PictureWidth() const = 0;
    virtual int32_t PictureHeight() const = 0;

    // True once the file was found damaged or truncated (a message naming it has been printed).
    virtual bool Damaged() const = 0;

    // Takes up to frames 16-bit stereo frames at 44100 Hz of the sound decoded so far (from any
    // thread); answers how many. A movie without sound, or paused, gives none.
    virtual int32_t ReadAudio(int16_t* out, int32_t frames)
    {
        (void)out;
        (void)frames;
        return 0;
    }
};

} // namespace vyk
