/*
 * Checks that chunked binary data reads back exactly as written, and that damaged or truncated
 * data never leads a read outside its chunk. Input comes either from the chunk writer or from
 * hand-laid bytes: a 16-byte header with an 8-byte id, the size including the header and the
 * version, then the payload. A read aligns the cursor to the value's width, stops at the end of
 * the innermost open chunk and sets a lasting failed flag when a number does not fit. Entering and
 * leaving chunks moves that limit, so the tests follow position, bytes left and depth along with
 * the values.
 */
#include "vykFile/chunk/MemChunkOutput.h"

#include "tests/support/SymbolScope.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/chunk/ResourceInput.h"
#include "vykFile/chunk/ResourceOutput.h"
#include "vykFile/chunk/SymbolTable.h"
#include "vykSys/math/Box.h"
#include "vykSys/math/Vec4.h"
#include "vykSys/text/String.h"
#include "vykSys/text/Symbol.h"
#include "vykSys/text/WString.h"

#include "vykFile/tests/ChunkBytes.h"

#include <gtest/gtest.h>

#include <bit>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using vyk::ChunkHeader;
using vyk::DataBuffer;
using vyk::MemResourceInput;
using vyk::String;
using vyk::Symbol;
using vyk::SymbolTable;

// Callers pass temporary vectors that die at the end of the statement and go on reading from the
// result, so this relies on the input keeping its own copy of the bytes.
MemResourceInput InputOf(const std::vector<uint8_t>& bytes)
{
    return MemResourceInput(bytes.data(), static_cast<int32_t>(bytes.size()));
}

using ResourceInputTest = SymbolFixture;

