/*
 * Checks the list that maps symbols to the small positions stored in files in their place. Tables
 * are filled by first use, written as "symlist" chunks and read back, either in the names form,
 * which holds the texts, or in the positions form, which refers to a second table shared by the
 * whole file. The names form must keep each name at its stored position, even when two become
 * equal, since other data refers to it by number. The positions form is a plain set and drops
 * repeats.
 */
#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/chunk/ResourceOutput.h"
#include "vykFile/chunk/SymbolTable.h"
#include "vykSys/text/String.h"
#include "vykSys/text/Symbol.h"

#include "tests/support/LogCapture.h"
#include "tests/support/SymbolScope.h"

#include "vykFile/tests/ChunkBytes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using vyk::DataBuffer;
using vyk::MemChunkOutput;
using vyk::MemResourceInput;
using vyk::String;
using vyk::Symbol;
using vyk::SymbolTable;
using Bytes = std::vector<uint8_t>;

// A names-form "symlist" chunk holding the names, as a file stores it.
DataBuffer NameList(const std::vector<std::string>& names)
{
    MemChunkOutput out = NewOutput();
    out.BeginChunk("symlist", 0);
    // A 16-bit count and 16 bits of padding come before the names.
    out.WriteInt16(static_cast<int16_t>(names.size())).WriteInt16(0);
    for (const std::string& name : names)
        out.WriteCString(name.c_str());
    out.EndChunk();
    return out.Written();
}

std::vector<std::string> NamesOf(const SymbolTable& table)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < table.Count(); ++i)
        names.emplace_back(table.SymbolAt(i).CText());
    return names;
}

using SymbolTableTest = SymbolFixture;

TEST_F(SymbolTableTest, PositionsFollowFirstUse)
{
    SymbolTable table;
    Symbol a = Symbol::FromText("a");
    Symbol b = Symbol::FromText("b");
    // Find only looks: had it added the name, b would not get position 0 on the next line.
    EXPECT_EQ(table.Find(a), -1);
    EXPECT_EQ(table.IndexOf(b), 0);
    EXPECT_EQ(table.IndexOf(a), 1);
    EXPECT_EQ(table.IndexOf(b), 0);
    EXPECT_EQ(table.Count(), 2);
    EXPECT_EQ(table.Find(a), 1);
    EXPECT_EQ(table.SymbolAt(1), a);
    EXPECT_TRUE(table.SymbolAt(2).IsEmpty());
    EXPECT_TRUE(table.SymbolAt(-1).IsEmpty());
    SymbolTable other;
    other.IndexOf(a);
    // Adds only what the other table lacks, behind its own names, so a stays at 0 although it is
    // at 1 here.
    table.AddAllTo(other);
    EXPECT_EQ(NamesOf(other), (std::vector<std::string>{"a", "b"}));
    table.Clear();
    EXPECT_EQ(table.Count(), 0);
    EXPECT_EQ(table.Find(b), -1);
}

TEST_F(SymbolTableTest, WritesTheNamesFormAndReadsItBack)
{
    SymbolTable table;
    table.IndexOf(Symbol::FromText("door"));
    // The empty symbol takes a position like any other and is stored as a lone NUL.
    table.IndexOf(Symbol());
    table.IndexOf(Symbol::FromText("ab"));
    MemChunkOutput out = NewOutput();
    EXPECT_TRUE(table.Write(out));
    // The names take 5 + 1 + 3 = 9 bytes; 16 + 4 + 9 = 29 is padded with 0xFF to 32.
    EXPECT_EQ(BytesOf(out.Written()), (Bytes{'s', 'y', 'm', 'l', 'i', 's', 't', 0, 32, 0, 0, 0, 0, 0, 0, 0,
                                             3, 0, 0, 0, 'd', 'o', 'o', 'r', 0, 0, 'a', 'b', 0, 0xFF, 0xFF, 0xFF}));

    MemResourceInput in(out.Written());
    SymbolTable read;
    // Read enters and leaves the chunk itself, so the depth is back at 0 afterwards.
    EXPECT_TRUE(read.Read(in, nullptr, true));
    EXPECT_EQ(NamesOf(read), (std::vector<std::string>{"door", "", "ab"}));
    EXPECT_EQ(read.SymbolAt(1).Index(), 0);
    EXPECT_EQ(in.ChunkDepth(), 0);
    EXPECT_EQ(in.BytesLeft(), 0u);
}

