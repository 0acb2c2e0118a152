/*
 * Checks the game's particle database from its tables up to playing effects: the order of the
 * attribute prototypes, the values that definitions load into a type, the algorithms a finalised
 * type is given, and the references that spawn lists hold. A definition reaches a type either as
 * text in the memory file system, fetched with GetParticleType, or as a KeywordTable that goes
 * through ParticleType::Create, Read and Finalise in that order. The playing tests step an
 * effect's implementation directly by 1/60 s and walk its particle list after each step. A
 * particle has to be bound before the global particle context is read for it or it is drawn. The
 * trace comparison restarts the shared generator from one seed, so two runs differ only if the
 * algorithms do.
 */
#include "game/particles/EffectAttrs.h"
#include "game/particles/GameParticleDatabase.h"
#include "game/particles/GameParticleEffect.h"
#include "game/particles/ParticleAttrs.h"
#include "game/particles/Particle_xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx.h"
#include "tests/support/EffectFilesFixture.h"
#include "tests/support/RecordingRenderDevice.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/SymbolScope.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykFile/tables/KeywordTable.h"
#include "vykFile/tests/MemoryFiles.h"
#include "vykRender/effect/EffectFile.h"
#include "vykRender/effect/EffectManager.h"
#include "vykRender/effect/ParticleManager.h"
#include "vykRender/effect/ParticleType.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/math/Random.h"
#include "tests/support/TestText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

// Named, not anonymous: the tests of this folder build as one unit.
namespace gamedatabasetest {

using vyk::KeywordTable;
using vyk::ParticleType;
using vyk::RefCountPtr;

vyk::Symbol S(const char* text)
{
    return vyk::Symbol::FromText(text);
}

// The position of a name is the attribute's index, so the order matters as much as the spelling.
// ZCollide stands at 21 here, the number a later test passes to IsEnabled.
const char* const kEffectNames[] = {
    "PreSimTime", "TriggerEvent", "TriggerEvent2", "StopAtTime", "StopWhenEmpty", "StopOnTrigger", "LineEmitter",
    "RectEmitter", "BoxEmitter", "CircleEmitter", "SphereEmitter", "EmitSchedule", "EmitInterval", "EmitStart",
    "EmitTrigger", "CommonGravity", "CommonResistance", "Attractor", "Attractor2", "BoundingVolume",
    "ExternalLighting", "ZCollide", "AutoZFloor", "TrackCreature", "AttractorTrackCreature", "AutoSpace", "LOD",
    "EmitVertex", "EmitBones",
};

// Indexed like the effect names, but a table of its own: ZCollide is 31 here and 21 there. The
// masks of the particle algorithms follow this order too, one character to a name.
const char* const kParticleNames[] = {
    "Lifetime", "CollideDeath", "TrackEffect", "Angle", "InitVelocity", "CommonGravity", "Gravity",
    "CommonResistance", "Resistance", "Jitter", "CollideEnergy", "Attractor", "AttractorCollide", "LineDraw",
    "ModelSpin", "ModelScale", "ModelRenderDynamic", "ModelChangeColor", "ModelTextureAnimation", "ModelDraw",
    "SpriteSpin", "SpriteScale", "SpriteColorChange", "SpriteNormal", "SpriteTrail", "SpriteDraw", "TimedSpawn",
    "DeathSpawn", "CollideSpawn", "TriggerSpawn", "TriggerDeath", "ZCollide", "TerrainZCollide", "TerrainCollide",
    "BirthSound", "DeathSound", "CollideSound", "ChangeSpriteOnTrigger", "ChangeSpriteOnTrigger2",
};

TEST(GameParticleDatabaseTest, ItHoldsBothTablesInIndexOrderAndOneEffectAlgorithm)
{
    // Declared before the database so that it is destroyed after it; the prototypes' names are
    // symbols.
    SymbolScope symbols;
    GameParticleDatabase database;
    // The counts are asserted, not just expected, because the loops below run to the database's
    // counts and index the name tables with them. A larger count would read past the end of a
    // table.
    ASSERT_EQ(database.GetEffectAttrCount(), int32_t(std::size(kEffectNames)));
    ASSERT_EQ(database.GetParticleAttrCount(), int32_t(std::size(kParticleNames)));
    for (int32_t i = 0; i < database.GetEffectAttrCount(); ++i) {
        ASSERT_NE(database.GetEffectAttrs()[i], nullptr) << i;
        EXPECT_STREQ(database.GetEffectAttrs()[i]->GetName().CText(), kEffectNames[i]) << i;
        // Effect prototypes start switched off. The six that every finalised type has enabled,
        // checked further down, are therefore not on in the prototypes.
        EXPECT_FALSE(database.GetEffectAttrs()[i]->enabled) << i;
    }
    for (int32_t i = 0; i < database.GetParticleAttrCount(); ++i) {
        ASSERT_NE(database.GetParticleAttrs()[i], nullptr) << i;
        EXPECT_STREQ(database.GetParticleAttrs()[i]->GetName().CText(), kParticleNames[i]) << i;
    }
    ASSERT_EQ(database.effectAlgs.Count(), 1);
    // One character per effect attribute in index order. The ones stand at 0, 1, 2, 19, 25 and 26:
    // PreSimTime, TriggerEvent, TriggerEvent2, BoundingVolume, AutoSpace and LOD.
    EXPECT_STREQ(database.effectAlgs[0]->mask.CText(), "111xxxxxxxxxxxxxxxx1xxxxx11xx");
}

// There is no expectation to fail here: the test passes when the destructor gets through both
// tables with a gap in each.
TEST(GameParticleDatabaseTest, DestructionSkipsAPrototypeThatIsMissing)
{
    SymbolScope symbols;
    auto* database = new GameParticleDatabase();
    // The prototype is deleted by hand and its slot cleared at once; a pointer left in the slot
    // would be deleted a second time by the database's destructor.
    delete database->particleAttrs[ParticleAttr::SpriteDraw];
    database->particleAttrs[ParticleAttr::SpriteDraw] = nullptr;
    delete database->effectAttrs[EffectAttr::LOD];
    database->effectAttrs[EffectAttr::LOD] = nullptr;
    delete database;
}

// The effect system as the game makes it, with the game's database, over a memory file system that holds
// the game's demo effects and its lore orb.
class GameDatabaseFixture : public EffectFilesFixture<GameParticleDatabase> {
protected:
    void SetUp() override
    {
        // The base goes first, and the demo texts are then copied from disk into its memory files.
        // They are not parsed here; that happens when a test asks for a type by name.
        EffectFilesFixture::SetUp();
        for (const char* demo : {"sparks", "puff", "debris", "streak", "loreorb"})
            File(demo) = ScratchFolder::Read(Cat(VYK_GAME_DATA, "/resources/effects/", demo, "/", demo, ".fx"));
    }

