/*
 * Checks how a keyword table is written to a chunk and read back, including older record formats
 * and damaged input. SaveFile and LoadFile send a table through its own writer and reader, while
 * HandChunk writes single records by hand, for formats the writer does not produce and for bad
 * data. Names, and in most formats symbol values, are stored as positions in a symbol table, so
 * the input must be given that table before Load. Failed loads are judged by three things: the
 * message logged, the fields that remain, and where the input was left.
 */
#include "vykFile/tables/KeywordTable.h"

#include "tests/support/LogCapture.h"
#include "tests/support/SymbolScope.h"
#include "tests/support/TestText.h"
#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/chunk/ResourceOutput.h"
#include "vykFile/chunk/SymbolTable.h"
#include "vykFile/tests/ChunkBytes.h"
#include "vykFile/tests/KeywordElements.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/math/Vec4.h"
#include "vykSys/text/String.h"
#include "vykSys/text/WString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using vyk::ChunkOutput;
using vyk::DataBuffer;
using vyk::KeywordField;
using vyk::KeywordTable;
using vyk::KeywordType;
using vyk::MemChunkOutput;
using vyk::MemResourceInput;
using vyk::Symbol;
using vyk::SymbolTable;

namespace {

// The table as a chunk file: its "symlist" chunk, then the table's chunk.
DataBuffer SaveFile(const KeywordTable& table)
{
    SymbolTable symbols;
    // The table is saved to an output of its own because saving is what fills the symbol table.
    // The "symlist" chunk has to come first in the file, yet it is complete only once the last
    // field has been written.
    MemChunkOutput resource = NewOutput();
    vyk::ResourceOutput out(&resource, &symbols);
    EXPECT_TRUE(table.Save(out));
    MemChunkOutput file = NewOutput();
    symbols.Write(file);
    resource.WriteTo(file);
    return file.Written();
}

bool LoadFile(const DataBuffer& bytes, KeywordTable& table)
{
    MemResourceInput in(bytes);
    auto* symbols = new SymbolTable;
    // The symbols are read and set before the table is loaded, since the table's chunk holds only
    // positions that have no meaning without them.
    EXPECT_TRUE(symbols->Read(in, nullptr, true));
    in.SetSymbolTable(symbols, true);
    return table.Load(in);
}

// Why two fields differ, or empty when they hold the same name, type and elements.
std::string Difference(const KeywordField& a, const KeywordField& b)
{
    if (a.Name() != b.Name())
        return std::string("name ") + a.Name().CText() + " / " + b.Name().CText();
    // Counts must agree before the elements are compared, because the loop uses one index for both
    // fields. Storage is compared too, so a field that was inline must be inline again after
    // loading.
    if (a.Type() != b.Type() || a.Count() != b.Count() || a.IsInline() != b.IsInline())
        return std::string("type, count or storage of ") + a.Name().CText();
    for (int32_t i = 0; i < a.Count(); ++i) {
        if (!SameElement(a, b, i))
            return std::string("element ") + std::to_string(i) + " of " + a.Name().CText();
    }
    return "";
}

void ExpectSameFields(const KeywordTable& expected, const KeywordTable& actual)
{
    // Fields are compared by position, so their order has to survive as well. A differing count
    // ends this helper before an index can run past the shorter table.
    ASSERT_EQ(expected.GetFieldCount(), actual.GetFieldCount());
    for (int32_t i = 0; i < expected.GetFieldCount(); ++i)
        EXPECT_EQ(Difference(*expected.GetField(i), *actual.GetField(i)), "") << "field " << i;
}

// Chunks written record by record, as older writers wrote them: names are positions in `names`, which the
// input is given. A marker byte follows the chunk, to show where the input was left.
class HandChunk {
public:
    static constexpr uint8_t kMarker = 0x5A;
    // Stands for "no count" in Record, so a test for a negative count must use another value, such
    // as -5.
    static constexpr int32_t kSingle = -1;

