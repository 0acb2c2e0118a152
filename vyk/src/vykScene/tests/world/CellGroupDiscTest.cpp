/*
 * Loads a whole region from a folder on disc through the cell manager and checks what a caller can
 * then reach: linked cells, terrain groups, lights filed by cell, markers with their reels,
 * cameras and collision. The fixture copies the region and the external model into a scratch
 * folder before the file system manager is made, and each test starts the engine services it
 * needs. Both tests also let the group go again, the first to see that names and collision leave
 * with it, the second so that a written animation has to find its reel while the group is not
 * loaded.
 */
#include "vykScene/world/CellManager.h"

#include "tests/support/EngineScope.h"
#include "tests/support/LogCapture.h"
#include "vykAnim/reel/AnimReel.h"
#include "vykAnim/system/AnimLite.h"
#include "vykAnim/system/AnimationSystem.h"
#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/chunk/ResourceOutput.h"
#include "vykFile/chunk/SymbolTable.h"
#include "vykFile/fs/FileSystemManager.h"
#include "vykRender/camera/Camera.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/collision/ProbeResult.h"
#include "vykScene/world/Cell.h"
#include "vykScene/world/CellBSP.h"
#include "vykScene/world/CellGroup.h"
#include "vykScene/world/CellMarker.h"
#include "vykScene/world/CellPortal.h"
#include "vykScene/world/Light.h"
#include "vykScene/world/Terrain.h"
#include "vykScene/world/TerrainGroup.h"
#include "vykScene/tests/world/CellWorldFixture.h"

#include "vykFile/tests/InstallFolderTest.h"
#include "tests/support/TestText.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using celltest::Name;
using vyk::RefCountPtr;
using vyk::Symbol;

// The test region in a data folder on disc, with the external model it places, streamed in through the
// asynchronous reader as the game reads it, under its resource name.
class CellGroupDiscTest : public InstallFolderTest {
protected:
    void SetUp() override
    {
        // The base fixture provides the scratch folder that the copies go into, so it is set up
        // first.
        InstallFolderTest::SetUp();
        celltest::CopyGameFile(scratch, "/resources/levels/testcrypt/testcrypt.chn");
        celltest::CopyGameFile(scratch, "/resources/models/boxcreature/boxcreature.chn");
        vyk::CreateFileSystemManager(vyk::String());
    }
    void TearDown() override
    {
        // The file system manager goes before the folder it reads from is torn down.
        vyk::DeleteFileSystemManager();
        InstallFolderTest::TearDown();
    }

    LogCapture log;
};

// The names of the lights in the set, in order, joined with ",".
std::string LightNames(vyk::LightSet& set)
{
    // The comma is put before each name but the first, so an empty set gives an empty text and
    // nothing trails at the end.
    std::string names;
    for (const RefCountPtr<vyk::Light>& light : set.GetLights())
        names += Cat(names.empty() ? "" : ",", light->GetName().CText());
    return names;
}

