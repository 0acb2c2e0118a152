/*
 * Exercises MovieFile on small movies generated by MakeTestMovie, from opening and decoding
 * through copying, sound, pacing and damage. Two movies are shared by the suite through a scratch
 * folder; tests that need an unusual size, a long tone or broken bytes write their own files
 * beside them. Tests mostly open with pacing off and run PlayThrough, which also fills the sound
 * queue, before they look at the results. A log capture in the fixture lets them check that a
 * refusal names its file.
 */
#include "platform/movie/MovieFile.h"

#include "tests/support/LogCapture.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestMovie.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <vector>

using namespace vyk;

namespace {

// Movies are made once for the whole suite: ffmpeg is the slow part.
class MovieFileTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_folder = new ScratchFolder();
        // A default TestMovie; the tests below count on it being 64 by 48 solid yellow, 10 frames
        // at 10 a second, with a tone of one second.
        ASSERT_TRUE(MakeTestMovie(*s_folder / "yellow.avi", TestMovie{}));
        TestMovie pattern;
        pattern.width = 96;
        pattern.height = 64;
        pattern.frames = 15;
        pattern.picture = "testsrc";
        pattern.pixels = "yuv420p";
        pattern.toneHz = 0; // so that damage lands in the pictures
        // Checksummed slices, so that damage is found rather than shown as noise.
        pattern.videoCodec = "-c:v ffv1 -level 3 -slicecrc 1";
        ASSERT_TRUE(MakeTestMovie(*s_folder / "pattern.avi", pattern));
    }
    static void TearDownTestSuite()
    {
        // The folder is held by a raw static pointer because it must outlive the single fixtures,
        // so it is released by hand here.
        delete s_folder;
        s_folder = nullptr;
    }

    // Null is passed on when the movie is refused, so that tests can examine the refusal as well
    // as the success.
    static std::unique_ptr<MovieFile> OpenUnpaced(const std::string& name)
    {
        std::unique_ptr<MovieFile> movie = MovieFile::Open((*s_folder / name).c_str());
        if (movie)
            movie->SetPaced(false);
        return movie;
    }

    static ScratchFolder* s_folder;
    // Belongs to the fixture, which is built anew for each test, so messages are looked up per
    // test.
    LogCapture log;
};

ScratchFolder* MovieFileTest::s_folder = nullptr;

// Steps through every frame as the player does; answers how many decoded.
int32_t PlayThrough(MovieDecoder& movie)
{
    int32_t decoded = 0;
    for (;;) {
        if (movie.DoFrame())
            ++decoded;
        // Tested after decoding, so the last frame is decoded too. NextFrame does not go past the
        // last frame, so this is the loop's only way out; a failed DoFrame still steps on, and a
        // damaged movie comes to its end as well.
        if (movie.CurrentFrame() == movie.FrameCount())
            return decoded;
        movie.NextFrame();
    }
}

TEST_F(MovieFileTest, CountsAndDecodesEveryFrameAtTheMoviesSize)
{
    for (const char* name : {"yellow.avi", "pattern.avi"}) {
        std::unique_ptr<MovieFile> movie = OpenUnpaced(name);
        ASSERT_NE(movie, nullptr) << name;
        const bool pattern = std::strcmp(name, "pattern.avi") == 0;
        EXPECT_EQ(movie->Width(), pattern ? 96 : 64);
        EXPECT_EQ(movie->Height(), pattern ? 64 : 48);
        EXPECT_EQ(movie->FrameCount(), pattern ? 15 : 10);
        EXPECT_DOUBLE_EQ(movie->FrameRate(), 10.0);
        EXPECT_EQ(movie->CurrentFrame(), 1);
        EXPECT_EQ(PlayThrough(*movie), movie->FrameCount()) << name;
        EXPECT_FALSE(movie->Damaged());
    }
}

struct CopyCase {
    uint32_t format;
    int32_t bytes;
    uint32_t yellow; // the pixel, as a little-endian word of its bytes
};

