/*
 * Plays a movie by offering its opened decoder to several playbacks in turn and letting the first
 * that accepts it run the frame loop. A playback takes its textures or display mode in Open, shows
 * pictures from inside Run, and gives everything back in Free as Run finishes, so a successful
 * Open has to be followed by Run. The decoder belongs to Play; playbacks only borrow it and drop
 * their pointer before Run returns. Run also pauses the decoder while the device is lost and
 * reports whether the movie ended, was stopped or was damaged.
 */
#include "vykRender/movie/MoviePlayer.h"

#include "platform/movie/MovieDecoder.h"
#include "vykApp/system/PcSettings.h"
#include "vykApp/system/System.h"
#include "vykRender/movie/MovieHost.h"
#include "vykRender/pc/TextureSlots.h"
#include "vykRender/pc/TiledImage.h"
#include "vykSys/log/DebugLog.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace vyk {

namespace {

// A 16-bit layout the device may hand back for a locked surface, though no texture kind asks for it.
constexpr GfxFormat kFormatX4R4G4B4 = 30;

// The A and X forms of a 16-bit layout share one copy format and differ only in the fill: 0x8000
// is the alpha bit of A1R5G5B5, and 0xF000 the alpha bits of A4R4G4B4.
const MovieFormat kMovieFormats[] = {
    {kFormatR8G8B8, 24, kMovieCopyRgb24, 0},
    {kFormatA8R8G8B8, 32, kMovieCopyArgb32, 0xFF000000u},
    {kFormatX8R8G8B8, 32, kMovieCopyXrgb32, 0},
    {kFormatR5G6B5, 16, kMovieCopy565, 0},
    {kFormatX1R5G5B5, 16, kMovieCopy1555, 0},
    {kFormatA1R5G5B5, 16, kMovieCopy1555, 0x80008000u},
    {kFormatA4R4G4B4, 16, kMovieCopy4444, 0xF000F000u},
    {kFormatX4R4G4B4, 16, kMovieCopy4444, 0},
};
// Its zero bit count makes every row length computed from it zero, so clearing a surface of an
// unlisted format writes nothing.
const MovieFormat kNoMovieFormat = {kFormatUnknown, 0, kMovieCopyNone, 0};

// The depth at which movie quads are drawn.
constexpr float kQuadDepth = 4.0f;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;

// Doubles from 1, so 640 gives 1024, 480 gives 512, and 256 stays 256. Zero or less gives 1.
int32_t PowerOfTwoAtLeast(int32_t value)
{
    int32_t side = 1;
    while (side < value)
        side *= 2;
    return side;
}

void SetCorners(TiledVertex quad[4], float left, float top, float right, float bottom, float u0, float v0, float u1,
                float v1)
{
    quad[0] = TiledVertex{left, top, kQuadDepth, kOpaqueWhite, u0, v0};
    quad[1] = TiledVertex{right, top, kQuadDepth, kOpaqueWhite, u1, v0};
    quad[2] = TiledVertex{left, bottom, kQuadDepth, kOpaqueWhite, u0, v1};
    quad[3] = TiledVertex{right, bottom, kQuadDepth, kOpaqueWhite, u1, v1};
}

// Zeroes rows [first, last) of a locked surface, width pixels of bytes each.
void ClearRows(const GfxLockedRect& locked, int32_t first, int32_t last, int32_t rowBytes)
{
    // Steps by the pitch but clears only rowBytes, leaving any padding at the end of a row alone.
    // An empty range does nothing, which the surface playback relies on when a picture has no bars
    // above or below.
    for (int32_t row = first; row < last; ++row)
        std::memset(locked.bits + int64_t(row) * locked.pitch, 0, size_t(rowBytes));
}

} // namespace

// The reference is to a constant table entry, so callers may keep it; an unlisted format gets the
// all-zero entry rather than an error.
const MovieFormat& FindMovieFormat(GfxFormat format)
{
    for (const MovieFormat& entry : kMovieFormats)
        if (entry.format == format)
            return entry;
    return kNoMovieFormat;
}

MovieStopWatcher::MovieStopWatcher()
{
    if (System* system = System::Instance())
        system->SetMouseClickFlag(0);
}

// Input is updated first, so that the key test sees this frame's state. m_stop is only ever set,
// never cleared, so each movie needs a watcher of its own.
void MovieStopWatcher::Update(MovieHost& host)
{
    host.UpdateInput();
    // A program without a system has no window to click in.
    System* system = System::Instance();
    const bool clicked = system && system->MouseClickFlag() != 0;
    if (host.StopKeyPressed() || clicked) {
        // The click is used up together with the stop, so whatever reads the flag next does not
        // take it for a new one.
        m_stop = 1;
        if (system)
            system->SetMouseClickFlag(0);
    }
}

