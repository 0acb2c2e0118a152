/*
 * Checks how debug text travels from the print functions, streams and channel prints to a log:
 * which sink receives it, whether the channel mask stops it, and how it looks on arrival. The
 * fixture installs two recorders as primary and secondary sink, so a test sends text and then
 * compares what was written with what was echoed; file tests read the log file back instead. The
 * sinks and the main file log are shared by the whole process, so a test's changes to them must be
 * undone before the next one. FatalError ends the process and therefore runs in death tests.
 */
#include "vykSys/log/DebugLog.h"

#include "tests/support/ScratchFolder.h"
#include "tests/support/SymbolScope.h"

#include "vykSys/text/String.h"
#include "vykSys/text/Symbol.h"
#include "vykSys/text/SymbolManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

// Keeps every text it is given, apart by the sink that received it.
class RecordingLog : public vyk::DebugLog {
public:
    RecordingLog() : DebugLog(kDefaultChannelMask, false) {}

    void Write(const char* text) override { written.push_back(text); }
    bool Echo(const char* text) override
    {
        echoed.push_back(text);
        return true;
    }

    std::vector<std::string> written;
    std::vector<std::string> echoed;
};

// Installs its own logs as the sinks and keeps the main file log quiet, putting everything back after.
class DebugLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vyk::DebugLog::SetPrimary(&primary);
        vyk::DebugLog::SetSecondary(&secondary);
        mainLog.SetToDebugger(false);
    }
    void TearDown() override
    {
        // The sinks point at members of this fixture, so they must be let go before the recorders
        // are destroyed. Null hands both roles back to the main file log.
        vyk::DebugLog::SetPrimary(nullptr);
        vyk::DebugLog::SetSecondary(nullptr);
        // Null takes the file name away, so that later prints to the main log don't land in this
        // test's scratch folder.
        OpenDebugLogFile(nullptr);
        mainLog.SetToDebugger(true);
        mainLog.SetChannelMask(vyk::DebugLog::kDefaultChannelMask);
    }

    RecordingLog primary;
    RecordingLog secondary;
    vyk::DebugFileLog& mainLog = vyk::DebugFileLog::Main();
    ScratchFolder scratch;
};

// A start header dated the given number of days before now, in local time.
std::string BeginGameHeader(int daysAgo)
{
    // Counts a day as 86400 seconds. A clock change in between shifts the result by an hour, which
    // 8 and 6 days leave room for on either side of a week.
    time_t when = time(nullptr) - static_cast<time_t>(daysAgo) * 86400;
    tm local;
    localtime_r(&when, &local);
    char header[64];
    strftime(header, sizeof header, "Begin Game - %m/%d/%Y  %H:%M:%S\n", &local);
    return header;
}

TEST_F(DebugLogTest, ChannelNamesCoverChannelsOneToTen)
{
    struct Case {
        DebugChannel channel;
        const char* name;
    };
    // Channel 0 and the numbers outside 1 to 10, negative ones included, have no name: the lookup
    // gives null for them, not an empty text.
    const Case cases[] = {{0, nullptr},          {1, "All"},    {2, "Rendering"}, {3, "Collision"},
                          {4, "Animation"},      {5, "RsrcMgr"}, {6, "Texture"},  {7, "Script"},
                          {8, "Input"},          {9, "Sound"},  {10, "Game"},     {11, nullptr},
                          {31, nullptr},         {-1, nullptr}};
    for (const Case& c : cases) {
        const char* name = primary.ChannelName(c.channel);
        if (c.name)
            EXPECT_STREQ(name, c.name) << "channel " << c.channel;
        else
            EXPECT_EQ(name, nullptr) << "channel " << c.channel;
    }
}