TEST_F(ResourceInputTest, EveryTypedValueReadsBackAsWritten)
{
    SymbolTable table;
    Symbol door = Symbol::FromText("door");
    Symbol lamp = Symbol::FromText("lamp");
    WString wide;
    // Five units but four characters: the last two are a surrogate pair, so the length must be
    // counted in units.
    const char16_t units[] = {u'K', 0x00E9, 0x20AC, 0xD83D, 0xDE00};
    wide.Assign(units, 5);
    vyk::Vec3 vec3{1.5f, -2.0f, FLT_MAX};
    // The negative zero compares equal to zero, which is why its sign bit is checked separately
    // after reading.
    vyk::Vec4 vec4{0.25f, -0.0f, FLT_MIN, 3.0f};
    vyk::Box box{{-1.0f, -2.0f, -3.0f}, {4.0f, 5.0f, 6.0f}};

    auto target = NewOutput();
    vyk::ResourceOutput out(&target, &table);
    out.BeginChunk("values", 3);
    out.WriteChar(-7).WriteUInt8(250).WriteBool(true).WriteBool(false);
    out.WriteInt16(-32768).WriteUInt16(65535).WriteInt32(INT32_MIN).WriteUInt32(0xFEDCBA98u);
    out.WriteFloat(-1.25e-3f).WriteFloat(std::nanf("")).WriteCString("plain").WriteString(String());
    out.WriteString(String::FromText("text")).WriteWString(wide).WriteWString(WString());
    out.WriteVec3(vec3).WriteVec4(vec4).WriteBox(box);
    out.WriteSymbol(lamp).WriteSymbol(door).WriteSymbol(lamp).WriteSymbol(Symbol());
    // The block stores its byte count in front of its content, and the first EndChunk below closes
    // the block, the second the chunk. One byte is written and three are padding, so the count
    // reads back as 4.
    out.BeginSizedBlock();
    out.WriteUInt8(42);
    out.EndChunk();
    out.EndChunk();
    // Lamp, door and the empty symbol each take a position; the second lamp reuses the first
    // one's.
    EXPECT_EQ(table.Count(), 3);

    MemResourceInput in(target.Written());
    // Symbols are stored as positions in the table, so the input needs the same table to turn them
    // back into names.
    in.SetSymbolTableShared(&table);
    ChunkHeader header;
    ASSERT_TRUE(in.ReadHeader(header));
    EXPECT_TRUE(header.IdEquals("values"));
    EXPECT_EQ(header.version, 3u);
    // The size in the header counts the header itself and the padding, so for a single chunk it
    // equals the whole output.
    EXPECT_EQ(header.size, target.Written().Size());
    // ReadHeader only moves past the header. This second step sets the chunk's end as the limit
    // for reads, which EnterNextChunk does in one call.
    in.EnterChunkHeader(header);
    EXPECT_EQ(static_cast<int8_t>(in.ReadUInt8()), -7);
    EXPECT_EQ(in.ReadUInt8(), 250);
    EXPECT_EQ(in.ReadUInt8(), 1);
    EXPECT_EQ(in.ReadUInt8(), 0);
    EXPECT_EQ(in.ReadInt16(), -32768);
    EXPECT_EQ(in.ReadUInt16(), 65535);
    EXPECT_EQ(in.ReadInt32(), INT32_MIN);
    EXPECT_EQ(in.ReadUInt32(), 0xFEDCBA98u);
    EXPECT_EQ(in.ReadFloat(), -1.25e-3f);
    // A NaN is unequal even to itself, so it cannot be checked with EXPECT_EQ.
    EXPECT_TRUE(std::isnan(in.ReadFloat()));
    String text;
    in.ReadString(text);
    EXPECT_EQ(text, "plain");
    in.ReadString(text);
    EXPECT_TRUE(text.IsEmpty());
    in.ReadString(text);
    EXPECT_EQ(text, "text");
    WString wideRead;
    in.ReadWString(wideRead);
    EXPECT_TRUE(wideRead.Equals(units, 5));
    in.ReadWString(wideRead);
    EXPECT_EQ(wideRead.Length(), 0);
    vyk::Vec3 vec3Read;
    vyk::Vec4 vec4Read;
    vyk::Box boxRead;
    in.ReadVec3(vec3Read);
    in.ReadVec4(vec4Read);
    in.ReadBox(boxRead);
    EXPECT_EQ(vec3Read, vec3);
    EXPECT_EQ(vec4Read, vec4);
    EXPECT_TRUE(std::signbit(vec4Read.y));
    EXPECT_EQ(boxRead.min, box.min);
    EXPECT_EQ(boxRead.max, box.max);
    EXPECT_EQ(in.ReadSymbolRef(), lamp);
    Symbol symbol;
    in.ReadSymbol(symbol);
    EXPECT_EQ(symbol, door);
    EXPECT_EQ(in.ReadSymbolRef(), lamp);
    EXPECT_TRUE(in.ReadSymbolRef().IsEmpty());
    EXPECT_EQ(in.ReadUInt32(), 4u);
    EXPECT_EQ(in.ReadUInt8(), 42);
    // What is left are the three pad bytes of the sized block; LeaveChunk steps over them.
    EXPECT_EQ(in.BytesLeft(), 3u);
    EXPECT_EQ(in.LeaveChunk(), 0);
    EXPECT_EQ(in.BytesLeft(), 0u);
    EXPECT_FALSE(in.Failed());
}

TEST_F(ResourceInputTest, ChunksAreEnteredAndLeftAtTheirPaddedEnds)
{
    auto out = NewOutput();
    out.BeginChunk("empty", 0);
    out.EndChunk();
    out.BeginChunk("partial", 0);
    // The payload is 4 + 4 + 1 = 9 bytes, padded to 12, so this chunk takes 16 + 12 = 28 bytes.
    out.WriteInt32(1).WriteInt32(2).WriteUInt8(3);
    out.EndChunk();
    out.BeginChunk("last", 9);
    out.EndChunk();

    MemResourceInput in(out.Written());
    ASSERT_TRUE(in.EnterNextChunk());
    EXPECT_EQ(in.BytesLeft(), 0u);
    EXPECT_EQ(in.LeaveChunk(), 0);
    EXPECT_EQ(in.Position(), 16u);
    ASSERT_TRUE(in.EnterNextChunk());
    EXPECT_EQ(in.ChunkDepth(), 1);
    EXPECT_EQ(in.ReadInt32(), 1);
    // Only the first value has been read. Leaving jumps over the unread rest and the padding, so a
    // reader may ignore fields it does not know.
    in.LeaveChunk();
    EXPECT_EQ(in.Position(), 16u + 28u);
    ChunkHeader header;
    ASSERT_TRUE(in.ReadHeader(header));
    EXPECT_TRUE(header.IdEquals("last"));
    EXPECT_EQ(header.version, 9u);
    // Running out of data exactly between two chunks is the normal end: the answer is false, but
    // the input has not failed.
    EXPECT_FALSE(in.ReadHeader(header));
    EXPECT_FALSE(in.Failed());
    // No chunk is open here, because ReadHeader alone does not enter one, and leaving then just
    // answers depth 0.
    EXPECT_EQ(in.LeaveChunk(), 0);
}

