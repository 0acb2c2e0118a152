/*
 * Pins down the binary layout and the text dump that a chunk output produces. The parameterized
 * cases each run a writer function on a fresh memory output and compare the result with literal
 * bytes, so a change to alignment, padding, header or byte order shows up there. The single tests
 * cover text mode, a refused close, a symbol with no table, copying from an input, writing one
 * output into another, and the sharing of buffers between an output and its caller. Chunks and
 * sized blocks nest, and a size is only right once its entry has been closed.
 */
#include "vykFile/chunk/ChunkOutput.h"
#include "vykFile/chunk/DataBuffer.h"
#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykSys/text/String.h"
#include "vykSys/text/Symbol.h"
#include "vykSys/text/WString.h"

#include "tests/support/LogCapture.h"
#include "vykFile/tests/ChunkBytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using vyk::ChunkOutput;
using vyk::DataBuffer;
using vyk::MemChunkOutput;
using Bytes = std::vector<uint8_t>;

Bytes WrittenBytes(const MemChunkOutput& output)
{
    return BytesOf(output.Written());
}

struct GoldenCase {
    const char* name;
    std::function<void(ChunkOutput&)> write;
    Bytes expected;
};

// How the test runner shows a case, in the listed test names too: by its name, never by its bytes, which
// hold the addresses of the writer function and change from build to build.
void PrintTo(const GoldenCase& golden, std::ostream* out)
{
    *out << golden.name;
}

class ChunkOutputGoldenTest : public testing::TestWithParam<GoldenCase> {};

