/*
 * Checks the two kinds of creature shadow: a flat model laid on the ground under a bone, and a
 * volume cast away from a light. For the model shadow the tests move the anchor bone, the camera
 * and the fake ground, run an update and read back the hidden flag, the alpha, the transform and
 * the number of ground probes. For the volume they check how far it is kept, which light point and
 * level of detail it draws with, and which render data gets its edges. The fakes record each call,
 * so a test can also tell that no work was done.
 */
#include "vykRender/fx/CreatureShadow.h"

#include "tests/support/TestGameHook.h"
#include "vykRender/fx/CreatureSimLod.h"
#include "vykRender/tests/fx/FxFakes.h"
#include "vykSys/debug/CommonDebugFlags.h"
#include "vykSys/debug/DebugFlags.h"

#include <gtest/gtest.h>

#include <cmath>

using fxtest::FakeCreature;
using fxtest::FakeModelInst;
using vyk::CreatureModelShadow;
using vyk::CreatureShadow;
using vyk::CreatureShadowVolume;
using vyk::Vec3;
using vyk::Vec4;

namespace {

// The distance cases are written as fractions of this, so fades can be read off: alpha is (1 -
// distance / maximum) / (1 - fadeStart), capped at 1.
constexpr float kMaxDistance = 1000.0f;

// A creature standing at the origin, drawn last frame, with a model shadow of 100 by 100 units hanging from
// bone 2, and a camera view 500 units away.
class ModelShadowTest : public ::testing::Test {
protected:
    ModelShadowTest()
    {
        // The debug flags must be registered before the tests further down set and clear them.
        RegisterCommonDebugFlags(nullptr);
        // One frame back is the oldest that still counts as drawn lately; two frames back hides
        // the shadow.
        creature.lastDrawnFrame = FrameNumber - 1;
        desc.kind = CreatureShadow::ModelShadow;
        desc.params.maxDistance = kMaxDistance;
        desc.params.fadeStart = 0.5f;
        desc.params.scaleHeight = 100.0f;
        desc.params.alphaHeight = 200.0f;
        desc.params.maxSlopeDegrees = 45.0f;
        desc.params.sizeXBase = 100.0f;
        desc.params.sizeYBase = 100.0f;
        desc.params.alphaTolerance = 0.01f;
        desc.params.scaleTolerance = 0.01f;
        desc.params.headingToleranceDegrees = 4.0f;
        desc.params.anchorBone = 2;
        creature.SetBone(2, {0, 0, 0});
        // 500 of 1000 with a fade start of 0.5 gives (1 - 0.5) / 0.5 = 1, so the fixture's view is
        // at the edge of full strength.
        world.SetViews({{0, 500, 0}});
    }

    CreatureModelShadow& MakeShadow()
    {
        // Creating also fills the computed fields of desc, so changes to fadeStart or
        // maxSlopeDegrees must be made before this call. The creature owns the shadow and a
        // further call replaces it, after which a reference from an earlier call must not be used.
        vyk::CreateCreatureShadow(desc, creature);
        // The cast holds as long as desc asks for a model shadow, as the fixture does; a volume
        // shadow leaves the pointer null.
        return *static_cast<CreatureModelShadow*>(creature.shadow.get());
    }
    // Needs a shadow to have been made first, since that is what creates the instance.
    FakeModelInst& Instance() { return *world.models.made; }
    bool Hidden(const CreatureModelShadow& shadow) const { return shadow.Flags() & CreatureModelShadow::Hidden; }