TEST_F(CellGroupDiscTest, TheTestRegionLoadsIntoRegisteredCellsTerrainsLightsMarkersAndCameras)
{
    // Collision is started next to the cells because the group's terrains are entered there as a
    // static tree, which the probe further down needs.
    EngineScope engine({EngineService::Collision, EngineService::Cells}, celltest::DiscSettings());
    vyk::CellManager* manager = vyk::CellManager::Instance();
    // This pointer holds the group for the whole test, and the checks at the end depend on its
    // being the last reference.
    RefCountPtr<vyk::CellGroup> group = manager->GetCellGroup(Name("testcrypt"));
    ASSERT_TRUE(group) << log.All();
    EXPECT_EQ(manager->Find(Name("testcrypt")), group.Get());
    EXPECT_EQ(log.Count("Error"), 0) << log.All();

    ASSERT_EQ(group->GetCellCount(), 4);
    vyk::Cell* nave = manager->FindCell(Name("nave"));
    vyk::Cell* stair = manager->FindCell(Name("stair"));
    ASSERT_TRUE(nave && stair);
    // The doors are checked from both sides, since each cell has a portal of its own that has to
    // find its neighbour by name.
    EXPECT_EQ(nave->GetPortalByName(Name("stair_top"))->GetAdjacentCell(), stair) << "portals linked by name";
    EXPECT_EQ(stair->GetPortalByName(Name("nave_end"))->GetAdjacentCell(), nave);
    vyk::Cell* yard = manager->FindCell(Name("yard"));
    ASSERT_TRUE(yard);
    for (const char* doorway : {"yard_door", "yard_gate_door"})
        EXPECT_EQ(nave->GetPortalByName(Name(doorway))->GetAdjacentCell(), yard) << doorway;
    ASSERT_TRUE(group->GetBSP());
    EXPECT_EQ(group->GetBSP()->LeafCount(), 4);
    ASSERT_EQ(group->GetCameraCount(), 1);
    EXPECT_EQ(group->GetCamera(0)->GetNear(), 16.0f) << "the exported near distance, above the least one";

    ASSERT_EQ(group->GetTerrainCount(), 16)
        << "the idol's external model, the yard's pit, the gallery, the wall to the yard, the gate's barrier and "
           "the walls that close the yard, the nave's end, the stair and the crypt too";
    // The region has a second terrain called nave_wall, which goes by that name with its model
    // index 5 added.
    EXPECT_TRUE(group->FindTerrain(Name("nave_wall|5")));
    const struct {
        const char* terrain;
        const char* terrainGroup;
    } grouped[] = {{"nave_floor", "nave"},          {"stair_steps", "nave,stair"}, {"idol", "crypt"},
                   {"nave_end_wall", "nave,stair"}, {"crypt_walls", "crypt,stair"}, {"yard_walls", "yard"}};
    // Terrains listed by the same cells share a group: nave_end_wall and stair_steps both come out
    // as "nave,stair".
    for (const auto& g : grouped) {
        vyk::Terrain* terrain = group->FindTerrain(Name(g.terrain));
        ASSERT_TRUE(terrain && terrain->GetTerrainGroup()) << g.terrain;
        EXPECT_STREQ(terrain->GetTerrainGroup()->GetName().CText(), g.terrainGroup);
    }

    EXPECT_EQ(LightNames(group->GetLightSet()), "nave_torch,crypt_lamp,moonlight");
    const struct {
        const char* cell;
        const char* lights;
    } lit[] = {{"nave", "nave_torch,moonlight"},
               {"stair", "nave_torch,moonlight"},
               {"yard", "nave_torch,moonlight"},
               {"crypt", "crypt_lamp,moonlight"}};
    // The moonlight is directed and reaches all four cells. The torch is filed in every cell but
    // the crypt, and the lamp in the crypt alone.
    for (const auto& l : lit)
        EXPECT_EQ(LightNames(manager->FindCell(Name(l.cell))->GetLightSet()), l.lights) << l.cell;
    // The first light of the group is nave_torch, as the order of names checked above shows.
    const vyk::Light* torch = group->GetLightSet().GetLights().begin()->Get();
    ASSERT_EQ(torch->GetTerrainList().Count(), 7)
        << "the nave's floor, its two walls, the wall to the yard, the gallery and its ladder, and its end wall";
    EXPECT_TRUE(torch->GetTerrainListLimitsLighting());

    ASSERT_EQ(group->GetMarkerCount(), 2);
    const vyk::CellMarker* door = group->FindMarker(Name("crypt_door"));
    ASSERT_TRUE(door && door->reels.Count() == 1);
    EXPECT_EQ(door->reels[0]->GetName(), Name("crypt_door"));
    EXPECT_EQ(door->reels[0]->GetScope(), Name("testcrypt"));

    EXPECT_EQ(vyk::CollisionManager::Instance()->StaticGroupCount(), 1);
    EXPECT_TRUE(vyk::CollisionManager::Instance()->StaticGroupTree(group.Get()));
    // The line runs straight down from z 128 to -128 at x 32 and y 160. ProbeLine takes its end
    // through a pointer and moves it to the hit, so z goes from -128 to 0.
    vyk::Vec3 end{32, 160, -128};
    vyk::ProbeResult hit;
    ASSERT_TRUE(vyk::ProbeLine({32, 160, 128}, &end, nullptr, &hit, ~0u, vyk::kProbeSolid));
    EXPECT_NEAR(end.z, 0.0f, 1e-3f) << "the nave's floor is at z 0, facing up";
    // A hit gives a collideable, and this leads back from it to the terrain, which ties the
    // collision tree to the terrains of the group.
    vyk::Terrain* floor = vyk::Terrain::FromCollideable(hit.collideable);
    ASSERT_TRUE(floor);
    EXPECT_EQ(floor->GetName(), Name("nave_floor"));

    // Nothing else may hold the group at this point. The manager finds it by name but does not
    // keep it alive, so releasing this pointer takes the group, its cells and its collision tree
    // away together.
    group.Release();
    EXPECT_EQ(manager->Find(Name("testcrypt")), nullptr);
    EXPECT_EQ(manager->FindCell(Name("nave")), nullptr);
    EXPECT_EQ(vyk::CollisionManager::Instance()->StaticGroupCount(), 0) << "the tree goes with its group";
}

