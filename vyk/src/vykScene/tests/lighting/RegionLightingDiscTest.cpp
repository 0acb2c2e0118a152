// The test region with its static lighting files on disc, loaded through the cell manager as the game
// loads it: vertex-lit from its settings, and lightmapped over its geometry cache.

#include "vykScene/lighting/LightingManager.h"

#include "tests/support/EngineScope.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingRenderDevice.h"
#include "tests/support/ScratchFolder.h"
#include "vykFile/fs/FileSystemManager.h"
#include "vykRender/device/RenderModelBuilder.h"
#include "vykRender/placement/StaticLightingData.h"
#include "vykRender/placement/StaticModelInst.h"
#include "vykRender/renderdata/RenderModelData.h"
#include "vykRender/tests/model/LightMapFixtures.h"
#include "vykScene/tests/world/CellWorldFixture.h"
#include "vykScene/tests/world/TerrainFakes.h"
#include "vykScene/world/CellGroup.h"
#include "vykScene/world/CellManager.h"
#include "vykScene/world/Terrain.h"
#include "vykSys/debug/Options.h"

#include "vykFile/tests/InstallFolderTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace {

using celltest::Name;
using vyk::RefCountPtr;

// Render objects that keep their model's whole render data, so that lightmap geometry can be built over the
// placed terrains: the device's own objects give up the source triangles and coordinates once they have
// made their geometry.
class KeepingRenderModel final : public vyk::RigidRenderModel {
public:
    explicit KeepingRenderModel(vyk::RenderModelData* data) : m_data(data) {}
    void Draw(vyk::RenderContext*) override {}
    void AttachContext(vyk::RenderContext*) override {}
    vyk::RenderObjectState* GetState() override { return nullptr; }
    vyk::RenderModelData* GetRenderData() override { return m_data.Get(); }
    void SetName(const char*) override {}
    bool GetFlag() override { return false; }
    // The placement's own data (its lighting) over the model's.
    vyk::StaticModelInst* CreateInstance(vyk::StaticModelInstRecord& record) override
    {
        auto* placement = new terraintest::FakePlacement(record);
        if (!placement->data)
            placement->data = new vyk::RenderModelData;
        if (!placement->data->GetParent())
            placement->data->SetParent(m_data.Get());
        return placement;
    }
    void MarkSkySphere() override {}

private:
    RefCountPtr<vyk::RenderModelData> m_data;
};

class KeepingModelBuilder final : public vyk::RenderModelBuilder {
public:
    vyk::AnimRenderModel* CreateAnimRenderModel(vyk::RenderModelData*) override { return nullptr; }
    vyk::RigidRenderModel* CreateRigidRenderModel(vyk::RenderModelData* data) override
    {
        return new KeepingRenderModel(data);
    }
};

// A device that places terrains with render data to light, and whose pixmaps have the sizes of their
// images, which lightmap geometry is laid out over.
class ModelDevice final : public vyk::RecordingRenderDevice {
public:
    ModelDevice() { SetBuilders(new KeepingModelBuilder, nullptr); }
    vyk::Pixmap* CreatePixmap(const vyk::ImageDescription& image) override
    {
        return new vyktest::FakePixmap(image.width, image.height);
    }
};

// The test region with its static lighting files, loaded as the region loader does: the settings, the
// "ReadLighting" option, the group, then the lighting applied to every loaded group.
class RegionLightingDiscTest : public InstallFolderTest {
protected:
    static constexpr EngineService kServices[] = {EngineService::Pixmaps, EngineService::LightMapGeometry,
                                                  EngineService::Collision,
                                                  EngineService::Cells, EngineService::Lighting,
                                                  EngineService::LightingData};

    void SetUp() override
    {
        InstallFolderTest::SetUp();
        celltest::CopyGameFile(scratch, "/resources/models/boxcreature/boxcreature.chn");
        for (const char* extension : {".chn", ".lit", ".vtl", ".slm"})
            celltest::CopyGameFile(scratch, std::string("/resources/levels/testcrypt/testcrypt") + extension);
        celltest::CopyGameFile(scratch, "/assets/textures/crate/pc/crate.dds");
        vyk::CreateFileSystemManager(vyk::String());
        m_previousStore = Args::SetStore(&options);
        vyk::RenderDevice::SetInstance(&device);
    }
    void TearDown() override
    {
        vyk::RenderDevice::SetInstance(nullptr);
        Args::SetStore(m_previousStore);
        vyk::DeleteFileSystemManager();
        InstallFolderTest::TearDown();
    }