// The decoder's pause and m_playing change together: Run compares m_playing with the state of the
// device, and so pauses or resumes once per change instead of on every pass.
void MoviePlayback::Pause()
{
    m_movie->Pause(true);
    m_playing = false;
}

void MoviePlayback::Resume()
{
    m_movie->Pause(false);
    m_playing = true;
}

void MoviePlayback::EmptyFrames(int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        m_host.BeginFrame();
        m_host.EndFrame();
    }
}

// Expects a successful Open just before it. The loop body runs at least once, even for a watcher
// that has already stopped.
int32_t MoviePlayback::Run(MovieStopWatcher& watcher)
{
    m_playing = true;
    ClearFramesAtStart();
    m_host.SetBackgroundBlack();
    bool ended = false;
    do {
        const bool lost = m_host.IsDeviceLost();
        if (lost && m_playing)
            Pause();
        if (!lost && !m_playing)
            Resume();
        // The device is asked again, since it can be lost after the first question. While it is
        // lost no picture is decoded and the watcher is not updated, so only the message pump can
        // stop the movie then.
        if (m_playing && !m_host.IsDeviceLost()) {
            if (BeginsFrames())
                m_host.BeginFrame();
            // Polls in steps of a millisecond until the decoder says the frame is due, leaving the
            // processor to other threads in between.
            while (m_movie->Wait())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // The end is tested after the picture has been shown, so the last frame still reaches
            // the screen; NextFrame is not called past it.
            if (m_movie->DoFrame())
                ShowFrame();
            // A damaged file has nothing more to show: its later frames would all fail.
            if (m_movie->Damaged() || m_movie->CurrentFrame() >= m_movie->FrameCount())
                ended = true;
            else
                m_movie->NextFrame();
            watcher.Update(m_host);
            m_host.ResetView();
        }
        m_host.EndFrame();
        // A lost device that never comes back must not hold the program in the movie once it is asked
        // to end.
        if (m_host.PumpMessages())
            watcher.Stop();
    } while (!ended && !watcher.Stopped());

    // Read before the pointer is dropped, because the result is chosen only after the clean-up.
    const bool damaged = m_movie->Damaged();
    // Sound stops while the decoder still exists; Play destroys it soon after Run returns. From
    // here m_movie is null, so ClearFramesAtEnd and Free must not use it.
    m_host.StopSound();
    m_movie = nullptr;
    ClearFramesAtEnd();
    m_host.PumpMessages();
    Free();
    m_playing = false;
    // Damage outranks a stop: a movie that was both reports kFailed.
    if (damaged)
        return kFailed;
    return watcher.Stopped() ? kStopped : kEnded;
}

// A refusal leaves no slots taken, so the next playback can be offered the same decoder.
bool MovieLoopTexture::Open(MovieDecoder* movie)
{
    TextureSlots* slots = m_host.Textures();
    if (!movie || !slots || m_settings.ReducedTextures)
        return false;
    // A movie of 640 by 480 gets a texture of 1024 by 512, with the picture in its top-left
    // corner.
    m_textureWidth = PowerOfTwoAtLeast(movie->Width());
    m_textureHeight = PowerOfTwoAtLeast(movie->Height());
    m_movieSlot = slots->AllocTexture(m_textureWidth, m_textureHeight, TextureSlots::kMovieDevice, 1, false);
    m_stagingSlot = slots->AllocTexture(m_textureWidth, m_textureHeight, TextureSlots::kMovieSystem, 1, false);
    GfxFormat format = kFormatUnknown;
    int32_t width = 0, height = 0;
    GfxLockedRect locked;
    // Slot 0 means the allocation failed. Free copes with only one of the two having been made.
    if (m_movieSlot == 0 || m_stagingSlot == 0 || !slots->GetTextureSlotInfo(m_stagingSlot, &format, &width, &height) ||
        !slots->LockTextureSlot(m_stagingSlot, &locked, nullptr)) {
        Free();
        return false;
    }
    // Blackens the whole texture, not just the picture's part, so that filtering at the picture's
    // right and bottom edges meets black texels instead of leftover memory.
    ClearRows(locked, 0, height, width * GfxBytesPerPixel(format));
    slots->UnlockTextureSlot(m_stagingSlot);
    slots->CopyTextureSlot(m_stagingSlot, m_movieSlot, GfxRect{0, 0, width, height});
    m_movie = movie;
    return true;
}

