/*
 * Checks that chunk files read through a small ring give the same values as from memory, and that
 * the reader neither waits for bytes that will not come nor releases bytes too early. The
 * comparisons build a file with MemChunkOutput, read it once from memory for the expected lines,
 * and run the same function over a StreamResourceInput. Two streams help: one reports whatever
 * count and state the test sets, the other watches every release on its way to a real stream. The
 * tests hand their streams to the reader and do not delete them.
 */
#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/chunk/StreamResourceInput.h"
#include "vykFile/fs/PseudoStreamIn.h"
#include "vykSys/text/String.h"

#include "tests/support/LogCapture.h"
#include "vykFile/tests/ChunkBytes.h"
#include "vykFile/tests/MemoryFiles.h"
#include "tests/support/TestText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vyk::ChunkOutput;
using vyk::DataBuffer;
using vyk::MemChunkOutput;
using vyk::PseudoStreamIn;
using vyk::ResourceInput;
using vyk::StreamIn;
using vyk::StreamResourceInput;
using vyk::String;

// Exposes the window, to check its size.
class WindowProbe : public StreamResourceInput {
public:
    using StreamResourceInput::GetWindow;
    using StreamResourceInput::StreamResourceInput;
};

// A stream whose delivered count and state the test sets; it writes nothing into the ring.
class ScriptedStream : public StreamIn {
public:
    explicit ScriptedStream(int32_t length) : m_length(length) {}
    int32_t Length() override { return m_length; }
    // Starting overwrites the state, so a test has to set its own state after the reader has
    // started the stream.
    void Start(void*, int32_t) override { state = kReading; }
    int32_t Poll() override
    {
        ++polls;
        return delivered;
    }
    int32_t State() override { return state; }
    void SetConsumed(int32_t bytes) override { consumed = bytes; }
    void Stop() override {}

    int32_t delivered = 0;
    int32_t state = kCreated;
    int32_t consumed = 0;
    int polls = 0;

private:
    int32_t m_length;
};

// Passes everything to a stream and notes whether it was ever told to release bytes it had not delivered.
class CheckedStream : public StreamIn {
public:
    explicit CheckedStream(StreamIn* stream) : m_stream(stream) {}
    ~CheckedStream() override { delete m_stream; }
    int32_t Length() override { return m_stream->Length(); }
    void Start(void* ring, int32_t size) override { m_stream->Start(ring, size); }
    // The total is kept for SetConsumed to compare with. It starts at 0, so releasing anything
    // before the first poll is noticed as well.
    int32_t Poll() override { return m_delivered = m_stream->Poll(); }
    int32_t State() override { return m_stream->State(); }
    void SetConsumed(int32_t bytes) override
    {
        // Both numbers are totals since the start, and releasing exactly what was delivered is
        // allowed. The flag is only ever set, so one early release remains visible at the end of
        // the test.
        releasedUndelivered |= bytes > m_delivered;
        m_stream->SetConsumed(bytes);
    }
    void Stop() override { m_stream->Stop(); }

    bool releasedUndelivered = false;

private:
    StreamIn* m_stream;
    int32_t m_delivered = 0;
};

// A chunk file of many small records, one of them far larger than a 4096-byte ring.
std::string RecordFile()
{
    MemChunkOutput out(ChunkOutput::kBinary, 1024, vyk::AllocKind::VykFile);
    out.BeginChunk("vykfile", 1);
    for (int i = 0; i < 300; ++i) {
        out.BeginChunk("record", uint32_t(i));
        // Fields of 1, 4 and 2 bytes and a string whose length grows with the number of digits
        // keep shifting the records, so that values fall across window edges at many places.
        out.WriteUInt8(uint8_t(i)).WriteInt32(i * 1000).WriteInt16(int16_t(-i));
        std::string name = "record number " + std::to_string(i);
        out.WriteCString(name.c_str()).WriteFloat(float(i) * 0.5f);
        if (i == 150) {
            // 5000 integers are 20000 bytes, nearly five rings of 4096. The chunk comes after the
            // record's own fields, so a reader can leave the record without touching it.
            out.BeginChunk("big", 0);
            for (int j = 0; j < 5000; ++j)
                out.WriteInt32(j);
            out.EndChunk();
        }
        out.EndChunk();
    }
    out.EndChunk();
    return BytesOf(out);
}

// Reads the record file, skipping the big chunk, into one line per record.
std::vector<std::string> ReadRecords(ResourceInput& in)
{
    std::vector<std::string> lines;
    EXPECT_TRUE(in.EnterNextChunk());
    vyk::ChunkHeader header;
    while (in.ReadHeader(header)) {
        in.EnterChunkHeader(header);
        String name;
        int value = in.ReadUInt8();
        value += in.ReadInt32() + in.ReadInt16();
        in.ReadString(name);
        float f = in.ReadFloat();
        lines.push_back(std::string(name.CText()) + " " + std::to_string(value) + " " + std::to_string(f));
        // Leaving a record passes over whatever is unread in it. For record 150 that is the whole
        // big chunk, which the ring cannot hold at one time.
        in.LeaveChunk();
    }
    in.LeaveChunk();
    return lines;
}