    RefCountPtr<vyk::CellGroup> Load()
    {
        vyk::LightingManager* lighting = vyk::LightingManager::Instance();
        lighting->ReadSettings(Name("testcrypt"));
        lighting->ApplyReadLightingOption();
        return vyk::CellManager::Instance()->GetCellGroup(Name("testcrypt"));
    }
    std::string GeoPath() const { return scratch / "data/resources/levels/testcrypt/testcrypt.geo"; }

    // The vertex counts of the generated models, per terrain in the group's order; the idol's model is
    // not the group's and has no lighting record. The lit surfaces are laid in tiles of at most 64 units,
    // four vertices a tile: the nave's floor 6 by 10, each of its walls 10 by 4, the yard's floor four
    // pieces round the pit, whose four walls and floor come next; the steps, the crypt's floor 6 by 6; the
    // gallery's four faces and its ladder's two plain quads come next, then the wall between yard and
    // nave, five pieces of two faces each; then the walls that close the rooms: the yard's (its south side
    // 8 by 4, its west and east sides 5 by 4, the two ends of its north side 1 by 4), the nave's end (two
    // pieces 2 by 4 and the lintel over the stair's doorway, 2 by 2 on each face), the stair's two sides
    // 3 by 7, and the crypt's (its three plain sides 6 by 4, the two pieces of its north side 2 by 4 and
    // the lintel over the stair's foot, 2 by 2 on each face); and the gate's barrier, which is not drawn
    // and so has no render instance to light.
    static constexpr int32_t kVertexCounts[] = {240, 160, 160, 232, 192, 144, 272, 52, 8, 192, 320, 96, 168, 384, -1, -1};

    vyk::MemoryOptionStore options;
    ModelDevice device;
    LogCapture log;

private:
    vyk::OptionStore* m_previousStore = nullptr;
};

TEST_F(RegionLightingDiscTest, TheRegionLoadsVertexLitFromItsFiles)
{
    EngineScope engine(kServices, celltest::DiscSettings());
    RefCountPtr<vyk::CellGroup> group = Load();
    ASSERT_TRUE(group) << log.All();
    vyk::LightingManager* lighting = vyk::LightingManager::Instance();
    EXPECT_EQ(lighting->lightingMode, vyk::LightingMode::VertexLighting);
    EXPECT_EQ(lighting->lightingSource, vyk::LightingSource::ReadFromFile);
    ASSERT_EQ(group->GetTerrainCount(), int32_t(std::size(kVertexCounts)));

    EXPECT_GT(lighting->ReadVertexLightingAll(nullptr), 0) << log.All();
    lighting->ApplyLighting(nullptr, 1);
    EXPECT_FALSE(log.Has({"Failed to read vertex lighting from file"})) << log.All();
    EXPECT_EQ(log.Count("Error"), 0) << log.All();
    EXPECT_EQ(log.Count("Warning"), 0) << log.All();

    for (int32_t t = 0; t < group->GetTerrainCount(); ++t) {
        vyk::Terrain* terrain = group->GetTerrain(t);
        vyk::StaticModelInst* instance = terrain->GetRenderInst();
        if (kVertexCounts[t] < 0)
            continue;
        ASSERT_TRUE(instance) << terrain->GetName().CText();
        const vyk::Array<vyk::Vec4>& colours = instance->Lighting().vertexColours;
        ASSERT_EQ(colours.Count(), kVertexCounts[t]) << terrain->GetName().CText();
        for (const vyk::Vec4& c : colours) {
            // The group's ambient colour at least, limited to 1.
            EXPECT_GE(c.x, 0.2f - 1e-5f) << terrain->GetName().CText();
            EXPECT_LE(c.x, 1.0f);
            EXPECT_EQ(c.w, 1.0f);
        }
    }
    // The torch above the nave's middle lights the floor's middle more than the yard's moonlight does its
    // floor's corners: the files hold the region's lights, not one colour.
    const vyk::Array<vyk::Vec4>& nave = group->FindTerrain(Name("nave_floor"))->GetRenderInst()->Lighting().vertexColours;
    const vyk::Array<vyk::Vec4>& yard = group->FindTerrain(Name("yard_floor"))->GetRenderInst()->Lighting().vertexColours;
    EXPECT_NE(nave[0].x, yard[0].x);
    EXPECT_NE(nave[0].z, nave[0].x) << "the torch is orange";
}

