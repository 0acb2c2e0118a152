/*
 * Drives the real movie player with a fake decoder and a fake host, and checks its answers, its
 * choice of playback, and what reaches textures, quads and the back buffer. A test hands a
 * FakeMovie to the host; Play opens it through the host, which keeps the movie and gives the
 * player a forwarding BorrowedMovie. The decoder writes the frame number as each pixel, so a texel
 * tells which frame it came from. The host counts frames and input polls, and those counts decide
 * when a key, a click, a quit or a lost device happens.
 */
#include "vykRender/movie/MoviePlayer.h"

#include "platform/movie/MovieDecoder.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingGfxDevice.h"
#include "tests/support/ScopedService.h"
#include "vykApp/system/PcSettings.h"
#include "vykApp/system/System.h"
#include "vykRender/movie/MovieHost.h"
#include "vykRender/pc/PcDevice.h"
#include "vykRender/pc/TextureSlots.h"
#include "vykRender/pc/TiledImage.h"
#include "vykRender/tests/DeviceTestSettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace vyk;

namespace {

// A movie of solid frames: frame n is the colour 0x00RRGGBB = n in every layout's own form (the low
// bits of n, so that each layout shows which frame it holds). Frames listed in skipped fail to decode;
// at damagedAt the file is found damaged.
class FakeMovie : public MovieDecoder {
public:
    FakeMovie(int32_t width, int32_t height, int32_t frames) : m_width(width), m_height(height), m_frames(frames) {}

    int32_t Width() const override { return m_width; }
    int32_t Height() const override { return m_height; }
    int32_t FrameCount() const override { return m_frames; }
    int32_t CurrentFrame() const override { return m_current; }
    bool Wait() override { return false; }
    bool DoFrame() override
    {
        // Damage stays once found, and every later decode fails too, whereas a number in skipped
        // fails for its own frame only. The default damagedAt of 0 never matches, since frames
        // count from 1.
        if (m_current == damagedAt)
            m_damaged = true;
        m_decoded = !m_damaged && std::find(skipped.begin(), skipped.end(), m_current) == skipped.end();
        return m_decoded;
    }
    bool CopyToBuffer(void* buffer, int32_t pitch, int32_t bufferHeight, int32_t x, int32_t y,
                      uint32_t format) override
    {
        // A format without a pixel size, a frame that did not decode, or a picture that would run
        // past the pitch or the buffer's height is refused before anything is written. A 40 pixel
        // picture at x 0 needs 160 bytes per row in a 32-bit format, so a 64 pixel row of 256
        // bytes takes it.
        const int32_t bytes = MovieCopyBytesPerPixel(format);
        if (!m_decoded || bytes == 0 || (x + m_pictureWidth) * bytes > pitch || y + m_pictureHeight > bufferHeight)
            return false;
        lastFormat = format;
        ++copies;
        // The low bytes of the frame number are copied as they lie in memory: on a little-endian
        // PC frame 3 is 0x00000003 in a 32-bit format and 0x0003 in a 16-bit one. Alpha bits stay
        // zero for these small numbers, so any alpha found later was filled in after the copy.
        for (int32_t row = 0; row < m_pictureHeight; ++row)
            for (int32_t column = 0; column < m_pictureWidth; ++column)
                std::memcpy(static_cast<uint8_t*>(buffer) + (y + row) * pitch + (x + column) * bytes, &m_current,
                            size_t(bytes));
        return true;
    }
    void NextFrame() override { ++m_current; }
    void Pause(bool paused) override { pauses.push_back(paused); }
    bool SetPictureSize(int32_t width, int32_t height) override
    {
        m_pictureWidth = width;
        m_pictureHeight = height;
        return true;
    }
    int32_t PictureWidth() const override { return m_pictureWidth; }
    int32_t PictureHeight() const override { return m_pictureHeight; }
    bool Damaged() const override { return m_damaged; }

