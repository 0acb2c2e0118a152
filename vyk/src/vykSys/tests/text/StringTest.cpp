/*
 * Checks String, whose copies share a counted buffer until one of them is written. The first tests
 * pin down buffer sharing, buffer sizes and the limit of the count; table-driven tests then fix
 * the clipping, search, escape and comparison rules case by case. StringModel finally applies
 * random edits to a set of strings and to std::string models side by side, adjusting the model
 * wherever the two classes follow different rules. A rule changed in String therefore has to be
 * changed both in its table and in the model.
 */
#include "vykSys/memory/Allocator.h"

#include "tests/support/TestText.h"
#include "vykSys/text/String.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using vyk::String;
constexpr uint32_t kNotFound = String::kNotFound;

TEST(StringTest, DefaultStringsShareTheEmptyBuffer)
{
    String a;
    String b = String::FromText("");
    String c = String::FromFill(0, 'x');
    EXPECT_EQ(a.BufferAddress(), b.BufferAddress());
    EXPECT_EQ(a.BufferAddress(), c.BufferAddress());
    EXPECT_STREQ(a.CText(), "");
    EXPECT_EQ(a.Length(), 0u);
    a.ToUpper();
    // The terminator lies outside the length, so replacing NUL must not touch it. A write here
    // would also alter the buffer that other empty strings use.
    a.ReplaceChar('\0', 'x');
    EXPECT_STREQ(a.CText(), "");
}

TEST(StringTest, ConstructorsCopyTheirText)
{
    const char raw[] = "ab\0cd";
    struct Case {
        String value;
        std::string expected;
    };
    // The explicit length 5 carries the NUL inside raw into the string, and the range end is
    // exclusive, giving three bytes. Substring cuts its count at the end, so 4 and 100 on six
    // characters leave "ef", and a start equal to the length gives an empty string.
    const Case cases[] = {
        {String::FromText("hello"), "hello"},
        {String::FromTextLen(raw, 5), std::string(raw, 5)},
        {String::FromRange(raw + 1, raw + 4), std::string(raw + 1, 3)},
        {String::FromFill(3, 'z'), "zzz"},
        {String::FromTwoTexts("ab", 2, "cde", 3), "abcde"},
        {String::Substring(String::FromText("abcdef"), 2, 3), "cde"},
        {String::Substring(String::FromText("abcdef"), 4, 100), "ef"},
        {String::Substring(String::FromText("abcdef"), 6, 1), ""},
        {String::FromText("ab") + String::FromText("cd"), "abcd"},
        {String::FromText("ab") + "cd", "abcd"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Std(c.value), c.expected);
        // Even a text with a NUL inside, or one cut from the middle of another, must be followed
        // by a terminator at its length, because CText hands out the buffer directly.
        EXPECT_EQ(c.value.CText()[c.value.Length()], '\0');
    }
}

TEST(StringTest, BufferIsLengthPlusSevenBytesFromThePoolForThatSize)
{
    // 57 + 7 = 64 is the largest buffer that still fits the 64-byte pool; one more character makes
    // 65, which goes to the default allocator.
    EXPECT_EQ(String::BufferSize(57), 64u);
    EXPECT_EQ(String::BufferSize(58), 65u);
    EXPECT_EQ(vyk::Allocator::ForSize(65), vyk::Allocator::Default());
    // Where the pools exist, a 57-character text takes a block of the 64-byte pool.
    String pooled = String::FromFill(57, 'a');
    vyk::Allocator* pool = vyk::Allocator::ForSize(64);
    // If ForSize(64) returns the default allocator there is no separate pool to ask, so the
    // ownership checks are skipped.
    if (pool != vyk::Allocator::Default()) {
        EXPECT_TRUE(pool->Owns(pooled.BufferAddress()));
        EXPECT_FALSE(pool->Owns(String::FromFill(58, 'a').BufferAddress()));
    }
}

