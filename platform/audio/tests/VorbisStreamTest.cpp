#include "platform/audio/VorbisStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using vyk::VorbisStream;

std::vector<int16_t> Tone(int32_t frames)
{
    std::vector<int16_t> tone(static_cast<size_t>(frames));
    for (int32_t i = 0; i < frames; ++i)
        tone[size_t(i)] = int16_t(std::lrint(12000.0 * std::sin(2.0 * M_PI * 440.0 * i / 44100.0)));
    return tone;
}

std::vector<uint8_t> Encode(const std::vector<int16_t>& tone)
{
    vyk::Array<uint8_t> ogg;
    EXPECT_TRUE(vyk::EncodeVorbis(tone.data(), int32_t(tone.size()), 1, 44100, 0.4f, 7, ogg));
    return std::vector<uint8_t>(ogg.begin(), ogg.end());
}

// The whole file as the reference decoder reads it, which must find the tone's one channel at 44.1 kHz.
vyk::Array<int16_t> DecodeWhole(const std::vector<uint8_t>& ogg)
{
    vyk::Array<int16_t> samples;
    int32_t channels = 0;
    int32_t rate = 0;
    EXPECT_TRUE(vyk::DecodeVorbisFile(ogg.data(), int32_t(ogg.size()), samples, &channels, &rate));
    EXPECT_EQ(channels, 1);
    EXPECT_EQ(rate, 44100);
    return samples;
}

// Feeds the bytes in pieces and decodes every frame they hold, as floats scaled to 16 bits.
std::vector<float> DecodeInPieces(VorbisStream& stream, const std::vector<uint8_t>& bytes, size_t& fed)
{
    std::vector<float> out;
    for (;;) {
        const float* const* channels = nullptr;
        if (const int32_t pending = stream.Pending(&channels)) {
            for (int32_t i = 0; i < pending; ++i)
                out.push_back(channels[0][i] * 32768.0f);
            stream.Taken(pending);
            continue;
        }
        if (stream.DecodePacket() || stream.PageOut())
            continue;
        if (fed >= bytes.size())
            return out;
        const size_t piece = std::min<size_t>(1024, bytes.size() - fed);
        stream.Feed(bytes.data() + fed, int32_t(piece));
        fed += piece;
    }
}

TEST(VorbisStreamTest, PiecesDecodeAsTheReferenceDecoderDecodesTheWholeFileAndAFileReadAgainPlaysAgain)
{
    const std::vector<uint8_t> ogg = Encode(Tone(22050));
    const vyk::Array<int16_t> reference = DecodeWhole(ogg);
    ASSERT_GT(reference.Count(), 20000);

    VorbisStream stream;
    stream.Feed(ogg.data(), 1024);
    size_t fed = 1024;
    ASSERT_EQ(stream.BeginHeaders(), VorbisStream::kHeaderOk);
    VorbisStream::MoreHeaders more;
    while ((more = stream.ContinueHeaders()) == VorbisStream::kNeedMoreData) {
        ASSERT_LT(fed, ogg.size());
        stream.Feed(ogg.data() + fed, 1024);
        fed += 1024;
    }
    ASSERT_EQ(more, VorbisStream::kHeadersDone);
    ASSERT_TRUE(stream.StartSynthesis());
    EXPECT_EQ(stream.Channels(), 1);
    EXPECT_EQ(stream.Rate(), 44100);
    EXPECT_NE(std::string(stream.Vendor()), "");

    // The file twice in a row, as a looping stream reads it: the second pass plays the same frames.
    std::vector<uint8_t> twice = ogg;
    twice.insert(twice.end(), ogg.begin(), ogg.end());
    const std::vector<float> frames = DecodeInPieces(stream, twice, fed);
    ASSERT_GE(frames.size(), 2 * size_t(reference.Count()) - 4096);
    for (int32_t i = 0; i < reference.Count(); ++i)
        ASSERT_NEAR(frames[size_t(i)], reference[i], 1.0f) << i;
    // Past the overlap of the pass boundary the second pass is the first one again.
    const size_t second = frames.size() - size_t(reference.Count());
    int32_t far = 0;
    for (int32_t i = 4096; i < reference.Count(); ++i)
        far += std::fabs(frames[second + size_t(i)] - reference[i]) > 1.0f;
    EXPECT_LT(far, reference.Count() / 100);
}

// Decoding into a plain buffer gives the samples the growing array gets, stops at the buffer's end when
// the buffer is short, and refuses bytes that are no Vorbis file.
TEST(VorbisStreamTest, TheReferenceDecoderFillsAPlainBufferAndNeverWritesPastIt)
{
    const std::vector<uint8_t> ogg = Encode(Tone(22050));
    const vyk::Array<int16_t> whole = DecodeWhole(ogg);
    ASSERT_GT(whole.Count(), 20000);

    constexpr int16_t kGuard = 0x5A5A;
    const struct {
        int64_t capacity;
        int64_t written;
    } cases[] = {
        {whole.Count() + 4096, whole.Count()},
        {whole.Count(), whole.Count()},
        {1000, 1000},
        {1, 1},
    };
    for (const auto& c : cases) {
        std::vector<int16_t> buffer(size_t(c.capacity) + 64, kGuard);
        int32_t channels = 0;
        int32_t rate = 0;
        EXPECT_EQ(vyk::DecodeVorbisFile(ogg.data(), int32_t(ogg.size()), buffer.data(), c.capacity, &channels, &rate),
                  c.written)
            << c.capacity;
        EXPECT_EQ(channels, 1);
        EXPECT_EQ(rate, 44100);
        for (int64_t i = 0; i < c.written; ++i)
            ASSERT_EQ(buffer[size_t(i)], whole[int32_t(i)]) << c.capacity << " " << i;
        for (size_t i = size_t(c.capacity); i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], kGuard) << c.capacity << " " << i;
    }

    const std::string noise(4096, 'x');
    int16_t sample = kGuard;
    int32_t channels = 0;
    int32_t rate = 0;
    EXPECT_EQ(vyk::DecodeVorbisFile(reinterpret_cast<const uint8_t*>(noise.data()), int32_t(noise.size()), &sample, 1,
                                    &channels, &rate),
              -1);
    EXPECT_EQ(sample, kGuard);
}

TEST(VorbisStreamTest, BytesThatAreNoVorbisStreamAreToldApart)
{
    VorbisStream empty;
    EXPECT_EQ(empty.BeginHeaders(), VorbisStream::kNoPage);
    EXPECT_FALSE(empty.StartSynthesis());
    EXPECT_FALSE(empty.DecodePacket());
    const float* const* channels = nullptr;
    EXPECT_EQ(empty.Pending(&channels), 0);

    VorbisStream text;
    const std::string noise(4096, 'x');
    text.Feed(reinterpret_cast<const uint8_t*>(noise.data()), int32_t(noise.size()));
    EXPECT_EQ(text.BeginHeaders(), VorbisStream::kNoPage);

    // A first page damaged after its checksum was made is passed over, and what follows it cannot start a
    // Vorbis stream.
    std::vector<uint8_t> ogg = Encode(Tone(4410));
    ogg[40] ^= 0x55;
    VorbisStream damaged;
    damaged.Feed(ogg.data(), int32_t(ogg.size()) < 4096 ? int32_t(ogg.size()) : 4096);
    EXPECT_NE(damaged.BeginHeaders(), VorbisStream::kHeaderOk);
}

} // namespace
