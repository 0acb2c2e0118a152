/*
 * Checks a string of 16-bit units that owns its buffer and keeps a 0 after its last unit, and its
 * conversion to and from code page 1252. TerminatedUnits tests that 0 whenever it fetches the
 * units for a comparison, so the operations that change the text are checked for it as well. The
 * conversion tests cover round trips through FromNarrow and ToNarrow and characters the code page
 * lacks.
 */
#include "vykSys/text/WString.h"

#include "tests/support/TestText.h"
#include "vykSys/text/String.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The units, once it is checked that a 0 follows them.
std::u16string TerminatedUnits(const WString& text)
{
    EXPECT_EQ(text.Units()[text.Length()], 0) << "terminator";
    return Units(text);
}

TEST(WStringTest, AssignCopiesTheUnitsAndTerminatesThem)
{
    WString text;
    EXPECT_EQ(TerminatedUnits(text), u"");
    text.Assign(u"hello", 5);
    EXPECT_EQ(TerminatedUnits(text), u"hello");
    text.Assign(u"ignored", 0);
    EXPECT_EQ(TerminatedUnits(text), u"");
    text.Assign(u"ignored", -3);
    EXPECT_EQ(TerminatedUnits(text), u"");
    EXPECT_EQ(WideTextLength(u"abc\0def"), 3);
}

TEST(WStringTest, CopiesOwnTheirUnits)
{
    WString first;
    first.Assign(u"one", 3);
    WString second = first;
    first.Assign(u"two", 3);
    EXPECT_EQ(TerminatedUnits(second), u"one");
    const WString& alias = second;
    // Self-assignment: releasing the old units before copying them would lose the text.
    second = alias;
    EXPECT_EQ(TerminatedUnits(second), u"one");
    WString moved = std::move(first);
    EXPECT_EQ(TerminatedUnits(moved), u"two");
    EXPECT_EQ(TerminatedUnits(first), u"");
}

TEST(WStringTest, AppendKeepsTheEarlierUnitsFirst)
{
    WString text;
    text.Assign(u"abcd", 4);
    text.Append(u"xyz", 3);
    EXPECT_EQ(TerminatedUnits(text), u"abcdxyz");
    // The source lies in the text's own buffer, so if appending moves the units to a larger one,
    // the old buffer must live until these two are copied.
    text.Append(text.Units(), 2);
    EXPECT_EQ(TerminatedUnits(text), u"abcdxyzab");
}

TEST(WStringTest, ResizePadsWithTheFillOrCuts)
{
    WString text;
    text.Assign(u"ab", 2);
    text.Resize(5, u' ');
    EXPECT_EQ(TerminatedUnits(text), u"ab   ");
    text.Resize(1, u' ');
    EXPECT_EQ(TerminatedUnits(text), u"a");
    text.Resize(0, u' ');
    EXPECT_EQ(TerminatedUnits(text), u"");
}

TEST(WStringTest, EqualsComparesUnitsExactly)
{
    WString text;
    text.Assign(u"Name", 4);
    EXPECT_TRUE(text.Equals(u"Name", 4));
    EXPECT_FALSE(text.Equals(u"name", 4));
    EXPECT_FALSE(text.Equals(u"Nam", 3));
    EXPECT_FALSE(text.Equals(u"Names", 5));
    WString empty;
    // With length 0 there is nothing to read, so a null pointer is accepted.
    EXPECT_TRUE(empty.Equals(nullptr, 0));
}

TEST(WStringTest, NarrowTextConvertsThroughCodePage1252)
{
    struct Case {
        const char* narrow;
        std::u16string wide;
    };
    // Bytes 0x80 to 0x9F are where the code page departs from Latin-1, so 0x80 becomes U+20AC;
    // from 0xA0 on, byte and unit have the same value.
    const Case cases[] = {
        {"hello", u"hello"},
        {"\x80 \x8A \x9F", u"\u20AC \u0160 \u0178"},
        {"\xA0\xE9\xFF", u"\u00A0\u00E9\u00FF"},
        {"\x81\x8D\x8F\x90\x9D", u"\u0081\u008D\u008F\u0090\u009D"}, // undefined in the code page
    };
    for (const Case& c : cases) {
        WString text;
        text.FromNarrow(c.narrow, static_cast<int32_t>(strlen(c.narrow)));
        EXPECT_EQ(TerminatedUnits(text), c.wide) << c.narrow;
        EXPECT_STREQ(text.ToNarrow().CText(), c.narrow);
    }
}

TEST(WStringTest, EveryByteReadsBackUnchanged)
{
    char bytes[256];
    for (int i = 0; i < 256; ++i)
        bytes[i] = static_cast<char>(i);
    WString text;
    text.FromNarrow(bytes, 256);
    ASSERT_EQ(text.Length(), 256);
    vyk::String back = text.ToNarrow();
    ASSERT_EQ(back.Length(), 256u);
    // The bytes start with a 0, at which a C string comparison would stop, so the length and the
    // raw memory are compared.
    EXPECT_EQ(memcmp(back.CText(), bytes, 256), 0);
}

TEST(WStringTest, UnitsOutsideTheCodePageBecomeQuestionMarks)
{
    // U+0080 has no byte (0x80 is the euro sign); a surrogate pair is one character.
    WString text;
    // Seven units, since U+1F600 takes two, but six bytes come out.
    text.Assign(u"a\u0080b\u4E2D\U0001F600c", 7);
    EXPECT_STREQ(text.ToNarrow().CText(), "a?b??c");
}

} // namespace
