/*
 * Checks how a creature is lit and tinted. The first half puts lights in cells and follows them
 * through gathering, the ambient average, the draw and the choice of a shadow light, reading the
 * result from a device that keeps its light set at each clear. The second half gives the creature
 * a model whose render context records layer colours, then sets alpha, replaces colours and runs
 * fades. Those tests swap the global render device, so they must do so before making the creature
 * and put the fixture's device back at the end.
 */
#include "vykScene/creature/CreatureLighting.h"

#include "vykRender/model/Model.h"
#include "vykRender/renderdata/RenderModelData.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykScene/tests/entity/EntityFakes.h"
#include "vykScene/tests/creature/CreatureFixtures.h"
#include "vykScene/world/Cell.h"
#include "vykScene/world/Light.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <map>
#include <string>
#include <vector>

namespace {

using vyk::Cell;
using vyk::DirectedLight;
using vyk::Light;
using vyk::RefCountPtr;
using vyk::Vec3;
using vyk::Vec4;

// The level sets the light's strength and so its rank when lights are gathered; by default the
// light is white and shines straight down.
RefCountPtr<DirectedLight> Directed(float level, const Vec4& color = {1, 1, 1, 1}, const Vec3& direction = {0, 0, -1})
{
    RefCountPtr<DirectedLight> light(new DirectedLight);
    light->SetLevel(level);
    light->SetColor(color);
    light->SetDirection(direction);
    return light;
}

RefCountPtr<vyk::OmniLight> Omni(const Vec3& position)
{
    RefCountPtr<vyk::OmniLight> light(new vyk::OmniLight);
    light->SetLevel(1.0f);
    light->SetPosition(position);
    return light;
}

RefCountPtr<Cell> CellOf(const char* name, std::initializer_list<Light*> lights, const Vec4& ambient = {})
{
    RefCountPtr<Cell> cell(new Cell(vyk::Symbol::FromText(name)));
    for (Light* light : lights)
        cell->GetLightSet().Add(light);
    cell->GetLightSet().SetAmbient(ambient);
    return cell;
}

// Keeps the device's light set as it stood at each clear.
class LightSnapshotDevice final : public vyk::RecordingRenderDevice {
public:
    void ClearLights() override
    {
        // The snapshot has to be taken before the base class empties the set. A draw clears before
        // and after itself, so the second snapshot holds the lights the model was drawn with.
        atClear.push_back(Lights());
        RecordingRenderDevice::ClearLights();
    }
    std::vector<vyk::DeviceLightSet> atClear;
};

class CreatureLightingTest : public creaturetest::CreatureFixture {
protected:
    Creature* MakeWith(vyk::Model* model, const char* name)
    {
        CreatureCreateInfo info;
        info.model = model;
        return Make(info, name);
    }

