/*
 * Runs the text helpers over small tables of inputs and expected results. Lower casing, trimming
 * and token cleaning change a string in place, the key/value parser adds to a map the caller
 * passes in, and the scan functions report success and write the number through a reference. Lower
 * casing and trimming leave the bytes above 0x7F used here alone, as neither letters nor
 * whitespace.
 */
#include "vykSys/text/TextTools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include <string>
#include <utility>
#include <vector>

namespace {

using vyk::String;

TEST(TextToolsTest, LowerCaseChangesOnlyAsciiLetters)
{
    char text[] = "MiXeD 9_Z\xC4\xE4";
    LowerCaseAscii(text);
    EXPECT_STREQ(text, "mixed 9_z\xC4\xE4");
    LowerCaseAscii(nullptr);

    String name = String::FromText("Name\xC4");
    MakeLowerCase(name);
    EXPECT_EQ(name, "name\xC4");
}

TEST(TextToolsTest, TrimWhitespaceRemovesBothEnds)
{
    const std::pair<const char*, const char*> cases[] = {
        {" \t a b \r\n", "a b"}, {"ab", "ab"}, {" \v\f ", ""}, {"", ""}, {"\xA0x\xA0", "\xA0x\xA0"}};
    for (const auto& [text, trimmed] : cases) {
        String s = String::FromText(text);
        TrimWhitespace(s);
        EXPECT_EQ(s, trimmed) << text;
    }
}

TEST(TextToolsTest, CleanTokenRemovesTheFirstCommaAndSemicolon)
{
    struct Case {
        const char* text;
        bool underscores;
        const char* cleaned;
    };
    // Only the first of each mark goes: "a,b,c;" loses one comma and its semicolon and becomes
    // "ab,c". With the flag set, underscores turn into spaces.
    const Case cases[] = {{"a,b,c;", false, "ab,c"},
                          {"x;y;z", false, "xy;z"},
                          {",;_a_b_", false, "_a_b_"},
                          {"big_red_door,", true, "big red door"},
                          {"plain", true, "plain"}};
    for (const Case& c : cases) {
        String s = String::FromText(c.text);
        CleanToken(s, c.underscores);
        EXPECT_EQ(s, c.cleaned) << c.text;
    }
}

TEST(TextToolsTest, KeyValuePairsSkipIncompletePieces)
{
    vyk::Map<String, String> pairs;
    pairs[String::FromText("kept")] = String::FromText("1");
    // The later size wins, and name=a=b splits at its first equals sign. =x has no key, y= no
    // value and bare no equals sign, so they add nothing; the entry already in the map stays.
    ParseKeyValuePairs(String::FromText("size=3 \t name=a=b\r\n=x y= bare  size=4\n"), pairs);

    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto& [key, value] : pairs)
        entries.emplace_back(key.CText(), value.CText());
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"kept", "1"}, {"name", "a=b"}, {"size", "4"}};
    EXPECT_EQ(entries, expected);
}

} // namespace

TEST(TextToolsTest, ScanReadsLikeScanfAndLeavesTheValueWithoutANumber)
{
    struct Case {
        const char* text;
        bool isInteger;
        bool isFloat;
        int32_t integer; // from a start of 7
        float real;      // from a start of 7
    };
    // The two scans stop at different places: "1e3" is the integer 1 but the float 1000, and ".5"
    // has no integer because no digit comes before the point. A sign must be followed directly by
    // the number, so "- 1" fails.
    const Case cases[] = {
        {" 12x", true, true, 12, 12.0f},   {"\t-3.5", true, true, -3, -3.5f}, {"+4", true, true, 4, 4.0f},
        {".5", false, true, 7, 0.5f},      {"x1", false, false, 7, 7.0f},     {"", false, false, 7, 7.0f},
        {"-", false, false, 7, 7.0f},      {"+-1", false, false, 7, 7.0f},    {"- 1", false, false, 7, 7.0f},
        {"1e3", true, true, 1, 1000.0f},   {"INF", false, true, 7, INFINITY}, {".", false, false, 7, 7.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int32_t integer = 7;
        float real = 7.0f;
        EXPECT_EQ(ScanInteger(c.text, int32_t(strlen(c.text)), integer), c.isInteger);
        EXPECT_EQ(ScanFloat(c.text, int32_t(strlen(c.text)), real), c.isFloat);
        EXPECT_EQ(integer, c.integer);
        EXPECT_EQ(real, c.real);
    }
    // NaN is unequal to itself, so it cannot go through the table's EXPECT_EQ.
    float nan = 7.0f;
    EXPECT_TRUE(ScanFloat("nan", 3, nan));
    EXPECT_TRUE(std::isnan(nan));
}
