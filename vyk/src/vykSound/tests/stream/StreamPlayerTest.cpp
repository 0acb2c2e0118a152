/*
 * Checks the stream player against a reference decoder, with files that the tests encode
 * themselves and keep in memory. A test stores a file, creates a stream from its resolved path,
 * plays it, and then steps the manager and the mixer in turn. The left channel of the rendered
 * blocks gathers in one buffer, which is compared with the decoded frames sample by sample.
 * Further tests cover refused files, the limit on open streams and a voice that has passed to
 * another owner.
 */
#include "vykSound/stream/StreamPlayer.h"

#include "vykSound/backend/Snd.h"
#include "vykSound/tests/SoundFixture.h"
#include "vykSound/tests/stream/StreamFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace streamfiles;

// The stream player of a sound manager over memory files, rendering offline: each step is one frame of the
// manager and one mixed block.
class StreamPlayerTest : public SoundFixture {
protected:
    // Returns the resolved path because SNDSTRM_Create is given that and not the resource name.
    // Storing under a name already used replaces the earlier bytes.
    std::string Put(const char* name, const std::string& bytes)
    {
        File(vyk::kResourceAudioStream, name) = bytes;
        return vyk::ResourceManager::Instance()
            ->ResolvePath(vyk::kResourceAudioStream, vyk::String::FromText(name))
            .CText();
    }

    // One frame, one block; the block's left channel is kept.
    void Step()
    {
        // 23220 microseconds is about 1024 frames at 44100 Hz, so the manager's time and the
        // rendered sound advance together.
        Frames(1, 23220);
        std::vector<int16_t> block(2 * kBlock);
        // A failed assert here leaves only Step; the calling test runs on.
        ASSERT_TRUE(SND_GetMixer()->RenderBlocks(block.data(), 1));
        for (int32_t i = 0; i < kBlock; ++i)
            left.push_back(block[size_t(2 * i)]);
    }
    // Steps until the stream no longer plays (at most the given number).
    int32_t PlayOut(SndStream* stream, int32_t most)
    {
        int32_t steps = 0;
        // The limit keeps a stream that never ends from hanging the test. A result below most
        // means that the stream ended by itself.
        while (SNDSTRM_IsPlaying(stream) && steps < most) {
            Step();
            ++steps;
        }
        return steps;
    }
    // Gives -1 when nothing but zeros follows, or when from lies past the end, so the tests also
    // use it to prove silence up to the end of the buffer.
    static int32_t FirstSound(const std::vector<int16_t>& samples, int32_t from = 0, int32_t step = 1)
    {
        for (size_t i = size_t(from); i < samples.size(); i += size_t(step))
            if (samples[i] != 0)
                return int32_t(i);
        return -1;
    }

    // Grows over all Steps of a test, so it has to be cleared before a second stream is measured
    // in the same test.
    std::vector<int16_t> left;
};

