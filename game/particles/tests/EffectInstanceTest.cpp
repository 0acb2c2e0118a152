/*
 * Tests what a playing effect does beyond stepping its particles: distance culling, placement in
 * the world's cells, bounds, lighting, floors, attractors and the entity it follows. A typical
 * case enables attributes on a fresh type, makes or plays an effect from it, advances frames, and
 * reads the results from the effect's state record and its instance. Make leaves the effect
 * unstarted, so a handle or vertex list can be filled in first, while Play returns it already
 * running. The render device, the simulation scheduler and the cells outlive a single effect, so
 * cases that change them put them back.
 */
#include "game/particles/tests/GameEffectFixture.h"
#include "vykRender/fx/CreatureLevel.h"
#include "vykRender/fx/CreatureSimLod.h"
#include "vykScene/world/Light.h"
#include "vykScene/world/Space.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using namespace gamefxtest;
using vyk::Box;

// An axis-aligned cube with the given half edge: centre 100 on x and half 10 span x from 90 to
// 110.
Box Around(const Vec3& centre, float half)
{
    return Box{centre - Vec3{half, half, half}, centre + Vec3{half, half, half}};
}

// Compares cell pointers, not names, so two cells with the same bounds are still told apart. A
// drawable in no cell gives false.
bool InCell(const vyk::Drawable& drawable, const vyk::Cell* cell)
{
    for (const vyk::PlacementCell* placed : drawable.Cells()) {
        if (placed == cell)
            return true;
    }
    return false;
}

class EffectInstanceTest : public GameEffectTest {};

// One view against one cull setting. The drawn flag is what PrepareDraw must return.
struct CullCase {
    float cullDistance;
    bool neverCull;
    Vec3 view;
    bool withDevice;
    bool drawn;
};

// The volume's offset of 5 up cancels the effect's place at z -5, so the bounding centre is the
// world origin and view.x is the distance to it. With a limit of 30, a view at 40 culls and one at
// 20 draws. Neither neverCull nor a missing device lets the distance cull anything.
TEST_F(EffectInstanceTest, DistanceCullingByTheBoundingCentre)
{
    const CullCase cases[] = {
        {30.0f, false, {40, 0, 0}, true, false},
        {30.0f, false, {20, 0, 0}, true, true},
        {30.0f, true, {40, 0, 0}, true, true},
        {30.0f, false, {40, 0, 0}, false, true},
        // 0 takes the game's published distance, which is 0 (no culling) without a level.
        {0.0f, false, {1.0e6f, 0, 0}, true, true},
    };
    for (const CullCase& c : cases) {
        RefCountPtr<ParticleType> type = NewType();
        PEAttrLOD& lod = Enable<PEAttrLOD>(*type);
        lod.cullDistance = c.cullDistance;
        lod.neverCull = c.neverCull;
        Enable<PEAttrBoundingVolume>(*type).offset = {0, 0, 5};
        RefCountPtr<GameParticleEffect> effect = Play(*type, At({0, 0, -5}));
        device.view = c.view;
        // The null instance stands for running without a renderer. There is then no view to
        // measure from, and the effect must count as drawn.
        vyk::RenderDevice::SetInstance(c.withDevice ? &device : nullptr);
        EXPECT_EQ(Instance(*effect).PrepareDraw(), c.drawn)
            << "cull " << c.cullDistance << " never " << c.neverCull << " view " << c.view.x;
        // Put back before the next case, which writes its view into this device and expects it to
        // be the current one.
        vyk::RenderDevice::SetInstance(&device);
        effect->Stop();
    }
}

// The type enables no LOD attribute, so the limit comes from the scheduler: a simulation distance
// of 30 is kept on the instance as its square, 900. A view at 40 gives 1600 and is culled.
TEST_F(EffectInstanceTest, ACullDistanceOfNoneTakesTheDistanceTheSchedulerPublishes)
{
    vyk::CreatureLevel level;
    level.simulationDistance = 30.0f;
    vyk::CreatureSimLod::Instance()->SetLevel(&level);
    // The distance is published by the update, so this has to run before the effect is played and
    // takes its limit.
    vyk::CreatureSimLod::Instance()->Update(0.1f);
    RefCountPtr<ParticleType> type = NewType();
    RefCountPtr<GameParticleEffect> effect = Play(*type);
    EXPECT_EQ(Instance(*effect).cullDistSq, 900.0f);
    device.view = {40, 0, 0};
    EXPECT_FALSE(Instance(*effect).PrepareDraw());
    effect->Stop();
    // The level is a local variable, so the scheduler must let go of it before this function
    // returns.
    vyk::CreatureSimLod::Instance()->SetLevel(nullptr);
}

