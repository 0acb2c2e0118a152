/*
 * Pins down what one particle does under the general algorithm, from its construction and birth
 * through motion, events, collisions and spawns to its draw calls, and holds the specialised
 * algorithms against it. A test switches attributes on in a fresh type, Born finalises it and
 * builds a Subject, and the Subject constructs the particle in memory of its own, binds it and
 * gives it birth. Results are read from the particle and, for its attribute blocks, from the
 * global particle context. That context shows the particle bound last, so Bind comes before a
 * read, an update, a draw or a destructor. Spawn lists and models are put in after finalising, and
 * a subject goes before its type and the database.
 */
#include "game/particles/Particle_xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx.h"
#include "game/particles/tests/GameEffectFixture.h"
#include "tests/support/LogCapture.h"
#include "vykRender/device/Sprite.h"
#include "vykRender/effect/ParticleDatabase.h"
#include "vykSys/math/Random.h"
#include "vykSys/math/Vec4.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace gamefxtest;
using GeneralParticle = Particle_xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx;
using ParticleAttr::Lifetime;

// The reference is const but the block pointers in it are not, so tests also use it to write into
// the bound particle's blocks. What it shows changes with the next Bind, including one made while
// particles spawn.
const ParticleContext& Ctx()
{
    return g_particleContext;
}

// Switches the attribute on in the type's own set and returns it for further settings. It has to
// run before the type is finalised, since finalising settles the block offsets, the event count
// and the algorithm from what is enabled.
template <class Attr>
Attr& On(ParticleType& type)
{
    Attr& attr = static_cast<Attr&>(*type.particleAttrs->Item(Attr::kIndex));
    attr.enabled = true;
    return attr;
}

// Equal bounds make the outcome certain whatever the generator gives, which is why the cases
// mostly pass the same number twice.
void Range(float out[2], float low, float high)
{
    out[0] = low;
    out[1] = high;
}

// The ids of the pending events, earliest first.
std::vector<int32_t> Pending(const vyk::Particle& particle)
{
    std::vector<int32_t> ids;
    for (const vyk::EffectEventNode* node = particle.events.Head(); node; node = node->next)
        ids.push_back(node->id);
    return ids;
}

// One particle of a type run by the general algorithm, in an effect of the type (not started), born at time
// 0 with the place and velocity given.
class Subject {
public:
    // The storage is counted in 8-byte words for the sake of alignment and rounded up: a size of
    // 100 bytes gives 100 / 8 + 1 = 13 words, or 104 bytes.
    Subject(RefCountPtr<GameParticleEffect> owner, ParticleType& type, const Vec3& at, const Vec3& moving)
        : effect(std::move(owner)), memory(size_t(type.particleSize) / 8 + 1)
    {
        particle = type.particleCtor(memory.data(), &type, &at, &moving);
        // Bound before its birth, so that Birth finds this particle's blocks in the context.
        Bind();
        particle->Birth(0.0f);
    }
    ~Subject()
    {
        // Another particle may have been bound since the last step, so the context is turned back
        // to this one before its destructor runs. The destructor is called by hand because the
        // memory belongs to the vector.
        Bind();
        particle->~Particle();
    }
    void Bind() { particle->Bind(effect->impl); }
    // Steps of dt from time from until time to.
    void Run(float from, float to, float dt)
    {
        // The margin absorbs rounding in the summed time: ten steps of 0.1 may add up to slightly
        // less than 1, and without it an eleventh step would follow. The particle is bound again
        // for each step, since spawning inside a step can leave another one bound.
        for (float t = from; t < to - 1e-6f; t += dt) {
            Bind();
            particle->Update(t, dt);
            // A dead particle is not updated again; it stays where it died for the checks.
            if (particle->dead)
                return;
        }
    }
    void Step(float t, float dt)
    {
        Bind();
        particle->Update(t, dt);
    }
    // The state shared by all particles of the effect, such as the trigger and the attractors. The
    // tests write to it directly instead of running the effect's own update.
    GameEffectState& State() { return *static_cast<GameParticleEffectImpl*>(effect->impl)->state; }
    vyk::ParticleEffectImpl& Impl() { return *effect->impl; }

    // Declared first and therefore released last, after the particle that refers to it has been
    // destroyed and its memory freed.
    RefCountPtr<GameParticleEffect> effect;
    std::vector<uint64_t> memory;
    vyk::Particle* particle = nullptr;
};

struct ParticleCase {
    const char* label;
    // Runs on the type before it is finalised; check runs after the birth.
    std::function<void(ParticleType&)> define;
    Vec3 at;
    Vec3 moving;
    // Runs and checks the particle, bound.
    std::function<void(Subject&)> check;
};

class GeneralParticleTest : public GameEffectTest {
protected:
    void SetUp() override
    {
        GameEffectTest::SetUp();
        // The game's full database, beside the test database of the base class. It is made after
        // the base, when the engine services are up.
        general = std::make_unique<GameParticleDatabase>();
    }
    void TearDown() override
    {
        // The subject goes first because its particle and effect use their types, then the spawned
        // types, then the database they were made from, and the engine services last.
        subject.reset();
        spawned.clear();
        general.reset();
        GameEffectTest::TearDown();
    }

    RefCountPtr<ParticleType> Type()
    {
        RefCountPtr<ParticleType> type(ParticleType::Create(*general));
        type->simOnDraw = false;
        // High enough that the ordinary spawn cases are not cut short; the tests of the limits set
        // their own.
        type->maxParticles = 1000;
        return type;
    }
    // A finalised type without attributes for the spawn lists; its particles move in a straight line.
    ParticleType* SpawnedType()
    {
        RefCountPtr<ParticleType> type = Type();
        type->Finalise();
        // This reference keeps the type alive: the caller gets a raw pointer, and the spawn list
        // that will hold it is filled only later.
        spawned.push_back(type);
        return type.Get();
    }
    // Finalising rebuilds spawn lists from their names, so the types go in once it is done.
    template <class Attr>
    void SpawnsInto(Attr& attr, std::initializer_list<ParticleType*> types)
    {
        // Copied into a vector because the array behind an initializer list ends with the call,
        // while the filling waits for Born. The attribute is captured by reference, so its type
        // must live until then. A null entry is allowed and stands for a name that resolved to
        // nothing.
        std::vector<ParticleType*> list(types);
        afterFinalise.push_back([&attr, list] {
            for (ParticleType* type : list)
                attr.spawnList.entries.Add(RefCountPtr<ParticleType>(type));
        });
    }
    Subject& Born(ParticleType& type, const Vec3& at, const Vec3& moving)
    {
        // Finalise comes first, then the queued fillings, then the effect. Make finalises only a
        // type that has no effect algorithm yet, so it does not rebuild the lists filled here.
        type.Finalise();
        for (const std::function<void()>& fill : afterFinalise)
            fill();
        afterFinalise.clear();
        // The new subject is built before the old one is destroyed, and the old one's destructor
        // binds itself. Loops therefore reset the subject before calling this again; otherwise the
        // context would be left on the destroyed particle.
        subject = std::make_unique<Subject>(Make(type), type, at, moving);
        return *subject;
    }

    // Each case on a particle of a type of its own, born and bound.
    template <size_t N>
    void RunCases(const ParticleCase (&cases)[N])
    {
        for (const ParticleCase& c : cases) {
            SCOPED_TRACE(c.label);
            RefCountPtr<ParticleType> type = Type();
            c.define(*type);
            Subject& s = Born(*type, c.at, c.moving);
            s.Bind();
            c.check(s);
            // Destroyed here, while the type declared in this turn of the loop still exists.
            subject.reset();
        }
    }

    std::unique_ptr<GameParticleDatabase> general;
    std::vector<RefCountPtr<ParticleType>> spawned;
    std::unique_ptr<Subject> subject;
    // Work that waits until the type is finalised: filling spawn lists and setting models. Born
    // runs it once and empties the list, so nothing carries over to the next type.
    std::vector<std::function<void()>> afterFinalise;
};