TEST(StringTest, CopiesShareOneBufferAndAssignmentOfTheSameBufferChangesNoCount)
{
    String a = String::FromText("shared");
    String b = a;
    EXPECT_EQ(a.BufferAddress(), b.BufferAddress());
    EXPECT_EQ(a.ShareCount(), 2);
    // Both sides already hold the same buffer, so the count must stay at 2, here and in the
    // self-assignment below. An unmatched increment would keep the buffer alive forever, and an
    // unmatched decrement would free it too early.
    a = b;
    const String& self = a;
    a = self;
    EXPECT_EQ(a.ShareCount(), 2);
    b = String::FromText("other");
    EXPECT_EQ(a.ShareCount(), 1);
}

TEST(StringTest, CopyThatWouldWrapTheCountGetsItsOwnBuffer)
{
    String original = String::FromText("wrapped");
    std::vector<String> copies;
    // Reserving up front keeps the vector from reallocating, which could copy strings in passing
    // and disturb the counts under test.
    copies.reserve(65535);
    // The original and 65534 copies make 65535, the largest value a 16-bit count can hold. One
    // more sharer would wrap it to 0, so the next copy gets a buffer of its own with a count of 1.
    for (int i = 0; i < 65534; ++i)
        copies.push_back(original);
    EXPECT_EQ(original.ShareCount(), 65535);
    copies.push_back(original);
    EXPECT_EQ(original.ShareCount(), 65535);
    EXPECT_NE(copies.back().BufferAddress(), original.BufferAddress());
    EXPECT_EQ(copies.back().ShareCount(), 1);
    EXPECT_STREQ(copies.back().CText(), "wrapped");
    // Dropping the copies has to bring the count back to exactly 1; the copy with its own buffer
    // must not lower it.
    copies.clear();
    EXPECT_EQ(original.ShareCount(), 1);
}

TEST(StringTest, WritingASharedStringCopiesItFirst)
{
    String a = String::FromText("Mixed Case");
    String b = a;
    b.ToLower();
    EXPECT_STREQ(a.CText(), "Mixed Case");
    EXPECT_STREQ(b.CText(), "mixed case");
    // The first write to b gave it a private buffer, so the later edits of the same length must
    // happen in place and keep this address.
    const void* own = b.BufferAddress();
    b.ToUpper();
    b.ReplaceChar(' ', '_');
    EXPECT_EQ(b.BufferAddress(), own);
    EXPECT_STREQ(b.CText(), "MIXED_CASE");
    String c = a;
    // MakeUnique separates the buffers without changing any text, which brings the count of a back
    // to 1.
    c.MakeUnique();
    EXPECT_NE(c.BufferAddress(), a.BufferAddress());
    EXPECT_EQ(a.ShareCount(), 1);
}

TEST(StringTest, AssigningTextOfTheSameLengthReusesOnlyABufferNobodyShares)
{
    String a = String::FromText("twelve chars");
    const void* own = a.BufferAddress();
    a.AssignText("other twelve", 12);
    EXPECT_EQ(a.BufferAddress(), own);
    EXPECT_STREQ(a.CText(), "other twelve");
    String b = a;
    // The length matches again, but a now shares the buffer, so writing in place would change a as
    // well.
    b.AssignText("eleven chars", 12);
    EXPECT_STREQ(a.CText(), "other twelve");
    EXPECT_STREQ(b.CText(), "eleven chars");
    EXPECT_NE(a.BufferAddress(), b.BufferAddress());
}

TEST(StringTest, CaseChangesTouchOnlyAsciiLetters)
{
    // '@', '[', '`' and '{' are the direct neighbours of the two letter ranges and catch a bound
    // that is off by one. The two high bytes differ by 0x20, as upper and lower case letters do,
    // so a conversion that reached beyond ASCII would change them.
    String s = String::FromText("aZ\xC9\xE9@[`{");
    s.ToUpper();
    EXPECT_STREQ(s.CText(), "AZ\xC9\xE9@[`{");
    s.ToLower();
    EXPECT_STREQ(s.CText(), "az\xC9\xE9@[`{");
}