TEST_F(MovieFileTest, CopiesASolidColourInEveryCopyFormatAtTheGivenPlace)
{
    // Red and green at full strength with no blue: in 565 that is 0xF800 + 0x07E0 = 0xFFE0, in
    // 1555 0x7C00 + 0x03E0 = 0x7FE0, in 4444 0x0F00 + 0x00F0 = 0x0FF0. The two 32-bit cases differ
    // only in the top byte, cleared for one and opaque alpha for the other.
    const CopyCase cases[] = {
        {kMovieCopyRgb24, 3, 0xFFFF00}, {kMovieCopyXrgb32, 4, 0x00FFFF00}, {kMovieCopyArgb32, 4, 0xFFFFFF00},
        {kMovieCopy565, 2, 0xFFE0},     {kMovieCopy1555, 2, 0x7FE0},       {kMovieCopy4444, 2, 0x0FF0},
    };
    std::unique_ptr<MovieFile> movie = OpenUnpaced("yellow.avi");
    ASSERT_NE(movie, nullptr);
    ASSERT_TRUE(movie->DoFrame());
    for (const CopyCase& c : cases) {
        // The picture at (2, 1) in a buffer two pixels and one row larger each way; the rest stays 0xAB.
        const int32_t pitch = (64 + 4) * c.bytes, rows = 48 + 2;
        std::vector<uint8_t> buffer(size_t(pitch * rows), 0xAB);
        // The flag is added here and left out in the refusal test, so both ways of naming a format
        // are covered.
        ASSERT_TRUE(movie->CopyToBuffer(buffer.data(), pitch, rows, 2, 1, c.format | kMovieCopyFlag)) << c.format;
        EXPECT_EQ(MovieCopyBytesPerPixel(c.format), c.bytes);
        auto pixel = [&](int32_t x, int32_t y) {
            uint32_t word = 0;
            // Only the pixel's own bytes are copied into a zeroed word, which puts them in the low
            // end on a little-endian machine and leaves the rest 0.
            std::memcpy(&word, &buffer[size_t(y * pitch + x * c.bytes)], size_t(c.bytes));
            return word;
        };
        const uint32_t untouched = c.bytes == 4 ? 0xABABABABu : c.bytes == 3 ? 0xABABABu : 0xABABu;
        // The picture covers x from 2 to 65 and y from 1 to 48. The first two checks take its
        // opposite corners, the other four the pixels just outside it on the left, right, top and
        // bottom.
        EXPECT_EQ(pixel(2, 1), c.yellow) << c.format;
        EXPECT_EQ(pixel(65, 48), c.yellow) << c.format;
        EXPECT_EQ(pixel(1, 1), untouched) << c.format;
        EXPECT_EQ(pixel(66, 48), untouched) << c.format;
        EXPECT_EQ(pixel(2, 0), untouched) << c.format;
        EXPECT_EQ(pixel(2, 49), untouched) << c.format;
    }
}

// The scaler writes whole blocks of pixels: for a picture narrower than a block it wrote past the end of a
// buffer of exactly the picture's size, and a 4 by 12 movie ended the program.
TEST_F(MovieFileTest, NarrowPicturesAreCopiedIntoABufferOfExactlyTheirSize)
{
    // Bytes added behind the picture to catch writes past its end; the copy is told nothing of
    // them.
    constexpr size_t kGuard = 256;
    for (int width : {2, 4, 8, 14}) {
        TestMovie narrow;
        narrow.width = width;
        narrow.height = 12;
        narrow.frames = 2;
        narrow.pixels = "yuv420p";
        narrow.toneHz = 0;
        narrow.videoCodec = "-c:v mpeg4";
        const std::string name = "narrow" + std::to_string(width) + ".avi";
        ASSERT_TRUE(MakeTestMovie(*s_folder / name, narrow));
        std::unique_ptr<MovieFile> movie = OpenUnpaced(name);
        ASSERT_NE(movie, nullptr) << name;
        ASSERT_TRUE(movie->DoFrame()) << name;
        for (uint32_t format : {kMovieCopyRgb24, kMovieCopyXrgb32, kMovieCopyArgb32, kMovieCopy4444, kMovieCopy1555,
                                kMovieCopy565}) {
            // Rows have no padding at all: 2 pixels of 3 bytes make a pitch of 6, so a block
            // written past the last row would land in the guard.
            const int32_t pitch = width * MovieCopyBytesPerPixel(format);
            std::vector<uint8_t> buffer(size_t(pitch) * 12 + kGuard, 0xAB);
            ASSERT_TRUE(movie->CopyToBuffer(buffer.data(), pitch, 12, 0, 0, format | kMovieCopyFlag));
            size_t written = 0;
            for (size_t i = size_t(pitch) * 12; i < buffer.size(); ++i)
                written += buffer[i] != 0xAB;
            EXPECT_EQ(written, 0u) << width << " pixels wide, format " << format;
            // Without this, a copy that wrote nothing would pass the guard check too.
            EXPECT_NE(buffer[0], 0xAB) << "the picture was copied";
        }
    }
}