void MovieLoopTexture::ShowFrame()
{
    TextureSlots* slots = m_host.Textures();
    GfxFormat format = kFormatUnknown;
    int32_t width = 0, height = 0;
    GfxLockedRect locked;
    if (!slots || !slots->GetTextureSlotInfo(m_stagingSlot, &format, &width, &height) ||
        !slots->LockTextureSlot(m_stagingSlot, &locked, nullptr))
        return;
    m_movie->CopyToBuffer(locked.bits, locked.pitch, height, 0, 0, FindMovieFormat(format).copyFormat | kMovieCopyFlag);
    slots->UnlockTextureSlot(m_stagingSlot);
    slots->CopyTextureSlot(m_stagingSlot, m_movieSlot, GfxRect{0, 0, width, height});
    // Both corners are moved in by half a texel: 640 pixels in a 1024 texture run from u 0.00049
    // to 0.62549. The quad spans the whole screen, so unlike the tiled playback this one stretches
    // the picture whatever its proportions.
    const float u0 = 0.5f / float(m_textureWidth), v0 = 0.5f / float(m_textureHeight);
    TiledVertex quad[4];
    SetCorners(quad, -1.0f, -1.0f, 1.0f, 1.0f, u0, v0, u0 + float(m_movie->Width()) / float(m_textureWidth),
               v0 + float(m_movie->Height()) / float(m_textureHeight));
    m_host.DrawScreenQuad(quad, m_movieSlot);
}

// The slots are zeroed even without a device, so a second call frees nothing twice.
void MovieLoopTexture::Free()
{
    if (TextureSlots* slots = m_host.Textures()) {
        if (m_movieSlot)
            slots->FreeTextureSlot(m_movieSlot);
        if (m_stagingSlot)
            slots->FreeTextureSlot(m_stagingSlot);
    }
    m_movieSlot = m_stagingSlot = 0;
}

// The longer side relative to 4:3 fills the screen and the other shrinks. A picture of 640 by 360
// gives y 360 / 480 = 0.75 with x 1; one of 480 by 480 gives x 0.75 with y 1.
void MovieLoopBuffer::FitScale(int32_t width, int32_t height, float* xScale, float* yScale)
{
    if (float(width) / float(height) > 1.3333334f) {
        *xScale = 1.0f;
        *yScale = float(height) / (float(width) * 0.75f);
    } else {
        *xScale = float(width) / (float(height) * 1.3333334f);
        *yScale = 1.0f;
    }
}

bool MovieLoopBuffer::Open(MovieDecoder* movie)
{
    TextureSlots* slots = m_host.Textures();
    if (!movie || !slots)
        return false;
    // The tile table has room for kMaxTiles: a larger movie is shown smaller, in sixteenths of its size,
    // rather than written past the table.
    int32_t width = movie->Width(), height = movie->Height();
    // Rounds up in each direction, so 640 by 480 needs 3 by 2 tiles.
    auto tilesFor = [](int32_t w, int32_t h) {
        const int64_t across = (w + kMaxTileSide - 1) / kMaxTileSide, down = (h + kMaxTileSide - 1) / kMaxTileSide;
        return across * down;
    };
    // Each try starts from the movie's own size, so rounding does not build up. For 1600 by 1200
    // (7 by 5 tiles) the sizes at 15, 14 and 13 sixteenths still need 30, 30 and 24; at 12
    // sixteenths 1200 by 900 fits in 5 by 4, exactly 20.
    for (int32_t sixteenths = 15; tilesFor(width, height) > kMaxTiles && sixteenths > 0; --sixteenths) {
        width = std::max(1, movie->Width() * sixteenths / 16);
        height = std::max(1, movie->Height() * sixteenths / 16);
    }
    if (tilesFor(width, height) > kMaxTiles || !movie->SetPictureSize(width, height)) {
        DebugPrint("MovieLoopBuffer::Open: a movie of %d by %d pixels does not fit in %d tiles\n", movie->Width(),
                   movie->Height(), kMaxTiles);
        return false;
    }
    if (width != movie->Width())
        DebugPrint("MovieLoopBuffer::Open: a movie of %d by %d pixels needs more than %d tiles; it is shown at %d "
                   "by %d\n", movie->Width(), movie->Height(), kMaxTiles, width, height);
    // Small movies get smaller tiles: 100 by 60 pixels take one tile of 128 by 64. A side is below
    // 256 only when one tile covers it, so across times down equals the count checked above and
    // stays within m_tiles.
    m_tileWidth = std::min(PowerOfTwoAtLeast(width), kMaxTileSide);
    m_tileHeight = std::min(PowerOfTwoAtLeast(height), kMaxTileSide);
    m_across = (width + m_tileWidth - 1) / m_tileWidth;
    m_down = (height + m_tileHeight - 1) / m_tileHeight;
    m_tileCount = 0;
    for (int32_t i = 0; i < m_across * m_down; ++i) {
        // Counted before its slots are allocated, so that Free also reaches a tile that got only
        // one of them. Tiles are stored row by row, which ShowFrame and DrawTile rely on when
        // indexing.
        Tile& tile = m_tiles[m_tileCount++];
        tile.movieSlot = slots->AllocTexture(m_tileWidth, m_tileHeight, TextureSlots::kMovieDevice, 1, false);
        tile.stagingSlot = slots->AllocTexture(m_tileWidth, m_tileHeight, TextureSlots::kMovieSystem, 1, false);
        if (tile.movieSlot == 0 || tile.stagingSlot == 0) {
            Free();
            // The same decoder goes to the next playback, which must find it at full size again.
            movie->SetPictureSize(movie->Width(), movie->Height());
            return false;
        }
    }
    m_movie = movie;
    return true;
}