TEST_F(CellGroupDiscTest, ACompiledAnimationFindsAReelOfTheGroupThroughTheCellManager)
{
    EngineScope engine({EngineService::Animation, EngineService::Collision, EngineService::Cells}, celltest::DiscSettings());
    vyk::CellManager* manager = vyk::CellManager::Instance();
    // The table lives outside the block because the same one serves the writing and the later
    // reading.
    vyk::SymbolTable symbols;
    vyk::MemChunkOutput bytes(vyk::ChunkOutput::kBinary, 64, vyk::AllocKind::Misc);
    {
        // The block limits how long the group, the list of reels and the animation live; one of
        // them left alive could keep the reel or its group loaded.
        RefCountPtr<vyk::CellGroup> group = manager->GetCellGroup(Name("testcrypt"));
        ASSERT_TRUE(group) << log.All();
        vyk::AnimLite::ReelList reels(vyk::AllocKind::Misc);
        reels.Add(group->FindMarker(Name("crypt_door"))->reels[0]);
        vyk::ResourceOutput out(&bytes, &symbols);
        RefCountPtr<vyk::AnimLite> written(new vyk::AnimLite(reels));
        // Write gives a false value on success, so the check is turned round.
        ASSERT_FALSE(written->Write(out)) << "written whole";
    }
    ASSERT_EQ(manager->Find(Name("testcrypt")), nullptr) << "the animation is read while the group is not loaded";

    const vyk::DataBuffer written = bytes.Written();
    vyk::MemResourceInput input(written);
    // The names were written against this table, so the input needs the same one to turn them back
    // into symbols.
    input.SetSymbolTableShared(&symbols);
    std::unique_ptr<vyk::Animation> read(vyk::AnimationSystem::Instance()->ReadAnimation(input, "door"));
    ASSERT_TRUE(read) << log.All();
    // The cast relies on what was written above: the bytes hold an AnimLite, so that is what
    // reading them makes.
    const vyk::AnimLite::ReelList& found = static_cast<vyk::AnimLite*>(read.get())->GetReels();
    ASSERT_EQ(found.Count(), 1);
    // The entry can exist and still be null, so the pointer is checked apart from the count. With
    // the group gone, the reel has to be found again by its name and scope, which are the marker's
    // and the region's.
    ASSERT_TRUE(found[0]) << log.All();
    EXPECT_EQ(found[0]->GetName(), Name("crypt_door"));
    EXPECT_EQ(found[0]->GetScope(), Name("testcrypt"));
}

} // namespace
