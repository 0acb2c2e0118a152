/*
 * Feeds a CellGroupBuilder small records by hand and reads back the group it makes, so the rules
 * for models, terrains, cells, cameras, markers, reels and lights are checked without a region
 * file. Records refer to each other by position: models go in first, terrain records resolve
 * against them and fill slots, and cells and lights then name those slots. Contents can be read
 * through GetGroup as soon as they are added, while terrain groups, the filing of lights in cells
 * and registration with the cell manager are checked after Finish. The last two tests compare the
 * manager's count of link steps at two sizes, so growth is measured in steps and not in time.
 */
#include "vykScene/world/CellGroupBuilder.h"

#include "tests/support/EngineScope.h"
#include "tests/support/GeneratedCellGroup.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingRenderDevice.h"
#include "vykAnim/reel/AnimReel.h"
#include "vykAnim/reelfile/AnimReelChunk.h"
#include "vykRender/camera/Camera.h"
#include "vykRender/device/RenderModelBuilder.h"
#include "vykRender/device/RenderObject.h"
#include "vykRender/model/CookedModel.h"
#include "vykRender/renderdata/ModelKeywords.h"
#include "vykRender/renderdata/RenderModelData.h"
#include "vykRender/renderdata/RenderModelElements.h"
#include "vykScene/world/Cell.h"
#include "vykScene/world/CellGroup.h"
#include "vykScene/world/CellGroupRecords.h"
#include "vykScene/world/CellManager.h"
#include "vykScene/world/CellMarker.h"
#include "vykScene/world/Light.h"
#include "vykScene/world/Terrain.h"
#include "vykScene/world/TerrainGroup.h"
#include "vykScene/tests/world/CellWorldFixture.h"
#include "vykSys/debug/Options.h"

#include "vykFile/tests/MemoryFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>

namespace {

using celltest::Name;
using celltest::TwoFrameReel;
using vyk::Cell;
using vyk::CellGroup;
using vyk::CellGroupBuilder;
using vyk::RefCountPtr;
using vyk::Symbol;
using vyk::Vec3;
using vyk::Vec4;

vyk::EditTerrain TerrainRecord(const char* name, int32_t model)
{
    vyk::EditTerrain record;
    record.name = Name(name);
    record.modelIndex = model;
    return record;
}

// The terrains are positions among the builder's terrain slots, not model indices, so the records
// they mean have to be resolved before the cell is built.
vyk::EditCell CellRecord(const char* name, const vyk::Box& bounds, std::initializer_list<int32_t> terrains)
{
    vyk::EditCell record;
    record.name = Name(name);
    record.boundsEmpty = false;
    record.bounds = bounds;
    for (int32_t terrain : terrains)
        record.terrainIndices.Add(terrain);
    return record;
}

// A box of side 2 around the point on the x axis.
vyk::Box At(float x)
{
    // At(4) spans x from 3 to 5, so cells placed 4 apart leave a gap of 2 between their boxes.
    return vyk::Box{{x - 1, -1, -1}, {x + 1, 1, 1}};
}

// A device whose model builder the test chooses.
class BuilderDevice final : public vyk::RecordingRenderDevice {
public:
    using RenderDevice::SetBuilders;
};

// Counts the rigid render objects it makes.
class CountingModelBuilder final : public vyk::RenderModelBuilder {
public:
    // The count belongs to the test, which sets it back between cases, so the int has to stay
    // alive as long as models may be made.
    explicit CountingModelBuilder(int* made) : m_made(made) {}
    // The test looks at rigid models alone, so an animated one is neither made nor counted.
    vyk::AnimRenderModel* CreateAnimRenderModel(vyk::RenderModelData*) override { return nullptr; }
    vyk::RigidRenderModel* CreateRigidRenderModel(vyk::RenderModelData*) override
    {
        ++*m_made;
        return new celltest::BoxRenderModel;
    }

private:
    int* m_made;
};

// A builder of the group "crypt" with a cell manager, collision and models over files in memory.
class CellGroupBuilderTest : public celltest::CellEngineFixture {
protected:
    void SetUp() override
    {
        // The base set-up runs first because the builder is handed the manager that belongs to the
        // base fixture.
        CellEngineFixture::SetUp();
        builder = std::make_unique<CellGroupBuilder>(Name("crypt"), manager);
    }
    void TearDown() override
    {
        // Things go in the reverse order of their making: the group, the builder, then the base
        // fixture with the manager both of them worked with. A test that never called Finish
        // arrives here with a null group, and one that reset the builder itself with a null
        // builder.
        group.Release();
        builder.reset();
        CellEngineFixture::TearDown();
    }