    fxtest::FxWorld world;
    FakeCreature creature;
    vyk::CreatureShadowDesc desc;
};

TEST_F(ModelShadowTest, CreateFillsTheComputedTuneAndMakesTheDefaultModel)
{
    // Chosen so that the computed values come out round: 1 / (1 - 0.75) is 4 and the cosine of 60
    // degrees is 0.5.
    desc.params.fadeStart = 0.75f;
    desc.params.maxSlopeDegrees = 60.0f;
    CreatureModelShadow& shadow = MakeShadow();
    EXPECT_EQ(desc.effectiveKind, CreatureShadow::ModelShadow);
    EXPECT_FLOAT_EQ(desc.params.maxDistanceSq, 1e6f);
    EXPECT_FLOAT_EQ(desc.params.fadeScale, 4.0f);
    EXPECT_NEAR(desc.params.minNormalZ, 0.5f, 1e-6f);
    ASSERT_EQ(world.models.names.size(), 1u);
    EXPECT_EQ(world.models.names[0], "shadows/shadow1");
    // An exact comparison, so it also says that a new shadow does not begin hidden.
    EXPECT_EQ(shadow.Flags(), CreatureModelShadow::Enabled | CreatureModelShadow::GroundTracked);
    // Black for kinds 1 and 2, the shadow's white for kind 8.
    ASSERT_EQ(Instance().colorCalls.size(), 3u);
    EXPECT_EQ(Instance().colorCalls[0].kind, 1);
    EXPECT_EQ(Instance().colorCalls[1].color, (Vec4{0, 0, 0, 1}));
    EXPECT_EQ(Instance().colorCalls[2].kind, 8);
    EXPECT_EQ(Instance().colorCalls[2].color, (Vec4{1, 1, 1, 1}));

    // For a volume the kind is noted but no shadow is made here, and the model shadow from before
    // is dropped. The volume itself comes from UpdateCreatureShadowVolume.
    desc.kind = CreatureShadow::VolumeShadow;
    vyk::CreateCreatureShadow(desc, creature);
    EXPECT_EQ(desc.effectiveKind, CreatureShadow::VolumeShadow);
    EXPECT_EQ(creature.shadow, nullptr);
}

TEST_F(ModelShadowTest, ACreatureNotDrawnLatelyIsHiddenWithoutAProbe)
{
    CreatureModelShadow& shadow = MakeShadow();
    // One frame older than the fixture's value is enough to hide it.
    creature.lastDrawnFrame = FrameNumber - 2;
    world.UpdateShadow(shadow, creature);
    EXPECT_TRUE(Hidden(shadow));
    // Hiding is decided before the ground is asked for, which spares the probe.
    EXPECT_TRUE(world.ground.probes.empty());
}

TEST_F(ModelShadowTest, AShadowWithoutItsMeasuresStaysHidden)
{
    // Made by hand because MakeShadow would supply the measures.
    CreatureModelShadow shadow(nullptr, vyk::ModelShadowOps{});
    world.UpdateShadow(shadow, creature);
    EXPECT_TRUE(Hidden(shadow));
    EXPECT_TRUE(world.ground.probes.empty());
}

TEST_F(ModelShadowTest, DistanceFadeAndTheHiddenEdge)
{
    // At three quarters of the maximum the alpha is 0.25 / 0.5 = 0.5. At one quarter the formula
    // gives 1.5, which is capped. The limit itself already hides.
    struct Case {
        float viewDistance;
        bool hidden;
        float alpha;
    } cases[] = {
        {kMaxDistance, true, 0.0f},      // exactly at the limit
        {0.75f * kMaxDistance, false, 0.5f},
        {0.25f * kMaxDistance, false, 1.0f}, // capped
    };
    for (const Case& c : cases) {
        // A fresh shadow for each case, so nothing from the last one, such as its probed anchor,
        // carries over.
        CreatureModelShadow& shadow = MakeShadow();
        world.SetViews({{0, c.viewDistance, 0}});
        world.UpdateShadow(shadow, creature);
        SCOPED_TRACE(c.viewDistance);
        EXPECT_EQ(Hidden(shadow), c.hidden);
        // The alpha is compared for shown shadows alone; the 0 in the hidden row is a filler.
        if (!c.hidden) {
            EXPECT_NEAR(shadow.Colour().w, c.alpha, 1e-5f);
        }
    }
}

TEST_F(ModelShadowTest, TheGroundProbeSetsTheTransformFromHeightAndStance)
{
    // With the anchor h above the ground, alpha is 1 - h / 200 and scale is 1 - h / 100, so 50
    // gives 0.75 and 0.5. At 100 the scale is 0, yet the shadow does not count as hidden.
    struct Case {
        float anchorHeight;
        float alpha;
        float scale;
    } cases[] = {
        {0.0f, 1.0f, 1.0f},   // at the ground: alpha is the fade, full size
        {50.0f, 0.75f, 0.5f},
        {100.0f, 0.5f, 0.0f}, // at the scale height: nothing left
    };
    // Near enough for the distance fade to be capped at 1, which leaves the height as the one
    // thing that lowers the alpha.
    world.SetViews({{0, 200, 0}});
    for (const Case& c : cases) {
        creature.SetBone(2, {10, 20, c.anchorHeight});
        CreatureModelShadow& shadow = MakeShadow();
        world.UpdateShadow(shadow, creature);
        SCOPED_TRACE(c.anchorHeight);
        ASSERT_FALSE(Hidden(shadow));
        const auto& probe = world.ground.probes.back();
        EXPECT_EQ(probe.start, (Vec3{10, 20, c.anchorHeight}));
        // 100 is the lesser of the scale height, 100, and the alpha height, 200.
        EXPECT_FLOAT_EQ(probe.end.z, c.anchorHeight - 100.0f); // the smaller height is the probe's depth
        EXPECT_EQ(probe.mask, 0x400u);
        EXPECT_EQ(probe.options, 2u);
        EXPECT_NEAR(shadow.Colour().w, c.alpha, 1e-5f);
        vyk::Matrix expected;
        // The shadow shrinks along the ground and keeps its own z scale of 1.
        expected.SetDiagonal(c.scale, c.scale, 1.0f);
        // Placed below the anchor at the height of the ground, 0, not at that of the bone.
        expected.SetTranslation({10, 20, 0});
        vyk::Matrix placed = Instance().transform.Expanded();
        // Both matrices are expanded before the loop goes through the sixteen elements.
        expected.Expand();
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(placed.m[r][k], expected.m[r][k], 1e-5f) << r << "," << k;
    }
}

TEST_F(ModelShadowTest, SlopeAndMissedGroundHide)
{
    CreatureModelShadow& shadow = MakeShadow();
    // The limit is tested on the normal's z: 0.6 is less than the cosine of 45 degrees, about
    // 0.707, so the ground is too steep.
    world.ground.normal = Vec3{0.8f, 0.0f, 0.6f}; // 53 degrees, over the 45 allowed
    world.UpdateShadow(shadow, creature);
    EXPECT_TRUE(Hidden(shadow));

    CreatureModelShadow& again = MakeShadow();
    world.ground.hasGround = false;
    world.UpdateShadow(again, creature);
    EXPECT_TRUE(Hidden(again));
}

TEST_F(ModelShadowTest, SetGroundSkipsOneProbeAndTheAnchorMustMoveForTheNext)
{
    CreatureModelShadow& shadow = MakeShadow();
    world.UpdateShadow(shadow, creature);
    ASSERT_EQ(world.ground.probes.size(), 1u);

    // Ground handed over this way stands in for the next probe, which is why the count stays at 1.
    shadow.SetGround({0, 0, -30}, {0, 0, 1});
    world.UpdateShadow(shadow, creature);
    EXPECT_EQ(world.ground.probes.size(), 1u);
    // Row 3 holds the translation, so this is the height at which the model lies.
    EXPECT_FLOAT_EQ(Instance().transform.m[3][2], -30.0f);
    world.UpdateShadow(shadow, creature);
    EXPECT_EQ(world.ground.probes.size(), 1u) << "the anchor did not move";

    // 1% of the 500 units to the camera is 5 units.
    creature.SetBone(2, {4.9f, 0, 0});
    world.UpdateShadow(shadow, creature);
    EXPECT_EQ(world.ground.probes.size(), 1u);
    // Movement is measured from the anchor last probed, at 0, and not from the last update: from
    // 4.9 the step would be just 0.2 and no probe would follow.
    creature.SetBone(2, {5.1f, 0, 0});
    world.UpdateShadow(shadow, creature);
    EXPECT_EQ(world.ground.probes.size(), 2u);
}

TEST_F(ModelShadowTest, ShownOnlyOnTheScenesAnswerForTheAnchorOfThisTick)
{
    CreatureModelShadow& shadow = MakeShadow();
    vyk::GroundProbe asked;
    ASSERT_TRUE(shadow.GroundProbeWanted(creature, &asked));
    // A bare Update, with nobody answering the question put just before.
    shadow.Update(creature);
    EXPECT_TRUE(Hidden(shadow)) << "no answer, no ground";
    ASSERT_TRUE(shadow.GroundProbeWanted(creature, &asked)) << "the unanswered anchor is asked again";

    // An answer for the anchor before it moved is no answer for the next one.
    world.ground.Answer(asked);
    // The answer belongs to the anchor at the origin. The bone then moves by 50, so the shadow
    // must not be laid on ground found for the old place.
    shadow.SetProbedGround(asked);
    creature.SetBone(2, {50, 0, 0});
    shadow.Update(creature);
    EXPECT_TRUE(Hidden(shadow));

    world.UpdateShadow(shadow, creature);
    EXPECT_FALSE(Hidden(shadow));
    EXPECT_FALSE(shadow.GroundProbeWanted(creature, &asked)) << "the anchor has not moved since";
}

TEST_F(ModelShadowTest, HeadingsAreComparedAcrossTheHalfTurn)
{
    CreatureModelShadow& shadow = MakeShadow();
    // Near the positive end of the range, where a small turn flips the sign of the angle.
    creature.heading = 3.1f;
    world.UpdateShadow(shadow, creature);
    // The count after the first build; a larger one later means that the transform was set again.
    int32_t built = Instance().transformsSet;
    // From 3.1 to -3.1 is a turn of 0.083 radians: within 5 degrees, past 4.
    creature.heading = -3.1f;
    // The shadow reads its tune in place, so a change to desc after creation counts from the next
    // update on. The turn is 2 pi - 6.2, or 4.77 degrees; plain subtraction would see about 355
    // and always rebuild.
    desc.params.headingToleranceDegrees = 5.0f;
    world.UpdateShadow(shadow, creature);
    EXPECT_EQ(Instance().transformsSet, built);
    desc.params.headingToleranceDegrees = 4.0f;
    world.UpdateShadow(shadow, creature);
    EXPECT_EQ(Instance().transformsSet, built + 1);
}

TEST_F(ModelShadowTest, AFadeStartOfOneAndHeightsOfZeroKeepFullStrength)
{
    // The fade would divide by 1 - 1 = 0, so this value has to mean no fade at all.
    desc.params.fadeStart = 1.0f;
    desc.params.alphaHeight = 0.0f;
    creature.SetBone(2, {0, 0, 40});
    // With the fixture's fade start of 0.5 this distance would give an alpha of just 0.2.
    world.SetViews({{0, 900, 0}});
    CreatureModelShadow& shadow = MakeShadow();
    world.UpdateShadow(shadow, creature);
    ASSERT_FALSE(Hidden(shadow));
    EXPECT_EQ(shadow.Colour().w, 1.0f);
    // 1 - 40 / 100: a zero alpha height does not switch off the shrinking.
    EXPECT_NEAR(Instance().transform.m[0][0], 0.6f, 1e-5f); // the scale height still counts

    desc.params.scaleHeight = 0.0f;
    CreatureModelShadow& unscaled = MakeShadow();
    // Giving the ground directly spares the probe for this update, so the test does not hang on
    // how deep one would reach.
    unscaled.SetGround({0, 0, 0}, {0, 0, 1});
    world.UpdateShadow(unscaled, creature);
    ASSERT_FALSE(Hidden(unscaled));
    EXPECT_EQ(unscaled.Colour().w, 1.0f);
    // The anchor is still 40 above the ground, but without a scale height the model keeps its full
    // size.
    EXPECT_NEAR(Instance().transform.m[0][0], 1.0f, 1e-5f);
}

TEST_F(ModelShadowTest, GroundStandingUpRightIsAlignedWithoutADivisionByZero)
{
    // Allows a normal whose z is 0; under the fixture's 45 degrees the shadow would be hidden and
    // its alignment never worked out.
    desc.params.maxSlopeDegrees = 90.0f;
    world.ground.normal = {1, 0, 0};
    CreatureModelShadow& shadow = MakeShadow();
    world.UpdateShadow(shadow, creature);
    ASSERT_FALSE(Hidden(shadow));
    vyk::Matrix placed = Instance().transform.Expanded();
    Vec3 up;
    // The model's own up direction must land on the ground's normal, here lying along x.
    placed.RotateVector({0, 0, 1}, &up);
    EXPECT_EQ(up, (Vec3{1, 0, 0}));
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
            EXPECT_TRUE(std::isfinite(placed.m[r][k])) << r << "," << k;
}

TEST_F(ModelShadowTest, DrawnWhenShownAndOutlinedUnderTheDebugFlag)
{
    CreatureModelShadow& shadow = MakeShadow();
    world.UpdateShadow(shadow, creature);
    // The flags are global, so this one is cleared right after the draw to keep it out of later
    // tests.
    DebugFlags::Set(kDebugCommon, CommonDebugFlag::DebugCreatureShadows);
    shadow.OnCreatureDrawn(creature);
    DebugFlags::Clear(kDebugCommon, CommonDebugFlag::DebugCreatureShadows);
    EXPECT_EQ(Instance().draws, 1);
    // A blue marker of two arms, then the 100-unit square half a unit above the ground.
    auto lines = world.device.CallsOf(vyk::RenderOp::DrawLine);
    ASSERT_EQ(lines.Count(), 6);
    // Half of the 100 units to each side of the anchor. The view and the anchor give a scale of 1,
    // so the size is unchanged.
    const Vec3 corners[4] = {{-50, -50, 0.5f}, {-50, 50, 0.5f}, {50, 50, 0.5f}, {50, -50, 0.5f}};
    for (int32_t i = 0; i < 4; ++i) {
        const vyk::RenderCall& line = *lines[2 + i];
        // The call's arguments lie in one flat row: the start point from 0, the end point from 3
        // and the colour from 6. Taking the next corner modulo 4 closes the square.
        EXPECT_EQ(line.PointAt(0), corners[i]);
        EXPECT_EQ(line.PointAt(3), corners[(i + 1) % 4]);
        EXPECT_EQ(line.ColorAt(6), (Vec4{0, 0, 1, 1}));
    }

    world.device.ClearCalls();
    creature.lastDrawnFrame = 0;
    world.UpdateShadow(shadow, creature);
    shadow.OnCreatureDrawn(creature);
    EXPECT_EQ(Instance().draws, 1) << "hidden shadows are not drawn";
    EXPECT_EQ(world.device.CallsOf(vyk::RenderOp::DrawLine).Count(), 0);
}

TEST_F(ModelShadowTest, DisabledShadowsChangeNothing)
{
    CreatureModelShadow& shadow = MakeShadow();
    // Would hide the shadow in a normal update, so a shadow still shown proves that the update was
    // skipped.
    creature.lastDrawnFrame = 0;
    DebugFlags::Set(kDebugCommon, CommonDebugFlag::DisableCreatureShadows);
    world.UpdateShadow(shadow, creature);
    DebugFlags::Clear(kDebugCommon, CommonDebugFlag::DisableCreatureShadows);
    EXPECT_FALSE(Hidden(shadow));
}

TEST(CreatureShadowVolumeTest, SelectorFollowsDistanceAndDetailLevel)
{
    struct Case {
        float nearestSq;
        int32_t detail;
        float selector;
    } cases[] = {
        {1000.0f * 1000.0f, 1, CreatureShadowVolume::kNearSelector},
        {1440.0f * 1440.0f, 1, CreatureShadowVolume::kNearSelector},
        {1500.0f * 1500.0f, 1, CreatureShadowVolume::kFarSelector},
        {1000.0f * 1000.0f, 3, CreatureShadowVolume::kFarSelector},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CreatureShadowVolume::SelectorFor(c.nearestSq, 1440.0f, c.detail), c.selector) << c.nearestSq;
}

class ShadowVolumeTest : public ::testing::Test {
protected:
    ShadowVolumeTest()
    {
        // The creature merely points at the instance, which is a member of the fixture, so tests
        // can look at it directly.
        creature.modelInst = &instance;
        creature.position = {0, 0, 0};
        creature.transform.SetTranslation({1, 2, 3});
    }