// A case has to close all it opens: the depth is checked before the bytes, and the final size and
// closing padding belong to the close.
TEST_P(ChunkOutputGoldenTest, WritesExactBytes)
{
    MemChunkOutput output(ChunkOutput::kBinary, 4, vyk::AllocKind::VykFile);
    GetParam().write(output);
    EXPECT_EQ(output.Depth(), 0);
    EXPECT_EQ(WrittenBytes(output), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Format, ChunkOutputGoldenTest,
    testing::Values(
        GoldenCase{"EmptyChunkIsTheHeaderAlone",
                   [](ChunkOutput& out) {
                       // The header is eight bytes of id, four of size and four of version. The
                       // size counts the header too, so an empty chunk says 16, not 0.
                       out.BeginChunk("abc", 7);
                       out.EndChunk();
                   },
                   {'a', 'b', 'c', 0, 0, 0, 0, 0, 16, 0, 0, 0, 7, 0, 0, 0}},
        GoldenCase{"EightCharacterIdHasNoTerminator",
                   [](ChunkOutput& out) {
                       // Eight characters fill the id field completely, so a reader can't rely on
                       // a terminating zero. The version shows the byte order: 0x01020304 is
                       // stored as 4, 3, 2, 1.
                       out.BeginChunk("strtable", 0x01020304);
                       out.EndChunk();
                   },
                   {'s', 't', 'r', 't', 'a', 'b', 'l', 'e', 16, 0, 0, 0, 4, 3, 2, 1}},
        GoldenCase{"FiveBytePayloadIsPaddedToTwentyFour",
                   [](ChunkOutput& out) {
                       out.BeginDefaultChunk(1);
                       for (uint8_t i = 1; i <= 5; ++i)
                           out.WriteUInt8(i);
                       // Closing pads to a multiple of four with 0xFF and counts that padding: 16
                       // + 5 = 21 becomes 24.
                       out.EndChunk();
                   },
                   {'d', 'e', 'f', 'a', 'u', 'l', 't', 0, 24, 0, 0, 0, 1, 0, 0, 0, 1, 2, 3, 4, 5, 0xFF, 0xFF, 0xFF}},
        GoldenCase{"NestedChunkStartsAlignedAndCountsInItsParent",
                   [](ChunkOutput& out) {
                       out.BeginChunk("outer", 2);
                       out.WriteCString("abcd");
                       // The text ends at 16 + 5 = 21, so the inner header is moved to 24. The
                       // inner chunk is 16 + 2, padded to 20, which gives the outer one 24 + 20 =
                       // 44.
                       out.BeginChunk("inner", 3);
                       out.WriteInt16(-2);
                       out.EndChunk();
                       out.EndChunk();
                   },
                   {'o', 'u', 't', 'e', 'r', 0, 0, 0, 44, 0, 0, 0, 2, 0, 0, 0,
                    'a', 'b', 'c', 'd', 0, 0xFF, 0xFF, 0xFF,
                    'i', 'n', 'n', 'e', 'r', 0, 0, 0, 20, 0, 0, 0, 3, 0, 0, 0,
                    0xFE, 0xFF, 0xFF, 0xFF}},
        GoldenCase{"ValuesAlignToTheirWidthWithPadBytes",
                   [](ChunkOutput& out) {
                       // Each number starts at a multiple of its own width: the int16 moves from 1
                       // to 2, the int32 from 5 to 8, the float from 13 to 16. Characters, text
                       // and the bool take the next free byte, so the last uint16 falls on 24 with
                       // no padding.
                       out.WriteUInt8(0x11).WriteInt16(0x2233);
                       out.WriteChar('x').WriteInt32(0x44556677);
                       out.WriteUInt8(0x88).WriteFloat(1.0f);
                       out.WriteChar('y').WriteCString("z").WriteBool(true).WriteUInt16(0xABCD);
                   },
                   {0x11, 0xFF, 0x33, 0x22, 'x', 0xFF, 0xFF, 0xFF, 0x77, 0x66, 0x55, 0x44,
                    0x88, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0x3F,
                    'y', 'z', 0, 1, 0xCD, 0xAB}},
        GoldenCase{"SizedBlockCountsItsBytesAndClosingPadding",
                   [](ChunkOutput& out) {
                       out.WriteUInt8(9);
                       // Unlike a chunk, a sized block doesn't count its own size field: six bytes
                       // of text and two of padding give 8.
                       out.BeginSizedBlock();
                       out.WriteCString("hello");
                       out.EndChunk();
                   },
                   {9, 0xFF, 0xFF, 0xFF, 8, 0, 0, 0, 'h', 'e', 'l', 'l', 'o', 0, 0xFF, 0xFF}},
        GoldenCase{"WideTextIsACountAndLittleEndianUnits",
                   [](ChunkOutput& out) {
                       WString text;
                       const char16_t units[] = {u'A', 0x20AC};
                       text.Assign(units, 2);
                       // The count is in 16-bit units, not bytes, and is aligned to four. No
                       // terminator follows the text, so the closing 2 comes straight after the
                       // second unit.
                       out.WriteUInt8(1).WriteWString(text).WriteUInt8(2);
                   },
                   {1, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 'A', 0, 0xAC, 0x20, 2}}),
    [](const testing::TestParamInfo<GoldenCase>& info) { return std::string(info.param.name); });

TEST(ChunkOutputTest, TextModeDumpsTheCallsAndNoBytes)
{
    MemChunkOutput output(ChunkOutput::kText, 16, vyk::AllocKind::VykFile);
    output.BeginDefaultChunk(1);
    output.SetLabel("count").WriteInt32(-3);
    output.BeginChunk("inner", 2);
    // The hex form widens the signed char to 32 bits first, which is why -1 shows eight digits.
    output.SetLabel("flag", ChunkOutput::kHex).WriteChar(-1);
    output.SetLabel("name", ChunkOutput::kIndexed, 4).WriteCString("abc");
    // Without its newline, this line is continued by the next value, which brings only its
    // indentation and the bare number.
    output.SetLabel("x", ChunkOutput::kNoNewline).WriteFloat(0.5f);
    output.SetLabel(nullptr, ChunkOutput::kNoLabel | ChunkOutput::kExtraNewline).WriteUInt16(7);
    output.SetLabel("letter", ChunkOutput::kCharacter | ChunkOutput::kWideIndent).WriteUInt8('q');
    output.BeginSizedBlock();
    output.WriteTextLine("Section", ChunkOutput::kNarrowIndent);
    // Three entries are still open here: the sized block, the inner chunk and the default one.
    // Closing them adds no text, and the sizes already dumped stay 0.
    output.CloseAll();
    EXPECT_EQ(BytesOf(output),
              "CHUNK\n"
              " ChunkID int32=default\n"
              " Size uint32=0\n"
              " Version uint32=1\n"
              " count int32=-3\n"
              "  CHUNK\n"
              "   ChunkID int32=inner\n"
              "   Size uint32=0\n"
              "   Version uint32=2\n"
              "   flag char=0xFFFFFFFF\n"
              "   name[4] string=\"abc\"\n"
              "   x float=0.500000    7\n"
              "\n"
              "    letter ubyte=q\n"
              "     Size int32=0\n"
              "    Section\n");
    EXPECT_EQ(output.Depth(), 0);
}

TEST(ChunkOutputTest, EndChunkWithNothingOpenIsRefusedAndChangesNothing)
{
    LogCapture log;
    MemChunkOutput output(ChunkOutput::kBinary, 16, vyk::AllocKind::VykFile);
    output.WriteUInt8(5);
    EXPECT_FALSE(output.EndChunk());
    EXPECT_TRUE(log.Has({"ChunkOutput::EndChunk", "no open chunk", "'memory'"}));
    // The new chunk starts at byte 4, right after the padded 5, which shows that the refused close
    // left nothing behind.
    output.BeginChunk("a", 0);
    EXPECT_TRUE(output.EndChunk());
    EXPECT_FALSE(output.EndChunk());
    EXPECT_EQ(WrittenBytes(output), (Bytes{5, 0xFF, 0xFF, 0xFF, 'a', 0, 0, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(ChunkOutputTest, SymbolWithoutATableIsWrittenAsTheEmptyNamesPosition)
{
    LogCapture log;
    MemChunkOutput output(ChunkOutput::kBinary, 16, vyk::AllocKind::VykFile);
    output.WriteSymbol(vyk::Symbol());
    // The two bytes are still written when the lookup can't be made, so values after the symbol
    // keep their places.
    EXPECT_EQ(WrittenBytes(output), (Bytes{0xFF, 0xFF}));
    EXPECT_TRUE(log.Has({"ChunkOutput::WriteSymbol", "no symbol table"}));
}

TEST(ChunkOutputTest, CopyFromTakesTheRestOfTheInputsChunk)
{
    // The chunk's size of 24 covers the header and the bytes 1 to 8; the 99 lies outside it and
    // must not be copied.
    const Bytes source = {'c', 0, 0, 0, 0, 0, 0, 0, 24, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 99};
    vyk::MemResourceInput in(source.data(), int32_t(source.size()));
    ASSERT_TRUE(in.EnterNextChunk());
    in.ReadUInt8();
    MemChunkOutput output(ChunkOutput::kBinary, 4, vyk::AllocKind::VykFile);
    output.WriteUInt8(0);
    output.CopyFrom(in);
    // One payload byte was read beforehand, so seven remain. They follow the 0 directly, with no
    // alignment in between.
    EXPECT_EQ(WrittenBytes(output), (Bytes{0, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(in.BytesLeft(), 0u);
    in.LeaveChunk();
    EXPECT_EQ(in.ReadUInt8(), 99);
}

TEST(ChunkOutputTest, WriteToClosesOpenEntriesFirst)
{
    MemChunkOutput inner(ChunkOutput::kBinary, 16, vyk::AllocKind::VykFile);
    inner.BeginChunk("a", 0);
    inner.WriteUInt8(1);
    MemChunkOutput outer(ChunkOutput::kBinary, 16, vyk::AllocKind::VykFile);
    outer.WriteUInt8(7);
    // The open chunk is closed within the inner output, giving 16 + 1 padded to 20. Its bytes are
    // then appended at offset 1 as they are, not aligned again.
    inner.WriteTo(outer);
    EXPECT_EQ(inner.Depth(), 0);
    EXPECT_EQ(WrittenBytes(outer),
              (Bytes{7, 'a', 0, 0, 0, 0, 0, 0, 0, 20, 0, 0, 0, 0, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF}));
}

TEST(ChunkOutputTest, MemoryOutputNeverWritesIntoABufferItShares)
{
    DataBuffer original(8, vyk::AllocKind::VykFile);
    uint8_t* bytes = original.Reserve(8);
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<uint8_t>(i);
    MemChunkOutput output(ChunkOutput::kBinary, original);
    // Writing starts at the front of the given buffer, over its old bytes. The caller still holds
    // that buffer, so the output has to move to its own copy first.
    output.WriteUInt32(0xAABBCCDD);
    output.BeginChunk("x", 0);
    output.EndChunk();
    EXPECT_EQ(Bytes(original.Data(), original.Data() + 8), (Bytes{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(WrittenBytes(output)[0], 0xDD);
}

TEST(ChunkOutputTest, BufferWrittenFirstIsSharedAndLaterWritesCopyIt)
{
    DataBuffer payload(4, vyk::AllocKind::VykFile);
    uint8_t* bytes = payload.Reserve(4);
    bytes[0] = 1, bytes[1] = 2, bytes[2] = 3, bytes[3] = 4;
    MemChunkOutput output(ChunkOutput::kBinary, 16, vyk::AllocKind::VykFile);
    output.WriteBuffer(payload);
    // Equal addresses prove that the first buffer was taken over without a copy. The next write
    // must then detach from it, or the 5 would end up in the caller's payload.
    EXPECT_EQ(output.Written().Data(), payload.Data());
    output.WriteUInt8(5);
    output.WriteBuffer(payload);
    EXPECT_EQ(WrittenBytes(output), (Bytes{1, 2, 3, 4, 5, 1, 2, 3, 4}));
    EXPECT_EQ(Bytes(payload.Data(), payload.Data() + 4), (Bytes{1, 2, 3, 4}));
}

} // namespace
