/*
 * Checks the life of a particle effect: construction, stepped simulation, emission, drawing,
 * deferral, self-deletion, shared slots and shutdown. Most tests set fields of a type first and
 * then create an effect, because the effect takes much of its setup from the type at construction.
 * The recording implementation notes each step, and the line particles note updates, draws and
 * destructions, so control is followed from Manager().Update, Draw or QueueDraw down to single
 * particles. Reference counts and the number of living effects show who holds what. Static
 * counters and the shared type are set up anew for each test.
 */
#include "tests/support/DebugTables.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestEffects.h"
#include "vykRender/effect/EffectEventQueue.h"
#include "vykRender/tests/effect/EffectFixture.h"
#include "vykSys/debug/DebugManager.h"
#include "vykSys/debug/DebugTable.h"
#include "vykSys/math/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace efftest;
using vyk::LineParticle;
using vyk::Matrix;
using vyk::ParticleEffect;
using vyk::ParticleType;
using vyk::RefCountPtr;
using vyk::StepRecordingImpl;
using vyk::Vec3;

class ParticleEffectTest : public EffectFixture {
protected:
    // The base fixture goes first, since the type is made with what it sets up. Sim-on-draw is
    // switched off so that effects started here are simulated by Manager().Update; tests of
    // drawing switch it on again.
    void SetUp() override
    {
        EffectFixture::SetUp();
        LineParticle::destroyed = 0;
        type = lines.MakeType();
        type->simOnDraw = false;
    }
    void TearDown() override
    {
        // A registered type holds its name, which must go before the symbols do.
        type = nullptr;
        EffectFixture::TearDown();
    }

    // CreateEffect returns an effect with no reference on it, so the pointer returned here is its
    // first holder and letting go of it destroys the effect. Without an argument the fixture's
    // type is used.
    RefCountPtr<ParticleEffect> Make(ParticleType* of = nullptr)
    {
        return RefCountPtr<ParticleEffect>((of ? of : type.Get())->CreateEffect());
    }
    // The reference points into the effect and ends with its implementation, so it must not be
    // used after DropImpl or the effect's destruction.
    static StepRecordingImpl& Impl(ParticleEffect* effect) { return vyk::Recording(*effect); }
    // Walks the list from its head, which is the newest particle. The cast holds for types that
    // construct LineParticle and for no others.
    static std::vector<LineParticle*> Particles(ParticleEffect* effect)
    {
        std::vector<LineParticle*> list;
        for (vyk::Particle* p = effect->impl->particles; p; p = p->next)
            list.push_back(static_cast<LineParticle*>(p));
        return list;
    }
    // Render effects alive: those of the test, with nothing else made.
    static int32_t Alive() { return Manager().RenderEffectCount(); }

    vyk::LineDatabase lines;
    RefCountPtr<ParticleType> type;
};

// The translation is stored whatever the kind says, so a kLinear matrix carries a translation that
// its readers have to ignore. That is what the rotation-only cases test.
Matrix Placed(int32_t kind, const Vec3& translation)
{
    // A quarter turn about z: x goes to y.
    Matrix m;
    m.m[0][0] = 0.0f;
    m.m[0][1] = 1.0f;
    m.m[1][0] = -1.0f;
    m.m[1][1] = 0.0f;
    m.m[3][0] = translation.x;
    m.m[3][1] = translation.y;
    m.m[3][2] = translation.z;
    m.kind = kind;
    return m;
}

TEST_F(ParticleEffectTest, ConstructionBuildsTheImplementationAndEntersBothSets)
{
    type->maxParticles = 7;
    // Registered before the effect is made, because the pool takes its name from the type. The
    // count of 2 below shows that the manager's table holds no reference of its own.
    Manager().AddType(S("spark"), type.Get());
    RefCountPtr<ParticleEffect> effect = Make();
    ASSERT_NE(effect->impl, nullptr);
    EXPECT_EQ(Impl(effect.Get()).inits, 1);
    EXPECT_EQ(effect->impl->owner, effect.Get());
    EXPECT_EQ(effect->GetType(), type.Get());
    EXPECT_EQ(type->GetRefCount(), 2) << "the test's and the implementation's";
    EXPECT_FALSE(effect->IsPlaying());
    EXPECT_TRUE(effect->IsEmitting());
    EXPECT_FALSE(effect->simOnDraw) << "as the type says";
    EXPECT_FALSE(effect->impl->effectRelative);
    EXPECT_STREQ(effect->impl->pool.Name(), "spark");
    EXPECT_TRUE(vyk::ParticleManager::Instance()->Effects().Contains(effect.Get()));
    EXPECT_EQ(Alive(), 1);
    // Releasing the last reference destroys the effect, which must leave both sets and give back
    // its implementation's reference on the type.
    effect = nullptr;
    EXPECT_EQ(Alive(), 0);
    EXPECT_EQ(vyk::ParticleManager::Instance()->Effects().Count(), 0);
    EXPECT_EQ(type->GetRefCount(), 1);
}

// The simulated time and the lengths the steps must have, in order.
struct StepCase {
    float speed;
    float dt;
    std::vector<float> steps;
};