TEST(StringTest, EditsClipTheirPositions)
{
    struct Case {
        const char* name;
        void (*edit)(String&);
        const char* expected;
    };
    // Replace and InsertCText ignore a position equal to the length, while InsertFill moves a
    // position past the end back to the end and appends. Counts are cut at the end of the text.
    // The trims take a set of characters, not a prefix or suffix, so "ba" removes "ab". The cases
    // that append or assign from s itself need the source bytes to stay readable until they are
    // copied.
    const Case cases[] = {
        {"replace inside", [](String& s) { s.ReplaceCText(1, 2, "XYZ"); }, "aXYZdef"},
        {"replace count cut at end", [](String& s) { s.ReplaceCText(4, 100, "!"); }, "abcd!"},
        {"replace at length does nothing", [](String& s) { s.ReplaceCText(6, 0, "!"); }, "abcdef"},
        {"insert at length does nothing", [](String& s) { s.InsertCText(6, "!"); }, "abcdef"},
        {"insert at start", [](String& s) { s.InsertCText(0, "<"); }, "<abcdef"},
        {"insert fill past end appends", [](String& s) { s.InsertFill(99, 2, '.'); }, "abcdef.."},
        {"insert fill of none", [](String& s) { s.InsertFill(2, 0, '.'); }, "abcdef"},
        {"resize shorter", [](String& s) { s.Resize(2, '-'); }, "ab"},
        {"resize longer", [](String& s) { s.Resize(8, '-'); }, "abcdef--"},
        {"append substring", [](String& s) { s.AppendSubstring(String::FromText("0123"), 1, 2); }, "abcdef12"},
        {"append substring cut", [](String& s) { s.AppendSubstring(String::FromText("0123"), 2, 9); }, "abcdef23"},
        {"append substring past end", [](String& s) { s.AppendSubstring(String::FromText("0123"), 4, 1); }, "abcdef"},
        {"append fill", [](String& s) { s.AppendFill(3, 'x'); }, "abcdefxxx"},
        {"append itself", [](String& s) { s += s; }, "abcdefabcdef"},
        {"append own text", [](String& s) { s.AppendText(s.CText() + 4, 2); }, "abcdefef"},
        {"assign substring", [](String& s) { s.AssignSubstring(s, 2, 2); }, "cd"},
        {"assign substring past end", [](String& s) { s.AssignSubstring(s, 6, 2); }, ""},
        {"trim left", [](String& s) { s.TrimLeft("ba"); }, "cdef"},
        {"trim right", [](String& s) { s.TrimRight("fex"); }, "abcd"},
        {"trim everything", [](String& s) { s.TrimLeft("abcdef"); }, ""},
        {"trim right everything", [](String& s) { s.TrimRight("abcdef"); }, ""},
        {"trim empty set", [](String& s) { s.TrimRight(""); s.TrimLeft(""); }, "abcdef"},
    };
    for (const Case& c : cases) {
        String s = String::FromText("abcdef");
        // This second owner makes every edit start on a shared buffer; the last check in the loop
        // then shows that the edit wrote to a copy.
        String before = s;
        c.edit(s);
        EXPECT_STREQ(s.CText(), c.expected) << c.name;
        EXPECT_STREQ(before.CText(), "abcdef") << c.name;
    }
}

