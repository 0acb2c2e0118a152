/*
 * Checks that a keyword table source parses to the same table whatever its encoding, that damaged
 * or tiny sources give a sensible result, and that a string table built from such a table finds
 * its texts and keeps its owner's list up to date. Parse turns raw bytes into a table and writes
 * that back as text, so one string comparison covers names, types and values together. Utf16
 * builds both UTF-16 forms from plain text. The fixture's log lets a test demand silence or one
 * particular message.
 */
#include "vykFile/tables/StringTable.h"

#include "tests/support/LogCapture.h"
#include "tests/support/SymbolScope.h"
#include "tests/support/TestText.h"
#include "vykSys/text/WString.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vyk::KeywordTable;
using vyk::String;
using vyk::Symbol;

// A source with an 8-bit text, a wide text written with an escape and a name whose case must stay.
const char kSource[] = "KeywordTable {\r\n"
                       "\tstring \"Title\" = \"Ghoul Hunt\";\r\n"
                       "\twstring \"Smile\" = \"a \\X263A b\";\r\n"
                       "\tstring quit = \"Quit\";\r\n"
                       "}\r\n";

// Pairs each char with a zero byte, so it suits ASCII text, where the unit's high byte is zero:
// "{" gives FF FE 7B 00 in little-endian order and FE FF 00 7B in big-endian order.
std::string Utf16(const std::string& narrow, bool bigEndian)
{
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char c : narrow) {
        bytes += bigEndian ? '\0' : c;
        bytes += bigEndian ? c : '\0';
    }
    return bytes;
}

class StringTableTest : public testing::Test {
protected:
    // Members are built in order and destroyed in reverse, so the symbol scope is there before the
    // log capture starts and outlives it.
    SymbolScope symbols;

    // The table of a source, in its 8-bit text form.
    std::string Parse(const std::string& bytes)
    {
        KeywordTable table;
        vyk::ParseStringTableSource(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()),
                                    S("assets/texts/menu.txt"), table);
        String text;
        table.WriteText(text, "\n", "");
        return Std(text);
    }

    LogCapture log;
};

TEST_F(StringTableTest, TheThreeEncodingsGiveTheSameTable)
{
    // The name quit has no quotes in the source but comes back quoted, and the tabs and CR LF
    // pairs are gone, since WriteText lays the table out afresh with the line end and indent that
    // Parse gives it.
    const std::string expected = "KeywordTable {\n"
                                 "string \"Title\"=\"Ghoul Hunt\";\n"
                                 "wstring \"Smile\"=\"a \\X263A b\";\n"
                                 "string \"quit\"=\"Quit\";\n"
                                 "}";
    struct Case {
        const char* encoding;
        std::string bytes;
    };
    const Case cases[] = {
        {"8-bit", kSource},
        {"8-bit with a UTF-8 signature", "\xEF\xBB\xBF" + std::string(kSource)},
        {"UTF-16 little-endian", Utf16(kSource, false)},
        {"UTF-16 big-endian", Utf16(kSource, true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding);
        EXPECT_EQ(Parse(c.bytes), expected);
    }
    EXPECT_TRUE(log.lines.empty()) << log.All();
}

TEST_F(StringTableTest, UnitsBeyondEightBitsSurviveInBothByteOrders)
{
    // "wstring w = "é☺";" with the two units written raw.
    const std::string head = "KeywordTable{wstring w=\"";
    const std::string tail = "\";}";
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        std::string bytes = Utf16(head, bigEndian);
        // The explicit length of 4 is needed because each literal holds a zero byte, at which a
        // plain conversion to std::string would stop.
        bytes += bigEndian ? std::string("\x00\xE9\x26\x3A", 4) : std::string("\xE9\x00\x3A\x26", 4);
        // Utf16 puts a byte-order mark in front of whatever it encodes; the tail continues the
        // same text, so its two mark bytes are cut off.
        bytes += Utf16(tail, bigEndian).substr(2);
        KeywordTable table;
        vyk::ParseStringTableSource(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()),
                                    S("t.txt"), table);
        WString text;
        ASSERT_TRUE(table.GetWString(Symbol::FromText("w"), text));
        EXPECT_EQ(Units(text), u"\u00E9\u263A");
    }
}