// The key passed to Draw is stored in excludeKey only if the effect passes culling. At distance
// 100 against a limit of 30 key 7 is dropped, and at distance 10 key 8 is kept.
TEST_F(EffectInstanceTest, TheDrawableKeepsTheKeyOnlyWhenTheEffectWasDrawn)
{
    RefCountPtr<ParticleType> type = NewType();
    Enable<PEAttrLOD>(*type).cullDistance = 30.0f;
    RefCountPtr<GameParticleEffect> effect = Play(*type);
    EffectDrawable& drawable = Instance(*effect).drawable;
    // The drawable points back at its effect and reads the effect's own transform in place, so a
    // moved effect needs no copy to keep its bounds right.
    EXPECT_EQ(drawable.effect, effect.Get());
    EXPECT_EQ(drawable.boundsTransform, &effect->impl->transform);
    device.view = {100, 0, 0};
    drawable.Draw(7);
    EXPECT_NE(drawable.excludeKey, 7) << "culled";
    device.view = {10, 0, 0};
    drawable.Draw(8);
    EXPECT_EQ(drawable.excludeKey, 8);
    effect->Stop();
}

// The stop time is a point on the effect's own clock, not a delay counted from Start. With the
// clock at 5 and a stop time of 2, the stop is overdue and happens in the first frame. Counted
// from the start it would fall at 7, which a frame of 0.1 s does not reach.
TEST_F(EffectInstanceTest, StopAtTimeFallsDueAtItsTimeItselfNotAfterTheStart)
{
    for (const bool emitOnly : {false, true}) {
        RefCountPtr<ParticleType> type = NewType();
        PEAttrStopAtTime& stop = Enable<PEAttrStopAtTime>(*type);
        stop.stopTime = 2.0f;
        stop.stopEmitOnly = emitOnly;
        RefCountPtr<GameParticleEffect> effect = Make(*type);
        effect->impl->effectTime = 5.0f;
        effect->Start();
        Frames(1, 0.1f);
        // The two kinds of stop clear different flags. An emit-only stop leaves the effect playing
        // but not emitting, while a full stop ends playing and leaves the emitting flag set.
        EXPECT_EQ(effect->IsPlaying(), emitOnly);
        EXPECT_EQ(effect->IsEmitting(), !emitOnly);
        effect->Stop();
    }
}

// A drawable is either in the cells its sphere touches or on the space's own list, not on both.
// The sphere of radius 1 at the origin lies within the cube of half 10, and the one at x 500
// touches no cell and falls to the common space.
TEST_F(EffectInstanceTest, StartPlacesTheDrawableInTheCellsOrOnTheSpacesList)
{
    vyk::Cell* home = AddCell("home", Around({0, 0, 0}, 10));
    RefCountPtr<ParticleType> type = NewType();
    Enable<PEAttrBoundingVolume>(*type).radius = 1.0f;
    RefCountPtr<GameParticleEffect> inside = Play(*type);
    EXPECT_TRUE(InCell(Instance(*inside).drawable, home));
    EXPECT_EQ(Instance(*inside).drawable.OutOfCellOwner(), nullptr);
    RefCountPtr<GameParticleEffect> outside = Play(*type, At({500, 0, 0}));
    EXPECT_TRUE(Instance(*outside).drawable.Cells().IsEmpty());
    EXPECT_EQ(Instance(*outside).drawable.OutOfCellOwner(), CommonSpaceManager::Common());
    inside->Stop();
    outside->Stop();
}