void MovieLoopBuffer::ClearFramesAtStart()
{
    EmptyFrames(3);
    GfxFormat format = kFormatUnknown;
    int32_t width = 0, height = 0;
    m_host.Textures()->GetTextureSlotInfo(m_tiles[0].stagingSlot, &format, &width, &height);
    m_format = FindMovieFormat(format);
    m_buffer.Clear();
    // One whole picture, rows packed without padding: 640 by 480 at 16 bits is 614400 bytes.
    // ShowFrame decodes into it once and then cuts the tiles out of it.
    m_buffer.AddEach(m_movie->PictureWidth() * (m_format.bitsPerPixel / 8) * m_movie->PictureHeight(),
                     [](int32_t) { return uint8_t(0); });
}

void MovieLoopBuffer::ShowFrame()
{
    const int32_t width = m_movie->PictureWidth(), height = m_movie->PictureHeight();
    const int32_t bytes = m_format.bitsPerPixel / 8;
    // For a format no movie is shown in, the buffer has no bytes and nothing may be decoded into
    // it.
    if (bytes == 0 ||
        !m_movie->CopyToBuffer(m_buffer.begin(), width * bytes, height, 0, 0, m_format.copyFormat | kMovieCopyFlag))
        return;
    TextureSlots* slots = m_host.Textures();
    for (int32_t row = 0; row < m_down; ++row) {
        for (int32_t column = 0; column < m_across; ++column) {
            const Tile& tile = m_tiles[row * m_across + column];
            // The last column and row are cut at the picture's edge: at 640 pixels wide the third
            // tile covers 512 to 640, half its width.
            const int32_t left = column * m_tileWidth, right = std::min(width, left + m_tileWidth);
            const int32_t top = row * m_tileHeight, bottom = std::min(height, top + m_tileHeight);
            GfxLockedRect locked;
            // A tile that cannot be locked is left out of this frame; the others are still drawn.
            if (!slots->LockTextureSlot(tile.stagingSlot, &locked, nullptr))
                continue;
            const int32_t rowBytes = (right - left) * bytes;
            for (int32_t y = top; y < bottom; ++y) {
                uint8_t* out = locked.bits + int64_t(y - top) * locked.pitch;
                std::memcpy(out, m_buffer.At((y * width + left) * bytes), size_t(rowBytes));
                // This continue moves on to the next row; formats without alpha need only the
                // copy.
                if (m_format.alphaFill == 0)
                    continue;
                // Makes each pixel opaque, for example 0x1234 | 0x8000 = 0x9234 in A1R5G5B5. The
                // words go through memcpy because the bytes carry no promise of alignment or type.
                for (int32_t x = 0; x + bytes <= rowBytes; x += bytes) {
                    if (bytes == 4) {
                        uint32_t word;
                        std::memcpy(&word, out + x, 4);
                        word |= m_format.alphaFill;
                        std::memcpy(out + x, &word, 4);
                    } else {
                        uint16_t half;
                        std::memcpy(&half, out + x, 2);
                        half = uint16_t(half | (m_format.alphaFill & 0xFFFFu));
                        std::memcpy(out + x, &half, 2);
                    }
                }
            }
            slots->UnlockTextureSlot(tile.stagingSlot);
            slots->CopyTextureSlot(tile.stagingSlot, tile.movieSlot, GfxRect{0, 0, m_tileWidth, m_tileHeight});
            DrawTile(column, row, left, top, right, bottom);
        }
    }
}

