/*
 * Creates the one file system manager and checks what its slots hold, then what deleting it lets
 * go. Creation also installs the file system of slot 0 as the default, and deletion clears both
 * that default and the instance. Each test therefore has to end with the manager deleted.
 */
#include "vykFile/fs/FileSystemManager.h"

#include "vykFile/fs/FileSystem.h"
#include "vykFile/fs/MemoryUnit.h"

#include "vykFile/tests/InstallFolderTest.h"

namespace {

class FileSystemManagerTest : public InstallFolderTest {
protected:
    void TearDown() override
    {
        // The shutdown test has already deleted the manager when this runs, so a second deletion
        // must be harmless.
        vyk::DeleteFileSystemManager();
        InstallFolderTest::TearDown();
    }
};

TEST_F(FileSystemManagerTest, StartsWithTheDefaultFileSystemInSlotZeroAndAnotherInSlotOne)
{
    scratch.Write("data/game.erg", "Volume=");
    vyk::FileSystemManager* manager = vyk::CreateFileSystemManager(vyk::String::FromText("volume"));
    ASSERT_EQ(vyk::FileSystemManager::Instance(), manager);

    vyk::FileSystem* fileSystem = vyk::FileSystem::Default();
    ASSERT_NE(fileSystem, nullptr);
    EXPECT_EQ(manager->GetDefaultFileSystem(), fileSystem);
    EXPECT_EQ(fileSystem->Root(), "volume");
    EXPECT_TRUE(fileSystem->FileExists(vyk::String::FromText("Game.ERG")));

    // The count is that of the slots, not of the file systems: slot 2 counts although it is empty.
    // Index 3 is out of range and also gives null.
    EXPECT_EQ(manager->GetFileSystemCount(), 3);
    EXPECT_EQ(manager->GetFileSystem(0), fileSystem);
    ASSERT_NE(manager->GetFileSystem(1), nullptr);
    EXPECT_EQ(manager->GetFileSystem(1)->Root(), "");
    EXPECT_EQ(manager->GetFileSystem(2), nullptr);
    EXPECT_EQ(manager->GetFileSystem(3), nullptr);
    EXPECT_EQ(manager->Poll(), 0);

    // Setting a slot out of range is ignored.
    manager->SetFileSystem(3, fileSystem);
    EXPECT_EQ(manager->GetFileSystem(3), nullptr);
}

TEST_F(FileSystemManagerTest, ShutdownReleasesFileSystemsAndUnits)
{
    vyk::FileSystemManager* manager = vyk::CreateFileSystemManager(vyk::String());
    // A reference of the test's own, so the object can still be asked for its count after the
    // manager is gone: 2 with the manager's reference, 1 without.
    vyk::RefCountPtr<vyk::FileSystem> kept = manager->GetFileSystem(1);
    vyk::MemoryUnit* unit = manager->AddMemoryUnit(vyk::String::FromText((scratch / "saves").c_str()), "saveslot");
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(manager->GetMemoryUnitCount(), 1);
    EXPECT_EQ(manager->GetMemoryUnit(0), unit);
    EXPECT_EQ(manager->GetMemoryUnit(1), nullptr);
    EXPECT_TRUE(scratch.Has("saves"));
    EXPECT_EQ(kept->GetRefCount(), 2);

    vyk::DeleteFileSystemManager();
    EXPECT_EQ(vyk::FileSystemManager::Instance(), nullptr);
    EXPECT_EQ(vyk::FileSystem::Default(), nullptr);
    EXPECT_EQ(kept->GetRefCount(), 1);
}

} // namespace