// Moving an effect does not change its cells at once: the step that notices the move queues an
// update, and that update runs in the next frame. Reference counts show whether one is pending,
// since the queued update holds a reference of its own.
TEST_F(EffectInstanceTest, AMovedEffectQueuesOneCellUpdateAStepAndAStillOneNone)
{
    vyk::Cell* home = AddCell("home", Around({0, 0, 0}, 10));
    vyk::Cell* away = AddCell("away", Around({100, 0, 0}, 10));
    RefCountPtr<ParticleType> type = NewType();
    Enable<PEAttrBoundingVolume>(*type).radius = 1.0f;
    RefCountPtr<GameParticleEffect> still = Play(*type);
    RefCountPtr<GameParticleEffect> moved = Play(*type);
    for (int32_t frame = 1; frame <= 3; ++frame) {
        moved->SetTransform(At({float(frame), 0, 0}));
        // Three steps; only the first finds the effect moved.
        Frames(1, 0.5f);
        // A count of 1 is this test's pointer alone, so nothing is queued for the effect that
        // stands still. The moved one stays at 2 in all three frames because last frame's update
        // has run and released its reference before the new one is counted.
        EXPECT_EQ(still->GetRefCount(), 1) << "frame " << frame;
        EXPECT_EQ(moved->GetRefCount(), 2) << "the queued update holds the effect, frame " << frame;
    }
    // Home spans x from -10 to 10 and away from 90 to 110, so this move leaves one cell and enters
    // the other with no overlap.
    moved->SetTransform(At({100, 0, 0}));
    Frames(1, 0.1f);
    EXPECT_TRUE(InCell(Instance(*moved).drawable, home)) << "the update runs at the next frame";
    Frames(1, 0.1f);
    EXPECT_TRUE(InCell(Instance(*moved).drawable, away));
    EXPECT_FALSE(InCell(Instance(*moved).drawable, home));
    EXPECT_EQ(Instance(*moved).lastPosition, (Vec3{100, 0, 0}));

    // The update places the sphere as it is when it runs.
    moved->SetTransform(At({0, 0, 0}));
    Frames(1, 0.1f);
    // Changed between queueing and running. An update that had stored the sphere when it was
    // queued would put the drawable back into home.
    moved->state->boundCentre = {1000, 0, 0};
    Frames(1, 0.1f);
    EXPECT_TRUE(Instance(*moved).drawable.Cells().IsEmpty());
    EXPECT_EQ(Instance(*moved).drawable.OutOfCellOwner(), CommonSpaceManager::Common());
    moved->SetTransform(At({50, 0, 0}));
    Frames(1, 0.1f);
    // A radius of 45 around x 50 reaches from 5 to 95, which overlaps home up to 10 and away from
    // 90. One drawable can therefore be in two cells, and it leaves the space's list on entering
    // them.
    moved->state->boundRadius = 45.0f;
    Frames(1, 0.1f);
    EXPECT_TRUE(InCell(Instance(*moved).drawable, home));
    EXPECT_TRUE(InCell(Instance(*moved).drawable, away));
    EXPECT_EQ(Instance(*moved).drawable.OutOfCellOwner(), nullptr);
    still->Stop();
    moved->Stop();
}

// A rebuild swaps the implementation while a cell update for the old one is still waiting. The
// update has to recognise this and leave the old drawable alone.
TEST_F(EffectInstanceTest, ACellUpdateOfAReplacedImplementationDoesNothing)
{
    AddCell("home", Around({0, 0, 0}, 10));
    RefCountPtr<ParticleType> type = NewType();
    RefCountPtr<GameParticleEffect> effect = Play(*type);
    effect->SetTransform(At({5, 0, 0}));
    Frames(1, 0.1f);
    // The frame before this queued the update, so the old implementation goes away with the update
    // still pending.
    effect->RebuildImpl(type.Get());
    // The checks below read through the new implementation, so a null one has to end the test
    // here.
    ASSERT_NE(effect->impl, nullptr);
    EXPECT_EQ(effect->state, &Instance(*effect).gameState) << "the effect takes the new record";
    // The queued update finds the old drawable gone (under ASan its memory is not handed out again).
    Frames(1, 0.1f);
    EXPECT_FALSE(effect->IsPlaying());
}

