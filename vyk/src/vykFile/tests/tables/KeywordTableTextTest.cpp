#include "vykFile/tables/KeywordTable.h"
#include "vykFile/tables/KeywordTableTokenizer.h"

#include "tests/support/LogCapture.h"
#include "tests/support/SymbolScope.h"
#include "tests/support/TestText.h"
#include "vykSys/text/String.h"
#include "vykSys/text/WString.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using vyk::KeywordTable;
using vyk::Symbol;

namespace {

std::string Written(const KeywordTable& table)
{
    vyk::String text;
    table.WriteText(text, "\n", "  ");
    return Std(text);
}

std::string Parsed(const std::string& text)
{
    KeywordTable table;
    table.ParseText(S(text));
    return Written(table);
}

using KeywordTableTextTest = SymbolFixture;

TEST_F(KeywordTableTextTest, StatementsBecomeFields)
{
    struct Case {
        const char* text;
        const char* fields; // the written lines of the table's fields
    };
    const Case cases[] = {
        // Bare names are lower-cased, quoted ones keep their case; "=" and "," are optional.
        {"KeywordTable { int32 Count = 5; }", "int32 \"count\"=5;"},
        {"KeywordTable { int32 \"Count\" = 5; }", "int32 \"Count\"=5;"},
        {"{ int16 a 1 2 , 3 ;}", "int16 \"a\"=1,2,3;"},
        // Bare type words are lower-cased too; a quoted one must match exactly.
        {"{ INT8 a = 1; \"INT8\" b = 2; \"int8\" c = 3; }", "int8 \"a\"=1;\n  int8 \"c\"=3;"},
        // Escapes: "\x" takes two digits, stopping at one that is not a digit but skipping it anyway.
        {"{ string s = \"\\x41\"; }", "string \"s\"=\"A\";"},
        {"{ string s = \"\\x4gB\"; }", "string \"s\"=\"@B\";"},
        {"{ string s = \"a\\tb\\\"c\\\\d\\qe\"; }", "string \"s\"=\"a\\tb\\\"c\\\\dqe\";"},
        // Single quotes: '' is one quote, adjacent pieces join.
        {"{ string s = 'it''s'; }", "string \"s\"=\"it's\";"},
        {"{ string s = 'ab'\n  'cd'; }", "string \"s\"=\"abcd\";"},
        {"{ symbol s = Bare, \"Quoted\"; }", "string \"s\"=\"bare\",\"Quoted\";"},
        // Only double-quoted values give wide text.
        {"{ wstring w = \"A\\X20ACb\", bare, 'single'; }", "wstring \"w\"=\"A\\X20ACb\",\"\",\"\";"},
        // Text before the first "{" and after the first "}" between tokens is ignored.
        {"int32 a = 1; KeywordTable { int32 b = 2; } int32 c = 3;", "int32 \"b\"=2;"},
        {"{ string s = \"}\"; }", "string \"s\"=\"}\";"},
        // Unknown type words, names without values and empty statements change nothing.
        {"{ ;; flaot x = 1; int32 noValue; int32; int8 ok = 1 }", "int8 \"ok\"=1;"},
        // A later statement replaces an earlier field of the same name, type included.
        {"{ int32 a = 1; float a = 2; }", "float \"a\"=2.000000;"},
        // Numbers read as atoi and atof: leading blanks and sign, trailing junk ignored, the 32-bit range
        // held, then the element's width.
        {"{ int32 a = \" +12abc\", -7, 99999999999, -99999999999, x; }",
         "int32 \"a\"=12,-7,2147483647,-2147483648,0;"},
        {"{ int8 a = 300, -129; int16 b = 70000; }", "int8 \"a\"=44,127;\n  int16 \"b\"=4464;"},
        {"{ float f = 1.5e1, 1e39, -1e400, 1e-400, junk; }", "float \"f\"=15.000000,inf,-inf,0.000000,0.000000;"},
        // Hexadecimal floats as atof reads them; "0x" without digits is the 0 before it.
        {"{ float f = 0x10, -0X1.8p1, \" +0xAp-1z\", 0x1p200, 0x1p-5000, 0x, 0x-5, 0xg, 0xinf; }",
         "float \"f\"=16.000000,-3.000000,5.000000,inf,0.000000,0.000000,0.000000,0.000000,0.000000;"},
        // No "{" at all: an empty table.
        {"int32 a = 1;", ""},
        // A statement cut off by the end of the text is lost.
        {"{ int32 a = 1; int32 b = 2", "int32 \"a\"=1;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string fields = c.fields;
        EXPECT_EQ(Parsed(c.text), "KeywordTable {" + (fields.empty() ? "" : "\n  " + fields) + "\n}");
    }
}

// Every statement looks its name up among the fields before it: a table of tens of thousands of fields
// took minutes while that was a scan, and must keep its order and its last-statement-wins rule now that
// it is not.
TEST_F(KeywordTableTextTest, ATableOfManyFieldsKeepsItsOrderAndLaterStatementsReplaceEarlierOnes)
{
    constexpr int kFields = 50000;
    std::string text = "KeywordTable {\n";
    for (int i = 0; i < kFields; ++i)
        text += "int32 f" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
    text += "float f7 = 0.5; int32 f49999 = -1; int32 extra = 3; }";
    KeywordTable table;
    table.ParseText(S(text));

    ASSERT_EQ(table.GetFieldCount(), kFields + 1);
    for (int i : {0, 1, 16, 17, 12345, kFields - 2})
        EXPECT_EQ(std::string(table.GetField(i)->Name().CText()), Cat("f", i));
    EXPECT_EQ(table.GetField(kFields)->Name(), Sym("extra"));
    int32_t value = 0;
    float f = 0;
    EXPECT_TRUE(table.GetInt32(Sym("f12345"), value));
    EXPECT_EQ(value, 12345);
    EXPECT_TRUE(table.GetFloat(Sym("f7"), f));
    EXPECT_EQ(f, 0.5f);
    EXPECT_TRUE(table.GetInt32(Sym("f49999"), value));
    EXPECT_EQ(value, -1);

    // A removed field moves the ones after it: they are still found where they are now.
    table.Remove(Sym("f3"));
    EXPECT_FALSE(table.GetInt32(Sym("f3"), value));
    EXPECT_TRUE(table.GetInt32(Sym("f20"), value));
    EXPECT_EQ(value, 20);
    EXPECT_EQ(table.GetField(3)->Name(), Sym("f4"));
    table.SetInt32(Sym("f20"), 21);
    EXPECT_EQ(table.GetFieldCount(), kFields);
    EXPECT_TRUE(table.GetInt32(Sym("f20"), value));
    EXPECT_EQ(value, 21);
    table.Clear();
    EXPECT_FALSE(table.GetInt32(Sym("f20"), value));
}

TEST_F(KeywordTableTextTest, TheTextEndsAtItsFirstNul)
{
    EXPECT_EQ(Parsed(std::string("{ int32 a = 1; \0 int32 b = 2; }", 31)), "KeywordTable {\n  int32 \"a\"=1;\n}");
}

TEST_F(KeywordTableTextTest, AnUnclosedSingleQuotedTextIsReportedWithItsFileAndLine)
{
    LogCapture log;
    KeywordTable table;
    table.ParseText(S("KeywordTable {\n string a = 'x';\n string b = 'y' 'z'\n string c = 'w'; }"), "menu.txt");
    ASSERT_EQ(log.lines.size(), 1u) << log.All();
    EXPECT_TRUE(log.Has({"KeywordTable: parse error (text string entry possibly is not closed with ';')",
                         "'menu.txt'", "line 4"}))
        << log.All();
    // Parsing goes on with the token read: b took c's words as values.
    EXPECT_EQ(Written(table), "KeywordTable {\n  string \"a\"=\"x\";\n  string \"b\"=\"yz\",\"string\",\"c\",\"w\";\n}");

    log.lines.clear();
    KeywordTable unnamed;
    unnamed.ParseText(S("{\n\n string a = 'x' , 'y'; string b = 'end'"));
    EXPECT_TRUE(log.Has({"is not closed with ';') at line 3"})) << log.All();
    EXPECT_EQ(log.lines.size(), 1u) << log.All();
}

TEST_F(KeywordTableTextTest, EveryFieldTypeSurvivesTextToTableToText)
{
    const std::string text = "KeywordTable {\n"
                             "  float \"f\"=1.500000,-0.250000,inf;\n"
                             "  int8 \"b\"=-128,0,127,1,2;\n"
                             "  int16 \"s\"=-32768,32767;\n"
                             "  int32 \"Mixed Case\"=-2147483648,2147483647;\n"
                             "  string \"sym\"=\"plain\",\"q\\\"b\\\\s\\tt\\n\\r\\x01\\x1F\xE9\";\n"
                             "  wstring \"w\"=\"a\\X0001\\t\xE9\\X20AC\",\"\",\"\\\"\\\\\\0z\";\n"
                             "}";
    KeywordTable table;
    table.ParseText(S(text));
    EXPECT_EQ(Written(table), text);

    WString w;
    ASSERT_TRUE(table.GetWString(Symbol::FromText("w"), w, 0));
    EXPECT_EQ(Units(w), u"a\u0001\t\u00E9\u20AC");
    ASSERT_TRUE(table.GetWString(Symbol::FromText("w"), w, 1));
    EXPECT_EQ(Units(w), u"");
    ASSERT_TRUE(table.GetWString(Symbol::FromText("w"), w, 2));
    EXPECT_EQ(Units(w), std::u16string(u"\"\\\0z", 4));

    // The UTF-16 form reads back to the same table.
    WString wide;
    table.WriteWideText(wide);
    KeywordTable again;
    again.ParseWideText(wide);
    EXPECT_EQ(Written(again), text);
}

TEST_F(KeywordTableTextTest, WrittenTextUsesTheSeparatorIndentAndEmptyLinesForEmptyFields)
{
    KeywordTable table;
    const int32_t two[] = {1, 2};
    table.SetInt32s(Symbol::FromText("count"), two, two + 2);
    table.SetInt32s(Symbol::FromText("none"), two, two);
    vyk::String text;
    table.WriteText(text, "\r\n", "\t");
    EXPECT_EQ(text, "KeywordTable {\r\n\tint32 \"count\"=1,2;\r\n\t\r\n}");
}

TEST_F(KeywordTableTextTest, WideTextKeepsUnitsAndWidensEightBitLinesThroughTheCodePage)
{
    KeywordTable table;
    table.SetSymbol(Symbol::FromText("euro"), Symbol::FromText("\x80"));
    WString value;
    value.Assign(u"\u0001\u4E2D\"", 3);
    table.SetWString(Symbol::FromText("w"), value);
    WString wide;
    table.WriteWideText(wide);
    EXPECT_EQ(Units(wide), u"\uFEFFKeywordTable {\n\tstring \"euro\"=\"\u20AC\";\n\twstring \"w\"=\"\u0001\u4E2D\\\"\";\n}");

    // Read back, the symbol gets its code-page byte again.
    KeywordTable again;
    again.ParseWideText(wide);
    vyk::String text;
    ASSERT_TRUE(again.GetString(Symbol::FromText("euro"), text));
    EXPECT_EQ(text, "\x80");
    ASSERT_TRUE(again.GetWString(Symbol::FromText("w"), value));
    EXPECT_EQ(Units(value), u"\u0001\u4E2D\"");
}

// The tokenizer reads only the units it is given: every cut of a text, in a buffer of exactly that
// length, parses without reading past it (the address sanitizer watches the end).
TEST_F(KeywordTableTextTest, NoCutOfATextIsReadPastItsEnd)
{
    const std::string text = "KeywordTable { int8 \"a\\x4\" = 'x''y' 'z' , \"\\X12\", bare; wstring w = \"\\"
                             "t\\x\"; float f = 1.5 }";
    for (size_t length = 0; length <= text.size(); ++length) {
        std::unique_ptr<char[]> bytes(new char[length]);
        std::unique_ptr<char16_t[]> units(new char16_t[length]);
        for (size_t i = 0; i < length; ++i) {
            bytes[i] = text[i];
            units[i] = static_cast<unsigned char>(text[i]);
        }
        for (bool wide : {false, true}) {
            vyk::KeywordTableTokenizer tokens = wide
                ? vyk::KeywordTableTokenizer(units.get(), static_cast<int32_t>(length), nullptr)
                : vyk::KeywordTableTokenizer(bytes.get(), static_cast<int32_t>(length), nullptr);
            int32_t steps = 0;
            for (tokens.Start(); !tokens.EndOfTable() && steps < 1000; ++steps) {
                if (!tokens.NextToken())
                    tokens.NextStatement();
            }
            EXPECT_TRUE(tokens.EndOfTable()) << "cut at " << length;
        }
    }
}

} // namespace