TEST_F(GeneralParticleTest, BirthSetsTheBlocksOfPresentAttributesInOrder)
{
    const ParticleCase cases[] = {
        {"no attributes: a straight line, no death, no events", [](ParticleType&) {}, {1, 2, 3}, {1, 2, 3},
         [](Subject& s) {
             EXPECT_TRUE(Pending(*s.particle).empty());
             // Four steps of 0.5 s: x goes from 1 to 1 + 1 * 2 = 3 and z from 3 to 3 + 3 * 2 = 9.
             // The further step of 1000 s shows that without a lifetime no amount of time kills.
             s.Run(0, 2, 0.5f);
             EXPECT_NEAR(s.particle->position.x, 3.0f, 1e-5f);
             EXPECT_NEAR(s.particle->position.z, 9.0f, 1e-5f);
             s.Step(2, 1000);
             EXPECT_FALSE(s.particle->dead);
         }},
        {"lifetime (1, 1): death event at 1 exactly, the queue head",
         [](ParticleType& t) { On<PAttrLifetime>(t); }, {}, {},
         [](Subject& s) {
             EXPECT_EQ(Ctx().lifetime->deathTime, 1.0f);
             EXPECT_EQ(Pending(*s.particle), std::vector<int32_t>{Lifetime});
             // Just short of the death time the particle lives; the next thousandth reaches 1 and
             // the event is due, so an event at the very end of a step belongs to that step.
             s.Step(0, 0.999f);
             EXPECT_FALSE(s.particle->dead);
             s.Step(0.999f, 0.001f);
             EXPECT_TRUE(s.particle->dead);
         }},
        {"equal times keep the order of scheduling",
         [](ParticleType& t) {
             // The death, the end of the scaling and the end of the spin all fall due at time 1.
             On<PAttrLifetime>(t);
             On<PAttrModelDraw>(t);
             Range(On<PAttrModelScale>(t).scaleTime, 1, 1);
             Range(On<PAttrModelSpin>(t).spinTime, 1, 1);
         },
         {}, {},
         [](Subject& s) {
             // ModelScale has index 15 and ModelSpin 14, so the expected queue follows the order
             // in which Birth schedules and not the attribute indices.
             EXPECT_EQ(Pending(*s.particle),
                       (std::vector<int32_t>{Lifetime, ParticleAttr::ModelScale, ParticleAttr::ModelSpin}));
         }},
        {"a point sprite keeps its full size",
         [](ParticleType& t) { Range(On<PAttrSpriteDraw>(t).scale, 10, 10); }, {}, {},
         [](Subject&) {
             EXPECT_EQ(Ctx().spriteDraw->drawKind, PAttrSpriteDraw::kPointSprite);
             EXPECT_EQ(Ctx().spriteDraw->scale.x, 10.0f);
             EXPECT_EQ(Ctx().spriteDraw->scale.y, 10.0f);
         }},
        {"with SpriteSpin it is a billboard of half extents",
         [](ParticleType& t) {
             Range(On<PAttrSpriteDraw>(t).scale, 10, 10);
             On<PAttrSpriteSpin>(t);
         },
         {}, {},
         [](Subject&) {
             EXPECT_EQ(Ctx().spriteDraw->drawKind, PAttrSpriteDraw::kBillboard);
             // The full size of 10 is halved to 5 for the width, while the depth scale in z keeps
             // the 10.
             EXPECT_EQ(Ctx().spriteDraw->scale.x, 5.0f);
             EXPECT_EQ(Ctx().spriteDraw->scale.z, 10.0f);
         }},
        {"unequal ratios: a billboard too",
         [](ParticleType& t) { On<PAttrSpriteDraw>(t).scaleRatioY = 2.0f; }, {}, {},
         [](Subject&) { EXPECT_EQ(Ctx().spriteDraw->drawKind, PAttrSpriteDraw::kBillboard); }},
        {"no colour change without a time or a lifetime",
         [](ParticleType& t) {
             On<PAttrSpriteDraw>(t);
             On<PAttrSpriteColorChange>(t);
         },
         {}, {},
         [](Subject& s) {
             // State 0 with a rate of 0 means that no change is running. The inverse of a missing
             // time is set to 0, not computed, so nothing infinite gets into the colour.
             EXPECT_EQ(Ctx().spriteColor->state, 0);
             EXPECT_EQ(Ctx().spriteColor->inverseChangeTime, 0.0f);
             EXPECT_TRUE(Pending(*s.particle).empty());
         }},
        {"attractor index 2 takes the second attractor",
         [](ParticleType& t) {
             On<PAttrAttractor>(t).attractorIndex = 2;
             On<PAttrAttractorCollide>(t);
         },
         {}, {},
         [](Subject& s) {
             // The block points at the effect's state instead of copying it, so the particle sees
             // the attractor wherever the effect moves it later.
             EXPECT_EQ(Ctx().attractor->position, &s.State().attractor2Pos);
             EXPECT_EQ(Ctx().attractorCollide->radius, &s.State().attractor2Radius);
         }},
        {"spin axis 5 turns about z; ModelSpin and ModelScale replace ModelDraw's angle and scale",
         [](ParticleType& t) {
             PAttrModelDraw& draw = On<PAttrModelDraw>(t);
             Range(draw.initRotation, 1, 1);
             Range(draw.initScale, 3, 3);
             draw.initScaleRatio = Vec3{1, 2, 3};
             On<PAttrModelSpin>(t).spinAxis = 5;
             Range(On<PAttrModelScale>(t).startScale, 2, 2);
         },
         {}, {},
         [](Subject&) {
             // An axis number beyond x and y falls to z. The angle is 0 although ModelDraw asks
             // for 1, and the scale is 2 on each axis checked although ModelDraw would give 3
             // times its ratios, as the next case shows.
             EXPECT_EQ(Ctx().modelDraw->rotationAxis.z, 1.0f);
             EXPECT_EQ(Ctx().modelDraw->rotationAngle, 0.0f);
             EXPECT_EQ(Ctx().modelDraw->scale.y, 2.0f);
             EXPECT_EQ(Ctx().modelDraw->scale.z, 2.0f);
         }},
        {"ModelDraw alone keeps its angle and ratios", [](ParticleType& t) {
             PAttrModelDraw& draw = On<PAttrModelDraw>(t);
             Range(draw.initRotation, 1, 1);
             Range(draw.initScale, 3, 3);
             draw.initScaleRatio = Vec3{1, 2, 3};
         },
         {}, {},
         [](Subject&) {
             EXPECT_EQ(Ctx().modelDraw->rotationAngle, 1.0f);
             // 3 times the ratio of 3.
             EXPECT_EQ(Ctx().modelDraw->scale.z, 9.0f);
         }},
        {"init velocity along the constructed direction, plus it when relative",
         [](ParticleType& t) {
             PAttrInitVelocity& init = On<PAttrInitVelocity>(t);
             Range(init.speed, 10, 10);
             init.relative = true;
         },
         {}, {0, 3, 4},
         [](Subject& s) {
             // The direction (0, 3, 4) has length 5, so a speed of 10 along it gives (0, 6, 8);
             // being relative adds the constructed velocity, which makes 9 and 12.
             EXPECT_NEAR(s.particle->velocity.y, 6.0f + 3.0f, 1e-5f);
             EXPECT_NEAR(s.particle->velocity.z, 8.0f + 4.0f, 1e-5f);
         }},
        {"an angle of 90 degrees leaves the direction at right angles",
         [](ParticleType& t) {
             Range(On<PAttrInitVelocity>(t).speed, 10, 10);
             Range(On<PAttrAngle>(t).angle, 1.5707964f, 1.5707964f);
         },
         {}, {1, 0, 0},
         [](Subject& s) {
             // Which way round the old direction the particle leaves is drawn at random, so only
             // the part along it, 0, and the speed, 10, can be checked.
             EXPECT_NEAR(s.particle->velocity.x, 0.0f, 1e-4f);
             EXPECT_NEAR(s.particle->velocity.Length(), 10.0f, 1e-4f);
         }},
        {"collisions left from TMaxCollisions; own gravity scaled",
         [](ParticleType& t) {
             On<PAttrCollideDeath>(t).maxCollisions = 3;
             PAttrGravity& gravity = On<PAttrGravity>(t);
             Range(gravity.scale, 2, 2);
             gravity.acceleration = Vec3{0, 0, -5};
         },
         {}, {},
         [](Subject&) {
             EXPECT_EQ(Ctx().collideDeath->collisionsLeft, 3);
             // The acceleration of -5 times the drawn scale of 2.
             EXPECT_EQ(Ctx().gravity->acceleration.z, -10.0f);
         }},
    };
    RunCases(cases);
}