    fxtest::FxWorld world;
    FakeCreature creature;
    FakeModelInst instance{new vyk::RenderModelData};
};

TEST_F(ShadowVolumeTest, UpdateKeepsTheVolumeUpToTheVolumeDistanceAndCastsItFromTheLight)
{
    world.SetViews({{2160, 0, 0}});
    vyk::UpdateCreatureShadowVolume(creature, {0, 0, 0}, nullptr);
    // The cast gives null for any other kind of shadow as well as for none.
    auto* volume = dynamic_cast<CreatureShadowVolume*>(creature.shadow.get());
    ASSERT_NE(volume, nullptr) << "a view exactly at the volume distance keeps it";
    // With no light passed in, a fixed point is used. Its distance from the creature is the root
    // of 200 squared plus 800 squared, that is of 680000, and the length scale is 960 over that,
    // about 1.16.
    EXPECT_EQ(volume->LightPoint(), (Vec3{0, 200, 800}));
    EXPECT_FLOAT_EQ(volume->LengthScale(), 960.0f / std::sqrt(680000.0f));

    // The light the scene found above the creature among its cells' lights.
    const Vec3 light{0, 0, 480};
    vyk::UpdateCreatureShadowVolume(creature, {0, 0, 0}, &light);
    // Fetched anew, since the update may have put another shadow object in place of the first.
    volume = dynamic_cast<CreatureShadowVolume*>(creature.shadow.get());
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->LightPoint(), (Vec3{0, 0, 480}));
    // 960 / 480: the nearer the light, the larger the scale.
    EXPECT_FLOAT_EQ(volume->LengthScale(), 2.0f);