TEST_F(ParticleEffectTest, SimulationStepsAtMostAFifthOfASecondTimesTheSpeed)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The time to simulate is dt times speed, cut into steps of at most 0.2 times speed. At speed
    // 2, 0.5 s becomes 1.0, taken as 0.4, 0.4 and 0.2. A time of zero still runs one step of
    // length zero.
    const StepCase cases[] = {
        {1.0f, 0.5f, {0.2f, 0.2f, 0.1f}},
        {2.0f, 0.5f, {0.4f, 0.4f, 0.2f}},
        {1.0f, 0.45f, {0.2f, 0.2f, 0.05f}},
        {1.0f, 0.1f, {0.1f}},
        {1.0f, 0.0f, {0.0f}},
        {0.0f, 0.3f, {0.0f}},
        // A negative Speed would never use its time up; it stands still like Speed 0.
        {-1.0f, 0.3f, {0.0f}},
        // A time that is not a number ends after one step.
        {1.0f, nan, {0.2f}},
    };
    for (const StepCase& c : cases) {
        type->speed = c.speed;
        RefCountPtr<ParticleEffect> effect = Make();
        StepRecordingImpl& impl = Impl(effect.Get());
        // Starting at 1 shows that steps get the effect's running time and not the time since the
        // call.
        impl.effectTime = 1.0f;
        impl.Simulate(c.dt);
        const std::string label = "speed " + std::to_string(c.speed) + " dt " + std::to_string(c.dt);
        ASSERT_EQ(impl.steps.size(), c.steps.size()) << label;
        float time = 1.0f;
        for (size_t k = 0; k < c.steps.size(); ++k) {
            EXPECT_NEAR(impl.steps[k].dt, c.steps[k], 1e-6f) << label << " step " << k;
            // A step sees the time at its start: for speed 1 and 0.5 s these are 1.0, 1.2 and 1.4,
            // and the effect ends at 1.5.
            EXPECT_NEAR(impl.steps[k].time, time, 1e-6f) << label << " step " << k;
            time += c.steps[k];
        }
        EXPECT_NEAR(impl.effectTime, time, 1e-6f) << label;
        EXPECT_EQ(impl.endSteps, static_cast<int32_t>(c.steps.size())) << label;
    }
}

TEST_F(ParticleEffectTest, ParticlesEmittedInAStepAreAdvancedOnceThereAndCountTowardsTheLoad)
{
    RefCountPtr<ParticleEffect> effect = Make();
    StepRecordingImpl& impl = Impl(effect.Get());
    impl.emitPerStep = 1;
    impl.emitPosition = Vec3{0.0f, 0.0f, 5.0f};
    // Three steps of 0.2, 0.2 and 0.1 s, each emitting one particle, which is also updated in the
    // step of its birth.
    impl.Simulate(0.5f);
    const std::vector<LineParticle*> list = Particles(effect.Get());
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(effect->GetParticleCount(), 3);
    // Newest first: emitted in the third, second and first step.
    EXPECT_EQ(list[0]->updates, 1);
    EXPECT_EQ(list[1]->updates, 2);
    EXPECT_EQ(list[2]->updates, 3);
    EXPECT_NEAR(list[2]->position.x, 0.5f, 1e-6f) << "0.2 at its birth, then 0.2 and 0.1";
    EXPECT_NEAR(list[0]->position.x, 0.1f, 1e-6f);
    EXPECT_EQ(list[2]->position.z, 5.0f);
    EXPECT_EQ(list[0]->bound, effect->impl) << "bound before each operation";
    EXPECT_NEAR(impl.particleTime, 0.5f, 1e-6f);
    EXPECT_EQ(Manager().GetParticleLoad(), 0 + 1 + 2) << "the live count at the start of each step";
}

TEST_F(ParticleEffectTest, DeadParticlesLeaveTheListAndOnesDeadAtBirthNeverEnterIt)
{
    RefCountPtr<ParticleEffect> effect = Make();
    StepRecordingImpl& impl = Impl(effect.Get());
    impl.emitPerStep = 1;
    impl.lifetime = 0.0f;
    // With a lifetime of zero the particle is dead after its birth step. It must be destroyed
    // there and then and not be linked into the list.
    impl.Simulate(0.1f);
    EXPECT_EQ(effect->GetParticleCount(), 0);
    EXPECT_EQ(effect->impl->particles, nullptr);
    EXPECT_EQ(LineParticle::destroyed, 1);

    // Each lives 0.3 s: in steps of 0.2 the first dies in its second update.
    impl.lifetime = 0.3f;
    impl.Simulate(0.4f);
    ASSERT_EQ(Particles(effect.Get()).size(), 1u) << "the second one; the first died in the second step";
    EXPECT_EQ(LineParticle::destroyed, 2);
    impl.emitPerStep = 0;
    // The remaining particle was 0.2 s old and reaches 0.4, past its 0.3. The destruction counter
    // runs on through the test, hence 3.
    impl.Simulate(0.2f);
    EXPECT_EQ(effect->GetParticleCount(), 0);
    EXPECT_EQ(effect->impl->particles, nullptr);
    EXPECT_EQ(LineParticle::destroyed, 3);
}

// How many of the oldest particles lie block after block: the pool's first growth.
int32_t FirstRun(ParticleEffect* effect)
{
    // Inserting at the front turns the newest-first list into oldest-first, the order in which the
    // pool handed out the blocks.
    std::vector<const char*> blocks;
    for (vyk::Particle* p = effect->impl->particles; p; p = p->next)
        blocks.insert(blocks.begin(), reinterpret_cast<const char*>(p));
    // The distance between neighbouring blocks of one chunk. The loop below counts how many blocks
    // follow the first at exactly this distance and stops at the first that does not.
    const size_t stride = effect->impl->pool.GetMaxAlloc();
    int32_t run = 1;
    while (run < static_cast<int32_t>(blocks.size()) && blocks[run] == blocks[0] + stride * static_cast<size_t>(run))
        ++run;
    return run;
}

