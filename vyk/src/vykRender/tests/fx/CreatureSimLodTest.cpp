/*
 * Checks how much simulation time CreatureSimLod hands to each creature per Update. The step for
 * the frame lands in simStepDt, time held back stays in simAccum, and two skip bits mark a
 * creature that is left out. The tests write the sim fields, flags and views directly, call Update
 * with a chosen dt and read the fields back. Without sim LOD settings on the level, the simulation
 * distance and a reduced step rate decide; with them, the sized mode uses a stored view distance
 * and a timer for far creatures. InitCreature is tested apart, as the source of the near and far
 * distances.
 */
#include "vykRender/fx/CreatureSimLod.h"

#include "vykRender/tests/fx/FxFakes.h"
#include "vykSys/debug/CommonDebugFlags.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/math/Random.h"

#include <gtest/gtest.h>

#include <deque>
#include <initializer_list>

using fxtest::FakeCreature;
namespace CreatureFlag = vyk::CreatureFlag;
using vyk::CreatureSimLod;
namespace EntityFlag = vyk::EntityFlag;
using vyk::Vec3;

namespace {

constexpr float kNoView = CreatureSimLod::kNoViewDistanceSq;

class CreatureSimLodTest : public ::testing::Test {
protected:
    CreatureSimLodTest()
    {
        // A fixed seed makes the draws behind jitter frames and far timers repeat from run to run.
        random.Seed(7);
        simLod.SetLevel(&world.level);
    }

    // The level keeps a bare pointer to the creature, so creatures live in a deque, whose
    // emplace_back leaves earlier elements where they are. A creature drawn one frame ago counts
    // as seen; tests that want an unseen one move lastDrawnFrame further back.
    FakeCreature& AddCreature()
    {
        auto& creature = creatures.emplace_back();
        creature.lastDrawnFrame = FrameNumber - 1;
        world.level.liveCreatures.Add(&creature);
        return creature;
    }

    void UseSizedMode(float nearScale, float farScale)
    {
        world.level.hasSimLodSettings = true;
        world.level.simLodSettings = {1, nearScale, farScale};
    }

    void SetViews(std::initializer_list<Vec3> positions)
    {
        vyk::Array<Vec3> views(vyk::AllocKind::Debug);
        for (const Vec3& position : positions)
            views.Add(position);
        simLod.SetViewPositions(views);
    }

    // Reads the creature's bit as the answer and also expects the entity's bit to match. A far
    // creature taking its timed step has only the entity bit set, so that case must test the bits
    // one by one.
    static bool Skipped(FakeCreature& creature)
    {
        bool creatureSkip = creature.flags & CreatureFlag::SkipFrame;
        EXPECT_EQ(creatureSkip, (creature.entityFlags & EntityFlag::SkipFrame) != 0) << "the two skip bits agree";
        return creatureSkip;
    }