    // One unit beyond the distance that was still kept above; the shadow is then removed from the
    // creature and not just hidden.
    world.SetViews({{2161, 0, 0}});
    vyk::UpdateCreatureShadowVolume(creature, {0, 0, 0}, nullptr);
    EXPECT_EQ(creature.shadow, nullptr);
}

TEST_F(ShadowVolumeTest, DrawsWithTheChosenLevelOfDetailOrTheCreaturesOwnData)
{
    creature.shadow.reset(new CreatureShadowVolume({0, 0, 500}, 1.5f));
    world.SetViews({{100, 0, 0}});
    creature.shadow->OnCreatureDrawn(creature);
    ASSERT_EQ(world.device.volumeDraws.size(), 1u);
    // A reference into the device's list, read to the end before the second draw adds to that
    // list.
    const auto& own = world.device.volumeDraws[0];
    EXPECT_EQ(own.data, instance.GetRenderData().Get());
    // The creature's own data is drawn with the creature's transform; a level of detail, as below,
    // is drawn with none.
    EXPECT_EQ(own.transform, &creature.transform);
    EXPECT_EQ(own.lightPoint, (Vec3{0, 0, 500}));
    EXPECT_EQ(own.lengthScale, 1.5f);
    EXPECT_EQ(instance.selectors.back(), CreatureShadowVolume::kNearSelector);

    vyk::RefCountPtr<vyk::RenderModelData> lod = new vyk::RenderModelData;
    // Two levels with the second one selected, so drawing the first by mistake would show in the
    // data pointer.
    instance.lods = {new vyk::RenderModelData, lod};
    instance.selectedLod = 1;
    world.SetViews({{1500, 0, 0}});
    creature.shadow->OnCreatureDrawn(creature);
    ASSERT_EQ(world.device.volumeDraws.size(), 2u);
    EXPECT_EQ(world.device.volumeDraws[1].data, lod.Get());
    EXPECT_EQ(world.device.volumeDraws[1].transform, nullptr);
    EXPECT_EQ(instance.selectors.back(), CreatureShadowVolume::kFarSelector);
}

