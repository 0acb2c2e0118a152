/*
 * Runs CheckoutFile against a shell script that plays the source-control client, so that a test
 * can choose what the client answers and see how it was called. SetUp puts a scratch folder first
 * on PATH and makes a read-only data file; a test then writes the script with WriteClient, calls
 * Checkout and compares three things: the script's own record of its calls, the captured log text
 * and the file's write bit. A lookup with "fstat" comes before "edit", and a refusal or failure at
 * one stage ends the checkout there.
 */
#include "vykFile/resource/SourceControl.h"

#include "tests/support/LogCapture.h"
#include "tests/support/ScratchFolder.h"
#include "vykSys/debug/Options.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using vyk::String;

// Each test gets a folder with a fake client in it, found first on PATH, and a data file whose name
// needs quoting in any shell. The client appends its arguments to the file "calls", one per line
// after a line "--", and answers each command with the shell text given for it.
class SourceControlTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(folder.Path().empty());
        // The name holds a space, quotes and "$(x)", so a command line put together for a shell
        // would split or expand it.
        dataFile = folder.Write("data file \"$(x)\".big", "old");
        // Read-only is the state that makes CheckoutFile turn to the client; a test that wants the
        // other path sets 0644 itself.
        chmod(dataFile.c_str(), 0444);
        const char* path = getenv("PATH");
        // The old PATH stays behind the folder because the script still needs tools such as chmod
        // from it.
        folder.SetEnv("PATH", (folder.Path() + ":" + (path ? path : "")).c_str());
        // SetStore hands back the store that was in use, and TearDown reinstates it, since options
        // dies with the fixture.
        savedStore = Args::SetStore(&options);
    }
    void TearDown() override { Args::SetStore(savedStore); }

    // The two texts become branches of the script's case statement. A text with "exit 2" in it
    // ends the script with that status; otherwise the status is that of its last command. In the
    // edit branch "$2" is the path, because the call is "edit <path>".
    void WriteClient(const std::string& fstat, const std::string& edit, const char* name = "p4")
    {
        std::string script = "#!/bin/sh\n"
                             "{ echo --; for a in \"$@\"; do echo \"$a\"; done; } >> '" + folder / "calls" + "'\n"
                             "case \"$1\" in\n"
                             "fstat) " + fstat + " ;;\n"
                             "edit) " + edit + " ;;\n"
                             "esac\n";
        chmod(folder.Write(name, script).c_str(), 0755);
    }

    // Gives an empty string when the client has not run, as the script creates the file on its
    // first call.
    std::string Calls() const { return ScratchFolder::Read(folder / "calls"); }

    bool DataFileIsWritable() const
    {
        // Reads the owner's write bit itself, which is what chmod changes, and counts a file that
        // cannot be examined as not writable.
        struct stat status;
        return stat(dataFile.c_str(), &status) == 0 && (status.st_mode & S_IWUSR) != 0;
    }

    bool Checkout() const { return CheckoutFile(String::FromText(dataFile.c_str())); }

    // The edit that a client that really checks out does: the file becomes writable.
    const std::string makeWritable = "chmod u+w \"$2\"";

    ScratchFolder folder;
    std::string dataFile;
    vyk::MemoryOptionStore options;
    vyk::OptionStore* savedStore = nullptr;
    LogCapture log;
};

TEST_F(SourceControlTest, WritableOrMissingFilesAreAcceptedWithoutAskingTheClient)
{
    // Both commands fail here, so a checkout that asked the client would be refused.
    WriteClient("exit 1", "exit 1");
    chmod(dataFile.c_str(), 0644);
    EXPECT_TRUE(Checkout());
    EXPECT_TRUE(CheckoutFile(String::FromText((folder / "missing.big").c_str())));
    EXPECT_EQ(Calls(), "");
    EXPECT_EQ(log.All(), "");
}

TEST_F(SourceControlTest, AReadOnlyFileIsLookedUpThenOpenedForEditWithThePathAsOneArgument)
{
    WriteClient("echo '... depotFile //depot/data.big'", makeWritable);
    EXPECT_TRUE(Checkout());
    EXPECT_TRUE(DataFileIsWritable());
    // The path fills one line after "-s" and one after "edit", which shows that it arrived whole
    // in both calls.
    EXPECT_EQ(Calls(), "--\nfstat\n-s\n" + dataFile + "\n--\nedit\n" + dataFile + "\n");
    EXPECT_EQ(log.All(), "");
}

TEST_F(SourceControlTest, APathThatLooksLikeAnOptionReachesTheClientAsAPath)
{
    WriteClient("echo '... depotFile //depot/-r.big'", makeWritable);
    const std::string optionLike = folder.Write("-r.big", "old");
    chmod(optionLike.c_str(), 0444);
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    // The name must begin with a dash, so it has to be relative, and the test has to stand in the
    // folder for it to be found.
    ASSERT_EQ(chdir(folder.Path().c_str()), 0);
    const bool checkedOut = CheckoutFile(String::FromText("-r.big"));
    // The working directory belongs to the whole process, so it is put back before the
    // expectations are checked.
    ASSERT_EQ(chdir(previous), 0);

    EXPECT_TRUE(checkedOut);
    // The name goes out as "./-r.big", which no longer begins with a dash and so cannot be read as
    // an option.
    EXPECT_EQ(Calls(), "--\nfstat\n-s\n./-r.big\n--\nedit\n./-r.big\n");
    EXPECT_EQ(log.All(), "");
}

