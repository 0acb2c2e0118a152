/*
 * Checks how StringArray treats positions, edits, searches, comparisons and splitting, using small
 * literal arrays. Make turns literals into an array and Texts turns an array back into std::string
 * values, so a whole result is compared at once. The first test fixes the rule for negative
 * positions that the insert, remove and join tests then rely on. Two cases pass an array to
 * itself, where the source is also the thing being changed.
 */
#include "vykSys/text/StringArray.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

using vyk::String;

StringArray Make(std::initializer_list<const char*> texts)
{
    StringArray array;
    for (const char* text : texts)
        array.Add(String::FromText(text));
    return array;
}

// Passing the length with the pointer keeps an element whole even if it holds a NUL; the pointer
// alone would end it there.
std::vector<std::string> Texts(const StringArray& array)
{
    std::vector<std::string> texts;
    for (const String& text : array)
        texts.emplace_back(text.CText(), text.Length());
    return texts;
}

using TextList = std::vector<std::string>;

TEST(StringArrayTest, PositionsCountFromTheEndWhenNegative)
{
    const StringArray abc = Make({"a", "b", "c"});
    struct Case {
        int32_t index;
        int32_t normalized;
        const char* at;
    };
    // A negative index counts as count + 1 + index: with three elements -1 gives 3, -2 gives 2 and
    // -4 gives 0. Results are held within 0 to 3, and position 3 has no element, so At answers
    // with an empty string. INT32_MIN has no positive counterpart in 32 bits, so arithmetic that
    // negates the index would fail here.
    const Case cases[] = {{0, 0, "a"}, {2, 2, "c"}, {3, 3, ""}, {7, 3, ""}, {-1, 3, ""},
                          {-2, 2, "c"}, {-4, 0, "a"}, {-5, 0, "a"}, {INT32_MIN, 0, "a"}};
    for (const Case& c : cases) {
        EXPECT_EQ(abc.NormalizeIndex(c.index), c.normalized) << c.index;
        EXPECT_EQ(abc.At(c.index), c.at) << c.index;
    }
    EXPECT_EQ(abc.First(), "a");
    EXPECT_EQ(abc.Last(), "c");
    EXPECT_EQ(StringArray().First(), "");
    EXPECT_EQ(StringArray().Last(), "");
    StringArray copy = abc;
    EXPECT_EQ(copy.ItemAddress(-2), copy.begin() + 2);
}

TEST(StringArrayTest, InsertAndRemoveAtNormalizedPositions)
{
    StringArray array = Make({"a", "b"});
    array.Insert(-1, String::FromText("end"));
    array.Insert(0, String::FromText("start"));
    // With four elements -3 becomes 4 + 1 - 3 = 2, so "mid" lands before "b".
    array.Insert(-3, String::FromText("mid"));
    EXPECT_EQ(Texts(array), (TextList{"start", "a", "mid", "b", "end"}));

    // Source and target are the same array, so the five elements as they stood before the call
    // must go in after "start", making ten.
    array.InsertArray(1, array);
    EXPECT_EQ(Texts(array), (TextList{"start", "start", "a", "mid", "b", "end", "a", "mid", "b", "end"}));

    // The end is exclusive: positions 1 to 5 go. Further down, -3 and -1 become 3 and 5, which
    // removes "b" and "end".
    array.Remove(1, 6);
    EXPECT_EQ(Texts(array), (TextList{"start", "a", "mid", "b", "end"}));
    array.Remove(3, 2); // start after end: nothing
    array.Remove(-3, -1);
    EXPECT_EQ(Texts(array), (TextList{"start", "a", "mid"}));
}

TEST(StringArrayTest, JoinPutsTheSeparatorBetweenElements)
{
    const StringArray abc = Make({"a", "b", "c"});
    EXPECT_EQ(abc.Join(0, -1, '/'), "a/b/c");
    EXPECT_EQ(abc.Join(1, 1, '/'), "");
    // -2 becomes 2, so only position 1 is joined; equal or reversed bounds give an empty text.
    EXPECT_EQ(abc.Join(1, -2, '.'), "b");
    EXPECT_EQ(abc.Join(2, 0, '.'), "");
}