TEST_F(MovieFileTest, RefusesCopiesThatWouldNotFitAndScalesToAPictureSize)
{
    std::unique_ptr<MovieFile> movie = OpenUnpaced("yellow.avi");
    ASSERT_NE(movie, nullptr);
    std::vector<uint32_t> buffer(64 * 48, 0);
    EXPECT_FALSE(movie->CopyToBuffer(buffer.data(), 64 * 4, 48, 0, 0, kMovieCopyXrgb32)) << "no picture yet";
    ASSERT_TRUE(movie->DoFrame());
    EXPECT_TRUE(movie->CopyToBuffer(buffer.data(), 64 * 4, 48, 0, 0, kMovieCopyXrgb32));
    // At x = 1 a row needs 65 * 4 = 260 bytes and the pitch is 256.
    EXPECT_FALSE(movie->CopyToBuffer(buffer.data(), 64 * 4, 48, 1, 0, kMovieCopyXrgb32)) << "one pixel too wide";
    EXPECT_FALSE(movie->CopyToBuffer(buffer.data(), 64 * 4, 47, 0, 0, kMovieCopyXrgb32)) << "one row too many";
    EXPECT_FALSE(movie->CopyToBuffer(buffer.data(), 64 * 4, 48, 0, 0, 2)) << "unknown format";

    // The size is changed after decoding, which shows that scaling happens at the copy and needs
    // no new DoFrame.
    ASSERT_TRUE(movie->SetPictureSize(32, 24));
    std::fill(buffer.begin(), buffer.end(), 0xABABABABu);
    ASSERT_TRUE(movie->CopyToBuffer(buffer.data(), 64 * 4, 48, 0, 0, kMovieCopyXrgb32));
    // The buffer stays 64 pixels wide, so the last pixel of the 32 by 24 picture is at row 23,
    // column 31. The two checks after it take the pixel to its right and the first of the row
    // below.
    EXPECT_EQ(buffer[23 * 64 + 31], 0x00FFFF00u);
    EXPECT_EQ(buffer[23 * 64 + 32], 0xABABABABu);
    EXPECT_EQ(buffer[24 * 64], 0xABABABABu);
    EXPECT_FALSE(movie->SetPictureSize(0, 24));
}

TEST_F(MovieFileTest, DeliversTheTonesSamplesAsStereoAt44100Hz)
{
    std::unique_ptr<MovieFile> movie = OpenUnpaced("yellow.avi");
    ASSERT_NE(movie, nullptr);
    ASSERT_TRUE(movie->HasAudio());
    // Sound reaches the queue only while frames are being decoded, so the movie is played to its
    // end before reading.
    PlayThrough(*movie);
    // One second of a 440 Hz sine: about 44100 frames, both sides alike, crossing zero 880 times.
    std::vector<int16_t> samples(2 * 50000);
    const int32_t frames = movie->ReadAudio(samples.data(), 50000);
    EXPECT_NEAR(frames, 44100, 2048);
    int32_t crossings = 0, peak = 0;
    // Starts at 1 because each left sample is compared with the one before it to find a change of
    // sign.
    for (int32_t i = 1; i < frames; ++i) {
        EXPECT_EQ(samples[2 * i], samples[2 * i + 1]);
        crossings += (samples[2 * i - 2] < 0) != (samples[2 * i] < 0);
        peak = std::max(peak, std::abs(int32_t(samples[2 * i])));
    }
    // The expected number follows the frames really read, 880 for a full 44100, so the tolerance
    // on the length does not add to this one.
    EXPECT_NEAR(crossings, 880 * frames / 44100, 8);
    // Rules out sound so faint that its crossings would mean nothing.
    EXPECT_GT(peak, 2000);
    EXPECT_EQ(movie->ReadAudio(samples.data(), 10), 0) << "everything was taken";
}