// With autoUpdate on, the radius follows the square root of the largest squared particle distance,
// but only upwards: 300 grows to 500 and stays there when the distance falls to 10. With it off
// the radius remains 300. The drawable's copy has to match the state's in both cases.
TEST_F(EffectInstanceTest, AnAutoUpdatedBoundOnlyGrows)
{
    for (const bool autoUpdate : {true, false}) {
        RefCountPtr<ParticleType> type = NewType();
        Enable<PEAttrBoundingVolume>(*type).autoUpdate = autoUpdate;
        RefCountPtr<GameParticleEffect> effect = Play(*type);
        Effect_111xxxxxxxxxxxxxxxx1xxxxx11xx& instance = Instance(*effect);
        EXPECT_EQ(effect->state->boundRadius, 300.0f);
        effect->state->maxDistSq = 500.0f * 500.0f;
        Frames(1, 0.1f);
        effect->state->maxDistSq = 10.0f * 10.0f;
        Frames(1, 0.1f);
        const float expected = autoUpdate ? 500.0f : 300.0f;
        EXPECT_EQ(effect->state->boundRadius, expected) << autoUpdate;
        EXPECT_EQ(instance.drawable.boundsRadius, expected) << autoUpdate;
        effect->Stop();
    }
}

// The self lighting's first three values scale the light that falls on the effect. The fourth is
// alpha and passes through unchanged.
struct LightCase {
    const char* label;
    float self[4];
    // Cells holding the one light, and the light's colour; 0 cells: the sphere touches none.
    int32_t cells;
    vyk::Vec4 colour;
    vyk::Vec4 ambient;
    vyk::Vec4 expected;
};

// The colour is self lighting times the sum of lights and ambient, clamped to 1. In the first case
// 2 * (1 + 0.3) = 2.6 becomes 1. In the second, red is 0.25 + 0.1 = 0.35: the shared light is
// added once, and the equal ambients of two cells average to 0.1 instead of adding up to 0.2.
TEST_F(EffectInstanceTest, ExternalLightingSumsTheLightsAndTheAverageAmbientOnce)
{
    const LightCase cases[] = {
        {"a white light of intensity 1, clamped", {2, 2, 2, 0.5f}, 1, {1, 1, 1, 1}, {0.3f, 0.3f, 0.3f, 1}, {1, 1, 1, 0.5f}},
        {"one light in two cells counts once", {1, 1, 1, 1}, 2, {0.25f, 0.5f, 0, 1}, {0.1f, 0, 0, 1}, {0.35f, 0.5f, 0, 1}},
        {"no cell: no ambient light", {1, 1, 1, 0.75f}, 0, {1, 1, 1, 1}, {0.3f, 0.3f, 0.3f, 1}, {0, 0, 0, 0.75f}},
    };
    for (const LightCase& c : cases) {
        SCOPED_TRACE(c.label);
        RefCountPtr<vyk::DirectedLight> light = new vyk::DirectedLight();
        light->SetLevel(1.0f);
        light->SetColor(c.colour);
        // Both cells cover the same cube and hold the same light object, so the sphere finds that
        // light twice.
        for (int32_t k = 0; k < c.cells; ++k) {
            vyk::Cell* cell = AddCell(k == 0 ? "lit" : "lit too", Around({0, 0, 0}, 10));
            cell->GetLightSet().Add(light.Get());
            cell->GetLightSet().SetAmbient(c.ambient);
        }
        RefCountPtr<ParticleType> type = NewType();
        PEAttrExternalLighting& lighting = Enable<PEAttrExternalLighting>(*type);
        for (int32_t k = 0; k < 4; ++k)
            lighting.selfLighting[k] = c.self[k];
        Enable<PEAttrBoundingVolume>(*type).radius = 1.0f;
        RefCountPtr<GameParticleEffect> effect = Make(*type);
        // Checked before Start, because the lighting of the cells replaces this value when the
        // effect starts.
        EXPECT_EQ(effect->state->lightColour.x, c.self[0]) << "the self lighting until the start";
        effect->Start();
        const vyk::Vec4& colour = effect->state->lightColour;
        EXPECT_NEAR(colour.x, c.expected.x, 1e-6f);
        EXPECT_NEAR(colour.y, c.expected.y, 1e-6f);
        EXPECT_NEAR(colour.z, c.expected.z, 1e-6f);
        EXPECT_NEAR(colour.w, c.expected.w, 1e-6f);
        effect->Stop();
        // Let go of the effect before its cells are taken down, so that no drawable outlives the
        // cells it was placed in.
        effect = nullptr;
        // The last case expects no cell at all, so the cells of the case before it must be gone.
        TearDownCells();
    }
}