TEST_F(ResourceInputTest, ReadsAlignByPositionAndStayInsideTheChunk)
{
    // A 6-byte payload: one byte, three pad bytes, then only two bytes of an int32.
    auto in = InputOf({'c', 0, 0, 0, 0, 0, 0, 0, 22, 0, 0, 0, 0, 0, 0, 0, 5, 0xFF, 0xFF, 0xFF, 0x34, 0x12, 0xAA});
    // The declared size 22 is the 16-byte header plus the 6 payload bytes, so the final 0xAA lies
    // outside the chunk.
    ASSERT_TRUE(in.EnterNextChunk());
    EXPECT_EQ(in.BytesLeft(), 6u);
    EXPECT_EQ(in.ReadUInt8(), 5);
    // The cursor moves from 17 to the aligned 20, where only bytes 20 and 21 belong to the chunk.
    // The read gives 0 instead of a partial value and uses up the rest of the chunk.
    EXPECT_EQ(in.ReadInt32(), 0);
    EXPECT_TRUE(in.Failed());
    EXPECT_EQ(in.BytesLeft(), 0u);
    EXPECT_EQ(in.ReadInt16(), 0);
    EXPECT_EQ(in.ReadUInt8(), 0);
    EXPECT_EQ(in.ReadFloat(), 0.0f);
    EXPECT_EQ(in.ChunkDepth(), 1);
    EXPECT_EQ(in.LeaveChunk(), 0);
    // The failed flag does not block later reads: once the chunk is left, the cursor stands at
    // byte 22 and reading goes on.
    EXPECT_EQ(in.ReadUInt8(), 0xAA);

    // Without a chunk, alignment counts from the start of the input: the values lie at 0, 4, 8 and
    // 10, with 0xFF in the gaps so that a missed alignment shows up as a wrong value.
    auto aligned = InputOf({7, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 9, 0xFF, 2, 0});
    EXPECT_EQ(aligned.ReadUInt8(), 7);
    EXPECT_EQ(aligned.ReadInt32(), 1);
    EXPECT_EQ(aligned.ReadUInt8(), 9);
    EXPECT_EQ(aligned.ReadInt16(), 2);
    EXPECT_FALSE(aligned.Failed());
}

enum class Number { Int16, Int32, Float, Vec3s };

// count numbers as bit patterns, read at once (answering the values read whole in whole) or one by one.
// Vec3s reads count / 3 vectors against count single floats; it answers no count.
std::vector<uint32_t> ReadNumbers(vyk::ResourceInput& in, Number number, uint32_t count, bool bulk,
                                  uint32_t& whole)
{
    std::vector<uint32_t> out(count);
    std::vector<int16_t> shorts(count);
    std::vector<int32_t> ints(count);
    std::vector<float> floats(count);
    // Only full triples are read, so count should be a multiple of 3; otherwise the last one or
    // two floats would stay 0 and unread in this mode.
    if (bulk && number == Number::Vec3s) {
        for (uint32_t i = 0; i + 3 <= count; i += 3) {
            vyk::Vec3 v;
            in.ReadVec3(v);
            floats[i] = v.x;
            floats[i + 1] = v.y;
            floats[i + 2] = v.z;
        }
    } else if (bulk) {
        whole = number == Number::Int16 ? in.ReadInt16s(shorts.data(), count)
              : number == Number::Int32 ? in.ReadInt32s(ints.data(), count)
                                        : in.ReadFloats(floats.data(), count);
    }
    // Bulk mode takes the values from the arrays filled above, single mode reads them here.
    // Comparing bit patterns matters because arbitrary payload bytes can form NaNs, which would
    // never compare equal as floats.
    for (uint32_t i = 0; i < count; ++i) {
        if (number == Number::Int16)
            out[i] = uint16_t(bulk ? shorts[i] : in.ReadInt16());
        else if (number == Number::Int32)
            out[i] = uint32_t(bulk ? ints[i] : in.ReadInt32());
        else
            out[i] = std::bit_cast<uint32_t>(bulk ? floats[i] : in.ReadFloat());
    }
    return out;
}