    // A definition whose particles spawn the named effects when they die.
    void WriteSpawner(const char* name, const char* spawns)
    {
        KeywordTable table;
        table.SetInt8(S("particle.DeathSpawn"), 1);
        // The list is one comma-separated string, so a caller can name several effects, the
        // spawner itself, or names that do not exist.
        table.SetString(S("particle.DeathSpawn.TDeathSpawnRes"), vyk::String::FromText(spawns));
        WriteFx(name, table);
    }

    // Looks the attribute up by its class's own index, which is what makes the downcast valid:
    // kIndex must be the slot that holds this class. The reference points into the type and lasts
    // no longer than it.
    template <class Attr>
    static const Attr& Held(ParticleType& type)
    {
        return static_cast<const Attr&>(*type.particleAttrs->Item(Attr::kIndex));
    }
};

TEST_F(GameDatabaseFixture, TheDemoEffectsLoadWithTheValuesTheirTextsGive)
{
    RefCountPtr<ParticleType> debris = vyk::GetParticleType(S("debris"));
    ASSERT_TRUE(debris);
    EXPECT_EQ(debris->effectAlg, database->effectAlgs[0]);
    EXPECT_EQ(Held<PAttrLifetime>(*debris).lifetime[1], 2.5f);
    // 45 degrees in radians, about 0.785. It is written as the product, not as a rounded result,
    // because EXPECT_EQ compares the floats exactly and the loader's rounding has to be matched to
    // the last bit.
    EXPECT_EQ(Held<PAttrAngle>(*debris).angle[1], 45.0f * 3.1415927f * 0.0055555557f);
    EXPECT_STREQ(Held<PAttrModelDraw>(*debris).modelName.CText(), "crate");
    EXPECT_EQ(Held<PAttrModelSpin>(*debris).spinAxis, 0);
    EXPECT_EQ(Held<PAttrGravity>(*debris).acceleration, (vyk::Vec3{0, 0, -500}));
    const auto& emitStart = static_cast<const PEAttrEmitStart&>(*debris->effectAttrs->Item(EffectAttr::EmitStart));
    EXPECT_TRUE(emitStart.enabled);
    EXPECT_EQ(emitStart.count, 8);

    RefCountPtr<ParticleType> puff = vyk::GetParticleType(S("puff"));
    ASSERT_TRUE(puff);
    EXPECT_STREQ(Held<PAttrSpriteDraw>(*puff).textureName.CText(), "spark");
    EXPECT_EQ(Held<PAttrSpriteDraw>(*puff).colour[3], 0.8f);
    EXPECT_EQ(Held<PAttrSpriteScale>(*puff).endScale[0], 24.0f);
    EXPECT_EQ(Held<PAttrSpriteColorChange>(*puff).endColour[3], 0.0f);

    RefCountPtr<ParticleType> sparks = vyk::GetParticleType(S("sparks"));
    ASSERT_TRUE(sparks);
    EXPECT_EQ(Held<PAttrDeathSpawn>(*sparks).chance, 0.5f);
    EXPECT_EQ(Held<PAttrSpriteDraw>(*sparks).blendMode, 1);
    EXPECT_EQ(Held<PAttrCollideEnergy>(*sparks).energy[1], 0.6f);
    EXPECT_TRUE(Held<PAttrZCollide>(*sparks).enabled);
    ASSERT_EQ(Held<PAttrDeathSpawn>(*sparks).spawnList.Count(), 1);
    // The pointers are compared, not the names: the spawn list refers to the very type that
    // GetParticleType returned for puff, not to a second copy of it.
    EXPECT_EQ(Held<PAttrDeathSpawn>(*sparks).spawnList.At(0), puff.Get()) << "sparks names puff";

    RefCountPtr<ParticleType> streak = vyk::GetParticleType(S("streak"));
    ASSERT_TRUE(streak);
    // A colour byte of 220 becomes 220/255, about 0.863, again compared exactly.
    EXPECT_EQ(Held<PAttrLineDraw>(*streak).colour[1], 220.0f * 0.003921569f);
    ASSERT_EQ(Held<PAttrTriggerSpawn>(*streak).spawnList.Count(), 1);
    EXPECT_EQ(Held<PAttrTriggerSpawn>(*streak).spawnList.At(0), sparks.Get());
    EXPECT_EQ(Held<PAttrTriggerSpawn>(*streak).chance, 0.01f) << "no chance key: one percent";
}

TEST_F(GameDatabaseFixture, EachZCollideIsSwitchedByItsOwnKeyOnly)
{
    const struct {
        const char* key;
        bool effectLevel;
        bool particleLevel;
    } cases[] = {{"particle.ZCollide", false, true}, {"effect.ZCollide", true, false}};
    for (const auto& c : cases) {
        KeywordTable table;
        table.SetInt8(S(c.key), 1);
        RefCountPtr<ParticleType> type(ParticleType::Create(*database));
        type->Read(table);
        type->Finalise();
        // 21 and 31 are the two ZCollide positions in the name tables above. Each case switches
        // one on and checks that the other stays off, since the two keys differ only in their
        // prefix.
        EXPECT_EQ(type->effectAttrs->IsEnabled(21), c.effectLevel) << c.key;
        EXPECT_EQ(type->particleAttrs->IsEnabled(31), c.particleLevel) << c.key;
        // The shift binds tighter than the mask, so this reads bit 31, the particle-level
        // ZCollide, out of the first presence word.
        EXPECT_EQ(type->particlePresence[0] >> 31 & 1, c.particleLevel ? 1u : 0u) << c.key;
        EXPECT_EQ(type->effectAlg, database->effectAlgs[0]) << "every effect runs the one algorithm";
    }
}

TEST_F(GameDatabaseFixture, EveryEffectDefinitionRunsTheOneEffectAlgorithm)
{
    for (const char* key : {"effect.StopAtTime", "effect.EmitBones", "effect.AutoZFloor", "effect.BoundingVolume",
                            "effect.LOD", "effect.EmitVertex"}) {
        KeywordTable table;
        // The key is written as 0, that is, switched off. For BoundingVolume and LOD this asks for
        // one of the always-enabled attributes to be off, and the presence bits below must be set
        // all the same.
        table.SetInt8(S(key), 0);
        table.SetInt8(S("effect.Attractor2"), 1);
        RefCountPtr<ParticleType> type(ParticleType::Create(*database));
        type->Read(table);
        type->Finalise();
        EXPECT_EQ(type->effectAlg, database->effectAlgs[0]) << key;
        // 0x06000007 has bits 0, 1, 2, 25 and 26, five of the six. The sixth, BoundingVolume at
        // bit 19, is checked on its own below.
        EXPECT_EQ(type->effectPresence[0] & 0x06000007u, 0x06000007u) << key << ": the always-enabled six";
        EXPECT_EQ(type->effectPresence[0] >> EffectAttr::BoundingVolume & 1, 1u) << key;
    }
}

// Names are taken as written: a blank after the comma stays at the start of the next name, which then
// names nothing; a missing effect and one of another kind give null entries too, and CollectTypes hands
// on every entry.
TEST_F(GameDatabaseFixture, SpawnListsHoldOneEntryPerNameNullWhereTheNameGivesNoParticleType)
{
    KeywordTable other;
    // The third argument makes this a definition of another kind, so the name glow exists but
    // gives no particle type.
    WriteFx("glow", other, "sparkle");
    WriteSpawner("mixed", "puff, sparks,nothing,glow,sparks");
    RefCountPtr<ParticleType> mixed = vyk::GetParticleType(S("mixed"));
    ASSERT_TRUE(mixed);
    const vyk::EffectTypeList& list = Held<PAttrDeathSpawn>(*mixed).spawnList;
    // Asserted so that the entries read below exist. The fifth name repeats sparks without the
    // blank, which shows that the null of the second entry comes from the blank alone.
    ASSERT_EQ(list.Count(), 5);
    EXPECT_EQ(list.At(0), vyk::FindParticleType(S("puff")).Get());
    EXPECT_NE(list.At(0), nullptr);
    EXPECT_EQ(list.At(1), nullptr) << "\" sparks\" is not \"sparks\"";
    EXPECT_EQ(list.At(2), nullptr);
    EXPECT_EQ(list.At(3), nullptr) << "an effect of another kind";
    EXPECT_NE(list.At(4), nullptr);
    vyk::EffectTypeRefs collected;
    mixed->particleAttrs->CollectTypes(collected);
    EXPECT_EQ(collected.Count(), 5) << "nulls included";
    // A spawner's particle size is at least that of a type it can spawn.
    EXPECT_GE(mixed->particleSize, vyk::FindParticleType(S("sparks"))->particleSize);

    // A clone holds its own reference to each entry; destroying it gives them back.
    ParticleType* puff = list.At(0);
    // The count is taken right before cloning, so the checks do not depend on how many lists and
    // registries already hold puff: one more with the clone, the same again without it.
    const int32_t before = puff->GetRefCount();
    alignas(16) char memory[sizeof(PAttrDeathSpawn)];
    auto* clone = static_cast<PAttrDeathSpawn*>(Held<PAttrDeathSpawn>(*mixed).Clone(memory));
    EXPECT_EQ(clone->spawnList.At(0), puff);
    EXPECT_EQ(puff->GetRefCount(), before + 1);
    // The clone was built in the local buffer, so its destructor is called by hand; delete would
    // try to free stack memory.
    clone->~PAttrDeathSpawn();
    EXPECT_EQ(puff->GetRefCount(), before);
}

// A list naming its own type, and two lists naming each other, keep their types alive by reference; at
// shutdown the types still registered let go of their lists, so that every one of them ends.
TEST_F(GameDatabaseFixture, TypesThatSpawnThemselvesOrEachOtherEndAtShutdown)
{
    WriteSpawner("loop", "loop");
    WriteSpawner("ping", "pong");
    WriteSpawner("pong", "ping");
    // Each reference is dropped at the end of its turn of the loop. After it the spawn lists are
    // what keeps loop, ping and pong alive, which is the state the shutdown has to deal with.
    for (const char* name : {"loop", "ping", "sparks"}) {
        RefCountPtr<ParticleType> type = vyk::GetParticleType(S(name));
        ASSERT_TRUE(type) << name;
    }
    // The temporary reference is gone after this statement, yet the raw pointer stays valid
    // because the type's own list still holds it.
    ParticleType* loop = vyk::FindParticleType(S("loop")).Get();
    EXPECT_EQ(Held<PAttrDeathSpawn>(*loop).spawnList.At(0), loop);
    EXPECT_EQ(loop->GetRefCount(), 1) << "held by its own list alone";
    // The test never fetched pong; it was loaded because ping names it.
    EXPECT_TRUE(Manager().FindType(S("pong")));

    Manager().Shutdown();
    EXPECT_EQ(Manager().Types().Count(), 0) << "every type ended";
}

} // namespace gamedatabasetest