    // count group models without render data.
    void AddModels(int32_t count)
    {
        // On a fresh builder the models take the positions 0 to count - 1, so AddModels(6) makes 3
        // and 5 valid indices for terrain records and 6 an invalid one.
        for (int32_t i = 0; i < count; ++i) {
            RefCountPtr<vyk::CookedModel> cooked(new vyk::CookedModel);
            builder->AddCookedModel(cooked.Get());
        }
    }
    CellGroup* Finish()
    {
        // The fixture keeps the reference, so the plain pointer handed back stays good until
        // TearDown or another Finish.
        group = builder->Finish();
        return group.Get();
    }

    std::unique_ptr<CellGroupBuilder> builder;
    // Null until a test calls Finish; tests that read the builder's GetGroup leave it so.
    RefCountPtr<CellGroup> group;
};

// The link steps of filing a group of the records, which look sees, and of releasing it again.
struct FilingSteps {
    uint64_t built = 0;
    uint64_t released = 0;
};

// Only the lights and cells of the records are passed on, which is enough for generated groups
// without terrains, markers or reels. The lights go in before the cells, and Finish brings the two
// together.
template <class Look>
FilingSteps BuildAndRelease(vyk::CellManager& manager, const vyk::CellGroupData& records, Look look)
{
    CellGroupBuilder builder(Name("generated"), &manager);
    for (const vyk::OutLight& light : records.lights)
        builder.AddLight(light);
    for (const vyk::EditCell& cell : records.cells)
        builder.BuildCell(cell, vyk::KeywordTable());
    FilingSteps steps;
    // Read after the records are added, so that built counts the steps of Finish alone.
    const uint64_t start = manager.GetLinkSteps();
    RefCountPtr<CellGroup> built(builder.Finish());
    steps.built = manager.GetLinkSteps() - start;
    look(*built);
    built.Release();
    // With the counter at 100 at the start, 700 after Finish and 1250 now, built is 600 and
    // released is 1250 - 100 - 600 = 550. Steps that look caused would land in released, so look
    // should only read.
    steps.released = manager.GetLinkSteps() - start - steps.built;
    // The builder is still in scope here, so this also shows that it keeps no hold on a finished
    // group that would leave the cells registered.
    EXPECT_TRUE(manager.GetCellRegistry().IsEmpty());
    return steps;
}

TEST_F(CellGroupBuilderTest, AModelOfNoObjectTypeOrOfTypeTerrainRendersAsTerrain)
{
    using namespace vyk::ModelKeyword;
    // A null object type stands for a model whose table lacks the keyword altogether, which is a
    // separate case from the name Terrain although both give the same result.
    const struct {
        const char* objectType;
        bool terrain;
    } cases[] = {{nullptr, true}, {"Terrain", true}, {"Prop", false}};
    for (const auto& c : cases) {
        vyk::KeywordTable table;
        if (c.objectType)
            table.SetSymbol(ObjectType, Name(c.objectType));
        RefCountPtr<vyk::CookedModel> cooked(new vyk::CookedModel);
        cooked->renderData = new vyk::RenderModelData;
        // The test keeps this pointer because the render type is written into the same table the
        // object type is read from, and it looks there once the model has been added.
        auto* attributes = new vyk::RME_InputModelAttributes(table);
        cooked->renderData->SetElementMarked(vyk::RenderModelElementIndex::mdlattr, attributes);
        builder->AddCookedModel(cooked.Get());
        Symbol renderType;
        // For Prop the lookup itself has to fail: the render type stays unset and does not take
        // some other value.
        EXPECT_EQ(attributes->table.GetSymbol(RenderType, renderType), c.terrain) << c.objectType;
        if (c.terrain) {
            EXPECT_EQ(renderType, Terrain.Get()) << c.objectType;
        }
    }
    // The count covers the Prop model too, since the object type decides the render type and not
    // whether a model is taken.
    EXPECT_EQ(builder->GetModelCount(), 3);
}

TEST_F(CellGroupBuilderTest, ARepeatedTerrainNameTakesTheModelIndexAndBothAreFiledUnderIt)
{
    // Six models make both 3 and 5 valid, so neither record ends up as a null slot.
    AddModels(6);
    TerrainRecord("rock", 3).ResolveModels(*builder);
    // The name rock is taken by now, so this terrain is called rock|5: the record's name, a bar
    // and its model index.
    TerrainRecord("rock", 5).ResolveModels(*builder);
    CellGroup* built = builder->GetGroup();
    ASSERT_EQ(built->GetTerrainCount(), 2);
    EXPECT_EQ(built->GetTerrain(0)->GetName(), Name("rock"));
    EXPECT_EQ(built->GetTerrain(1)->GetName(), Name("rock|5"));
    // The list is asked for by the plain name and still holds the second terrain, whose own name
    // is rock|5. Code that wants every terrain of a record name has to go through this list.
    const vyk::List<vyk::Terrain*>* named = built->FindNamedList(Name("rock"));
    ASSERT_TRUE(named);
    EXPECT_EQ(named->Count(), 2);
    EXPECT_EQ(builder->GetModel(3)->GetName(), Name("rock")) << "an unnamed group model takes its first terrain's";
}

TEST_F(CellGroupBuilderTest, AModelThatCannotBeHadLeavesANullSlotSoLaterRecordsKeepTheirPositions)
{
    AddModels(1);
    // Model index 0 is in range here, so the null slot shows that a missing external model is not
    // replaced by the group's own model.
    vyk::EditTerrain external = TerrainRecord("idol", 0);
    external.externalModel = Name("missing");
    external.ResolveModels(*builder);
    TerrainRecord("far", 7).ResolveModels(*builder);
    TerrainRecord("floor", 0).ResolveModels(*builder);
    EXPECT_TRUE(log.Has({"EditTerrain idol has unresolved external reference missing"})) << log.All();
    EXPECT_TRUE(log.Has({"EditTerrain far has out-of-range model index 7"})) << log.All();
    const vyk::Array<vyk::Terrain*>& slots = builder->GetTerrainSlots();
    // Three records give three slots whether or not a terrain was made. Were the failed ones left
    // out, floor would move from position 2 to 0 and cells listing it would get the wrong terrain.
    ASSERT_EQ(slots.Count(), 3);
    EXPECT_FALSE(slots[0]);
    EXPECT_FALSE(slots[1]);
    ASSERT_TRUE(slots[2]);

    // Of the positions 2, 0, -1 and 9, only 2 leads to a terrain: 0 is the null slot of idol, -1
    // is negative and 9 lies past the three slots.
    builder->BuildCell(CellRecord("nave", At(0), {2, 0, -1, 9}), vyk::KeywordTable());
    Cell* nave = builder->GetGroup()->GetCell(0);
    ASSERT_EQ(nave->GetTerrainCount(), 1) << "null slots, negative and outside positions give nothing";
    EXPECT_EQ(nave->GetTerrain(0), slots[2]);
}

TEST_F(CellGroupBuilderTest, ACellDrawsItsTerrainsThatHaveRenderInstancesAndTheyTakeTheCell)
{
    celltest::BoxTerrains terrains;
    RefCountPtr<vyk::Terrain> placed = terrains.At("placed", {0, 0, 0});
    // A ready-made terrain goes straight into slot 0 without a record, so the test can use one
    // that has a render instance.
    builder->AddTerrainSlot(placed.Get());
    builder->BuildCell(CellRecord("nave", At(0), {0}), vyk::KeywordTable());
    Cell* nave = builder->GetGroup()->GetCell(0);
    EXPECT_EQ(nave->GetTerrainCount(), 1);
    EXPECT_EQ(nave->GetTerrainDrawableCount(), 1);
    // The link runs both ways: the cell counts the terrain as a drawable, and the terrain's render
    // instance points back to the cell.
    EXPECT_EQ(placed->GetRenderInst()->GetCell(), nave);
}

TEST_F(CellGroupBuilderTest, TerrainsGoToOneTerrainGroupPerSetOfCellsThatListThem)
{
    // One model is enough, since all three terrains may share index 0; what sets them apart is the
    // cells that list them.
    AddModels(1);
    for (const char* name : {"t0", "t1", "t2"})
        TerrainRecord(name, 0).ResolveModels(*builder);
    builder->BuildCell(CellRecord("a", At(0), {0, 1}), vyk::KeywordTable());
    builder->BuildCell(CellRecord("b", At(4), {0, 1}), vyk::KeywordTable());
    builder->BuildCell(CellRecord("c", At(8), {1}), vyk::KeywordTable());
    CellGroup* built = Finish();
    // t0 is listed by a and b, t1 by a, b and c, and t2 by none. That makes three different sets
    // and so three terrain groups of one terrain each, named after their cells joined with commas;
    // the empty set has a group too, with an empty name.
    const struct {
        const char* terrain;
        const char* terrainGroup;
        int32_t cells;
    } cases[] = {{"t0", "a,b", 2}, {"t1", "a,b,c", 3}, {"t2", "", 0}};
    ASSERT_EQ(built->GetTerrainGroupCount(), 3);
    for (const auto& c : cases) {
        vyk::TerrainGroup* terrainGroup = built->FindTerrain(Name(c.terrain))->GetTerrainGroup();
        ASSERT_TRUE(terrainGroup) << c.terrain;
        EXPECT_STREQ(terrainGroup->GetName().CText(), c.terrainGroup) << c.terrain;
        EXPECT_EQ(terrainGroup->GetCells().Count(), c.cells) << c.terrain;
        EXPECT_EQ(terrainGroup->GetTerrains().Count(), 1) << c.terrain;
    }
    // Cell b lists t0 and t1, which lie in the groups "a,b" and "a,b,c", hence two.
    EXPECT_EQ(manager->FindCell(Name("b"))->GetTerrainGroups().Count(), 2);
    EXPECT_EQ(manager->Find(Name("crypt")), built) << "registered with its cells";
}

TEST_F(CellGroupBuilderTest, CamerasAreFourByThreeWithTheirNearPlaneAtLeastOneUnitAway)
{
    // 0.25 lies below the least near distance and is raised to 1, while 2 lies above it and is
    // kept.
    for (float nearDistance : {0.25f, 2.0f}) {
        vyk::OutCamera record;
        record.fieldOfView = 1.0f;
        record.nearDistance = nearDistance;
        record.farDistance = 300.0f;
        record.position = {1, 2, 3};
        builder->AddCamera(record);
    }
    CellGroup* built = builder->GetGroup();
    ASSERT_EQ(built->GetCameraCount(), 2);
    EXPECT_EQ(built->GetCamera(0)->GetNear(), 1.0f);
    EXPECT_EQ(built->GetCamera(1)->GetNear(), 2.0f);
    EXPECT_FLOAT_EQ(built->GetCamera(0)->GetAspect(), 4.0f / 3.0f);
    EXPECT_EQ(built->GetCamera(0)->GetFar(), 300.0f);
    Vec3 position;
    built->GetCamera(0)->GetTransform().GetTranslation(&position);
    EXPECT_EQ(position, (Vec3{1, 2, 3}));
}

TEST_F(CellGroupBuilderTest, AMarkerNamesItsReelAfterItselfAndTheGroupAndAMarkerWithoutOneRenamesNothing)
{
    // The reels take positions 0, 1 and 2, with a null at the last. Only position 1 is named by a
    // marker below.
    builder->AddAnimReel(TwoFrameReel().Get());
    builder->AddAnimReel(TwoFrameReel().Get());
    builder->AddAnimReel(nullptr);
    // The reel index is left at its default, which has to mean no reel: read as position 0 it
    // would rename the first one.
    vyk::EditMarker plain;
    plain.name = Name("plain");
    builder->AddMarker(plain);
    vyk::EditMarker door;
    door.name = Name("door");
    door.reelIndex = 1;
    builder->AddMarker(door);
    CellGroup* built = builder->GetGroup();
    ASSERT_EQ(built->GetMarkerCount(), 2);
    EXPECT_TRUE(built->GetMarker(0)->reels.IsEmpty());
    EXPECT_EQ(builder->GetReel(0)->GetName(), Name("default"));
    ASSERT_EQ(built->GetMarker(1)->reels.Count(), 1);
    EXPECT_EQ(built->GetMarker(1)->reels[0], builder->GetReel(1));
    EXPECT_EQ(builder->GetReel(1)->GetName(), Name("door"));
    // The scope is the name the builder was given in SetUp, so reels of the same name in two
    // groups can be told apart.
    EXPECT_EQ(builder->GetReel(1)->GetScope(), Name("crypt"));
    EXPECT_EQ(builder->GetReelCount(), 3);
    EXPECT_FALSE(builder->GetReel(2)) << "a reel that could not be read keeps its place";
}

TEST_F(CellGroupBuilderTest, ACellTakesItsEnvironmentFromItsAttributesAndItsAmbientFromItselfOrTheGroup)
{
    using namespace vyk::ModelKeyword;
    vyk::KeywordTable groupAttributes;
    // The alpha of 0.5 is there to show that it is not carried over: the ambient colour comes back
    // with w at 1.
    groupAttributes.SetColor(ambient, Vec4{0.2f, 0.4f, 0.6f, 0.5f});
    // This cell turns clipping and the background on without giving a distance or a colour, so the
    // test sees the values used in their place.
    vyk::EditCell plain = CellRecord("plain", At(0), {});
    plain.attributes.SetBool(ClipEnable, true);
    plain.attributes.SetBool(BackgroundEnable, true);
    vyk::EditCell own = CellRecord("own", At(4), {});
    own.attributes.SetBool(ClipEnable, true);
    own.attributes.SetFloat(ClipFar, 400);
    own.attributes.SetBool(AmbientEnable, true);
    own.attributes.SetColor(AmbientColor, Vec4{1, 0, 0, 0});
    own.attributes.SetBool(FogEnable, true);
    own.attributes.SetFloat(FogNear, 4);
    own.attributes.SetFloat(FogFar, 30);
    builder->BuildCell(plain, groupAttributes);
    builder->BuildCell(own, groupAttributes);

    const Cell* first = builder->GetGroup()->GetCell(0);
    EXPECT_TRUE(first->GetClipEnable());
    // No ClipFar was set on this cell, so this is the far distance used in its absence, and 400
    // below is one taken from the attributes.
    EXPECT_FLOAT_EQ(first->GetClipFar(), 3333.3333f);
    EXPECT_TRUE(first->GetBackgroundEnable());
    EXPECT_EQ(first->GetBackgroundColor(), (Vec4{0, 0, 0, 1}));
    EXPECT_FALSE(first->HasFog());
    // Colours are stored as bytes.
    const Vec4& groupAmbient = const_cast<Cell*>(first)->GetLightSet().GetAmbient();
    // One step of a byte is 1/255, about 0.0039, so a tolerance of 0.003 allows for rounding but
    // not for a whole step.
    EXPECT_NEAR(groupAmbient.x, 0.2f, 0.003f) << "the group's";
    EXPECT_NEAR(groupAmbient.z, 0.6f, 0.003f);
    EXPECT_EQ(groupAmbient.w, 1.0f);

    Cell* second = builder->GetGroup()->GetCell(1);
    EXPECT_EQ(second->GetClipFar(), 400.0f);
    // The cell's own colour wins over the group's. It can be compared exactly because 0 and 1
    // survive storage as bytes, and w is 1 although the attribute gave 0.
    EXPECT_EQ(second->GetLightSet().GetAmbient(), (Vec4{1, 0, 0, 1}));
    EXPECT_TRUE(second->HasFog());
    EXPECT_TRUE(second->GetFogRecord().enabled);
    EXPECT_EQ(second->GetFogRecord().start, 4.0f);
    EXPECT_EQ(second->GetFogRecord().end, 30.0f);
    // At(4) ends at x 5, further out than At(0), which ends at 1.
    EXPECT_EQ(builder->GetGroup()->GetBounds().max.x, 5.0f) << "the cells' bounds widen the group's";
}

TEST_F(CellGroupBuilderTest, TheOptionDebugDontBuildCellModelLeavesCellsWithoutDebugModels)
{
    BuilderDevice device;
    int made = 0;
    // This has to happen before a cell is built, as the debug model is made through the builder of
    // the current device.
    device.SetBuilders(new CountingModelBuilder(&made), nullptr);
    vyk::RenderDevice::SetInstance(&device);
    for (int32_t option : {0, 1}) {
        Args::SetInt("DebugDontBuildCellModel", option);
        // Counting starts again for each option, so the second pass is not credited with the model
        // of the first.
        made = 0;
        vyk::EditCell record = CellRecord("nave", At(0), {});
        record.debugModel = new vyk::RenderModelData;
        builder->BuildCell(record, vyk::KeywordTable());
        EXPECT_EQ(made, option ? 0 : 1) << option;
    }
    // The option is set through a static call and would otherwise stay on for tests that run
    // later.
    Args::SetInt("DebugDontBuildCellModel", 0);
    // The builder's group holds a cell with a model made through this device, so it goes while the
    // device is still the instance. The device is a local, so the instance pointer has to be
    // cleared before the test returns.
    builder.reset();
    vyk::RenderDevice::SetInstance(nullptr);
}

TEST_F(CellGroupBuilderTest, LightsOfEachKindTakeTheirSettingsAndTheTerrainsTheyListByRecordPosition)
{
    AddModels(1);
    TerrainRecord("t0", 0).ResolveModels(*builder);
    // Model index 5 is out of range with one model, so slot 1 stays null between t0 and t2.
    TerrainRecord("lost", 5).ResolveModels(*builder);
    TerrainRecord("t2", 0).ResolveModels(*builder);
    // Kind 3 is none of the known ones, and its type of -1 tells the loop to expect no light.
    const struct {
        uint8_t kind;
        int32_t type;
    } kinds[] = {{0, vyk::Light::kOmni}, {1, vyk::Light::kSpot}, {2, vyk::Light::kDirected}, {3, -1}};
    for (const auto& k : kinds) {
        vyk::OutLight record;
        record.kind = k.kind;
        record.name = vyk::String::FromText("lamp");
        record.level = 2;
        record.staticLighting = true;
        record.rotation = {0, 0, 0};
        record.innerAngle = 10;
        record.outerAngle = 20;
        // Of these positions 2 and 0 are terrains, -1 is negative, 1 is the null slot of lost and
        // 3 lies past the end, so two remain.
        for (int32_t index : {2, -1, 1, 0, 3})
            record.terrainIndices.Add(index);
        // This flag limits shadows to the listed terrains and leaves lighting unlimited, as the
        // two checks on the list show.
        record.terrainFlag2 = true;
        builder->AddLight(record);
        const vyk::LightSet::Lights& lights = builder->GetGroup()->GetLightSet().GetLights();
        if (k.type < 0) {
            // The three lights are those of the earlier rounds. The round ends here because Back
            // would give the directed light of the round before.
            EXPECT_EQ(lights.Count(), 3) << "an unknown kind is dropped";
            continue;
        }
        const vyk::Light* light = lights.Back().Get();
        EXPECT_EQ(light->GetType(), k.type);
        EXPECT_EQ(light->GetName(), Name("lamp"));
        EXPECT_EQ(light->GetLevel(), 2.0f);
        EXPECT_TRUE(light->GetCastShadow());
        EXPECT_TRUE(light->GetTerrainListLimitsShadows());
        EXPECT_FALSE(light->GetTerrainListLimitsLighting());
        ASSERT_EQ(light->GetTerrainList().Count(), 2) << "the two terrains made, each once";
    }
    // The lights stand in the order of the table above, so the second is the spot that the cast
    // below relies on, and the third is the directed one.
    const vyk::LightSet::Lights& lights = builder->GetGroup()->GetLightSet().GetLights();
    auto it = lights.begin();
    ++it;
    const auto* spot = static_cast<const vyk::SpotLight*>(it->Get());
    EXPECT_EQ(spot->GetSpotDirection(), (Vec3{0, 0, -1}));
    ++it;
    Vec3 direction;
    (*it)->GetDirection(&direction);
    EXPECT_EQ(direction, (Vec3{0, 0, -1})) << "the negated z axis of an unturned light";
}

TEST_F(CellGroupBuilderTest, FinishFilesEachLightInTheCellsItsReachTouches)
{
    // The two boxes cover x from -1 to 1 and from 39 to 41.
    builder->BuildCell(CellRecord("near", At(0), {}), vyk::KeywordTable());
    builder->BuildCell(CellRecord("far", At(40), {}), vyk::KeywordTable());
    // The torch stays at its default place and fades out at 5, so it touches the first box but
    // comes nowhere near x 39. The moon has a direction and no such reach, so it goes into both
    // cells.
    vyk::OutLight torch;
    torch.name = vyk::String::FromText("torch");
    torch.farFadeEnabled = true;
    torch.farFadeEnd = 5;
    builder->AddLight(torch);
    vyk::OutLight moon;
    moon.name = vyk::String::FromText("moon");
    moon.kind = vyk::OutLight::kDirected;
    builder->AddLight(moon);
    Finish();
    EXPECT_EQ(manager->FindCell(Name("near"))->GetLightSet().GetLights().Count(), 2);
    const vyk::LightSet::Lights& far = manager->FindCell(Name("far"))->GetLightSet().GetLights();
    ASSERT_EQ(far.Count(), 1);
    EXPECT_EQ(far.begin()->Get()->GetName(), Name("moon"));
}

// A row of cells, each with a door to the cell on either side: filing twice the cells, and releasing them,
// takes about twice the steps, where linking each cell through every portal filed before it would take four
// times.
TEST_F(CellGroupBuilderTest, LinkingTheCellsOfARowGrowsWithTheRow)
{
    const auto steps = [&](int32_t cells) {
        vyk::CellGroupData records;
        GenerateCellGroup(records, 0, cells, 0);
        return BuildAndRelease(*manager, records, [&](CellGroup& row) {
            // The cells at the two ends have one door each: in a row of 300, cell 0 leads to 1 and
            // cell 299 to 298.
            for (int32_t i : {0, cells - 1}) {
                vyk::Cell* cell = row.GetCell(i);
                ASSERT_EQ(cell->GetPortalCount(), 1);
                EXPECT_EQ(cell->GetPortal(0)->GetAdjacentCell(), row.GetCell(i == 0 ? 1 : cells - 2));
            }
            // An inner cell has its door to the cell before at position 0 and the one to the cell
            // after at position 1.
            EXPECT_EQ(row.GetCell(1)->GetPortal(0)->GetAdjacentCell(), row.GetCell(0));
            EXPECT_EQ(row.GetCell(1)->GetPortal(1)->GetAdjacentCell(), row.GetCell(2));
        });
    };
    const FilingSteps once = steps(300);
    const FilingSteps twice = steps(600);
    // The limit is two and a half times, multiplied before it is halved to stay in whole numbers:
    // 1000 steps allow fewer than 2500. Growth with the row gives about 2000 and passes, growth
    // with its square about 4000 and fails.
    EXPECT_LT(twice.built, once.built * 5 / 2) << once.built << " then " << twice.built;
    EXPECT_LT(twice.released, once.released * 5 / 2) << once.released << " then " << twice.released;
}

// Directed lights reach every cell: twice the lights over the same cells take about twice the steps to file,
// where a search of a cell's lights before each filing would take four times. Every cell holds the lights in
// the order of their records.
TEST_F(CellGroupBuilderTest, FilingDirectedLightsGrowsWithTheLights)
{
    const auto steps = [&](int32_t lights) {
        vyk::CellGroupData records;
        GenerateCellGroup(records, 0, 20, 0);
        AddDirectedLights(records, lights);
        // For two lights this is "sun_0,sun_1,", with a comma after the last name as well, because
        // the names of each cell are joined in the same way.
        std::string order;
        for (int32_t i = 0; i < lights; ++i)
            order += "sun_" + std::to_string(i) + ",";
        return BuildAndRelease(*manager, records, [&](CellGroup& built) {
            for (int32_t i = 0; i < built.GetCellCount(); ++i) {
                std::string names;
                for (const RefCountPtr<vyk::Light>& light : built.GetCell(i)->GetLightSet().GetLights())
                    names += std::string(light->GetName().CText()) + ",";
                EXPECT_EQ(names, order) << "cell " << i;
            }
        }).built;
    };
    // The number of cells stays at 20 in both runs, so the lights alone account for the growth.
    const uint64_t once = steps(100);
    const uint64_t twice = steps(200);
    EXPECT_LT(twice, once * 5 / 2) << once << " then " << twice;
}

} // namespace