TEST_F(GeneralParticleTest, TimedSpawnCountsNeverForeverAndOnce)
{
    struct Case {
        int32_t count;
        size_t pending;
        int32_t spawnsInOneSecond;
    };
    // Interval 0.25 s: due at 0.25, 0.5, 0.75 and 1.0.
    for (const Case& c : {Case{-1, 0, 0}, Case{0, 1, 4}, Case{1, 1, 1}, Case{3, 1, 3}}) {
        SCOPED_TRACE(c.count);
        RefCountPtr<ParticleType> type = Type();
        PAttrTimedSpawn& spawn = On<PAttrTimedSpawn>(*type);
        spawn.spawnCount = c.count;
        Range(spawn.interval, 0.25f, 0.25f);
        SpawnsInto(spawn, {SpawnedType()});
        Subject& s = Born(*type, {}, {});
        // At most one spawn event is queued at a time, even for the endless count; firing it
        // queues the next. Four spawns in the second thus still show one pending event at birth.
        EXPECT_EQ(Pending(*s.particle).size(), c.pending);
        // One long step has to fire each event that falls due inside it, including the one at
        // exactly 1.0.
        s.Step(0, 1.0f);
        // The spawned type has no lifetime, so those alive are all that were spawned. The subject
        // is built outside the effect's list and is not counted, which is why a count of -1 gives
        // 0.
        EXPECT_EQ(s.Impl().liveCount, c.spawnsInOneSecond);
        subject.reset();
    }
}

TEST_F(GeneralParticleTest, TheStepFiresEventsMovesCollidesAndDies)
{
    const auto floorAt0 = [](ParticleType& t) { On<PAttrZCollide>(t); };
    const ParticleCase cases[] = {
        {"death inside the step: moved up to it, its spawn born then and run for the rest",
         [this](ParticleType& t) {
             On<PAttrLifetime>(t);
             SpawnsInto(On<PAttrDeathSpawn>(t), {SpawnedType()});
         },
         {}, {10, 0, 0},
         [](Subject& s) {
             // The lifetime of 1 s ends inside the step, at x = 10. The spawn is born there at
             // time 1 with the same velocity and runs the remaining 0.5 s, which takes it to 15.
             s.Step(0, 1.5f);
             EXPECT_TRUE(s.particle->dead);
             EXPECT_NEAR(s.particle->position.x, 10.0f, 1e-4f);
             ASSERT_EQ(s.Impl().liveCount, 1);
             EXPECT_NEAR(s.Impl().particles->position.x, 15.0f, 1e-4f);
         }},
        {"ZCollide on the floor moving down: contact at zero span, applied once",
         floorAt0, {0, 0, 0}, {1, 0, -1},
         [](Subject& s) {
             // The particle already touches the floor, so the contact comes before any motion. The
             // vertical speed turns from -1 to 1 once, and the place stays as it was for this
             // step; a second turn would send the particle down again.
             s.Step(0, 1.0f);
             EXPECT_EQ(s.particle->position.x, 0.0f);
             EXPECT_EQ(s.particle->position.z, 0.0f);
             EXPECT_EQ(s.particle->velocity.x, 1.0f);
             EXPECT_EQ(s.particle->velocity.z, 1.0f);
         }},
        {"TMaxCollisions 1: the first contact kills, at the contact",
         [](ParticleType& t) {
             On<PAttrZCollide>(t);
             On<PAttrCollideDeath>(t).maxCollisions = 1;
         },
         {0, 0, 1}, {0, 0, -2},
         [](Subject& s) {
             // From height 1 at 2 per second the contact comes after 0.5 s. The particle dies
             // there, and the other half of the step is not run.
             s.Step(0, 1.0f);
             EXPECT_TRUE(s.particle->dead);
             EXPECT_NEAR(s.particle->position.z, 0.0f, 1e-6f);
         }},
        {"energy (0, 0) stops the particle on the floor",
         [](ParticleType& t) {
             On<PAttrZCollide>(t);
             Range(On<PAttrCollideEnergy>(t).energy, 0, 0);
         },
         {0, 0, 1}, {0, 0, -2},
         [](Subject& s) {
             // The energy scales the speed after the contact: with 0 nothing is left to carry the
             // particle up in the rest of the step.
             s.Step(0, 1.0f);
             EXPECT_EQ(s.particle->velocity.z, 0.0f);
             EXPECT_NEAR(s.particle->position.z, 0.0f, 1e-6f);
         }},
        {"two spawns per bounce",
         [this](ParticleType& t) {
             On<PAttrZCollide>(t);
             PAttrCollideSpawn& spawn = On<PAttrCollideSpawn>(t);
             spawn.spawnCount = 2;
             SpawnsInto(spawn, {SpawnedType()});
         },
         {0, 0, 1}, {0, 0, -2},
         [](Subject& s) {
             // The step holds one contact, at 0.5 s; afterwards the particle rises until the step
             // ends. Two live spawns therefore come from that one bounce.
             s.Step(0, 1.0f);
             EXPECT_EQ(s.Impl().liveCount, 2);
         }},
        {"four death spawns over two types",
         [this](ParticleType& t) {
             On<PAttrLifetime>(t);
             PAttrDeathSpawn& spawn = On<PAttrDeathSpawn>(t);
             spawn.spawnCount = 4;
             SpawnsInto(spawn, {SpawnedType(), SpawnedType()});
         },
         {}, {},
         [](Subject& s) {
             // The count is the total for the death: four particles picked from the two types, not
             // four of each.
             s.Step(0, 2.0f);
             EXPECT_EQ(s.Impl().liveCount, 4);
         }},
        {"TriggerDeath dies before motion",
         [](ParticleType& t) { On<PAttrTriggerDeath>(t); }, {}, {5, 0, 0},
         [](Subject& s) {
             // Raised by hand in the effect's shared state. Had the particle moved before it
             // looked at the trigger, x would be 5.
             s.State().triggered = true;
             s.Step(0, 1.0f);
             EXPECT_TRUE(s.particle->dead);
             EXPECT_EQ(s.particle->position.x, 0.0f);
         }},
        {"SpriteScale ping-pong swings with period 2T",
         [](ParticleType& t) {
             PAttrSpriteDraw& draw = On<PAttrSpriteDraw>(t);
             Range(draw.scale, 10, 10);
             PAttrSpriteScale& scale = On<PAttrSpriteScale>(t);
             Range(scale.scaleTime, 1, 1);
             Range(scale.endScale, 20, 20);
             scale.pingPong = true;
         },
         {}, {},
         [](Subject& s) {
             // SpriteScale makes the sprite a billboard, so the sizes are half extents: 10 starts
             // as 5 and the end scale of 20 as 10. It takes 1 s to get there and 1 s to come back,
             // so steps of 0.5 s give 5, 7.5, 10, 7.5, 5 and so on.
             const float expected[] = {5, 7.5f, 10, 7.5f, 5, 7.5f, 10, 7.5f, 5};
             for (int32_t k = 0; k < 9; ++k) {
                 s.Bind();
                 // Read before the step, so the first value is the one set at birth.
                 EXPECT_NEAR(Ctx().spriteDraw->scale.x, expected[k], 1e-4f) << "at " << 0.5f * float(k);
                 s.Step(0.5f * float(k), 0.5f);
             }
         }},
        {"gravity alone follows the closed form",
         [](ParticleType& t) { On<PAttrGravity>(t).acceleration = Vec3{0, 0, -10}; }, {}, {3, 0, 20},
         [](Subject& s) {
             // After 1 s the height is 20 * 1 - 10 / 2 = 15. Ten steps that each used the speed at
             // their end would give 14.5, and at their start 15.5, so each step has to count the
             // acceleration's own share of the way.
             s.Run(0, 1.0f, 0.1f);
             EXPECT_NEAR(s.particle->position.x, 3.0f, 1e-4f);
             EXPECT_NEAR(s.particle->position.z, 15.0f, 1e-4f);
             EXPECT_NEAR(s.particle->velocity.z, 10.0f, 1e-4f);
         }},
        {"a fall of 5 onto the floor bounces back up to 5",
         [](ParticleType& t) {
             On<PAttrZCollide>(t);
             On<PAttrGravity>(t).acceleration = Vec3{0, 0, -10};
         },
         {0, 0, 5}, {},
         [](Subject& s) {
             // Falling 5 under an acceleration of 10 takes 1 s and ends at a speed of 10. The
             // contact turns it round in full, as no CollideEnergy takes any away, and a second
             // later the particle is back at 5 and at rest.
             s.Run(0, 1.0f, 0.1f);
             EXPECT_NEAR(s.particle->position.z, 0.0f, 1e-3f);
             EXPECT_NEAR(s.particle->velocity.z, 10.0f, 1e-3f);
             s.Run(1.0f, 2.0f, 0.1f);
             EXPECT_NEAR(s.particle->position.z, 5.0f, 1e-3f);
             EXPECT_NEAR(s.particle->velocity.z, 0.0f, 1e-3f);
         }},
    };
    RunCases(cases);
}