TEST(StreamResourceInputTest, RingIsAPowerOfTwoOfAtLeast4096Bytes)
{
    // Sizes below 4096 are raised to it, powers of two are kept, and the rest go up to the next
    // power: 4097 and 5000 both give 8192.
    const uint32_t cases[][2] = {{0, 4096}, {4096, 4096}, {4097, 8192}, {5000, 8192}, {65536, 65536}};
    for (const auto& c : cases)
        EXPECT_EQ(StreamResourceInput::RingSizeFor(c[0]), c[1]) << c[0];
    LogCapture log;
    std::vector<uint8_t> ring(6000);
    // 6000 is not a power of two, so the size given by the caller is reported in the log and the
    // ring size becomes 8192, as RingSizeFor would answer.
    StreamResourceInput tooOdd(new ScriptedStream(0), ring.data(), 6000);
    EXPECT_EQ(tooOdd.RingSize(), 8192u);
    EXPECT_TRUE(log.Has({"StreamResourceInput::StreamResourceInput", "6000 bytes"}));
}

TEST(StreamResourceInputTest, ReadsThroughASmallRingAsFromMemory)
{
    std::string file = RecordFile();
    // Without at least four rings of data the test would hardly show whether reading goes on
    // correctly after the ring wraps.
    ASSERT_GT(file.size(), 4 * 4096u);
    vyk::MemResourceInput memory(file.data(), int32_t(file.size()));
    std::vector<std::string> expected = ReadRecords(memory);
    ASSERT_EQ(expected.size(), 300u);

    auto* source = new MemoryFile(&file);
    // Reads of at most 1000 bytes end at places that do not match the ring or its windows, so
    // values are often only partly delivered.
    source->largestRead = 1000;
    StreamResourceInput in(new PseudoStreamIn(source), 100);
    EXPECT_EQ(in.RingSize(), 4096u);
    EXPECT_EQ(ReadRecords(in), expected);
    EXPECT_FALSE(in.Failed());
    // The position covers the skipped chunk too, so it ends at the size of the file.
    EXPECT_EQ(in.Position(), file.size());
}

TEST(StreamResourceInputTest, WindowIsAnEighthOfTheRingAtMost)
{
    std::string file = RecordFile();
    WindowProbe in(new PseudoStreamIn(new MemoryFile(&file)), 8192);
    const uint8_t* start = nullptr;
    EXPECT_EQ(in.GetWindow(&start), 1024);
    // The length 8 is passed so that the terminator of the name takes part in the comparison.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(start), 8), std::string("vykfile\0", 8));
}

TEST(StreamResourceInputTest, ChunkDataIsCopiedOutOfTheRing)
{
    std::string file = RecordFile();
    StreamResourceInput in(new PseudoStreamIn(new MemoryFile(&file)), 4096);
    ASSERT_TRUE(in.EnterNextChunk());
    in.Skip(100);
    DataBuffer rest = in.ReadChunkData();
    // The chunk header takes 16 bytes and 100 were skipped, so the data starts at byte 116. What
    // is left is larger than the ring, so it has to be gathered piece by piece into memory of its
    // own.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rest.Data()), rest.Size()), file.substr(116));
    EXPECT_EQ(in.LeaveChunk(), 0);
    EXPECT_FALSE(in.Failed());
}

// Records of a value, a data chunk of 1 to 700 bytes and a value after it. Through a 4096-byte ring the
// windows hold 512 bytes: some data chunks lie inside a window, some end exactly at its end, some reach
// past it or are larger than any window.
std::string DataRecordFile()
{
    MemChunkOutput out(ChunkOutput::kBinary, 1024, vyk::AllocKind::VykFile);
    out.BeginChunk("vykfile", 1);
    for (int i = 0; i < 200; ++i) {
        out.BeginChunk("record", 0);
        out.WriteInt32(i);
        out.BeginChunk("data", 0);
        // The remainder is taken before the 1 is added, so sizes run from 1 to 700: record 18 has
        // 667 bytes and record 19 has 4. The letter changes with each record, so data taken from a
        // neighbour would show.
        std::string data(size_t(1 + i * 37 % 700), char('a' + i % 26));
        out.WriteBytes(data.data(), int32_t(data.size()));
        out.EndChunk();
        // This value tells whether reading the data left the reader exactly at its end; one byte
        // too many or too few would garble it.
        out.WriteInt32(-i);
        out.EndChunk();
    }
    out.EndChunk();
    return BytesOf(out);
}

