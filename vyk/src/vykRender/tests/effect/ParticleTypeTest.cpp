/*
 * Checks how a particle type is built from a keyword table, laid out in memory and written back.
 * Most tests fill a table, pass it to the fixture helper, which stores it as an effect and fetches
 * the type by name, and then compare the result with expected settings or with attributes taken by
 * index. Those indices follow the attribute order in TestDatabase, so reordering its arrays breaks
 * the casts made here. Two tests cover types that name other effects or themselves, and the last
 * one checks slot picking without a fixture.
 */
#include "tests/support/LogCapture.h"
#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/chunk/SymbolTable.h"
#include "vykRender/effect/ParticleType.h"
#include "vykRender/tests/effect/EffectFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

using namespace efftest;
using vyk::KeywordTable;
using vyk::ParticleType;
using vyk::RefCountPtr;

class ParticleTypeTest : public EffectFixture {
protected:
    // Stores the table under the name first, then asks for the type by that name, so each test
    // goes through the normal lookup. Callers assert the result before they dereference it.
    RefCountPtr<ParticleType> Load(const char* name, const KeywordTable& table)
    {
        WriteFx(name, table);
        return vyk::GetParticleType(S(name));
    }
};

// The member defaults are the values a type takes when its table has no keys, so a case names just
// the members that differ. Designated initialisers must keep the declaration order below.
struct Settings {
    int32_t maxEmissions = 0;
    int32_t maxParticles = 100;
    float speed = 1.0f;
    // Compared with the length of the type's instances array.
    int32_t slots = 0;
    bool effectRelative = false;
    bool effectRotRelative = false;
    bool simOnDraw = true;
    bool simParticleOnDraw = false;
};

void ExpectSettings(const ParticleType& type, const Settings& expected)
{
    EXPECT_EQ(type.maxEmissions, expected.maxEmissions);
    EXPECT_EQ(type.maxParticles, expected.maxParticles);
    // Exact comparison works because the speeds used, 1.0 and 0.5, have exact float
    // representations.
    EXPECT_EQ(type.speed, expected.speed);
    EXPECT_EQ(type.instances.Count(), expected.slots);
    // Loading sizes the array but must leave each slot empty.
    for (vyk::ParticleEffect* slot : type.instances)
        EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(type.effectRelative, expected.effectRelative);
    EXPECT_EQ(type.effectRotRelative, expected.effectRotRelative);
    EXPECT_EQ(type.simOnDraw, expected.simOnDraw);
    EXPECT_EQ(type.simParticleOnDraw, expected.simParticleOnDraw);
}

TEST_F(ParticleTypeTest, EmptyTableGivesTheDefaultsWithOnlyAlwaysOnAttributes)
{
    RefCountPtr<ParticleType> type = Load("empty", KeywordTable());
    ASSERT_TRUE(type);
    ExpectSettings(*type, Settings{});
    EXPECT_EQ(type->GetName(), S("empty"));
    // Bit 0 is PreSimTime, whose flags keep it on without a key; bit 1, StopAtTime, stays clear.
    EXPECT_EQ(type->effectPresence[0], 0b01u);
    EXPECT_EQ(type->particlePresence[0], 0u);
    // PreSimTime uses an event, so the count is 1 although the table is empty.
    EXPECT_EQ(type->effectEventCount, 1);
    EXPECT_EQ(type->particleEventCount, 0);
    EXPECT_EQ(type->particleSize, 32) << "the catch-all algorithm's base size";
    // Entry 0 is the 200-byte algorithm for particles with gravity; with Gravity off the choice
    // falls to entry 1.
    EXPECT_EQ(type->particleAlg, database->particleAlgs[1]);
    EXPECT_EQ(type->effectAlg, database->effectAlgs[0]);
}

struct KeyCase {
    const char* label;
    std::function<void(KeywordTable&)> fill;
    Settings expected;
    // Text the log must hold together with the type's name; null means that the load must log
    // nothing.
    const char* message;
};