TEST(StringTest, FormatKeepsTextsUpToTheMaximum)
{
    String s = String::FromText("old");
    // A maximum of 0 returns at once and leaves the old text. A result longer than the maximum
    // behaves differently: six digits against 5 give -1 and an empty string.
    EXPECT_EQ(s.Format(0, "%s", "ignored"), 0);
    EXPECT_STREQ(s.CText(), "old");
    EXPECT_EQ(s.Format(5, "%d", 12345), 5);
    EXPECT_STREQ(s.CText(), "12345");
    EXPECT_EQ(s.Format(5, "%d", 123456), -1);
    EXPECT_STREQ(s.CText(), "");
    EXPECT_EQ(s.Format(5, "%s", ""), 0);
    EXPECT_EQ(s.Length(), 0u);
    s = String::FromText("self");
    // The argument points into the string being replaced, so the formatted text must be complete
    // before the old buffer is released or overwritten.
    EXPECT_EQ(s.Format(20, "[%s]", s.CText()), 6);
    EXPECT_STREQ(s.CText(), "[self]");
}

TEST(StringTest, AppendEscapedWritesCEscapes)
{
    struct Case {
        std::string input;
        std::string expected;
    };
    // Bytes below 0x20 without a short escape, and bytes from 0x80 up, become \x and two uppercase
    // hex digits, while 0x7F passes unchanged. Explicit lengths are needed for the first two
    // inputs, at least where a NUL comes first and would end the text.
    const Case cases[] = {
        {std::string("\x01\x41", 2), "\\x01A"},
        {std::string("\0\t\n\r\\\"", 6), "\\0\\t\\n\\r\\\\\\\""},
        {"\x1F plain ~\x7F", "\\x1F plain ~\x7F"},
        {"\x80\xE9\xFF", "\\x80\\xE9\\xFF"},
    };
    for (const Case& c : cases) {
        String s = String::FromText(">");
        s.AppendEscaped(S(c.input));
        EXPECT_EQ(Std(s), ">" + c.expected);
    }
    String self = String::FromText("a\"");
    // The source is the target: only the two characters present before the call may be escaped and
    // appended, not those just added.
    self.AppendEscaped(self);
    EXPECT_STREQ(self.CText(), "a\"a\\\"");
}

