// Feeds arbitrary bytes to the movie decoder as a movie in memory: whatever opens is decoded frame by
// frame (at most kMaxFrames), each picture copied into a buffer of exactly its size in one of the copy
// formats, and its sound taken. Nothing may be read outside the input or written outside the buffer.

#include "fuzz/FuzzSupport.h"
#include "platform/movie/MovieFile.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace MovieFileFuzz {

namespace {

constexpr int32_t kMaxFrames = 24;
const uint32_t kFormats[] = {vyk::kMovieCopyRgb24, vyk::kMovieCopyXrgb32, vyk::kMovieCopyArgb32,
                             vyk::kMovieCopy4444,  vyk::kMovieCopy1555,   vyk::kMovieCopy565};

} // namespace

int TestOneInput(const uint8_t* data, size_t size)
{
    static const bool silenced = (fuzz::SilenceDebugLog(), true);
    (void)silenced;
    std::unique_ptr<vyk::MovieFile> movie = vyk::MovieFile::OpenMemory(data, size, "fuzz.dat");
    if (!movie)
        return 0;
    movie->SetPaced(false);
    // Small pictures keep each run quick; the scaler is exercised as well.
    movie->SetPictureSize(std::min(movie->Width(), 64), std::min(movie->Height(), 64));
    std::vector<uint8_t> buffer;
    int16_t sound[2 * 512];
    for (int32_t frame = 0; frame < kMaxFrames; ++frame) {
        if (movie->DoFrame()) {
            const uint32_t format = kFormats[frame % 6];
            const int32_t pitch = movie->PictureWidth() * vyk::MovieCopyBytesPerPixel(format);
            buffer.assign(size_t(pitch) * size_t(movie->PictureHeight()), 0);
            movie->CopyToBuffer(buffer.data(), pitch, movie->PictureHeight(), 0, 0, format | vyk::kMovieCopyFlag);
        }
        movie->ReadAudio(sound, 512);
        if (movie->Damaged() || movie->CurrentFrame() == movie->FrameCount())
            break;
        movie->NextFrame();
    }
    return 0;
}

} // namespace MovieFileFuzz
