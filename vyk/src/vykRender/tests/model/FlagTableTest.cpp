/*
 * Checks how a keyword table is stored behind a presence word, by writing tables into a payload
 * and reading them back. Reading replaces what the target table held, so both tests first put a
 * Water field into it and expect that field to be gone. A payload that announces a table but does
 * not hold a readable one makes the read answer false.
 */
#include "vykRender/model/FlagTable.h"

#include "tests/support/LogCapture.h"
#include "tests/support/SymbolScope.h"
#include "vykFile/chunk/ChunkOutput.h"
#include "vykRender/renderdata/ModelKeywords.h"
#include "vykRender/tests/renderdata/ChunkFixtures.h"

#include <gtest/gtest.h>

namespace {

using modeltest::Payload;
using vyk::ChunkOutput;
using vyk::FlagTable;
using vyk::KeywordTable;

using FlagTableTest = SymbolFixture;

TEST_F(FlagTableTest, TheTableFollowsAPresenceWordAndTwoBytesOfPadding)
{
    KeywordTable table;
    table.SetBool(vyk::ModelKeyword::NoDraw, true);
    bool answer = false;
    Payload written([&](ChunkOutput& out) { answer = FlagTable::Write(table, out); });
    EXPECT_TRUE(answer) << "the table's write answered success";
    Payload alone([&](ChunkOutput& out) { table.Save(out); });
    // The explicit length is needed because the second byte is zero, where a plain C string would
    // end.
    EXPECT_EQ(written.Bytes(), std::string("\x01\x00\xFF\xFF", 4) + alone.Bytes());

    KeywordTable read;
    read.SetBool(vyk::ModelKeyword::Water, true);
    EXPECT_TRUE(FlagTable::Read(read, written.Input()));
    EXPECT_EQ(read.GetFieldCount(), 1);
    EXPECT_TRUE(read.GetBool(vyk::ModelKeyword::NoDraw));
}

TEST_F(FlagTableTest, AnAbsentTableReadsAsAnEmptyOneAndADamagedOneFails)
{
    KeywordTable read;
    read.SetBool(vyk::ModelKeyword::Water, true);
    Payload absent([&](ChunkOutput& out) { out.WriteInt16(0).WriteInt16(0); });
    EXPECT_TRUE(FlagTable::Read(read, absent.Input()));
    EXPECT_EQ(read.GetFieldCount(), 0);

    // The presence word is 1, so the reader goes on to a table of which only these four bytes
    // exist.
    Payload damaged([&](ChunkOutput& out) { out.WriteInt16(1).WriteInt16(0).WriteInt32(7); });
    LogCapture log;
    EXPECT_FALSE(FlagTable::Read(read, damaged.Input()));
}

} // namespace