// The torch hangs 160 over the middle of the nave: its floor's vertex lighting shows the warm pool under
// it, bright to the full under the torch, and falls off to the ambient light toward the nave's ends.
TEST_F(RegionLightingDiscTest, TheNavesFloorIsLitByItsTorchUnderIt)
{
    EngineScope engine(kServices, celltest::DiscSettings());
    RefCountPtr<vyk::CellGroup> group = Load();
    ASSERT_TRUE(group) << log.All();
    ASSERT_GT(vyk::LightingManager::Instance()->ReadVertexLightingAll(nullptr), 0) << log.All();
    const vyk::Terrain* floor = group->FindTerrain(Name("nave_floor"));
    ASSERT_TRUE(floor && floor->GetRenderInst());
    const vyk::Array<vyk::Vec4>& colours = floor->GetRenderInst()->Lighting().vertexColours;
    ASSERT_FALSE(colours.IsEmpty());
    vyk::Vec4 brightest = colours[0];
    vyk::Vec4 darkest = colours[0];
    for (const vyk::Vec4& c : colours) {
        if (c.x + c.y + c.z > brightest.x + brightest.y + brightest.z)
            brightest = c;
        if (c.x + c.y + c.z < darkest.x + darkest.y + darkest.z)
            darkest = c;
    }
    // The group's ambient (0.2, 0.2, 0.25) and the torch's (1, 0.7, 0.4) at almost its full strength.
    EXPECT_GT(brightest.x, 0.95f);
    EXPECT_GT(brightest.y, 0.75f);
    EXPECT_GT(brightest.z, 0.5f);
    EXPECT_GT(brightest.y, brightest.z) << "the torch is orange";
    EXPECT_LT(darkest.x, 0.35f) << "the nave's far corners are left to the ambient light";
}

TEST_F(RegionLightingDiscTest, TheRegionLoadsLightmappedBuildingItsGeometryCacheOnceThenReadingIt)
{
    // A negative value overrides the file's vertex lighting; a positive one only applies without a mode.
    options.SetInt("ReadLighting", -1);
    ASSERT_FALSE(ScratchFolder::Exists(GeoPath()));
    const auto expectLightmaps = [&](vyk::CellGroup& group) {
        ASSERT_EQ(group.GetTerrainCount(), int32_t(std::size(kVertexCounts)));
        for (int32_t t = 0; t < group.GetTerrainCount(); ++t) {
            vyk::Terrain* terrain = group.GetTerrain(t);
            vyk::StaticModelInst* instance = terrain->GetRenderInst();
            if (kVertexCounts[t] < 0)
                continue;
            ASSERT_TRUE(instance) << terrain->GetName().CText();
            EXPECT_EQ(instance->LightingMode(), 2) << terrain->GetName().CText();
            EXPECT_NE(instance->Lighting().flags & vyk::StaticLightingData::kHasLightmaps, 0)
                << terrain->GetName().CText();
            EXPECT_EQ(instance->Lighting().lightmapPixmaps.Count(), 1) << terrain->GetName().CText();
            RefCountPtr<vyk::RenderModelData> data = terrain->GetRenderData();
            ASSERT_TRUE(data) << terrain->GetName().CText();
            EXPECT_NE(data->GetEffectiveElement(vyk::RenderModelElementIndex::uvs0 + 1), nullptr)
                << "lightmap coordinates: " << terrain->GetName().CText();
        }
    };
    {
        EngineScope engine(kServices, celltest::DiscSettings());
        RefCountPtr<vyk::CellGroup> group = Load();
        ASSERT_TRUE(group) << log.All();
        vyk::LightingManager* lighting = vyk::LightingManager::Instance();
        ASSERT_EQ(lighting->lightingMode, vyk::LightingMode::Lightmaps);
        lighting->ApplyLighting(nullptr, 1);
        EXPECT_TRUE(group->geometryDone);
        ASSERT_TRUE(ScratchFolder::Exists(GeoPath())) << log.All();
        EXPECT_GT(ScratchFolder::Read(GeoPath()).size(), 16u) << log.All();
        expectLightmaps(*group);
        EXPECT_EQ(log.Count("Error"), 0) << log.All();
    }
    const std::string built = ScratchFolder::Read(GeoPath());
    // Dated back, so that a rewrite shows.
    const auto writtenBefore = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    std::filesystem::last_write_time(GeoPath(), writtenBefore);

    // The next run reads the cache the first one wrote, and writes nothing.
    EngineScope engine(kServices, celltest::DiscSettings());
    RefCountPtr<vyk::CellGroup> group = Load();
    ASSERT_TRUE(group) << log.All();
    vyk::LightingManager::Instance()->ApplyLighting(nullptr, 1);
    EXPECT_TRUE(group->geometryDone);
    EXPECT_FALSE(log.Has({"changed, rebuilding all geom"})) << log.All();
    EXPECT_EQ(std::filesystem::last_write_time(GeoPath()), writtenBefore) << "not rebuilt";
    EXPECT_EQ(ScratchFolder::Read(GeoPath()), built);
    expectLightmaps(*group);
    EXPECT_EQ(log.Count("Error"), 0) << log.All();
}

} // namespace