TEST_F(GeneralParticleTest, TerrainCollisionStopsAboveTheHitAndBouncesForTheRest)
{
    AddFloor(0.0f, 100.0f);
    struct Case {
        int32_t bounce;
        float x;
        float vx;
    };
    // From z 1 down 2.5 per second: the floor at 40 % of the span; the rest, 0.6 s, runs from 0.1 above it.
    for (const Case& c : {Case{PAttrTerrainCollide::kReflect, 1.0f, 1.0f}, Case{PAttrTerrainCollide::kNormal, 0.4f, 0.0f}}) {
        SCOPED_TRACE(c.bounce);
        RefCountPtr<ParticleType> type = Type();
        On<PAttrTerrainCollide>(*type).bounce = c.bounce;
        Subject& s = Born(*type, {0, 0, 1}, {1, 0, -2.5f});
        s.Step(0, 1.0f);
        // The floor is reached after 0.4 s, at x = 0.4. Reflected, the particle keeps its sideways
        // speed for the other 0.6 s and ends at 1.0; bounced along the normal it loses that speed
        // and stays at 0.4. Both rise from 0.1 by 0.6 * 2.5 = 1.5.
        EXPECT_NEAR(s.particle->position.x, c.x, 1e-3f);
        EXPECT_NEAR(s.particle->position.z, 0.1f + 1.5f, 1e-3f);
        EXPECT_NEAR(s.particle->velocity.x, c.vx, 1e-4f);
        EXPECT_NEAR(s.particle->velocity.z, 2.5f, 1e-4f);
        subject.reset();
    }
}

TEST_F(GeneralParticleTest, TheTerrainFloorIsProbedOnceAtBirth)
{
    AddFloor(1000.0f, 100.0f);
    RefCountPtr<ParticleType> type = Type();
    On<PAttrTerrainZCollide>(*type);
    Born(*type, {0, 0, 2000}, {}).Bind();
    // Read without a single step having been run, so the height comes from the birth itself.
    EXPECT_NEAR(Ctx().terrainZ->floorHeight, 1000.0f, 1e-3f);
    subject.reset();

    RefCountPtr<ParticleType> away = Type();
    On<PAttrTerrainZCollide>(*away).probeLength = 500.0f;
    Born(*away, {0, 0, 2000}, {}).Bind();
    // The floor lies 1000 below the particle and the probe reaches only 500. With no hit the end
    // of the probe, 2000 - 500, becomes the floor height.
    EXPECT_EQ(Ctx().terrainZ->floorHeight, 1500.0f);
}