    // Writes the header at once. For version 1 the caller must write the record format word next,
    // before the first Record; version 0 has no such word.
    explicit HandChunk(uint32_t version, uint32_t size = 0)
    {
        out.BeginChunkHeader(vyk::ChunkHeader::Make("default", version, size));
    }

    // A record's head; count kSingle leaves the array flag clear. The caller writes the values.
    ChunkOutput& Record(uint8_t type, const char* name, int32_t count = kSingle)
    {
        // The values of the previous record may have ended off a multiple of 4, and the reader
        // expects each record to start on one.
        out.Align();
        // A name receives its position when it is first asked for, so the name of the first record
        // is position 0.
        out.WriteUInt8(type).WriteUInt8(count == kSingle ? 0 : 1).WriteInt16(int16_t(names.IndexOf(Sym(name))));
        if (count != kSingle)
            out.WriteInt32(count);
        return out;
    }

    // Closes the chunk and then reads it back, so it can be called once for each HandChunk, after
    // the last record.
    bool Load(KeywordTable& table, const char* sourceName = nullptr)
    {
        out.EndChunk();
        out.WriteUInt8(kMarker);
        MemResourceInput in(out.Written());
        // Shared, because the names remain a member of this object.
        in.SetSymbolTableShared(&names);
        bool loaded = table.Load(in, sourceName);
        // Read whether or not the load succeeded: a failed load, too, must leave the input just
        // after the chunk.
        leftAfterChunk = in.ReadUInt8() == kMarker;
        return loaded;
    }