TEST(StringArrayTest, FindsSequencesForwardAndBackward)
{
    const StringArray words = Make({"x", "a", "b", "x", "a", "b", "y"});
    const StringArray ab = Make({"a", "b"});
    EXPECT_TRUE(words.MatchesAt(ab, 4));
    EXPECT_FALSE(words.MatchesAt(ab, 5));
    // The second element would need position 7, past the end, so this is a mismatch.
    EXPECT_FALSE(words.MatchesAt(Make({"y", "z"}), 6));
    EXPECT_EQ(words.FindSequence(ab), 1);
    EXPECT_EQ(words.FindSequence(ab, 2), 4);
    EXPECT_EQ(words.FindSequence(ab, 5), -1);
    EXPECT_EQ(words.FindLastSequence(ab), 4);
    // "a", "b" starts at 1 and 4. Searching backward from 3 passes over the later match.
    EXPECT_EQ(words.FindLastSequence(ab, 3), 1);
    EXPECT_EQ(words.FindLastSequence(ab, 0), -1);
    EXPECT_EQ(words.Find(String::FromText("x"), 1), 3);
    EXPECT_EQ(words.Find(String::FromText("X")), -1);
    EXPECT_EQ(words.FindLast(String::FromText("x")), 3);
    // -2 becomes 7 + 1 - 2 = 6, where "y" stands, so the starting position itself is searched.
    EXPECT_EQ(words.FindLast(String::FromText("y"), -2), 6);
    EXPECT_EQ(Make({"a"}).FindLastSequence(ab), -1);
}

TEST(StringArrayTest, ComparesElementByElement)
{
    EXPECT_TRUE(Make({"a"}) < Make({"a", "b"}));
    EXPECT_FALSE(Make({"a", "b"}) < Make({"a"}));
    // The first unequal pair decides; length counts only when one array is a prefix of the other.
    EXPECT_FALSE(Make({"b"}) < Make({"a", "z"}));
    EXPECT_TRUE(Make({"a", "y"}) < Make({"a", "z"}));
    EXPECT_FALSE(Make({"a", "b"}) < Make({"a", "b"}));
    EXPECT_TRUE(Make({"a", "b"}) == Make({"a", "b"}));
    EXPECT_FALSE(Make({"a", "b"}) == Make({"a", "B"}));
    EXPECT_FALSE(Make({"a"}) == Make({"a", "b"}));
    EXPECT_TRUE(StringArray() == StringArray());
}

TEST(StringArrayTest, ConcatenationCopiesElements)
{
    StringArray array = Make({"a", "b"});
    EXPECT_EQ(Texts(array + Make({"c"})), (TextList{"a", "b", "c"}));
    array += array;
    EXPECT_EQ(Texts(array), (TextList{"a", "b", "a", "b"}));
    StringArray assigned = Make({"old"});
    assigned = StringArray();
    EXPECT_TRUE(assigned.IsEmpty());
}

TEST(StringArrayTest, SplitAtKeepsEmptyPiecesAndTokenizeDropsThem)
{
    struct Case {
        const char* text;
        const char* separators;
        TextList split;
        TextList tokens;
    };
    // SplitAt yields one piece more than there are separators: "a,,b," has three, hence four
    // pieces. Tokenize skips separators in front of a token but keeps what follows the last one,
    // even if empty. With no separators both return the whole text.
    const Case cases[] = {
        {"a,,b,", ",", {"a", "", "b", ""}, {"a", "b", ""}},
        {"", ",", {""}, {""}},
        {"a;b,c", ",;", {"a", "b", "c"}, {"a", "b", "c"}},
        {",a", ",", {"", "a"}, {"a"}},
        {"a,", ",", {"a", ""}, {"a", ""}},
        {"whole", ",", {"whole"}, {"whole"}},
        {"a,b", "", {"a,b"}, {"a,b"}},
    };
    for (const Case& c : cases) {
        StringArray split = Make({"kept"});
        split.SplitAt(String::FromText(c.text), String::FromText(c.separators));
        // SplitAt appends to the elements already present, while Tokenize replaces them.
        TextList expected = {"kept"};
        expected.insert(expected.end(), c.split.begin(), c.split.end());
        EXPECT_EQ(Texts(split), expected) << c.text;

        StringArray tokens = Make({"replaced"});
        Tokenize(String::FromText(c.text), tokens, c.separators);
        EXPECT_EQ(Texts(tokens), c.tokens) << c.text;
    }
}

// Each piece used to be cut off the front of the text, copying the rest: a text of a million pieces took
// hours.
TEST(StringArrayTest, TokenizeCutsALongTextOfManyPiecesInOnePass)
{
    std::string text;
    for (int i = 0; i < 300000; ++i)
        text += "ab,,";
    text += "end";
    StringArray tokens;
    Tokenize(String::FromTextLen(text.data(), static_cast<uint32_t>(text.size())), tokens, ",");
    // Each round adds one token and "end" adds the last. A wrong count stops the test before the
    // fixed indexes are used.
    ASSERT_EQ(tokens.Count(), 300001);
    EXPECT_EQ(tokens[0], "ab");
    EXPECT_EQ(tokens[299999], "ab");
    EXPECT_EQ(tokens[300000], "end");
}

} // namespace