TEST(StringTest, FindsClipAndTreatEmptySetsAsTheRulesSay)
{
    const String s = String::FromText("abcabc");
    struct Case {
        const char* name;
        uint32_t result;
        uint32_t expected;
    };
    // Forward searches include the start position, backward ones exclude it: from 3, the 'a' at 3
    // is skipped and the one at 0 is found. An empty text is found at any start up to the length,
    // so 6 gives 6 and 7 gives kNotFound. Empty sets have rules of their own: first-of gives 0
    // whatever the start, and last-of from 99 gives 5, the last character.
    const Case cases[] = {
        {"find", s.FindCText("ca", 0), 2},
        {"find from start", s.FindCText("abc", 1), 3},
        {"find empty at start", s.FindCText("", 4), 4},
        {"find empty at length", s.FindCText("", 6), 6},
        {"find empty past length", s.FindCText("", 7), kNotFound},
        {"find longer than string", s.FindCText("abcabca", 0), kNotFound},
        {"find start too late", s.FindCText("abc", 4), kNotFound},
        {"find absent", s.FindCText("cb", 0), kNotFound},
        {"reverse find", s.ReverseFindChar('a', 99), 3},
        {"reverse find below", s.ReverseFindChar('a', 3), 0},
        {"reverse find at 0", s.ReverseFindChar('a', 0), kNotFound},
        {"first of", s.FindFirstOfCText("cb", 2), 2},
        {"first of absent", s.FindFirstOfCText("x", 0), kNotFound},
        {"first of empty set", s.FindFirstOfCText("", 4), 0},
        {"first of past end", s.FindFirstOfCText("a", 6), kNotFound},
        {"first not of", s.FindFirstNotOfCText("ab", 0), 2},
        {"first not of empty set", s.FindFirstNotOfCText("", 5), 5},
        {"first not of none", s.FindFirstNotOfCText("abc", 0), kNotFound},
        {"last of", s.FindLastOfCText("a", 99), 3},
        {"last of below", s.FindLastOfCText("b", 4), 1},
        {"last of at 0", s.FindLastOfCText("a", 0), kNotFound},
        {"last of empty set", s.FindLastOfCText("", 99), 5},
        {"last not of", s.FindLastNotOfCText("c", 99), 4},
        {"last not of none", s.FindLastNotOfCText("abc", 99), kNotFound},
        {"last not of empty set", s.FindLastNotOfCText("", 3), 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.name;

    // The array starts zeroed, so the comparison finds a terminator after the two copied bytes
    // whether or not CopyTo writes one.
    char out[8] = {};
    EXPECT_EQ(s.CopyTo(out, 4, 4), 2u);
    EXPECT_STREQ(out, "bc");
    EXPECT_EQ(s.CopyTo(out, 4, 6), 0u);
}

TEST(StringTest, ComparisonsFollowTheirByteRules)
{
    const String nul = S(std::string("ab\0z", 4));
    struct Case {
        const char* name;
        int result;
        int expected;
    };
    // Compare ranks bytes as unsigned, so 0xE9 is above 'a', while CompareNoCase ranks them as
    // signed, where 0xE9 is -23 and falls below. CompareAt looks at no more than the given count:
    // with 2 the 'c' against 'z' is not reached, with 3 it decides.
    const Case cases[] = {
        {"equal", String::FromText("abc").Compare("abc"), 0},
        {"embedded NUL ends the string", nul.Compare("ab"), 0},
        {"shorter text", String::FromText("abc").Compare("ab"), 1},
        {"unsigned bytes", String::FromText("\xE9").Compare("a"), 1},
        {"no case", String::FromText("ABC").CompareNoCase(String::FromText("abc")), 0},
        {"no case shorter is less", String::FromText("AB").CompareNoCase(String::FromText("abc")), -1},
        {"no case signed bytes", String::FromText("\xE9").CompareNoCase(String::FromText("a")), -1},
        {"no case difference", String::FromText("abD").CompareNoCase(String::FromText("ABc")), 1},
        {"at position", String::FromText("xxabc").CompareAt(2, 2, "abz"), 0},
        {"at position differs", String::FromText("xxabc").CompareAt(2, 3, "abz"), -1},
        {"at position past end", String::FromText("ab").CompareAt(9, 3, ""), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.name;
    EXPECT_TRUE(String::FromText("ab") == "ab");
    // Equality of two strings takes in the whole length, so the bytes after the NUL count here
    // although Compare above stops at it.
    EXPECT_FALSE(nul == String::FromText("ab"));
    EXPECT_TRUE(String::FromText("ab") < String::FromText("abc"));
    EXPECT_TRUE(String::FromText("ab") < String::FromText("\xE9"));
}

// Random edits of several strings, some of them sharing buffers, checked against std::string. Every
// string is compared with its model after each step, so a write into a shared buffer shows at once.
class StringModel {
public:
    explicit StringModel(uint32_t seed) : m_random(seed), m_strings(6), m_models(6) {}

    // Applies one random edit to string i and the same change to model i. The second index j may
    // equal i, so appending or assigning a string to itself comes up as well.
    void Step()
    {
        int i = Pick(6);
        String& s = m_strings[i];
        std::string& m = m_models[i];
        const int j = Pick(6);
        const std::string text = RandomText(true);
        const std::string ctext = RandomText(false);
        const auto length = static_cast<uint32_t>(text.size());
        // Positions run from 0 to two past the end, so the clipping rules are met regularly.
        const uint32_t position = Pick(static_cast<int>(m.size()) + 3);
        const uint32_t count = Pick(8);
        const char c = static_cast<char>(Pick(256));
        switch (Pick(17)) {
        case 0:
            s.AppendText(text.data(), length);
            m += text;
            break;
        case 1:
            s.AppendFill(count, c);
            m.append(count, c);
            break;
        case 2: {
            // The position was drawn from the length of string i and can lie beyond string j.
            // String then appends nothing, whereas std::string would throw, hence the test below.
            const std::string other = m_models[j];
            s.AppendSubstring(m_strings[j], position, count);
            if (position < other.size())
                m.append(other, position, count);
            break;
        }
        case 3:
            // At a position equal to the length std::string would append, but String does nothing,
            // so the model is edited only below its length. InsertCText follows the same rule.
            s.Replace(position, count, text.data(), length);
            if (position < m.size())
                m.replace(position, count, text);
            break;
        case 4:
            s.InsertCText(position, ctext.c_str());
            if (position < m.size())
                m.insert(position, ctext);
            break;
        case 5:
            s.InsertFill(position, count, c);
            // Unlike the two cases before, a position past the end counts as the end, so the model
            // clamps it instead of skipping the edit.
            m.insert(std::min<size_t>(position, m.size()), count, c);
            break;
        case 6:
            s.Resize(position, c);
            m.resize(position, c);
            break;
        case 7:
            // If all characters are in the set, the search gives npos and erase(0, npos) empties
            // the model, as the trim should.
            s.TrimLeft(ctext.c_str());
            if (!ctext.empty())
                m.erase(0, m.find_first_not_of(ctext));
            break;
        case 8:
            s.TrimRight(ctext.c_str());
            // With nothing left to keep, npos + 1 wraps to 0 and the whole model is erased.
            if (!ctext.empty())
                m.erase(m.find_last_not_of(ctext) + 1);
            break;
        case 9: {
            const std::string other = m_models[j];
            s.AssignSubstring(m_strings[j], position, count);
            m = position < other.size() ? other.substr(position, count) : std::string();
            break;
        }
        case 10:
            // This is the step that makes strings share a buffer, so later edits of either one
            // exercise the copy before writing.
            s = m_strings[j];
            m = m_models[j];
            break;
        case 11:
            s += m_strings[j];
            m += m_models[j];
            break;
        case 12:
            s.ToLower();
            for (char& x : m)
                x = (x >= 'A' && x <= 'Z') ? static_cast<char>(x + 32) : x;
            break;
        case 13:
            s.ReplaceChar(text.empty() ? 'a' : text[0], c);
            for (char& x : m)
                x = x == (text.empty() ? 'a' : text[0]) ? c : x;
            break;
        case 14:
            s.AssignText(text.data(), length);
            m = text;
            break;
        case 15:
            s = m_strings[j] + ctext.c_str();
            m = m_models[j] + ctext;
            break;
        // Pick(17) gives 0 to 16, so this is the share of value 16 alone.
        default:
            s.AppendEscaped(m_strings[j]);
            m += Escaped(m_models[j]);
            break;
        }
        // Self-appends double a text and escaping can make it four times as long. Cutting both
        // sides to 40 keeps lengths bounded over the whole run; since this only shortens, the fill
        // characters never matter.
        if (m.size() > 120) {
            s.Resize(40, ' ');
            m.resize(40);
        }
        CheckQueries(s, m, text, ctext);
    }

    // Compares all strings, not just the edited one, because a stray write into a shared buffer
    // shows up in a string that no edit touched.
    void CheckAll() const
    {
        for (size_t i = 0; i < m_strings.size(); ++i) {
            ASSERT_EQ(Std(m_strings[i]), m_models[i]);
            ASSERT_EQ(m_strings[i].CText()[m_strings[i].Length()], '\0');
        }
    }

private:
    // Translates the "nothing found" value of std::string, so that both classes can be compared by
    // one number.
    static uint32_t Found(size_t position) { return position == std::string::npos ? kNotFound : uint32_t(position); }

    static std::string Escaped(const std::string& text)
    {
        std::string out;
        // The unsigned type matters twice: a signed 0xE9 would fail the test for 0x80 and above,
        // and would print as more than two hex digits.
        for (unsigned char c : text) {
            const char* named = c == 0 ? "\\0" : c == '\t' ? "\\t" : c == '\n' ? "\\n" : c == '\r' ? "\\r"
                              : c == '\\' ? "\\\\" : c == '"' ? "\\\"" : nullptr;
            char hex[8];
            if (named) {
                out += named;
            } else if (c < 0x20 || c >= 0x80) {
                snprintf(hex, sizeof hex, "\\x%02X", c);
                out += hex;
            } else {
                out += static_cast<char>(c);
            }
        }
        return out;
    }

    // Compares searches on the edited string with those of its model. Backward searches in
    // std::string include their start while String excludes it, so start 3 becomes 2 for the
    // model, and with nothing below the start the answer must be kNotFound. Empty sets are left
    // out because std::string answers them differently; they have fixed cases in the table.
    void CheckQueries(const String& s, const std::string& m, const std::string& text, const std::string& set)
    {
        const auto start = static_cast<uint32_t>(Pick(static_cast<int>(m.size()) + 3));
        const auto length = static_cast<uint32_t>(text.size());
        const uint32_t below = std::min<uint32_t>(start, static_cast<uint32_t>(m.size()));
        ASSERT_EQ(s.FindText(text.data(), length, start), Found(m.find(text, start)));
        if (!set.empty()) {
            ASSERT_EQ(s.FindFirstOfCText(set.c_str(), start), Found(m.find_first_of(set, start)));
            ASSERT_EQ(s.FindFirstNotOfCText(set.c_str(), start), Found(m.find_first_not_of(set, start)));
            ASSERT_EQ(s.FindLastOfCText(set.c_str(), start),
                      below == 0 ? kNotFound : Found(m.find_last_of(set, below - 1)));
            ASSERT_EQ(s.FindLastNotOfCText(set.c_str(), start),
                      below == 0 ? kNotFound : Found(m.find_last_not_of(set, below - 1)));
            ASSERT_EQ(s.ReverseFindChar(set[0], start), below == 0 ? kNotFound : Found(m.rfind(set[0], below - 1)));
        }
    }

    // Returns 0 to n - 1; n must be above zero, which is why callers add a constant to a length
    // that may be 0.
    int Pick(int n) { return static_cast<int>(m_random() % static_cast<uint32_t>(n)); }

    // Short texts over a small alphabet, so that finds succeed; with NUL and high bytes unless C text.
    std::string RandomText(bool anyByte)
    {
        static const char kAlphabet[] = "abcABC \t\"\\\x01\xE9\xFF";
        std::string text(Pick(5), ' ');
        for (char& c : text) {
            // The array size includes the terminator, so one is taken off to keep it from being
            // picked.
            c = kAlphabet[Pick(sizeof kAlphabet - 1)];
            // NUL is held back from C texts: String would stop reading there, while the model
            // would use the full text and differ.
            if (anyByte && Pick(8) == 0)
                c = '\0';
        }
        return text;
    }

    // Both the edits and the queries draw from this generator, so adding or removing a draw
    // changes every later step of a run.
    std::mt19937 m_random;
    // Index i here and in m_models belongs together; an edit that changes one without the other
    // fails the next comparison.
    std::vector<String> m_strings;
    std::vector<std::string> m_models;
};

TEST(StringTest, RandomEditsMatchAStandardStringModel)
{
    // The fixed seed repeats the same edits on each run, so a reported step number can be reached
    // again.
    StringModel model(20240601);
    for (int step = 0; step < 300000; ++step) {
        model.Step();
        // Queries on the edited string run in each step, the comparison of all six strings only in
        // every sixteenth.
        if (step % 16 == 0)
            model.CheckAll();
        // A failed ASSERT leaves only the helper it stands in, so the loop has to ask for it and
        // stop; otherwise mismatched strings would go on producing failures.
        if (testing::Test::HasFatalFailure())
            FAIL() << "at step " << step;
    }
    // The last check inside the loop falls on step 299984, so this one covers the fifteen steps
    // after it.
    model.CheckAll();
}

} // namespace
