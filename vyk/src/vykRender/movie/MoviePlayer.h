#pragma once

#include "platform/gfx/GfxFormat.h"
#include "vykSys/containers/Array.h"
#include "vykSys/memory/Service.h"
#include "vykSys/text/String.h"

#include <cstdint>
#include <memory>

class PcSettings;

namespace vyk {

class MovieDecoder;
class MovieHost;

// How a locked texture or back buffer of a format takes a movie picture: its bits per pixel, the copy
// format the decoder writes (with kMovieCopyFlag) and the alpha bits or-ed into tiled copies (twice
// over for 16-bit formats: two pixels to a word). Zero everywhere for a format no movie is shown in.
struct MovieFormat {
    GfxFormat format;
    int32_t bitsPerPixel;
    uint32_t copyFormat;
    uint32_t alphaFill;
};
const MovieFormat& FindMovieFormat(GfxFormat format);

// Watches for the user's wish to stop a movie: Escape or Enter, or a left click in the window. Making
// one forgets an earlier click.
class MovieStopWatcher {
public:
    MovieStopWatcher();
    // Once per shown frame.
    void Update(MovieHost& host);
    bool Stopped() const { return m_stop != 0; }
    // The program was asked to end: the movie stops as though the user had stopped it.
    void Stop() { m_stop = 1; }

private:
    int32_t m_stop = 0;
};

// A way of putting a movie on the screen. Open answers whether it can show this movie (and takes what it
// needs); Run plays it to its end or to a stop and frees what Open took, answering 0 at the end, 2 when
// stopped and 1 when the file turned out damaged. Outside Run a playback is idle.
class MoviePlayback {
public:
    enum Result : int32_t { kEnded = 0, kFailed = 1, kStopped = 2 };

    explicit MoviePlayback(MovieHost& host) : m_host(host) {}
    virtual ~MoviePlayback() = default;

    virtual bool Open(MovieDecoder* movie) = 0;
    bool IsPlaying() const { return m_playing; }
    void Pause();
    void Resume();
    int32_t Run(MovieStopWatcher& watcher);

protected:
    // Frames put up before the first picture and after the last.
    virtual void ClearFramesAtStart() = 0;
    virtual void ClearFramesAtEnd() = 0;
    virtual bool BeginsFrames() const { return true; }
    virtual void ShowFrame() = 0;
    // Gives back what Open and the first frames took.
    virtual void Free() = 0;
    void EmptyFrames(int32_t count);

    MovieHost& m_host;
    MovieDecoder* m_movie = nullptr;
    bool m_playing = false;
};

// The movie in one texture of power-of-two sides, filled through a staging texture and drawn as one
// screen-filling quad.
class MovieLoopTexture : public MoviePlayback {
public:
    MovieLoopTexture(MovieHost& host, const PcSettings& settings) : MoviePlayback(host), m_settings(settings) {}
    bool Open(MovieDecoder* movie) override;

    int32_t MovieSlot() const { return m_movieSlot; }
    int32_t TextureWidth() const { return m_textureWidth; }
    int32_t TextureHeight() const { return m_textureHeight; }

protected:
    void ClearFramesAtStart() override { EmptyFrames(3); }
    void ClearFramesAtEnd() override { EmptyFrames(1); }
    void ShowFrame() override;
    void Free() override;

private:
    const PcSettings& m_settings;
    int32_t m_movieSlot = 0;
    int32_t m_stagingSlot = 0;
    int32_t m_textureWidth = 0;
    int32_t m_textureHeight = 0;
};

// The movie in tiles of at most 256 by 256 texels, for cards whose textures cannot hold it whole; the
// picture is fitted into the 4:3 screen keeping its proportions. A movie that would need more tiles
// than the table holds is shown smaller.
class MovieLoopBuffer : public MoviePlayback {
public:
    static constexpr int32_t kMaxTiles = 20;
    static constexpr int32_t kMaxTileSide = 256;

    struct Tile {
        int32_t movieSlot = 0;
        int32_t stagingSlot = 0;
    };

    explicit MovieLoopBuffer(MovieHost& host) : MoviePlayback(host) {}
    bool Open(MovieDecoder* movie) override;

    int32_t TileWidth() const { return m_tileWidth; }
    int32_t TileHeight() const { return m_tileHeight; }
    int32_t Across() const { return m_across; }
    int32_t Down() const { return m_down; }
    // The picture's scale on the screen, x and y; 1 on the side that fills it.
    static void FitScale(int32_t width, int32_t height, float* xScale, float* yScale);

protected:
    void ClearFramesAtStart() override;
    void ClearFramesAtEnd() override { EmptyFrames(1); }
    void ShowFrame() override;
    void Free() override;

private:
    void DrawTile(int32_t column, int32_t row, int32_t left, int32_t top, int32_t right, int32_t bottom);

    int32_t m_tileWidth = 0;
    int32_t m_tileHeight = 0;
    int32_t m_across = 0;
    int32_t m_down = 0;
    int32_t m_tileCount = 0;
    Tile m_tiles[kMaxTiles];
    Array<uint8_t> m_buffer{AllocKind::VykRender};
    MovieFormat m_format{};
};

// The movie written straight into the back buffer of a 640 by 480 full-screen display; never in a
// window. Pictures of any other size are centred, and scaled down when larger.
class MovieLoopSurface : public MoviePlayback {
public:
    static constexpr int32_t kWidth = 640;
    static constexpr int32_t kHeight = 480;

    MovieLoopSurface(MovieHost& host, PcSettings& settings) : MoviePlayback(host), m_settings(settings) {}
    bool Open(MovieDecoder* movie) override;

protected:
    void ClearFramesAtStart() override;
    void ClearFramesAtEnd() override;
    bool BeginsFrames() const override { return false; }
    void ShowFrame() override;
    void Free() override;

private:
    void ClearBackBuffer();

    PcSettings& m_settings;
    int32_t m_savedWidth = 0;
    int32_t m_savedHeight = 0;
};

// Plays the front end's movies: "<name>.dat" in the movie folder, through the first playback that
// takes it. Play answers 0 when the movie ran to its end, 2 when movies are switched off or the user
// stopped it, and 1 when it could not be played (missing, damaged, or no playback could show it). The
// service is the program's player, made by the front end over its host; tests make players of their own.
class MoviePlayer : public Service<MoviePlayer, AllocKind::VykRender, "MoviePlayer"> {
public:
    MoviePlayer(MovieHost& host, PcSettings& settings);
    virtual ~MoviePlayer();

    virtual int32_t Play(const String& name);

    // Which playback took the last movie (null when none did), for tests.
    const MoviePlayback* LastPlayback() const { return m_last; }
    MovieLoopTexture& TextureLoop() { return m_texture; }
    MovieLoopBuffer& BufferLoop() { return m_tiles; }
    MovieLoopSurface& SurfaceLoop() { return m_surface; }

private:
    MovieHost& m_host;
    PcSettings& m_settings;
    MovieLoopTexture m_texture;
    MovieLoopBuffer m_tiles;
    MovieLoopSurface m_surface;
    MoviePlayback* m_last = nullptr;
};

// The program's one player: deletes the one made before and makes a new one.
MoviePlayer* CreateMoviePlayer(MovieHost& host, PcSettings& settings);
void DestroyMoviePlayer();

} // namespace vyk