// One probe for a floor. The expected value is the zFloor the effect starts with.
struct FloorCase {
    const char* label;
    bool floor;
    int32_t floorType;
    float expected;
};

// The probe starts at the effect's height of 50 and reaches 1000 down. If it meets nothing, its
// end becomes the floor, 50 - 1000 = -950. A surface of a kind the type did not ask for counts as
// nothing, so floor type 2 passes the terrain at 10 by.
TEST_F(EffectInstanceTest, AutoZFloorProbesDownForTheFloorItsTypeNames)
{
    const FloorCase cases[] = {
        {"nothing below within 1000 from 50", false, 3, -950.0f},
        {"terrain below", true, 3, 10.0f},
        {"terrain below, barriers asked for", true, 2, -950.0f},
    };
    for (const FloorCase& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.floor)
            AddFloor(10.0f, 100.0f);
        RefCountPtr<ParticleType> type = NewType();
        Enable<PEAttrZCollide>(*type);
        Enable<PEAttrAutoZFloor>(*type).floorType = c.floorType;
        RefCountPtr<GameParticleEffect> effect = Play(*type, At({0, 0, 50}));
        EXPECT_EQ(effect->state->zFloor, c.expected);
        effect->Stop();
    }
}

// Relative positions go through the effect's transform at reset. The quarter turn about z takes
// (1, 0, 0) to (0, 1, 0), and the translation makes that x 10, y 1. The relative floor takes only
// the height, 5 + 50 = 55. The second attractor is not relative and keeps its numbers.
TEST_F(EffectInstanceTest, InitMovesRelativeAttractorsAndFloorsWithTheEffect)
{
    Matrix turned;
    turned.SetEulerTranslation({0, 0, 1.5707964f}, {10, 0, 50});
    RefCountPtr<ParticleType> type = NewType();
    PEAttrAttractor& first = Enable<PEAttrAttractor>(*type);
    first.relative = true;
    first.position = {1, 0, 0};
    first.radius = 3.0f;
    PEAttrAttractor2& second = Enable<PEAttrAttractor2>(*type);
    second.position = {7, 8, 9};
    PEAttrZCollide& floor = Enable<PEAttrZCollide>(*type);
    floor.zFloor = 5.0f;
    floor.relative = true;
    PEAttrEmitInterval& interval = Enable<PEAttrEmitInterval>(*type);
    interval.interval[0] = 0.5f;
    interval.interval[1] = 0.75f;
    interval.count = 4;
    RefCountPtr<GameParticleEffect> effect = Make(*type, turned);
    // Reset alone has to fill these values in, without the effect being started.
    effect->impl->Reset();
    const GameEffectState& s = *effect->state;
    EXPECT_NEAR(s.attractorPos.x, 10.0f, 1e-5f);
    EXPECT_NEAR(s.attractorPos.y, 1.0f, 1e-5f);
    EXPECT_EQ(s.attractorRadius, 3.0f);
    EXPECT_EQ(s.attractor2Pos, (Vec3{7, 8, 9}));
    EXPECT_EQ(s.zFloor, 55.0f);
    EXPECT_EQ(s.intervalMin, 0.5f);
    EXPECT_EQ(s.intervalMax, 0.75f);
    EXPECT_EQ(s.intervalCount, 4);

    // An effect whose particles move with it keeps its floor and attractors in its own frame.
    type->effectRelative = true;
    RefCountPtr<GameParticleEffect> relative = Make(*type, turned);
    relative->impl->Reset();
    EXPECT_EQ(relative->state->zFloor, 5.0f);
    EXPECT_EQ(relative->state->attractorPos, (Vec3{1, 0, 0}));
}