TEST_F(ShadowVolumeTest, AHighDetailLevelAlwaysTakesTheFarSelector)
{
    // Nothing takes this object as an argument: it works by being alive, and its scope ends with
    // the test.
    struct DetailedGame : TestGameHook {
        int32_t DetailLevel() const override { return 3; }
    } game;
    creature.shadow.reset(new CreatureShadowVolume({0, 0, 500}, 1.0f));
    // At this distance the selector would be the near one if the detail level did not override it.
    world.SetViews({{100, 0, 0}});
    creature.shadow->OnCreatureDrawn(creature);
    EXPECT_EQ(instance.selectors.back(), CreatureShadowVolume::kFarSelector);
}

// Render data of count separate triangles.
vyk::RefCountPtr<vyk::RenderModelData> Triangles(int count)
{
    // No two triangles share an index, so 16 triangles make 48 indices, 0 to 47. Indices are 16
    // bits wide, which limits count to 21845.
    vyk::PrimGroup group;
    for (int i = 0; i < 3 * count; ++i)
        group.indices.Add(static_cast<uint16_t>(i));
    group.NTris = static_cast<uint16_t>(count);
    auto* prims = new vyk::RME_primgroups;
    prims->records.Add(group);
    vyk::RefCountPtr<vyk::RenderModelData> data = new vyk::RenderModelData;
    data->SetElementMarked(vyk::RenderModelElementIndex::prims, prims);
    return data;
}

