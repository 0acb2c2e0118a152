/*
 * Plays movies through MoviePlayer and the game's movie host, with no real screen or sound card,
 * and checks what came out. The fixture owns the device and the mixer; a test lends them to a
 * WatchedHost, hands that to a player and reads the host's tallies once Play returns. The expected
 * answers are 0 for a movie played through, 1 for a missing or truncated file and 2 for one
 * stopped by a key.
 */
#include "vykRender/movie/PcMovieHost.h"

#include "platform/audio/AudioMixer.h"
#include "platform/input/InputInjection.h"
#include "platform/movie/MovieFile.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingGfxDevice.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestMovie.h"
#include "vykApp/system/PcSettings.h"
#include "vykInput/gamepad/PCInputSystem.h"
#include "vykRender/movie/MoviePlayer.h"
#include "vykRender/pc/PcDevice.h"
#include "vykRender/pc/TextureSlots.h"
#include "vykRender/pc/TiledImage.h"
#include "vykRender/tests/DeviceTestSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

using namespace vyk;

namespace {

// The game's host over a recording device and an offline mixer, looking at what reaches the screen:
// the texel at the middle of each drawn quad's texture and the loudest sample mixed per frame.
class WatchedHost : public PcMovieHost {
public:
    WatchedHost(PcDevice& device, RecordingGfxDevice& gfx, AudioMixer& mixer, const String& folder)
        : PcMovieHost(&device, nullptr, nullptr, mixer, folder), m_device(device), m_gfx(gfx), m_mixer(mixer)
    {
    }

    // Draws first, then reads back the texture bound to the slot, so the recorded texel belongs to
    // the frame just shown.
    void DrawScreenQuad(const TiledVertex quad[4], int32_t slot) override
    {
        PcMovieHost::DrawScreenQuad(quad, slot);
        int32_t width = 0, height = 0;
        m_gfx.TextureSize(m_device.Textures().Slot(slot).texture, &width, &height);
        const uint8_t* texels = m_gfx.TextureLevel(m_device.Textures().Slot(slot).texture, 0);
        uint32_t texel = 0;
        // The middle of the part the quad shows.
        const int32_t x = int32_t(quad[3].u * float(width) / 2), y = int32_t(quad[3].v * float(height) / 2);
        // Rows are taken as tightly packed, 4 bytes a texel. With a 128 wide texture showing 80
        // texels, quad[3].u is 0.625 and x is 0.625 * 128 / 2 = 40.
        std::memcpy(&texel, texels + (size_t(y) * size_t(width) + size_t(x)) * 4, 4);
        shown.push_back(texel);
    }
    // Frames as fast as the test runs.
    std::unique_ptr<MovieDecoder> OpenMovie(const char* path) override
    {
        // Held as a MovieFile because SetPaced is called on that type before it is returned as a
        // decoder. A null result is passed on unchanged.
        std::unique_ptr<MovieFile> movie = MovieFile::Open(path);
        if (movie)
            movie->SetPaced(false);
        return movie;
    }
    // Presses the key (a scan code) as the movie's frame comes, through the machine's input queue.
    void UpdateInput() override
    {
        // Counts from 1, so pressAt = 4 fires in the fourth update and the default -1 never
        // matches. The key is queued before the base update, which can then see it in the same
        // frame.
        if (++updates == pressAt) {
            EXPECT_TRUE(InputInjection::PushKey(pressKey, true));
        }
        PcMovieHost::UpdateInput();
    }
    void EndFrame() override
    {
        PcMovieHost::EndFrame();
        // Two samples, left and right, for each sample frame of the block.
        int16_t block[AudioMixer::kBlockFrames * 2];
        // The block is uninitialised until RenderBlocks succeeds, so it is read only then. The
        // peak is kept in 32 bits because the magnitude of -32768 does not fit in 16.
        if (m_mixer.RenderBlocks(block, 1))
            for (int16_t sample : block)
                loudest = std::max(loudest, std::abs(int32_t(sample)));
    }

    std::vector<uint32_t> shown;
    int32_t loudest = 0;
    // Set pressAt and pressKey before calling Play; updates goes on counting over the host's whole
    // life.
    int32_t updates = 0, pressAt = -1, pressKey = 0;

private:
    PcDevice& m_device;
    RecordingGfxDevice& m_gfx;
    AudioMixer& m_mixer;
};

class PcMovieHostTest : public testing::Test {
protected:
    // Uses EXPECT because the fatal ASSERT macros return from the function and cannot be used in a
    // constructor.
    PcMovieHostTest()
    {
        settings = DeviceTestSettings();
        settings.Windowed = 1;
        device = std::make_unique<PcDevice>(gfx, settings);
        EXPECT_TRUE(device->OpenDevice());
        // The offline output is chosen before Init; EndFrame above then pulls the blocks by hand.
        mixer.SetOutput(AudioOutputKind::Offline);
        EXPECT_TRUE(mixer.Init(AudioMixer::kMixRate, 4, 0));
    }

