/*
 * Calls the native methods of the effect type directly, with no script compiled, and checks what
 * they do to a real effect. Each test puts an effect into a slot, the word a script variable would
 * occupy, and invokes a method by its index with hand-built argument words. The results are read
 * from the effect, its game state or an output word. The latent start is called apart from the
 * others, since it returns a sequence to wait on. The type, the slots and the database belong to
 * the fixture.
 */
#include "game/particles/EffectAttrs.h"
#include "game/particles/GameEffectState.h"
#include "game/particles/GameParticleDatabase.h"
#include "game/particles/GameParticleEffect.h"
#include "game/particles/ParticleAttrIndex.h"
#include "game/script/natives/EffectType.h"
#include "tests/support/EngineScope.h"
#include "vykFile/tables/KeywordTable.h"
#include "vykRender/effect/EffectManager.h"
#include "vykRender/effect/PAttr.h"
#include "vykRender/effect/ParticleManager.h"
#include "vykRender/effect/ParticleType.h"
#include "vykScript/core/ScriptSlot.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykRender/effect/ParticleEffectImpl.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/math/Vec3.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

namespace {

using vyk::ParticleEffect;
using vyk::RefCountPtr;
using vyk::ScriptWord;

// Keeps the float's bit pattern in the word: 0.5f is passed as 0x3F000000.
ScriptWord FloatWord(float value)
{
    return ScriptWord(std::bit_cast<uint32_t>(value));
}

class NTeffectTest : public EngineFixture {
protected:
    void SetUp() override
    {
        services = {EngineService::Effects, EngineService::CreatureSimLod, EngineService::CommonSpace,
                    EngineService::CreatureTick};
        EngineFixture::SetUp();
        database = new GameParticleDatabase();
        vyk::ParticleManager::Instance()->SetDatabase(database);
        type = vyk::ParticleType::Create(*database);
        // Turned off before Finalise, so stepping does not depend on the effect being drawn, which
        // does not happen here.
        type->simOnDraw = false;
        type->Finalise();
    }
    void TearDown() override
    {
        // Empties all four slots, used or not; a slot of 0 is accepted. The effects are let go
        // before the type they were made from, with one manager update in between.
        for (ScriptWord& slot : slots)
            effectType.DestroyValue(&slot);
        vyk::EffectManager::Instance()->Update(0.0f);
        type = nullptr;
        EngineFixture::TearDown();
    }

    // A slot holding a new effect of the test type.
    ScriptWord* Slot()
    {
        // Each call takes the next of the four slots, so a test may ask for at most four.
        ScriptWord& slot = slots[used++];
        // This reference ends with the function. The slot takes its own in AssignValue, and that
        // one keeps the effect alive afterwards.
        RefCountPtr<ParticleEffect> effect(type->CreateEffect());
        effectType.AssignValue(&slot, reinterpret_cast<ScriptWord>(effect.Get()));
        return &slot;
    }
    static ParticleEffect* At(const ScriptWord* slot) { return reinterpret_cast<ParticleEffect*>(*slot); }
    static ScriptWord Call(int32_t method, ScriptWord* slot, std::initializer_list<ScriptWord> arguments = {},
                           void* result = nullptr)
    {
        // The slot is the method's receiver. The argument array belongs to the initializer list
        // and lasts until the call returns, so no method may be expected to keep it.
        return NTeffect::Function(method)(slot, int32_t(arguments.size()), arguments.begin(), result);
    }
    // An argument of a native type: the address of a slot holding the value pointer.
    struct NativeArgument {
        // The word handed over points into this object, so it has to outlive the call. A temporary
        // in the argument list does, as it lives to the end of the full expression.
        explicit NativeArgument(const void* value) : slot(reinterpret_cast<ScriptWord>(value)) {}
        operator ScriptWord() const { return reinterpret_cast<ScriptWord>(&slot); }
        ScriptWord slot;
    };