TEST_F(DebugLogTest, ChannelPrintsArePrefixedAndMaskedByBit)
{
    struct Case {
        DebugChannel channel;
        uint32_t mask;
        const char* expected; // null: nothing printed
    };
    // The mask bit is the channel number modulo 32, while the name goes by the full number. So 38
    // is switched by bit 6, as Texture is, yet prints without a prefix, and -1 lands on bit 31.
    const Case cases[] = {
        {0, 0, "x=1"},                                     // channel 0 ignores the mask
        {2, vyk::DebugLog::kDefaultChannelMask, "Rendering : x=1"},
        {6, vyk::DebugLog::kDefaultChannelMask, nullptr},  // Texture is off by default
        {6, 0xFFFFFFFF, "Texture : x=1"},
        {11, 1u << 11, "x=1"},                             // unnamed: no prefix while the bit is on
        {11, ~(1u << 11), nullptr},
        {38, 1u << 6, "x=1"},                              // bit 38 mod 32
        {38, ~(1u << 6), nullptr},
        {-1, 1u << 31, "x=1"},
    };
    for (const Case& c : cases) {
        primary.written.clear();
        primary.SetChannelMask(c.mask);
        primary.PrintChannel(c.channel, "x=%d", 1);
        if (c.expected) {
            ASSERT_EQ(primary.written.size(), 1u) << "channel " << c.channel;
            EXPECT_EQ(primary.written[0], c.expected);
        } else {
            EXPECT_TRUE(primary.written.empty()) << "channel " << c.channel;
        }
    }
}

TEST_F(DebugLogTest, EnableChannelSwitchesTheTextureChannelOfThePrimaryLog)
{
    vyk::DebugLog::EnableChannel(kDebugChannelTexture);
    primary.PrintChannel(kDebugChannelTexture, "%s", "loaded");
    vyk::DebugLog::DisableChannel(kDebugChannelTexture);
    primary.PrintChannel(kDebugChannelTexture, "%s", "hidden");

    ASSERT_EQ(primary.written.size(), 1u);
    EXPECT_EQ(primary.written[0], "Texture : loaded");
    // The switch acts on the log that is primary at the time; the secondary keeps its default
    // mask.
    EXPECT_EQ(secondary.ChannelMask(), vyk::DebugLog::kDefaultChannelMask);
}

TEST_F(DebugLogTest, LinesAreCutToTheBufferPrefixIncluded)
{
    std::string text(2000, 'z');
    primary.PrintChannel(kDebugChannelRendering, "%s", text.c_str());
    primary.Printf("%s", text.c_str());

    ASSERT_EQ(primary.written.size(), 2u);
    // kLineSize counts the terminating null, and the 12 characters of "Rendering : " come out of
    // the same buffer, so 12 fewer z's survive than in the plain print. The rest is dropped, not
    // carried over to another line.
    EXPECT_EQ(primary.written[0], "Rendering : " + std::string(vyk::DebugLog::kLineSize - 1 - 12, 'z'));
    EXPECT_EQ(primary.written[1], std::string(vyk::DebugLog::kLineSize - 1, 'z'));
}

TEST_F(DebugLogTest, DebugPrintWritesToThePrimaryAndEchoesToTheSecondaryUnmasked)
{
    primary.SetChannelMask(0);
    DebugPrint("%s %d\n", "count", 3);

    EXPECT_EQ(primary.written, std::vector<std::string>{"count 3\n"});
    EXPECT_TRUE(primary.echoed.empty());
    EXPECT_TRUE(secondary.written.empty());
    EXPECT_EQ(secondary.echoed, std::vector<std::string>{"count 3\n"});
}

TEST_F(DebugLogTest, DebugPrintReachesALogThatIsBothSinksOnce)
{
    // With one log in both roles the echo must be left out, or the line would show up twice in the
    // same place.
    vyk::DebugLog::SetSecondary(&primary);
    DebugPrint("once %d\n", 1);

    EXPECT_EQ(primary.written, std::vector<std::string>{"once 1\n"});
    EXPECT_TRUE(primary.echoed.empty());
}

TEST_F(DebugLogTest, StringsArePrintedVerbatim)
{
    vyk::String text = vyk::String::FromText("100% %s %d\n");
    DebugPrintString(text);
    primary.PrintString(text);
    primary.PrintChannelString(kDebugChannelScript, text);
    DebugStream(kDebugChannelGame) << text;

    const std::vector<std::string> expected = {"100% %s %d\n", "100% %s %d\n", "Script : 100% %s %d\n",
                                               "Game : 100% %s %d\n"};
    EXPECT_EQ(primary.written, expected);
    // Of the four calls above, DebugPrintString alone also echoes to the secondary; the log's own
    // methods and the stream stay with one log.
    EXPECT_EQ(secondary.echoed, std::vector<std::string>{"100% %s %d\n"});
}

