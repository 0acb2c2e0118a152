/*
 * Runs a memory unit against a real directory, where each save folder is a subfolder of the unit's
 * own one. A fresh unit on "home/saves" under the scratch folder is made for each test, which acts
 * through the unit or a file system it opened and then looks at the disk through scratch. Refusals
 * are checked by the result, by the log and by what must still be on disk. HDPathMode is global,
 * so the tests set it before their calls on an opened folder.
 */
#include "vykFile/fs/PosixMemoryUnit.h"

#include "vykFile/fs/FileSystem.h"
#include "vykSys/containers/RefCountPtr.h"

#include "tests/support/LogCapture.h"
#include "vykFile/tests/InstallFolderTest.h"

#include <string>
#include <vector>

namespace {

using vyk::PosixMemoryUnit;

WString Wide(const char* text)
{
    WString wide;
    wide.FromNarrow(text, int32_t(strlen(text)));
    return wide;
}

std::string Narrow(const WString& wide)
{
    return wide.ToNarrow().CText();
}

class PosixMemoryUnitTest : public InstallFolderTest {
protected:
    void SetUp() override
    {
        InstallFolderTest::SetUp();
        // Constructing the unit already makes "home/saves" on disk, which is why this comes after
        // the base class has been set up.
        unit = new PosixMemoryUnit(vyk::String::FromText((scratch / "home/saves").c_str()), "saveslot");
    }

    vyk::RefCountPtr<PosixMemoryUnit> unit;
};

TEST_F(PosixMemoryUnitTest, TheDirectoryBecomesAbsoluteWithOneTrailingSeparatorAndIsMade)
{
    EXPECT_EQ(std::string(unit->Directory().CText()), scratch / "home/saves/");
    EXPECT_TRUE(scratch.Has("home/saves"));

    vyk::RefCountPtr<PosixMemoryUnit> relative;
    {
        // The relative path is given while the scratch folder is the working folder, but
        // Directory() is read after this scope has closed. The path therefore has to be made
        // absolute in the constructor. The text holds two backslashes in a row, and both together
        // become one '/'.
        WorkingDirectory inRoot(scratch.Path());
        relative = new PosixMemoryUnit(vyk::String::FromText("other\\\\slots/"), "x");
    }
    EXPECT_EQ(std::string(relative->Directory().CText()), scratch / "other/slots/");
    EXPECT_TRUE(scratch.Has("other/slots"));
}

TEST_F(PosixMemoryUnitTest, AnswersItsNameStatusAndFreeSpace)
{
    WString name;
    EXPECT_EQ(Narrow(unit->GetName(name)), "saveslot");
    EXPECT_EQ(unit->GetStatus(), vyk::MemoryUnit::kReady);
    EXPECT_FALSE(unit->Format());
    EXPECT_GT(unit->GetFreeSpace(), 0u);

    struct Case {
        uint64_t bytes;
        uint32_t answer;
    };
    // Free space is held at the 32-bit maximum instead of being cut to its low 32 bits. 3 GiB
    // still fits; cutting 4 GiB would give 0 and cutting 5 GiB would give 1 GiB, so a large disk
    // would look full or nearly so.
    const Case cases[] = {{0, 0},
                          {3ull << 30, 3u << 30},
                          {0xFFFFFFFEull, 0xFFFFFFFEu},
                          {4ull << 30, 0xFFFFFFFFu},
                          {5ull << 30, 0xFFFFFFFFu}};
    for (const Case& k : cases)
        EXPECT_EQ(PosixMemoryUnit::ClampFreeSpace(k.bytes), k.answer) << k.bytes;
}

TEST_F(PosixMemoryUnitTest, ListsItsFoldersButNotDotFoldersOrFiles)
{
    scratch.MakeFolder("home/saves/Save 01");
    scratch.MakeFolder("home/saves/Save 00");
    scratch.MakeFolder("home/saves/.trash");
    scratch.Write("home/saves/settings.cfg", "bindings");
    vyk::Array<WString> folders;
    EXPECT_TRUE(unit->ListFolders(folders));
    std::vector<std::string> names;
    for (const WString& folder : folders)
        names.push_back(Narrow(folder));
    // The folders were made in the opposite order, so this comparison also requires the list to be
    // sorted by name.
    EXPECT_EQ(names, (std::vector<std::string>{"Save 00", "Save 01"}));

    vyk::RefCountPtr<PosixMemoryUnit> gone = new PosixMemoryUnit(vyk::String::FromText((scratch / "gone").c_str()), "x");
    // That rmdir succeeds shows the constructor made the folder. Listing a directory that has
    // since vanished is not an error: it succeeds with no folders.
    ASSERT_EQ(rmdir((scratch / "gone").c_str()), 0);
    vyk::Array<WString> none;
    EXPECT_TRUE(gone->ListFolders(none));
    EXPECT_EQ(none.Count(), 0);
}

TEST_F(PosixMemoryUnitTest, AnOpenedFolderIsMadeAndReadAndWrittenInRootedMode)
{
    vyk::RefCountPtr<vyk::FileSystem> folder = unit->OpenFolder(Wide("Save 03"));
    ASSERT_TRUE(folder);
    EXPECT_TRUE(scratch.Has("home/saves/Save 03"));
    EXPECT_EQ(folder->Root(), "Save 03");

    // The mode is set again before each call on the folder, so that no call relies on what an
    // earlier one left in the global.
    vyk::HDPathMode = vyk::kHDPathRooted;
    vyk::File* file = folder->Open(vyk::String::FromText("game.zr2"), vyk::File::kWrite);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Write(4, "save"), 4);
    // The file is deleted before its contents are read from disk, so the check does not depend on
    // bytes an open file may still hold back.
    delete file;
    EXPECT_EQ(scratch.Contents("home/saves/Save 03/game.zr2"), "save");