    fxtest::FxWorld world;
    std::deque<FakeCreature> creatures;
    vyk::Random random;
    // Declared after random because it is constructed from it, and members are initialised in
    // declaration order.
    CreatureSimLod simLod{random};
};

TEST_F(CreatureSimLodTest, NearestViewDistanceIsTheClosestActiveView)
{
    EXPECT_EQ(simLod.NearestViewDistanceSq({1, 2, 3}), kNoView);
    // The views lie 100, 50 (a 30-40-50 triangle) and 200 from the origin, so the nearest gives 50
    // squared, 2500.
    SetViews({{100, 0, 0}, {0, 30, 40}, {-200, 0, 0}});
    EXPECT_FLOAT_EQ(simLod.NearestViewDistanceSq({0, 0, 0}), 2500.0f);
    EXPECT_FLOAT_EQ(simLod.NearestViewDistance({0, 0, 0}), 50.0f);
    // The views registered last are the ones that count.
    SetViews({});
    EXPECT_EQ(simLod.NearestViewDistanceSq({0, 0, 0}), kNoView);
}

TEST_F(CreatureSimLodTest, DefaultModeCullsBeyondTheSimulationDistanceOnly)
{
    struct Case {
        float simulationDistance;
        bool hasView;
        bool alwaysSimulate;
        bool skipped;
    } cases[] = {
        {500.0f, false, false, true}, // no view: everything is beyond
        {500.0f, false, true, false},
        {0.0f, false, false, false},  // 0: unlimited
        {-3.0f, false, false, false},
        {500.0f, true, false, false},
    };
    for (const Case& c : cases) {
        FakeCreature& creature = AddCreature();
        // Time gathered beforehand shows that culling and AlwaysSimulate both drop it: the latter
        // steps 0.05, not 0.30.
        creature.sim.simAccum = 0.25f;
        world.level.simulationDistance = c.simulationDistance;
        if (c.hasView)
            SetViews({{100, 0, 0}});
        else
            SetViews({});
        creature.flags = c.alwaysSimulate ? uint32_t{CreatureFlag::AlwaysSimulate} : 0u;
        simLod.Update(0.05f);
        SCOPED_TRACE(c.simulationDistance);
        EXPECT_EQ(Skipped(creature), c.skipped);
        if (c.skipped) {
            EXPECT_EQ(creature.sim.simStepDt, 0.0f);
            EXPECT_EQ(creature.sim.simAccum, 0.0f);
        } else if (c.alwaysSimulate) {
            EXPECT_FLOAT_EQ(creature.sim.simStepDt, 0.05f);
            EXPECT_EQ(creature.sim.simAccum, 0.0f);
        }
        // Takes the creature off the live list so that the next case updates only its own; the
        // object itself stays in the deque.
        world.level.liveCreatures.Clear();
    }
}

TEST_F(CreatureSimLodTest, PublishesTheSquaredSimulationDistance)
{
    world.level.simulationDistance = 300.0f;
    simLod.Update(0.05f);
    EXPECT_FLOAT_EQ(simLod.SimulationDistanceSq(), 90000.0f);
    // A negative distance is published as 0, the unlimited value, and not as its square, 1.
    world.level.simulationDistance = -1.0f;
    simLod.Update(0.05f);
    EXPECT_EQ(simLod.SimulationDistanceSq(), 0.0f);
}

// A creature gets the full step only when it is both seen and near. One creature meets both
// conditions, one fails by not being drawn last frame, and one fails by distance: 2000 squared is
// 4e6, beyond its simNearSq of 1e6.
TEST_F(CreatureSimLodTest, ReducedStepTakesTheIntervalAndKeepsTheRest)
{
    SetViews({{0, 0, 0}});
    FakeCreature& seenNear = AddCreature();
    seenNear.sim.simNearSq = 1e6f;
    seenNear.sim.simAccum = 0.01f;
    FakeCreature& unseen = AddCreature();
    unseen.sim.simNearSq = 1e6f;
    unseen.lastDrawnFrame = FrameNumber - 2;
    FakeCreature& far = AddCreature();
    far.position = {2000, 0, 0};
    far.sim.simNearSq = 1e6f;

    simLod.Update(0.05f);
    EXPECT_FLOAT_EQ(seenNear.sim.simStepDt, 0.06f); // dt and what it had gathered
    EXPECT_EQ(seenNear.sim.simAccum, 0.0f);
    for (FakeCreature* reduced : {&unseen, &far}) {
        // The default interval is 1/60 s. The 0.05 s gathered is more than two intervals, so one
        // interval, 0.016667, is held back and the other 0.033333 is stepped.
        EXPECT_NEAR(reduced->sim.simStepDt, 0.033333f, 1e-6f);
        EXPECT_NEAR(reduced->sim.simAccum, 0.016667f, 1e-6f);
    }

    // Between one and two intervals gathered take exactly one; up to one interval waits.
    simLod.Update(0.01f);
    // 0.016667 kept plus 0.01 makes 0.026667, between one and two intervals: one is stepped and
    // 0.01 stays.
    EXPECT_NEAR(unseen.sim.simStepDt, 1.0f / 60.0f, 1e-6f);
    EXPECT_NEAR(unseen.sim.simAccum, 0.01f, 1e-6f);
    simLod.Update(0.005f);
    // 0.01 plus 0.005 is 0.015, still short of 0.016667, so there is no step and the time is kept
    // for later.
    EXPECT_EQ(unseen.sim.simStepDt, 0.0f);
    EXPECT_NEAR(unseen.sim.simAccum, 0.015f, 1e-6f);
}

TEST_F(CreatureSimLodTest, TheLevelKeeperRateSetsTheIntervalAndRateZeroMeansNoReduction)
{
    SetViews({{0, 0, 0}});
    FakeCreature& unseen = AddCreature();
    unseen.lastDrawnFrame = 0;
    world.level.hasLevelKeeperTune = true;
    world.level.levelKeeperTune.updateRateHz = 20.0f;
    simLod.Update(0.125f);
    // 20 Hz makes the interval 0.05 s. The 0.125 s gathered exceeds two of those, so 0.05 is held
    // back and 0.075 is stepped.
    EXPECT_NEAR(unseen.sim.simStepDt, 0.075f, 1e-6f);
    EXPECT_NEAR(unseen.sim.simAccum, 0.05f, 1e-6f);

    world.level.levelKeeperTune.updateRateHz = 0.0f;
    simLod.Update(0.125f);
    // With no interval to hold back, the 0.05 s left from the previous update goes out together
    // with the new 0.125 s.
    EXPECT_NEAR(unseen.sim.simStepDt, 0.175f, 1e-6f);
    EXPECT_EQ(unseen.sim.simAccum, 0.0f);
}

TEST_F(CreatureSimLodTest, AJitterFrameLengthensEachReducedStepByItsOwnRandomPercentage)
{
    SetViews({{0, 0, 0}});
    FakeCreature& unseen = AddCreature();
    unseen.lastDrawnFrame = 0;
    // The frame's draw answers 0 (jitter on), the creature's answers 5 (5% longer).
    random.table[random.j] = 0;
    random.table[random.i] = 0;
    // The second draw reads one place lower at both indices. The forced answers therefore fit only
    // if Update draws once for the frame first and then once for the creature.
    random.table[random.j - 1] = 5;
    random.table[random.i - 1] = 0;
    simLod.Update(0.05f);
    // 5% more than 1/60 s is 0.0175 s, and that longer interval is what is held back from the 0.05
    // s.
    EXPECT_NEAR(unseen.sim.simStepDt, 0.05f - 0.0175f, 1e-6f);
    EXPECT_NEAR(unseen.sim.simAccum, 0.0175f, 1e-6f);
}

TEST_F(CreatureSimLodTest, DisableSimulationCullStepsEveryCreatureWithDt)
{
    RegisterCommonDebugFlags(nullptr);
    DebugFlags::Set(kDebugCommon, CommonDebugFlag::DisableSimulationCull);
    world.level.simulationDistance = 10.0f; // and no view: all would be culled
    FakeCreature& creature = AddCreature();
    // Both skip bits start set, so the test also shows that Update clears them and does not merely
    // leave them alone.
    creature.flags = CreatureFlag::SkipFrame;
    creature.entityFlags = EntityFlag::SkipFrame;
    creature.sim.simAccum = 1.0f;
    simLod.Update(0.05f);
    // The flag is set through static calls and outlives this fixture, so it is cleared before
    // other tests can run with culling off.
    DebugFlags::Clear(kDebugCommon, CommonDebugFlag::DisableSimulationCull);
    EXPECT_FALSE(Skipped(creature));
    // The 1.0 s gathered earlier is dropped, not added: the step is 0.05 and not 1.05.
    EXPECT_FLOAT_EQ(creature.sim.simStepDt, 0.05f);
    EXPECT_EQ(creature.sim.simAccum, 0.0f);
}

// In this mode InitCreature sets only the near distance. The 77 in simFarSq is a marker that must
// survive, and the requested size of 500 must leave simSize at 0. A radius of 10 gives 10 x 40 =
// 400, squared 160000; a keeper minimum of 500 wins over 400 and gives 250000, while a minimum of
// 5 changes nothing. A negative radius falls back to the same 1,000,000 as a creature outside the
// common space.
TEST_F(CreatureSimLodTest, InitCreatureInDefaultMode)
{
    struct Case {
        bool commonSpace;
        float radius;
        bool hasKeeper;
        float minNear;
        float nearSq;
    } cases[] = {
        {false, 10.0f, true, 5.0f, 1e12f},     // outside the common space: 1,000,000
        {true, 10.0f, true, 5.0f, 160000.0f},  // radius x 40
        {true, 10.0f, true, 500.0f, 250000.0f}, // raised to the keeper's minimum
        {true, -1.0f, true, 5.0f, 1e12f},
        {true, 10.0f, false, 0.0f, kNoView},   // no keeper: unlimited
    };
    for (const Case& c : cases) {
        FakeCreature creature;
        creature.inCommonSpace = c.commonSpace;
        creature.boundsRadius = c.radius;
        creature.sim.simFarSq = 77.0f;
        world.level.hasLevelKeeperTune = c.hasKeeper;
        world.level.levelKeeperTune.minNearDistance = c.minNear;
        simLod.InitCreature(creature, 500.0f);
        EXPECT_FLOAT_EQ(creature.sim.simNearSq, c.nearSq) << c.radius << " " << c.minNear;
        EXPECT_EQ(creature.sim.simFarSq, 77.0f);
        EXPECT_EQ(creature.sim.simSize, 0.0f);
    }
}

TEST_F(CreatureSimLodTest, InitCreatureInSizedMode)
{
    UseSizedMode(20.0f, 10.0f);
    FakeCreature creature;
    creature.boundsRadius = 10.0f;
    simLod.InitCreature(creature, 1.0f);
    // A request for 1 is raised to 24. The distances run inversely to the scales: 20 gives 960 for
    // near, and half of that, 10, gives 1920 for far.
    EXPECT_EQ(creature.sim.simSize, 24.0f);
    EXPECT_FLOAT_EQ(creature.sim.simNearSq, 960.0f * 960.0f);
    EXPECT_FLOAT_EQ(creature.sim.simFarSq, 1920.0f * 1920.0f);

    // The size never comes down, whatever is asked.
    simLod.InitCreature(creature, 50.0f);
    simLod.InitCreature(creature, 1.0f);
    EXPECT_EQ(creature.sim.simSize, 50.0f);

    // Small scales give large distances; the floors hold for large ones.
    UseSizedMode(2000.0f, 4000.0f);
    // The creature still has size 50 from the calls above, yet these scales bring the distances
    // down to their floors, 100 for near and 200 for far.
    simLod.InitCreature(creature, 1.0f);
    EXPECT_FLOAT_EQ(creature.sim.simNearSq, 100.0f * 100.0f);
    EXPECT_FLOAT_EQ(creature.sim.simFarSq, 200.0f * 200.0f);

    // Outside the common space this mode lifts both limits, where the default mode uses 1,000,000
    // for the near one.
    creature.inCommonSpace = false;
    simLod.InitCreature(creature, 1.0f);
    EXPECT_EQ(creature.sim.simNearSq, kNoView);
    EXPECT_EQ(creature.sim.simFarSq, kNoView);
}

TEST_F(CreatureSimLodTest, ASizedModeScaleOfZeroMeansNoLimitInsteadOfADivisionByZero)
{
    // The two scales are handled apart: a zero near scale lifts only the near limit and the far
    // distance is still worked out from its own scale. The second half swaps the roles.
    UseSizedMode(0.0f, 10.0f);
    FakeCreature creature;
    simLod.InitCreature(creature, 1.0f);
    EXPECT_EQ(creature.sim.simNearSq, kNoView);
    EXPECT_FLOAT_EQ(creature.sim.simFarSq, 1920.0f * 1920.0f);
    UseSizedMode(20.0f, 0.0f);
    simLod.InitCreature(creature, 1.0f);
    EXPECT_EQ(creature.sim.simFarSq, kNoView);
}

TEST_F(CreatureSimLodTest, SizedModeMeasuresViewDistancesEverySixthCall)
{
    UseSizedMode(20.0f, 10.0f);
    SetViews({{5000, 0, 0}});
    FakeCreature& creature = AddCreature();
    creature.sim.simFarSq = 1000.0f;
    creature.sim.simViewDistSq = 0.0f;
    // The first five calls must leave the preset 0 alone; the sixth measures 5000 squared, 25e6.
    // Between measurements Update works from the stored value.
    for (int call = 1; call <= 5; ++call) {
        simLod.Update(0.05f);
        EXPECT_EQ(creature.sim.simViewDistSq, 0.0f) << call;
    }
    simLod.Update(0.05f);
    EXPECT_FLOAT_EQ(creature.sim.simViewDistSq, 25e6f);
}

TEST_F(CreatureSimLodTest, SizedModeStepsAFarCreatureOnItsTimer)
{
    UseSizedMode(20.0f, 10.0f);
    FakeCreature& creature = AddCreature();
    creature.sim.simFarSq = 100.0f;
    // Written by hand, since no view is set. The test makes five updates in all, one short of the
    // call that would measure the distance again and overwrite this.
    creature.sim.simViewDistSq = 1e6f;
    creature.sim.simFarTimer = 0.1f;
    creature.sim.simAccum = 0.5f;

    simLod.Update(0.05f);
    // 0.05 s of the 0.1 s timer is left, so the creature waits, and without KeepTimeWhileFar the
    // 0.5 s gathered is thrown away.
    EXPECT_TRUE(Skipped(creature));
    EXPECT_EQ(creature.sim.simStepDt, 0.0f);
    EXPECT_EQ(creature.sim.simAccum, 0.0f);

    // The timer runs out: one step of 0.01 s, not re-placed in cells, and a new timer of 2.4 to 3.57 s.
    simLod.Update(0.06f);
    EXPECT_EQ(creature.flags & CreatureFlag::SkipFrame, 0u);
    EXPECT_NE(creature.entityFlags & EntityFlag::SkipFrame, 0u);
    EXPECT_FLOAT_EQ(creature.sim.simStepDt, 0.01f);
    EXPECT_GE(creature.sim.simFarTimer, 2.4f - 1e-5f);
    EXPECT_LE(creature.sim.simFarTimer, 3.57f + 1e-5f);

    // Keeping time, the waiting frames add up and are handed over at the next step.
    creature.flags |= CreatureFlag::KeepTimeWhileFar;
    creature.sim.simFarTimer = 0.1f;
    simLod.Update(0.05f);
    simLod.Update(0.04f);
    EXPECT_TRUE(Skipped(creature));
    EXPECT_FLOAT_EQ(creature.sim.simAccum, 0.09f);
    simLod.Update(0.05f);
    // The step is the 0.05 and 0.04 of the two waiting frames. The dt of the frame in which the
    // timer runs out is not part of it, or it would be 0.14.
    EXPECT_FLOAT_EQ(creature.sim.simStepDt, 0.09f);
    EXPECT_EQ(creature.sim.simAccum, 0.0f);
}

TEST_F(CreatureSimLodTest, SizedModeGivesNearCreaturesTheReducedStepAndAlwaysSimulateDt)
{
    UseSizedMode(20.0f, 10.0f);
    FakeCreature& near = AddCreature();
    near.sim.simFarSq = 1e6f;
    near.sim.simNearSq = 1e6f;
    FakeCreature& always = AddCreature();
    always.flags = CreatureFlag::AlwaysSimulate;
    always.sim.simViewDistSq = 1e9f; // far, but stepped all the same
    always.sim.simAccum = 3.0f;
    simLod.Update(0.05f);
    EXPECT_FALSE(Skipped(near));
    EXPECT_FLOAT_EQ(near.sim.simStepDt, 0.05f);
    EXPECT_FLOAT_EQ(always.sim.simStepDt, 0.05f);
    // The 3 s gathered is discarded, so AlwaysSimulate gives plain dt in this mode as well.
    EXPECT_EQ(always.sim.simAccum, 0.0f);
}

} // namespace