TEST_F(ParticleTypeTest, TypeKeysReadTheirFieldTypesAndTakeDefaultsOtherwise)
{
    const float kInfinity = std::numeric_limits<float>::infinity();
    // A key of the wrong field type is ignored silently: Speed stored as int32 3 leaves 1.0. A bad
    // value of the right type is logged and the default kept, so NumInstances -2 gives no slots.
    // An int8 of 2 reads as true.
    const KeyCase cases[] = {
        {"SimOnDraw 0", [](KeywordTable& t) { t.SetInt8(S("effect.SimOnDraw"), 0); },
         Settings{.simOnDraw = false}, nullptr},
        {"SimParticleOnDraw 2", [](KeywordTable& t) { t.SetInt8(S("effect.SimParticleOnDraw"), 2); },
         Settings{.simParticleOnDraw = true}, nullptr},
        {"Speed as int32", [](KeywordTable& t) { t.SetInt32(S("effect.Speed"), 3); }, Settings{}, nullptr},
        {"NumInstances 3", [](KeywordTable& t) { t.SetInt32(S("effect.NumInstances"), 3); },
         Settings{.slots = 3}, nullptr},
        {"all set",
         [](KeywordTable& t) {
             // Each value differs from its default, so a key that was not read would show up.
             t.SetInt32(S("effect.MaxEmissions"), 7);
             t.SetInt32(S("effect.MaxParticles"), 20);
             t.SetFloat(S("effect.Speed"), 0.5f);
             t.SetInt8(S("effect.EffectRelative"), 1);
             t.SetInt8(S("effect.EffectRotRelative"), 1);
         },
         Settings{.maxEmissions = 7, .maxParticles = 20, .speed = 0.5f, .effectRelative = true,
                  .effectRotRelative = true},
         nullptr},
        {"Speed NaN", [](KeywordTable& t) { t.SetFloat(S("effect.Speed"), std::nanf("")); }, Settings{},
         "has a Speed that is not a finite number"},
        {"Speed infinite", [=](KeywordTable& t) { t.SetFloat(S("effect.Speed"), kInfinity); }, Settings{},
         "has a Speed that is not a finite number"},
        {"NumInstances negative", [](KeywordTable& t) { t.SetInt32(S("effect.NumInstances"), -2); }, Settings{},
         "asks for -2 shared slots"},
        {"NumInstances too large", [](KeywordTable& t) { t.SetInt32(S("effect.NumInstances"), 1 << 30); },
         Settings{}, "shared slots; it gets none"},
    };
    // Gives each case its own effect name, keys0, keys1 and so on, so no case can get the type of
    // an earlier one and a logged name points to its own case.
    int32_t n = 0;
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Made anew in each pass, so a message from one case can't satisfy or spoil the next.
        LogCapture log;
        KeywordTable table;
        c.fill(table);
        const std::string name = "keys" + std::to_string(n++);
        RefCountPtr<ParticleType> type = Load(name.c_str(), table);
        ASSERT_TRUE(type);
        ExpectSettings(*type, c.expected);
        if (c.message)
            EXPECT_TRUE(log.Has({c.message, name.c_str()})) << log.All();
        else
            EXPECT_TRUE(log.lines.empty()) << log.All();
    }
}

TEST_F(ParticleTypeTest, WriteKeysThenReadGivesTheSameTypeAndWritesEveryKey)
{
    KeywordTable source;
    source.SetInt32(S("effect.MaxParticles"), 12);
    source.SetInt32(S("effect.NumInstances"), 2);
    source.SetInt8(S("effect.StopAtTime"), 1);
    source.SetFloat(S("effect.StopAtTime.TStopTime"), 4.0f);
    // Switched off but given parameters, to show that a disabled attribute's values survive the
    // round trip.
    source.SetInt8(S("particle.Lifetime"), 0);
    const float life[2] = {0.25f, 0.5f};
    source.SetFloats(S("particle.Lifetime.TLife"), life, life + 2);
    RefCountPtr<ParticleType> type = Load("source", source);
    ASSERT_TRUE(type);

    KeywordTable written;
    type->WriteKeys(written);
    // Starts at 0 so that the 1 must come from the written table; the source never set this key,
    // so defaults are written too.
    int8_t simOnDraw = 0;
    ASSERT_TRUE(written.GetInt8(S("effect.SimOnDraw"), simOnDraw));
    EXPECT_EQ(simOnDraw, 1);
    // A new name makes the type come from the written table and not from the one already loaded.
    RefCountPtr<ParticleType> copy = Load("copy", written);
    ASSERT_TRUE(copy);
    ExpectSettings(*copy, Settings{.maxParticles = 12, .slots = 2});
    EXPECT_TRUE(copy->effectAttrs->IsEnabled(1));
    EXPECT_EQ(static_cast<StopAttr*>(copy->effectAttrs->Item(1))->stopTime, 4.0f);
    EXPECT_FALSE(copy->particleAttrs->IsEnabled(0));
    EXPECT_EQ(static_cast<LifeAttr*>(copy->particleAttrs->Item(0))->life[1], 0.5f);
}