    NTeffect effectType;
    GameParticleDatabase* database = nullptr;
    RefCountPtr<vyk::ParticleType> type;
    ScriptWord slots[4] = {0, 0, 0, 0};
    int32_t used = 0;
};

TEST_F(NTeffectTest, ADeclaredNameIsHeldCopiedAndGivesNoEffectUntilItsDefinitionIsRegistered)
{
    ScriptWord name = 0;
    const char text[] = "not_loaded_yet";
    // The size includes the terminating zero.
    ASSERT_TRUE(effectType.ParseInitializer(reinterpret_cast<const uint8_t*>(text), sizeof text, name));
    ASSERT_NE(name, 0u);
    EXPECT_EQ(effectType.ValueName(name), vyk::Symbol::FromText("not_loaded_yet"));
    ScriptWord copy = 0;
    EXPECT_TRUE(effectType.CopyValue(&copy, name));
    // The copy is a separate allocation with the same name, so both have to be freed.
    EXPECT_NE(copy, name);
    EXPECT_EQ(effectType.ValueName(copy), effectType.ValueName(name));
    // Starts at 1, so a 0 afterwards shows that CreateValue wrote it.
    ScriptWord slot = 1;
    effectType.CreateValue(&slot, copy);
    EXPECT_EQ(slot, 0u) << "a definition loaded later leaves the value null";
    effectType.FreeValue(copy);
    effectType.FreeValue(name);

    ScriptWord empty = 1;
    EXPECT_TRUE(effectType.ParseInitializer(reinterpret_cast<const uint8_t*>(""), 1, empty));
    EXPECT_EQ(empty, 0u);
    EXPECT_TRUE(effectType.ValueName(empty).IsEmpty());
}

TEST_F(NTeffectTest, EveryMethodOnANullEffectDoesNothing)
{
    ScriptWord slot = 0;
    const vyk::Vec3 v{1, 2, 3};
    const NativeArgument vector(&v);
    // The two methods with a result are left out and called below with somewhere to write it. An
    // index without a plain function is skipped as well. One argument list serves all the rest,
    // since a null effect leaves the arguments without a use.
    for (int32_t method = 0; method < NTeffect::MethodCount; ++method)
        if (method != NTeffect::IsPlaying && method != NTeffect::NewInstance && NTeffect::Function(method))
            Call(method, &slot, {vector, vector, FloatWord(0.5f)});
    // Neither 0 nor 1, so the check proves that the method wrote false even without an effect.
    uint8_t playing = 7;
    Call(NTeffect::IsPlaying, &slot, {}, &playing);
    EXPECT_EQ(playing, 0u);
    ScriptWord out = 0;
    Call(NTeffect::NewInstance, &slot, {}, &out);
    EXPECT_EQ(out, 0u);
    const ScriptWord half = FloatWord(0.5f);
    EXPECT_EQ(NTeffect::LatentStart()(&slot, nullptr, 1, &half), nullptr);
    EXPECT_EQ(slot, 0u);
}

TEST_F(NTeffectTest, StartStartsAStoppedEffectAndOnlyEmitsOnAPlayingOne)
{
    ScriptWord* slot = Slot();
    ParticleEffect* effect = At(slot);
    ASSERT_NE(effect, nullptr);
    EXPECT_FALSE(effect->IsPlaying());
    Call(NTeffect::Start, slot, {FloatWord(0.5f)});
    EXPECT_TRUE(effect->IsPlaying());
    // Simulated for half a second at once.
    EXPECT_NEAR(effect->impl->effectTime, 0.5f, 1e-5f);
    Call(NTeffect::StopEmitting, slot);
    EXPECT_FALSE(effect->impl->emitting);
    // Playing already: only emitting again, no further simulation.
    Call(NTeffect::Start, slot, {FloatWord(0.5f)});
    EXPECT_TRUE(effect->IsPlaying());
    EXPECT_TRUE(effect->impl->emitting);
    // Still 0.5; a second simulation would have brought it to 1.0.
    EXPECT_NEAR(effect->impl->effectTime, 0.5f, 1e-5f);
    uint8_t playing = 0;
    Call(NTeffect::IsPlaying, slot, {}, &playing);
    EXPECT_EQ(playing, 1u);
    Call(NTeffect::StopNow, slot);
    EXPECT_FALSE(effect->IsPlaying());

    // Without seconds a stopped effect starts unsimulated; waiting on a playing one starts nothing again.
    Call(NTeffect::Start, slot, {FloatWord(0.0f)});
    EXPECT_TRUE(effect->IsPlaying());
    EXPECT_EQ(effect->impl->effectTime, 0.0f);
    const ScriptWord half = FloatWord(0.5f);
    // Half a second is asked for again, on an effect that is playing at time 0, so any simulation
    // would be visible in effectTime.
    vyk::Sequence* wait = NTeffect::LatentStart()(slot, nullptr, 1, &half);
    ASSERT_NE(wait, nullptr);
    EXPECT_TRUE(wait->IsRunning());
    EXPECT_EQ(effect->impl->effectTime, 0.0f) << "no second start, no simulation";
    wait->Stop();
}

TEST_F(NTeffectTest, TheWaitRunsWhileTheEffectPlaysAndKeepsItAliveWhenTheScriptLetsGo)
{
    ScriptWord* slot = Slot();
    ParticleEffect* effect = At(slot);
    const ScriptWord none = FloatWord(0.0f);
    vyk::Sequence* wait = NTeffect::LatentStart()(slot, nullptr, 1, &none);
    ASSERT_NE(wait, nullptr);
    EXPECT_TRUE(effect->IsPlaying());
    EXPECT_TRUE(wait->IsRunning());
    // The script drops its variable during the wait: the sequence's reference keeps the effect.
    effectType.DestroyValue(slot);
    EXPECT_TRUE(wait->IsRunning());
    effect->Stop();
    EXPECT_FALSE(wait->IsRunning());
    wait->Stop();
}

TEST_F(NTeffectTest, ACopyIsANewStoppedEffectOfTheSameDefinition)
{
    ScriptWord* slot = Slot();
    Call(NTeffect::Start, slot, {FloatWord(0.0f)});
    // The output slot already holds an effect, so the call has to replace a value and not just
    // fill an empty slot.
    ScriptWord* out = Slot();
    Call(NTeffect::NewInstance, slot, {}, out);
    ParticleEffect* copy = At(out);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, At(slot));
    EXPECT_EQ(copy->GetType(), type.Get());
    EXPECT_FALSE(copy->IsPlaying());
    EXPECT_TRUE(At(slot)->IsPlaying());
}