TEST_F(ParticleEffectTest, EmissionStopsAtMaxParticlesAndThePoolGrowsByAtMostFifty)
{
    type->maxParticles = 3;
    RefCountPtr<ParticleEffect> small = Make();
    // Asks for more than the type allows, so that the limit and not the emission decides the
    // count.
    Impl(small.Get()).emitPerStep = 5;
    small->impl->Simulate(0.1f);
    EXPECT_EQ(small->GetParticleCount(), 3);
    // The pool was made for three at a time; more room takes a new chunk.
    type->maxParticles = 10;
    small->impl->Simulate(0.1f);
    // The raised limit applies to the running effect at once: 3 living and 5 new make 8, still
    // under 10. The first chunk keeps its three blocks, as pool blocks in use cannot move.
    EXPECT_EQ(small->GetParticleCount(), 8);
    EXPECT_EQ(FirstRun(small.Get()), 3);

    type->maxParticles = 120;
    RefCountPtr<ParticleEffect> large = Make();
    Impl(large.Get()).emitPerStep = 60;
    large->impl->Simulate(0.1f);
    EXPECT_EQ(large->GetParticleCount(), 60);
    // The first chunk has room for the type's maximum but for no more than 50: 3 above, and 50
    // here although 120 are allowed. The 60 particles thus need a second chunk.
    EXPECT_EQ(FirstRun(large.Get()), 50);
}

TEST_F(ParticleEffectTest, EmitRefusesAParticleLargerThanThePoolBlock)
{
    // A type sized while its spawn partner was still loading: the partner's particles outgrew it.
    RefCountPtr<ParticleType> larger = lines.MakeType();
    // The effect's pool is sized by its own type, so constructing one of these in a block would
    // write past the block's end.
    larger->particleSize = type->particleSize + 64;
    // Both types get names, because the message has to tell which particles were too large for
    // which effect.
    Manager().AddType(S("small"), type.Get());
    Manager().AddType(S("large"), larger.Get());
    RefCountPtr<ParticleEffect> effect = Make();
    StepRecordingImpl& impl = Impl(effect.Get());
    impl.emitPerStep = 1;
    impl.emitType = larger.Get();
    LogCapture log;
    // Two steps, so two refused emissions, which must still leave a single line in the log.
    impl.Simulate(0.4f);
    EXPECT_EQ(effect->GetParticleCount(), 0);
    const std::string logged = log.All();
    EXPECT_TRUE(log.Has({"'large'", "'small'"})) << logged;
    EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1) << "one message, however often\n" << logged;
    // Particles that fit are taken.
    larger->particleSize = type->particleSize;
    impl.Simulate(0.1f);
    EXPECT_EQ(effect->GetParticleCount(), 1);
}

TEST_F(ParticleEffectTest, EmissionIsRefusedWhileParticlesStandStillAndIntoASharingEffect)
{
    RefCountPtr<ParticleEffect> effect = Make();
    // Particles that are not being moved would pile up, so Emit makes none until the flag is set
    // again.
    effect->impl->simulateParticles = false;
    Vec3 origin;
    effect->Emit(type.Get(), &origin, &origin, 10.0f, 0.1f);
    EXPECT_EQ(effect->GetParticleCount(), 0);
    effect->impl->simulateParticles = true;
    effect->Emit(type.Get(), &origin, &origin, 10.0f, 0.1f);
    EXPECT_EQ(effect->GetParticleCount(), 1);

    // A type whose particles no algorithm runs makes none.
    RefCountPtr<ParticleType> bare = lines.MakeType();
    // Without a constructor there is nothing to build a particle with; Emit has to test for it
    // before calling through the pointer.
    bare->particleCtor = nullptr;
    effect->Emit(bare.Get(), &origin, &origin, 10.0f, 0.1f);
    EXPECT_EQ(effect->GetParticleCount(), 1);
}

// Unless it is of the last generation, it spawns children of its own kind of the next generation in its
// first update, asking the effect before each, and dies; its x counts the generations. It writes down the
// generation of each particle made and how deep first updates nest.
class SpawningParticle final : public vyk::Particle {
public:
    // Stands in for the type's particle constructor. It records the generation before placing the
    // particle, so refused emissions, which do not get here, are not counted.
    static vyk::Particle* Construct(void* memory, ParticleType* type, const Vec3* position, const Vec3* velocity)
    {
        made.push_back(position->x);
        return vyk::PlaceParticle<SpawningParticle>(memory, type, position, velocity);
    }

    void Bind(vyk::ParticleEffectImpl* effect) override { bound = effect; }
    void Birth(float) override {}
    void Update(float time, float dt) override
    {
        // Emit may run the child's first update before it returns, so updates nest. The counter
        // goes up here and down at the end of the function, which makes its peak the nesting
        // depth.
        deepest = std::max(deepest, ++depth);
        if (position.x < lastGeneration) {
            const Vec3 next{position.x + 1.0f, 0.0f, 0.0f};
            // The child count is tested first, so no spawn is taken from the step's allowance once
            // all children are made. When the allowance is used up the loop ends early, and the
            // particle dies all the same.
            for (int32_t k = 0; k < children && bound->TakeSpawn(); ++k)
                bound->Emit(type, &next, &velocity, time, dt);
            dead = true;
        }
        --depth;
    }
    void Draw(const Vec3&) override {}

    // Static because the effect creates the particles and the tests have no other way to reach
    // them. The record and the peak are cleared in SetUp, the generation and child limits are set
    // by the tests, and the depth returns to 0 by itself.
    inline static std::vector<float> made;
    inline static float lastGeneration = 0.0f;
    inline static int32_t children = 1;
    inline static int32_t depth = 0;
    inline static int32_t deepest = 0;

    // Set by Bind, which has to run before Update, since Update emits through it.
    vyk::ParticleEffectImpl* bound = nullptr;
};