    vyktest::DebugFlagScope flags;
};

TEST_F(CreatureLightingTest, GathersTheStrongestLightsFirstMetAheadOfEqualOnes)
{
    auto weak = Directed(0.2f);
    auto strongA = Directed(0.9f);
    auto middle = Directed(0.5f);
    auto strongB = Directed(0.9f);
    auto dark = Directed(0.0f);
    RefCountPtr<Cell> hall = CellOf("hall", {weak.Get(), strongA.Get(), middle.Get(), strongB.Get(), dark.Get()});
    RefCountPtr<Cell> yard = CellOf("yard", {strongA.Get(), dark.Get()});
    // The hall's levels are 0.2, 0.9, 0.5, 0.9 and 0. A limit of 2 keeps both 0.9 lights in the
    // order they were met; limits of 0 and 9 both come to four, giving 0.9, 0.9, 0.5, 0.2. The
    // yard shares strongA with the hall, so a limit of 3 still leaves room for middle.
    const struct {
        const char* name;
        std::vector<Cell*> cells;
        int32_t maxLights;
        std::vector<Light*> expected;
    } cases[] = {
        {"two of five", {hall.Get()}, 2, {strongA.Get(), strongB.Get()}},
        {"zero means four", {hall.Get()}, 0, {strongA.Get(), strongB.Get(), middle.Get(), weak.Get()}},
        {"never more than four", {hall.Get()}, 9, {strongA.Get(), strongB.Get(), middle.Get(), weak.Get()}},
        {"a light two cells share counts once", {yard.Get(), hall.Get()}, 3,
         {strongA.Get(), strongB.Get(), middle.Get()}},
        {"a light of intensity 0 is never gathered", {yard.Get()}, 0, {strongA.Get()}},
    };
    for (const auto& c : cases) {
        vyk::List<vyk::PlacementCell*> cells;
        for (Cell* cell : c.cells)
            cells.PushBack(cell);
        vyk::Array<RefCountPtr<Light>> lights;
        vyk::Array<float> intensities;
        // Starts at a value no gather can return, so a count that was never written fails the
        // check.
        int32_t count = -1;
        vyk::GatherCreatureLights(&lights, &intensities, &count, cells, {0, 0, 0}, c.maxLights);
        ASSERT_EQ(count, int32_t(c.expected.size())) << c.name;
        for (int32_t i = 0; i < count; ++i)
            EXPECT_EQ(lights[i].Get(), c.expected[size_t(i)]) << c.name << " slot " << i;
    }
    EXPECT_EQ(vyk::LightSampling::Current().lightSampleMode, 0); // restored
}

TEST_F(CreatureLightingTest, AmbientAveragesTheCellsOrMarksACreatureOutsideThem)
{
    RefCountPtr<Cell> a = CellOf("a", {}, {0.2f, 0.4f, 0.6f, 1});
    RefCountPtr<Cell> b = CellOf("b", {}, {0.4f, 0.0f, 0.2f, 1});
    vyk::List<vyk::PlacementCell*> cells;
    cells.PushBack(a.Get());
    cells.PushBack(b.Get());
    const Vec4 averaged = vyk::GatherCellAmbient(cells);
    // Each colour channel is the plain mean over the cells: x is (0.2 + 0.4) / 2 = 0.3 and y is
    // (0.4 + 0) / 2 = 0.2. Alpha is not averaged: it comes out 0 although both cells have 1.
    EXPECT_FLOAT_EQ(averaged.x, 0.3f);
    EXPECT_FLOAT_EQ(averaged.y, 0.2f);
    EXPECT_FLOAT_EQ(averaged.z, 0.4f);
    EXPECT_EQ(averaged.w, 0.0f);
    const vyk::List<vyk::PlacementCell*> none;
    // With no cell there is nothing to average, so a glaring magenta marks the creature; the
    // option below turns that into a neutral grey.
    EXPECT_EQ(vyk::GatherCellAmbient(none), (Vec4{1, 0, 1, 1}));
    Args::SetInt("NoOutOfCellWarningLighting", 1);
    EXPECT_EQ(vyk::GatherCellAmbient(none), (Vec4{0.75f, 0.75f, 0.75f, 1}));
}

TEST_F(CreatureLightingTest, DrawGivesTheDeviceItsOwnLightsThenTheDefaultsAndRegathersBeyondTwelveUnits)
{
    Creature* creature = Make();
    creature->EnableLighting(true);
    ASSERT_NE(creature->Lighting(), nullptr);
    // Enabling lighting creates the record, with room for two lights unless changed.
    EXPECT_EQ(creature->Lighting()->maxLights, 2);
    auto red = Directed(0.5f, {1, 0, 0, 1}, {1, 0, 0});
    RefCountPtr<Cell> hall = CellOf("hall", {red.Get()}, {0.4f, 0.05f, 0.2f, 1});
    creature->GetDrawable().AddCell(hall.Get());
    auto defaultA = Directed(1.0f);
    auto defaultB = Directed(1.0f);
    vyk::DeviceLight* defaults[2] = {defaultA.Get(), defaultB.Get()};
    // The defaults belong to the class, not to one creature, and the array passed is a local. They
    // are taken back right after the first draw, so the later draws run without them.
    vyk::CreatureLighting::SetDefaultLights(defaults, 2);

    LightSnapshotDevice recorder;
    EXPECT_TRUE(creature->DrawWithLighting(&recorder, 2));
    vyk::CreatureLighting::SetDefaultLights(nullptr, 0);
    // Clear, the built light, the draw, clear, the defaults.
    const auto& calls = recorder.Calls();
    // The model is drawn between the built light and the second clear, but the creature has no
    // model and so the draw leaves no call of its own. The defaults are added last, for whatever
    // is drawn next.
    ASSERT_EQ(calls.Count(), 5);
    EXPECT_EQ(calls[0].op, vyk::RenderOp::ClearLights);
    EXPECT_EQ(calls[1].op, vyk::RenderOp::AddLight);
    EXPECT_EQ(calls[2].op, vyk::RenderOp::ClearLights);
    EXPECT_EQ(calls[3].object, defaultA.Get());
    EXPECT_EQ(calls[4].object, defaultB.Get());
    // The light as it was drawn: colour times intensity, a fifth of it plus the ambient share as ambient.
    ASSERT_EQ(recorder.atClear.size(), 2u);
    const vyk::DeviceLightSet& drawn = recorder.atClear[1];
    ASSERT_EQ(drawn.count, 1);
    // The light's red of 1 times its level of 0.5.
    EXPECT_FLOAT_EQ(drawn.lights[0].red, 0.5f);
    EXPECT_FLOAT_EQ(drawn.lights[0].green, 0.0f);
    EXPECT_FLOAT_EQ(drawn.lights[0].direction.x, 1.0f);
    // A fifth of the lit colour, 0.5 / 5 = 0.1, is added to the cell's 0.4. Green has 0 + 0.05,
    // which is raised to the floor of 0.1, and blue has only the cell's 0.2.
    EXPECT_FLOAT_EQ(drawn.ambient.x, 0.5f);  // 0.1 + 0.4
    EXPECT_FLOAT_EQ(drawn.ambient.y, 0.1f);  // no darker than 0.1
    EXPECT_FLOAT_EQ(drawn.ambient.z, 0.2f);
    EXPECT_FLOAT_EQ(drawn.ambient.w, 0.0f);  // the cells' ambient alpha

    // Distance is measured from the last gather, which was at the origin. The order matters: the
    // first move does not gather, so the origin is still the reference for the second, and 12.01
    // is beyond the limit.
    const struct {
        const char* name;
        Vec3 position;
        bool regathers;
    } moves[] = {
        {"exactly twelve units", {12, 0, 0}, false},
        {"a little further", {12.01f, 0, 0}, true},
    };
    for (const auto& move : moves) {
        const Vec3 before = creature->Lighting()->lastGatherPosition;
        creature->SetPosition(move.position);
        creature->DrawWithLighting(&recorder, 2);
        EXPECT_EQ(creature->Lighting()->lastGatherPosition.x != before.x, move.regathers) << move.name;
    }

    // A region dump load of kind 1 or 3 makes the next draw gather again; kind 2 does not.
    vyk::RegionDumpLoadMsg other(2);
    creature->HandleMsg(other);
    EXPECT_EQ(creature->Lighting()->lightCount, 1);
    vyk::RegionDumpLoadMsg dump(1);
    creature->HandleMsg(dump);
    EXPECT_EQ(creature->Lighting()->lightCount, 0);
    // With the last gather position at FLT_MAX, the creature is more than twelve units away from
    // it wherever it stands, so the ordinary distance check triggers the gather.
    EXPECT_EQ(creature->Lighting()->lastGatherPosition.x, FLT_MAX);

    // Without a light the two fallback lights are drawn from half the ambient.
    hall->GetLightSet().Clear();
    // The recorder has kept a snapshot for every clear so far; emptying the list makes index 1 the
    // end of this draw again.
    recorder.atClear.clear();
    creature->DrawWithLighting(&recorder, 2);
    ASSERT_EQ(recorder.atClear.size(), 2u);
    EXPECT_EQ(recorder.atClear[1].count, 2);
    // Clearing the cell's lights leaves its ambient in place: the fallback light's red is half of
    // 0.4, while the ambient itself stays at the full 0.4.
    EXPECT_FLOAT_EQ(recorder.atClear[1].lights[0].red, 0.2f);
    EXPECT_FLOAT_EQ(recorder.atClear[1].ambient.x, 0.4f);

    creature->EnableLighting(false);
    // Switching lighting off drops the whole record along with the flag, so a pointer from
    // Lighting() must not be kept across this call.
    EXPECT_EQ(creature->Lighting(), nullptr);
    EXPECT_FALSE(creature->HasFlags(Creature::kLightingOn));
}

TEST_F(CreatureLightingTest, ShadowLightIsTheNearestSteepEnoughAboveThePoint)
{
    Creature* creature = Make();
    auto low = Omni({100, 0, 10});    // 10 up over 100 across: too flat
    auto steep = Omni({10, 0, 50});
    auto nearer = Omni({0, 0, 30});   // straight above
    auto sun = Directed(1.0f, {1, 1, 1, 1}, {0, 0, -1});
    RefCountPtr<Cell> hall = CellOf("hall", {low.Get(), steep.Get(), sun.Get()});
    creature->GetDrawable().AddCell(hall.Get());
    Vec3 found;
    // The last argument is the least rise over horizontal distance: steep has 50 / 10 = 5 and
    // passes 1/3, low has only 10 / 100 = 0.1. The sun is in the cell too, but it counts as far
    // away and loses to steep.
    ASSERT_TRUE(vyk::FindShadowLightPosition(creature, &found, {0, 0, 0}, 1.0f / 3.0f));
    EXPECT_EQ(found, (Vec3{10, 0, 50}));
    // Straight above there is no horizontal distance to divide by, and such a light must still
    // qualify. At 30 units it beats steep, which is about 51 away.
    hall->GetLightSet().Add(nearer.Get());
    ASSERT_TRUE(vyk::FindShadowLightPosition(creature, &found, {0, 0, 0}, 1.0f / 3.0f));
    EXPECT_EQ(found, (Vec3{0, 0, 30}));
    // With low as the only light left, the refusal can only come from its slope and not from a
    // nearer rival.
    hall->GetLightSet().Clear();
    hall->GetLightSet().Add(low.Get());
    EXPECT_FALSE(vyk::FindShadowLightPosition(creature, &found, {0, 0, 0}, 1.0f / 3.0f));
    hall->GetLightSet().Add(sun.Get());
    ASSERT_TRUE(vyk::FindShadowLightPosition(creature, &found, {0, 0, 0}, 1.0f / 3.0f));
    // A directed light has no position, so one is made up 6000 units from the point, against the
    // light's direction: down along z gives a spot at z = 6000.
    EXPECT_EQ(found, (Vec3{0, 0, 6000}));
}

// A render context that writes down the drawing mode and the layer colours it is given.
class ColorContext final : public vyk::RecordingRenderContext {
public:
    using RecordingRenderContext::RecordingRenderContext;
    void UseBlendedDrawing() override { drawing.push_back("blended"); }
    void UseOpaqueDrawing() override { drawing.push_back("opaque"); }
    // Only notes which layer was asked for and reports success; no copy is made. A test that needs
    // the copy to exist has to put the record into the model data itself.
    bool OverrideMaterialLayer(int32_t, int32_t layer) override
    {
        owned.push_back(layer);
        return true;
    }
    bool SetMaterialLayerColor(int32_t kind, const Vec4& color, int32_t key, int32_t layer) override
    {
        // One slot stands for all, as the callers give every layer the same colours; the writes
        // counter below still counts each call.
        if (key == 0 && layer == 3)
            last[kind] = color;
        ++writes;
        return true;
    }
    int32_t SetRenderData(vyk::RenderModelData* data) override
    {
        // Null data is the request to rebuild the device model, so only that is counted.
        if (!data)
            ++rebuilds;
        return 0;
    }

