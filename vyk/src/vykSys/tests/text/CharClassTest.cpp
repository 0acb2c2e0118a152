/*
 * Checks the ASCII helpers for hex digits, letter case and character classes, mostly with
 * characters that stand right beside a valid range.
 */
#include "vykSys/text/CharClass.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

namespace {

TEST(CharClassTest, HexDigitReadsBothCasesAndRefusesTheRest)
{
    // '/' and ':' enclose the digits, '@' and 'G' the upper-case hex letters, '`' and 'g' the
    // lower-case ones. 0xFF41 would pass as 'A' if it were cut to its low byte.
    const std::pair<uint32_t, int> cases[] = {{'0', 0},  {'9', 9},  {'a', 10}, {'F', 15}, {'g', -1},      {'/', -1},
                                              {':', -1}, {'@', -1}, {'`', -1}, {'G', -1}, {0xFF41, -1}, {0xFFFFFFFF, -1}};
    for (const auto& [c, value] : cases)
        EXPECT_EQ(vyk::HexDigit(c), value) << c;
}

// Only the 26 ASCII letters change case, for bytes and wide code units alike; a byte above 0x7F stays,
// whatever its sign as a char.
TEST(CharClassTest, CaseChangesOnlyTheAsciiLetters)
{
    const std::pair<char, char> lower[] = {{'A', 'a'}, {'Z', 'z'}, {'a', 'a'}, {'@', '@'}, {'[', '['},
                                           {'`', '`'}, {'{', '{'}, {'5', '5'}, {'\xC4', '\xC4'}};
    for (const auto& [c, expected] : lower) {
        EXPECT_EQ(vyk::LowerAscii(c), expected) << c;
        // A letter must give the same capital from either case; other characters must come back
        // unchanged.
        EXPECT_EQ(vyk::UpperAscii(expected), vyk::IsAsciiLetter(c) ? vyk::UpperAscii(c) : c) << c;
    }
    EXPECT_EQ(vyk::LowerAscii(uint32_t('Q')), uint32_t('q'));
    EXPECT_EQ(vyk::LowerAscii(uint32_t(0xFF21)), uint32_t(0xFF21));
    EXPECT_EQ(vyk::UpperAscii('q'), 'Q');
    EXPECT_TRUE(vyk::IsAsciiDigit('0') && vyk::IsAsciiDigit('9'));
    EXPECT_FALSE(vyk::IsAsciiDigit('/') || vyk::IsAsciiDigit(':') || vyk::IsAsciiLetter('\xE4'));
}

} // namespace