// One line per record: its values and its data.
std::vector<std::string> ReadDataRecords(ResourceInput& in)
{
    std::vector<std::string> lines;
    EXPECT_TRUE(in.EnterNextChunk());
    vyk::ChunkHeader header;
    while (in.ReadHeader(header)) {
        in.EnterChunkHeader(header);
        std::string line = std::to_string(in.ReadInt32());
        EXPECT_TRUE(in.EnterNextChunk());
        DataBuffer data = in.ReadChunkData();
        line += Cat(" ", std::string_view(reinterpret_cast<const char*>(data.Data()), data.Size()));
        in.LeaveChunk();
        line += Cat(" ", in.ReadInt32());
        lines.push_back(line);
        in.LeaveChunk();
    }
    in.LeaveChunk();
    return lines;
}

TEST(StreamResourceInputTest, ChunkDataInsideAndAcrossWindowsReadsAsFromMemory)
{
    std::string file = DataRecordFile();
    vyk::MemResourceInput memory(file.data(), int32_t(file.size()));
    std::vector<std::string> expected = ReadDataRecords(memory);
    ASSERT_EQ(expected.size(), 200u);
    EXPECT_FALSE(memory.Failed());

    // INT32_MAX leaves reads unlimited, while 1000 and 333 make the delivered bytes end in the
    // middle of windows and data chunks.
    for (int32_t largestRead : {INT32_MAX, 1000, 333}) {
        SCOPED_TRACE(largestRead);
        auto* source = new MemoryFile(&file);
        source->largestRead = largestRead;
        // The pointer is kept to look at the flag later. That works because the reader holding the
        // stream lives until the end of the loop body.
        auto* stream = new CheckedStream(new PseudoStreamIn(source));
        StreamResourceInput in(stream, 4096);
        EXPECT_EQ(ReadDataRecords(in), expected);
        EXPECT_FALSE(in.Failed());
        EXPECT_EQ(in.Position(), file.size());
        EXPECT_FALSE(stream->releasedUndelivered);
    }
}

TEST(StreamResourceInputTest, StreamThatStopsShortEndsTheChunksInsteadOfTheWait)
{
    std::string file = RecordFile();
    std::string cut = file.substr(0, 3000);
    auto* source = new MemoryFile(&cut);
    // The stream announces the full size but only 3000 bytes come. BytesLeft first trusts the
    // chunk header; the read then gets 3000 - 16 = 2984 bytes, and from there on the chunk counts
    // as ended and reads give 0.
    source->reportedSize = int32_t(file.size());
    StreamResourceInput in(new PseudoStreamIn(source), 4096);
    ASSERT_TRUE(in.EnterNextChunk());
    EXPECT_EQ(in.BytesLeft(), file.size() - 16);
    std::vector<uint8_t> all(file.size());
    EXPECT_EQ(in.Read(all.data(), uint32_t(file.size())), 3000u - 16u);
    EXPECT_TRUE(in.Failed());
    EXPECT_EQ(in.BytesLeft(), 0u);
    EXPECT_EQ(in.LeaveChunk(), 0);
    EXPECT_EQ(in.ReadInt32(), 0);

    auto* silent = new ScriptedStream(100);
    StreamResourceInput nothing(silent, 4096);
    // A stream that has finished without delivering anything must make the reader give up at the
    // first header instead of polling on.
    silent->state = StreamIn::kFinished;
    EXPECT_FALSE(nothing.EnterNextChunk());
    EXPECT_EQ(nothing.ReadUInt8(), 0);
}

TEST(StreamResourceInputTest, FullRingCountsEveryByteAsAvailable)
{
    auto* stream = new ScriptedStream(100000);
    StreamResourceInput in(stream, 4096);
    stream->delivered = 3000;
    EXPECT_EQ(in.GetAvailable(), 3000);
    // A full ring gets no more bytes until some are released, so waiting for a larger count would
    // never end. The reader therefore counts the whole length as available and goes on.
    stream->state = StreamIn::kRingFull;
    EXPECT_EQ(in.GetAvailable(), 100000);
}

TEST(StreamResourceInputTest, SkippingPastUndeliveredBytesNeverReleasesThemEarly)
{
    std::string file(100000, '\0');
    for (size_t i = 0; i < file.size(); ++i)
        file[i] = char(i % 251);
    auto* stream = new CheckedStream(new PseudoStreamIn(new MemoryFile(&file)));
    StreamResourceInput in(stream, 4096);
    // 50000 bytes are more than twelve rings, so the skip has to release them in steps as they
    // arrive. Releasing the whole distance at once would run ahead of the stream and set the flag.
    EXPECT_EQ(in.Skip(50000), 50000u);
    EXPECT_EQ(in.ReadUInt8(), 50000 % 251);
    EXPECT_EQ(in.Skip(30001), 30001u);
    // The position is now 50000 + 1 + 30001 = 80002. The low byte comes first: 184, then 185 in
    // the high byte.
    EXPECT_EQ(in.ReadUInt16(), (80002 % 251) | (80003 % 251) << 8);
    EXPECT_FALSE(stream->releasedUndelivered);
    EXPECT_FALSE(in.Failed());
}

} // namespace