TEST_F(ParticleTypeTest, WriteSavesTheNamedTypesTableOrRefusesAnUnknownName)
{
    KeywordTable source;
    source.SetInt32(S("effect.MaxEmissions"), 5);
    WriteFx("saved", source);
    vyk::SymbolTable symbols;
    vyk::MemChunkOutput output(vyk::ChunkOutput::kBinary, 256, vyk::AllocKind::EffectType);
    LogCapture log;
    // The refused call uses the same output as the good one, so the load below also depends on it
    // leaving no stray bytes in front.
    EXPECT_FALSE(ParticleType::Write(S("nothing"), output, &symbols));
    ASSERT_TRUE(ParticleType::Write(S("saved"), output, &symbols));
    const vyk::DataBuffer bytes = output.Written();
    vyk::MemResourceInput input(bytes.Data(), bytes.Size());
    // The reader gets the same symbol table that the write was given.
    input.SetSymbolTableShared(&symbols);
    KeywordTable read;
    ASSERT_TRUE(read.Load(input));
    int32_t maxEmissions = 0;
    EXPECT_TRUE(read.GetInt32(S("effect.MaxEmissions"), maxEmissions));
    EXPECT_EQ(maxEmissions, 5);
}

TEST_F(ParticleTypeTest, ParticleLayoutHoldsEventsDataAndTheLargestSpawnedParticle)
{
    KeywordTable big;
    big.SetInt8(S("particle.Gravity"), 1);
    KeywordTable spawner;
    spawner.SetInt8(S("particle.Lifetime"), 1);
    spawner.SetInt8(S("particle.SpawnOnDeath"), 1);
    // Splits into three names: big, an empty one and nothing. The last has no effect behind it,
    // which must leave a null entry without failing the spawner's own load.
    spawner.SetString(S("particle.SpawnOnDeath.TEffects"), vyk::String::FromText("big,,nothing"));
    WriteFx("big", big);
    LogCapture log;
    RefCountPtr<ParticleType> type = Load("spawner", spawner);
    ASSERT_TRUE(type);
    // The 32-byte base, one event node for Lifetime and its 4 data bytes. SpawnOnDeath adds no
    // event or data.
    const int32_t ownSize = 32 + static_cast<int32_t>(sizeof(vyk::EffectEventNode)) + 4;
    EXPECT_EQ(type->particleEventCount, 1);
    EXPECT_EQ(type->particleDataOffsets[0], ownSize - 4);
    // Gravity is off here, so it reserves no data and its offset stays 0.
    EXPECT_EQ(type->particleDataOffsets[1], 0);
    const auto* spawn = static_cast<SpawnAttr*>(type->particleAttrs->Item(2));
    ASSERT_EQ(spawn->spawned.Count(), 3) << "empty pieces are names too";
    EXPECT_EQ(spawn->spawned.At(0)->GetName(), S("big"));
    // Gravity selects the 200-byte algorithm, and its vector data comes on top of that.
    EXPECT_GE(spawn->spawned.At(0)->particleSize, 200);
    // The spawned size replaces the smaller own size and is not added to it.
    EXPECT_EQ(type->particleSize, spawn->spawned.At(0)->particleSize);
    EXPECT_EQ(spawn->spawned.At(1), nullptr);
    EXPECT_EQ(spawn->spawned.At(2), nullptr);
    EXPECT_TRUE(log.Has({"Failed to load effect 'nothing'"})) << log.All();
}

TEST_F(ParticleTypeTest, TypeSpawningItselfFindsItselfRegisteredWhileItIsRead)
{
    KeywordTable self;
    self.SetInt8(S("particle.SpawnOnDeath"), 1);
    self.SetString(S("particle.SpawnOnDeath.TEffects"), vyk::String::FromText("self"));
    RefCountPtr<ParticleType> type = Load("self", self);
    ASSERT_TRUE(type);
    auto* spawn = static_cast<SpawnAttr*>(type->particleAttrs->Item(2));
    ASSERT_EQ(spawn->spawned.Count(), 1);
    // The name resolves while the type is still being prepared, so the lookup must return this
    // same object and not start a second load.
    EXPECT_EQ(spawn->spawned.At(0), type.Get());
    EXPECT_EQ(type->particleSize, 32) << "the unfinished type adds its size at that time, 0";
    // The type holds itself; the test lets go of that hold so that it ends.
    spawn->spawned.entries.Clear();
}

// The slot is the random value's share of 2^32 times the slot count, rounded down: 0x80000000 is
// one half, and half of 4 slots gives 2. 0x55555556 lies just above a third, so 3 slots give 1. As
// floats, 0xFFFFFFFF and 0xFFFFFF80 both round up to 2^32, a share of exactly one, which would
// index past the end unless held to the last slot.
TEST(ParticleTypeSlotTest, PickTakesTheFractionOfTheRandomValueAndTheLastSlotAtOne)
{
    const struct {
        uint32_t random;
        int32_t slots;
        int32_t slot;
    } cases[] = {{0, 3, 0}, {0x55555556u, 3, 1}, {0x80000000u, 4, 2}, {0xFFFFFFFFu, 3, 2}, {0xFFFFFF80u, 1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ParticleType::PickInstanceSlot(c.random, c.slots), c.slot) << c.random;
}

} // namespace