class SpawningParticleTest : public ParticleEffectTest {
protected:
    void SetUp() override
    {
        ParticleEffectTest::SetUp();
        // Constructor and size belong together: the pool cuts its blocks by particleSize, so they
        // must change as a pair and before an effect is made.
        type->particleCtor = SpawningParticle::Construct;
        type->particleSize = sizeof(SpawningParticle);
        SpawningParticle::made.clear();
        SpawningParticle::deepest = 0;
    }
    // An effect that emits one particle of the first generation in each step.
    RefCountPtr<ParticleEffect> Spawner()
    {
        RefCountPtr<ParticleEffect> effect = Make();
        Impl(effect.Get()).emitPerStep = 1;
        return effect;
    }
};

TEST_F(SpawningParticleTest, SpawnsInFirstUpdatesNestNoDeeperThanTheLimitAndAChainStillEnds)
{
    SpawningParticle::lastGeneration = 100.0f;
    SpawningParticle::children = 1;
    // Room for far more than the 101 particles of the chain, so that neither the particle limit
    // nor the step's spawn allowance ends it early.
    type->maxParticles = 1000;
    RefCountPtr<ParticleEffect> effect = Spawner();
    // A single step has to finish the chain: children that would nest too deep are put off until
    // the updates above them have returned, not dropped.
    effect->impl->Simulate(0.1f);
    EXPECT_LE(SpawningParticle::deepest, vyk::ParticleEffectImpl::kMaxEmitDepth);
    std::vector<float> generations;
    for (int32_t k = 0; k <= 100; ++k)
        generations.push_back(float(k));
    EXPECT_EQ(SpawningParticle::made, generations) << "each generation, in order";
    // Generations 0 to 99 died in their first update, right after spawning their successor.
    ASSERT_EQ(effect->GetParticleCount(), 1);
    EXPECT_EQ(effect->impl->particles->position.x, 100.0f) << "the last generation lives";
}

TEST_F(SpawningParticleTest, EachStepSpawnsAtMostTwiceMaxParticles)
{
    // Two children a death, without end: the work would double with each particle the effect allows.
    SpawningParticle::lastGeneration = 1.0e9f;
    SpawningParticle::children = 2;
    type->maxParticles = 20;
    RefCountPtr<ParticleEffect> effect = Spawner();
    effect->impl->Simulate(0.1f);
    const size_t first = SpawningParticle::made.size();
    // One particle emitted by the effect plus two spawns for each of the 20 allowed, so at most
    // 41. Without the allowance the doubling would not end, since the last generation is out of
    // reach.
    EXPECT_LE(first, size_t{1 + vyk::ParticleEffectImpl::kSpawnsPerParticle * 20});
    effect->impl->Simulate(0.1f);
    EXPECT_EQ(SpawningParticle::made.size(), 2 * first) << "the next step spawns as many again";
    // Parents die in their first update whether or not their children were granted, so nothing is
    // left after the step.
    EXPECT_EQ(effect->GetParticleCount(), 0);
}

// A combination of the type's space flags and the matrix kind, with the offset a particle must be
// drawn with.
struct OffsetCase {
    const char* space;
    bool relative;
    bool rotRelative;
    int32_t kind;
    Vec3 expected;
};

TEST_F(ParticleEffectTest, RenderDrawsEachParticleOffsetByTheEffectsSpace)
{
    // The particle lies at (1, 0, 0); the effect turns x into y and stands at (1, 2, 3).
    const OffsetCase cases[] = {
        {"world", false, false, Matrix::kAffine, {0.0f, 0.0f, 0.0f}},
        {"relative", true, false, Matrix::kAffine, {1.0f, 2.0f, 3.0f}},
        {"relative, full matrix", true, false, Matrix::kFull, {1.0f, 2.0f, 3.0f}},
        {"relative, rotation only", true, false, Matrix::kLinear, {0.0f, 0.0f, 0.0f}},
        {"rotation-relative", false, true, Matrix::kAffine, {1.0f - 1.0f, 1.0f + 2.0f, 3.0f}},
        {"rotation-relative, rotation only", false, true, Matrix::kLinear, {-1.0f, 1.0f, 0.0f}},
    };
    for (const OffsetCase& c : cases) {
        // Set on the type before Make, because the effect takes its space from the type when it is
        // built.
        type->effectRelative = c.relative;
        type->effectRotRelative = c.rotRelative;
        RefCountPtr<ParticleEffect> effect = Make();
        effect->SetTransform(Placed(c.kind, Vec3{1.0f, 2.0f, 3.0f}));
        const Vec3 at{1.0f, 0.0f, 0.0f};
        const Vec3 still;
        // A dt of zero and no velocity keep the particle at its starting point, on which the
        // expected offsets depend.
        effect->Emit(type.Get(), &at, &still, 10.0f, 0.0f);
        effect->impl->Render();
        const LineParticle* particle = Particles(effect.Get())[0];
        EXPECT_EQ(particle->draws, 1) << c.space;
        EXPECT_EQ(particle->drawnBy, effect->impl) << c.space;
        EXPECT_NEAR(particle->drawnOffset.x, c.expected.x, 1e-6f) << c.space;
        EXPECT_NEAR(particle->drawnOffset.y, c.expected.y, 1e-6f) << c.space;
        EXPECT_NEAR(particle->drawnOffset.z, c.expected.z, 1e-6f) << c.space;
    }
}

