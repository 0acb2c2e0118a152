#include "vykRender/movie/MoviePlayer.h"

#include "platform/gfx/RecordingGfxDevice.h"
#include "platform/movie/MovieDecoder.h"
#include "tests/support/LogCapture.h"
#include "vykApp/system/PcSettings.h"
#include "vykApp/system/PosixSystem.h"
#include "vykRender/device/PcDevice.h"
#include "vykRender/movie/MovieHost.h"
#include "vykRender/texture/TextureSlots.h"
#include "vykRender/texture/TiledImage.h"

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
        if (m_current == damagedAt)
            m_damaged = true;
        m_decoded = !m_damaged && std::find(skipped.begin(), skipped.end(), m_current) == skipped.end();
        return m_decoded;
    }
    bool CopyToBuffer(void* buffer, int32_t pitch, int32_t bufferHeight, int32_t x, int32_t y,
                      uint32_t format) override
    {
        const int32_t bytes = MovieCopyBytesPerPixel(format);
        if (!m_decoded || bytes == 0 || (x + m_pictureWidth) * bytes > pitch || y + m_pictureHeight > bufferHeight)
            return false;
        lastFormat = format;
        ++copies;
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
    int32_t m_pictureWidth = m_width, m_pictureHeight = m_height;
    int32_t m_current = 1;
    bool m_decoded = false;
    bool m_damaged = false;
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

    const char* MovieFolder() const override { return "movies"; }
    std::unique_ptr<MovieDecoder> OpenMovie(const char* path) override
    {
        opened = path;
        if (!movie)
            return nullptr;
        return std::unique_ptr<MovieDecoder>(std::exchange(movie, nullptr));
    }
    void StartSound(MovieDecoder&) override { ++soundStarts; }
    void StopSound() override { ++soundStops; }
    bool IsDeviceLost() override { return lostFrames > 0 && shownFrames >= loseAfter; }
    void BeginFrame() override { ++begun; }
    void EndFrame() override
    {
        ++ended;
        if (IsDeviceLost())
            --lostFrames, ++framesWhileLost;
    }
    void SetBackgroundBlack() override { ++blackBackgrounds; }
    TextureSlots* Textures() override { return &device.Textures(); }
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
        if (++shownFrames == clickAtFrame)
            MouseClickFlag = 1;
    }
    bool StopKeyPressed() override { return shownFrames == stopAtFrame; }

    RecordingGfxDevice gfx;
    PcDevice device;
    FakeMovie* movie = nullptr; // handed over at the next open
    std::string opened;
    int32_t soundStarts = 0, soundStops = 0;
    int32_t lostFrames = 0, loseAfter = 0, framesWhileLost = 0;
    int32_t begun = 0, ended = 0, blackBackgrounds = 0, shownFrames = 0;
    int32_t stopAtFrame = -1, clickAtFrame = -1, quitAfter = -1;
    std::vector<Quad> quads;
    std::vector<uint32_t> backBuffer = std::vector<uint32_t>(640 * 480, 0xABABABABu);
    std::vector<bool> movieModes;
    bool displayChangePending = false;
    int32_t displayChanges = 0;
};

PcSettings MovieSettings()
{
    PcSettings::SetDefaults();
    PcSettings settings = PcSettings::Current();
    settings.RenderDeviceID = 0;
    settings.ScreenDepth = int32_t(kFormatX8R8G8B8);
    settings.Windowed = 1;
    return settings;
}

class MoviePlayerTest : public testing::Test {
protected:
    // Hands the player a fake movie for the next Play; the host owns it from the open on.
    FakeMovie* Give(int32_t width, int32_t height, int32_t frames)
    {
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

    PcSettings settings = MovieSettings();
    FakeHost host{settings};
    MoviePlayer player{host, settings};
    LogCapture log;
};

TEST_F(MoviePlayerTest, AnswersZeroAtTheEndOneWhenItCannotPlayAndTwoWhenSkippedOrStopped)
{
    FakeMovie* movie = Give(64, 48, 5);
    movie->skipped = {2};
    EXPECT_EQ(player.Play(String::FromText("intro")), 0);
    EXPECT_EQ(host.opened, "movies/intro.dat");
    EXPECT_EQ(host.shownFrames, 5) << "every frame is counted, the skipped one too";
    EXPECT_EQ(host.quads.size(), 4u) << "a skipped frame is not shown";
    EXPECT_EQ(host.begun, 3 + 5 + 1);
    EXPECT_EQ(host.soundStarts, 1);
    EXPECT_EQ(host.soundStops, 1);
    EXPECT_EQ(SlotsInUse(), 0) << "the playback's slots are freed";

    EXPECT_EQ(player.Play(String::FromText("C:\\movies\\missing")), 1);
    EXPECT_EQ(host.opened, "movies/missing.dat") << "only the name's last part counts";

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
        Give(64, 48, 30);
        MouseClickFlag = 1; // a click from before the movie does not stop it
        EXPECT_EQ(player.Play(String::FromText("intro")), 2) << c.name;
        EXPECT_EQ(host.shownFrames, c.shown) << c.name;
        EXPECT_EQ(MouseClickFlag, 0) << c.name;
        EXPECT_EQ(SlotsInUse(), 0) << c.name;
    }
}

} // namespace