TEST_F(SymbolTableTest, EmptyTableIsWrittenOnlyWhenAsked)
{
    SymbolTable table;
    MemChunkOutput out = NewOutput();
    // Writing nothing for an empty table counts as success; Write gives a chunk of 16 + 4 = 20
    // bytes.
    EXPECT_TRUE(table.WriteIfNotEmpty(out));
    EXPECT_EQ(out.Tell(), 0);
    EXPECT_TRUE(table.Write(out));
    EXPECT_EQ(BytesOf(out.Written()), (Bytes{'s', 'y', 'm', 'l', 'i', 's', 't', 0, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(SymbolTableTest, TextFormLabelsEveryName)
{
    SymbolTable table;
    table.IndexOf(Symbol::FromText("lamp"));
    MemChunkOutput out = NewOutput(vyk::ChunkOutput::kText);
    table.Write(out);
    DataBuffer text = out.Written();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.Data()), text.Size()),
              "CHUNK\n ChunkID int32=symlist\n Size uint32=0\n Version uint32=0\n"
              " tableLen int16=1\n pad int16=0\n string[0] string=\"lamp\"\n");
}

TEST_F(SymbolTableTest, TableTooLargeForItsCountIsRefusedWhole)
{
    SymbolTable table;
    char name[16];
    // The loop includes its bound, so the table ends up with 32768 names, one more than a signed
    // 16-bit count can hold.
    for (int i = 0; i <= SymbolTable::kMaxWritten; ++i) {
        std::snprintf(name, sizeof name, "n%d", i);
        table.IndexOf(Symbol::FromText(name));
    }
    LogCapture log;
    MemChunkOutput out = NewOutput();
    EXPECT_FALSE(table.Write(out));
    EXPECT_TRUE(log.Has({"SymbolTable::Write", "32768 names"}));
    EXPECT_FALSE(table.WriteIfNotEmpty(out));
    EXPECT_FALSE(table.WritePositions(out));
    // The size is checked before a chunk is begun, so a refusal leaves neither bytes nor an open
    // chunk behind.
    EXPECT_EQ(out.Tell(), 0);
    EXPECT_EQ(out.Depth(), 0);
}

TEST_F(SymbolTableTest, TranslatorsRewriteNamesAndKeepTheFilesPositions)
{
    // "Door" and "door" become one name when downcased; "Lamp" becomes "light", already in the list.
    DataBuffer list = NameList({"Door", "light", "door", "Lamp", "key"});
    {
        MemResourceInput in(list);
        SymbolTable table;
        EXPECT_TRUE(table.ReadDowncased(in, true, true));
        EXPECT_EQ(NamesOf(table), (std::vector<std::string>{"door", "light", "door", "lamp", "key"}));
        // "door" now stands at 0 and 2, and a search answers the first. Merging the two would move
        // "key" from 4 to 3 and break references stored in the file.
        EXPECT_EQ(table.Find(Symbol::FromText("door")), 0);
        EXPECT_EQ(table.IndexOf(Symbol::FromText("key")), 4);
    }
    {
        MemResourceInput in(list);
        ASSERT_TRUE(in.EnterNextChunk());
        // This constructor reads from a chunk already entered, and it matches the name to replace
        // without regard to case.
        SymbolTable table(in, String::FromText("LAMP"), String::FromText("light"));
        EXPECT_EQ(NamesOf(table), (std::vector<std::string>{"Door", "light", "door", "light", "key"}));
        EXPECT_EQ(table.SymbolAt(4), Symbol::FromText("key"));
    }
}

TEST_F(SymbolTableTest, PositionsFormStoresEachNameOnce)
{
    SymbolTable fileTable;
    SymbolTable list;
    list.IndexOf(Symbol::FromText("b"));
    list.IndexOf(Symbol::FromText("a"));
    fileTable.IndexOf(Symbol::FromText("a"));
    MemChunkOutput target = NewOutput();
    vyk::ResourceOutput out(&target, &fileTable);
    // The file's table holds a at 0, and writing the list adds b at 1, so the list b, a is stored
    // as 1, 0.
    EXPECT_TRUE(list.WritePositions(out));
    out.BeginChunk("symlist", 0);
    // Written by hand with a repeat: positions 1, 1, 0 must read as b, a. The chunk is 16 + 4 + 6
    // = 26 bytes, padded to 28.
    out.WriteInt16(3).WriteInt16(0).WriteInt16(1).WriteInt16(1).WriteInt16(0);
    out.EndChunk();
    EXPECT_EQ(BytesOf(target.Written()),
              (Bytes{'s', 'y', 'm', 'l', 'i', 's', 't', 0, 24, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0,
                     's', 'y', 'm', 'l', 'i', 's', 't', 0, 28, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 1, 0, 1, 0, 0, 0,
                     0xFF, 0xFF}));

    MemResourceInput in(target.Written());
    in.SetSymbolTableShared(&fileTable);
    SymbolTable read;
    EXPECT_TRUE(read.ReadPositions(in));
    EXPECT_EQ(NamesOf(read), (std::vector<std::string>{"b", "a"}));
    // Without this the names from the first chunk would still be there and the second read would
    // prove nothing.
    read.Clear();
    EXPECT_TRUE(read.ReadPositions(in));
    EXPECT_EQ(NamesOf(read), (std::vector<std::string>{"b", "a"}));
}

TEST_F(SymbolTableTest, ShortListReadsWhatIsThere)
{
    // Claims 65535 names and holds one, which ends the chunk without padding.
    MemChunkOutput out = NewOutput();
    out.BeginChunk("symlist", 0);
    // As an unsigned 16-bit count, -1 is 65535.
    out.WriteInt16(-1).WriteInt16(0).WriteCString("one");
    out.EndChunk();
    MemResourceInput in(out.Written());
    SymbolTable table;
    // A short list answers false but keeps the names it found, and the chunk is still left
    // properly.
    EXPECT_FALSE(table.Read(in, nullptr, true));
    EXPECT_EQ(NamesOf(table), (std::vector<std::string>{"one"}));
    EXPECT_EQ(in.ChunkDepth(), 0);
    EXPECT_FALSE(table.Read(in, nullptr, true));
}

} // namespace