TEST_F(ParticleEffectTest, SetTransformCopiesWhatTheKindHoldsAndKindOneKeepsTheOldValues)
{
    type->effectRelative = true;
    RefCountPtr<ParticleEffect> effect = Make();
    Matrix full = Placed(Matrix::kFull, Vec3{1.0f, 2.0f, 3.0f});
    // An element outside both the rotation and the translation, so it arrives only if the whole
    // matrix is copied.
    full.m[2][3] = 0.5f;
    effect->SetTransform(full);
    // A reference to the effect's own matrix, so the checks below see each later SetTransform
    // without fetching it again.
    const Matrix& held = *effect->GetTransform();
    EXPECT_EQ(held.m[2][3], 0.5f) << "a full matrix is copied whole";

    Matrix rotation = Placed(Matrix::kLinear, Vec3{7.0f, 8.0f, 9.0f});
    rotation.m[0][1] = 0.25f;
    effect->SetTransform(rotation);
    EXPECT_EQ(held.kind, Matrix::kLinear);
    EXPECT_EQ(held.m[0][1], 0.25f);
    EXPECT_EQ(held.m[3][0], 1.0f) << "a rotation leaves the translation row alone";

    Matrix identity;
    // A value that does not fit an identity, put there to show that the kind decides and the
    // elements are not read.
    identity.m[0][1] = 9.0f;
    effect->SetTransform(identity);
    EXPECT_EQ(held.kind, Matrix::kIdentity);
    EXPECT_EQ(held.m[0][1], 0.25f) << "an identity copies no value";
    EXPECT_EQ(held.m[3][1], 2.0f);
    const Vec3 at{1.0f, 0.0f, 0.0f};
    effect->Emit(type.Get(), &at, &at, 10.0f, 0.0f);
    effect->impl->Render();
    // The translation (1, 2, 3) is still stored, but the kind says identity, so it must not reach
    // the offset.
    EXPECT_EQ(Particles(effect.Get())[0]->drawnOffset, Vec3{}) << "and the relative offset is (0, 0, 0)";
}

TEST_F(ParticleEffectTest, PlayingEffectsAreUpdatedEveryFrameUnlessTheySimulateOnDraw)
{
    RefCountPtr<ParticleEffect> updated = Make();
    updated->Start();
    // A second Start must not enter the effect twice, or each update would simulate it twice; the
    // count of two steps after two updates shows that it does not. Stop is repeated below for the
    // same reason.
    updated->Start();
    EXPECT_TRUE(updated->IsPlaying());
    Manager().Update(0.1f);
    Manager().Update(0.1f);
    EXPECT_EQ(Impl(updated.Get()).steps.size(), 2u);
    EXPECT_TRUE(updated->queued);
    updated->Stop();
    updated->Stop();
    Manager().Update(0.1f);
    EXPECT_EQ(Impl(updated.Get()).steps.size(), 2u);

    // Changing the type affects effects made from now on; the one made above keeps the setting it
    // was built with.
    type->simOnDraw = true;
    RefCountPtr<ParticleEffect> drawn = Make();
    drawn->Start();
    Manager().Update(0.1f);
    EXPECT_TRUE(Impl(drawn.Get()).steps.empty()) << "not in the list updated every frame";
    EXPECT_TRUE(drawn->Draw());
    EXPECT_TRUE(drawn->Draw()) << "a second draw in the frame does not simulate again";
    ASSERT_EQ(Impl(drawn.Get()).steps.size(), 1u);
    EXPECT_FLOAT_EQ(Impl(drawn.Get()).steps[0].dt, 0.1f) << "the frame's time";

    // Taken out of sim-on-draw while playing, it joins the list; back in, it leaves it.
    drawn->SetSimOnDraw(false);
    // Two steps in total: the one from the draw and one from this update. The count stays at 2
    // once the effect is back in sim-on-draw.
    Manager().Update(0.1f);
    EXPECT_EQ(Impl(drawn.Get()).steps.size(), 2u);
    drawn->SetSimOnDraw(true);
    Manager().Update(0.1f);
    EXPECT_EQ(Impl(drawn.Get()).steps.size(), 2u);
}

TEST_F(ParticleEffectTest, QueueDrawDefersTheSimulationWhileTheLoadIsOverTheBudget)
{
    // With a budget of 0, the load of 1 added below is enough to be over it.
    Manager().SetMaxParticleLoad(0);
    RefCountPtr<ParticleEffect> effect = Make();
    effect->Start();
    Manager().AddParticleLoad(1);
    effect->QueueDraw(0.1f);
    EXPECT_TRUE(effect->queued);
    EXPECT_TRUE(effect->deferred);
    // The time is kept and not lost: 0.1 s put off here and 0.05 s of the next frame make the 0.15
    // s simulated later.
    EXPECT_FLOAT_EQ(effect->deferredTime, 0.1f);
    EXPECT_TRUE(Impl(effect.Get()).steps.empty());

    // With room, the deferred pass simulates the time put off and this frame's, before the active list.
    Manager().SetMaxParticleLoad(1000);
    Manager().Update(0.05f);
    // Exactly one step shows that the active list, which also holds the playing effect, does not
    // simulate it again after the deferred pass has done so.
    ASSERT_EQ(Impl(effect.Get()).steps.size(), 1u);
    EXPECT_FLOAT_EQ(Impl(effect.Get()).steps[0].dt, 0.15f);
    EXPECT_FALSE(effect->deferred);
}

TEST_F(ParticleEffectTest, DrawOfAnEffectThatIsNotToBeDrawnNeitherSimulatesNorRenders)
{
    type->simOnDraw = true;
    RefCountPtr<ParticleEffect> effect = Make();
    effect->Start();
    // Puts one particle in by hand, so that there is something a wrong Render would draw.
    effect->Emit(type.Get(), &Impl(effect.Get()).emitPosition, &Impl(effect.Get()).emitVelocity, 10.0f, 0.0f);
    Manager().Update(0.1f);
    Impl(effect.Get()).drawable = false;
    EXPECT_FALSE(effect->Draw());
    EXPECT_TRUE(Impl(effect.Get()).steps.empty());
    EXPECT_FALSE(effect->queued);
    EXPECT_EQ(Particles(effect.Get())[0]->draws, 0);
}

