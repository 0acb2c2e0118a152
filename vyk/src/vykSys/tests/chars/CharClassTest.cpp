#include "vykSys/chars/CharClass.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

namespace {

TEST(CharClassTest, HexDigitReadsBothCasesAndRefusesTheRest)
{
    const std::pair<uint32_t, int> cases[] = {{'0', 0},  {'9', 9},  {'a', 10}, {'F', 15}, {'g', -1},
                                              {'/', -1}, {':', -1}, {'@', -1}, {'`', -1}, {'G', -1},
                                              {0xFF41, -1}, {0xFFFFFFFF, -1}};
    for (const auto& [c, value] : cases)
        EXPECT_EQ(vyk::HexDigit(c), value) << c;
}

// Only the 26 ASCII letters change case, for bytes and wide code units alike: a byte above 0x7F stays
// whatever its sign as a char, and a code unit stays unless it is an ASCII letter itself.
TEST(CharClassTest, CaseChangesOnlyTheAsciiLetters)
{
    const struct {
        char c, lower, upper;
    } cases[] = {{'A', 'a', 'A'}, {'z', 'z', 'Z'}, {'@', '@', '@'}, {'[', '[', '['},          {'`', '`', '`'},
                 {'{', '{', '{'}, {'5', '5', '5'}, {'\xC4', '\xC4', '\xC4'}, {'\xE4', '\xE4', '\xE4'}};
    for (const auto& entry : cases) {
        EXPECT_EQ(vyk::LowerAscii(entry.c), entry.lower) << entry.c;
        EXPECT_EQ(vyk::UpperAscii(entry.c), entry.upper) << entry.c;
    }
    EXPECT_EQ(vyk::LowerAscii(uint32_t('Q')), uint32_t('q'));
    EXPECT_EQ(vyk::LowerAscii(uint32_t(0x151)), uint32_t(0x151));
    EXPECT_EQ(vyk::UpperAscii(uint32_t(0x171)), uint32_t(0x171));
    EXPECT_TRUE(vyk::IsAsciiLetter('q') && vyk::IsAsciiDigit('0') && vyk::IsAsciiDigit('9'));
    EXPECT_FALSE(vyk::IsAsciiDigit('/') || vyk::IsAsciiDigit(':') || vyk::IsAsciiLetter('\xE4'));
}

} // namespace
