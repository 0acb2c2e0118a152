/*
 * Exercises the lighting and bounds logic which placements share, through a small subclass that
 * supplies render data, a transform and counting hooks. A test fills slots of that render data,
 * calls one step such as ComputeBounds, PrepareLighting or ReadLighting, and then looks at the
 * flags, the lighting mode and the arrays. The lighting mode ties the tests together: it decides
 * whether lightmap geometry is built and whether a second texture set is needed, and a failed step
 * can lower it. The reading test also installs a global render device, which it has to take away
 * again.
 */
#include "vykRender/placement/StaticModelInst.h"

#include "tests/support/EngineScope.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SymbolScope.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykRender/model/Model.h"
#include "vykRender/model/ModelManager.h"
#include "vykRender/placement/PlacementWorld.h"
#include "vykRender/placement/StaticLightingData.h"
#include "vykRender/renderdata/RenderModelData.h"
#include "vykRender/tests/model/LightMapFixtures.h"
#include "vykRender/tests/model/RenderObjectFakes.h"
#include "vykRender/tests/placement/StaticLightingFixtures.h"
#include "vykRender/tests/renderdata/DeviceModelFixtures.h"
#include "vykRender/tests/renderdata/ModelFakes.h"
#include "vykSys/math/Box.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using vyk::StaticLightingData;
using vyk::StaticModelInst;
using vyk::Vec3;

namespace {

using Slot = vyk::RenderModelElementIndex;

// The shared part of a placement, over a render data the test fills; it counts the release hook that the
// lighting reads end with.
class TestInst : public StaticModelInst {
public:
    // With the defaults there is no ambient source, no model and no terrain; a test passes only
    // the one it is about.
    explicit TestInst(int32_t lightingMode, const float* ambientSource = nullptr, vyk::Model* model = nullptr,
                      vyk::PlacementTerrain* terrain = nullptr)
        : StaticModelInst(model, terrain, vyk::Matrix(), ambientSource, true, lightingMode, true)
    {
    }

    vyk::RenderModelData* GetRenderData() const override { return data.Get(); }
    const vyk::Matrix& GetTransform() const override { return transform; }
    bool Draw() override { return true; }
    void ReleaseSourceElements(int32_t) override { ++releases; }
    // Keeps the group count. The starting value of -1 tells a hook that was never called from one
    // called with 0 groups.
    void OnLightingPrepared(int32_t groupCount) override { preparedGroups = groupCount; }

