/*
 * Drives cell groups through reading vertex lighting, reading lightmaps and building the lightmap
 * geometry cache, with the files held in memory. A test writes bytes with Block or VertexFile,
 * makes a group of placed terrains, calls one of the group's read or rebuild methods, and looks at
 * its result, the log and the terrains' render instances. A result below zero is a failure and one
 * above zero means that a file was read. Zero means that nothing was read, which covers unlit
 * terrains, finished geometry and a cache that was just built. The last test reaches the same
 * steps through the lighting manager.
 */
#include "vykScene/world/CellGroup.h"

#include "vykFile/chunk/MemResourceInput.h"
#include "vykRender/model/LightMapGeomManager.h"
#include "vykRender/placement/StaticLightingData.h"
#include "vykRender/tests/model/LightMapFixtures.h"
#include "vykRender/tests/placement/StaticLightingFixtures.h"
#include "vykScene/tests/lighting/LightingFixture.h"
#include "tests/support/TestText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using lighttest::Block;
using vyk::CellGroup;
using vyk::RefCountPtr;
namespace LightingSource = vyk::LightingSource;

namespace {

using Slot = vyk::RenderModelElementIndex;

std::string VertexFile(int32_t records)
{
    Block file;
    file.U32(1).U32(uint32_t(records));
    // The records are named t0, t1 and so on, while the terrains are crypt_0, crypt_1. The reads
    // still succeed, because records go to terrains by position and not by name.
    for (int32_t i = 0; i < records; ++i)
        file.Header(Cat("t", i), 1, 0, 0, {}).Colours(2);
    return file.bytes;
}

class CellGroupLightingTest : public lightingtest::LightingFixture {
protected:
    vyk::Model* Buildable(const char* name, int32_t mode = 2)
    {
        // One triangle is enough for the rebuild to produce lightmap coordinates. The default mode
        // 2 is the lightmapped one.
        return LitModel(name, mode, lightmaptest::MakeLightMapData({{0, 0}, {1, 0}, {0, 1}}, {0, 1, 2}).Get());
    }
    static int32_t Colours(const CellGroup& group, int32_t terrain)
    {
        // The terrain must have a render instance, so this can't be asked of one whose model
        // places none.
        return group.GetTerrain(terrain)->GetRenderInst()->Lighting().vertexColours.Count();
    }
};

TEST_F(CellGroupLightingTest, VertexLightingIsReadTerrainByTerrainWhenTheCountsAgree)
{
    RefCountPtr<CellGroup> group = Group("crypt", {LitModel("a", 1), LitModel("b", 1), LitModel("c", 1)});
    // Four records against three terrains: the read fails before any terrain has received colours,
    // though the group still notes that lighting was requested.
    File(vyk::kResourceVertexLighting, "crypt") = VertexFile(4);
    EXPECT_EQ(group->ReadVertexLighting(), -1);
    EXPECT_TRUE(group->vertexLightingRequested);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(Colours(*group, i), 0) << i;

    // The earlier failure does not stick. The same group reads a file with the right count, two
    // colours for each terrain.
    File(vyk::kResourceVertexLighting, "crypt") = VertexFile(3);
    EXPECT_GT(group->ReadVertexLighting(), 0);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(Colours(*group, i), 2) << i;

    // Overwrites the lowest byte of the version word, turning version 1 into 2 and leaving the
    // rest of the file valid.
    File(vyk::kResourceVertexLighting, "crypt") = VertexFile(3).replace(0, 1, 1, char(2));
    EXPECT_EQ(group->ReadVertexLighting(), -1);
    EXPECT_TRUE(log.Has({"Unknown lighting file version 2.  Skipping lighting."}));
}

TEST_F(CellGroupLightingTest, ATerrainWithoutAPlacementPassesOverItsVertexLightingRecord)
{
    // An animated model places no static instance: its record is skipped, and the next terrain still reads
    // its own.
    models.emplace_back(new vyk::RigidModel(vyk::Symbol::FromText("creature"), nullptr, nullptr, nullptr, {}));
    RefCountPtr<CellGroup> group = Group("crypt", {models.back().Get(), LitModel("b", 1)});
    ASSERT_EQ(group->GetTerrain(0)->GetRenderInst(), nullptr);
    Block file;
    // The skipped record holds five colours and the next one two, so the second terrain ends with
    // two only if the reader passes over the whole of the first record.
    file.U32(1).U32(2).Header("crypt_0", 1, 0, 0, {}).Colours(5).Header("crypt_1", 1, 0, 0, {}).Colours(2);
    File(vyk::kResourceVertexLighting, "crypt") = file.bytes;
    EXPECT_GT(group->ReadVertexLighting(), 0);
    EXPECT_EQ(Colours(*group, 1), 2);
}

TEST_F(CellGroupLightingTest, UnlitTerrainsOpenNoFile)
{
    // No lighting file exists for this group, so trying to open one would log a warning. The lit
    // group below shows that it does.
    RefCountPtr<CellGroup> group = Group("crypt", {LitModel("a", 0), LitModel("b", 0)});
    EXPECT_EQ(group->ReadVertexLighting(), 0);
    EXPECT_EQ(group->ReadLightmaps(), 0);
    EXPECT_EQ(log.Count("Warning"), 0);
    RefCountPtr<CellGroup> lit = Group("tower", {LitModel("c", 1)});
    EXPECT_EQ(lit->ReadVertexLighting(), -1);
    EXPECT_TRUE(log.Has({"Warning: can't read from vertex lighting file ", Path(vyk::kResourceVertexLighting, "tower").c_str()}));
}

TEST_F(CellGroupLightingTest, LightmapsStopAtTheFirstTerrainThatFails)
{
    RefCountPtr<CellGroup> group = Group("crypt", {LitModel("a", 2), LitModel("b", 2), LitModel("c", 2)});
    Block file;
    // The first record is good. Where the second should start stand the number 2000 and a short
    // text, which can't be read as a record.
    file.U32(1).U32(3).Header("a", 1, 0, 1, {0}).U32(2000).Text("damaged").Header("c", 1, 0, 1, {0});
    File(vyk::kResourceStaticLighting, "crypt") = file.bytes;
    EXPECT_EQ(group->ReadLightmaps(), -1);
    // The third record was never reached: its terrain keeps its mode.
    EXPECT_EQ(group->GetTerrain(2)->GetRenderInst()->LightingMode(), 2);

    // The same group then reads a whole file, so a failed read can be repeated once the file is
    // right.
    Block good;
    good.U32(1).U32(3).Header("a", 1, 0, 1, {0}).Header("b", 1, 0, 1, {0}).Header("c", 1, 0, 1, {0});
    File(vyk::kResourceStaticLighting, "crypt") = good.bytes;
    EXPECT_GT(group->ReadLightmaps(), 0);
}

TEST_F(CellGroupLightingTest, TheGeometryCacheIsBuiltOnceThenRead)
{
    // The cache is read and checked when the source is ReadFromFile; a missing or refused cache is
    // built instead, and the result is then 0.
    Lighting().lightingSource = LightingSource::ReadFromFile;
    // A cache of 16 bytes was cut short: it is rebuilt.
    File(vyk::kResourceLightmapGeometry, "crypt") = std::string(16, '\0');
    RefCountPtr<CellGroup> first = Group("crypt", {Buildable("a"), Buildable("b"), Buildable("c")});
    EXPECT_EQ(first->RebuildGeometry(), 0);
    EXPECT_TRUE(first->geometryDone);
    // A copy and not a reference, because the entry is erased below and the bytes are needed for
    // later comparisons.
    const std::string cache = File(vyk::kResourceLightmapGeometry, "crypt");
    ASSERT_GT(cache.size(), 16u);
    EXPECT_EQ(vyk::LightMapGeomManager::Instance()->CellGroupRecordCount(), 0) << "written and emptied";

    // The group's geometry is done: a second call does nothing.
    files.backEnd->files.erase(Path(vyk::kResourceLightmapGeometry, "crypt"));
    EXPECT_EQ(first->RebuildGeometry(), 0);
    EXPECT_FALSE(HasFile(vyk::kResourceLightmapGeometry, "crypt"));

    // The next run reads the cache into the same geometry.
    File(vyk::kResourceLightmapGeometry, "crypt") = cache;
    // New models have not been through a build, so a second set of texture coordinates on them can
    // come only from the cache.
    std::vector<vyk::Model*> fresh = {Buildable("a"), Buildable("b"), Buildable("c")};
    RefCountPtr<CellGroup> second = Group("crypt", fresh);
    EXPECT_GT(second->RebuildGeometry(), 0);
    // Reading leaves the file's bytes as they were.
    EXPECT_EQ(File(vyk::kResourceLightmapGeometry, "crypt"), cache);
    for (vyk::Model* model : fresh) {
        vyk::RenderModelData* data = model->AsRigidModel()->GetRenderObject()->GetRenderData();
        EXPECT_NE(data->GetElement(Slot::uvs0 + 1), nullptr) << model->GetName().CText();
    }

    // Changed geometry fails the check and the whole cache is built again.
    std::vector<vyk::Model*> changed = {Buildable("a"), LitModel("b", 2, lightmaptest::MakeLightMapData({{0, 0}, {2, 0}, {0, 1}}, {0, 1, 2}).Get()),
                                        Buildable("c")};
    // The second triangle has a corner at (2, 0) instead of (1, 0). That one difference in crypt_1
    // is enough to discard the records of its unchanged neighbours too.
    RefCountPtr<CellGroup> third = Group("crypt", changed);
    EXPECT_EQ(third->RebuildGeometry(), 0);
    EXPECT_TRUE(log.Has({"Terrain 'crypt_1' changed, rebuilding all geom"}));
    EXPECT_NE(File(vyk::kResourceLightmapGeometry, "crypt"), cache);
}

TEST_F(CellGroupLightingTest, GeneratingRebuildsUnlessAnEarlierCheckHeldAndSkipsSkyTerrains)
{
    vyk::KeywordTable sky;
    sky.SetBool(vyk::ModelKeyword::SkySphere, true);
    vyk::Model* skyModel = Buildable("sky");
    skyModel->AsRigidModel()->ApplyAttributes(sky);
    RefCountPtr<CellGroup> group = Group("crypt", {skyModel, Buildable("a")});
    // Makes sure that the model's keyword reached the terrain as a flag; otherwise the record
    // count below would prove nothing about sky spheres.
    ASSERT_NE(group->GetTerrain(0)->Flags() & vyk::Terrain::kSkySphere, 0u);
    EXPECT_EQ(group->RebuildGeometry(), 0);
    vyk::MemResourceInput input(File(vyk::kResourceLightmapGeometry, "crypt").data(),
                                int32_t(File(vyk::kResourceLightmapGeometry, "crypt").size()));
    vyk::LightMapGeomManager& geometry = *vyk::LightMapGeomManager::Instance();
    // Loads the file just written back into the shared geometry manager to count its records: two
    // terrains, but one record.
    ASSERT_GT(geometry.ReadDatabase(input, true), 0);
    EXPECT_EQ(geometry.CellGroupRecordsLeft(), 1) << "the sky sphere has no record";
    // RebuildGeometry works on the same manager, so the records loaded for counting must not be
    // left in it.
    geometry.Clear();

    RefCountPtr<CellGroup> checked = Group("tower", {Buildable("b")});
    // Stands in for an earlier check that held. The result is 0 after a build as well, so the
    // absence of a file is what shows that nothing was built.
    checked->geometryCacheValid = true;
    EXPECT_EQ(checked->RebuildGeometry(), 0);
    EXPECT_FALSE(HasFile(vyk::kResourceLightmapGeometry, "tower"));
}

TEST_F(CellGroupLightingTest, TheManagerAppliesTheModeGroupByGroup)
{
    Lighting().lightingSource = LightingSource::ReadFromFile;
    Lighting().lightingMode = vyk::LightingMode::VertexLighting;
    // This group has no lighting file and comes first in the array, so its failure decides whether
    // the second group is tried.
    RefCountPtr<CellGroup> unread = Group("crypt", {LitModel("a", 1)});
    RefCountPtr<CellGroup> later = Group("tower", {LitModel("b", 1)});
    File(vyk::kResourceVertexLighting, "tower") = VertexFile(1);
    // The array holds plain pointers; the RefCountPtr variables keep the groups alive while it is
    // in use.
    vyk::Array<CellGroup*> groups(vyk::AllocKind::Cell);
    groups.Add(unread.Get());
    groups.Add(later.Get());
    Lighting().ApplyLighting(&groups, 1);
    EXPECT_TRUE(log.Has({"Failed to read vertex lighting from file"}));
    EXPECT_FALSE(later->vertexLightingRequested) << "the first failing group ends the loop";

    Lighting().lightingMode = vyk::LightingMode::Lightmaps;
    // No geometry cache exists for this group, so applying lightmaps has to build one as well as
    // read the lightmap file.
    RefCountPtr<CellGroup> mapped = Group("hall", {Buildable("c")});
    Block lightmaps;
    lightmaps.U32(1).U32(1).Header("hall_0", 1, 0, 1, {0});
    File(vyk::kResourceStaticLighting, "hall") = lightmaps.bytes;
    groups.Clear();
    groups.Add(mapped.Get());
    Lighting().ApplyLighting(&groups, 1);
    EXPECT_TRUE(mapped->geometryDone);
    EXPECT_GT(File(vyk::kResourceLightmapGeometry, "hall").size(), 16u);
    EXPECT_EQ(mapped->GetTerrain(0)->GetRenderInst()->LightingMode(), 2);
    EXPECT_GT(Lighting().ReadLightmapsAll(&groups), 0);
}

} // namespace
