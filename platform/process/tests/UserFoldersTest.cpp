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

TEST(UserFoldersTest, MakeFoldersMakesTheWholePathOrFails)
{
    ScratchFolder folder;
    const vyk::String deep = vyk::String::FromText((folder / "a/b/Ashgrave 2").c_str());
    EXPECT_TRUE(vyk::UserFolders::MakeFolders(deep));
    EXPECT_TRUE(vyk::UserFolders::MakeFolders(deep));
    EXPECT_TRUE(vyk::UserFolders::CanWriteIn(deep));
    EXPECT_FALSE(ScratchFolder::Exists(folder / "a/b/Ashgrave 2/dirtest.dat"));

    folder.Write("file", "x");
    const vyk::String underFile = vyk::String::FromText((folder / "file/sub").c_str());
    EXPECT_FALSE(vyk::UserFolders::MakeFolders(underFile));
    EXPECT_FALSE(vyk::UserFolders::CanWriteIn(underFile));
    EXPECT_FALSE(vyk::UserFolders::MakeFolders(vyk::String::FromText((folder / "file").c_str())));
}

} // namespace
