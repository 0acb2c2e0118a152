#include "vykScene/world/CellManager.h"

#include "tests/support/EngineScope.h"
#include "tests/support/LogCapture.h"
#include "vykFile/fs/FileSystemManager.h"
#include "vykScene/world/CellGroup.h"

#include "vykFile/tests/InstallFolderTest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

// The test region in a data folder on disc, streamed in through the asynchronous reader as the game reads
// it, under its resource name.
class CellGroupDiscTest : public InstallFolderTest {
protected:
    void TearDown() override
    {
        vyk::DeleteFileSystemManager();
        InstallFolderTest::TearDown();
    }
};

TEST_F(CellGroupDiscTest, TheTestRegionLoadsByItsNameFromTheDataFolder)
{
    const char* const file = "/resources/levels/testcrypt/testcrypt.chn";
    std::ifstream in(std::string(VYK_GAME_DATA) + file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    for (const char* folder : {"data/resources", "data/resources/levels", "data/resources/levels/testcrypt"})
        scratch.MakeFolder(folder);
    scratch.Write(std::string("data") + file, bytes);
    vyk::CreateFileSystemManager(vyk::String());
    LogCapture log;
    {
        EngineSettings settings;
        settings.loadOverrideFile = false;
        EngineScope engine({EngineService::Cells}, settings);
        vyk::RefCountPtr<vyk::CellGroup> group =
            vyk::CellManager::Instance()->GetCellGroup(vyk::Symbol::FromText("testcrypt"));
        ASSERT_TRUE(group) << log.All();
        EXPECT_EQ(vyk::CellManager::Instance()->Find(vyk::Symbol::FromText("testcrypt")), group.Get());
    }
    EXPECT_EQ(log.Count("Error"), 0) << log.All();
}

} // namespace