TEST_F(ParticleEffectTest, ParticlesOfAnEffectThatMovesThemOnlyWhenDrawnStandStillUntilADraw)
{
    type->simParticleOnDraw = true;
    RefCountPtr<ParticleEffect> effect = Make();
    StepRecordingImpl& impl = Impl(effect.Get());
    impl.emitPerStep = 1;
    effect->Start();
    for (int32_t frame = 0; frame < 3; ++frame)
        Manager().Update(0.1f);
    EXPECT_EQ(impl.steps.size(), 3u) << "the effect steps run in every update";
    // The first update emits a particle and moves it, after which the particles wait for a draw.
    // Updates two and three still run effect steps, but their emissions are refused.
    ASSERT_EQ(effect->GetParticleCount(), 1) << "emissions after the first simulation are refused";
    EXPECT_EQ(Particles(effect.Get())[0]->updates, 1);
    EXPECT_NEAR(impl.particleTime, 0.1f, 1e-6f);

    // The draw allows one more particle simulation: the next update emits a second particle and
    // moves the first for the second time. The older one is at index 1, behind the new one.
    EXPECT_TRUE(effect->Draw());
    Manager().Update(0.1f);
    EXPECT_EQ(effect->GetParticleCount(), 2);
    EXPECT_EQ(Particles(effect.Get())[1]->updates, 2);
}

TEST_F(ParticleEffectTest, StoppedDeleteOnStopEffectLivesThroughAPausedFrameAndGoesAtTheNextUpdate)
{
    type->simOnDraw = true;
    // A raw pointer with no outside holder: from Start on, the effect's hold on itself is all that
    // keeps it alive.
    ParticleEffect* effect = type->CreateEffect();
    effect->SetDeleteOnStop(true);
    EXPECT_FALSE(effect->simOnDraw) << "a delete-on-stop effect is updated every frame";
    effect->Start();
    EXPECT_EQ(effect->GetRefCount(), 1) << "it holds itself";
    Manager().Update(0.1f);
    EXPECT_EQ(Impl(effect).steps.size(), 1u) << "in the list updated every frame";
    // Stop passes the effect's hold to the deleter and does not release it at once, so the pointer
    // stays valid until the next Manager().Update.
    effect->Stop();
    // A paused game does not update the effect manager: the effect is still drawn.
    EXPECT_EQ(Alive(), 1) << "the deleter holds it";
    EXPECT_TRUE(effect->Draw());
    Manager().Update(0.1f);
    EXPECT_EQ(Alive(), 0);

    // One that was never started goes once something queues it for drawing.
    ParticleEffect* stopped = type->CreateEffect();
    stopped->SetDeleteOnStop(true);
    // It was never started and so never took a hold on itself. Queueing hands it to the deleter,
    // and the next update frees it.
    stopped->QueueDraw(0.1f);
    EXPECT_EQ(Alive(), 1);
    Manager().Update(0.1f);
    EXPECT_EQ(Alive(), 0);
}

TEST_F(ParticleEffectTest, EffectThatStopsItselfInAStepIsFreedByItsDeleter)
{
    ParticleEffect* effect = type->CreateEffect();
    // The first update steps from time 0, the second from 0.2, where the effect stops itself. It
    // must survive that update, because its own step is still running when it stops.
    Impl(effect).stopAt = 0.2f;
    effect->SetDeleteOnStop(true);
    effect->Start();
    Manager().Update(0.2f);
    Manager().Update(0.2f);
    EXPECT_FALSE(effect->IsPlaying());
    EXPECT_EQ(Alive(), 1);
    // The next update lets the deleter release the last hold, and the pointer must not be used
    // after this.
    Manager().Update(0.2f);
    EXPECT_EQ(Alive(), 0);
}

TEST_F(ParticleEffectTest, SetDeleteOnStopOnAPlayingEffectTakesOrDropsItsHoldOnItself)
{
    RefCountPtr<ParticleEffect> effect = Make();
    effect->Start();
    // The effect is already playing, so the hold that Start would have taken has to be taken now.
    effect->SetDeleteOnStop(true);
    EXPECT_EQ(effect->GetRefCount(), 2) << "the test's and its own";
    effect->Stop();
    // The hold is released by the deleter during an update, so the count is checked after one and
    // not straight after Stop.
    Manager().Update(0.1f);
    EXPECT_EQ(effect->GetRefCount(), 1) << "Stop dropped the hold it took, not the test's";

    effect->Start();
    EXPECT_EQ(effect->GetRefCount(), 2);
    // Nothing would release the hold once the flag is off, because Stop does so just for
    // delete-on-stop effects. It therefore has to go here, again by way of an update.
    effect->SetDeleteOnStop(false);
    Manager().Update(0.1f);
    EXPECT_EQ(effect->GetRefCount(), 1) << "no hold is left that nothing would drop";
    effect->Stop();
    Manager().Update(0.1f);
    EXPECT_EQ(effect->GetRefCount(), 1);
}

TEST_F(ParticleEffectTest, ResetStopsTheEffectAndRemovesItsParticles)
{
    RefCountPtr<ParticleEffect> effect = Make();
    StepRecordingImpl& impl = Impl(effect.Get());
    impl.emitPerStep = 2;
    effect->Start();
    Manager().Update(0.1f);
    // Unlike Stop, Reset also destroys the particles, sets both clocks back to zero and runs Init
    // a second time, the first being at construction.
    effect->Reset();
    EXPECT_FALSE(effect->IsPlaying());
    EXPECT_EQ(effect->GetParticleCount(), 0);
    EXPECT_EQ(LineParticle::destroyed, 2);
    EXPECT_EQ(impl.effectTime, 0.0f);
    EXPECT_EQ(impl.particleTime, 0.0f);
    EXPECT_EQ(impl.inits, 2) << "Init again at the end";
}