    std::vector<int32_t> skipped;
    int32_t damagedAt = 0;
    std::vector<bool> pauses;
    int32_t copies = 0;
    uint32_t lastFormat = 0;

private:
    int32_t m_width, m_height, m_frames;
    // These defaults read m_width and m_height, so they must stay declared after them: members are
    // initialised in the order of declaration.
    int32_t m_pictureWidth = m_width, m_pictureHeight = m_height;
    // Starting at 1 keeps the first frame apart from the zeros of a cleared texture.
    int32_t m_current = 1;
    bool m_decoded = false;
    bool m_damaged = false;
};

// What the player opens: the fake movie, which the host keeps so that a test can look at it after the
// player has closed it.
class BorrowedMovie : public MovieDecoder {
public:
    explicit BorrowedMovie(MovieDecoder& movie) : m_movie(movie) {}
    int32_t Width() const override { return m_movie.Width(); }
    int32_t Height() const override { return m_movie.Height(); }
    int32_t FrameCount() const override { return m_movie.FrameCount(); }
    int32_t CurrentFrame() const override { return m_movie.CurrentFrame(); }
    bool Wait() override { return m_movie.Wait(); }
    bool DoFrame() override { return m_movie.DoFrame(); }
    bool CopyToBuffer(void* buffer, int32_t pitch, int32_t bufferHeight, int32_t x, int32_t y,
                      uint32_t format) override
    {
        return m_movie.CopyToBuffer(buffer, pitch, bufferHeight, x, y, format);
    }
    void NextFrame() override { m_movie.NextFrame(); }
    void Pause(bool paused) override { m_movie.Pause(paused); }
    bool SetPictureSize(int32_t width, int32_t height) override { return m_movie.SetPictureSize(width, height); }
    int32_t PictureWidth() const override { return m_movie.PictureWidth(); }
    int32_t PictureHeight() const override { return m_movie.PictureHeight(); }
    bool Damaged() const override { return m_movie.Damaged(); }

private:
    // Not owned: the player destroys this wrapper when it closes the movie, and the movie itself
    // stays with the host.
    MovieDecoder& m_movie;
};

struct Quad {
    TiledVertex corners[4];
    int32_t slot;
};

// The program around the player: texture slots on a recording device, a 640 by 480 XRGB back buffer,
// and a record of frames, quads and display changes. The device is lost for the frames the test asks.
class FakeHost : public MovieHost {
public:
    explicit FakeHost(PcSettings& settings) : device(gfx, settings) { EXPECT_TRUE(device.OpenDevice()); }
    ~FakeHost() override { delete movie; }

    const char* MovieFolder() const override { return "movies"; }
    std::unique_ptr<MovieDecoder> OpenMovie(const char* path) override
    {
        opened = path;
        if (!movie)
            return nullptr;
        // Ownership moves from the raw pointer to kept, which destroys the movie opened before.
        // The exchange leaves null behind, so another Play without a new movie finds nothing to
        // open.
        kept.reset(std::exchange(movie, nullptr));
        return std::make_unique<BorrowedMovie>(*kept);
    }
    void StartSound(MovieDecoder&) override { ++soundStarts; }
    void StopSound() override { ++soundStops; }
    bool IsDeviceLost() override { return lostFrames > 0 && shownFrames >= loseAfter; }
    void BeginFrame() override { ++begun; }
    void EndFrame() override
    {
        ++ended;
        // The loss is counted down here, so the device comes back only if the player goes on
        // ending frames while it is lost.
        if (IsDeviceLost())
            --lostFrames, ++framesWhileLost;
    }
    void SetBackgroundBlack() override { ++blackBackgrounds; }
    TextureSlots* Textures() override { return noTextures ? nullptr : &device.Textures(); }
    void DrawScreenQuad(const TiledVertex quad[4], int32_t slot) override
    {
        quads.push_back({{quad[0], quad[1], quad[2], quad[3]}, slot});
    }
    bool LockBackBuffer(GfxLockedRect* out, GfxFormat* format) override
    {
        out->bits = reinterpret_cast<uint8_t*>(backBuffer.data());
        out->pitch = 640 * 4;
        *format = kFormatX8R8G8B8;
        return true;
    }
    void UnlockBackBuffer() override {}
    void SetMovieMode(bool on) override { movieModes.push_back(on); }
    void RequestDisplayChange() override { displayChangePending = true, ++displayChanges; }
    bool PumpMessages() override { return quitAfter >= 0 && ended >= quitAfter; }
    // The window procedure sets the click flag between frames; here it does so at the frame asked for.
    void UpdateInput() override
    {
        // Each call counts one movie frame, and the count is raised before it is compared, so
        // clickAtFrame 4 sets the flag during the fourth.
        if (++shownFrames == clickAtFrame)
            System::Instance()->SetMouseClickFlag(1);
    }
    bool StopKeyPressed() override { return shownFrames == stopAtFrame; }