    // Members are destroyed in reverse order, so the device goes before the gfx and settings it
    // was built on.
    ScratchFolder folder;
    RecordingGfxDevice gfx;
    PcSettings settings;
    std::unique_ptr<PcDevice> device;
    AudioMixer mixer;
    LogCapture log;
};

TEST_F(PcMovieHostTest, AMovieFilePlaysToTheScreenWithItsSound)
{
    TestMovie movie;
    movie.width = 80;
    movie.height = 60;
    movie.frames = 12;
    folder.MakeFolder("movies");
    // The file keeps the game's name; its content says what it is.
    ASSERT_TRUE(MakeTestMovie(folder / "movies/logo.avi", movie));
    ASSERT_EQ(std::rename((folder / "movies/logo.avi").c_str(), (folder / "movies/logo.dat").c_str()), 0);

    // Both passes share the device and mixer, but a new host starts its tallies from zero, so the
    // same exact counts hold twice.
    for (int32_t reduced : {0, 1}) {
        settings.ReducedTextures = reduced;
        WatchedHost host(*device, gfx, mixer, String::FromText((folder / "movies").c_str()));
        MoviePlayer player(host, settings);
        EXPECT_EQ(player.Play(String::FromText("logo")), 0) << log.All();
        EXPECT_EQ(host.FramesEnded(), 3 + 12 + 1);
        EXPECT_EQ(host.QuadsDrawn(), 12);
        // Fatal, since the loop below would check nothing if no quad had been recorded.
        ASSERT_EQ(host.shown.size(), 12u);
        // The mask drops the top byte, so only the three colour bytes are compared.
        for (uint32_t texel : host.shown)
            EXPECT_EQ(texel & 0xFFFFFFu, 0xFFFF00u) << "yellow, as made";
        EXPECT_GT(host.loudest, 1000) << "the tone was mixed";
        // Asked while the host and player still exist, so it is Play that ended the sound and not
        // a destructor.
        EXPECT_EQ(mixer.IsPlaying(3), false) << "the sound ends with the movie";
    }
}

TEST_F(PcMovieHostTest, MissingOrTruncatedFilesAnswerOneNamingTheFile)
{
    TestMovie movie;
    movie.frames = 10;
    movie.picture = "testsrc";
    movie.pixels = "yuv420p";
    movie.toneHz = 0;
    // FFV1 level 3 with slicecrc stores a checksum with every slice, which lets a decoder notice
    // damaged data.
    movie.videoCodec = "-c:v ffv1 -level 3 -slicecrc 1";
    folder.MakeFolder("movies");
    ASSERT_TRUE(MakeTestMovie(folder / "movies/whole.mkv", movie));
    const std::string whole = ScratchFolder::Read(folder / "movies/whole.mkv");
    folder.Write("movies/cut.dat", whole.substr(0, whole.size() * 2 / 3));

    WatchedHost host(*device, gfx, mixer, String::FromText((folder / "movies").c_str()));
    MoviePlayer player(host, settings);
    EXPECT_EQ(player.Play(String::FromText("absent")), 1);
    EXPECT_TRUE(log.Has({"absent.dat"}));
    EXPECT_EQ(player.Play(String::FromText("cut")), 1);
    EXPECT_TRUE(log.Has({"cut.dat"}));
    // The count covers both plays, as they share the host. Some frames may be shown before the cut
    // is reached, but not all ten.
    EXPECT_LT(host.QuadsDrawn(), 10);
}

TEST_F(PcMovieHostTest, TheGamesLogoMoviePlaysThrough)
{
    WatchedHost host(*device, gfx, mixer, String::FromText(VYK_GAME_DATA "/movies"));
    MoviePlayer player(host, settings);
    EXPECT_EQ(player.Play(String::FromText("logo")), 0) << log.All();
    EXPECT_EQ(host.QuadsDrawn(), 45) << "three seconds at 15 frames a second";
    ASSERT_FALSE(host.shown.empty());
    EXPECT_NE(host.shown[0] & 0xFFFFFFu, 0u) << "a picture, not black";
    EXPECT_GT(host.loudest, 300) << "its tone, not silence";
}

TEST_F(PcMovieHostTest, EscapeOrEnterOnTheKeyboardStopsTheMovie)
{
    PCInputSystem::Instance();
    // Scan codes: 0x01 is Escape and 0x1C is Enter.
    for (int32_t key : {0x01, 0x1C}) {
        WatchedHost host(*device, gfx, mixer, String::FromText(VYK_GAME_DATA "/movies"));
        host.pressAt = 4;
        host.pressKey = key;
        MoviePlayer player(host, settings);
        EXPECT_EQ(player.Play(String::FromText("logo")), 2) << key;
        // The press arrives in the fourth update and that frame is still drawn, hence four quads
        // and not three.
        EXPECT_EQ(host.QuadsDrawn(), 4) << key;
        // Releases the key so that the next pass does not begin with it held. The qualified call
        // below handles the release without going through WatchedHost's counter.
        EXPECT_TRUE(InputInjection::PushKey(key, false));
        host.PcMovieHost::UpdateInput();
    }
    PCInputSystem::Destroy();
}

} // namespace
