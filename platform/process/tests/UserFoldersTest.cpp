/*
 * Sets the environment variables and checks which folders come out: the variable's own path, the
 * one below HOME, or none.
 */
#include "platform/process/UserFolders.h"

#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

namespace {

TEST(UserFoldersTest, FoldersFollowTheVariablesElseTheHomeFolder)
{
    ScratchFolder folder;
    // The closing slash must go, or the joined path would hold two.
    folder.SetEnv("HOME", "/home/ann/");
    folder.SetEnv("XDG_CONFIG_HOME", "/etc/ann/");
    folder.SetEnv("XDG_DATA_HOME", "relative/is/ignored");
    EXPECT_EQ(vyk::UserFolders::ConfigHome(), "/etc/ann");
    EXPECT_EQ(vyk::UserFolders::DataHome(), "/home/ann/.local/share");

    folder.SetEnv("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(vyk::UserFolders::ConfigHome(), "/home/ann/.config");

    // The root is the one path that keeps its slash, so the name below it is used alone:
    // "/.config", not "//.config".
    folder.SetEnv("HOME", "/");
    EXPECT_EQ(vyk::UserFolders::ConfigHome(), "/.config");

    // A relative home is refused as a relative XDG path is: the files would land in the working folder.
    for (const char* home : {static_cast<const char*>(nullptr), "", "ann", "./home/ann"}) {
        folder.SetEnv("HOME", home);
        EXPECT_TRUE(vyk::UserFolders::ConfigHome().IsEmpty()) << (home ? home : "unset");
        EXPECT_TRUE(vyk::UserFolders::DataHome().IsEmpty()) << (home ? home : "unset");
    }
}

} // namespace