TEST_F(NTeffectTest, SetFlagVectorAndValueReachTheEffectsState)
{
    ScriptWord* slot = Slot();
    GameEffectState* state = static_cast<GameParticleEffect*>(At(slot))->state;
    ASSERT_NE(state, nullptr);
    Call(NTeffect::SetFlag, slot);
    // The expected value is taken from the definition: the flag is kept only if the type has the
    // trigger attribute enabled.
    EXPECT_EQ(state->triggered, type->effectAttrs->IsEnabled(EffectAttr::TriggerEvent));
    const vyk::Vec3 at{4, 5, 6};
    Call(NTeffect::SetVector, slot, {NativeArgument(&at)});
    EXPECT_EQ(state->attractorPos.z, 6.0f);
    // Without TrackCreature the bone is not taken.
    state->trackBone = 0;
    Call(NTeffect::SetValue, slot, {ScriptWord(3)});
    EXPECT_EQ(state->trackBone, type->effectAttrs->IsEnabled(EffectAttr::TrackCreature) ? 3 : 0);
}

TEST_F(NTeffectTest, AttachingWithoutTrackingPlacesTheEffectOnceAtTheOffsetFromTheCreature)
{
    // Makes sure the type really does not track, as the rest of the test would mean something else
    // otherwise.
    ASSERT_FALSE(type->effectAttrs->IsEnabled(EffectAttr::TrackCreature));
    const vyk::Vec3 at{10, 0, 0};
    CreatureCreateInfo info;
    info.position = &at;
    const vyk::String name = vyk::String::FromText("grunt");
    info.name = &name;
    Creature* creature = ::new (vyk::AllocKind::Creature) Creature(info);
    ScriptWord* slot = Slot();
    const vyk::Vec3 offset{0, 0, 1};
    const vyk::Vec3 angles{0, 0, 0};
    Call(NTeffect::AttachToCreature, slot, {NativeArgument(creature), NativeArgument(&offset), NativeArgument(&angles)});
    vyk::Vec3 placed;
    At(slot)->impl->GetTransform()->GetTranslation(&placed);
    // The creature's (10, 0, 0) plus the offset (0, 0, 1), with no rotation on either side.
    EXPECT_EQ(placed, (vyk::Vec3{10, 0, 1}));
    EXPECT_FALSE(static_cast<GameParticleEffect*>(At(slot))->state->trackHandle);
    // The creature moves on; the effect stays where it was put.
    vyk::Matrix moved;
    moved.SetTranslation(vyk::Vec3{20, 0, 0});
    creature->SetTransform(moved);
    At(slot)->impl->GetTransform()->GetTranslation(&placed);
    EXPECT_EQ(placed, (vyk::Vec3{10, 0, 1}));
    // Removes the creature here, because the fixture's TearDown does not clear creatures.
    vyk::CreatureTick::Instance()->ClearAllCreatures();
}

TEST_F(NTeffectTest, TheWaitEndsWhenAnEffectWithAStopTimeStopsItself)
{
    RefCountPtr<vyk::ParticleType> stopping(vyk::ParticleType::Create(*database));
    stopping->simOnDraw = false;
    // The cast relies on the item at this index being the stop-time attribute. It is set up before
    // Finalise, like the fixture's own type.
    auto& stop = static_cast<PEAttrStopAtTime&>(*stopping->effectAttrs->Item(EffectAttr::StopAtTime));
    stop.enabled = true;
    stop.stopTime = 0.5f;
    stop.stopEmitOnly = false;
    stopping->Finalise();
    ScriptWord slot = 0;
    RefCountPtr<ParticleEffect> effect(stopping->CreateEffect());
    effectType.AssignValue(&slot, reinterpret_cast<ScriptWord>(effect.Get()));
    const ScriptWord none = FloatWord(0.0f);
    vyk::Sequence* wait = NTeffect::LatentStart()(&slot, nullptr, 1, &none);
    ASSERT_NE(wait, nullptr);
    int32_t frames = 0;
    while (wait->IsRunning() && frames < 120) {
        // Steps this one effect directly and not through the manager. The wait is never updated;
        // IsRunning alone reports that the effect has stopped.
        effect->impl->Simulate(0.1f);
        ++frames;
    }
    EXPECT_FALSE(wait->IsRunning());
    // Five steps of 0.1 s reach the stop time of 0.5 s, and rounding may cost a sixth. The limit
    // of 120 only guards against an endless loop.
    EXPECT_GE(frames, 5);
    EXPECT_LE(frames, 6);
    wait->Stop();
    // This slot is local and not one of the fixture's, so the test has to release it.
    effectType.DestroyValue(&slot);
}

} // namespace