    // Members are set up after the base constructor has run, so that constructor cannot see this
    // data. Bounds and radii therefore come only from the calls a test makes after filling the
    // slots.
    vyk::RefCountPtr<vyk::RenderModelData> data = new vyk::RenderModelData;
    vyk::Matrix transform;
    int releases = 0;
    int32_t preparedGroups = -1;
};

class NamedTerrain : public vyk::PlacementTerrain {
public:
    vyk::Symbol GetName() const override { return vyk::Symbol::FromText("moor"); }
};

class AmbientCell : public vyk::PlacementCell {
public:
    // Gives 0.1, 0.2, 0.3 and 0.4. The components differ, so a value copied from the wrong place
    // shows.
    void GetAmbient(float out[4]) const override
    {
        for (int i = 0; i < 4; ++i)
            out[i] = 0.1f * float(i + 1);
    }
    void AddDrawable(vyk::Drawable*) override {}
    void RemoveDrawable(vyk::Drawable*) override {}
};

// The new element has no holder yet; the callers pass it straight to SetElementMarked.
vyk::RME_Vectors* PositionsOf(std::initializer_list<Vec3> points)
{
    auto* positions = new vyk::RME_Vectors;
    for (const Vec3& p : points)
        positions->records.Add(p);
    return positions;
}

class StaticModelInstTest : public ::testing::Test {
protected:
    // Built before the test body and destroyed after it, so symbols made in a body stay valid for
    // the locals that use them.
    SymbolScope symbols;
};

// An ambient of -1 in all four components stands for not known yet. A source given to the
// constructor fills it at once; otherwise SetCell takes it from the cell.
TEST_F(StaticModelInstTest, AmbientWaitsForTheCellWithoutASource)
{
    TestInst unplaced(StaticModelInst::kLightmaps);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(unplaced.Ambient()[i], -1.0f) << i;
    EXPECT_EQ(unplaced.Flags(), StaticModelInst::kPlacementFlag | StaticModelInst::kSkySphere);

    const float source[4] = {0.5f, 0.25f, 0.125f, 1.0f};
    TestInst sourced(StaticModelInst::kLightmaps, source);
    EXPECT_EQ(sourced.Ambient()[2], 0.125f);

    AmbientCell cell;
    unplaced.SetCell(&cell);
    EXPECT_EQ(unplaced.GetCell(), &cell);
    EXPECT_FLOAT_EQ(unplaced.Ambient()[3], 0.4f);
}

TEST_F(StaticModelInstTest, SmallnessIsStrictOnEveryAxisAndGatesLightmaps)
{
    struct Case {
        Vec3 extent;
        bool small;
    };
    // Small means an extent below 100 on each axis: 99.9 passes, while exactly 100 on a single
    // axis already fails. A placement of no extent counts as small.
    const Case cases[] = {
        {{99.9f, 50, 10}, true}, {{100, 0, 0}, false}, {{0, 100, 0}, false}, {{10, 10, 100.5f}, false}, {{0, 0, 0}, true},
    };
    for (const Case& c : cases) {
        for (int32_t mode : {StaticModelInst::kVertexLighting, StaticModelInst::kLightmaps}) {
            TestInst inst(mode);
            inst.transform.SetTranslation({1000, -50, 3});
            // One point at the origin and one at the extent make the local box run from zero to
            // the extent, so the world box is that box moved by the translation.
            inst.data->SetElementMarked(Slot::position, PositionsOf({{0, 0, 0}, c.extent}));
            inst.ComputeBounds();
            EXPECT_EQ(inst.IsSmall(), c.small) << c.extent.x << " " << c.extent.y << " " << c.extent.z;
            // Both conditions are needed: a small placement gets no lightmaps even in lightmap
            // mode, and a large one gets none under vertex lighting.
            EXPECT_EQ(inst.NeedsLightmaps(), mode == StaticModelInst::kLightmaps && !c.small);
            vyk::Box box;
            ASSERT_TRUE(inst.GetWorldBox(&box));
            EXPECT_EQ(box.min, (Vec3{1000, -50, 3}));
            EXPECT_EQ(box.max, (Vec3{1000, -50, 3} + c.extent));
        }
    }
    // Without positions or computed bounds there is no box to hand out, and the call reports that
    // by its result.
    TestInst empty(StaticModelInst::kLightmaps);
    vyk::Box box;
    EXPECT_FALSE(empty.GetWorldBox(&box));
}

TEST(StaticModelVertexRadiusTest, TheModelManagerKeepsTheRangeOverEveryPlacementCounted)
{
    float smallest = 0.0f;
    float largest = 0.0f;
    {
        // Declared before the placements, so it is destroyed after them. The block ends the
        // manager's life before the last part of the test, which needs it gone.
        EngineScope engine{EngineService::Models};
        TestInst near(StaticModelInst::kVertexLighting);
        near.data->SetElementMarked(Slot::position, PositionsOf({{3, 4, 0}, {0, 0, 2}}));
        TestInst far(StaticModelInst::kVertexLighting);
        far.data->SetElementMarked(Slot::position, PositionsOf({{0, 10, 0}}));
        StaticModelInst::VertexRadiusRange(&smallest, &largest);
        // The smallest starts at FLT_MAX and the largest at 0, so the first radius counted
        // replaces both. A smallest above the largest therefore means an empty range.
        EXPECT_EQ(smallest, FLT_MAX) << "none counted yet";
        EXPECT_EQ(largest, 0.0f);
        near.AccumulateVertexRadii();
        far.AccumulateVertexRadii();
        StaticModelInst::VertexRadiusRange(&smallest, &largest);
        // The range runs over single vertices, not over one radius for each placement: the first
        // has vertices at distances 5 and 2, the second one at 10, so the result is 2 to 10.
        EXPECT_FLOAT_EQ(smallest, 2.0f);
        EXPECT_FLOAT_EQ(largest, 10.0f);
    }
    TestInst alone(StaticModelInst::kVertexLighting);
    alone.data->SetElementMarked(Slot::position, PositionsOf({{1, 0, 0}}));
    alone.AccumulateVertexRadii();
    // The variables still hold 2 and 10 from the block above, so the call has to write both even
    // when there is no manager.
    StaticModelInst::VertexRadiusRange(&smallest, &largest);
    EXPECT_EQ(smallest, FLT_MAX) << "without the manager nothing is kept";
    EXPECT_EQ(largest, 0.0f);
}

TEST_F(StaticModelInstTest, RenderObjectUserValueTurnsTheBoxIntoTheCubeAroundTheSphere)
{
    vyk::RefCountPtr<vyk::RenderModelData> modelData = rendertest::RenderDataBuilder().Positions(3).Data();
    // Comes before the model, so it outlives the render object that was given its address.
    rendertest::RenderObjectRecord record;
    auto* object = new rendertest::FakeRigidRenderModel(modelData.Get(), &record);
    object->SetUserValue(1);
    vyk::RefCountPtr<vyk::RigidModel> model =
        new vyk::RigidModel(vyk::Symbol::FromText("rock"), nullptr, object, nullptr, vyk::KeywordTable());
    TestInst inst(StaticModelInst::kLightmaps, nullptr, model.Get());
    inst.transform.SetTranslation({10, 20, 30});
    // The points lie on the x axis only, so a plain box would be flat in y and z. The radius of 4
    // around the centre (10, 20, 30) gives 6 to 14, 16 to 24 and 26 to 34 instead.
    inst.data->SetElementMarked(Slot::position, PositionsOf({{-4, 0, 0}, {4, 0, 0}}));
    inst.ComputeBounds();
    EXPECT_FLOAT_EQ(inst.Radius(), 4.0f);
    EXPECT_EQ(inst.Centre(), (Vec3{10, 20, 30}));
    EXPECT_EQ(inst.WorldBoxMin(), (Vec3{6, 16, 26}));
    EXPECT_EQ(inst.WorldBoxMax(), (Vec3{14, 24, 34}));
}

TEST_F(StaticModelInstTest, LightmapGeometryBuildResultDecidesTheFlagAndTheMode)
{
    // Built on the parent: 0. Nothing to build: 1. Prim groups without texture coordinates: -3.
    NamedTerrain terrain;
    TestInst built(StaticModelInst::kLightmaps, nullptr, nullptr, &terrain);
    built.data->SetParent(lightmaptest::MakeLightMapData({{0, 0}, {1, 0}, {0, 1}}, {0, 1, 2}).Get());
    EXPECT_TRUE(built.BuildLightmapGeometry(7));
    EXPECT_NE(built.Flags() & StaticModelInst::kLightmapGeometryBuilt, 0u);
    EXPECT_EQ(built.LightingMode(), StaticModelInst::kLightmaps);
    // The second texture set is stored on the parent, not on the placement's own data.
    EXPECT_NE(built.data->GetParent()->GetElement(Slot::uvs0 + 1), nullptr);
    EXPECT_EQ(built.Lighting().builder, nullptr);

    TestInst empty(StaticModelInst::kLightmaps, nullptr, nullptr, &terrain);
    // Nothing to build counts as success, but the built flag stays clear. Code that needs the
    // geometry has to look at the flag, not at the result.
    EXPECT_TRUE(empty.BuildLightmapGeometry(7));
    EXPECT_EQ(empty.Flags() & StaticModelInst::kLightmapGeometryBuilt, 0u);
    EXPECT_EQ(empty.LightingMode(), StaticModelInst::kLightmaps);

    for (int32_t mode : {StaticModelInst::kLightmaps, StaticModelInst::kVertexLighting}) {
        TestInst failing(mode, nullptr, nullptr, &terrain);
        vyk::RefCountPtr<vyk::RenderModelData> parent = lightmaptest::MakeLightMapData({{0, 0}, {1, 0}, {0, 1}}, {0, 1, 2});
        // Taking the first texture set away leaves prim groups that cannot be built. The lightmap
        // placement then reports failure and falls back to vertex lighting.
        parent->ClearElement(Slot::uvs0);
        failing.data->SetParent(parent.Get());
        // Only lightmaps build, so a vertex-lit placement has nothing that can fail.
        EXPECT_EQ(failing.BuildLightmapGeometry(7), mode != StaticModelInst::kLightmaps) << mode;
        EXPECT_EQ(failing.LightingMode(), StaticModelInst::kVertexLighting) << mode;
    }
}

TEST_F(StaticModelInstTest, PreparingLightmapsNeedsTheSecondTextureSet)
{
    TestInst inst(StaticModelInst::kLightmaps);
    // The arguments are 5 vertices, 3 colours and 2 groups. The texture coordinates are sized
    // before the second set is looked for, so a failure leaves 5 of them but no colours and no
    // call of the hook.
    EXPECT_FALSE(inst.PrepareLighting(5, 3, 2));
    EXPECT_EQ(inst.Lighting().lightmapUVs.Count(), 5);
    EXPECT_EQ(inst.Lighting().lightmapColours.Count(), 0);
    EXPECT_EQ(inst.preparedGroups, -1);

    auto* uv1 = new vyk::RME_texcoords;
    uv1->records.Add({0.5f, 0.25f});
    uv1->records.Add({1, 1});
    inst.data->SetElementMarked(Slot::uvs0 + 1, uv1);
    ASSERT_TRUE(inst.PrepareLighting(5, 3, 2));
    const StaticLightingData& lighting = inst.Lighting();
    // The count now follows the element's 2 records and not the 5 that were asked for.
    ASSERT_EQ(lighting.lightmapUVs.Count(), 2);
    EXPECT_EQ(lighting.lightmapUVs[0].v, 0.25f);
    ASSERT_EQ(lighting.lightmapColours.Count(), 3);
    // Colours start as black with an alpha of 1, not as all zeros.
    EXPECT_EQ(lighting.lightmapColours[2], (vyk::Vec4{0, 0, 0, 1}));
    EXPECT_EQ(lighting.lightmapColoursDrawn.Count(), 3);
    EXPECT_EQ(lighting.lightmapPixmaps.Count(), 2);
    EXPECT_EQ(inst.preparedGroups, 2);

    // Vertex lighting needs no second set.
    TestInst vertexLit(StaticModelInst::kVertexLighting);
    EXPECT_TRUE(vertexLit.PrepareLighting(4, 1, 1));
    EXPECT_EQ(vertexLit.Lighting().lightmapUVs.Count(), 4);
}

TEST_F(StaticModelInstTest, BadColourCountLeavesThePlacementUnlit)
{
    LogCapture log;
    lighttest::PixmapDevice device;
    // Reading an image makes its pixmap through the global device, so one has to be installed
    // before the first read.
    vyk::RenderDevice::SetInstance(&device);
    const lighttest::Block good = lighttest::Block().Header("a", 1, 1, 0, {1}).Image("lm", 8, 4, 4).Colours(2);
    // The same block as the good one up to the colour count. The count of 32769 is refused, and no
    // colours follow it.
    const lighttest::Block bad = lighttest::Block().Header("a", 1, 1, 0, {1}).Image("lm", 8, 4, 4).U32(32769);

    TestInst lit(StaticModelInst::kLightmaps);
    vyk::MemResourceInput goodInput(good.bytes.data(), int32_t(good.bytes.size()));
    // A colour is four floats, 16 bytes, so two colours and 4 more give 36. The whole block has 83
    // bytes, so the result is not the number of bytes in the block.
    EXPECT_EQ(lit.ReadLighting(goodInput), 2 * 16 + 4);
    EXPECT_EQ(lit.LightingMode(), StaticModelInst::kLightmaps);
    EXPECT_EQ(lit.releases, 1);

    TestInst unlit(StaticModelInst::kLightmaps);
    vyk::MemResourceInput badInput(bad.bytes.data(), int32_t(bad.bytes.size()));
    EXPECT_EQ(unlit.ReadLighting(badInput), -1);
    EXPECT_EQ(unlit.LightingMode(), StaticModelInst::kUnlit);
    // The lightmap read before the bad count stays.
    ASSERT_EQ(unlit.Lighting().lightmapPixmaps.Count(), 1);
    EXPECT_NE(unlit.Lighting().lightmapPixmaps[0], nullptr);
    // The release hook runs once after a failed read too, so cleaning up does not depend on the
    // result.
    EXPECT_EQ(unlit.releases, 1);

    // Version 1 reads vertex colours and keeps the mode, whatever the result.
    TestInst vertexLit(StaticModelInst::kVertexLighting);
    const lighttest::Block v1 = lighttest::Block().Header("a", 1, 0, 0, {1}).Colours(1);
    vyk::MemResourceInput v1Input(v1.bytes.data(), int32_t(v1.bytes.size()));
    EXPECT_EQ(vertexLit.ReadVertexLighting(v1Input), 8 + 16 + 4);
    EXPECT_EQ(vertexLit.Lighting().vertexColours.Count(), 1);
    EXPECT_EQ(vertexLit.releases, 1);
    // The device is a local of this test, so the global instance must not go on pointing at it.
    vyk::RenderDevice::SetInstance(nullptr);
}

class TranslucentPixmap : public rendertest::FakePixmap {
public:
    bool IsTranslucent() const override { return true; }
};

TEST_F(StaticModelInstTest, TranslucentLayerZeroFrameMarksThePlacement)
{
    TestInst inst(StaticModelInst::kLightmaps);
    // With no texture element in the slot the call leaves the flag clear.
    inst.DetectTranslucentTextures();
    EXPECT_EQ(inst.Flags() & StaticModelInst::kTranslucentTexture, 0u);

    auto* textures = new vyk::RME_pixmaps;
    vyk::PixmapEntry opaque;
    opaque.frames.Add(new rendertest::FakePixmap);
    // The translucent pixmap is the third frame, behind an opaque one and a null one, and the
    // current pixmap is not set. Detection has to look through all the frames and step over the
    // null.
    vyk::PixmapEntry animated;
    animated.frames.Add(new rendertest::FakePixmap);
    animated.frames.Add(nullptr);
    animated.frames.Add(new TranslucentPixmap);
    textures->records.Add(opaque);
    inst.data->SetElementMarked(Slot::texture0, textures);
    inst.DetectTranslucentTextures();
    EXPECT_EQ(inst.Flags() & StaticModelInst::kTranslucentTexture, 0u);
    textures->records.Add(animated);
    inst.DetectTranslucentTextures();
    EXPECT_NE(inst.Flags() & StaticModelInst::kTranslucentTexture, 0u);
}

TEST_F(StaticModelInstTest, LightmapPixmapsGoOnlyWhenAllowed)
{
    TestInst inst(StaticModelInst::kLightmaps);
    inst.Lighting().lightmapPixmaps.Add(new rendertest::FakePixmap);
    inst.ReleaseLightmapPixmaps();
    EXPECT_NE(inst.Lighting().lightmapPixmaps[0], nullptr);
    inst.SetFlags(StaticModelInst::kMayReleaseLightmaps, true);
    inst.ReleaseLightmapPixmaps();
    // Releasing empties the entries but keeps the array's length, so the index of a group stays
    // valid.
    ASSERT_EQ(inst.Lighting().lightmapPixmaps.Count(), 1);
    EXPECT_EQ(inst.Lighting().lightmapPixmaps[0], nullptr);
}

} // namespace