TEST(StreamSampleTest, FloatsBecomeSixteenBitsByTheRoundingRule)
{
    // Full scale and beyond is held at 32766, so 1.0 comes out one lower than 0.99999. NaN has to
    // be caught before the conversion, since turning it into an integer is undefined in C++; it
    // becomes silence.
    const struct {
        float in;
        int16_t out;
    } cases[] = {{0.99999f, 32767}, {1.0f, 32766}, {1.5f, 32766},   {-0.5f, -16384},
                 {-1.0f, -32766},   {0.0f, 0},     {0.25f, 8192},   {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const auto& c : cases)
        EXPECT_EQ(SNDSTRM_FloatToShort(c.in), c.out) << c.in;
}

TEST_F(StreamPlayerTest, AMonoFilePlaysItsFramesAsDecodedInEitherHeaderLayoutThenEnds)
{
    const std::vector<int16_t> tone = Tone(44100, 1, 441.0);
    const std::string ogg = Ogg(tone, 1);
    const std::vector<int16_t> reference = Reference(ogg);
    // The comparison below indexes the reference with the tone's positions, so the decoder must
    // give at least as many frames. It may give more, which is why the end of playback is checked
    // against the header's count.
    ASSERT_GE(reference.size(), tone.size());
    for (bool old : {false, true}) {
        SCOPED_TRACE(old ? "old layout" : "current layout");
        // The start is found by the first nonzero sample, so sound left from the first layout's
        // pass would be mistaken for this one.
        left.clear();
        const std::string path = Put("vo/tone", old ? OldStreamFile(ogg, 44100, 1) : StreamFile(ogg, 44100, 1));
        SndStream* stream = SNDSTRM_Create(path.c_str(), this, false, nullptr, nullptr);
        ASSERT_NE(stream, nullptr);
        SNDSTRM_Play(stream);
        // Without a voice yet a pause only says so: the stream still starts.
        SNDSTRM_Pause(stream);
        EXPECT_TRUE(SNDSTRM_IsCueing(stream) || SNDSTRM_IsPlaying(stream));
        // One second of sound is about 44 blocks, so 100 steps leave ample room for the start.
        const int32_t steps = PlayOut(stream, 100);
        EXPECT_LT(steps, 100) << "the stream never ended";
        EXPECT_EQ(SNDSTRM_GetRate(stream), 44100);

        // The output is the decoded file, the first 44100 frames of it, then silence.
        const int32_t start = FirstSound(left) - FirstSound(reference);
        // The start is where the output first sounds less where the reference first sounds, which
        // cancels zeros at the head of the decoded file. An output that is silent throughout gives
        // -1 and a negative start, and stops here before it is used as an index.
        ASSERT_GE(start, 0);
        ASSERT_LE(size_t(start) + tone.size(), left.size());
        int32_t worst = 0;
        double error = 0.0;
        double power = 0.0;
        // Two measures are taken: the largest difference from the reference decoder, which must be
        // nearly exact, and the error energy against the source tone, which is looser because
        // Vorbis is lossy.
        for (size_t i = 0; i < tone.size(); ++i) {
            worst = std::max(worst, std::abs(left[size_t(start) + i] - reference[i]));
            error += std::pow(double(left[size_t(start) + i]) - tone[i], 2.0);
            power += std::pow(double(tone[i]), 2.0);
        }
        EXPECT_LE(worst, 1) << "differs from the reference decoder";
        EXPECT_LT(error / power, 0.01) << "too far from the source tone";
        EXPECT_EQ(FirstSound(left, start + int32_t(tone.size())), -1) << "more than 88200 bytes played";
        SNDSTRM_Close(stream);
    }
}

TEST_F(StreamPlayerTest, ALoopingStereoFileAddsAPassEachTimeItIsReadAgainAndNeverEnds)
{
    // Half a second at 44100 Hz. A stereo frame of 16-bit samples takes 4 bytes, so one pass is
    // 88200 bytes and the two passes expected below are 176400. At 300 Hz the left channel makes
    // 150 whole cycles, so the tone itself has no jump at the loop point.
    constexpr int32_t kFrames = 22050;
    const std::string path = Put("amb/loop", StreamFile(Ogg(Tone(kFrames, 2, 300.0), 2), kFrames, 2, 44100, true));
    SndStream* stream = SNDSTRM_Create(path.c_str(), this, false, nullptr, nullptr);
    ASSERT_NE(stream, nullptr);
    SNDSTRM_Play(stream);
    Frames(1, 1000);
    // The whole file came with the first read, so its second pass is asked for at once.
    EXPECT_EQ(SNDSTRM_GetBytesToPlay(stream), 2 * 4 * kFrames);
    // 120 blocks of 1024 frames are 122880 frames, or more than five passes of the file.
    EXPECT_EQ(PlayOut(stream, 120), 120);
    EXPECT_TRUE(SNDSTRM_IsPlaying(stream));
    // Three seconds of a half-second file: sound all along once it has started, the loop points included.
    const int32_t first = FirstSound(left);
    ASSERT_GE(first, 0);
    int32_t silentRun = 0;
    int32_t longest = 0;
    for (size_t i = size_t(first); i < left.size(); ++i) {
        // Counts zeros in a row. A sine touches zero for a sample at most here, so a longer run
        // would be a gap in the playback.
        silentRun = left[i] == 0 ? silentRun + 1 : 0;
        longest = std::max(longest, silentRun);
    }
    EXPECT_LT(longest, 8);
    EXPECT_GT(SNDSTRM_GetBytesToPlay(stream), 0);
    SNDSTRM_Close(stream);
}

TEST_F(StreamPlayerTest, AStarvedStreamPlaysSilenceAndCatchesUpInTime)
{
    // Pieces of 8 KB, each a few seconds of this tone, that take longer than that to come.
    files.backEnd->audioPace = {120, 8192};
    const std::vector<int16_t> tone = Tone(10 * 44100, 1, 441.0, 0.5);
    const std::string ogg = Ogg(tone, 1);
    const std::vector<int16_t> reference = Reference(ogg);
    const std::string path = Put("vo/slow", StreamFile(ogg, int32_t(tone.size()), 1));
    SndStream* stream = SNDSTRM_Create(path.c_str(), this, false, nullptr, nullptr);
    ASSERT_NE(stream, nullptr);
    SNDSTRM_Play(stream);
    EXPECT_LT(PlayOut(stream, 1000), 1000);

    // The voice starts with a block; every frame after it is either silence (starved) or the decoded frame
    // of its own time: nothing plays late.
    int32_t start = 0;
    int32_t matching = 0;
    // Tries each block boundary as the start and keeps the one with the most exact matches. The
    // bound also keeps the later reads of left inside the buffer.
    for (int32_t candidate = 0; candidate + int32_t(tone.size()) <= int32_t(left.size()); candidate += kBlock) {
        int32_t count = 0;
        // The tone repeats every 100 frames, and 97 shares no factor with 100, so the probes go
        // through all phases of the wave instead of hitting the same few.
        for (size_t i = 0; i < tone.size(); i += 97)
            count += left[size_t(candidate) + i] == reference[i];
        if (count > matching) {
            matching = count;
            start = candidate;
        }
    }
    int32_t silent = 0;
    matching = 0;
    for (size_t i = 0; i < tone.size(); ++i) {
        const int16_t heard = left[size_t(start) + i];
        const bool same = std::abs(heard - reference[i]) <= 1;
        matching += same;
        // A zero within one of the reference counts as matching and not as silence, so no frame is
        // counted twice.
        silent += heard == 0 && !same;
    }
    EXPECT_GT(silent, 4 * kBlock) << "the reader never starved the stream";
    EXPECT_GT(matching, int32_t(tone.size()) / 2) << "the stream did not catch up";
    // A frame played late would be neither silent nor equal to the reference at its position, and
    // the sum would fall short.
    EXPECT_EQ(matching + silent, int32_t(tone.size()));
    EXPECT_EQ(FirstSound(left, start + int32_t(tone.size())), -1);
    SNDSTRM_Close(stream);
}

TEST_F(StreamPlayerTest, FilesThatCannotPlayAreRefusedWithAMessageNamingThem)
{
    const std::string ogg = Ogg(Tone(4410, 1, 441.0), 1);
    struct Case {
        const char* what;
        int32_t at;
        int32_t value;
    };
    // Each case overwrites one header word of an otherwise playable file; at is the byte offset
    // that StreamFile uses for the same word.
    const Case cases[] = {
        {"audio size past the file", 24, 1 << 20}, {"negative audio size", 24, -5}, {"rate of 0", 4, 0},
        {"channel code 2", 16, 2},                  {"negative sample count", 12, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = StreamFile(ogg, 4410, 1);
        PutWord(bytes, c.at, c.value);
        if (c.at == 24)
            PutWord(bytes, 28, 1);
        const std::string path = Put("bad/header", bytes);
        LogCapture log;
        SndStream* stream = SNDSTRM_Create(path.c_str(), this, false, nullptr, nullptr);
        // The header's content does not stop the creation. The refusal shows only after Play and a
        // step, as a stream that is not playing and a logged message.
        ASSERT_NE(stream, nullptr);
        SNDSTRM_Play(stream);
        Step();
        EXPECT_FALSE(SNDSTRM_IsPlaying(stream));
        EXPECT_TRUE(log.Has({"SNDSTRM", path.c_str()})) << log.All();
        SNDSTRM_Close(stream);
    }

    LogCapture log;
    // One byte short of the 2048-byte header. Here the creation itself fails, so there is no
    // stream to close.
    const std::string shortPath = Put("bad/short", std::string(2047, '\0'));
    EXPECT_EQ(SNDSTRM_Create(shortPath.c_str(), this, false, nullptr, nullptr), nullptr);
    EXPECT_TRUE(log.Has({"SNDSTRM_Create", shortPath.c_str(), "2047"})) << log.All();
    EXPECT_EQ(SNDSTRM_Create("missing/file.str", this, false, nullptr, nullptr), nullptr);
}

TEST_F(StreamPlayerTest, EightStreamsAtMostAndARecordClosedIsFreeAgain)
{
    const std::string path = Put("vo/short", StreamFile(Ogg(Tone(4410, 1, 441.0), 1), 4410, 1));
    std::vector<SndStream*> streams;
    for (int32_t i = 0; i < kSndStreams; ++i)
        streams.push_back(SNDSTRM_Create(path.c_str(), this, false, nullptr, nullptr));
    for (SndStream* stream : streams)
        EXPECT_NE(stream, nullptr);
    EXPECT_EQ(SNDSTRM_Create(path.c_str(), this, false, nullptr, nullptr), nullptr);
    SNDSTRM_Close(streams[3]);
    SndStream* again = SNDSTRM_Create(path.c_str(), this, false, nullptr, nullptr);
    // The freed record is handed out again at the same address, so streams[3] is valid once more
    // and the loop below closes each of the eight exactly once.
    EXPECT_EQ(again, streams[3]);
    for (SndStream* stream : streams)
        SNDSTRM_Close(stream);
}

struct HeardVoices {
    std::vector<int32_t> started;
    std::vector<int32_t> released;
};
// The callbacks below capture nothing, so they can only record in a global; the test empties it
// first.
HeardVoices g_heardVoices;

TEST_F(StreamPlayerTest, AVoiceTheBackEndTookBackIsLeftToItsNewOwner)
{
    g_heardVoices = HeardVoices();
    const std::string path = Put("vo/short", StreamFile(Ogg(Tone(4410, 1, 441.0), 1), 4410, 1));
    SndStream* stream = SNDSTRM_Create(
        path.c_str(), this, false, [](SndStream*, int32_t voice) { g_heardVoices.started.push_back(voice); },
        [](SndStream*, int32_t voice) { g_heardVoices.released.push_back(voice); });
    SNDSTRM_Play(stream);
    // Until the voice's channel has ended by itself and the back end has released the voice.
    int32_t voice = -1;
    // Stops in the gap between the end of the voice's sound and the player's next frame. The file
    // lasts about 4.3 blocks, well within 40 steps.
    for (int32_t i = 0; i < 40 && g_heardVoices.released.empty(); ++i) {
        Step();
        voice = g_heardVoices.started.empty() ? voice : g_heardVoices.started[0];
        if (voice >= 0 && !SND_IsPlaying(voice))
            break;
    }
    ASSERT_EQ(g_heardVoices.started.size(), 1u);
    ASSERT_FALSE(SND_IsPlaying(voice));
    // Someone else plays on the same voice before the stream player hears of it.
    const std::vector<int16_t> data(20000, 1000);
    SndSample* sample = SND_UploadSample(data.data(), int32_t(data.size() * 2), 0, 0);
    const int32_t other = SND_AllocVoice(-1, 10, nullptr);
    // The rest proves something only if the back end hands out the very voice the stream used.
    ASSERT_EQ(other, voice);
    SND_SetVoiceSample(other, sample);
    SND_SetFrequency(other, 22050.0f);
    SND_Start(other);
    // In this frame the player finds out about its lost voice. It has to report the release once
    // and end the stream without touching the new sound.
    Frames(1, 1000);
    EXPECT_TRUE(SND_IsPlaying(other)) << "the stream stopped a voice that is no longer its own";
    EXPECT_EQ(g_heardVoices.released, std::vector<int32_t>{voice});
    EXPECT_FALSE(SNDSTRM_IsPlaying(stream));
    // The voice goes before the sample it plays from.
    SND_ReleaseVoice(other);
    SND_FreeSample(sample);
    SNDSTRM_Close(stream);
}

} // namespace