// Start reads the tracked bone: its position (3, 4, 5) plus the offset (0, 0, 1) gives (3, 4, 6).
// It also enters the effect in the entity's list, and Stop removes it.
TEST_F(EffectInstanceTest, StartAttachesToTheTrackedEntityAndPlacesTheEffectOnItsBone)
{
    BoneEntity creature;
    creature.bones[2] = At({3, 4, 5});
    RefCountPtr<ParticleType> type = NewType();
    Enable<PEAttrTrackCreature>(*type).bone = 2;
    RefCountPtr<GameParticleEffect> effect = Make(*type);
    // The handle and offset are set between Make and Start, since Start is what attaches the
    // effect and places it.
    effect->state->trackHandle = creature.GetHandle();
    effect->state->trackOffset = {0, 0, 1};
    effect->Start();
    EXPECT_EQ(TranslationOf(effect->impl->transform), (Vec3{3, 4, 6}));
    ASSERT_NE(creature.AttachedEffects(), nullptr);
    EXPECT_EQ(creature.AttachedEffects()->Front(), effect.Get());
    effect->Stop();
    // The entity drops the list itself when its last effect leaves, so a null pointer means that
    // none is attached.
    EXPECT_EQ(creature.AttachedEffects(), nullptr);
    effect->Reset();
    EXPECT_FALSE(effect->state->trackHandle) << "a reset forgets the creature";
    // The bone comes from the type, so a reset brings it back, whereas the handle was set on this
    // one effect.
    EXPECT_EQ(effect->state->trackBone, 2);
}

// Vertex positions are used as given, so the effect's place at x 100 does not show in the births.
// Normals serve as velocities by index. Only vertex 0 has one, and vertices 1 and 2 fall back to
// (0, 0, 1).
TEST_F(EffectInstanceTest, VerticesAreEmittedUntransformedAndUncountedWithUpForAMissingNormal)
{
    RefCountPtr<ParticleType> type = NewType();
    Enable<PEAttrEmitVertex>(*type);
    RefCountPtr<GameParticleEffect> effect = Make(*type, At({100, 0, 0}));
    effect->state->vertexPositions.Add({1, 0, 0});
    effect->state->vertexPositions.Add({2, 0, 0});
    effect->state->vertexPositions.Add({3, 0, 0});
    effect->state->vertexNormals.Add({1, 0, 0});
    effect->Start();
    ASSERT_EQ(births.size(), 3u);
    EXPECT_EQ(births[0].position, (Vec3{1, 0, 0}));
    EXPECT_EQ(births[0].velocity, (Vec3{1, 0, 0}));
    EXPECT_EQ(births[2].position, (Vec3{3, 0, 0}));
    EXPECT_EQ(births[2].velocity, (Vec3{0, 0, 1}));
    EXPECT_EQ(births[1].velocity, (Vec3{0, 0, 1}));
    // Three particles were born and the counter still reads 0, so vertex births do not use up an
    // effect's emission count.
    EXPECT_EQ(effect->impl->emissionCount, 0);
    effect->Stop();
}

// A speed of 0 turns the frame of 0.1 s into a step of no time. Distance over time has no value
// there, so the effect has to jump to the bone with a tracking velocity of zero.
TEST_F(EffectInstanceTest, TrackingInAStepOfNoTimePlacesTheEffectOnTheBoneAtOnce)
{
    BoneEntity creature;
    RefCountPtr<ParticleType> type = NewType();
    type->speed = 0.0f;
    Enable<PEAttrTrackCreature>(*type).rotationRelative = false;
    RefCountPtr<GameParticleEffect> effect = Make(*type);
    effect->state->trackHandle = creature.GetHandle();
    effect->Start();
    creature.bones[0] = At({6, 0, 0});
    Frames(1, 0.1f);
    EXPECT_EQ(TranslationOf(effect->impl->transform), (Vec3{6, 0, 0}));
    EXPECT_EQ(effect->state->trackVelocity, (Vec3{0, 0, 0}));
    effect->Stop();
}