TEST_F(GeneralParticleTest, SegmentHitsSphere)
{
    struct Case {
        const char* label;
        // d is the whole way moved, not a unit direction: a move of 1 towards a sphere 10 away
        // stops short, while a move of 10 reaches it.
        Vec3 start, d, centre;
        float radius;
        bool hit;
    };
    const Case cases[] = {
        {"ends inside", {0, 0, 0}, {10, 0, 0}, {10, 0, 0}, 1, true},
        {"passes through", {0, 0, 0}, {10, 0, 0}, {5, 0.5f, 0}, 1, true},
        {"passes beside", {0, 0, 0}, {10, 0, 0}, {5, 2, 0}, 1, false},
        {"points away though it starts inside", {0, 0, 0}, {-1, 0, 0}, {0.5f, 0, 0}, 1, false},
        {"stops short", {0, 0, 0}, {1, 0, 0}, {10, 0, 0}, 1, false},
        {"no motion", {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 1, false},
    };
    // Two answers may surprise a caller: a particle that starts inside the sphere misses it when
    // it moves away from the centre, and one that does not move misses it even when it sits on the
    // centre.
    for (const Case& c : cases)
        EXPECT_EQ(GeneralParticle::SegmentHitsSphere(c.start, c.d, c.centre, c.radius), c.hit) << c.label;
}

TEST_F(GeneralParticleTest, TimesOfZeroOrLessChangeNothingAndScheduleNothing)
{
    RefCountPtr<ParticleType> type = Type();
    Range(On<PAttrSpriteDraw>(*type).scale, 10, 10);
    PAttrSpriteScale& scale = On<PAttrSpriteScale>(*type);
    // Zero and negative times run through every attribute here that would divide by its time. The
    // rates must come out as 0, and no end event may be queued, since it would already be due at
    // birth.
    Range(scale.scaleTime, -1, -1);
    scale.pingPong = true;
    Range(On<PAttrSpriteSpin>(*type).spinTime, 0, -1);
    On<PAttrModelDraw>(*type);
    Range(On<PAttrModelScale>(*type).scaleTime, -2, -2);
    Range(On<PAttrModelSpin>(*type).spinTime, -2, -2);
    Subject& s = Born(*type, {}, {});
    s.Bind();
    EXPECT_TRUE(Pending(*s.particle).empty());
    EXPECT_EQ(Ctx().spriteScale->scaleRate.x, 0.0f);
    EXPECT_EQ(Ctx().spriteSpin->spinAcceleration, 0.0f);
    EXPECT_EQ(Ctx().modelScale->scaleRate.x, 0.0f);
    EXPECT_EQ(Ctx().modelSpin->spinAcceleration, 0.0f);
    s.Run(0, 2.0f, 0.5f);
    s.Bind();
    // Still the half extent of the drawn size 10 after four steps, although ping-pong scaling is
    // on.
    EXPECT_EQ(Ctx().spriteDraw->scale.x, 5.0f);
}

TEST_F(GeneralParticleTest, ATimedSpawnIntervalOfZeroIsRaisedToAHundredthOfASecond)
{
    RefCountPtr<ParticleType> type = Type();
    PAttrTimedSpawn& spawn = On<PAttrTimedSpawn>(*type);
    spawn.spawnCount = 0;
    Range(spawn.interval, 0, 0);
    SpawnsInto(spawn, {SpawnedType()});
    Subject& s = Born(*type, {}, {});
    // 0.5 s at an interval of 0.01 s gives 50 spawns; the last may fall just beyond the step once
    // the times are summed up, hence 49 or 50. With an interval of 0 the next event would be due
    // at the same moment for ever.
    s.Step(0, 0.5f);
    EXPECT_GE(s.Impl().liveCount, 49);
    EXPECT_LE(s.Impl().liveCount, 50);
}

// The generator values drawn since the copy was taken, counted up to limit.
int64_t DrawsSince(vyk::Random copy, int64_t limit)
{
    const auto same = [](const vyk::Random& a, const vyk::Random& b) {
        return a.i == b.i && a.j == b.j && std::equal(std::begin(a.table), std::end(a.table), std::begin(b.table));
    };
    int64_t draws = 0;
    for (; draws < limit && !same(copy, vyk::GlobalRandom); ++draws)
        copy.Next();
    return draws;
}

TEST_F(GeneralParticleTest, ADeathSpawnCountStopsWhenTheEffectIsFullOrTheStepsSpawnsAreSpent)
{
    constexpr int32_t kMax = 10;
    struct Case {
        const char* label;
        bool resolved;
        int32_t picks;
        int32_t live;
    };
    const Case cases[] = {
        {"a type that lives fills the effect", true, kMax, kMax},
        {"a name that resolved to nothing spends the step's spawns", false,
         vyk::ParticleEffectImpl::kSpawnsPerParticle * kMax, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RefCountPtr<ParticleType> type = Type();
        type->maxParticles = kMax;
        On<PAttrLifetime>(*type);
        PAttrDeathSpawn& spawn = On<PAttrDeathSpawn>(*type);
        // Far more than either limit, so a loop that ran the full count would show up in the
        // number of draws.
        spawn.spawnCount = 1000000;
        SpawnsInto(spawn, {c.resolved ? SpawnedType() : nullptr});
        Subject& s = Born(*type, {}, {});
        // Copied after the birth, so that the draws counted are those of the step alone.
        const vyk::Random before = vyk::GlobalRandom;
        s.Step(0, 1.5f);
        // The chance is drawn once for the whole death and each attempted spawn draws once for its
        // pick: 1 + 10 when the effect fills. The spawned type has no attributes and adds no draws
        // of its own.
        EXPECT_EQ(DrawsSince(before, 2 * spawn.spawnCount), 1 + c.picks) << "the chance, then the picks";
        EXPECT_EQ(s.Impl().liveCount, c.live);
        subject.reset();
    }
}

// Stands in for a type's particle constructor: counts the particles made and the most that were alive
// in the effect while one was made.
struct CountingConstructor {
    static vyk::Particle* Construct(void* memory, ParticleType* type, const Vec3* position, const Vec3* velocity)
    {
        ++made;
        mostAlive = std::max(mostAlive, Ctx().effect->liveCount);
        return original(memory, type, position, velocity);
    }

    inline static vyk::ParticleConstructor original = nullptr;
    inline static int64_t made = 0;
    inline static int32_t mostAlive = 0;
};

TEST_F(GeneralParticleTest, ParticlesThatDieAtBirthSpawningTheirOwnKindStopAtTheStepsSpawns)
{
    struct Case {
        int32_t perDeath;
        int32_t maxParticles;
    };
    // Two a death would double the work with each particle the effect allows; one a death would nest an
    // emission per particle allowed. The particles alive while one is made are its ancestors, each still
    // in its first update: the nesting.
    for (const Case& c : {Case{2, 16}, Case{1, 10000}}) {
        SCOPED_TRACE(c.perDeath);
        RefCountPtr<ParticleType> type = Type();
        type->maxParticles = c.maxParticles;
        // A lifetime of 0 makes a particle die in its first update, where its death spawns more of
        // the same type, and so on.
        Range(On<PAttrLifetime>(*type).lifetime, 0, 0);
        PAttrDeathSpawn& spawn = On<PAttrDeathSpawn>(*type);
        spawn.spawnCount = c.perDeath;
        SpawnsInto(spawn, {type.Get()});
        Subject& s = Born(*type, {}, {});
        // Swapped after the subject was made, so the subject itself is not counted and only its
        // descendants are.
        CountingConstructor::original = type->particleCtor;
        CountingConstructor::made = 0;
        CountingConstructor::mostAlive = 0;
        type->particleCtor = CountingConstructor::Construct;
        s.Step(0, 0.1f);
        EXPECT_TRUE(s.particle->dead);
        EXPECT_LE(CountingConstructor::made, int64_t{vyk::ParticleEffectImpl::kSpawnsPerParticle} * c.maxParticles);
        // Stays below the depth limit even in the second case, where 10000 particles are allowed
        // and each death spawns one.
        EXPECT_LT(CountingConstructor::mostAlive, vyk::ParticleEffectImpl::kMaxEmitDepth);
        EXPECT_EQ(s.Impl().liveCount, 0);
        subject.reset();
        // The type names itself.
        spawn.ReleaseTypes();
    }
}

TEST_F(GeneralParticleTest, BindGivesEachParticleItsOwnBlocksWhateverWasBoundBefore)
{
    RefCountPtr<ParticleType> sprites = Type();
    On<PAttrLifetime>(*sprites);
    On<PAttrGravity>(*sprites);
    On<PAttrSpriteDraw>(*sprites);
    sprites->Finalise();
    RefCountPtr<ParticleType> models = Type();
    On<PAttrLifetime>(*models);
    On<PAttrModelDraw>(*models);
    models->Finalise();
    // One effect hosts all six particles, whatever their type, so nothing but Bind itself tells
    // their blocks apart.
    RefCountPtr<GameParticleEffect> effect = Make(*sprites);

    // Two particles of each layout, and the sprite type run by the general algorithm and by the model one,
    // whose mask leaves the sprite block out.
    using SpriteParticle = Particle_xxxxxxxxxxxxx0000000xxxxx1xxx00xxxxxxxx;
    using ModelParticle = Particle_xxxxxxxxxxxx00xxxxxx000000xxx00xxxxxx00;
    struct Made {
        vyk::Particle* particle;
        uint64_t allowed;
        // The particle lives in this buffer. Moving the vector into the record, or the records
        // when made grows, keeps the buffer where it is, so the particle's address stays good.
        std::vector<uint64_t> memory;
    };
    std::vector<Made> made;
    const auto make = [&](auto construct, uint64_t allowed, ParticleType& type) {
        std::vector<uint64_t> memory(size_t(type.particleSize) / 8 + 1);
        const Vec3 at, moving;
        vyk::Particle* particle = construct(memory.data(), &type, &at, &moving);
        particle->Bind(effect->impl);
        particle->Birth(0.0f);
        made.push_back({particle, allowed, std::move(memory)});
    };
    make(SpriteParticle::Construct, SpriteParticle::kAllowed, *sprites);
    make(SpriteParticle::Construct, SpriteParticle::kAllowed, *sprites);
    make(ModelParticle::Construct, ModelParticle::kAllowed, *models);
    make(ModelParticle::Construct, ModelParticle::kAllowed, *models);
    // The last two share the sprite type with the first two but not their algorithm. The same
    // offsets must then give the sprite block for the general algorithm and null for the model
    // one.
    make(GeneralParticle::Construct, GeneralParticle::kAllowed, *sprites);
    make(ModelParticle::Construct, ModelParticle::kAllowed, *sprites);

    using Field = const void* (*)();
    const std::pair<int32_t, Field> fields[] = {
        {ParticleAttr::Lifetime, [] { return static_cast<const void*>(Ctx().lifetime); }},
        {ParticleAttr::Gravity, [] { return static_cast<const void*>(Ctx().gravity); }},
        {ParticleAttr::SpriteDraw, [] { return static_cast<const void*>(Ctx().spriteDraw); }},
        {ParticleAttr::ModelDraw, [] { return static_cast<const void*>(Ctx().modelDraw); }},
    };
    // The order brings together neighbours of the same type and algorithm, of the same type under
    // different algorithms, of different types, and one particle bound twice running. A Bind that
    // took a shortcut on any of these would leave a stale pointer.
    for (int32_t k : {0, 1, 0, 2, 3, 1, 4, 0, 5, 1, 2, 5, 4, 4}) {
        SCOPED_TRACE(k);
        vyk::Particle& particle = *made[size_t(k)].particle;
        particle.Bind(effect->impl);
        EXPECT_EQ(Ctx().type, particle.type);
        EXPECT_EQ(Ctx().attrs, particle.type->particleAttrs);
        EXPECT_EQ(Ctx().presence[0], particle.type->particlePresence[0]);
        for (const auto& [index, field] : fields) {
            const int32_t offset = particle.type->particleDataOffsets[index];
            // An offset of 0 means that the type has no such block. A block the type does have is
            // still left out when the algorithm's mask lacks its bit, as for the sprite block of
            // the sixth particle.
            const bool kept = ((made[size_t(k)].allowed >> index) & 1u) && offset != 0;
            EXPECT_EQ(field(), kept ? reinterpret_cast<char*>(&particle) + offset : nullptr) << index;
        }
    }
    for (Made& m : made) {
        m.particle->Bind(effect->impl);
        m.particle->~Particle();
    }
}

TEST_F(GeneralParticleTest, EachParticleReactsToContactsAsItsOwnTypeSaysWhateverWasSteppedBefore)
{
    // Bouncers and particles that die at their first contact, stepped in turn: each step must follow the
    // attributes of the particle's own type, not those of the one before.
    RefCountPtr<ParticleType> bouncers = Type();
    On<PAttrZCollide>(*bouncers);
    bouncers->Finalise();
    RefCountPtr<ParticleType> dying = Type();
    On<PAttrZCollide>(*dying);
    On<PAttrCollideDeath>(*dying).maxCollisions = 1;
    dying->Finalise();
    RefCountPtr<GameParticleEffect> effect = Make(*bouncers);

    std::vector<std::vector<uint64_t>> memory;
    std::vector<vyk::Particle*> particles;
    for (ParticleType* type : {bouncers.Get(), dying.Get(), dying.Get(), bouncers.Get(), dying.Get()}) {
        // Growing the outer vector moves the inner ones without moving their buffers, so the
        // particles already built stay in place.
        memory.emplace_back(size_t(type->particleSize) / 8 + 1);
        const Vec3 at{0, 0, 1}, moving{0, 0, -2};
        particles.push_back(GeneralParticle::Construct(memory.back().data(), type, &at, &moving));
        particles.back()->Bind(effect->impl);
        particles.back()->Birth(0.0f);
    }
    for (vyk::Particle* particle : particles) {
        particle->Bind(effect->impl);
        particle->Update(0.0f, 1.0f);
    }
    for (vyk::Particle* particle : particles) {
        const bool dies = particle->type == dying.Get();
        EXPECT_EQ(particle->dead, dies);
        // Both kinds meet the floor after 0.5 s. The dying ones stop there at 0; the bouncers rise
        // at 2 per second for the other half and end at 1.
        EXPECT_NEAR(particle->position.z, dies ? 0.0f : 1.0f, 1e-5f);
        // The same for both: the speed is turned round at the contact before the death is decided.
        EXPECT_EQ(particle->velocity.z, 2.0f);
        particle->Bind(effect->impl);
        particle->~Particle();
    }
}

TEST_F(GeneralParticleTest, TheSpriteStepGivesWhatBindAndUpdateGiveWhateverWasSteppedBefore)
{
    // Fading, falling sprites that bounce, some ending at their second contact: the sprite algorithm's
    // one-call step runs the simple ones in one body and the others through Bind and Update. Twins of each
    // run by the general algorithm through Bind and Update must end where they end, and the context must
    // hold the particle stepped last. Every range is a single value, so the twins draw alike.
    const auto define = [](ParticleType& type) {
        Range(On<PAttrLifetime>(type).lifetime, 0.4f, 0.4f);
        On<PAttrGravity>(type).acceleration = Vec3{0, 0, -50.0f};
        Range(On<PAttrResistance>(type).resistance, 0.5f, 0.5f);
        On<PAttrZCollide>(type);
        On<PAttrSpriteDraw>(type);
        Range(On<PAttrSpriteColorChange>(type).changeTime, 0.3f, 0.3f);
    };
    RefCountPtr<ParticleType> simple = Type();
    define(*simple);
    simple->Finalise();
    RefCountPtr<ParticleType> breaking = Type();
    define(*breaking);
    // Makes these types end at their second contact, which the simple one-body step is not meant
    // for, so they take the way through Bind and Update.
    On<PAttrCollideDeath>(*breaking).maxCollisions = 2;
    breaking->Finalise();
    RefCountPtr<GameParticleEffect> effect = Make(*simple);

    using SpriteParticle = Particle_xxxxxxxxxxxxx0000000xxxxx1xxx00xxxxxxxx;
    std::vector<std::vector<uint64_t>> memory;
    std::vector<vyk::Particle*> stepped, twins;
    const auto make = [&](auto construct, ParticleType& type, float height) {
        memory.emplace_back(size_t(type.particleSize) / 8 + 1);
        const Vec3 at{0, 0, height}, moving{3.0f, 0, -20.0f};
        vyk::Particle* particle = construct(memory.back().data(), &type, &at, &moving);
        particle->Bind(effect->impl);
        particle->Birth(0.0f);
        return particle;
    };
    int32_t k = 0;
    for (ParticleType* type : {simple.Get(), simple.Get(), breaking.Get(), simple.Get(), breaking.Get()}) {
        // Heights of 0.5, 0.75, 1, 1.25 and 1.5, so that contacts fall into different steps. A
        // particle and its twin get the same height.
        const float height = 0.5f + 0.25f * float(k++);
        stepped.push_back(make(SpriteParticle::Construct, *type, height));
        twins.push_back(make(GeneralParticle::Construct, *type, height));
    }
    // Returns a copy, because the comparison needs the colours of two particles and binding the
    // second turns the context away from the first.
    const auto colour = [&](vyk::Particle& particle) {
        particle.Bind(effect->impl);
        const float* c = Ctx().spriteDraw->colour;
        return std::vector<float>(c, c + 4);
    };
    constexpr float kDt = 1.0f / 60.0f;
    for (int32_t step = 0; step < 30; ++step) {
        const float t = float(step) * kDt;
        // The sprite particles one after another, as an effect steps them, then their twins.
        for (vyk::Particle* particle : stepped) {
            if (particle->dead)
                continue;
            // Does the binding itself; the checks after it make sure that the context was moved on
            // to this particle even when the whole step ran in one body.
            particle->BindAndUpdate(effect->impl, t, kDt);
            EXPECT_EQ(Ctx().type, particle->type);
            const char* block = reinterpret_cast<const char*>(particle) +
                                particle->type->particleDataOffsets[ParticleAttr::SpriteColorChange];
            EXPECT_EQ(static_cast<const void*>(Ctx().spriteColor), static_cast<const void*>(block));
        }
        for (vyk::Particle* particle : twins) {
            if (particle->dead)
                continue;
            particle->Bind(effect->impl);
            particle->Update(t, kDt);
        }
        for (size_t i = 0; i < stepped.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "step " << step << ", particle " << i);
            // Asserted, since the runs have parted for good once only one of the two is dead.
            ASSERT_EQ(stepped[i]->dead, twins[i]->dead);
            // Exact equality, not nearness: the short step has to do the same arithmetic in the
            // same order as the general one.
            EXPECT_EQ(stepped[i]->position, twins[i]->position);
            EXPECT_EQ(stepped[i]->velocity, twins[i]->velocity);
            if (!twins[i]->dead) {
                EXPECT_EQ(colour(*stepped[i]), colour(*twins[i]));
            }
        }
    }
    // The lifetime is shorter than the run: every particle has ended.
    for (size_t i = 0; i < stepped.size(); ++i) {
        // The lifetime of 0.4 s is 24 steps of the 30, so the particles that are not ended by a
        // contact die of age within the run.
        EXPECT_TRUE(stepped[i]->dead) << i;
        stepped[i]->Bind(effect->impl);
        stepped[i]->~Particle();
        twins[i]->Bind(effect->impl);
        twins[i]->~Particle();
    }
}

TEST_F(GeneralParticleTest, AttributesWhoseNeedIsOffAreTurnedOffWithAMessage)
{
    LogCapture log;
    RefCountPtr<ParticleType> type = Type();
    // SpriteSpin lacks SpriteDraw, ModelRenderDynamic lacks ModelDraw, and ModelChangeColor needs
    // ModelRenderDynamic, so the last one falls only as a consequence.
    On<PAttrSpriteSpin>(*type);
    On<PAttrModelChangeColor>(*type);
    On<PAttrModelRenderDynamic>(*type);
    On<PAttrLifetime>(*type);
    type->Finalise();
    EXPECT_FALSE(type->particleAttrs->IsEnabled(ParticleAttr::SpriteSpin));
    EXPECT_FALSE(type->particleAttrs->IsEnabled(ParticleAttr::ModelRenderDynamic));
    // Turned off only once its need was turned off.
    EXPECT_FALSE(type->particleAttrs->IsEnabled(ParticleAttr::ModelChangeColor));
    EXPECT_TRUE(type->particleAttrs->IsEnabled(ParticleAttr::Lifetime));
    EXPECT_TRUE(log.Has({"SpriteSpin", "turned off"}));
    EXPECT_TRUE(log.Has({"ModelChangeColor", "turned off"}));
    // One message for each attribute turned off, even though one of them depends on another.
    EXPECT_EQ(log.Count("turned off"), 3);
    EXPECT_EQ(type->particleDataOffsets[ParticleAttr::SpriteSpin], 0);
    // An attribute turned off gets neither a block nor room in the event queue; the one event left
    // is the death from Lifetime.
    EXPECT_EQ(type->particleEventCount, 1);
}

} // namespace