// Neighbouring tiles compute their shared edge from the same pixel, so they meet exactly. For 640
// by 360, the tile at column 2, row 0 runs from x 0.6 to 1 and from y -0.75 to about 0.317, with u
// ending at 128 / 256 = 0.5.
void MovieLoopBuffer::DrawTile(int32_t column, int32_t row, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    const float width = float(m_movie->PictureWidth()), height = float(m_movie->PictureHeight());
    float xScale = 1.0f, yScale = 1.0f;
    FitScale(m_movie->PictureWidth(), m_movie->PictureHeight(), &xScale, &yScale);
    auto screenX = [&](int32_t x) { return (2.0f * float(x) / width - 1.0f) * xScale; };
    auto screenY = [&](int32_t y) { return (2.0f * float(y) / height - 1.0f) * yScale; };
    TiledVertex quad[4];
    SetCorners(quad, screenX(left), screenY(top), screenX(right), screenY(bottom), 0.0f, 0.0f,
               float(right - left) / float(m_tileWidth), float(bottom - top) / float(m_tileHeight));
    m_host.DrawScreenQuad(quad, m_tiles[row * m_across + column].movieSlot);
}

// Also called from a failed Open, so it visits only the tiles counted so far and skips slots that
// are 0.
void MovieLoopBuffer::Free()
{
    if (TextureSlots* slots = m_host.Textures()) {
        for (int32_t i = 0; i < m_tileCount; ++i) {
            if (m_tiles[i].movieSlot)
                slots->FreeTextureSlot(m_tiles[i].movieSlot);
            if (m_tiles[i].stagingSlot)
                slots->FreeTextureSlot(m_tiles[i].stagingSlot);
            m_tiles[i] = Tile{};
        }
    }
    m_tileCount = 0;
    m_buffer.FreeStorage();
}

bool MovieLoopSurface::Open(MovieDecoder* movie)
{
    if (!movie || m_settings.Windowed)
        return false;
    // Anything larger than the display is scaled down, keeping its proportions.
    if (movie->Width() > kWidth || movie->Height() > kHeight) {
        // The smaller ratio wins so both sides fit: 1280 by 720 gives 0.5 and 0.667, so the
        // picture becomes 640 by 360. Smaller movies are not enlarged.
        const double scale = std::min(double(kWidth) / movie->Width(), double(kHeight) / movie->Height());
        movie->SetPictureSize(std::max(1, int32_t(movie->Width() * scale)),
                              std::max(1, int32_t(movie->Height() * scale)));
    }
    // Saved for Free to put back. The new size must be in the settings before the display change
    // is requested, since the host takes the size from there.
    m_savedWidth = m_settings.ScreenWidth;
    m_savedHeight = m_settings.ScreenHeight;
    m_settings.ScreenWidth = kWidth;
    m_settings.ScreenHeight = kHeight;
    m_host.SetMovieMode(true);
    // Always a change to make, never a toggle: a change already pending must stay pending.
    m_host.RequestDisplayChange();
    m_movie = movie;
    return true;
}

void MovieLoopSurface::ClearBackBuffer()
{
    GfxLockedRect locked;
    GfxFormat format = kFormatUnknown;
    if (!m_host.LockBackBuffer(&locked, &format))
        return;
    ClearRows(locked, 0, kHeight, kWidth * FindMovieFormat(format).bitsPerPixel / 8);
    m_host.UnlockBackBuffer();
}

void MovieLoopSurface::ClearFramesAtStart()
{
    m_host.SetBackgroundBlack();
    m_host.EndFrame();
}

void MovieLoopSurface::ClearFramesAtEnd()
{
    ClearBackBuffer();
    m_host.EndFrame();
    ClearBackBuffer();
    m_host.EndFrame();
    ClearBackBuffer();
}