TEST_F(SourceControlTest, EachRefusalOfTheClientEndsTheCheckoutWithItsMessage)
{
    struct Case {
        const char* reply;
        const char* message; // %s is the path
    };
    // The third reply holds both phrases and shows that "no such file" wins. The last two differ
    // in how the name ends: at the space after "mira@desk", or at the end of the line for "tomas".
    const Case cases[] = {
        {"//depot/x.big - no such file(s).", "Checkout failed - no such file, %s\n"},
        {"x.big - file(s) not in client view.", "Checkout failed - file %s is not in your perforce client view\n"},
        {"not in client view; no such file", "Checkout failed - no such file, %s\n"},
        {"... otherOpen0 mira@desk more text",
         "Checkout failed - file %s is already open for edit by mira@desk. You may still go to Perforce and "
         "check the file out manually if you are sure that's the right thing to do.\n"},
        {"... otherOpen0 tomas", "Checkout failed - file %s is already open for edit by tomas. You may still go "
                                 "to Perforce and check the file out manually if you are sure that's the right "
                                 "thing to do.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        log.lines.clear();
        // The script appends to this file, so calls of the case before would otherwise be counted
        // here too.
        unlink((folder / "calls").c_str());
        WriteClient(std::string("echo '") + c.reply + "'", makeWritable);
        EXPECT_FALSE(Checkout());
        char expected[512];
        snprintf(expected, sizeof expected, c.message, dataFile.c_str());
        EXPECT_EQ(log.All(), expected);
        // The edit given would have succeeded, so a missing "edit" call and an unchanged mode show
        // that the lookup alone stopped the checkout.
        EXPECT_EQ(Calls().find("edit"), std::string::npos);
        EXPECT_FALSE(DataFileIsWritable());
    }
}

TEST_F(SourceControlTest, AMissingClientFailsTheCheckoutAndSaysWhy)
{
    // With the scratch folder alone on PATH and no script in it, a client installed on the machine
    // cannot be found either.
    folder.SetEnv("PATH", folder.Path().c_str());
    EXPECT_FALSE(Checkout());
    // The failed call as the system tells it, then what it meant for the file.
    EXPECT_EQ(log.All(), "posix_spawnp: No such file or directory\n"
                         "CheckoutFile: could not run the source-control client 'p4' for '" +
                             dataFile + "': posix_spawnp: No such file or directory\n");
}

TEST_F(SourceControlTest, AClientThatFailsTheLookUpFailsTheCheckoutWithItsReply)
{
    // The reply goes to standard error, and the expected log quotes it, so that output has to be
    // captured too.
    WriteClient("echo 'Perforce password (P4PASSWD) invalid or unset.' >&2; exit 1", makeWritable);
    EXPECT_FALSE(Checkout());
    EXPECT_EQ(log.All(), "CheckoutFile: the source-control client 'p4' could not look up '" + dataFile +
                             "' (exit status 1): Perforce password (P4PASSWD) invalid or unset.\n");
    EXPECT_EQ(Calls().find("edit"), std::string::npos);
}

TEST_F(SourceControlTest, AFailedEditFailsTheCheckout)
{
    // The lookup prints nothing and exits with 0, which counts as no refusal and lets the edit go
    // ahead.
    WriteClient("true", "echo 'locked by the server'; exit 2");
    EXPECT_FALSE(Checkout());
    EXPECT_EQ(log.All(), "RunSourceControlCommand: 'p4 edit' failed for '" + dataFile +
                             "' (exit status 2): locked by the server; please check out the file manually.\n");
}

TEST_F(SourceControlTest, AnEditThatLeavesTheFileReadOnlyIsNoCheckout)
{
    // The edit claims success without touching the file, so the verdict has to come from the
    // file's mode afterwards.
    WriteClient("true", "echo opened; exit 0");
    EXPECT_FALSE(Checkout());
    EXPECT_EQ(log.All(), "CheckoutFile: '" + dataFile +
                             "' is still read-only after 'p4 edit'; please check out the file manually.\n");
}

TEST_F(SourceControlTest, TheClientIsASetting)
{
    // The default client fails at everything, so a successful checkout can only have come through
    // "other-client".
    WriteClient("exit 1", "exit 1");
    WriteClient("true", makeWritable, "other-client");
    options.SetString("SourceControlClient", String::FromText("other-client"));
    EXPECT_TRUE(Checkout());

    // The first checkout left the file writable, and a writable file would be accepted without any
    // client.
    chmod(dataFile.c_str(), 0444);
    options.SetString("SourceControlClient", String());
    EXPECT_FALSE(Checkout());
    EXPECT_NE(log.All().find("no source-control client is set"), std::string::npos);
}

} // namespace