namespace {

// A model with nothing to draw, for the model attributes that only need one to be there.
class BareModel final : public vyk::Model {
public:
    BareModel() : Model(vyk::Symbol(), nullptr) {}
    bool IsFogged() const override { return false; }
};

class ModelParticleTest : public GeneralParticleTest {
protected:
    // A type with ModelDraw on a bare model and a render context of its own per particle.
    RefCountPtr<ParticleType> ModelType()
    {
        RefCountPtr<ParticleType> type = Type();
        PAttrModelDraw& draw = On<PAttrModelDraw>(*type);
        On<PAttrModelRenderDynamic>(*type);
        // Set once the type is finalised, in the same way as the spawn lists. The lambda refers to
        // the attribute, so the type has to be passed to Born while it lives.
        afterFinalise.push_back([&draw, this] { draw.model = model; });
        return type;
    }

    RefCountPtr<vyk::Model> model{new BareModel()};
};

TEST_F(ModelParticleTest, TheRenderContextIsTheParticlesOwnAndGoesOnlyWithTheDeleters)
{
    RefCountPtr<ParticleType> type = ModelType();
    Subject& s = Born(*type, {}, {});
    s.Bind();
    vyk::RenderContext* context = Ctx().renderDynamic->context;
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->DrawFlags() & 0x80, 0);
    EXPECT_TRUE(context->GetRenderData());
    // The deleter the particle queued destroys it at the next update (a sanitised run reports a leak
    // otherwise).
    subject.reset();
    Manager().Update(0.0f);
}

TEST_F(ModelParticleTest, TextureAnimationPingPongMirrorsAtTheLimit)
{
    RefCountPtr<ParticleType> type = ModelType();
    PAttrModelTextureAnimation& anim = On<PAttrModelTextureAnimation>(*type);
    Range(anim.speed, 1, 1);
    // With neither playing once nor looping chosen, the animation runs back and forth.
    anim.playOnce = false;
    anim.loop = false;
    Subject& s = Born(*type, {}, {});
    s.Bind();
    PAttrModelTextureAnimation::Data& d = *Ctx().textureAnimation;
    // The bare model has no frames, so the limit and the position are written into the block by
    // hand.
    d.frameLimit = 8;
    d.frameLimitFloat = 8.0f;
    d.framePosition = 7.5f;
    s.Step(0, 1.0f);
    EXPECT_EQ(d.direction, -1.0f);
    // 7.5 plus one second at speed 1 is 8.5, which is 0.5 over the limit of 8. Mirrored that is
    // 7.5, and the expected value lies a hundredth below it. The frame shown is the whole part, 7.
    EXPECT_NEAR(d.framePosition, 7.49f, 1e-5f);
    EXPECT_EQ(d.currentFrame, 7);
}