bool HasEdges(const vyk::RefCountPtr<vyk::RenderModelData>& data)
{
    return data->GetElement(vyk::RenderModelElementIndex::triedges) != nullptr;
}

TEST_F(ShadowVolumeTest, UpdateGivesEveryLevelOfDetailOrElseTheInstancesDataItsEdges)
{
    world.SetViews({{100, 0, 0}});
    // Has enough triangles for edges of its own, so the check further down that it gets none can
    // be put down to the levels of detail.
    instance.SetRenderData(Triangles(16).Get());
    // One level at the least count of 16, one below it and one above. The small one sits in the
    // middle to show that skipping it does not end the walk.
    instance.lods = {Triangles(16), Triangles(12), Triangles(20)};
    vyk::UpdateCreatureShadowVolume(creature, {0, 0, 0}, nullptr);
    EXPECT_TRUE(HasEdges(instance.lods[0]));
    EXPECT_FALSE(HasEdges(instance.lods[1])) << "fewer than 16 triangles";
    EXPECT_TRUE(HasEdges(instance.lods[2]));
    EXPECT_FALSE(HasEdges(instance.GetRenderData()));

    // Without levels of detail the same call turns to the instance's own data, which had been left
    // alone so far.
    instance.lods.clear();
    vyk::UpdateCreatureShadowVolume(creature, {0, 0, 0}, nullptr);
    EXPECT_TRUE(HasEdges(instance.GetRenderData()));
}

} // namespace
