/*
 * Tests when and where particles are born as an effect steps through time. The fixture records
 * each birth with its time, position and velocity, and the cases compare that record with values
 * worked out by hand. Most emission rules sit in one table that Check runs row by row: define the
 * type, play it, drive it, compare. Tests with a tracked creature or changing limits are written
 * out separately. Births and the particle lifetime are shared between effects, so they are set
 * again before an effect that depends on them.
 */
#include "game/particles/tests/GameEffectFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

using namespace gamefxtest;

// A definition, what is done to the started effect, and what its particles were born with.
struct StepCase {
    // Names the case in the trace of a failure, which would otherwise show only the shared code in
    // Check.
    const char* label;
    std::function<void(ParticleType&)> define;
    std::function<void(GameParticleEffect&)> run;
    // Birth times, in order.
    std::vector<float> times;
    // Whether the effect still plays after run, which tells a full stop from one that ends
    // emission alone.
    bool playingAfter;
    // Further checks of the births; may be null.
    std::function<void(const std::vector<Birth>&)> where;
};

// Each time is computed from the first, not from the one before, so rounding does not build up.
// Every(0.25, 0.25, 3) is 0.25, 0.5, 0.75.
std::vector<float> Every(float first, float step, int32_t count)
{
    std::vector<float> times;
    for (int32_t k = 0; k < count; ++k)
        times.push_back(first + step * float(k));
    return times;
}