// The bulk reads, and the vector reads, against as many single reads: every lead before the array (so every alignment), and
// chunks that end before, inside and after the array, inside a value and between values. Values, the
// count read whole, the position, the failed flag and what follows the chunk must all agree.
TEST_F(ResourceInputTest, BulkReadsGiveWhatSingleReadsGive)
{
    constexpr uint32_t kCount = 9;
    for (Number number : {Number::Int16, Number::Int32, Number::Float, Number::Vec3s}) {
        const uint32_t width = number == Number::Int16 ? 2 : 4;
        for (uint32_t lead = 0; lead < 8; ++lead) {
            // The upper bound leaves room for up to 3 bytes of alignment after the lead, the full
            // array and 2 bytes more, so the last rounds have a chunk that ends behind the array.
            for (uint32_t payload = 0; payload <= lead + 3 + kCount * width + 2; ++payload) {
                SCOPED_TRACE(testing::Message() << "number " << int(number) << " lead " << lead << " payload "
                                                << payload);
                // One size byte is enough: the largest chunk is 16 + 7 + 3 + 36 + 2 = 64 bytes.
                std::vector<uint8_t> bytes = {'c', 0, 0, 0, 0, 0, 0, 0, uint8_t(16 + payload), 0, 0, 0, 0, 0, 0, 0};
                // Lead bytes share one filler value, while the bytes after them differ from each
                // other, so a read that starts at the wrong offset gives different numbers.
                for (uint32_t i = 0; i < payload; ++i)
                    bytes.push_back(uint8_t(i < lead ? 0xEE : 0x11 * i + 3));
                // Lies just past the chunk and shows at the end that leaving lands on the right
                // byte.
                bytes.push_back(0xAA);
                auto bulk = InputOf(bytes);
                auto single = InputOf(bytes);
                ASSERT_TRUE(bulk.EnterNextChunk());
                ASSERT_TRUE(single.EnterNextChunk());
                // The lead can be longer than the payload; Skip then stops at the chunk's end, and
                // the reads that follow find nothing.
                bulk.Skip(lead);
                single.Skip(lead);
                uint32_t whole = 0;
                // The order in which the two calls run is unspecified. Sharing whole between them
                // works only because single mode never writes it.
                EXPECT_EQ(ReadNumbers(bulk, number, kCount, true, whole),
                          ReadNumbers(single, number, kCount, false, whole));
                // The lead rounded up to the value's width, then the number of whole values behind
                // it. With lead 5, width 4 and payload 23, the array starts at 8 and (23 - 8) / 4
                // = 3 values fit, so the bulk read answers 3 and fails. Payload offsets align like
                // positions because the header's 16 bytes are a multiple of both widths.
                const uint32_t start = (lead + width - 1) / width * width;
                const uint32_t fits = payload > start ? (payload - start) / width : 0;
                if (number != Number::Vec3s) {
                    EXPECT_EQ(whole, std::min(fits, kCount));
                }
                EXPECT_EQ(bulk.Failed(), fits < kCount);
                EXPECT_EQ(bulk.Failed(), single.Failed());
                EXPECT_EQ(bulk.Position(), single.Position());
                EXPECT_EQ(bulk.BytesLeft(), single.BytesLeft());
                bulk.LeaveChunk();
                EXPECT_EQ(bulk.ReadUInt8(), 0xAA);
            }
        }
    }
}

