/*
 * Drives TerrainVMOManager against fake terrains that record what the manager does to them.
 * Activate gives a terrain a curve and geometry elements for a kind, SetLoops and SetIndex adjust
 * them, Update advances the curves and blends the geometry, and Deactivate takes the curves away
 * again. Several tests count handOvers and read the count just before the call they check, because
 * the setup calls raise it as well.
 */
#include "vykRender/vmo/TerrainVMOManager.h"

#include "tests/support/FakeVMOTerrain.h"
#include "tests/support/SymbolScope.h"
#include "vykRender/renderdata/RenderModelData.h"
#include "vykRender/renderdata/VMOCurve.h"
#include "vykRender/renderdata/VMOIndexBuilder.h"
#include "vykRender/vmo/VMOTerrain.h"
#include "vykSys/debug/DebugFlags.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

using vyk::RefCountPtr;
using vyk::RenderModelData;
using vyk::TerrainVMOManager;
using vyk::Vec3;
using vyk::VMOCurve;
using Slot = vyk::RenderModelElementIndex;
namespace VMOKind = vyk::VMOKind;

namespace {

using vyktest::FakeVMOTerrain;
using vyktest::NewVMOModel;

// The symbols are declared first so that they are destroyed last, after the manager and the model.
// The shared model has the directions for all three kinds; tests that need fewer build their own.
class TerrainVMOManagerTest : public ::testing::Test {
protected:
    SymbolScope symbols;
    RefCountPtr<RenderModelData> model = NewVMOModel(true, true, true);
    TerrainVMOManager manager;
};

// The second Activate must find the existing curve and do nothing: one hand-over and one render
// state in total, and the same curve pointer as before. A new curve is stopped, with loops and
// rate 0 and no function. Only the elements of its own kind are made, so the colour index stays
// null.
TEST_F(TerrainVMOManagerTest, ActivatingAKindTwiceMakesOneCurveAndOneSetOfElements)
{
    FakeVMOTerrain terrain("rock", model.Get());
    manager.Activate(&terrain, VMOKind::Positions);
    VMOCurve* curve = manager.GetCurve(&terrain, VMOKind::Positions);
    manager.Activate(&terrain, VMOKind::Positions);

    EXPECT_EQ(terrain.handOvers, 1);
    EXPECT_EQ(terrain.renderStates, std::vector<int32_t>{0});
    EXPECT_TRUE(terrain.active);
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(manager.GetCurve(&terrain, VMOKind::Positions), curve);
    EXPECT_EQ(curve->loops, 0);
    EXPECT_EQ(curve->rate, 0.0f);
    EXPECT_EQ(curve->sample, nullptr);
    EXPECT_TRUE(manager.IsActive(&terrain, VMOKind::Positions));
    EXPECT_FALSE(manager.IsActive(&terrain, VMOKind::Colors));
    ASSERT_NE(terrain.Element<vyk::RME_Vectors>(Slot::vmoposbase), nullptr);
    EXPECT_EQ(terrain.Element<vyk::RME_floats>(Slot::vmoposcurve)->Count(), 16);
    EXPECT_EQ(terrain.Element<vyk::RME_floats>(Slot::vmoposindex)->records[3], 0.0f);
    EXPECT_EQ(terrain.Element<vyk::RME_floats>(Slot::vmocolindex), nullptr);
}

// Asking for All activates the kinds whose direction the model has and skips the others. IsActive
// with All is then false although the colours are active. A terrain with no directions, or with no
// model, is left untouched, without even a render state.
TEST_F(TerrainVMOManagerTest, ActivateNeedsTheKindsDirection)
{
    RefCountPtr<RenderModelData> colorsOnly = NewVMOModel(false, true, false);
    FakeVMOTerrain partial("partial", colorsOnly.Get());
    manager.Activate(&partial, VMOKind::All);
    EXPECT_TRUE(manager.IsActive(&partial, VMOKind::Colors));
    EXPECT_EQ(manager.GetCurve(&partial, VMOKind::Positions), nullptr);
    EXPECT_EQ(manager.GetCurve(&partial, VMOKind::TexCoords), nullptr);
    EXPECT_FALSE(manager.IsActive(&partial, VMOKind::All));
    EXPECT_EQ(partial.renderStates.size(), 1u);

    RefCountPtr<RenderModelData> plain = NewVMOModel(false, false, false);
    FakeVMOTerrain without("plain", plain.Get());
    FakeVMOTerrain unrendered("unrendered", nullptr);
    for (FakeVMOTerrain* terrain : {&without, &unrendered}) {
        manager.Activate(terrain, VMOKind::All);
        EXPECT_FALSE(terrain->active);
        EXPECT_TRUE(terrain->renderStates.empty());
        EXPECT_EQ(terrain->handOvers, 0);
        EXPECT_FALSE(manager.IsActive(terrain, VMOKind::Colors));
    }
    manager.Activate(&partial, 4);
    manager.Activate(&partial, -1);
    EXPECT_EQ(partial.handOvers, 1) << "kinds outside 0..3 do nothing";
}

// A count of 0 or below is stored as -1, which plays forever, while a positive count is stored as
// given and runs down to 0, which is stopped. A kind out of range, an absent curve or a terrain
// that was not activated gives null and changes nothing.
TEST_F(TerrainVMOManagerTest, SetLoopsCountsCyclesOrPlaysForever)
{
    FakeVMOTerrain terrain("rock", model.Get());
    FakeVMOTerrain absent("absent", model.Get());
    manager.Activate(&terrain, VMOKind::Positions);
    manager.Activate(&terrain, VMOKind::Colors);
    VMOCurve* positions = manager.GetCurve(&terrain, VMOKind::Positions);

    EXPECT_EQ(manager.SetLoops(&terrain, VMOKind::Positions, 0), positions);
    EXPECT_EQ(positions->loops, -1);
    EXPECT_EQ(manager.PlayOnce(&terrain, VMOKind::Positions), positions);
    EXPECT_EQ(positions->loops, 1);
    // Kind 3 sets every present curve and answers the texture coordinates' curve, absent here.
    EXPECT_EQ(manager.SetLoops(&terrain, VMOKind::All, -7), nullptr);
    EXPECT_EQ(positions->loops, -1);
    EXPECT_EQ(manager.GetCurve(&terrain, VMOKind::Colors)->loops, -1);
    EXPECT_EQ(manager.SetLoops(&terrain, VMOKind::TexCoords, 2), nullptr);
    EXPECT_EQ(manager.SetLoops(&terrain, 4, 2), nullptr);
    EXPECT_EQ(manager.SetLoops(&absent, VMOKind::Positions, 2), nullptr);
    EXPECT_EQ(positions->loops, -1);

    // Twelve frames of 0.4 at rate 1 cover 4.8 cycles, more than the three asked for. The count
    // has to stop at 0, since one step further would be -1 and play forever, and the finished
    // curve rests at phase 0.
    manager.SetLoops(&terrain, VMOKind::Positions, 3);
    positions->rate = 1.0f;
    int wraps = 0;
    for (int frame = 0; frame < 12; ++frame) {
        int32_t before = positions->loops;
        manager.Update(0.4f);
        wraps += positions->loops != before;
    }
    EXPECT_EQ(wraps, 3);
    EXPECT_EQ(positions->loops, 0);
    EXPECT_EQ(positions->phase, 0.0f);
}

TEST_F(TerrainVMOManagerTest, SetIndexScalesTheBuilderToTheSamplesAndHandsOverOnce)
{
    FakeVMOTerrain terrain("rock", model.Get());
    manager.Activate(&terrain, VMOKind::All);
    int handOvers = terrain.handOvers;

    manager.SetIndex(&terrain, VMOKind::All, vyk::ConstVMOIndexBuilder(0.5f));
    EXPECT_EQ(terrain.handOvers, handOvers + 1);
    for (int32_t slot : {Slot::vmoposindex, Slot::vmocolindex, Slot::vmouvindex}) {
        const auto* index = terrain.Element<vyk::RME_floats>(slot);
        ASSERT_EQ(index->Count(), 4);
        for (float value : index->records)
            EXPECT_EQ(value, 8.0f) << "slot " << slot;
    }

    // Distances 0..3 from the origin in periods of 4: a quarter period per vertex.
    manager.SetIndex(&terrain, VMOKind::Colors, vyk::DistFromCenterVMOIndexBuilder(Vec3{}, 4.0f));
    const auto* colors = terrain.Element<vyk::RME_floats>(Slot::vmocolindex);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(colors->records[i], 4.0f * float(i));
    EXPECT_EQ(terrain.Element<vyk::RME_floats>(Slot::vmoposindex)->records[1], 8.0f);

    manager.Deactivate(&terrain, VMOKind::TexCoords);
    // Read again after Deactivate, so that only the SetIndex call below can change it.
    handOvers = terrain.handOvers;
    manager.SetIndex(&terrain, VMOKind::TexCoords, vyk::ConstVMOIndexBuilder(0.0f));
    EXPECT_EQ(terrain.handOvers, handOvers) << "nothing to index without the kind's curve";
}

// The search text must equal the full name or everything before its bar. "rock" finds rock|a, rock
// and rock| but neither rockslide nor rock_a, and "ro" finds nothing, as a plain prefix is not
// enough.
TEST_F(TerrainVMOManagerTest, FindTerrainsMatchesTheNameOrTheNameBeforeABar)
{
    // The manager hands back the terrains' own addresses, and a deque does not move its elements
    // when emplace_back grows it, as a vector could.
    std::deque<FakeVMOTerrain> terrains;
    for (const char* name : {"rockslide", "rock|a", "granite", "rock_a", "rock", "rock|"}) {
        terrains.emplace_back(name, model.Get());
        manager.Activate(&terrains.back(), VMOKind::Positions);
    }
    struct Case {
        const char* name;
        std::vector<int> found; // positions in terrains, in activation order
    };
    const Case cases[] = {{"rock", {1, 4, 5}}, {"rock|a", {1}}, {"rocks", {}}, {"granite", {2}}, {"ro", {}}};
    for (const Case& c : cases) {
        vyk::Array<vyk::VMOTerrain*> found;
        EXPECT_EQ(manager.FindTerrains(c.name, found), !c.found.empty()) << c.name;
        ASSERT_EQ(found.Count(), int32_t(c.found.size())) << c.name;
        for (size_t i = 0; i < c.found.size(); ++i)
            EXPECT_EQ(found[int32_t(i)], &terrains[c.found[i]]) << c.name;
    }
}

// A terrain stays registered while one curve is left. Taking the last one clears active and
// removes the terrain from what GetCurve and FindTerrains see, but its elements remain.
TEST_F(TerrainVMOManagerTest, TheLastDeactivatedCurveRemovesTheTerrain)
{
    FakeVMOTerrain terrain("rock", model.Get());
    manager.Activate(&terrain, VMOKind::Positions);
    manager.Activate(&terrain, VMOKind::TexCoords);
    manager.Deactivate(&terrain, VMOKind::Positions);
    EXPECT_TRUE(terrain.active);
    EXPECT_TRUE(manager.IsActive(&terrain, VMOKind::TexCoords));
    manager.Deactivate(&terrain, VMOKind::TexCoords);
    EXPECT_FALSE(terrain.active);
    EXPECT_EQ(manager.GetCurve(&terrain, VMOKind::TexCoords), nullptr);
    EXPECT_NE(terrain.Element<vyk::RME_Vectors>(Slot::vmoposbase), nullptr) << "the elements stay";
    vyk::Array<vyk::VMOTerrain*> found;
    EXPECT_FALSE(manager.FindTerrains("rock", found));

    // Back in, it is a new entry: the render state is set again.
    manager.Activate(&terrain, VMOKind::Colors);
    // One state comes from the first Activate and one from this re-entry; adding TexCoords while
    // Positions was present set none.
    EXPECT_EQ(terrain.renderStates.size(), 2u);
    manager.Deactivate(&terrain, VMOKind::All);
    EXPECT_FALSE(terrain.active);
}

// One Update makes one hand-over even though two kinds blend, and the next frame makes another
// although the curves stand still.
TEST_F(TerrainVMOManagerTest, UpdateAdvancesTheCurvesAndHandsOverTheBlend)
{
    FakeVMOTerrain terrain("rock", model.Get());
    manager.Activate(&terrain, VMOKind::Positions);
    manager.Activate(&terrain, VMOKind::Colors);
    // Stopped curves still sample their function and re-apply every frame.
    manager.GetCurve(&terrain, VMOKind::Positions)->ChooseFunction(1);
    manager.GetCurve(&terrain, VMOKind::Colors)->ChooseFunction(0);
    int handOvers = terrain.handOvers;
    manager.Update(0.1f);
    EXPECT_EQ(terrain.handOvers, handOvers + 1);
    EXPECT_EQ(terrain.Element<vyk::RME_floats>(Slot::vmoposcurve)->records[9], 1.0f);
    EXPECT_EQ(terrain.Element<vyk::RME_Vectors>(Slot::position)->records[2], (Vec3{0, 5, 0}));
    EXPECT_EQ(terrain.Element<vyk::RME_modelcolors>(Slot::diffuse)->records[0].r, 10);
    // Compares pointers: the terrain still uses the model's own element, so no blended one has
    // taken its place.
    EXPECT_EQ(terrain.Element<vyk::RME_texcoords>(Slot::uvs0), model->GetElement(Slot::uvs0))
        << "an inactive kind is not blended";
    manager.Update(0.1f);
    EXPECT_EQ(terrain.handOvers, handOvers + 2);
}

// Clears the flag again whatever the test does, as the flags are the process's.
struct DisabledSoftwareVMOs {
    DisabledSoftwareVMOs()
    {
        DebugFlags::Register(kDebugEngine, DebugFlags::CoreGroup(kDebugEngine));
        DebugFlags::Set(kDebugEngine, DebugEngineFlag::DisableSoftwareVmos);
    }
    ~DisabledSoftwareVMOs() { DebugFlags::Clear(kDebugEngine, DebugEngineFlag::DisableSoftwareVmos); }
};

// With the flag set, Update keeps time but leaves out the blend. The phase and the curve's samples
// move on, while no hand-over happens and the terrain keeps the model's position element.
TEST_F(TerrainVMOManagerTest, DisabledSoftwareVMOsAdvanceTheCurvesButChangeNoGeometry)
{
    FakeVMOTerrain terrain("rock", model.Get());
    manager.Activate(&terrain, VMOKind::Positions);
    // A new curve has 0 loops, which is stopped, so a rate alone would not move it; the 0 passed
    // here means forever.
    VMOCurve* curve = manager.SetLoops(&terrain, VMOKind::Positions, 0);
    curve->ChooseFunction(4);
    curve->rate = 1.0f;
    int handOvers = terrain.handOvers;
    {
        DisabledSoftwareVMOs disabled;
        manager.Update(0.25f);
    }
    // Rate 1 over a step of 0.25 from phase 0. The value is exact in binary, so it can be compared
    // for equality.
    EXPECT_EQ(curve->phase, 0.25f);
    EXPECT_EQ(terrain.Element<vyk::RME_floats>(Slot::vmoposcurve)->records[0], 0.25f);
    EXPECT_EQ(terrain.handOvers, handOvers);
    EXPECT_EQ(terrain.Element<vyk::RME_Vectors>(Slot::position), model->GetElement(Slot::position));
}

} // namespace