TEST_F(MovieFileTest, PausedMoviesHoldTheirSoundBack)
{
    std::unique_ptr<MovieFile> movie = OpenUnpaced("yellow.avi");
    ASSERT_NE(movie, nullptr);
    PlayThrough(*movie);
    int16_t samples[64];
    movie->Pause(true);
    EXPECT_EQ(movie->ReadAudio(samples, 32), 0);
    movie->Pause(false);
    // The full 32 frames show that pausing held the queue back without emptying it.
    EXPECT_EQ(movie->ReadAudio(samples, 32), 32);
}

TEST_F(MovieFileTest, MissingDamagedAndTruncatedFilesAreRefusedOrEndNamingTheFile)
{
    EXPECT_EQ(MovieFile::Open((*s_folder / "absent.avi").c_str()), nullptr);
    EXPECT_TRUE(log.Has({"absent.avi"}));

    s_folder->Write("text.avi", "not a movie at all, only some words");
    EXPECT_EQ(MovieFile::Open((*s_folder / "text.avi").c_str()), nullptr);
    EXPECT_TRUE(log.Has({"MovieFile::Open", "text.avi"}));

    // Cut in the middle of the pictures, or with a stretch of its pictures overwritten.
    const std::string whole = ScratchFolder::Read(*s_folder / "pattern.avi");
    // Leaves room for the overwritten stretch: from a third of at least 4000 bytes, 600 more stay
    // well inside the file.
    ASSERT_GT(whole.size(), 4000u);
    s_folder->Write("cut.avi", whole.substr(0, whole.size() / 2));
    std::string scrambled = whole;
    for (size_t i = whole.size() / 3; i < whole.size() / 3 + 600; ++i)
        scrambled[i] = char(i * 37);
    s_folder->Write("scrambled.avi", scrambled);
    for (const char* name : {"cut.avi", "scrambled.avi"}) {
        std::unique_ptr<MovieFile> movie = OpenUnpaced(name);
        // Either outcome is right: the damage may show while packets are counted at opening, or
        // only when a decoder meets it. What must not happen is a movie that plays through without
        // a word.
        if (movie) {
            const int32_t decoded = PlayThrough(*movie);
            EXPECT_TRUE(movie->Damaged()) << name << " decoded " << decoded;
            EXPECT_TRUE(log.Has({"is damaged", name}));
        } else {
            EXPECT_TRUE(log.Has({"MovieFile::Open", name}));
        }
    }
}

TEST_F(MovieFileTest, SoundOutlastingThePicturesIsNotTakenForACutFile)
{
    TestMovie movie;
    // Ten pictures last one second. Judged by the 2.5 seconds of the sound, the file would promise
    // int(25.5) - 1 = 24 pictures and be refused as cut short.
    movie.toneSeconds = 2.5;
    movie.videoCodec = "-c:v ffv1";
    ASSERT_TRUE(MakeTestMovie(*s_folder / "long-sound.mkv", movie));
    std::unique_ptr<MovieFile> opened = OpenUnpaced("long-sound.mkv");
    ASSERT_NE(opened, nullptr) << log.All();
    EXPECT_EQ(opened->FrameCount(), 10);
    EXPECT_EQ(PlayThrough(*opened), 10);
    // Room for 120000 stereo frames, more than the 110250 expected, so one read can take the whole
    // sound.
    std::vector<int16_t> samples(2 * 120000);
    EXPECT_NEAR(opened->ReadAudio(samples.data(), 120000), 2.5 * 44100, 2048) << "all of the sound";
}

// A playlist opens the files it names: a movie file must be a movie, whatever it names.
TEST_F(MovieFileTest, PlaylistsThatNameOtherFilesAreRefused)
{
    // The playlists name a movie that exists and plays, so a refusal cannot come from a missing
    // target.
    const std::string movie = *s_folder / "yellow.avi";
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"concat.avi", "ffconcat version 1.0\nfile '" + movie + "'\n"},
        {"hls.avi", "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\n" + movie + "\n#EXT-X-ENDLIST\n"},
    };
    for (const auto& c : cases) {
        s_folder->Write(c.name, c.text);
        EXPECT_EQ(MovieFile::Open((*s_folder / c.name).c_str()), nullptr) << c.name;
        EXPECT_TRUE(log.Has({"MovieFile::Open", c.name})) << log.All();
        // The same text again from memory, where no protocol list is set and the list of demuxers
        // has to do the refusing.
        EXPECT_EQ(MovieFile::OpenMemory(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size(), c.name),
                  nullptr)
            << c.name;
    }
}