TEST_F(DebugLogTest, StreamPrintsASymbolsTextAndLetsGoOfIt)
{
    {
        SymbolScope symbols;
        vyk::Symbol name = vyk::Symbol::FromText("ResourceName");
        DebugStream(kDebugChannelRsrcMgr) << name << vyk::Symbol();
        // The one reference left is the one held by name: the stream must not keep a symbol after
        // printing it.
        EXPECT_EQ(vyk::SymbolManager::Get()->CountOf(name.Index()), 1);
    }
    EXPECT_EQ(primary.written, (std::vector<std::string>{"RsrcMgr : ResourceName", "RsrcMgr : "}));
}

TEST_F(DebugLogTest, DebugTracePrintsNothing)
{
    DebugTrace("Warning: %s\n", "never shown");
    EXPECT_TRUE(primary.written.empty());
    EXPECT_TRUE(secondary.echoed.empty());
}

TEST_F(DebugLogTest, StreamPrintsEachPieceAsAChannelPrint)
{
    const char tag[8] = {'v', 'y', 'k', 'f', 'i', 'l', 'e', '\0'};
    const char fullTag[10] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'X', 'Y'}; // no NUL after 8 bytes
    // A tag is read for at most eight characters and set to the right in a field of eight. The
    // seven letters of the first tag therefore gain a blank in front, and the second tag stops
    // before its X. Channel none adds no prefix, and each << arrives as a write of its own.
    DebugStream(kDebugChannelNone) << "id " << int32_t{-5} << uint32_t{4294967295u} << 1.5f << DebugTag{tag}
                                   << DebugTag{fullTag} << DebugHex{0xBEEF};

    const std::vector<std::string> expected = {"id ", "-5", "4294967295", "1.500000", " vykfile", "ABCDEFGH",
                                               "0x0000beef"};
    EXPECT_EQ(primary.written, expected);
}

TEST_F(DebugLogTest, StreamKeepsItsLogAndChannel)
{
    RecordingLog other;
    DebugStream texture(kDebugChannelTexture);
    DebugStream collision(&other, kDebugChannelCollision);
    // Replaces the primary after both streams were made. The collision stream goes on writing to
    // the log it was given, and the Texture text is stopped by the default mask.
    vyk::DebugLog::SetPrimary(&secondary);

    texture << "hidden";
    collision << "hit " << int32_t{2};

    EXPECT_TRUE(primary.written.empty());
    EXPECT_TRUE(secondary.written.empty());
    EXPECT_EQ(other.written, (std::vector<std::string>{"Collision : hit ", "Collision : 2"}));
}

TEST_F(DebugLogTest, FileLogAppendsTextWithLineFeedsUnchanged)
{
    vyk::DebugFileLog log;
    log.SetToDebugger(false);
    // Without a file name the line is dropped, not held back for the file that is named later.
    log.Write("lost: no file yet\n");
    std::string path = scratch / "append.log";
    log.SetFileName(path.c_str());
    log.Write("a\nb");
    log.Write("c\n");

    EXPECT_EQ(ScratchFolder::Read(path), "a\nbc\n");
    EXPECT_EQ(log.ChannelMask(), 0xFFFFFFBFu);
}

TEST_F(DebugLogTest, FileLogThatCannotOpenItsFileLosesTheLineSilently)
{
    vyk::DebugFileLog log;
    log.SetToDebugger(false);
    log.SetFileName((scratch / "missing/dir/x.log").c_str());
    log.Write("dropped\n");
    EXPECT_FALSE(log.IsStale());
    EXPECT_FALSE(log.DeleteFile());
}

// The log keeps its file's name itself; a name longer than any file system takes is refused with a
// message, and an earlier name goes with it.
TEST_F(DebugLogTest, FileLogKeepsNamesUpToItsLimitAndRefusesLongerOnes)
{
    vyk::DebugFileLog log;
    log.SetToDebugger(false);
    // One path longer than the limit serves both sides of it: its first 4095 characters are
    // accepted as a name, its first 4096 are refused.
    const std::string longest = scratch / std::string(vyk::DebugFileLog::kMaxFileName, 'x');
    const std::string fits = longest.substr(0, vyk::DebugFileLog::kMaxFileName - 1);
    log.SetFileName(fits.c_str());
    EXPECT_EQ(log.FileName(), fits);

    log.SetFileName(longest.substr(0, vyk::DebugFileLog::kMaxFileName).c_str());
    EXPECT_EQ(log.FileName(), nullptr);
    ASSERT_EQ(primary.written.size(), 1u);
    EXPECT_EQ(primary.written[0], "DebugFileLog::SetFileName: a name of 4096 bytes is longer than any file's\n");
}