TEST_F(ModelParticleTest, AColourChangeTimeOfZeroSetsTheTargetsAtOnce)
{
    RefCountPtr<ParticleType> type = ModelType();
    PAttrModelChangeColor& change = On<PAttrModelChangeColor>(*type);
    Range(change.changeTime, 0, 0);
    Range(change.wait, 0, 0);
    change.useLifetime = false;
    change.playOnce = false;
    Subject& s = Born(*type, {}, {});
    s.Step(0, 0.5f);
    s.Bind();
    // A direction of 0 means that no change is running any more. With a change time of 0 a
    // division would spoil the elapsed time, which therefore has to be finite still.
    EXPECT_EQ(Ctx().changeColor->direction, 0.0f);
    EXPECT_TRUE(std::isfinite(Ctx().changeColor->elapsed));
}

} // namespace

namespace {

TEST_F(GeneralParticleTest, TheConstructorCountsTheParticleAndFreesItsNodesLastFirst)
{
    RefCountPtr<ParticleType> type = Type();
    On<PAttrLifetime>(*type);
    On<PAttrSpriteDraw>(*type);
    On<PAttrSpriteSpin>(*type);
    type->Finalise();
    // Lifetime and SpriteSpin bring one event each. Asserted because the checks below read the
    // second node.
    ASSERT_EQ(type->particleEventCount, 2);
    const Vec3 at{1, 2, 3};
    // Without memory the constructor returns null instead of writing. The load is read only after
    // this call, so it measures the one real construction.
    EXPECT_EQ(type->particleCtor(nullptr, type.Get(), &at, &at), nullptr);

    std::vector<uint64_t> memory(size_t(type->particleSize) / 8 + 1);
    const int32_t load = Manager().GetParticleLoad();
    vyk::Particle* particle = type->particleCtor(memory.data(), type.Get(), &at, &at);
    EXPECT_EQ(Manager().GetParticleLoad(), load + 1);
    // The event nodes lie in the particle's own memory, right behind the algorithm's fixed part,
    // and are never allocated one by one.
    const auto* nodes = reinterpret_cast<const vyk::EffectEventNode*>(reinterpret_cast<const char*>(particle) +
                                                                      type->particleAlg->baseSize);
    // The nodes are put on the free list in order, each in front of the one before, so the last is
    // handed out first. Nothing is pending yet, as scheduling is left to Birth.
    EXPECT_EQ(particle->events.free, &nodes[1]);
    EXPECT_EQ(particle->events.free->next, &nodes[0]);
    EXPECT_EQ(particle->events.Head(), nullptr);
    EXPECT_EQ(particle->position.y, 2.0f);
    EXPECT_FALSE(particle->dead);
    EXPECT_EQ(particle->next, nullptr);
}

} // namespace

namespace {

// A sprite that writes down each draw: the operation's name and its values in argument order.
class RecordingSprite final : public vyk::SpriteRenderModel {
public:
    struct Call {
        std::string op;
        std::vector<float> values;
    };
    void DrawOriented(const Vec3& c, const Vec3& u, const Vec3& v, const vyk::Vec4& colour, float halfU, float halfV,
                      float angle) override
    {
        calls.push_back({"DrawOriented", {c.x, c.y, c.z, u.x, u.y, u.z, v.x, v.y, v.z, colour.x, colour.y, colour.z,
                                          colour.w, halfU, halfV, angle}});
    }
    // The last argument is recorded too, although its name says it is not used, because the depth
    // scale is passed there.
    void DrawBillboardNoAngle(const Vec3& c, const vyk::Vec4& colour, float halfWidth, float halfHeight, float angle,
                              float unused) override
    {
        calls.push_back({"DrawBillboardNoAngle", {c.x, c.y, c.z, colour.x, colour.y, colour.z, colour.w, halfWidth,
                                                  halfHeight, angle, unused}});
    }
    void DrawBillboard(const Vec3& c, const vyk::Vec4& colour, float halfWidth, float halfHeight,
                       float angle) override
    {
        calls.push_back(
            {"DrawBillboard", {c.x, c.y, c.z, colour.x, colour.y, colour.z, colour.w, halfWidth, halfHeight, angle}});
    }
    void DrawSquare(const Vec3& c, const vyk::Vec4& colour, float size) override
    {
        calls.push_back({"DrawSquare", {c.x, c.y, c.z, colour.x, colour.y, colour.z, colour.w, size}});
    }

    std::vector<Call> calls;
};

std::vector<float> ValuesOf(const vyk::RenderCall& call)
{
    std::vector<float> out;
    for (int32_t i = 0; i < call.values.Count(); ++i)
        out.push_back(static_cast<float>(call.values[i]));
    return out;
}

// The sizes are asserted first so that the loop does not read past the end of want. An assertion
// in a helper leaves the helper alone; the calling test goes on.
void ExpectNear(const std::vector<float>& got, const std::vector<float>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-5f) << "value " << i;
}

} // namespace