// Sound far past the last picture was queued whole, each decoded frame copying the queue: doubling the
// sound doubles the samples moved, and what waits stays within the bound.
TEST_F(MovieFileTest, LongSoundAfterThePicturesIsQueuedInLinearWorkWithinItsBound)
{
    const int32_t bound = MovieFile::kMaxAudioSeconds * MovieFile::kAudioRate;
    int64_t moved[2] = {};
    for (int size = 0; size < 2; ++size) {
        TestMovie movie;
        movie.frames = 2;
        // Gives 22.5 and then 45 seconds, one below the bound of 30 and one above it.
        movie.toneSeconds = 0.75 * MovieFile::kMaxAudioSeconds * (1 << size);
        movie.videoCodec = "-c:v ffv1";
        const std::string name = "sound" + std::to_string(size) + ".mkv";
        ASSERT_TRUE(MakeTestMovie(*s_folder / name, movie));
        std::unique_ptr<MovieFile> opened = OpenUnpaced(name);
        ASSERT_NE(opened, nullptr) << log.All();
        EXPECT_EQ(PlayThrough(*opened), 2);
        const int32_t waiting = opened->AudioFramesWaiting();
        EXPECT_LE(waiting, bound) << name;
        // The message about dropped sound must appear for the longer file and be absent for the
        // shorter.
        EXPECT_EQ(log.Has({"more than", "seconds of sound", name.c_str()}), size == 1) << log.All();
        std::vector<int16_t> samples(2 * 4096);
        int32_t read = 0;
        // ReadAudio gives 0 once the queue is empty, which ends the loop; the pieces of 4096 also
        // carry the reads across the end of the ring.
        for (int32_t got; (got = opened->ReadAudio(samples.data(), 4096)) > 0;)
            read += got;
        EXPECT_EQ(read, waiting);
        // Taken after the queue is emptied, so it includes the samples read as well as those
        // written.
        moved[size] = opened->AudioSamplesMoved();
        if (size == 0)
            EXPECT_NEAR(read, movie.toneSeconds * MovieFile::kAudioRate, 2048) << "all of the sound";
        else
            EXPECT_EQ(read, bound) << "the newest sound, up to the bound";
    }
    RecordProperty("samplesMoved", std::to_string(moved[0]) + " then " + std::to_string(moved[1]));
    // The short file moves about 1,984,500 samples in and as many out, 3,969,000 in all. The long
    // one moves 3,969,000 in but only the bound of 2,646,000 out, so it stays below double.
    EXPECT_LE(moved[1], 2 * moved[0]) << moved[0] << " then " << moved[1];
}

TEST_F(MovieFileTest, OpensFromMemoryAsFromTheFile)
{
    // Declared before the movie and so destroyed after it, as the movie reads from these bytes
    // while it is open.
    const std::string bytes = ScratchFolder::Read(*s_folder / "pattern.avi");
    std::unique_ptr<MovieFile> movie =
        MovieFile::OpenMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "pattern in memory");
    ASSERT_NE(movie, nullptr);
    movie->SetPaced(false);
    EXPECT_EQ(movie->FrameCount(), 15);
    EXPECT_EQ(PlayThrough(*movie), 15);
}

TEST_F(MovieFileTest, PacingHoldsTheNextFrameUntilItIsDue)
{
    // Opened directly, not through OpenUnpaced, because pacing is on by default and is what is
    // tested here.
    std::unique_ptr<MovieFile> movie = MovieFile::Open((*s_folder / "yellow.avi").c_str());
    ASSERT_NE(movie, nullptr);
    // This call also starts the clock from which the second frame's due time is measured.
    EXPECT_FALSE(movie->Wait()) << "the first frame is due at once";
    ASSERT_TRUE(movie->DoFrame());
    movie->NextFrame();
    // Holds as long as decoding the first frame takes less than that tenth of a second.
    EXPECT_TRUE(movie->Wait()) << "the second is due a tenth of a second later";
    movie->Pause(true);
    EXPECT_FALSE(movie->Wait()) << "a paused movie holds nothing back";
}

} // namespace