namespace gamedatabasetest {

// What the demo effects' particles did over frames of 1/60 s.
struct DemoRun {
    int32_t bounces = 0;
    // A sum over frames, not a number of births: one puff that lives for ten frames adds ten.
    int32_t puffs = 0;
    // Starts far above any height the demos reach, so the first particle seen replaces it.
    float lowest = 1e30f;
    float largestSpin = 0.0f;
};

// Steps the effect without the manager and compares each frame with the one before. Particles of
// the puff type are counted and left out of the other figures; with a null puff no particle is
// counted that way.
DemoRun PlayDemo(ParticleType& type, ParticleType* puff, int32_t frames)
{
    DemoRun run;
    RefCountPtr<vyk::ParticleEffect> effect(type.CreateEffect());
    effect->Start();
    // The address and vertical speed of each particle in the previous frame. The addresses are
    // only compared, so an entry may outlive its particle.
    std::vector<std::pair<const vyk::Particle*, float>> before;
    for (int32_t frame = 0; frame < frames; ++frame) {
        effect->impl->Simulate(1.0f / 60.0f);
        std::vector<std::pair<const vyk::Particle*, float>> now;
        for (vyk::Particle* p = effect->impl->particles; p; p = p->next) {
            if (p->type == puff) {
                ++run.puffs;
                continue;
            }
            now.emplace_back(p, p->velocity.z);
            run.lowest = std::min(run.lowest, p->position.z);
            // A bounce is a vertical speed that was negative in the last frame and is positive
            // now, say -80 and then 40, for the same particle.
            for (const auto& [q, vz] : before)
                if (q == p && vz < 0.0f && p->velocity.z > 0.0f)
                    ++run.bounces;
            // The context shows the blocks of the particle bound last, so this must come before
            // modelDraw is read. The pointer is null for a particle without a model.
            p->Bind(effect->impl);
            if (g_particleContext.modelDraw)
                run.largestSpin = std::max(run.largestSpin, std::fabs(g_particleContext.modelDraw->rotationAngle));
        }
        before = std::move(now);
    }
    effect->Stop();
    return run;
}

TEST_F(GameDatabaseFixture, TheDemoEffectsPlaySparksBounceAndDieIntoPuffsAndDebrisSpins)
{
    RefCountPtr<ParticleType> sparks = vyk::GetParticleType(S("sparks"));
    RefCountPtr<ParticleType> puff = vyk::GetParticleType(S("puff"));
    RefCountPtr<ParticleType> debris = vyk::GetParticleType(S("debris"));
    ASSERT_TRUE(sparks && puff && debris);
    ASSERT_TRUE(sparks->particleAlg && debris->particleAlg) << "the general algorithm runs every type";

    // 240 frames are 4 s. The floor to compare with is read from the type, so the check holds for
    // whatever height the effect's text gives.
    const DemoRun sparked = PlayDemo(*sparks, puff.Get(), 240);
    const float floor =
        static_cast<const PEAttrZCollide&>(*sparks->effectAttrs->Item(EffectAttr::ZCollide)).zFloor;
    EXPECT_GT(sparked.bounces, 0);
    EXPECT_GE(sparked.lowest, floor - 1e-3f) << "no spark falls through the floor";
    EXPECT_GT(sparked.puffs, 0);

    const DemoRun thrown = PlayDemo(*debris, nullptr, 60);
    EXPECT_GT(thrown.largestSpin, 0.1f);
}

// A lore orb started beside its attractor is drawn into it and ends there, well within its particle's
// lifetime of 1.5 s; one started out of reach ends when that lifetime runs out. Either way the effect
// stops by itself, unseen, for the player waits on it.
TEST_F(GameDatabaseFixture, ALoreOrbEndsOnReachingItsAttractorOrAtTheEndOfItsLife)
{
    RefCountPtr<ParticleType> orbType = vyk::GetParticleType(S("loreorb"));
    ASSERT_TRUE(orbType);
    EXPECT_FALSE(orbType->simOnDraw);
    const struct {
        float distance;
        int32_t fromFrame, toFrame;
    } cases[] = {{40.0f, 5, 40}, {100000.0f, 90, 92}};
    // The far case must run for its whole life: 1.5 s at 60 frames a second is 90 frames, and the
    // two frames above that leave room for rounding in the summed time.
    for (const auto& c : cases) {
        RefCountPtr<vyk::ParticleEffect> orb(orbType->CreateEffect());
        vyk::Matrix at;
        at.SetEulerTranslation(vyk::Vec3{}, vyk::Vec3{0.0f, c.distance, 0.0f});
        orb->SetTransform(at);
        orb->Start();
        int32_t frames = 0;
        // The limit of 200 frames makes an orb that never stops fail the upper bound instead of
        // hanging the run.
        for (; frames < 200 && orb->IsPlaying(); ++frames)
            orb->impl->Simulate(1.0f / 60.0f);
        EXPECT_GE(frames, c.fromFrame) << c.distance;
        EXPECT_LE(frames, c.toFrame) << c.distance;
    }
}

TEST_F(GameDatabaseFixture, ModelAndSpriteTypesGoToTheirOwnAlgorithmsAndMixedOnesToTheGeneral)
{
    ASSERT_EQ(database->particleAlgs.Count(), 3);
    vyk::ParticleAlg* const model = database->particleAlgs[0];
    vyk::ParticleAlg* const sprite = database->particleAlgs[1];
    vyk::ParticleAlg* const general = database->particleAlgs[2];
    struct Case {
        std::vector<const char*> keys;
        vyk::ParticleAlg* alg;
    };
    // The model algorithm also takes types that draw nothing, as the first case shows.
    // AttractorCollide fits the sprite algorithm but not the model one, and a trigger spawn, a
    // trigger death, a line or a mix of sprite and model sends a type to the general one.
    const Case cases[] = {
        {{"particle.Lifetime", "particle.TimedSpawn"}, model},
        {{"particle.ModelDraw", "particle.ModelSpin", "particle.DeathSound"}, model},
        {{"particle.SpriteDraw", "particle.SpriteTrail", "particle.ChangeSpriteOnTrigger"}, sprite},
        {{"particle.SpriteDraw", "particle.Attractor", "particle.AttractorCollide"}, sprite},
        {{"particle.SpriteDraw", "particle.LineDraw"}, general},
        {{"particle.SpriteDraw", "particle.ModelDraw"}, general},
        {{"particle.Attractor", "particle.AttractorCollide"}, general},
        {{"particle.ModelDraw", "particle.TriggerDeath"}, general},
        {{"particle.SpriteDraw", "particle.TriggerSpawn"}, general},
    };
    for (const Case& c : cases) {
        KeywordTable table;
        std::string label;
        for (const char* key : c.keys) {
            table.SetInt8(S(key), 1);
            label += std::string(key) + " ";
        }
        RefCountPtr<ParticleType> type(ParticleType::Create(*database));
        type->Read(table);
        type->Finalise();
        EXPECT_EQ(type->particleAlg, c.alg) << label;
    }

    struct Demo {
        const char* name;
        vyk::ParticleAlg* alg;
    };
    for (const Demo& demo : {Demo{"sparks", sprite}, Demo{"puff", sprite}, Demo{"debris", model},
                             Demo{"streak", general}}) {
        RefCountPtr<ParticleType> type = vyk::GetParticleType(S(demo.name));
        ASSERT_TRUE(type) << demo.name;
        EXPECT_EQ(type->particleAlg, demo.alg) << demo.name;
    }
}

// Every live particle's record after each frame, what its draw sent to the device and the generator's next
// draw at the end.
std::vector<double> Trace(ParticleType& type, int32_t frames, vyk::RecordingRenderDevice& device)
{
    // The generator is replaced before it is seeded, so nothing from an earlier run remains and
    // both traces start from the same state.
    vyk::GlobalRandom = vyk::Random();
    vyk::GlobalRandom.Seed(4711);
    device.ClearCalls();
    std::vector<double> trace;
    RefCountPtr<vyk::ParticleEffect> effect(type.CreateEffect());
    effect->Start();
    for (int32_t frame = 0; frame < frames; ++frame) {
        effect->impl->Simulate(1.0f / 60.0f);
        for (vyk::Particle* p = effect->impl->particles; p; p = p->next) {
            // Eight values per particle: position, velocity, death and whether an event is still
            // pending.
            trace.insert(trace.end(), {p->position.x, p->position.y, p->position.z, p->velocity.x, p->velocity.y,
                                       p->velocity.z, double(p->dead), double(p->events.Head() != nullptr)});
            p->Bind(effect->impl);
            p->Draw(vyk::Vec3{1.0f, 2.0f, 3.0f});
        }
        // Closes the frame, so a particle missing from one frame cannot be made up for by an extra
        // one in the next.
        trace.push_back(-1.0);
    }
    effect->Stop();
    for (const vyk::RenderCall& call : device.Calls()) {
        trace.push_back(double(call.op));
        for (int32_t i = 0; i < call.values.Count(); ++i)
            trace.push_back(call.values[i]);
    }
    // Shows whether both runs drew equally often from the generator, even where the extra draw
    // changed no particle.
    trace.push_back(double(vyk::GlobalRandom.Next()));
    return trace;
}

TEST_F(GameDatabaseFixture, TheSpecialisedAlgorithmsTraceExactlyAsTheGeneralOne)
{
    vyk::RecordingRenderDevice device;
    vyk::RenderDevice::SetInstance(&device);
    std::vector<RefCountPtr<ParticleType>> types;
    for (const char* demo : {"sparks", "puff", "debris", "streak"})
        types.push_back(vyk::GetParticleType(S(demo)));
    // Puffs only come from dying sparks, so the count is over all four.
    size_t traced = 0;
    for (const RefCountPtr<ParticleType>& type : types) {
        ASSERT_TRUE(type);
        const std::vector<double> specialised = Trace(*type, 120, device);
        // The same types, every particle (spawned ones too) made by the general class.
        std::vector<vyk::Particle* (*)(void*, ParticleType*, const vyk::Vec3*, const vyk::Vec3*)> saved;
        for (const RefCountPtr<ParticleType>& each : types) {
            // The constructors of all four types are swapped, not just that of the traced one,
            // because streak spawns sparks and sparks spawn puffs. They are put back before the
            // next type's specialised trace.
            saved.push_back(each->particleCtor);
            each->particleCtor = Particle_xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx::Construct;
        }
        const std::vector<double> general = Trace(*type, 120, device);
        for (size_t i = 0; i < types.size(); ++i)
            types[i]->particleCtor = saved[i];
        // 121 values are there even if nothing lives: 120 frame marks and the generator's last
        // draw. Without them what remains comes from particles and draw calls.
        traced += specialised.size() - 121;
        EXPECT_EQ(specialised, general) << type->name.CText();
    }
    // Two empty traces would be equal too; this floor of 4320 values makes sure there was
    // something to compare.
    EXPECT_GT(traced, 120u * 9 * 4);
    // Runs the queued deleters while the device still exists; it is local to this test.
    Manager().Update(0.0f);
    vyk::RenderDevice::SetInstance(nullptr);
}

} // namespace gamedatabasetest
