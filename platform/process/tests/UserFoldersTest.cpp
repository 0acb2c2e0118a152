#include "platform/process/UserFolders.h"

#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

namespace {

TEST(UserFoldersTest, FoldersFollowTheVariablesElseTheHomeFolder)
{
    ScratchFolder folder;
    folder.SetEnv("HOME", "/home/ann/");
    folder.SetEnv("XDG_CONFIG_HOME", "/etc/ann/");
    folder.SetEnv("XDG_DATA_HOME", "relative/is/ignored");
    EXPECT_EQ(vyk::UserFolders::ConfigHome(), "/etc/ann");
    EXPECT_EQ(vyk::UserFolders::DataHome(), "/home/ann/.local/share");

    folder.SetEnv("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(vyk::UserFolders::ConfigHome(), "/home/ann/.config");

    folder.SetEnv("HOME", nullptr);
    EXPECT_TRUE(vyk::UserFolders::ConfigHome().IsEmpty());
    EXPECT_TRUE(vyk::UserFolders::DataHome().IsEmpty());
}

} // namespace
