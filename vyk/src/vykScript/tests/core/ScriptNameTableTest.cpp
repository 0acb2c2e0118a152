/*
 * Pins down how ScriptNameTable numbers texts: a new text takes the next id from 0, a known one
 * gets its old id back, and lookups compare length and case. The tests then place texts at chosen
 * ids, grow the table to 5000 names and fill it to its limit. Each test builds its own table, so
 * the ids it expects depend only on its own calls and their order.
 */
#include "vykScript/core/ScriptNameTable.h"

#include "tests/support/LogCapture.h"
#include "vykScript/tests/ScriptTestSupport.h"

#include <string>

using vyk::ScriptNameTable;
using vyk::String;

namespace {

TEST(ScriptNameTableTest, InternsEachTextOnceWithDenseIds)
{
    ScriptNameTable table;
    EXPECT_EQ(table.Intern(String::FromText("alpha")), 0);
    EXPECT_EQ(table.Intern(String::FromText("Alpha")), 1);
    EXPECT_EQ(table.Intern("alpha", 5), 0);
    EXPECT_EQ(table.Intern("", 0), 2);
    EXPECT_EQ(table.Find("Alpha", 5), 1);
    EXPECT_EQ(table.Find("beta", 4), -1);
    EXPECT_STREQ(table.GetName(1).CText(), "Alpha");
    EXPECT_TRUE(table.GetName(3).IsEmpty());
    EXPECT_TRUE(table.GetName(-1).IsEmpty());
    // Texts with NUL bytes are texts of their own.
    EXPECT_EQ(table.Intern("a\0b", 3), 3);
    EXPECT_EQ(table.Intern("a", 1), 4);
}

TEST(ScriptNameTableTest, EnterAtFillsTheIdsBeforeWithUnfindableEmptyTexts)
{
    ScriptNameTable table;
    table.EnterAt(3, "if");
    // Id 2 was already filled when id 3 was entered, so this changes nothing; the next call brings
    // a text that is known and adds no ids either. The count stays at 3 + 1 = 4.
    table.EnterAt(2, "else");
    table.EnterAt(5, "if");
    EXPECT_EQ(table.Count(), 4);
    EXPECT_EQ(table.Find("if", 2), 3);
    EXPECT_EQ(table.Find("else", 4), -1);
    EXPECT_EQ(table.Intern("", 0), 4);
}

TEST(ScriptNameTableTest, ManyTextsStayFindableAndInPlaceAsTheTableGrows)
{
    ScriptNameTable table;
    table.Intern("name0", 5);
    // Running code holds the addresses of the texts.
    const String* first = &table.GetName(0);
    for (int i = 1; i < 5000; ++i) {
        const std::string text = "name" + std::to_string(i);
        ASSERT_EQ(table.Intern(text.c_str(), static_cast<uint32_t>(text.size())), i);
    }
    EXPECT_EQ(&table.GetName(0), first);
    EXPECT_STREQ(first->CText(), "name0");
    for (int i = 0; i < 5000; i += 7) {
        const std::string text = "name" + std::to_string(i);
        EXPECT_EQ(table.Find(text.c_str(), static_cast<uint32_t>(text.size())), i);
    }
}

TEST(ScriptNameTableTest, AFullTableAnswersNoNameForNewTexts)
{
    LogCapture log;
    ScriptNameTable table;
    // Takes id kMaxNames - 2, so exactly one id is left for the texts that follow.
    table.EnterAt(ScriptNameTable::kMaxNames - 2, "last but one");
    EXPECT_EQ(table.Intern("last", 4), ScriptNameTable::kMaxNames - 1);
    EXPECT_EQ(table.Intern("one too many", 12), 0);
    EXPECT_EQ(table.Intern("another", 7), 0);
    EXPECT_EQ(table.Intern("last", 4), ScriptNameTable::kMaxNames - 1);
    EXPECT_EQ(table.Count(), ScriptNameTable::kMaxNames);
    // Two texts were refused, yet only one line is logged.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("ScriptNameTable::Intern"), std::string::npos);
}

} // namespace