// The first list is taken by value, so appending to it leaves the caller's list as it was.
std::vector<float> Joined(std::vector<float> a, const std::vector<float>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Equal low and high values fix the interval, which is what makes the birth times in these tests
// predictable. The count is the number of particles per interval.
void Interval(ParticleType& type, float low, float high, int32_t count = 1)
{
    PEAttrEmitInterval& interval = Enable<PEAttrEmitInterval>(type);
    interval.interval[0] = low;
    interval.interval[1] = high;
    interval.count = count;
}

class EffectStepTest : public GameEffectTest {
protected:
    // Runs one row on a type and effect of its own. The births are cleared before Play because a
    // start emission is already recorded by the time Play returns.
    void Check(const StepCase& c)
    {
        SCOPED_TRACE(c.label);
        births.clear();
        RefCountPtr<ParticleType> type = NewType();
        c.define(*type);
        RefCountPtr<GameParticleEffect> effect = Play(*type);
        c.run(*effect);
        // The loop below indexes both lists, so their sizes must agree first. A failure here
        // returns from Check alone, and the remaining rows still run.
        ASSERT_EQ(births.size(), c.times.size());
        for (size_t k = 0; k < births.size(); ++k)
            EXPECT_NEAR(births[k].time, c.times[k], 1e-4f) << "birth " << k;
        EXPECT_EQ(effect->IsPlaying(), c.playingAfter);
        if (c.where)
            c.where(births);
        effect->Stop();
    }

    // The entity the tracking cases follow; its bone 0 is placed by the case.
    BoneEntity creature;
};

TEST_F(EffectStepTest, EmissionFollowsTheScheduleTriggersAndStopRules)
{
    // Builds the run step for rows that only let time pass. The count and frame time are captured
    // by value because the returned function is called long after this one has ended.
    const auto frames = [](int32_t count, float dt) {
        return [=](GameParticleEffect&) { Frames(count, dt); };
    };
    // The expected lists follow from the time driven. One frame of 0.095 s holds nine hundredths,
    // 0.01 to 0.09. Two frames of 0.3 s hold the intervals at 0.25 and 0.5, each giving two
    // births.
    const StepCase cases[] = {
        {"an interval of 0..0 emits every hundredth of a second", [](ParticleType& type) { Interval(type, 0, 0); },
         frames(1, 0.095f), Every(0.01f, 0.01f, 9), true, nullptr},
        {"two particles each interval", [](ParticleType& type) { Interval(type, 0.25f, 0.25f, 2); },
         frames(2, 0.3f), {0.25f, 0.25f, 0.5f, 0.5f}, true, nullptr},
        {"a schedule on 1 s, off 2 s: no emission in [1, 3)",
         [](ParticleType& type) {
             Interval(type, 0.25f, 0.25f);
             PEAttrEmitSchedule& schedule = Enable<PEAttrEmitSchedule>(type);
             // Equal bounds fix each phase. The 84 frames cover 4.2 s: births at 0.25, 0.5 and
             // 0.75, then silence from 1 to 3, then 3.0 to 3.75. The switch-off comes before the
             // interval event at 1.0 and again at 4.0, while the birth at 3.0 does happen.
             schedule.onTime[0] = schedule.onTime[1] = 1.0f;
             schedule.offTime[0] = schedule.offTime[1] = 2.0f;
         },
         frames(84, 0.05f), Joined(Every(0.25f, 0.25f, 3), Every(3.0f, 0.25f, 4)), true, nullptr},
        {"a trigger stops the effect before the step's events, after its trigger emission",
         [](ParticleType& type) {
             Interval(type, 0.01f, 0.01f);
             Enable<PEAttrStopOnTrigger>(type).stopEmitOnly = false;
             // The trigger's own two particles must still come out although the same trigger stops
             // the effect.
             Enable<PEAttrEmitTrigger>(type).count = 2;
         },
         [](GameParticleEffect& effect) {
             Frames(1, 0.045f);
             // Set between frames, at time 0.045. The next step begins there, emits the two
             // trigger particles at 0.045 and stops, so the interval event due at 0.05 is not
             // reached.
             effect.state->triggered = true;
             Frames(3, 0.045f);
         },
         Joined(Every(0.01f, 0.01f, 4), {0.045f, 0.045f}), false, nullptr},
        {"a trigger that stops emitting only leaves the effect playing",
         [](ParticleType& type) {
             Interval(type, 0.01f, 0.01f);
             // Here the births also end after 0.04, but the effect has to go on playing.
             Enable<PEAttrStopOnTrigger>(type).stopEmitOnly = true;
         },
         [](GameParticleEffect& effect) {
             Frames(1, 0.045f);
             effect.state->triggered = true;
             Frames(3, 0.045f);
         },
         Every(0.01f, 0.01f, 4), true, nullptr},
        {"StopWhenEmpty keeps an effect that never emitted", [](ParticleType& type) { Enable<PEAttrStopWhenEmpty>(type); },
         frames(10, 0.1f), {}, true, nullptr},
        {"StopWhenEmpty stops once its particles are gone",
         [](ParticleType& type) {
             Enable<PEAttrStopWhenEmpty>(type);
             Enable<PEAttrEmitStart>(type).count = 1;
             // The single particle born at 0 is gone after 0.15 s, well within the five frames of
             // 0.1 s. The lifetime is shared by all particles, so the loop at the end of the test
             // sets it back.
             BirthParticle::lifetime = 0.15f;
         },
         frames(5, 0.1f), {0.0f}, false, nullptr},
        {"StopAtTime with a kill stops at its time",
         [](ParticleType& type) {
             Interval(type, 0.25f, 0.25f);
             PEAttrStopAtTime& stop = Enable<PEAttrStopAtTime>(type);
             // The frames cover a whole second, so the birth at 0.75 would appear if the stop at
             // 0.6 were missed.
             stop.stopTime = 0.6f;
             stop.stopEmitOnly = false;
         },
         frames(10, 0.1f), {0.25f, 0.5f}, false, nullptr},
        {"a phase of no length does not hold the step at one instant",
         [](ParticleType& type) {
             Interval(type, 0.25f, 0.25f);
             Enable<PEAttrEmitSchedule>(type);
             PEAttrEmitSchedule& schedule = Enable<PEAttrEmitSchedule>(type);
             // With both phases at zero length the schedule could switch on and off without time
             // moving forward. The main check is that the frame returns at all. No birth is
             // expected, since 0.2 s is shorter than the first interval.
             schedule.onTime[0] = schedule.onTime[1] = 0.0f;
             schedule.offTime[0] = schedule.offTime[1] = 0.0f;
         },
         frames(1, 0.2f), {}, true, nullptr},
        {"a line of spread 0 emits along +z",
         [](ParticleType& type) {
             // A start emission happens inside Play, so this row and the two after it drive no
             // frames and expect all twenty births at time 0.
             Enable<PEAttrEmitStart>(type).count = 20;
             Enable<PEAttrLineEmitter>(type).halfLength = 5.0f;
         },
         frames(0, 0.0f), std::vector<float>(20, 0.0f), true,
         [](const std::vector<Birth>& born) {
             for (const Birth& b : born) {
                 // Without spread the direction is exactly +z and the position varies along x
                 // alone, within the half length of 5.
                 EXPECT_EQ(b.velocity, (Vec3{0, 0, 1}));
                 EXPECT_LT(std::fabs(b.position.x), 5.0f);
                 EXPECT_EQ(b.position.y, 0.0f);
                 EXPECT_EQ(b.position.z, 0.0f);
             }
         }},
        {"a line of spread 90 degrees emits within 90 degrees of +z, in the yz plane",
         [](ParticleType& type) {
             Enable<PEAttrEmitStart>(type).count = 20;
             // A quarter turn to either side of +z. The z part can fall to 0 but not below, and x
             // stays 0 because the directions fan out in the yz plane.
             Enable<PEAttrLineEmitter>(type).spread = 1.5707964f;
         },
         frames(0, 0.0f), std::vector<float>(20, 0.0f), true,
         [](const std::vector<Birth>& born) {
             float widest = 0.0f;
             for (const Birth& b : born) {
                 EXPECT_EQ(b.velocity.x, 0.0f);
                 EXPECT_GE(b.velocity.z, 0.0f);
                 EXPECT_NEAR(b.velocity.Length(), 1.0f, 1e-5f);
                 // Keeps the largest sideways part. If the spread were ignored every velocity
                 // would be +z, the checks above would pass, and this would stay 0.
                 widest = std::max(widest, std::fabs(b.velocity.y));
             }
             EXPECT_GT(widest, 0.5f) << "the directions spread";
         }},
        {"a sphere emits inside its radius, away from the centre",
         [](ParticleType& type) {
             Enable<PEAttrEmitStart>(type).count = 20;
             Enable<PEAttrSphereEmitter>(type).radius = 4.0f;
             // Both emitters are enabled on purpose. The box reaches 100 along x, so births held
             // within 4 show that the sphere was chosen.
             Enable<PEAttrBoxEmitter>(type).halfX = 100.0f;
         },
         frames(0, 0.0f), std::vector<float>(20, 0.0f), true,
         [](const std::vector<Birth>& born) {
             for (const Birth& b : born) {
                 EXPECT_LE(b.position.Length(), 4.0f + 1e-4f) << "the sphere comes before the box";
                 // The velocity must equal the outward direction at unit length: their dot product
                 // is 1 when the two agree.
                 EXPECT_NEAR(b.position.Normalized().Dot(b.velocity), 1.0f, 1e-5f);
             }
         }},
    };
    for (const StepCase& c : cases) {
        Check(c);
        // Undone after each row, since a row may have shortened the lifetime and the next one
        // counts on long-lived particles.
        BirthParticle::lifetime = 1000.0f;
    }
}

TEST_F(EffectStepTest, ATrackedCreatureIsFollowedInAStraightLineThroughTheStep)
{
    // The creature moves 1 unit along x in each step of a quarter second (a Speed of 1.25 makes a frame
    // of 0.2 s one step); the effect is born where the effect is at the emission's time, so half a unit
    // behind the step's end halfway through it.
    RefCountPtr<ParticleType> type = NewType();
    // 0.2 s times 1.25 is 0.25 s of effect time per frame.
    type->speed = 1.25f;
    Enable<PEAttrTrackCreature>(*type).rotationRelative = false;
    Interval(*type, 0.125f, 0.125f);
    RefCountPtr<GameParticleEffect> effect = Make(*type);
    effect->state->trackHandle = creature.GetHandle();
    effect->Start();
    for (int32_t step = 1; step <= 5; ++step) {
        creature.bones[0] = At({float(step), 0, 0});
        Frames(1, 0.2f);
        EXPECT_EQ(TranslationOf(effect->impl->transform).x, float(step)) << "at the step's end";
    }
    // Five steps cover 1.25 s, which has ten multiples of 0.125. The last falls exactly on the end
    // of the final step and is left for a step that does not come, so nine are born.
    ASSERT_EQ(births.size(), 9u);
    // One unit per quarter second is a speed of 4, so the birth at 0.375 lies at x 1.5. Without
    // following the creature inside the step, births would bunch at the step ends.
    for (const Birth& b : births)
        EXPECT_NEAR(b.position.x, b.time * 4.0f, 1e-5f) << "born at " << b.time;
    EXPECT_EQ(births[2].position.x, 1.5f) << "halfway through the second step";
}

// Particles are born at a bone's pivot and fly along its x axis. With no bones listed bone 0 is
// used: the quarter turn about z makes its x axis point along +y, hence the velocity (0, 10, 0).
// Bone 1 is not turned, and its pivot lifts the birth to (50, 0, 1).
TEST_F(EffectStepTest, BoneEmissionBornOnTheListedBonesOrBoneZero)
{
    creature.bones[0].SetEulerTranslation({0, 0, 1.5707964f}, {5, 6, 7});
    creature.bones[1] = At({50, 0, 0});
    creature.pivots[1] = {0, 0, 1};
    for (const bool listed : {false, true}) {
        SCOPED_TRACE(listed ? "bone 1 listed" : "no bones listed");
        births.clear();
        RefCountPtr<ParticleType> type = NewType();
        Enable<PEAttrTrackCreature>(*type);
        Enable<PEAttrEmitBones>(*type);
        Enable<PEAttrEmitStart>(*type).count = 1;
        Interval(*type, 0.05f, 0.05f);
        // The effect starts far from both bones, so a birth placed by the effect's own transform
        // would be easy to tell from one placed by the bone.
        RefCountPtr<GameParticleEffect> effect = Make(*type, At({100, 0, 0}));
        effect->state->trackHandle = creature.GetHandle();
        if (listed)
            effect->state->bones.Add(1);
        effect->Start();
        // The start's emission finds the effect on bone 0 and turned with it; the bone alone places it.
        Frames(1, 0.12f);
        // One birth at the start plus the intervals at 0.05 and 0.10 within the 0.12 s.
        ASSERT_EQ(births.size(), 3u);
        for (const Birth& b : births) {
            const Vec3 position = listed ? Vec3{50, 0, 1} : Vec3{5, 6, 7};
            // Along the bone's x axis: bone 0 is turned a quarter about z.
            const Vec3 direction = listed ? Vec3{10, 0, 0} : Vec3{0, 10, 0};
            EXPECT_NEAR((b.position - position).Length(), 0.0f, 1e-5f);
            EXPECT_NEAR((b.velocity - direction).Length(), 0.0f, 1e-5f);
        }
        EXPECT_EQ(effect->impl->transform.kind, Matrix::kIdentity) << "bone emission places the particles itself";
        effect->Stop();
    }
}

// Three refusals, counted differently. Reaching the particle limit or the emission limit turns an
// emission away uncounted. A halted simulation gives no births either, but those attempts do
// count.
TEST_F(EffectStepTest, EmitOneCountsWhatEmitRefusesButNotWhatItRefusesItself)
{
    RefCountPtr<ParticleType> full = NewType();
    full->maxParticles = 2;
    Interval(*full, 0.01f, 0.01f);
    RefCountPtr<GameParticleEffect> effect = Play(*full, At({1, 2, 3}));
    Frames(1, 0.095f);
    ASSERT_EQ(births.size(), 2u) << "MaxParticles live";
    // Nine intervals fall due, but after two live particles the rest are refused and leave the
    // counter at 2.
    EXPECT_EQ(effect->impl->emissionCount, 2);
    EXPECT_EQ(births[0].position, (Vec3{1, 2, 3})) << "no emitter: at the effect's origin";
    EXPECT_EQ(births[0].velocity, (Vec3{0, 0, 1}));
    effect->Stop();

    births.clear();
    // Particles that die at once leave the number of live ones low, so the limit of 3 emissions is
    // what ends the births.
    BirthParticle::lifetime = 0.0f;
    RefCountPtr<ParticleType> counted = NewType();
    counted->maxEmissions = 3;
    Interval(*counted, 0.01f, 0.01f);
    effect = Play(*counted);
    Frames(1, 0.095f);
    EXPECT_EQ(births.size(), 3u) << "MaxEmissions, though none lives";
    EXPECT_EQ(effect->impl->emissionCount, 3);
    effect->Stop();

    births.clear();
    RefCountPtr<ParticleType> still = NewType();
    Interval(*still, 0.01f, 0.01f);
    effect = Play(*still);
    // Set after Play, so the effect is running normally and only its particles are halted. All
    // nine due emissions then reach the counter with no birth.
    effect->impl->simulateParticles = false;
    Frames(1, 0.095f);
    EXPECT_TRUE(births.empty()) << "particles that stand still take no new ones";
    EXPECT_EQ(effect->impl->emissionCount, 9);
    effect->Stop();
}

// Works through one step of 0.1 s. Gravity -10 becomes a velocity change of -1. Resistance 2
// becomes 0.2 divided by 1.1, a little less than the plain product.
TEST_F(EffectStepTest, EachStepRefreshesTheForcesAttractorsAndFloorParticlesRead)
{
    creature.bones[1] = At({10, 0, 0});
    creature.pivots[1] = {0, 0, 1};
    RefCountPtr<ParticleType> type = NewType();
    Enable<PEAttrCommonGravity>(*type).gravity = {0, 0, -10};
    Enable<PEAttrCommonResistance>(*type).resistance = 2.0f;
    Enable<PEAttrAttractorTrackCreature>(*type).bone = 1;
    PEAttrAttractor2& second = Enable<PEAttrAttractor2>(*type);
    second.relative = true;
    second.relativeRotation = false;
    second.position = {0, 1, 0};
    PEAttrZCollide& floor = Enable<PEAttrZCollide>(*type);
    floor.relative = true;
    floor.zFloor = -2.0f;
    RefCountPtr<GameParticleEffect> effect = Play(*type);
    effect->state->attractorHandle = creature.GetHandle();
    effect->state->attractorOffset = {1, 0, 0};
    // The effect was at the origin when it started and is moved only now, so values left from the
    // start would be wrong. The relative attractor has to rise to z 30, and the floor to -2 + 30 =
    // 28.
    effect->SetTransform(At({0, 0, 30}));
    Frames(1, 0.1f);
    const GameEffectState& s = *effect->state;
    EXPECT_FLOAT_EQ(s.stepTime, 0.1f);
    EXPECT_EQ(s.gravityStep, (Vec3{0, 0, -1.0f}));
    EXPECT_FLOAT_EQ(s.resistanceStep, 0.2f / 1.1f);
    EXPECT_EQ(s.attractorPos, (Vec3{11, 0, 1})) << "the tracked bone's pivot and the offset, placed by the bone";
    EXPECT_EQ(s.attractor2Pos, (Vec3{0, 1, 30}));
    EXPECT_EQ(s.zFloor, 28.0f);
    effect->Stop();
}

} // namespace

namespace {

// The count is the largest 32-bit signed value, so emission has to stop at the limit and not work
// through the whole number. The start fills all 10 places, and the interval at 0.5 then finds no
// room.
TEST_F(EffectStepTest, ACountFarBeyondTheParticleLimitStopsAtTheLimit)
{
    births.clear();
    RefCountPtr<ParticleType> type = NewType();
    type->maxParticles = 10;
    Interval(*type, 0.5f, 0.5f, 0x7FFFFFFF);
    Enable<PEAttrEmitStart>(*type).count = 0x7FFFFFFF;
    RefCountPtr<GameParticleEffect> effect = Play(*type);
    Frames(1, 0.6f);
    EXPECT_EQ(births.size(), 10u);
    effect->Stop();

    // Particles that die at birth leave room, but one occasion still emits no more than the effect holds.
    births.clear();
    BirthParticle::lifetime = 0.0f;
    RefCountPtr<GameParticleEffect> brief = Play(*type);
    // Only the start emission has happened here, so the 10 births all belong to one occasion.
    EXPECT_EQ(births.size(), 10u);
    brief->Stop();
}

} // namespace