    RecordingGfxDevice gfx;
    PcDevice device;
    FakeMovie* movie = nullptr; // handed over at the next open
    std::unique_ptr<FakeMovie> kept; // the last one opened
    bool noTextures = false;
    std::string opened;
    int32_t soundStarts = 0, soundStops = 0;
    int32_t lostFrames = 0, loseAfter = 0, framesWhileLost = 0;
    int32_t begun = 0, ended = 0, blackBackgrounds = 0, shownFrames = 0;
    int32_t stopAtFrame = -1, clickAtFrame = -1, quitAfter = -1;
    std::vector<Quad> quads;
    // The fill is neither zero nor a frame number used here, so pixels nobody wrote stand out from
    // cleared ones and from the picture.
    std::vector<uint32_t> backBuffer = std::vector<uint32_t>(640 * 480, 0xABABABABu);
    std::vector<bool> movieModes;
    bool displayChangePending = false;
    int32_t displayChanges = 0;
};

PcSettings MovieSettings()
{
    PcSettings settings = DeviceTestSettings();
    settings.Windowed = 1;
    return settings;
}

// The program's system, whose click flag the window procedure sets.
class ClickSystem : public System {
public:
    bool KeepRunning() override { return true; }
};

class MoviePlayerTest : public testing::Test {
protected:
    // Hands the player a fake movie for the next Play; the host keeps it from the open on.
    FakeMovie* Give(int32_t width, int32_t height, int32_t frames)
    {
        // The pointer returned can be used after Play, until the next movie is opened.
        host.movie = new FakeMovie(width, height, frames);
        return host.movie;
    }
    // Texels of a slot's level 0, as 32-bit words.
    std::vector<uint32_t> Texels(int32_t slot)
    {
        int32_t bytes = 0;
        const uint8_t* p = host.gfx.TextureLevel(host.device.Textures().Slot(slot).texture, 0, &bytes);
        std::vector<uint32_t> out(size_t(bytes) / 4);
        std::memcpy(out.data(), p, out.size() * 4);
        return out;
    }
    int32_t SlotsInUse()
    {
        int32_t count = 0;
        for (int32_t slot = 1; slot < TextureSlots::kSlotCount; ++slot)
            count += slot != TextureSlots::kPoolSize && host.device.Textures().Slot(slot).state != TextureSlot::kFree;
        return count;
    }