// The effect must remember which entity it attached to. Looking the entity up through the handle
// at stop time would fail here, since game code can change or clear the handle while the effect
// plays.
TEST_F(EffectInstanceTest, AnEffectLeavesTheEntityItAttachedToWhateverItsHandleSaysLater)
{
    BoneEntity first;
    BoneEntity second;
    RefCountPtr<ParticleType> type = NewType();
    Enable<PEAttrTrackCreature>(*type);

    // Stopped after game code pointed it at another entity.
    RefCountPtr<GameParticleEffect> effect = Make(*type);
    effect->state->trackHandle = first.GetHandle();
    effect->Start();
    effect->state->trackHandle = second.GetHandle();
    // Stopping through the handle would reach the second entity and leave the effect in the first
    // one's list.
    effect->Stop();
    EXPECT_EQ(first.AttachedEffects(), nullptr);

    // Released while playing, its handle cleared.
    effect->state->trackHandle = first.GetHandle();
    effect->Start();
    effect->state->trackHandle = nullptr;
    // Drops the last reference while the effect is still playing, so its destruction has to do the
    // detaching.
    effect = nullptr;
    EXPECT_EQ(first.AttachedEffects(), nullptr) << "no entity keeps a freed effect";

    // The entity went first.
    auto gone = std::make_unique<BoneEntity>();
    effect = Make(*type);
    effect->state->trackHandle = gone->GetHandle();
    effect->Start();
    // Destroys the entity while the effect is attached. The frame and the stop that follow must
    // both cope with a handle that leads nowhere.
    gone.reset();
    Frames(1, 0.1f);
    effect->Stop();
    EXPECT_FALSE(effect->IsPlaying());
}

// Counts the event records on the free list. A record in use is on the queue instead, so zero
// means either that all are queued or that the effect has none.
int32_t FreeEvents(const vyk::ParticleEffectImpl& impl)
{
    int32_t count = 0;
    for (const vyk::EffectEventNode* node = impl.eventQueue.free; node; node = node->next)
        ++count;
    return count;
}

// Event records are set aside when the effect is made, one for each attribute that schedules
// events: none for the plain type and three for the other. The plain effect also shows the state
// values that hold when no attribute sets them.
TEST_F(EffectInstanceTest, AnInstanceHoldsOneEventRecordPerEventAttributeAndStartsFromTheStateDefaults)
{
    RefCountPtr<ParticleType> plain = NewType();
    RefCountPtr<GameParticleEffect> effect = Make(*plain);
    EXPECT_EQ(FreeEvents(*effect->impl), 0);
    // The effect, its implementation and the instance must all refer to one state record. A second
    // copy would let game code write values that the simulation does not read.
    EXPECT_EQ(effect->state, &Instance(*effect).gameState);
    EXPECT_EQ(static_cast<GameParticleEffectImpl*>(effect->impl)->state, effect->state);
    const GameEffectState& s = *effect->state;
    EXPECT_EQ(s.intervalMin, 0.1f);
    EXPECT_EQ(s.intervalMax, 1.0f);
    EXPECT_EQ(s.intervalCount, 1);
    EXPECT_EQ(s.lightColour.w, 1.0f);
    EXPECT_EQ(s.trackMatrix.kind, Matrix::kIdentity);
    EXPECT_EQ(s.space, CommonSpaceManager::Common());
    EXPECT_EQ(s.boundRadius, 300.0f);
    // The square of the radius, 300 * 300, is kept beside it and has to agree from the beginning.
    EXPECT_EQ(Instance(*effect).boundRadiusSq, 90000.0f);

    RefCountPtr<ParticleType> scheduled = NewType();
    Enable<PEAttrStopAtTime>(*scheduled);
    Enable<PEAttrEmitSchedule>(*scheduled);
    Enable<PEAttrEmitInterval>(*scheduled);
    effect = Make(*scheduled);
    EXPECT_EQ(FreeEvents(*effect->impl), 3);
    effect->Start();
    EXPECT_EQ(FreeEvents(*effect->impl), 0) << "each attribute keeps one event queued";
    // Three more frames show that a handled event goes back on the queue and its record is not
    // left on the free list.
    Frames(3, 0.2f);
    EXPECT_EQ(FreeEvents(*effect->impl), 0);
    effect->Stop();
}

} // namespace