TEST_F(StringTableTest, SourcesThatStartWithAHighByteButNoMarkAreEightBitText)
{
    // A Latin-1 text before the brace: neither byte-order mark, so the bytes are 8-bit text.
    EXPECT_EQ(Parse("\xE9t\xE9 KeywordTable{string a=\"\xE9\";}"), "KeywordTable {\nstring \"a\"=\"\xE9\";\n}");
    // The literal is split after \xFF because a hex escape takes in every hex digit that follows,
    // and the "a" would become part of it.
    EXPECT_EQ(Parse("\xFF" "a{string a=b;}"), "KeywordTable {\nstring \"a\"=\"b\";\n}");
}

TEST_F(StringTableTest, ShortAndEmptySourcesGiveEmptyTables)
{
    // The fifth source has a lone byte after its mark, which is half a UTF-16 unit, so no brace is
    // ever read from it.
    for (const std::string& bytes : {std::string(), std::string("{"), std::string("\xFF\xFE"), std::string("\xFE\xFF"),
                                     std::string("\xFF\xFE{", 3), std::string("\xEF\xBB\xBF")}) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(Parse(bytes), "KeywordTable {\n}");
    }
}

TEST_F(StringTableTest, AnOddTrailingByteOfUtf16TextIsReportedAndIgnored)
{
    std::string bytes = Utf16("KeywordTable{string a=\"b\";}", false) + "x";
    EXPECT_EQ(Parse(bytes), "KeywordTable {\nstring \"a\"=\"b\";\n}");
    EXPECT_TRUE(log.Has({"odd trailing byte", "assets/texts/menu.txt"})) << log.All();
}

TEST_F(StringTableTest, LookupsReadElementZeroOfTheirOwnWidthAndLeaveMissesAlone)
{
    KeywordTable source;
    source.ParseText(S(kSource));
    vyk::StringTable table(source, Symbol::FromText("menu"), nullptr);

    String narrow = S("unchanged");
    EXPECT_TRUE(table.Lookup(Symbol::FromText("Title"), narrow));
    EXPECT_EQ(Std(narrow), "Ghoul Hunt");
    WString wide;
    EXPECT_TRUE(table.LookupWide(Symbol::FromText("Smile"), wide));
    EXPECT_EQ(Units(wide), u"a \u263A b");

    // Set again so that the check after the two misses shows that neither of them wrote to the
    // output.
    narrow = S("unchanged");
    EXPECT_FALSE(table.Lookup(Symbol::FromText("title"), narrow)); // quoted names keep their case
    EXPECT_FALSE(table.Lookup(Symbol::FromText("Smile"), narrow)); // a wide text is not an 8-bit one
    EXPECT_EQ(Std(narrow), "unchanged");
    wide.FromNarrow("unchanged", 9);
    EXPECT_FALSE(table.LookupWide(Symbol::FromText("Title"), wide));
    EXPECT_FALSE(table.LookupWide(Symbol::FromText("nothing"), wide));
    EXPECT_EQ(vyk::String(wide.ToNarrow()), "unchanged");
}

TEST_F(StringTableTest, ATableStaysInItsOwnersListWhileItLives)
{
    vyk::Array<vyk::StringTable*> loaded;
    KeywordTable empty;
    // The first table lives on the heap and goes away through its reference count, the second on
    // the stack and goes away at the end of its block; both ways must take the table out of the
    // list.
    auto* first = new vyk::StringTable(empty, Symbol::FromText("a"), &loaded);
    first->AddRef();
    {
        vyk::StringTable second(empty, Symbol::FromText("b"), &loaded);
        ASSERT_EQ(loaded.Count(), 2);
        EXPECT_EQ(loaded[0], first);
        EXPECT_EQ(loaded[1], &second);
    }
    ASSERT_EQ(loaded.Count(), 1);
    first->ReleaseRef();
    EXPECT_EQ(loaded.Count(), 0);
}

} // namespace