    MemChunkOutput out = NewOutput();
    SymbolTable names;
    bool leftAfterChunk = false;
};

using KeywordTableChunkTest = SymbolFixture;

TEST_F(KeywordTableChunkTest, EveryFieldTypeSurvivesTableToChunkToTable)
{
    // The first four values and all five go into separate fields, as do two and three of the
    // int16s and symbols below, to cover both ways of storing elements. The test checks that the
    // storage is the same after loading, not which one was chosen.
    const int8_t bytes[] = {-128, 0, 127, 1, 2};
    const int16_t shorts[] = {-32768, 32767, 5};
    const int32_t ints[] = {INT32_MIN, 0, INT32_MAX};
    // Negative zero and a value below the smallest normal float are here because they would be
    // lost if the bits were not carried over exactly.
    const float floats[] = {1.5f, -0.0f, 3.0e38f, 1.0e-40f};
    const Symbol symbols[] = {Sym("Alpha"), Sym("beta gamma"), Sym("")};
    const vyk::String strings[] = {vyk::String::FromText("one"), vyk::String::FromText("two")};
    // The last character of the first text lies outside the 16-bit range and takes two units, so
    // the text has 8 characters but 9 units.
    const WString wide[] = {W(u"first \u20AC\U0001F600"), W(u""), W(u"third")};

    KeywordTable table;
    table.SetInt8(Sym("int8"), -7);
    table.SetInt8s(Sym("int8 inline"), bytes, bytes + 4);
    table.SetInt8s(Sym("int8 out of line"), bytes, bytes + 5);
    table.SetColor(Sym("colour"), vyk::Vec4{1.0f, 0.0f, 0.5f, 0.25f});
    table.SetBool(Sym("flag"), true);
    table.SetInt16(Sym("int16"), -2);
    table.SetInt16s(Sym("int16 inline"), shorts, shorts + 2);
    table.SetInt16s(Sym("int16 out of line"), shorts, shorts + 3);
    table.SetInt32(Sym("int32"), 123456789);
    table.SetInt32s(Sym("int32s"), ints, ints + 3);
    // An empty range still makes a field, with a count of 0, and that field must come back.
    table.SetInt32s(Sym("no int32s"), ints, ints);
    table.SetFloat(Sym("float"), -2.25f);
    table.SetFloats(Sym("floats"), floats, floats + 4);
    table.SetVec3(Sym("position"), vyk::Vec3{1.0f, 2.0f, 3.0f});
    table.SetSymbol(Sym("symbol"), Sym("Value"));
    table.SetSymbols(Sym("symbols inline"), symbols, symbols + 2);
    table.SetSymbols(Sym("symbols out of line"), symbols, symbols + 3);
    table.SetString(Sym("string"), vyk::String::FromText("text"));
    table.SetStrings(Sym("strings"), strings, strings + 2);
    table.SetWString(Sym("wstring"), W(u"wide"));
    // The empty text in the middle comes back in its place.
    table.SetWStrings(Sym("wstrings"), wide, wide + 3);
    table.SetWStrings(Sym("no wstrings"), wide, wide);

    KeywordTable loaded;
    ASSERT_TRUE(LoadFile(SaveFile(table), loaded));
    ExpectSameFields(table, loaded);
    vyk::Vec3 position;
    // Read through the typed getters as well, since the comparison above looks only at the stored
    // fields.
    EXPECT_TRUE(loaded.GetVec3(Sym("position"), position));
    EXPECT_TRUE(loaded.GetBool(Sym("flag")));
}

// Name positions: count 0, rgb 1, none 2, w 3, s 4, f 5. Every record starts at a multiple of 4, and
// each value is aligned to its width.
TEST_F(KeywordTableChunkTest, TheChunkHasItsByteLayout)
{
    const int8_t rgb[] = {1, 2, 3, 4, 5};
    KeywordTable table;
    table.SetInt32(Sym("count"), 7);
    table.SetInt8s(Sym("rgb"), rgb, rgb + 5);
    // An array needs at least one element, but the range passed below is empty, so the 0 is not
    // stored.
    const int32_t none[] = {0};
    table.SetInt32s(Sym("none"), none, none);
    table.SetWString(Sym("w"), W(u"hi"));
    // The value is a name that is already in the symbol table, so it is written as position 1 and
    // adds no new entry.
    table.SetSymbol(Sym("s"), Sym("rgb"));
    table.SetFloat(Sym("f"), 1.5f);

    SymbolTable symbols;
    MemChunkOutput resource = NewOutput();
    vyk::ResourceOutput out(&resource, &symbols);
    ASSERT_TRUE(table.Save(out));
    // The size of 80 counts the header: 16 for the header, 4 for the format word, then 8 for
    // count, 16 for rgb, 8 for none, 12 for w, 8 for s and 8 for f. Padding bytes are 0xFF, also
    // after the last record.
    const std::vector<uint8_t> expected = {
        'd', 'e', 'f', 'a', 'u', 'l', 't', 0, 80, 0, 0, 0, 1, 0, 0, 0, // header, version 1
        2, 0, 0, 0,                                                    // record format
        5, 0, 0, 0, 7, 0, 0, 0,                                        // int32 count = 7: flags 0, no count
        3, 1, 1, 0, 5, 0, 0, 0, 1, 2, 3, 4, 5, 0xFF, 0xFF, 0xFF,       // int8 rgb, padded to 4
        5, 1, 2, 0, 0, 0, 0, 0,                                        // int32 none: flags 1, count 0
        8, 0, 3, 0, 2, 0, 0, 0, 'h', 0, 'i', 0,                        // wstring w: unit count, units
        7, 0, 4, 0, 1, 0, 0xFF, 0xFF,                                  // symbol s = rgb's position
        0, 0, 5, 0, 0x00, 0x00, 0xC0, 0x3F,                            // float f = 1.5
    };
    EXPECT_EQ(BytesOf(resource.Written()), expected);
    // Six names for six fields: the second use of "rgb" shares the first one's entry.
    ASSERT_EQ(symbols.Count(), 6);
    EXPECT_EQ(symbols.SymbolAt(4), Sym("s"));
}

TEST_F(KeywordTableChunkTest, TheAnnotatedDumpLabelsEveryPartOfARecord)
{
    const int8_t pair[] = {1, 2};
    KeywordTable table;
    table.SetInt32(Sym("a"), 5);
    table.SetInt8s(Sym("b"), pair, pair + 2);
    SymbolTable symbols;
    MemChunkOutput text = NewOutput(ChunkOutput::kText);
    vyk::ResourceOutput out(&text, &symbols);
    table.Save(out);
    // The count line appears only for the record whose flags are 1, and its elements are labelled
    // with their index. The size reads 0 here, whereas the binary form carries the real length.
    EXPECT_EQ(BytesOf(text),
              "CHUNK\n"
              " ChunkID int32=default\n"
              " Size uint32=0\n"
              " Version uint32=1\n"
              "  int32=2\n"
              " fieldType ubyte=5\n"
              " fieldFlags char=0\n"
              " fieldNameIdx int16=0\n"
              " int32 int32=5\n"
              " fieldType ubyte=3\n"
              " fieldFlags char=1\n"
              " fieldNameIdx int16=1\n"
              " ArraySize int32=2\n"
              " int8[0] char=1\n"
              " int8[1] char=2\n");
}

TEST_F(KeywordTableChunkTest, VersionZeroChunksHoldVectorsAndSymbolPositions)
{
    // Version 0 has no format word, so the first record follows the header directly.
    HandChunk chunk(0);
    chunk.Record(1, "pos").WriteFloat(1.0f).WriteFloat(2.0f).WriteFloat(3.0f);
    // In this version type 6 holds positions, not texts. The second value, 0, is the position of
    // "pos", the first name used, and that is what tags[1] is compared with.
    chunk.Record(6, "tags", 2).WriteInt16(int16_t(chunk.names.IndexOf(Sym("Red")))).WriteInt16(0);
    chunk.Record(5, "hp").WriteInt32(40);
    // A later record of a name replaces the earlier one's values and type.
    chunk.Record(0, "hp").WriteFloat(0.5f);

    KeywordTable table;
    ASSERT_TRUE(chunk.Load(table));
    EXPECT_TRUE(chunk.leftAfterChunk);
    // Four records make three fields, because both "hp" records end in one.
    ASSERT_EQ(table.GetFieldCount(), 3);
    vyk::Vec3 pos;
    ASSERT_TRUE(table.GetVec3(Sym("pos"), pos));
    EXPECT_EQ(pos.z, 3.0f);
    int32_t count = 0;
    const Symbol* tags = table.GetSymbolArray(Sym("tags"), count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(tags[0], Sym("Red"));
    EXPECT_EQ(tags[1], Sym("pos"));
    float hp = 0;
    EXPECT_TRUE(table.GetFloat(Sym("hp"), hp));
    EXPECT_EQ(hp, 0.5f);
}

TEST_F(KeywordTableChunkTest, FormatOneRecordsHoldSymbolTextsAndPositions)
{
    HandChunk chunk(1);
    // The format word has to stand before the first record.
    chunk.out.WriteInt32(1);
    // Type 6 holds zero-terminated texts in this format, and type 7 below holds a position. Both
    // can be read back as strings, and the empty text keeps its place in the array.
    chunk.Record(6, "names", 2).WriteCString("Door").WriteCString("");
    chunk.Record(7, "next").WriteInt16(int16_t(chunk.names.IndexOf(Sym("Lamp"))));
    chunk.Record(4, "speed").WriteInt16(-300);

    KeywordTable table;
    // Set before loading, to show that Load adds to a table and does not clear it: this field and
    // the three loaded ones make four.
    table.SetInt32(Sym("kept"), 1);
    ASSERT_TRUE(chunk.Load(table));
    EXPECT_TRUE(chunk.leftAfterChunk);
    vyk::Array<vyk::String> names;
    ASSERT_TRUE(table.GetStrings(Sym("names"), names));
    ASSERT_EQ(names.Count(), 2);
    EXPECT_EQ(names[0], "Door");
    EXPECT_TRUE(names[1].IsEmpty());
    vyk::String next;
    EXPECT_TRUE(table.GetString(Sym("next"), next));
    EXPECT_EQ(next, "Lamp");
    int16_t speed = 0;
    EXPECT_TRUE(table.GetInt16(Sym("speed"), speed));
    EXPECT_EQ(speed, -300);
    // Fields of the table that the chunk does not name stay.
    EXPECT_EQ(table.GetFieldCount(), 4);
}

// Each chunk holds a good record, then a bad one: the load fails with a message naming the source, the
// good field stays, and the input goes on after the chunk.
TEST_F(KeywordTableChunkTest, BadRecordsFailAndKeepTheFieldsReadBefore)
{
    struct Case {
        const char* what;
        uint32_t version;
        int32_t format;
        // Writes the bad part after the good record. It gets the whole chunk, so it can also write
        // bytes that form no record, as the stray byte case does.
        std::function<void(HandChunk&)> badRecord;
        const char* message;
    };
    // The same type code can be valid in one format and not in another: 6 is refused in format 2
    // but read in formats 0 and 1. The count of INT32_MAX is chosen because four times that value
    // does not fit in 32 bits, so a length check must not wrap around.
    const Case cases[] = {
        {"unknown type code", 1, 2, [](HandChunk& c) { c.Record(9, "bad").WriteInt32(0); }, "element type 9"},
        {"vector in format 2", 1, 2, [](HandChunk& c) { c.Record(1, "bad").WriteVec3({}); }, "element type 1"},
        {"symbol texts in format 2", 1, 2, [](HandChunk& c) { c.Record(6, "bad").WriteCString("x"); },
         "element type 6"},
        {"symbol type in format 0", 0, 0, [](HandChunk& c) { c.Record(7, "bad").WriteInt16(0); }, "element type 7"},
        {"wide text in format 1", 1, 1, [](HandChunk& c) { c.Record(8, "bad").WriteWString(W(u"x")); },
         "element type 8"},
        {"two vectors", 0, 0, [](HandChunk& c) { c.Record(1, "bad", 2).WriteVec3({}).WriteVec3({}); },
         "2 elements"},
        {"negative count", 1, 2, [](HandChunk& c) { c.Record(5, "bad", -5); }, "count of -5"},
        {"count past the chunk", 1, 2, [](HandChunk& c) { c.Record(5, "bad", INT32_MAX).WriteInt32(1); },
         "cut short"},
        {"wide text past the chunk", 1, 2,
         [](HandChunk& c) { c.Record(8, "bad").WriteInt32(1000).WriteInt16(65); }, "cut short"},
        {"stray bytes at the end", 1, 2, [](HandChunk& c) { c.out.WriteUInt8(3); }, "cut short"},
        {"unknown record format", 1, 7, [](HandChunk& c) { c.Record(5, "bad").WriteInt32(0); },
         "record format 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HandChunk chunk(c.version);
        // Only version 1 carries the format word, so for version 0 the format in the case serves
        // just the check below.
        if (c.version == 1)
            chunk.out.WriteInt32(c.format);
        // A format other than 0, 1 and 2 cannot read even the good record.
        bool goodRecord = c.format <= 2;
        if (goodRecord)
            chunk.Record(5, "good").WriteInt32(11);
        c.badRecord(chunk);

        LogCapture log;
        KeywordTable table;
        // The second argument is the source name that the message has to quote.
        EXPECT_FALSE(chunk.Load(table, "levels/door.kwt"));
        EXPECT_TRUE(chunk.leftAfterChunk);
        EXPECT_TRUE(log.Has({"KeywordTable::Load: ", c.message, "'levels/door.kwt'"})) << log.All();
        int32_t good = 0;
        // The good field is readable exactly when a good record was written, and the count shows
        // that nothing of the bad record was kept.
        EXPECT_EQ(table.GetInt32(Sym("good"), good), goodRecord);
        EXPECT_EQ(table.GetFieldCount(), goodRecord ? 1 : 0);
    }
}

TEST_F(KeywordTableChunkTest, UnknownVersionsAndDamagedHeadersFail)
{
    // No format word is written, as the version is refused before any record is read. The marker
    // is still reached, so the whole chunk was passed over.
    HandChunk version2(2);
    version2.Record(5, "a").WriteInt32(1);
    KeywordTable table;
    LogCapture log;
    EXPECT_FALSE(version2.Load(table));
    EXPECT_TRUE(version2.leftAfterChunk);
    EXPECT_TRUE(log.Has({"chunk version 2 is not 0 or 1"})) << log.All();
    EXPECT_EQ(table.GetFieldCount(), 0);

    // A header whose size is below its own 16 bytes, and a header cut short: nothing to enter.
    for (uint32_t size : {8u, 0u}) {
        MemChunkOutput out = NewOutput();
        // The chunk is not ended, so the size field keeps the value given here.
        out.BeginChunkHeader(vyk::ChunkHeader::Make("default", 1, size));
        DataBuffer bytes = out.Written();
        MemResourceInput whole(bytes);
        EXPECT_FALSE(table.Load(whole, "short.kwt"));
        // Twelve bytes end inside the 16-byte header.
        MemResourceInput cut(bytes.Slice(0, 12));
        EXPECT_FALSE(table.Load(cut, "short.kwt"));
    }
    EXPECT_TRUE(log.Has({"no whole chunk header at byte 0 of 'short.kwt'"})) << log.All();
    EXPECT_EQ(table.GetFieldCount(), 0);
}

// The input cut at every length: a load succeeds exactly when the cut leaves whole records (their closing
// padding may be missing), and keeps every whole record before the cut.
TEST_F(KeywordTableChunkTest, EveryCutOfAChunkLoadsTheWholeRecordsBeforeIt)
{
    const int16_t shorts[] = {1, 2, 3};
    KeywordTable table;
    table.SetInt16s(Sym("shorts"), shorts, shorts + 3);
    table.SetWString(Sym("w"), W(u"abc"));
    table.SetSymbol(Sym("s"), Sym("w"));
    SymbolTable symbols;
    MemChunkOutput resource = NewOutput();
    vyk::ResourceOutput out(&resource, &symbols);
    table.Save(out);
    DataBuffer bytes = resource.Written();
    // Header 0-16, format word 16-20, shorts 20-34 (+2 padding), w 36-50 (+2), s 52-58 (+2).
    ASSERT_EQ(bytes.Size(), 60u);
    // A range of cuts, both ends included, that fall after a whole record or inside its closing
    // padding, with the number of fields such a cut leaves.
    struct Whole {
        uint32_t from, to;
        int32_t fields;
    };
    // Cuts at 34, 35 and 36 load one field and succeed; cuts from 37 to 49 keep that field but
    // fail, as they end inside w. A cut at 20 leaves just the format word, which is a valid chunk
    // without fields.
    const Whole whole[] = {{20, 20, 0}, {34, 36, 1}, {50, 52, 2}, {58, 60, 3}};

    LogCapture log;
    // The last round uses the full length, so the undamaged chunk is covered too.
    for (uint32_t cut = 0; cut <= bytes.Size(); ++cut) {
        SCOPED_TRACE(cut);
        MemResourceInput in(bytes.Slice(0, cut));
        // Shared, since every round reads with the same symbols.
        in.SetSymbolTableShared(&symbols);
        KeywordTable loaded;
        bool ok = loaded.Load(in);
        int32_t expectedFields = 0;
        bool expectedOk = false;
        // The entries must stay in rising order: the last one whose start the cut has reached
        // decides the number of fields.
        for (const Whole& w : whole) {
            if (cut >= w.from)
                expectedFields = w.fields;
            if (cut >= w.from && cut <= w.to)
                expectedOk = true;
        }
        EXPECT_EQ(ok, expectedOk);
        EXPECT_EQ(loaded.GetFieldCount(), cut < 20 ? 0 : expectedFields);
    }
}

} // namespace