    std::vector<std::string> drawing;
    std::vector<int32_t> owned;
    std::map<int32_t, Vec4> last;
    int32_t writes = 0;
    int32_t rebuilds = 0;
};

class ColorDevice final : public vyk::RecordingRenderDevice {
public:
    vyk::RenderContext* CreateRenderContext(const vyk::Matrix& transform, uint32_t drawFlags,
                                            vyk::AnimationInst* skeletonInstance, const vyk::Skeleton* skeleton) override
    {
        // Keeps the latest context, so a test can reach the one its creature's model instance was
        // given.
        made = new (vyk::AllocKind::RenderInst) ColorContext(transform, drawFlags, skeletonInstance, skeleton);
        return made;
    }
    ColorContext* made = nullptr;
};

// A jointed model of one joint, whose instance a creature made of it tints.
RefCountPtr<vyk::Model> WalkerModel()
{
    vyk::Array<vyk::BoneData> joints(1, vyk::BoneData());
    return RefCountPtr<vyk::Model>(new vyk::AnimModel(vyk::Symbol::FromText("walker"), nullptr, joints,
                                                      new entitytest::SphereRenderModel({0, 0, 0}, 1.0f), nullptr));
}

TEST_F(CreatureLightingTest, ModelAlphaIsClampedAndDrawsBlendedOnlyBelowOne)
{
    ColorDevice colorDevice;
    // Must come before the creature is made, since the model instance gets its render context from
    // whichever device is current at that moment.
    vyk::RenderDevice::SetInstance(&colorDevice);
    RefCountPtr<vyk::Model> model = WalkerModel();
    Creature* creature = MakeWith(model.Get(), "ghost");
    ColorContext* context = colorDevice.made;
    ASSERT_NE(context, nullptr);
    ASSERT_EQ(creature->GetModelInstance().GetRenderContext(), context);
    // Alpha is clamped to 0..1 first and the mode chosen from the result: 1.5 becomes 1 and draws
    // opaque, -0.2 becomes 0 and draws blended.
    const struct {
        float alpha;
        const char* drawing;
        float used;
    } cases[] = {
        {1.5f, "opaque", 1.0f},
        {1.0f, "opaque", 1.0f},
        {0.4f, "blended", 0.4f},
        {-0.2f, "blended", 0.0f},
    };
    for (const auto& c : cases) {
        context->drawing.clear();
        vyk::SetCreatureModelAlpha(creature, c.alpha);
        ASSERT_EQ(context->drawing.size(), 1u) << c.alpha;
        EXPECT_EQ(context->drawing[0], c.drawing) << c.alpha;
        // The alpha lands in two places: in the fourth component of kind 2, whose colour stays
        // white, and as a grey level in kind 8. Kind 1 is black whatever the alpha.
        EXPECT_EQ(context->last[2], (Vec4{1, 1, 1, c.used})) << c.alpha;
        EXPECT_EQ(context->last[1], (Vec4{0, 0, 0, 1})) << c.alpha;
        EXPECT_EQ(context->last[8], (Vec4{c.used, c.used, c.used, 1})) << c.alpha;
    }
    // Four cases, four layers and three kinds make 48 writes.
    EXPECT_EQ(context->writes, 4 * 4 * 3); // every layer, three kinds, each time
    EXPECT_EQ(context->rebuilds, 4);
    // Setting the alpha never asks for own copies of the layers, unlike the reset and the
    // replacement below.
    EXPECT_TRUE(context->owned.empty());

    // Resetting takes own copies of every layer and leaves the drawing mode alone.
    context->drawing.clear();
    vyk::ResetCreatureModelColors(creature);
    EXPECT_EQ(context->owned, (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_TRUE(context->drawing.empty());
    EXPECT_EQ(context->last[2], (Vec4{0, 0, 0, 0}));
    EXPECT_EQ(context->last[8], (Vec4{0, 0, 0, 1}));
    // The third colour is the only one with an alpha below 1, so it is the one that makes the
    // drawing blended.
    vyk::ReplaceCreatureModelColors(creature, {0.5f, 0, 0, 1}, {0, 0.5f, 0, 1}, {0, 0, 0.5f, 0.5f});
    EXPECT_EQ(context->drawing, (std::vector<std::string>{"blended"}));
    EXPECT_EQ(context->last[1], (Vec4{0, 0.5f, 0, 1}));

    // A model made with one material layer: only that layer's records are copied, the others are left
    // alone rather than reported missing.
    RefCountPtr<vyk::RenderModelData> oneLayer(new vyk::RenderModelData);
    oneLayer->SetElementMarked(vyk::RenderModelElementIndex::mlyrcolr0, new vyk::RME_matlyr_colors);
    oneLayer->SetElementMarked(vyk::RenderModelElementIndex::mlyrctrl0, new vyk::RME_matlyr_controls);
    context->SetModelData(oneLayer.Get());
    context->owned.clear();
    vyk::ReplaceCreatureModelColors(creature, {1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 1});
    EXPECT_EQ(context->owned, (std::vector<int32_t>{0}));
    // The creature's context came from the local device, so the creature goes first, then the
    // fixture's device is put back before colorDevice leaves scope.
    Tick().ClearAllCreatures();
    vyk::RenderDevice::SetInstance(&device);
}

// A fade shows on the creature's model instance alone: each frame it writes the ramp's colour as kinds 1
// and 2 (kind 8 opaque black) and rebuilds the instance's device model, on copies of the layer colours that
// the instance takes the first time, so that the model's shared colours, which its other instances draw,
// are never written.
TEST_F(CreatureLightingTest, AFadeTintsTheInstancesOwnCopyOfTheColoursAndRebuildsItEachFrame)
{
    ColorDevice colorDevice;
    vyk::RenderDevice::SetInstance(&colorDevice);
    RefCountPtr<vyk::Model> model = WalkerModel();
    Creature* creature = MakeWith(model.Get(), "shade");
    ColorContext* context = colorDevice.made;
    ASSERT_NE(context, nullptr);
    RefCountPtr<vyk::RenderModelData> shared(new vyk::RenderModelData);
    for (int32_t layer = 0; layer < 4; ++layer) {
        shared->SetElementMarked(vyk::RenderModelElementIndex::mlyrcolr0 + layer, new vyk::RME_matlyr_colors);
        shared->SetElementMarked(vyk::RenderModelElementIndex::mlyrctrl0 + layer, new vyk::RME_matlyr_controls);
    }
    RefCountPtr<vyk::RenderModelData> own(new vyk::RenderModelData);
    // The instance's data starts empty and finds all four layers' records through its parent. That
    // is the state in which it must take copies, or its writes would reach the shared records.
    own->SetParent(shared.Get());
    context->SetModelData(own.Get());

    vyk::StartFadeMsg fade;
    fade.durations.Add(1.0f);
    fade.colours.Add({0, 0, 0, 1});
    ASSERT_TRUE(creature->HandleMsg(fade));
    // The frame number moves with each step, so every ProcessMsg arrives in a frame of its own.
    const auto frame = [&](float dt) {
        ++FrameNumber;
        vyk::ProcessMsg step(dt, 1.0f);
        creature->HandleMsg(step);
    };
    frame(0.5f);
    EXPECT_EQ(context->owned, (std::vector<int32_t>{0, 1, 2, 3})) << "own copies before the first write";
    // Half of the one-second fade has passed, so the colour is midway between the untinted white
    // and black: 0.5 in each channel, with alpha 1 at both ends.
    EXPECT_EQ(context->last[1], (Vec4{0.5f, 0.5f, 0.5f, 1}));
    EXPECT_EQ(context->last[2], (Vec4{0.5f, 0.5f, 0.5f, 1}));
    EXPECT_EQ(context->last[8], (Vec4{0, 0, 0, 1}));
    EXPECT_EQ(context->drawing.back(), "opaque");
    EXPECT_EQ(context->rebuilds, 1);

    // With its copies in hand the instance keeps them: the next frames write on them, rebuilding each time.
    own->SetElementMarked(vyk::RenderModelElementIndex::mlyrcolr0, new vyk::RME_matlyr_colors);
    // The context made no record when it was asked for copies, so the test has just added one for
    // layer 0. That one record is enough for the instance to count as having its own.
    context->owned.clear();
    frame(0.25f);
    // The steps add up to 0.5 + 0.25 + 0.5 = 1.25 seconds, past the fade's one second; the colour
    // must stop at black instead of running below zero.
    frame(0.5f);
    EXPECT_TRUE(context->owned.empty());
    EXPECT_EQ(context->last[1], (Vec4{0, 0, 0, 1})) << "at the fade's end";
    EXPECT_EQ(context->rebuilds, 3);

    // A fade to see-through draws the model blended.
    fade.colours[0] = {1, 1, 1, 0};
    // The same message, still one second long, now starts from the black the last fade ended on.
    // Halfway to white with alpha 0, colour has risen to 0.5 and alpha has fallen to 0.5, which is
    // below 1 and so draws blended.
    creature->HandleMsg(fade);
    frame(0.5f);
    EXPECT_EQ(context->drawing.back(), "blended");
    EXPECT_EQ(context->last[2], (Vec4{0.5f, 0.5f, 0.5f, 0.5f}));
    Tick().ClearAllCreatures();
    vyk::RenderDevice::SetInstance(&device);
}

} // namespace
