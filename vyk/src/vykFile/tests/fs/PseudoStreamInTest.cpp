/*
 * Checks that a stream fed from a file puts the right bytes into a ring, keeps to its rate and
 * comes to an end. The tests play the reader: Start hands over the ring, Poll returns the total
 * delivered since then, and SetConsumed takes the total released, so the ring holds the difference
 * of the two. Where a rate matters, a manual clock makes time pass only when the test says so.
 */
#include "vykFile/fs/PseudoStreamIn.h"
#include "vykSys/time/Timer.h"

#include "vykFile/tests/MemoryFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using vyk::PseudoStreamIn;
using vyk::StreamIn;

// i * 7 alone repeats every 256 bytes, so bytes one ring length (4096) apart would be equal.
// Adding i / 251 shifts them by 16 or 17, which lets the tests tell old ring contents from new.
std::string Pattern(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = char(i * 7 + i / 251);
    return bytes;
}

class PseudoStreamInTest : public testing::Test {
protected:
    // A stream over the bytes; file tunes the file before the stream takes it.
    PseudoStreamIn* Stream(const std::function<void(MemoryFile&)>& tune = nullptr)
    {
        auto* file = new MemoryFile(&bytes);
        if (tune)
            tune(*file);
        // The previous stream is destroyed here, so a pointer from an earlier call is no longer
        // valid.
        stream.reset(new PseudoStreamIn(file));
        return stream.get();
    }

    // The stream is declared after the bytes and the ring it works on, so it is destroyed before
    // them.
    std::string bytes = Pattern(10000);
    std::vector<uint8_t> ring = std::vector<uint8_t>(4096);
    std::unique_ptr<PseudoStreamIn> stream;
};

TEST_F(PseudoStreamInTest, WithoutRateFillsWhateverTheRingHasFree)
{
    PseudoStreamIn* s = Stream();
    EXPECT_EQ(s->State(), StreamIn::kCreated);
    EXPECT_EQ(s->Length(), 10000);
    s->Start(ring.data(), 4096);
    EXPECT_EQ(s->Poll(), 4096);
    EXPECT_EQ(s->State(), StreamIn::kRingFull);
    // 1000 free bytes are not enough for the stream to read on. With 3000 the state changes at
    // once, before the next poll, which then delivers 4096 + 3000 = 7096.
    s->SetConsumed(1000);
    EXPECT_EQ(s->Poll(), 4096);
    EXPECT_EQ(s->State(), StreamIn::kRingFull);
    s->SetConsumed(3000);
    EXPECT_EQ(s->State(), StreamIn::kReading);
    EXPECT_EQ(s->Poll(), 7096);
    // Byte n lands at ring offset n mod 4096: 4096 .. 7095 overwrote the start of the ring.
    EXPECT_TRUE(std::string(ring.begin(), ring.begin() + 3000) == bytes.substr(4096, 3000));
    EXPECT_TRUE(std::string(ring.begin() + 3000, ring.end()) == bytes.substr(3000, 1096));
    s->SetConsumed(7096);
    EXPECT_EQ(s->Poll(), 10000);
    EXPECT_EQ(s->State(), StreamIn::kFinished);
}

TEST_F(PseudoStreamInTest, WithRateDeliversNoMoreThanTheTimeAllows)
{
    vyk::ManualClock clock;
    vyk::ScopedClock scoped(clock);
    PseudoStreamIn* s = Stream();
    s->SetRate(1000.0f);
    s->Start(ring.data(), 4096);
    EXPECT_EQ(s->Poll(), 0);
    clock.Advance(500000);
    EXPECT_EQ(s->Poll(), 500);
    // Polls faster than a byte's time still add up.
    for (int i = 0; i < 4; ++i) {
        clock.Advance(500);
        s->Poll();
    }
    EXPECT_EQ(s->Poll(), 502);
    // Time spent with a full ring is not saved up.
    clock.Advance(10000000);
    EXPECT_EQ(s->Poll(), 4096);
    // The ring is empty again but the clock has not moved, so nothing arrives, although the ten
    // seconds before would have paid for 10000 bytes. One more second brings 1000.
    s->SetConsumed(4096);
    EXPECT_EQ(s->Poll(), 4096);
    clock.Advance(1000000);
    EXPECT_EQ(s->Poll(), 5096);
}

TEST_F(PseudoStreamInTest, RateIsSetOnlyBeforeStartAndAboveZero)
{
    PseudoStreamIn* s = Stream();
    s->SetRate(0.0f);
    s->SetRate(-5.0f);
    s->Start(ring.data(), 4096);
    s->SetRate(1.0f);
    // A full ring at once shows that none of the three rates was taken: zero and below are
    // ignored, and so is a rate set after Start.
    EXPECT_EQ(s->Poll(), 4096);
}

TEST_F(PseudoStreamInTest, FileThatEndsBeforeItsSizeFinishesTheStreamShort)
{
    struct Case {
        const char* name;
        int32_t reportedSize;
    };
    for (const Case& c : {Case{"file shorter than it says", 20000}, Case{"empty file that says otherwise", 100}}) {
        std::string kept = bytes;
        if (c.reportedSize == 100)
            bytes.clear();
        PseudoStreamIn* s = Stream([&](MemoryFile& file) { file.reportedSize = c.reportedSize; });
        s->Start(ring.data(), 4096);
        int32_t released = 0;
        // The limit on polls turns a stream that never finishes into a failed check instead of a
        // test that hangs.
        for (int polls = 0; polls < 100 && s->State() != StreamIn::kFinished; ++polls) {
            released = s->Poll();
            s->SetConsumed(released);
        }
        EXPECT_EQ(s->State(), StreamIn::kFinished) << c.name;
        EXPECT_EQ(released, int32_t(bytes.size())) << c.name;
        EXPECT_LT(released, s->Length()) << c.name;
        bytes = kept;
    }
}

} // namespace