    vyktest::ScopedService<System, ClickSystem> system;
    // Declared in the order of use: the host takes the settings, the player takes both. The player
    // looks at the settings again at each Play, so tests can change them between calls.
    PcSettings settings = MovieSettings();
    FakeHost host{settings};
    MoviePlayer player{host, settings};
    LogCapture log;
};

TEST_F(MoviePlayerTest, TheProgramsPlayerIsMadeAgainOverTheOneBefore)
{
    MoviePlayer* first = CreateMoviePlayer(host, settings);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(MoviePlayer::Instance(), first);
    MoviePlayer* second = CreateMoviePlayer(host, settings);
    EXPECT_EQ(MoviePlayer::Instance(), second);
    DestroyMoviePlayer();
    EXPECT_EQ(MoviePlayer::Instance(), nullptr);
    DestroyMoviePlayer();
    EXPECT_EQ(log.All(), "") << "destroying no player is no error";
}

TEST_F(MoviePlayerTest, AnswersZeroAtTheEndOneWhenItCannotPlayAndTwoWhenSkippedOrStopped)
{
    FakeMovie* movie = Give(64, 48, 5);
    movie->skipped = {2};
    EXPECT_EQ(player.Play(String::FromText("intro")), 0);
    EXPECT_EQ(host.opened, "movies/intro.dat");
    EXPECT_EQ(host.shownFrames, 5) << "every frame is counted, the skipped one too";
    EXPECT_EQ(host.quads.size(), 4u) << "a skipped frame is not shown";
    // Three frames come before the movie, one for each of its five frames, the skipped one
    // included, and one after it: nine in all.
    EXPECT_EQ(host.begun, 3 + 5 + 1);
    EXPECT_EQ(host.soundStarts, 1);
    EXPECT_EQ(host.soundStops, 1);
    EXPECT_EQ(SlotsInUse(), 0) << "the playback's slots are freed";

    EXPECT_EQ(player.Play(String::FromText("C:\\movies\\missing")), 1);
    EXPECT_EQ(host.opened, "movies/missing.dat") << "only the name's last part counts";

    // Frames 1 and 2 decode and frame 3 meets the damage. The count goes on from the five frames
    // of the first playback, the failed open having added none, which makes 8.
    Give(64, 48, 5)->damagedAt = 3;
    EXPECT_EQ(player.Play(String::FromText("damaged")), 1);
    EXPECT_TRUE(log.Has({"MoviePlayer::Play", "movies/damaged.dat", "damaged"}));
    EXPECT_EQ(host.shownFrames, 5 + 3) << "the movie ends at the damage";

    settings.SkipMovies = 1;
    host.opened.clear();
    EXPECT_EQ(player.Play(String::FromText("intro")), 2);
    EXPECT_EQ(host.opened, "") << "nothing is opened when movies are off";
}

TEST_F(MoviePlayerTest, EscapeEnterAClickOrTheProgramsEndStopTheMovie)
{
    struct Case {
        const char* name;
        int32_t stopAtFrame, clickAtFrame, quitAfter;
        int32_t shown;
    };
    // quitAfter counts ended frames, and three of those pass before the movie's first: 3 + 2 = 5
    // is reached as the second movie frame ends.
    const Case cases[] = {
        {"a stop key at the third frame", 3, -1, -1, 3},
        {"a click at the fourth frame", -1, 4, -1, 4},
        {"the program asked to end during the second frame", -1, -1, 3 + 2, 2},
    };
    for (const Case& c : cases) {
        host.shownFrames = host.ended = 0;
        host.stopAtFrame = c.stopAtFrame;
        host.clickAtFrame = c.clickAtFrame;
        host.quitAfter = c.quitAfter;
        // Thirty frames is more than any case reaches; a movie that ran to its end would answer 0
        // and not 2.
        Give(64, 48, 30);
        system->SetMouseClickFlag(1); // a click from before the movie does not stop it
        EXPECT_EQ(player.Play(String::FromText("intro")), 2) << c.name;
        EXPECT_EQ(host.shownFrames, c.shown) << c.name;
        // Both the click from before and the one that stops the movie must be used up, or it would
        // still be pending after the movie.
        EXPECT_EQ(system->MouseClickFlag(), 0) << c.name;
        EXPECT_EQ(SlotsInUse(), 0) << c.name;
    }
}

TEST_F(MoviePlayerTest, PlaybacksAreTriedInOrderAndTheFirstThatTakesTheMoviePlaysIt)
{
    struct Case {
        const char* name;
        int32_t windowed, reducedTextures, forceSurface;
        bool noDevice; // no texture slots at all
        int32_t answer;
        int32_t playback; // 0 texture, 1 tiles, 2 surface, -1 none
    };
    // The order is texture, tiles, surface. Reduced textures rule out the first, and the surface
    // is put ahead only when asked for in full screen. With no texture slots the surface is the
    // fallback, but it can't be used in a window, so the last case has nothing left and answers 1.
    const Case cases[] = {
        {"a capable card", 1, 0, 0, false, 0, 0},
        {"reduced textures", 1, 1, 0, false, 0, 1},
        {"the surface asked for, full screen", 0, 0, 1, false, 0, 2},
        {"the surface asked for, in a window", 1, 0, 1, false, 0, 0},
        {"reduced textures, the surface asked for in a window", 1, 1, 1, false, 0, 1},
        {"no device, full screen", 0, 0, 0, true, 0, 2},
        {"no device, in a window", 1, 0, 0, true, 1, -1},
    };
    for (const Case& c : cases) {
        settings.Windowed = c.windowed;
        settings.ReducedTextures = c.reducedTextures;
        settings.ForceDDrawMovieReplay = c.forceSurface;
        host.noTextures = c.noDevice;
        Give(64, 48, 2);
        EXPECT_EQ(player.Play(String::FromText("intro")), c.answer) << c.name;
        // Indexed by the playback number of the case. The last case must give null although the
        // one before it played on the surface, so Play has to forget the earlier choice.
        const MoviePlayback* expected[] = {&player.TextureLoop(), &player.BufferLoop(), &player.SurfaceLoop()};
        EXPECT_EQ(player.LastPlayback(), c.playback < 0 ? nullptr : expected[c.playback]) << c.name;
        EXPECT_EQ(SlotsInUse(), 0) << c.name;
    }
    EXPECT_TRUE(log.Has({"MoviePlayer::Play", "no way to show", "movies/intro.dat"}));
}

// The texture is rounded up to powers of two, 40 by 20 becoming 64 by 32, and the quad covers the
// whole screen whatever the movie's proportions. Texture coordinates are moved by half a texel, so
// u runs from 0.5 / 64 = 0.0078125 to that plus 40 / 64, which is 0.6328125, and v ends at
// 0.640625.
TEST_F(MoviePlayerTest, TheTextureFillsTheScreenWithTheMoviesPartOfAPowerOfTwoTexture)
{
    Give(40, 20, 2);
    ASSERT_EQ(player.Play(String::FromText("intro")), 0);
    EXPECT_EQ(player.TextureLoop().TextureWidth(), 64);
    EXPECT_EQ(player.TextureLoop().TextureHeight(), 32);
    ASSERT_EQ(host.quads.size(), 2u);
    const Quad& quad = host.quads.back();
    EXPECT_FLOAT_EQ(quad.corners[0].x, -1.0f);
    EXPECT_FLOAT_EQ(quad.corners[0].y, -1.0f);
    EXPECT_FLOAT_EQ(quad.corners[3].x, 1.0f);
    EXPECT_FLOAT_EQ(quad.corners[3].y, 1.0f);
    EXPECT_FLOAT_EQ(quad.corners[0].u, 0.5f / 64);
    EXPECT_FLOAT_EQ(quad.corners[0].v, 0.5f / 32);
    EXPECT_FLOAT_EQ(quad.corners[3].u, 0.5f / 64 + 40.0f / 64);
    EXPECT_FLOAT_EQ(quad.corners[3].v, 0.5f / 32 + 20.0f / 32);
    EXPECT_FLOAT_EQ(quad.corners[0].z, 4.0f);
}

TEST_F(MoviePlayerTest, TheTextureHoldsEachFramesPictureAndZerosBesideIt)
{
    // Stop after the first frame so that its texture is still there to look at.
    struct KeepingHost : FakeHost {
        using FakeHost::FakeHost;
        void DrawScreenQuad(const TiledVertex quad[4], int32_t slot) override
        {
            // The texels are copied while the quad is being drawn, because the slots are freed
            // before Play returns. Each draw replaces the copy, so the last frame's remains.
            FakeHost::DrawScreenQuad(quad, slot);
            int32_t bytes = 0;
            const uint8_t* p = gfx.TextureLevel(device.Textures().Slot(slot).texture, 0, &bytes);
            texels.assign(reinterpret_cast<const uint32_t*>(p), reinterpret_cast<const uint32_t*>(p + bytes));
        }
        std::vector<uint32_t> texels;
    } keeping(settings);
    MoviePlayer own(keeping, settings);
    keeping.movie = new FakeMovie(40, 20, 3);
    ASSERT_EQ(own.Play(String::FromText("intro")), 0);
    ASSERT_EQ(keeping.texels.size(), 64u * 32u);
    EXPECT_EQ(keeping.texels[0], 3u) << "the last frame's picture";
    // Rows are 64 texels wide. Entry 19 * 64 + 39 = 1255 is the picture's last texel, 1256 lies
    // just right of it, and 1280 starts the first row below.
    EXPECT_EQ(keeping.texels[19 * 64 + 39], 3u);
    EXPECT_EQ(keeping.texels[19 * 64 + 40], 0u) << "right of the picture";
    EXPECT_EQ(keeping.texels[20 * 64], 0u) << "below the picture";
}

TEST_F(MoviePlayerTest, TilesCoverTheMovieAndTheScreenKeepsItsProportions)
{
    struct Case {
        int32_t width, height;
        int32_t tileWidth, tileHeight, across, down;
        float xScale, yScale;
    };
    // Tiles are rounded up: 640 / 256 = 2.5 gives 3 across. The screen is taken as 4 to 3, so a
    // movie 512 wide would fill it at 384 high and its 256 rows cover two thirds; one 200 high
    // would fill it at about 266.7 wide, and 100 columns cover 0.375.
    const Case cases[] = {
        {640, 480, 256, 256, 3, 2, 1.0f, 1.0f},
        {512, 256, 256, 256, 2, 1, 1.0f, 256.0f / 384.0f},
        {100, 200, 128, 256, 1, 1, 100.0f / (200.0f * 1.3333334f), 1.0f},
    };
    settings.ReducedTextures = 1;
    for (const Case& c : cases) {
        host.quads.clear();
        Give(c.width, c.height, 1);
        ASSERT_EQ(player.Play(String::FromText("intro")), 0);
        const MovieLoopBuffer& tiles = player.BufferLoop();
        EXPECT_EQ(tiles.TileWidth(), c.tileWidth) << c.width;
        EXPECT_EQ(tiles.TileHeight(), c.tileHeight) << c.width;
        EXPECT_EQ(tiles.Across(), c.across) << c.width;
        EXPECT_EQ(tiles.Down(), c.down) << c.width;
        ASSERT_EQ(host.quads.size(), size_t(c.across * c.down));
        const Quad& first = host.quads.front();
        const Quad& last = host.quads.back();
        EXPECT_FLOAT_EQ(first.corners[0].x, -c.xScale) << c.width;
        EXPECT_FLOAT_EQ(first.corners[0].y, -c.yScale) << c.width;
        EXPECT_FLOAT_EQ(last.corners[3].x, c.xScale) << c.width;
        EXPECT_FLOAT_EQ(last.corners[3].y, c.yScale) << c.width;
        // The last tile uses only the part of its texture the movie covers.
        EXPECT_FLOAT_EQ(last.corners[3].u, float(c.width - (c.across - 1) * c.tileWidth) / float(c.tileWidth));
        // For 640 by 480 the last tile holds 640 - 2 * 256 = 128 columns and 480 - 256 = 224 rows,
        // so u ends at 0.5 and v at 0.875.
        EXPECT_FLOAT_EQ(last.corners[3].v, float(c.height - (c.down - 1) * c.tileHeight) / float(c.tileHeight));
        EXPECT_EQ(last.corners[3].color, 0xFFFFFFFFu);
    }
}

TEST_F(MoviePlayerTest, TiledCopiesTakeTheTilesFormatAndItsAlphaFill)
{
    struct Case {
        std::vector<GfxFormat> supported;
        int32_t reduceMovieQuality;
        GfxFormat tileFormat; // what the slots choose for movies then
        uint32_t copyFormat;
        uint32_t texel; // the first two texels of frame 1 as a word
    };
    const std::vector<GfxFormat> all = {kFormatA8R8G8B8, kFormatX8R8G8B8, kFormatR5G6B5, kFormatA1R5G5B5,
                                        kFormatA4R4G4B4};
    // With 32-bit formats the word is one texel, with 16-bit ones two. The fake leaves alpha at
    // zero, so the set alpha bits must come from a fill after the copy: 0x0001 becomes 0xF001 in
    // 4444 and 0x8001 in 1555. X8R8G8B8 and R5G6B5 have no alpha, and their texels stay as copied.
    const Case cases[] = {
        {all, 0, kFormatX8R8G8B8, kMovieCopyXrgb32, 0x00000001u},
        {{kFormatA8R8G8B8, kFormatA4R4G4B4, kFormatA1R5G5B5}, 0, kFormatA8R8G8B8, kMovieCopyArgb32, 0xFF000001u},
        {{kFormatA4R4G4B4}, 0, kFormatA4R4G4B4, kMovieCopy4444, 0xF001F001u},
        {{kFormatA1R5G5B5, kFormatA4R4G4B4}, 0, kFormatA1R5G5B5, kMovieCopy1555, 0x80018001u},
        {all, 1, kFormatR5G6B5, kMovieCopy565, 0x00010001u},
    };
    for (const Case& c : cases) {
        struct KeepingHost : FakeHost {
            using FakeHost::FakeHost;
            void DrawScreenQuad(const TiledVertex quad[4], int32_t slot) override
            {
                FakeHost::DrawScreenQuad(quad, slot);
                const uint8_t* p = gfx.TextureLevel(device.Textures().Slot(slot).texture, 0);
                std::memcpy(&firstWord, p, 4);
            }
            uint32_t firstWord = 0;
        };
        PcSettings own = MovieSettings();
        own.ReducedTextures = 1;
        own.ReduceMovieQuality = c.reduceMovieQuality;
        KeepingHost keeping(own);
        // The choice is made from what the device supports, so the support has to be cut down
        // before the formats are picked.
        keeping.gfx.SupportOnly(c.supported);
        keeping.device.Textures().PickTextureFormats(own);
        ASSERT_EQ(keeping.device.Textures().KindInfo(TextureSlots::kMovieSystem).destination.format, c.tileFormat);
        MoviePlayer ownPlayer(keeping, own);
        auto* movie = new FakeMovie(16, 16, 1);
        keeping.movie = movie;
        ASSERT_EQ(ownPlayer.Play(String::FromText("intro")), 0) << c.tileFormat;
        EXPECT_EQ(movie->lastFormat, c.copyFormat | kMovieCopyFlag) << c.tileFormat;
        EXPECT_EQ(keeping.firstWord, c.texel) << c.tileFormat;
    }
    EXPECT_EQ(FindMovieFormat(kFormatR8G8B8).copyFormat, kMovieCopyRgb24);
    EXPECT_EQ(FindMovieFormat(kFormatD16).bitsPerPixel, 0) << "no movie in a depth format";
}

TEST_F(MoviePlayerTest, AMovieNeedingMoreTilesThanTheTableHoldsIsShownSmallerWithinIt)
{
    settings.ReducedTextures = 1;
    // In tiles of 256 the full size would take 8 across by 5 down, 40 tiles, so the movie is asked
    // for a smaller picture.
    FakeMovie* movie = Give(1920, 1080, 1);
    ASSERT_EQ(player.Play(String::FromText("wide")), 0);
    const MovieLoopBuffer& tiles = player.BufferLoop();
    EXPECT_LE(tiles.Across() * tiles.Down(), MovieLoopBuffer::kMaxTiles);
    EXPECT_EQ(host.quads.size(), size_t(tiles.Across() * tiles.Down()));
    EXPECT_LT(movie->PictureWidth(), 1920);
    EXPECT_NEAR(double(movie->PictureWidth()) / movie->PictureHeight(), 1920.0 / 1080.0, 0.01);
    EXPECT_TRUE(log.Has({"MovieLoopBuffer::Open", "1920 by 1080"}));
    // Fitted as a wide picture: the full width, letterboxed.
    EXPECT_FLOAT_EQ(host.quads.back().corners[3].x, 1.0f);
}

TEST_F(MoviePlayerTest, TheSurfaceCentresOrScalesEveryMovieIntoTheBackBufferAndClearsAroundIt)
{
    settings.Windowed = 0;
    settings.ForceDDrawMovieReplay = 1;
    settings.ScreenWidth = 1024;
    settings.ScreenHeight = 768;
    struct Case {
        int32_t width, height;
        int32_t left, top, right, bottom; // the picture's place
    };
    // A smaller movie is centred at its own size: 320 by 200 gets (640 - 320) / 2 = 160 left and
    // (480 - 200) / 2 = 140 top. A larger one is scaled to fit first: 1280 by 720 halves to 640 by
    // 360, which leaves 60 rows above and below.
    const Case cases[] = {
        {640, 480, 0, 0, 640, 480},
        {320, 200, 160, 140, 480, 340},
        {1280, 720, 0, 60, 640, 420},
    };
    for (const Case& c : cases) {
        std::fill(host.backBuffer.begin(), host.backBuffer.end(), 0xABABABABu);
        host.displayChangePending = true; // a change pending from before the movie stays pending
        host.movieModes.clear();
        // Stop on the first frame so that the back buffer still holds it.
        host.shownFrames = 0;
        host.stopAtFrame = 1;
        Give(c.width, c.height, 5);
        ASSERT_EQ(player.Play(String::FromText("intro")), 2) << c.width;
        ASSERT_EQ(player.LastPlayback(), &player.SurfaceLoop());
        EXPECT_TRUE(host.displayChangePending);
        EXPECT_EQ(host.movieModes, (std::vector<bool>{true, false}));
        EXPECT_EQ(settings.ScreenWidth, 1024) << "the display size comes back";
        EXPECT_EQ(settings.ScreenHeight, 768);
    }
    // The closing frames clear the back buffer; look at a frame as it was shown instead.
    struct KeepingHost : FakeHost {
        using FakeHost::FakeHost;
        void UnlockBackBuffer() override
        {
            // Keeps only the first buffer unlocked after pixel 0 lost its fill. That pixel changes
            // in each case, by the picture or by the clearing around it, and later clears must not
            // replace the copy.
            if (!shown.empty() || backBuffer[0] == 0xABABABABu)
                return;
            shown = backBuffer;
        }
        std::vector<uint32_t> shown;
    };
    for (const Case& c : cases) {
        KeepingHost keeping(settings);
        keeping.backBuffer.assign(640 * 480, 0xABABABABu);
        MoviePlayer own(keeping, settings);
        keeping.movie = new FakeMovie(c.width, c.height, 1);
        ASSERT_EQ(own.Play(String::FromText("intro")), 0);
        ASSERT_EQ(keeping.shown.size(), 640u * 480u) << c.width;
        // The samples sit on both sides of the small movie's edges, 139 and 140 for its top, 479
        // and 480 for its right. Right and bottom are exclusive: column 479 is picture and 480 is
        // black.
        for (int32_t y : {0, 139, 140, 239, 339, 340, 479})
            for (int32_t x : {0, 159, 160, 320, 479, 480, 639}) {
                const bool inside = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
                EXPECT_EQ(keeping.shown[size_t(y * 640 + x)], inside ? 1u : 0u) << c.width << " at " << x << "," << y;
            }
    }
}

TEST_F(MoviePlayerTest, ALostDevicePausesTheMovieUntilItComesBack)
{
    // The loss starts once two frames have been counted and lasts for three ended frames. Drawing
    // and counting must stop meanwhile, or more than five frames and quads would be found.
    host.loseAfter = 2;
    host.lostFrames = 3;
    FakeMovie* movie = Give(64, 48, 5);
    EXPECT_EQ(player.Play(String::FromText("intro")), 0);
    EXPECT_EQ(host.framesWhileLost, 3);
    EXPECT_EQ(movie->pauses, (std::vector<bool>{true, false}));
    EXPECT_EQ(host.shownFrames, 5) << "no frame is lost with the device";
    EXPECT_EQ(host.quads.size(), 5u);
}

} // namespace
