/*
 * Checks how phrase text is cut into records and how a record finds its voice sound. The tests
 * feed text straight to a table, or through a fixture file for LoadFile, then look phrases up by
 * sound name and compare label, joined text and sound. Sounds exist only once a test has defined
 * them, so a phrase may be loaded with a null sound. One test counts the characters strings make,
 * to keep the joining of long records linear.
 */
#include "vykSound/voice/VoicePhrase.h"

#include "vykSound/core/Sound.h"
#include "vykSound/tests/SoundFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using vyk::String;
using vyk::VoicePhrase;
using vyk::VoicePhraseTable;

class VoicePhraseTest : public SoundFixture {
protected:
    // The phrases hold their sounds: they go before the sound manager.
    void TearDown() override
    {
        table.reset();
        SoundFixture::TearDown();
    }
    VoicePhrase* Find(const char* name) { return table->Find(String::FromText(name)); }
    void Load(const std::string& text) { table->LoadText(text.data(), text.size()); }

    // Google Test builds a new fixture object for each test, so no phrase carries over from one to
    // the next.
    std::unique_ptr<VoicePhraseTable> table = std::make_unique<VoicePhraseTable>();
};

TEST_F(VoicePhraseTest, ARecordHasItsSoundNameLabelAndJoinedTextAndItsVoiceSoundFirst)
{
    // Both names are defined, so the result shows which one is preferred and not merely which one
    // exists.
    Define("vo/SND/A01", "KeywordTable { string type = test; }");
    Define("A01", "KeywordTable { string type = test; }");
    // The name ends at the first space, and "says" belongs to neither name nor label. The last
    // "\r\n" is two characters long and closes the record.
    Load("A01 says \"Guard\"\r\nStop right there.\r\nWho goes?\r\n\r\n");
    VoicePhrase* phrase = Find("A01");
    ASSERT_NE(phrase, nullptr);
    EXPECT_STREQ(phrase->GetLabel().CText(), "Guard");
    EXPECT_STREQ(phrase->GetText().CText(), "Stop right there. Who goes?");
    ASSERT_NE(phrase->GetSound(), nullptr);
    EXPECT_STREQ(phrase->GetSound()->Name().CText(), "vo/SND/A01");
}

TEST_F(VoicePhraseTest, HeadersSeparatorsAndTheEndOfTheFile)
{
    // Lengths include the line end: "OK\n" has three characters and is text, while ".\n" has two
    // and closes the record of G07.
    const struct {
        const char* what;
        std::string text;
        const char* name;   // null: nothing is stored
        const char* label;
        const char* spoken;
    } cases[] = {
        {"no final separator", "A01 \"Guard\"\nHalt.\n", nullptr, "", ""},
        {"a header without a space", "B02\"x\nHello.\n\n", "B02\"x", "x", "Hello."},
        {"one quote: the rest of the line", "C03 \"Old man\nHi.\n\n", "C03", "Old man", "Hi."},
        {"no quote: no label", "D04 narrator\nHi.\n\n", "D04", "", "Hi."},
        {"three quotes: first to last", "E05 \"a\" b \"c\"\nHi.\n\n", "E05", "a\" b \"c", "Hi."},
        {"two characters and a line feed are text", "F06\nOK\nyes\n\n", "F06", "", "OK yes"},
        {"separators before a header are skipped", "\n\r\nG07\nHi.\n.\n", "G07", "", "Hi."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A table for each case, so that a count of 0 cannot be upset by phrases from the case
        // before.
        VoicePhraseTable own;
        own.LoadText(c.text.data(), c.text.size());
        if (!c.name) {
            EXPECT_EQ(own.Count(), 0);
            continue;
        }
        VoicePhrase* phrase = own.Find(String::FromText(c.name));
        ASSERT_NE(phrase, nullptr);
        EXPECT_STREQ(phrase->GetLabel().CText(), c.label);
        EXPECT_STREQ(phrase->GetText().CText(), c.spoken);
        EXPECT_EQ(phrase->GetSound(), nullptr);
    }
}

TEST_F(VoicePhraseTest, LaterRecordsAndRegionsReplaceEarlierOnesOfTheSameName)
{
    Load("A01\nfirst\n\nB01\nother\n\nA01\nsecond\n\n");
    // Three records give two entries, because the second A01 takes the place of the first.
    EXPECT_EQ(table->Count(), 2);
    EXPECT_STREQ(Find("A01")->GetText().CText(), "second");
    File(vyk::kResourceVoicePhrases, "docks") = "A01\nfrom the docks\n\nC01\nnew\n\n";
    EXPECT_TRUE(table->LoadFile(String::FromText("docks")));
    EXPECT_FALSE(table->LoadFile(String::FromText("nowhere")));
    // The region replaces A01, adds C01 and leaves B01 alone; the failed load changes nothing.
    EXPECT_EQ(table->Count(), 3);
    EXPECT_STREQ(Find("A01")->GetText().CText(), "from the docks");
    EXPECT_STREQ(Find("B01")->GetText().CText(), "other");
}

TEST_F(VoicePhraseTest, ALongLineIsReadWholeAndNeverSplitIntoASeparator)
{
    // 511 characters and then two more: read in pieces, the last piece would be a separator.
    const std::string longLine(511, 'x');
    Load("L01\n" + longLine + "y\nend\n\n");
    // A split after 511 characters would close the record there, and "end" would be missing from
    // the text.
    VoicePhrase* phrase = Find("L01");
    ASSERT_NE(phrase, nullptr);
    EXPECT_EQ(std::string(phrase->GetText().CText()), longLine + "y end");
}

// Each text line was appended to the whole text so far, copying it: doubling the lines of a record at
// most doubles the characters copied in reading it.
TEST_F(VoicePhraseTest, ARecordOfManyLinesIsJoinedInWorkLinearInItsLength)
{
    uint64_t work[2];
    for (int size = 0; size < 2; ++size) {
        // 4000 lines, then 8000.
        const int lines = 4000 << size;
        std::string text = "M01\n";
        for (int i = 0; i < lines; ++i)
            text += "words\r\n";
        text += "\n";
        // The counter is a running total for the thread, so only the difference across Load
        // counts.
        const uint64_t before = String::CharactersMadeOnThisThread();
        Load(text);
        work[size] = String::CharactersMadeOnThisThread() - before;
        ASSERT_NE(Find("M01"), nullptr);
        // Each line gives five letters and a space, except the last, which has no space: 4000 * 6
        // - 1 = 23999.
        EXPECT_EQ(Find("M01")->GetText().Length(), uint32_t(lines * 6 - 1));
    }
    RecordProperty("characters", std::to_string(work[0]) + " then " + std::to_string(work[1]));
    // Appending line by line would come out near four times the work for twice the lines.
    EXPECT_LE(work[1], 2 * work[0]) << work[0] << " then " << work[1];
}

TEST_F(VoicePhraseTest, ASoundDefinedLaterIsFetchedWhenAskedFor)
{
    Load("Z09\nlater\n\n");
    // A failed fetch is not remembered, so the same phrase finds its sound after the definition is
    // made.
    EXPECT_EQ(Find("Z09")->GetSound(), nullptr);
    Define("Z09", "KeywordTable { string type = test; }");
    ASSERT_NE(Find("Z09")->GetSound(), nullptr);
    EXPECT_STREQ(Find("Z09")->GetSound()->Name().CText(), "Z09");
}

} // namespace