    vyk::HDPathMode = vyk::kHDPathRooted;
    EXPECT_TRUE(folder->FileExists(vyk::String::FromText("GAME.ZR2")));
    vyk::FileTime time;
    vyk::HDPathMode = vyk::kHDPathRooted;
    EXPECT_TRUE(folder->GetFileTime(vyk::String::FromText("game.zr2"), &time));

    // OpenFolder on a folder that is already there opens it and keeps its files.
    vyk::RefCountPtr<vyk::FileSystem> again = unit->OpenFolder(Wide("Save 03"));
    vyk::HDPathMode = vyk::kHDPathRooted;
    EXPECT_TRUE(again->FileExists(vyk::String::FromText("game.zr2")));
}

TEST_F(PosixMemoryUnitTest, OpeningAnExistingFolderNeverMakesOne)
{
    EXPECT_FALSE(unit->OpenExistingFolder(Wide("Save 02")));
    EXPECT_FALSE(scratch.Has("home/saves/Save 02"));

    // Here scratch makes the folder, not the unit, so the open that follows can only succeed by
    // finding it.
    scratch.Write("home/saves/Save 02/game.zr2", "save");
    vyk::RefCountPtr<vyk::FileSystem> folder = unit->OpenExistingFolder(Wide("Save 02"));
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->Root(), "Save 02");
    vyk::HDPathMode = vyk::kHDPathRooted;
    EXPECT_EQ(folder->FileSize(vyk::String::FromText("game.zr2")), 4);

    LogCapture log;
    // ".." does exist on disk, so this null has to come from the check of the name and not from a
    // missing folder.
    EXPECT_FALSE(unit->OpenExistingFolder(Wide("..")));
    EXPECT_TRUE(log.Has({"PosixMemoryUnit::OpenExistingFolder: refused"})) << log.All();
}

TEST_F(PosixMemoryUnitTest, FolderNamesThatCouldLeaveTheUnitAreRefused)
{
    scratch.Write("home/outside.txt", "outside");
    // An empty name and "." would mean the unit's own directory, and ".." its parent, which holds
    // outside.txt. The others contain a separator or start at a root or drive; a backslash counts
    // as a separator here too.
    const WString names[] = {Wide(""), Wide("."), Wide(".."), Wide("../home"), Wide("a/b"), Wide("a\\b"), Wide("/tmp"),
                             Wide("C:\\Saves")};
    LogCapture log;
    for (const WString& name : names) {
        EXPECT_FALSE(unit->OpenFolder(name)) << Narrow(name);
        EXPECT_FALSE(unit->DeleteFolder(name)) << Narrow(name);
        EXPECT_TRUE(log.Has({"PosixMemoryUnit::OpenFolder: refused", Narrow(name).c_str()})) << Narrow(name);
        EXPECT_TRUE(log.Has({"PosixMemoryUnit::DeleteFolder: refused", Narrow(name).c_str()})) << Narrow(name);
    }
    // The length is given explicitly because Wide would stop at the zero. A POSIX call would also
    // stop there and open "a", a different folder from the one named.
    const char16_t withNul[] = {u'a', 0, u'b'};
    WString nul;
    nul.Assign(withNul, 3);
    EXPECT_FALSE(unit->OpenFolder(nul));
    EXPECT_EQ(scratch.Contents("home/outside.txt"), "outside");
    EXPECT_TRUE(scratch.Has("home/saves"));
}

TEST_F(PosixMemoryUnitTest, DeleteFolderRemovesItsFilesAndTheFolder)
{
    scratch.Write("home/saves/Save 04/game.zr2", "save");
    scratch.Write("home/saves/Save 04/shot.tga", "picture");
    EXPECT_TRUE(unit->DeleteFolder(Wide("Save 04")));
    EXPECT_FALSE(scratch.Has("home/saves/Save 04"));
    EXPECT_FALSE(unit->DeleteFolder(Wide("Save 04")));
}

TEST_F(PosixMemoryUnitTest, DeleteFolderSkipsDotFilesAndStopsAtASubfolder)
{
    scratch.Write("home/saves/Save 05/game.zr2", "save");
    // The dot file is passed over, so the folder is not empty and cannot be removed. The result is
    // false although game.zr2 is already gone: a failed delete does not put files back.
    scratch.Write("home/saves/Save 05/.lock", "");
    EXPECT_FALSE(unit->DeleteFolder(Wide("Save 05")));
    EXPECT_FALSE(scratch.Has("home/saves/Save 05/game.zr2"));
    EXPECT_TRUE(scratch.Has("home/saves/Save 05/.lock"));

    // Entries are taken in name order: a.zr2 is deleted, the subfolder b ends the work, and d.zr2
    // is never reached.
    scratch.Write("home/saves/Save 06/a.zr2", "a");
    scratch.Write("home/saves/Save 06/b/c.zr2", "c");
    scratch.Write("home/saves/Save 06/d.zr2", "d");
    EXPECT_FALSE(unit->DeleteFolder(Wide("Save 06")));
    EXPECT_FALSE(scratch.Has("home/saves/Save 06/a.zr2"));
    EXPECT_TRUE(scratch.Has("home/saves/Save 06/b/c.zr2"));
    EXPECT_TRUE(scratch.Has("home/saves/Save 06/d.zr2"));
}

} // namespace
