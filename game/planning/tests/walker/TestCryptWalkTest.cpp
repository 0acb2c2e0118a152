#include "tests/support/EngineScope.h"
#include "tests/support/LogCapture.h"
#include "vykFile/fs/FileSystemManager.h"
#include "vykFile/tests/InstallFolderTest.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/collision/ProbeResult.h"
#include "vykScene/tests/world/CellWorldFixture.h"
#include "vykScene/world/CellGroup.h"
#include "vykScene/world/CellManager.h"
#include "vykScene/world/Terrain.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using vyk::Vec3;

// The mask of the walker's ground probe: the test region's floors, steps and walls must answer it.
constexpr uint32_t kGroundMask = 0x200000;

// The test region, streamed in from a data folder on disc as the game reads it: the yard (y < 0), the
// nave (y 0..640, walls at x -192 and 192), the stair down (y 640..832, steps 8 high) and the crypt
// 192 below the nave (y 832..1216), with its altar at (0, 1024) under the lamp.
class TestCryptWalkTest : public InstallFolderTest {
protected:
    void SetUp() override
    {
        InstallFolderTest::SetUp();
        celltest::CopyGameFile(scratch, "/resources/levels/testcrypt/testcrypt.chn");
        celltest::CopyGameFile(scratch, "/resources/models/boxcreature/boxcreature.chn");
        vyk::CreateFileSystemManager(vyk::String());
        engine.emplace(std::initializer_list<EngineService>{EngineService::Collision, EngineService::Cells},
                       celltest::DiscSettings());
        group = vyk::CellManager::Instance()->GetCellGroup(vyk::Symbol::FromText("testcrypt"));
        ASSERT_TRUE(group.Get());
    }
    void TearDown() override
    {
        group.Release();
        engine.reset();
        vyk::DeleteFileSystemManager();
        InstallFolderTest::TearDown();
    }

    // The name of the terrain a line from start to end meets first on the mask, and where; "" for none.
    static std::string HitTerrain(const Vec3& start, const Vec3& end, uint32_t mask, Vec3* at = nullptr)
    {
        Vec3 reached = end;
        vyk::ProbeResult hit;
        if (!vyk::ProbeLine(start, &reached, nullptr, &hit, mask, vyk::kProbeSolid))
            return "";
        if (at)
            *at = reached;
        const vyk::Terrain* terrain = vyk::Terrain::FromCollideable(hit.collideable);
        return terrain ? terrain->GetName().CText() : "(not a terrain)";
    }

    LogCapture log;
    std::optional<EngineScope> engine;
    vyk::RefCountPtr<vyk::CellGroup> group;
};

TEST_F(TestCryptWalkTest, FloorsStepsAndWallsAnswerTheGroundMask)
{
    struct Case {
        const char* what;
        Vec3 start;
        Vec3 end;
        const char* terrain;
        float atZ;
    };
    const Case down[] = {
        {"the yard's floor", {0, -160, 40}, {0, -160, -40}, "yard_floor", 0},
        {"the nave's floor", {32, 160, 40}, {32, 160, -40}, "nave_floor", 0},
        {"the third step", {0, 660, 40}, {0, 660, -60}, "stair_steps", -24},
        {"the last step", {0, 828, 0}, {0, 828, -250}, "stair_steps", -192},
        {"the crypt's floor at the altar", {0, 1024, -150}, {0, 1024, -250}, "crypt_floor", -192},
    };
    for (const Case& c : down) {
        Vec3 at;
        EXPECT_EQ(HitTerrain(c.start, c.end, kGroundMask, &at), c.terrain) << c.what;
        EXPECT_NEAR(at.z, c.atZ, 1e-3f) << c.what;
    }
    Vec3 at;
    EXPECT_EQ(HitTerrain({0, 320, 40}, {-300, 320, 40}, kGroundMask, &at), "nave_wall");
    EXPECT_NEAR(at.x, -192.0f, 1e-3f);
    EXPECT_EQ(HitTerrain({0, 320, 40}, {300, 320, 40}, kGroundMask, &at), "nave_wall|5");
    EXPECT_NEAR(at.x, 192.0f, 1e-3f);
    EXPECT_EQ(HitTerrain({0, 760, -20}, {0, 600, -20}, kGroundMask, &at), "stair_steps")
        << "a riser faces the way down and stops a line back up the stair";
    EXPECT_NEAR(at.y, 656.0f, 1e-3f);
}

} // namespace
