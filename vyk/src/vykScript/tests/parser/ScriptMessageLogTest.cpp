/*
 * Exercises the message log that the script manager owns: how an entry becomes text, how equal
 * texts share storage, and how a flush empties the log into a sink. The tests add messages by file
 * index, name, path or bare text, then either format single entries or flush the lot to a recorder
 * and compare the lines. Entries hold ids and indexes rather than finished text, so the long or
 * short style is chosen when a message is formatted or flushed.
 */
#include "vykScript/parser/ScriptMessageLog.h"

#include "tests/support/LogCapture.h"
#include "vykScript/tests/ScriptTestSupport.h"

using namespace vyk;

namespace {

class ScriptMessageLogTest : public ScriptTest {
protected:
    void SetUp() override
    {
        // The base set-up has to run first, because the next line reads the manager.
        ScriptTest::SetUp();
        log = &manager->Messages();
    }

    // Uses whichever style the log is set to at the time of the call, so callers set the style
    // first.
    std::string Formatted(int32_t index)
    {
        String out;
        log->Format(log->Message(index), out);
        return out.CText();
    }

    ScriptMessageLog* log = nullptr;
};

TEST_F(ScriptMessageLogTest, LongAndShortStylesByPlaceAndSeverity)
{
    // Registered with backslashes but expected with forward slashes below: the path is normalized
    // on its way into the message.
    const int32_t file = manager->RegisterFile(String::FromText("C:\\games\\scripts\\ai.vys"));
    const int32_t name = Id("Guard");
    log->Add("';' expected.", kScriptError, file, 12);
    log->AddForName("Unknown type.", kScriptWarning, name);
    log->AddText("Out of memory.", kScriptFatalError);
    // Severity 7 has no label, so both styles give the bare text without a prefix.
    log->AddText("Odd.", 7);
    const char* longStyle[] = {
        "Error: (\"C:/games/scripts/ai.vys\", 12) ';' expected.",
        "Warning: (Guard) Unknown type.",
        "Fatal Error: Out of memory.",
        "Odd.",
    };
    const char* shortStyle[] = {
        "C:/games/scripts/ai.vys(12) : error: ';' expected.",
        "Guard : warning: Unknown type.",
        "fatal error: Out of memory.",
        "Odd.",
    };
    ASSERT_EQ(log->Count(), 4);
    for (int32_t i = 0; i < 4; ++i) {
        // The same stored entry is formatted twice, which shows that the style is not fixed when a
        // message is added.
        log->SetShortFormat(false);
        EXPECT_EQ(Formatted(i), longStyle[i]);
        log->SetShortFormat(true);
        EXPECT_EQ(Formatted(i), shortStyle[i]);
    }
}

TEST_F(ScriptMessageLogTest, EqualTextsShareOnePoolEntryAndKeepItAfterFlush)
{
    log->AddText("Invalid type.", kScriptError);
    log->AddText("Other.", kScriptError);
    log->AddText("Invalid type.", kScriptError);
    EXPECT_EQ(log->Count(), 3);
    // Taken before the flush, which removes the entries but must leave the text pool and its ids
    // alone.
    const int32_t id = log->Message(0).textId;
    EXPECT_EQ(log->Message(2).textId, id);
    EXPECT_NE(log->Message(1).textId, id);

    LogRecorder sink;
    log->Flush(&sink);
    EXPECT_EQ(log->Count(), 0);
    log->AddText("Invalid type.", kScriptError);
    ASSERT_EQ(log->Count(), 1);
    EXPECT_EQ(log->Message(0).textId, id);
}

TEST_F(ScriptMessageLogTest, FlushWritesOneLinePerMessageOnTheScriptChannelInTheLongStyle)
{
    LogRecorder sink;
    log->Flush(&sink);
    EXPECT_TRUE(sink.lines.empty());

    // Percent signs are text, never formats.
    log->AddAtPath("Bad '%s%d%n'.", kScriptError, String::FromText("/data/100%/x.vys"), 3);
    log->AddText("Second.", kScriptWarning);
    log->Flush(&sink);
    const std::vector<std::string> expected = {
        "Script : Error: (\"/data/100%/x.vys\", 3) Bad '%s%d%n'.\n",
        "Script : Warning: Second.\n",
    };
    EXPECT_EQ(sink.lines, expected);
    EXPECT_EQ(log->Count(), 0);

    // In the long style a disabled channel drops the line, yet the flush still empties the log:
    // the sink stays at the two earlier lines.
    sink.DisableChannelBit(kDebugChannelScript);
    log->AddText("Hidden.", kScriptError);
    log->Flush(&sink);
    EXPECT_EQ(sink.lines.size(), 2u);
    EXPECT_EQ(log->Count(), 0);
}

TEST_F(ScriptMessageLogTest, FlushWritesPlainLinesInTheShortStyle)
{
    log->SetShortFormat(true);
    LogRecorder sink;
    // The short style ignores the script channel, so the line arrives even with that bit off, and
    // without the "Script : " prefix.
    sink.DisableChannelBit(kDebugChannelScript);
    log->Add("'{' expected.", kScriptError, manager->RegisterFile(String::FromText("/s/a%d.vys")), 1);
    log->Flush(&sink);
    EXPECT_EQ(sink.lines, std::vector<std::string>{"/s/a%d.vys(1) : error: '{' expected.\n"});
}

TEST_F(ScriptMessageLogTest, AddAtPathRegistersThePathOnce)
{
    const String path = String::FromText("/scripts/x.vys");
    const int32_t index = manager->RegisterFile(path);
    log->AddAtPath("A.", kScriptError, path, 4);
    log->AddAtPath("B.", kScriptError, String::FromText("/scripts/y.vys"), 5);
    EXPECT_EQ(log->Message(0).sourceFile, index);
    EXPECT_EQ(log->Message(0).line, 4);
    // The known path reuses its index and the new one gets the next, which leaves two files
    // registered, not three.
    EXPECT_EQ(log->Message(1).sourceFile, index + 1);
    EXPECT_EQ(manager->FileCount(), 2);
}

} // namespace