void MovieLoopSurface::ShowFrame()
{
    GfxLockedRect locked;
    GfxFormat format = kFormatUnknown;
    if (!m_host.LockBackBuffer(&locked, &format))
        return;
    const MovieFormat& layout = FindMovieFormat(format);
    const int32_t bytes = layout.bitsPerPixel / 8;
    const int32_t width = m_movie->PictureWidth(), height = m_movie->PictureHeight();
    // Never negative, as Open has limited the picture to the display. A picture of 320 by 240
    // lands at 160, 120; an odd leftover pixel falls to the right or bottom.
    const int32_t x = (kWidth - width) / 2, y = (kHeight - height) / 2;
    bool copied = m_movie->CopyToBuffer(locked.bits, locked.pitch, kHeight, x, y, layout.copyFormat | kMovieCopyFlag);
    // When a picture cannot be copied, later frames are tried at their due times until one works,
    // the file proves damaged or the frames run out. The back buffer stays locked meanwhile.
    while (!copied && !m_movie->Damaged() && m_movie->CurrentFrame() < m_movie->FrameCount()) {
        while (m_movie->Wait())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        m_movie->NextFrame();
        copied = m_movie->DoFrame() &&
                 m_movie->CopyToBuffer(locked.bits, locked.pitch, kHeight, x, y, layout.copyFormat | kMovieCopyFlag);
    }
    if (!copied) {
        ClearRows(locked, 0, kHeight, kWidth * bytes);
    } else {
        // The copy touches only the picture, so the bars around it are blackened on every frame:
        // first the rows above and below, then the left and right ends of the picture's own rows.
        ClearRows(locked, 0, y, kWidth * bytes);
        ClearRows(locked, y + height, kHeight, kWidth * bytes);
        for (int32_t row = y; row < y + height; ++row) {
            uint8_t* line = locked.bits + int64_t(row) * locked.pitch;
            std::memset(line, 0, size_t(x * bytes));
            std::memset(line + (x + width) * bytes, 0, size_t((kWidth - x - width) * bytes));
        }
    }
    m_host.UnlockBackBuffer();
}

// As in Open, the settings come first, so that the requested change is to the saved size.
void MovieLoopSurface::Free()
{
    m_settings.ScreenWidth = m_savedWidth;
    m_settings.ScreenHeight = m_savedHeight;
    m_host.RequestDisplayChange();
    m_host.SetMovieMode(false);
}

// The host and the settings are kept by reference here and in the playbacks, so both must outlive
// the player.
MoviePlayer::MoviePlayer(MovieHost& host, PcSettings& settings)
    : m_host(host), m_settings(settings), m_texture(host, settings), m_tiles(host), m_surface(host, settings)
{
}

MoviePlayer::~MoviePlayer() = default;

int32_t MoviePlayer::Play(const String& name)
{
    // Cleared first, so a call that shows nothing does not report the playback of an earlier
    // movie.
    m_last = nullptr;
    if (m_settings.SkipMovies)
        return MoviePlayback::kStopped;
    // Keeps only what follows the last slash of either kind: "a/b\intro" becomes "intro". An
    // extension in the name is not removed; ".dat" is added after it.
    const char* base = name.CText();
    for (const char* p = base; *p; ++p)
        if (*p == '/' || *p == '\\')
            base = p + 1;
    String path;
    path.Format(1024, "%s/%s.dat", m_host.MovieFolder(), base);
    std::unique_ptr<MovieDecoder> movie = m_host.OpenMovie(path.CText());
    if (!movie)
        return MoviePlayback::kFailed;

    // Made after the file is open, so clicks during the opening are forgotten too.
    MovieStopWatcher watcher;
    // The setting only moves the surface to the front; it also keeps its last place, so after a
    // refusal the textures are still tried. In a window the second offer is simply refused again.
    MoviePlayback* const order[] = {m_settings.ForceDDrawMovieReplay ? &m_surface : nullptr, &m_texture, &m_tiles,
                                    &m_surface};
    for (MoviePlayback* playback : order) {
        if (!playback || !playback->Open(movie.get()))
            continue;
        m_last = playback;
        m_host.StartSound(*movie);
        const int32_t result = playback->Run(watcher);
        if (result == MoviePlayback::kFailed)
            DebugPrint("MoviePlayer::Play: '%s' is damaged; the movie ends\n", path.CText());
        return result;
    }
    DebugPrint("MoviePlayer::Play: no way to show '%s' on this display\n", path.CText());
    return MoviePlayback::kFailed;
}

MoviePlayer* CreateMoviePlayer(MovieHost& host, PcSettings& settings)
{
    // The old player goes before the new one is created, so there are never two behind Instance.
    DestroyMoviePlayer();
    return MoviePlayer::Create(host, settings);
}

void DestroyMoviePlayer()
{
    if (MoviePlayer::Instance())
        MoviePlayer::Destroy();
}

} // namespace vyk