// Runs of every length that lie inside the chunk, from one value to past the longest one copied in
// pieces: each value as a single read gives it, nothing written past the run's end, the cursor just
// after it.
TEST_F(ResourceInputTest, RunsOfEveryLengthCopyExactlyTheirValues)
{
    constexpr uint32_t kMaxCount = 140;
    for (Number number : {Number::Int16, Number::Int32}) {
        const uint32_t width = number == Number::Int16 ? 2 : 4;
        // Four spare bytes keep even the longest run clear of the chunk's end, so no read here may
        // fail.
        const uint32_t payload = kMaxCount * width + 4;
        const uint32_t size = 16 + payload;
        // The size needs two bytes here: for 16-bit values it is 16 + 284 = 300, stored as 0x2C,
        // 0x01.
        std::vector<uint8_t> bytes = {'c', 0, 0, 0, 0, 0, 0, 0, uint8_t(size), uint8_t(size >> 8), 0, 0, 0, 0, 0, 0};
        for (uint32_t i = 0; i < payload; ++i)
            bytes.push_back(uint8_t(i * 37 + 11));
        for (uint32_t count = 1; count <= kMaxCount; ++count) {
            SCOPED_TRACE(testing::Message() << "width " << width << " count " << count);
            auto bulk = InputOf(bytes);
            auto single = InputOf(bytes);
            ASSERT_TRUE(bulk.EnterNextChunk());
            ASSERT_TRUE(single.EnterNextChunk());
            // One element more than is read serves as a guard; it must keep its pattern if the
            // copy stops at count.
            std::vector<int16_t> shorts(count + 1, 0x5A5A);
            std::vector<int32_t> ints(count + 1, 0x5A5A5A5A);
            if (number == Number::Int16) {
                EXPECT_EQ(bulk.ReadInt16s(shorts.data(), count), count);
                EXPECT_EQ(shorts[count], 0x5A5A);
            } else {
                EXPECT_EQ(bulk.ReadInt32s(ints.data(), count), count);
                EXPECT_EQ(ints[count], 0x5A5A5A5A);
            }
            for (uint32_t i = 0; i < count; ++i) {
                if (number == Number::Int16)
                    ASSERT_EQ(shorts[i], single.ReadInt16()) << "value " << i;
                else
                    ASSERT_EQ(ints[i], single.ReadInt32()) << "value " << i;
            }
            EXPECT_EQ(bulk.Position(), single.Position());
            EXPECT_FALSE(bulk.Failed());
        }
    }
}

// Ids compare as strncmp over 8 characters does: up to a NUL, and no further than 8.
TEST(ChunkHeaderTest, IdEqualsComparesUpToANulOrEightCharacters)
{
    struct Case {
        const char* id;
        const char* text;
        bool equal;
    };
    const Case cases[] = {
        {"samples", "samples", true}, {"samples", "sample", false}, {"sample", "samples", false},
        {"samples", "samplesX", false}, {"abcdefgh", "abcdefghij", true}, {"abcdefgh", "abcdefg", false},
        {"", "", true}, {"a", "", false}, {"", "a", false}, {"Blob", "blob", false},
    };
    for (const Case& c : cases) {
        // An 8-character id fills the field with no room for a NUL, so "abcdefgh" also matches the
        // longer "abcdefghij", while a shorter id must match up to and including its end.
        const ChunkHeader header = ChunkHeader::Make(c.id, 0);
        EXPECT_EQ(header.IdEquals(c.text), c.equal) << c.id << " / " << c.text;
        // The library function serves as a second reference beside the table, bounded because the
        // id may lack a NUL.
        EXPECT_EQ(header.IdEquals(c.text), std::strncmp(header.id, c.text, ChunkHeader::kIdLength) == 0);
    }
}

TEST_F(ResourceInputTest, DamagedHeadersAreRefused)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"fewer than 16 bytes left", {'a', 'b', 0, 0, 0, 0, 0, 0, 16, 0, 0, 0}},
        {"nothing left", {}},
        {"size below the header", {'a', 0, 0, 0, 0, 0, 0, 0, 12, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4}},
    };
    // A refused chunk must leave the depth at 0, or a caller's matching LeaveChunk calls would no
    // longer balance.
    for (const Case& c : cases) {
        auto in = InputOf(c.bytes);
        EXPECT_FALSE(in.EnterNextChunk()) << c.name;
        EXPECT_EQ(in.ChunkDepth(), 0) << c.name;
        EXPECT_TRUE(in.Failed()) << c.name;
    }
    // ReadHeader tells a torn header from a clean end: 9 bytes are too few for a header and count
    // as failure, whereas no bytes at all do not.
    auto cut = InputOf({'a', 'b', 0, 0, 0, 0, 0, 0, 16});
    ChunkHeader header;
    EXPECT_FALSE(cut.ReadHeader(header));
    EXPECT_TRUE(cut.Failed());
}