TEST_F(ParticleEffectTest, EffectsOfATypeWithSharedSlotsSimulateOncePerSlotAndDrawTheirMasters)
{
    // Two empty slots turn sharing on. The first effect to pick a slot fills it and simulates;
    // later ones with the same slot hold it as their master and only draw its particles.
    type->instances.Add(nullptr);
    type->instances.Add(nullptr);
    // The slots the three effects will pick, from the same generator values.
    vyk::Random ahead = vyk::GlobalRandom;
    std::vector<int32_t> picks;
    for (int32_t k = 0; k < 3; ++k)
        picks.push_back(ParticleType::PickInstanceSlot(ahead.Next(), 2));
    std::vector<RefCountPtr<ParticleEffect>> effects;
    for (int32_t k = 0; k < 3; ++k) {
        effects.push_back(Make());
        EXPECT_EQ(effects[k]->instanceSlot, picks[k]);
        EXPECT_TRUE(effects[k]->impl->effectRelative) << "shared particles are drawn at each effect's place";
    }
    int32_t simulating = 0;
    ParticleEffect* sharer = nullptr;
    for (const RefCountPtr<ParticleEffect>& effect : effects) {
        // The slots hold plain pointers, not references, so each effect has to clear its own entry
        // when it goes.
        ParticleEffect* entry = type->instances[effect->instanceSlot];
        if (entry == effect.Get()) {
            ++simulating;
            EXPECT_FALSE(effect->impl->master);
        } else {
            EXPECT_EQ(effect->impl->master.Get(), entry);
            sharer = effect.Get();
        }
    }
    EXPECT_LE(simulating, 2);
    // Always met: three effects cannot have three different slots out of two.
    ASSERT_NE(sharer, nullptr) << "three effects on two slots share one";
    ParticleEffect* master = sharer->impl->master.Get();

    // The sharer queues its master and draws the master's particles at its own place.
    Impl(master).emitPerStep = 1;
    master->Start();
    sharer->Start();
    // The particles are drawn with the sharer's translation (5, 0, 0), not the master's transform.
    // The matrix also holds a turn, which must not affect the offset in relative space.
    sharer->SetTransform(Placed(Matrix::kAffine, Vec3{5.0f, 0.0f, 0.0f}));
    sharer->QueueDraw(0.1f);
    EXPECT_TRUE(master->queued);
    // The sharer has no particles to simulate, so the step it asks for runs in the master.
    EXPECT_EQ(Impl(master).steps.size(), 1u);
    EXPECT_TRUE(Impl(sharer).steps.empty());
    EXPECT_EQ(sharer->GetParticleCount(), 0);
    Vec3 origin;
    sharer->Emit(type.Get(), &origin, &origin, 10.0f, 0.0f);
    EXPECT_EQ(sharer->GetParticleCount(), 0) << "a sharing effect emits nothing";
    sharer->impl->Render();
    LineParticle* shared = Particles(master)[0];
    EXPECT_EQ(shared->drawnBy, sharer->impl);
    EXPECT_EQ(shared->drawnOffset, (Vec3{5.0f, 0.0f, 0.0f}));

    // A stopped master goes on being drawn, its particles standing still, while the sharer holds it.
    const Vec3 before = shared->position;
    master->Stop();
    // Taken before the list is emptied, so the sharer outlives it. The loop then drops the other
    // effects, and the master is left with the reference in the sharer's implementation.
    RefCountPtr<ParticleEffect> sharerHeld(sharer);
    for (RefCountPtr<ParticleEffect>& effect : effects) {
        if (effect.Get() != sharer)
            effect = nullptr;
    }
    Manager().Update(0.1f);
    ASSERT_EQ(type->instances[sharer->instanceSlot], master) << "alive while the sharer holds it";
    sharer->QueueDraw(0.1f);
    sharer->impl->Render();
    EXPECT_EQ(shared->position, before);
    // One draw from the Render above and one from this, with no movement in between.
    EXPECT_EQ(shared->draws, 2);
    effects.clear();
    // Releases the sharer, and with it the last reference to its master, so both slots are given
    // up in a chain.
    sharerHeld = nullptr;
    EXPECT_EQ(type->instances[0], nullptr) << "each effect leaves the slot it held";
    EXPECT_EQ(type->instances[1], nullptr);
    EXPECT_EQ(Alive(), 0);
}

TEST_F(ParticleEffectTest, DroppedImplementationGivesUpItsSlotAndIsRebuilt)
{
    type->instances.Add(nullptr);
    type->simOnDraw = true;
    RefCountPtr<ParticleEffect> effect = Make();
    ASSERT_EQ(type->instances[0], effect.Get());
    effect->SetDeleteOnStop(true);
    effect->Start();
    Manager().Update(0.1f);
    // Puts the effect in the deferred list as well, so that DropImpl has to take it out of
    // everything it can be waiting in.
    Manager().Defer(effect.Get(), 0.1f);
    effect->DropImpl();
    EXPECT_EQ(effect->impl, nullptr);
    EXPECT_EQ(type->instances[0], nullptr);
    EXPECT_FALSE(effect->queued);
    EXPECT_FALSE(effect->deferred);
    EXPECT_FALSE(effect->IsPlaying());
    // The hold taken by Start goes to the deleter when the implementation is dropped, and this
    // update releases it.
    Manager().Update(0.1f);
    EXPECT_EQ(effect->GetRefCount(), 1) << "the hold on itself went with the implementation";
    // Drawing and queueing must do nothing while there is no implementation to call.
    effect->Draw();
    effect->QueueDraw(0.1f);

    // Builds a new implementation, so Init has run once on it and not twice. It claims the empty
    // slot again and takes sim-on-draw from the type, although SetDeleteOnStop had switched it
    // off.
    effect->RebuildImpl(type.Get());
    ASSERT_NE(effect->impl, nullptr);
    EXPECT_EQ(type->instances[0], effect.Get());
    EXPECT_EQ(Impl(effect.Get()).inits, 1);
    EXPECT_TRUE(effect->simOnDraw) << "as the type says";
}