TEST_F(GeneralParticleTest, DrawSubmitsTheSpriteByItsDrawKindLitByTheEffect)
{
    RefCountPtr<ParticleType> type = Type();
    On<PAttrSpriteDraw>(*type);
    On<PAttrSpriteNormal>(*type);
    On<PAttrSpriteTrail>(*type);
    Subject& s = Born(*type, {1, 2, 3}, {});
    s.Bind();
    RefCountPtr<RecordingSprite> sprite(new RecordingSprite());
    // Takes a reference for the block, beside the one that the local pointer holds.
    sprite->AddRef();
    PAttrSpriteDraw::Data& d = *Ctx().spriteDraw;
    d.sprite = sprite.Get();
    const float white[4] = {1, 1, 1, 1};
    std::copy(white, white + 4, d.colour);
    d.scale = Vec3{4, 5, 6};
    d.rotation = 0.25f;
    Ctx().spriteNormal->firstAxis = Vec3{1, 0, 0};
    Ctx().spriteNormal->secondAxis = Vec3{0, 0, 1};
    // Cleared so that the check after the loop shows that a draw has set it.
    vyk::currentSpriteTrail = nullptr;

    struct Case {
        int32_t kind;
        const char* op;
        std::vector<float> values;
    };
    // The place is the particle's (1, 2, 3) plus the offset (10, 0, 0) given to Draw. The scale
    // (4, 5, 6) was chosen with three different numbers to show which parts a kind uses: the point
    // sprite takes 4 alone, the billboard 4 and 5.
    const Case cases[] = {
        {PAttrSpriteDraw::kBillboard, "DrawBillboard", {11, 2, 3, 1, 1, 1, 1, 4, 5, 0.25f}},
        {PAttrSpriteDraw::kPointSprite, "DrawSquare", {11, 2, 3, 1, 1, 1, 1, 4}},
        // The rotation turns the quad; the depth scale lies in the slot the device ignores.
        {PAttrSpriteDraw::kWithDepth, "DrawBillboardNoAngle", {11, 2, 3, 1, 1, 1, 1, 4, 5, 0.25f, 6}},
        {PAttrSpriteDraw::kOriented, "DrawOriented", {11, 2, 3, 1, 0, 0, 0, 0, 1, 1, 1, 1, 1, 4, 5, 0.25f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        sprite->calls.clear();
        d.drawKind = c.kind;
        s.Bind();
        s.particle->Draw(Vec3{10, 0, 0});
        ASSERT_EQ(sprite->calls.size(), 1u);
        EXPECT_EQ(sprite->calls[0].op, c.op);
        ExpectNear(sprite->calls[0].values, c.values);
    }
    // The trail is handed over as a pointer into the particle's block, so it is good only as long
    // as the particle.
    EXPECT_EQ(vyk::currentSpriteTrail, &Ctx().spriteTrail->trailStep);

    // External light scales every component; a white sprite under mid-grey light keeps its alpha.
    s.State().lightColour = vyk::Vec4{0.5f, 0.5f, 0.5f, 1.0f};
    d.drawKind = PAttrSpriteDraw::kBillboard;
    sprite->calls.clear();
    // The light is already set but the attribute is off, so this draw must keep the plain colour.
    // The second draw differs only in the switch, which is read at the draw.
    s.particle->Draw(Vec3());
    type->effectAttrs->Item(EffectAttr::ExternalLighting)->enabled = true;
    s.particle->Draw(Vec3());
    ASSERT_EQ(sprite->calls.size(), 2u);
    ExpectNear(sprite->calls[0].values, {1, 2, 3, 1, 1, 1, 1, 4, 5, 0.25f});
    ExpectNear(sprite->calls[1].values, {1, 2, 3, 0.5f, 0.5f, 0.5f, 1, 4, 5, 0.25f});
    type->effectAttrs->Item(EffectAttr::ExternalLighting)->enabled = false;
}

TEST_F(GeneralParticleTest, ALineStreaksBackAlongTheLastMoveOnlyWhenTheParticleMoved)
{
    RefCountPtr<ParticleType> type = Type();
    PAttrLineDraw& line = On<PAttrLineDraw>(*type);
    const float colour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    std::copy(colour, colour + 4, line.colour);
    Subject& s = Born(*type, {1, 2, 3}, {});
    s.Bind();
    // A difference of 0.00005 counts as not having moved, so no line is drawn; a line that short
    // would have no usable direction.
    Ctx().lineDraw->previousPosition = Vec3{1, 2, 3.00005f};
    s.particle->Draw(Vec3{10, 0, 0});
    EXPECT_TRUE(device.CallsOf(vyk::RenderOp::DrawLine).IsEmpty());

    // The previous position and the position share their space, so an offset moves the streak with the
    // particle.
    Ctx().lineDraw->previousPosition = Vec3{1, 2, 0};
    s.particle->Draw(Vec3{10, 0, 0});
    const auto lines = device.CallsOf(vyk::RenderOp::DrawLine);
    ASSERT_EQ(lines.Count(), 1);
    // The streak ends at the particle, moved by the offset to (11, 2, 3), and starts at z = 1: two
    // units back along the move, not at the previous position with its z of 0.
    ExpectNear(ValuesOf(*lines[0]), {11, 2, 1, 11, 2, 3, 0.25f, 0.5f, 0.75f, 1});
}

TEST_F(ModelParticleTest, AModelIsScaledTurnedAndPlacedInAFrameContextOrItsOwn)
{
    RefCountPtr<ParticleType> type = Type();
    PAttrModelDraw& draw = On<PAttrModelDraw>(*type);
    afterFinalise.push_back([&draw, this] { draw.model = model; });
    Subject& s = Born(*type, {1, 2, 3}, {});
    s.Bind();
    PAttrModelDraw::Data& d = *Ctx().modelDraw;
    d.scale = Vec3{2, 3, 4};
    // With the angle at 0 the matrix must hold the plain scale on its diagonal, without traces of
    // a rotation.
    d.rotationAngle = 0.0f;
    d.rotationAxis = Vec3{0, 0, 1};
    s.particle->Draw(Vec3{10, 0, 0});
    // Angle 0: only the scale and the translation.
    auto made = device.CallsOf(vyk::RenderOp::CreateFrameRenderContext);
    ASSERT_EQ(made.Count(), 1);
    ExpectNear(ValuesOf(*made[0]), {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 11, 2, 3, 1, 4294967167.0f});

    // A quarter turn about z happens before the scale: x goes to y, then y is scaled by 3.
    d.rotationAngle = static_cast<float>(M_PI / 2);
    device.ClearCalls();
    s.particle->Draw(Vec3());
    made = device.CallsOf(vyk::RenderOp::CreateFrameRenderContext);
    ASSERT_EQ(made.Count(), 1);
    vyk::Matrix spin;
    spin.SetAxisAngle(Vec3{0, 0, 1}, d.rotationAngle);
    const vyk::Matrix e = spin.Expanded();
    // The scale multiplies the columns here, 2 in the first and 3 in the second, which is what
    // scaling after the turn means. The expected turn is built with the same SetAxisAngle, so its
    // rounding matches.
    ExpectNear(ValuesOf(*made[0]), {e.m[0][0] * 2, e.m[0][1] * 3, 0, 0, e.m[1][0] * 2, e.m[1][1] * 3, 0, 0, 0, 0, 4,
                                    0, 1, 2, 3, 1, 4294967167.0f});
}

TEST_F(ModelParticleTest, TheEffectsRotationTurnsTheScaledModel)
{
    RefCountPtr<ParticleType> type = Type();
    PAttrModelDraw& draw = On<PAttrModelDraw>(*type);
    draw.useEffectRotation = true;
    afterFinalise.push_back([&draw, this] { draw.model = model; });
    Subject& s = Born(*type, {}, {});
    vyk::Matrix turn;
    turn.SetAxisAngle(Vec3{0, 0, 1}, static_cast<float>(M_PI / 2));
    // A translation that must not show up in the result: only the effect's rotation is wanted, as
    // the particle has a place of its own.
    turn.SetTranslation(Vec3{7, 7, 7});
    s.effect->SetTransform(turn);
    s.Bind();
    Ctx().modelDraw->scale = Vec3{2, 1, 1};
    Ctx().modelDraw->rotationAngle = 0.0f;
    s.particle->Draw(Vec3{1, 0, 0});
    const auto made = device.CallsOf(vyk::RenderOp::CreateFrameRenderContext);
    ASSERT_EQ(made.Count(), 1);
    // The model's x axis is stretched to 2, then turned onto the effect's y; the translation is the particle's.
    const vyk::Matrix e = turn.Expanded();
    // Now the scale multiplies the first row, so the stretch comes before the effect's turn,
    // unlike the particle's own spin, which comes before the scale. The translation is the offset
    // of 1 added to a particle at the origin.
    ExpectNear(ValuesOf(*made[0]), {2 * e.m[0][0], 2 * e.m[0][1], 0, 0, e.m[1][0], e.m[1][1], 0, 0, 0, 0, 1, 0, 1, 0,
                                    0, 1, 4294967167.0f});
}

// A particle's own context that counts the rebuilds of its device model.
class RebuildCounter final : public vyk::RecordingRenderContext {
public:
    RebuildCounter() : RecordingRenderContext(vyk::Matrix(), 0, nullptr, nullptr) {}
    // Counts and then passes the data on, so the context behaves as it would without the counting.
    int32_t SetRenderData(vyk::RenderModelData* data) override
    {
        ++rebuilds;
        return RecordingRenderContext::SetRenderData(data);
    }

    int32_t rebuilds = 0;
};

TEST_F(ModelParticleTest, ADynamicModelDrawsWithItsOwnContextRebuiltOnlyAfterAChange)
{
    RefCountPtr<ParticleType> type = ModelType();
    Subject& s = Born(*type, {1, 2, 3}, {});
    s.Bind();
    vyk::RenderContext* own = Ctx().renderDynamic->context;
    ASSERT_NE(own, nullptr);
    Ctx().modelDraw->scale = Vec3{1, 1, 1};
    Ctx().modelDraw->rotationAngle = 0.0f;
    Ctx().renderDynamic->changed = true;
    s.particle->Draw(Vec3{0, 0, 5});
    EXPECT_FALSE(Ctx().renderDynamic->changed);
    // The draw went through the particle's own context, so the device was not asked for one that
    // lasts a frame. The place is written into that context: 3 plus the offset of 5 gives 8.
    EXPECT_EQ(device.FrameContextCount(), 0);
    Vec3 placed;
    own->WorldTransform().GetTranslation(&placed);
    EXPECT_NEAR(placed.z, 8.0f, 1e-6f);

    // A change rebuilds the device model in the next draw and in no draw after it.
    RebuildCounter counter;
    // The counter lives on the stack, so the particle's own context has to be put back before the
    // subject goes; the particle queues a deleter for the context it holds.
    Ctx().renderDynamic->context = &counter;
    s.particle->Draw(Vec3());
    EXPECT_EQ(counter.rebuilds, 0);
    Ctx().renderDynamic->changed = true;
    for (int32_t draw = 0; draw < 3; ++draw)
        s.particle->Draw(Vec3());
    // Three draws after one change: the first rebuilds and clears the mark, the other two find
    // nothing to do.
    EXPECT_EQ(counter.rebuilds, 1);
    Ctx().renderDynamic->context = own;

    // Without its own context a dynamic particle borrows a frame context with every low flag set.
    Ctx().renderDynamic->context = nullptr;
    s.particle->Draw(Vec3());
    const auto made = device.CallsOf(vyk::RenderOp::CreateFrameRenderContext);
    ASSERT_EQ(made.Count(), 1);
    // The sixteen values of the matrix come first, so the flags are at 16.
    EXPECT_EQ(made[0]->values[16], double(0x0FFFFFFF));
    // Given back so that the particle's end destroys the context it was born with.
    Ctx().renderDynamic->context = own;
}