TEST_F(ResourceInputTest, NestedChunkClaimingTooMuchEndsAtItsParentsEnd)
{
    // The outer chunk has 16 + 16 + 4 = 36 bytes. The inner one claims 0x7FFFFFF0, and adding its
    // start at 16 gives 0x80000000, which no longer fits a signed 32-bit position, so the limit
    // must be clamped without overflowing.
    auto in = InputOf({'o', 0, 0, 0, 0, 0, 0, 0, 36, 0, 0, 0, 0, 0, 0, 0,
                       'i', 0, 0, 0, 0, 0, 0, 0, 0xF0, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0,
                       1, 2, 3, 4,
                       0x55});
    ASSERT_TRUE(in.EnterNextChunk());
    ASSERT_TRUE(in.EnterNextChunk());
    EXPECT_EQ(in.BytesLeft(), 4u);
    // LeaveChunk answers the depth that remains, and the cursor now stands at the parent's end,
    // not at the claimed one.
    EXPECT_EQ(in.LeaveChunk(), 1);
    EXPECT_EQ(in.BytesLeft(), 0u);
    EXPECT_EQ(in.LeaveChunk(), 0);
    EXPECT_EQ(in.ReadUInt8(), 0x55);
}

TEST_F(ResourceInputTest, TextsStopAtTheChunkEndWithoutTheirNul)
{
    // Size 23 leaves 7 payload bytes, so the text "f" has neither a NUL nor the X behind it.
    auto in = InputOf({'t', 0, 0, 0, 0, 0, 0, 0, 23, 0, 0, 0, 0, 0, 0, 0, 'a', 'b', 0, 'c', 'd', 'e', 'f', 'X'});
    ASSERT_TRUE(in.EnterNextChunk());
    String text;
    in.ReadString(text);
    EXPECT_EQ(text, "ab");
    // The stop character is consumed but not kept; the next read starts at 'f'.
    in.ReadTextUntil(text, 'e');
    EXPECT_EQ(text, "cd");
    in.ReadString(text);
    EXPECT_EQ(text, "f");
    // Reading text at the chunk's end gives an empty text and no failure, unlike a number that
    // does not fit.
    in.ReadString(text);
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_FALSE(in.Failed());
}

TEST_F(ResourceInputTest, WideTextLongerThanItsChunkFailsWithoutReadingOn)
{
    // The length prefix is 0x7FFFFFFF, but only four bytes follow it in the chunk. The length has
    // to be checked against them before anything is allocated or copied.
    auto in = InputOf({'w', 0, 0, 0, 0, 0, 0, 0, 24, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 0, 'b', 0, 9});
    ASSERT_TRUE(in.EnterNextChunk());
    WString text;
    EXPECT_FALSE(in.ReadWString(text));
    EXPECT_EQ(text.Length(), 0);
    EXPECT_TRUE(in.Failed());
    in.LeaveChunk();
    EXPECT_EQ(in.ReadUInt8(), 9);
}

TEST_F(ResourceInputTest, ChunkDataOfAMemoryInputSharesTheBuffer)
{
    auto out = NewOutput();
    out.BeginChunk("data", 0);
    out.WriteCString("payload");
    out.EndChunk();
    DataBuffer written = out.Written();
    MemResourceInput in(written);
    ASSERT_TRUE(in.EnterNextChunk());
    EXPECT_EQ(in.ReadUInt8(), 'p');
    DataBuffer data = in.ReadChunkData();
    // The same address as in the written buffer proves that nothing was copied: 16 header bytes
    // and the one byte already read make 17.
    EXPECT_EQ(data.Data(), written.Data() + 17);
    // The payload is 8 bytes with its NUL, and one has been read.
    EXPECT_EQ(data.Size(), 7u);
    EXPECT_EQ(in.BytesLeft(), 0u);
    EXPECT_EQ(in.GetAvailable(), 0);
    EXPECT_EQ(in.LeaveChunk(), 0);
    EXPECT_EQ(in.Position(), 24u);
    in.Rewind();
    EXPECT_EQ(in.Position(), 0u);
    EXPECT_EQ(in.GetAvailable(), 24);
    ASSERT_TRUE(in.EnterNextChunk());
    // Available bytes are counted to the limit in force: 24 for the whole input, 8 once inside the
    // chunk.
    EXPECT_EQ(in.GetAvailable(), 8);
    // Skip answers the bytes it really passed, cut at the chunk's end.
    EXPECT_EQ(in.Skip(100), 8u);
}

} // namespace