TEST_F(DebugLogTest, OpenDebugLogFileDeletesOnlyALogWhoseHeaderIsOverAWeekOld)
{
    const std::string old = "old line\n";
    struct Case {
        const char* name;
        std::string content;
        bool deleted;
    };
    // The last three cases spoil the old header in different ways. After 250 dots its date runs
    // past byte 256; 32 of its 34 characters lack the last digit of the seconds and the line feed;
    // and an x stands where the month's first digit belongs. A file without a usable date is kept
    // and appended to, however old its text may be.
    const Case cases[] = {
        {"eight_days.log", BeginGameHeader(8) + old, true},
        {"six_days.log", BeginGameHeader(6) + old, false},
        {"no_header.log", old, false},
        {"header_after_256.log", std::string(250, '.') + BeginGameHeader(8), false},
        {"header_cut.log", BeginGameHeader(8).substr(0, 32), false},
        {"no_digit.log", "Begin Game - x1/01/2000  00:00:00\n", false},
    };
    // Both sinks on the main log: each new line is written once.
    vyk::DebugLog::SetPrimary(nullptr);
    vyk::DebugLog::SetSecondary(nullptr);
    for (const Case& c : cases) {
        const std::string path = scratch.Write(c.name, c.content);
        OpenDebugLogFile(path.c_str());
        EXPECT_STREQ(mainLog.FileName(), path.c_str());
        DebugPrint("new line\n");
        EXPECT_EQ(ScratchFolder::Read(path), (c.deleted ? "" : c.content) + "new line\n") << c.name;
    }
    OpenDebugLogFile(nullptr);
    EXPECT_EQ(mainLog.FileName(), nullptr);
}

TEST_F(DebugLogTest, DebugOutPrintsToTheMainFileLogOnChannelZero)
{
    std::string path = scratch / "debugout.log";
    OpenDebugLogFile(path.c_str());
    mainLog.SetChannelMask(0);
    DebugOut << "ERROR: Unsupported AnimChannel type " << DebugTag{"quatcmp0"} << "\n";

    EXPECT_EQ(ScratchFolder::Read(path), "ERROR: Unsupported AnimChannel type quatcmp0\n");
    // DebugOut is tied to the main file log, so it passes by the recorder that is the primary sink
    // here.
    EXPECT_TRUE(primary.written.empty());
}

void RegisterExitHandlerAndFail()
{
    // Shows that the process leaves through exit, which runs such handlers, and not through _exit
    // or abort, which skip them.
    std::atexit([] { fputs("[exit handlers ran]", stderr); });
    FatalError("%d", 5);
}

TEST(DebugLogDeathTest, FatalErrorPrintsTheMessageAndExitsWithMinusOne)
{
    // The status -1 reaches the parent as 255, because a process hands over the low eight bits.
    // The message appears before the marker and again after it, and the handler's text comes last.
    EXPECT_EXIT(RegisterExitHandlerAndFail(), ::testing::ExitedWithCode(255),
                "5\\*\\*\\*\\*\\*ERRROR\\*\\*\\*\\* 5\\[exit handlers ran\\]");
}

// Ends the process its own way, to show that FatalError hands the formatted message to the primary log.
class OwnFatalLog : public RecordingLog {
public:
    [[noreturn]] void Fatal(const char* text) override
    {
        fprintf(stderr, "[own fatal] %s", text);
        // Status 3 tells this ending from the 255 of the default one, and _exit runs no exit
        // handlers.
        _exit(3);
    }
};

TEST(DebugLogDeathTest, FatalErrorEndsThroughThePrimaryLog)
{
    // The block runs in a child process, so making a local log the primary there leaves the
    // parent's sinks as they were.
    EXPECT_EXIT(
        {
            OwnFatalLog log;
            vyk::DebugLog::SetPrimary(&log);
            FatalError("out of %s", "memory");
        },
        ::testing::ExitedWithCode(3), "\\[own fatal\\] out of memory");
}

} // namespace