TEST_F(ParticleEffectTest, EventsQueueAfterEqualTimesAndAreDroppedWithoutAFreeNode)
{
    // The queue links nodes it is given and allocates none, so their number is its capacity. They
    // are declared before the queue in order to outlive it.
    vyk::EffectEventNode nodes[3];
    vyk::EffectEventQueue queue;
    for (vyk::EffectEventNode& node : nodes)
        queue.AddFree(&node);
    EXPECT_TRUE(queue.Schedule(1, 2.0f));
    EXPECT_TRUE(queue.Schedule(2, 1.0f));
    EXPECT_TRUE(queue.Schedule(3, 2.0f));
    // Refused although it would come first: with all three nodes in use, no pending event makes
    // way for an earlier one.
    EXPECT_FALSE(queue.Schedule(4, 0.5f));
    std::vector<int32_t> order;
    for (vyk::EffectEventNode* node = queue.Head(); node; node = node->next)
        order.push_back(node->id);
    // Event 2 at 1.0 moves ahead of event 1, while event 3 at 2.0 goes behind event 1, which has
    // the same time but came first.
    EXPECT_EQ(order, (std::vector<int32_t>{2, 1, 3}));
    queue.PopHead();
    EXPECT_EQ(queue.Head()->id, 1);
    EXPECT_TRUE(queue.Schedule(5, 0.5f)) << "the popped node is free again";

    // Starting an effect drops its pending events.
    RefCountPtr<ParticleEffect> effect = Make();
    vyk::EffectEventQueue& events = effect->impl->eventQueue;
    vyk::EffectEventNode own[2];
    events.AddFree(&own[0]);
    events.AddFree(&own[1]);
    events.Schedule(7, 1.0f);
    events.Schedule(8, 2.0f);
    effect->Start();
    EXPECT_EQ(events.Head(), nullptr);
    // Both calls succeed only if Start returned the two pending nodes to the free list and did not
    // just forget them.
    EXPECT_TRUE(events.Schedule(9, 1.0f));
    EXPECT_TRUE(events.Schedule(9, 1.0f));
}

// The manager's half: shutdown and the table of effects.

TEST_F(ParticleEffectTest, ShutdownStopsSelfDeletingEffectsAndDestroysTheUnheldOnes)
{
    // Three kinds of holder: itself, nobody and the test. The flush ends the first, destroying the
    // particle manager ends the second, and the third must outlive both.
    ParticleEffect* selfDeleting = type->CreateEffect();
    selfDeleting->SetDeleteOnStop(true);
    selfDeleting->Start();
    ParticleEffect* unheld = type->CreateEffect();
    unheld->Start();
    RefCountPtr<ParticleEffect> held = Make();
    held->Start();
    EXPECT_EQ(Alive(), 3);

    Manager().Flush();
    EXPECT_EQ(Alive(), 2) << "stopped and released by its deleter";
    // The count is still asked of Manager() afterwards, which is a different object from the
    // particle manager destroyed here.
    vyk::DestroyParticleManager();
    EXPECT_EQ(Alive(), 1) << "nobody held it";
    EXPECT_TRUE(held->IsPlaying()) << "left to its holder";
}

TEST_F(ParticleEffectTest, ParticleEffectsTableShowsEveryEffect)
{
    vyk::DebugManager::Startup();
    // The particle manager is made anew after the debug manager has started, so that its table is
    // registered with it.
    vyk::DestroyParticleManager();
    vyk::CreateParticleManager();
    type->maxParticles = 12;
    Manager().AddType(S("spark"), type.Get());
    RefCountPtr<ParticleEffect> playing = Make();
    playing->SetDeleteOnStop(true);
    Impl(playing.Get()).emitPerStep = 2;
    playing->Start();
    Manager().Update(0.1f);
    // Changed between the two effects, so that their rows differ in the sim-on-draw column as
    // well.
    type->simOnDraw = true;
    RefCountPtr<ParticleEffect> idle = Make();

    vyk::Debug::Table* table = vyktest::FindDebugTable("Particle Effects");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->Group(), Manager().DebugSubsystem());
    vyk::Array<vyk::Debug::TableColumn> columns;
    table->GetColumns(columns);
    std::vector<std::string> titles;
    for (const vyk::Debug::TableColumn& column : columns)
        titles.push_back(column.title.CText());
    EXPECT_EQ(titles, (std::vector<std::string>{"Resource", "Running", "Auto-delete", "Sim-on-draw", "Simulated",
                                                "Particles", "Max Particles"}));
    std::vector<std::string> rows;
    // First positions the table on a row and returns false if there is none, so an empty table
    // skips the loop.
    for (bool more = table->First(); more; more = table->Next()) {
        vyk::Array<vyk::Debug::TableCell> cells;
        table->GetRow(cells);
        std::string row;
        for (const vyk::Debug::TableCell& cell : cells)
            row += std::string(cell.Text().CText()) + " ";
        rows.push_back(row);
    }
    // Sorting makes the comparison independent of the order in which the table lists the effects.
    // Each cell adds a space after itself, hence the one at the end of the expected rows.
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::string>{"spark false false true false 0 12 ",
                                              "spark true true false true 2 12 "}));
    playing->Stop();
    playing = nullptr;
    idle = nullptr;
    // Lets the deleter release the hold of the stopped effect, so that both effects are gone
    // before the debug manager shuts down.
    Manager().Update(0.1f);
    vyk::DebugManager::Shutdown();
}

} // namespace
