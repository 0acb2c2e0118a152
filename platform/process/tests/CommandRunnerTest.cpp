/*
 * Runs real programs through RunCommandCaptured and checks the captured text together with the
 * CommandStatus. Most tests hand a small script to sh through Shell, which gathers the three
 * results in one Captured; those that test the argument list or a failed start build the list
 * themselves. Tests of reported errors capture the debug log as well.
 */
#include "platform/process/CommandRunner.h"

#include "tests/support/LogCapture.h"
#include "tests/support/TestText.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

namespace {

using vyk::CommandStatus;
using vyk::RunCommandCaptured;
using vyk::String;

struct Captured {
    bool ran;
    std::string output;
    CommandStatus status;
};

Captured Shell(const char* script)
{
    const char* arguments[] = {"sh", "-c", script, nullptr};
    String output;
    CommandStatus status;
    bool ran = RunCommandCaptured(arguments, output, status);
    return {ran, Std(output), status};
}

TEST(CommandRunnerTest, CapturesOutputAndErrorAndTheExitCode)
{
    // A nonzero exit code still counts as a run: the call answers true, and only Succeeded tells
    // the difference.
    Captured run = Shell("printf 'to output\\n'; printf 'to error\\n' >&2; exit 3");
    ASSERT_TRUE(run.ran);
    EXPECT_EQ(run.output, "to output\nto error\n");
    EXPECT_TRUE(run.status.started);
    EXPECT_TRUE(run.status.exited);
    EXPECT_EQ(run.status.exitCode, 3);
    EXPECT_FALSE(run.status.Succeeded());
}

TEST(CommandRunnerTest, ReadsOutputFarBeyondThePipesCapacityToItsEnd)
{
    // Each echo writes 49 digits and a line feed, so 3000 rounds make 150000 bytes. That is more
    // than a Linux pipe holds by default (65536), so the child could not finish if its end were
    // waited for before the pipe was read.
    Captured run = Shell("i=0; while [ $i -lt 3000 ]; do echo 0123456789012345678901234567890123456789012345678; "
                    "i=$((i+1)); done");
    ASSERT_TRUE(run.ran);
    EXPECT_TRUE(run.status.Succeeded());
    EXPECT_EQ(run.output.size(), 3000u * 50u);
}

TEST(CommandRunnerTest, PassesEveryArgumentAsItIsWithoutAShell)
{
    const char* awkward = "a b \"c\" 'd' $(echo e) ; f* \\g";
    const char* arguments[] = {"printf", "[%s]", awkward, "", nullptr};
    String output;
    CommandStatus status;
    ASSERT_TRUE(RunCommandCaptured(arguments, output, status));
    EXPECT_TRUE(status.Succeeded());
    // printf uses its format again for each further argument, so the empty one adds "[]" and
    // proves that it arrived.
    EXPECT_EQ(std::string(output.CText()), Cat("[", awkward, "][]"));
}

TEST(CommandRunnerTest, AMissingProgramIsNotStartedAndTheFailedCallIsReported)
{
    LogCapture log;
    const char* arguments[] = {"no-such-program-for-this-test", "x", nullptr};
    // Text put in beforehand shows that a failed start leaves the output as it was.
    String output = String::FromText("kept");
    CommandStatus status;
    EXPECT_FALSE(RunCommandCaptured(arguments, output, status));
    EXPECT_FALSE(status.started);
    EXPECT_STREQ(status.failedCall, "posix_spawnp");
    EXPECT_EQ(status.error, ENOENT);
    EXPECT_EQ(output, "kept");
    EXPECT_TRUE(log.Has({"posix_spawnp: ", strerror(ENOENT)})) << log.All();
}

TEST(CommandRunnerTest, ReportSystemErrorNamesTheCallAndTheLastErrorAndKeepsIt)
{
    LogCapture log;
    errno = EACCES;
    vyk::ReportSystemError("open");
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(log.All(), std::string("open: ") + strerror(EACCES) + "\n");
}

TEST(CommandRunnerTest, AProgramEndedByASignalDidNotExit)
{
    // $$ is the shell's own process id, so the signal ends the very process that is waited for.
    Captured run = Shell("kill -TERM $$");
    ASSERT_TRUE(run.ran);
    EXPECT_FALSE(run.status.exited);
    EXPECT_EQ(run.status.signal, SIGTERM);
    EXPECT_FALSE(run.status.Succeeded());
}

TEST(CommandRunnerTest, ThePipeReachesTheChildOnlyAsItsOutputAndError)
{
    // Lists the child's descriptors that lead to the same pipe as its standard output: a pipe end
    // inherited past the standard handles would show up here too.
    Captured run = Shell("me=$(readlink /proc/$$/fd/1); for f in /proc/$$/fd/*; do "
                    "[ \"$(readlink $f)\" = \"$me\" ] && echo ${f##*/}; done; true");
    ASSERT_TRUE(run.ran);
    EXPECT_EQ(run.output, "1\n2\n");
}

TEST(CommandRunnerTest, StandardInputReadsNothing)
{
    // cat ends at once on /dev/null; with an inherited standard input it could wait for typing.
    Captured run = Shell("cat; echo done");
    ASSERT_TRUE(run.ran);
    EXPECT_EQ(run.output, "done\n");
}

} // namespace
