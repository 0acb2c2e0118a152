/*
 * Checks the script natives that reach beyond their own script: terrain and creature VMO channels,
 * draw flags, full-screen effects, update flags, angles, region loading, portals, music and
 * voice-overs. The fixture starts an engine with scripts and sounds, compiles a package holding
 * one empty script class, and makes a creature that runs it. Tests call the natives on that
 * creature's script object and read the outcome from the managers, the creature or the log. Values
 * reach the natives through slots, so a missing value can be tried as well. Creatures are cleared
 * before the compiled packages are dropped.
 */
#include "game/script/classes/Screaturescript.h"
#include "game/script/tests/ShippedScriptClasses.h"

#include "tests/support/CreatureServices.h"
#include "tests/support/DebugFlagScope.h"
#include "tests/support/EngineScope.h"
#include "tests/support/FakeVMOTerrain.h"
#include "vykRender/fx/CreatureVMOManager.h"
#include "vykRender/fx/ScriptWarps.h"
#include "vykRender/model/AnimModelInst.h"
#include "vykRender/renderdata/VMOCurve.h"
#include "vykRender/vmo/TerrainVMOManager.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykScene/region/RegionManager.h"
#include "vykSound/core/Sound.h"
#include "vykSound/core/SoundInst.h"
#include "vykSound/core/SoundManager.h"
#include "vykSound/stream/StrStream.h"
#include "game/script/natives/SoundTypes.h"
#include "vykScene/behavior/CreatureBehavior.h"
#include "vykSys/debug/CommonDebugFlags.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace screaturescriptworldtest {

using scriptwords::NativeSlot;
using vyk::VMOCurve;
namespace VMOKind = vyk::VMOKind;

// The class is empty on purpose for these tests: it changes nothing itself, so what a test sees
// comes from the native it called.
const char* const kPackage = R"(
script Idler : CreatureScript
{
}
)";

// An instance that plays from Start until Stop.
class PlainInst final : public vyk::SoundInst {
public:
    // The sound is kept as a bare pointer with no reference taken here, so whoever made the sound
    // has to hold it for as long as the instance is used.
    explicit PlainInst(vyk::Sound* sound) : SoundInst(true), m_sound(sound) {}
    void OnChange(vyk::SoundChange, const vyk::SoundParams&) override {}
    // Deletes itself, so an instance must come from new, as in both NewInstance methods below.
    void Destroy() override { delete this; }
    vyk::Sound* GetSound() override { return m_sound; }
    void Start() override { m_playing = true; }
    void Stop() override { m_playing = false; }
    bool IsPlaying() override { return m_playing; }

private:
    vyk::Sound* m_sound;
    bool m_playing = false;
};

// A spoken line with lip-sync data, or a plain sound.
class SpokenSound final : public vyk::LipStream {
public:
    explicit SpokenSound(const char* name) : LipStream(vyk::Symbol::FromText(name)) {}
    // Reports success with nothing to read, so the sound works without a file behind its name.
    bool LoadData() override { return true; }
    vyk::SoundInst* NewInstance() override { return new PlainInst(this); }
};

// Differs from SpokenSound only in its base class, so when a native treats the two differently, it
// is the LipStream base that decides.
class PlainSound final : public vyk::Sound {
public:
    explicit PlainSound(const char* name) : Sound(vyk::Symbol::FromText(name)) {}
    bool LoadData() override { return true; }
    vyk::SoundInst* NewInstance() override { return new PlainInst(this); }
};

// A variable's slot, holding the value given.
template <typename V>
struct Held {
    // Stores the value's address, not a copy, so the value has to outlive this object. A null
    // pointer gives a slot that exists but holds nothing, the way a script passes an unset
    // variable.
    explicit Held(V* value) : word(vyk::ScriptWord(value)) {}
    // The slot points into this object, so the object has to outlive the call it is passed to.
    NativeSlot<V> Slot() { return {&word}; }
    vyk::ScriptWord word;
};

// A top-level behaviour that keeps the voice-over messages its creature is sent.
class VoiceRecorder final : public vyk::CreatureBehavior {
public:
    // Notes the sound and value of each voice-over message in order of arrival, then passes every
    // message on to the base class.
    bool HandleMsg(vyk::Msg& msg) override
    {
        if (auto* voice = dynamic_cast<vyk::VoiceOverBeginsMsg*>(&msg))
            received.push_back({voice->sound, voice->value});
        return CreatureBehavior::HandleMsg(msg);
    }
    vyk::String Name() override { return vyk::String::FromText("voicerecorder"); }

    // The sound is only a pointer for comparing; it is null in the message that ends a voice-over.
    struct Received {
        vyk::SoundInst* sound;
        int32_t value;
    };
    std::vector<Received> received;
    static inline VoiceRecorder* made = nullptr;
};

vyk::Behavior* CreateVoiceRecorder()
{
    return VoiceRecorder::made = new (vyk::AllocKind::Behaviors) VoiceRecorder;
}

class ScreaturescriptWorldTest : public ::testing::Test, public vyktest::CreatureServices {
protected:
    // The engine is a member set up here, before SetUp runs, so the script manager already exists
    // when the native classes are registered with it.
    ScreaturescriptWorldTest() : engine({EngineService::Scripts, EngineService::Sounds}, Offline()) {}
    void SetUp() override
    {
        // The order matters: the native classes are registered first, the package with their
        // declarations is added next, and the test package, which depends on it, comes after. A
        // creature can run test/idler only once all of this has compiled.
        RegisterShippedScriptClasses(*vyk::ScriptManager::Instance());
        ASSERT_TRUE(packages.Add("native", ShippedNativeDeclarations()));
        ASSERT_TRUE(packages.Add("test", kPackage, {"native"}));
        ASSERT_EQ(packages.Compile(), "");
        creature = Make("keeper", {0, 0, 0}, 0.0f);
        script = dynamic_cast<Screaturescript*>(creature->Script());
        ASSERT_NE(script, nullptr);
        // Only the positions channel is switched on, so tests can tell whether a native activates
        // another channel by itself.
        terrainVMOs->Activate(&pool, VMOKind::Positions);
    }
    void TearDown() override
    {
        tick->ClearAllCreatures();
        // Assigning an empty set drops the compiled packages. The creatures have to be gone by
        // then, because their scripts run the classes in them.
        packages = SourcePackages();
    }

    static EngineSettings Offline()
    {
        EngineSettings settings;
        settings.audioOutput = vyk::AudioOutputKind::Offline;
        return settings;
    }
    Creature* Make(const char* name, const vyk::Vec3& at, float heading)
    {
        const vyk::String text = vyk::String::FromText(name);
        const vyk::String path = vyk::String::FromText("test/idler");
        // A heading is the rotation about z, in radians.
        const vyk::Vec3 rotation{0, 0, heading};
        CreatureCreateInfo info;
        info.name = &text;
        info.position = &at;
        info.rotation = &rotation;
        info.scriptName = &path;
        return ::new (vyk::AllocKind::Creature) Creature(info);
    }
    // The channels of "pool", a terrain with every kind of override data, which the manager holds from the
    // start: the terrain natives find terrains by name through it when the script's creature has no home
    // region.
    vyk::VMOCurve& Channel(int32_t kind) { return *terrainVMOs->GetCurve(&pool, kind); }

    EngineScope engine;
    vyktest::ScopedService<vyk::TerrainVMOManager> terrainVMOs;
    vyktest::ScopedService<vyk::RegionManager> regions;
    SourcePackages packages;
    // Declared before the terrain, which is given a bare pointer to it. Members are destroyed in
    // reverse order, so this reference outlasts the terrain.
    vyk::RefCountPtr<vyk::RenderModelData> model = vyktest::NewVMOModel(true, true, true);
    vyktest::FakeVMOTerrain pool{"pool", model.Get()};
    Creature* creature = nullptr;
    Screaturescript* script = nullptr;
};

TEST_F(ScreaturescriptWorldTest, TerrainCyclesReachEveryChannelForThreeAndAChannelOutsideZeroToThreeNothing)
{
    const vyk::String name = vyk::String::FromText("pool");
    ASSERT_FALSE(terrainVMOs->IsActive(&pool, VMOKind::Colors));
    // The channel numbers 0 to 2 name single channels and 3 stands for all of them. A cycle count
    // of 0 is stored as -1.
    script->SetTerrainVMOCycles(name, VMOKind::All, 0);
    ASSERT_TRUE(terrainVMOs->IsActive(&pool, VMOKind::All)) << "the natives add the set";
    for (int32_t k = 0; k < 3; ++k)
        EXPECT_EQ(Channel(k).loops, -1) << "0 cycles run for ever: " << k;
    script->PlayTerrainVMOOnce(name, VMOKind::Colors);
    EXPECT_EQ(Channel(VMOKind::Colors).loops, 1);
    EXPECT_EQ(Channel(VMOKind::Positions).loops, -1);
    // The nearest values outside 0..3 on both sides, and the largest integer, for which even
    // adding 1 to the channel number would overflow.
    for (int32_t channel : {4, -1, std::numeric_limits<int32_t>::max()}) {
        script->SetTerrainVMOCycles(name, channel, 5);
        script->PlayTerrainVMOOnce(name, channel);
        script->SetTerrainVMORate(name, channel, 3.0f);
        script->SetTerrainVMOWave(name, channel, 2);
        script->SetTerrainVMOIndexConstant(name, channel, 0.5f);
    }
    // These are the loop counts from before the ignored calls: endless for all three, then once
    // for the colours. A rate still at 0 shows that the rate of 3 reached no channel either.
    const int32_t want[] = {-1, 1, -1};
    for (int32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(Channel(k).loops, want[k]) << k;
        EXPECT_EQ(Channel(k).rate, 0.0f) << k;
    }
    // No terrain of the name: nothing to do.
    script->SetTerrainVMOCycles(vyk::String::FromText("lake"), VMOKind::All, 3);
    EXPECT_EQ(Channel(VMOKind::Positions).loops, -1);
}

TEST_F(ScreaturescriptWorldTest, AWaveOutsideTheEightShapesLeavesTheChannelAndItsPhaseAsTheyAre)
{
    const vyk::String name = vyk::String::FromText("pool");
    script->SetTerrainVMOWave(name, VMOKind::Positions, 4);
    // This reference is used across the later calls, so the curve has to stay where it is when the
    // other channels join the set.
    VMOCurve& curve = Channel(VMOKind::Positions);
    const VMOCurve::SampleFunction rising = curve.sample;
    ASSERT_NE(rising, nullptr);
    // Moved off 0 by hand, so that a reset of the phase can be seen.
    curve.phase = 0.5f;
    // Shapes run from 0 to 7, so 8 is the first one outside.
    script->SetTerrainVMOWave(name, VMOKind::Positions, 8);
    EXPECT_EQ(curve.phase, 0.5f);
    EXPECT_EQ(curve.sample, rising);
    // Going through all channels also brings in the texture coordinates, which must end up with
    // the same sampling function as the positions.
    script->SetTerrainVMOWave(name, VMOKind::All, 7);
    EXPECT_EQ(curve.phase, 0.0f) << "a new shape starts from the beginning";
    EXPECT_NE(curve.sample, rising);
    EXPECT_EQ(Channel(VMOKind::TexCoords).sample, curve.sample);
}

TEST_F(ScreaturescriptWorldTest, ARateThatTurnsTheChannelFlipsItsPhaseAtTheEnds)
{
    const vyk::String name = vyk::String::FromText("pool");
    // Creates the channel and gives it a forward rate, so the first case below is a real turn to
    // backwards.
    script->SetTerrainVMORate(name, VMOKind::Colors, 1.0f);
    VMOCurve& curve = Channel(VMOKind::Colors);
    const struct {
        float phase;
        float rate;
        float phaseAfter;
    } cases[] = {{0.0f, -2.0f, 0.999f}, {0.9995f, 2.0f, 0.0f}, {0.5f, -2.0f, 0.5f}, {0.0f, 2.0f, 0.0f}};
    // Each case starts from the rate the one before it left, so the direction turns every time.
    // Turning backwards at 0 jumps to 0.999 and turning forwards at 0.9995 jumps to 0, since the
    // channel would otherwise be at its end already. A phase of 0.5 has room both ways and stays,
    // and so does 0 when turning forwards.
    for (const auto& c : cases) {
        curve.phase = c.phase;
        script->SetTerrainVMORate(name, VMOKind::Colors, c.rate);
        EXPECT_EQ(curve.rate, c.rate);
        EXPECT_FLOAT_EQ(curve.phase, c.phaseAfter) << c.phase << " at rate " << c.rate;
    }
}

TEST_F(ScreaturescriptWorldTest, AnIndexNeedsItsPointsAndGivesEveryVertexItsPlaceOnTheWave)
{
    const vyk::String name = vyk::String::FromText("pool");
    // A slot that holds no point. The native has to give up before it activates the channel, not
    // merely leave the index unset.
    Held<vyk::Vec3> missing(nullptr);
    script->SetTerrainVMOIndexFromCenter(name, VMOKind::Colors, missing.Slot(), 2.0f);
    EXPECT_FALSE(terrainVMOs->IsActive(&pool, VMOKind::Colors)) << "nothing without a centre";
    // The constant is a fraction of the wave, stored as a sample position: 0.5 of 16 samples is 8,
    // the same for each vertex.
    script->SetTerrainVMOIndexConstant(name, VMOKind::Positions, 0.5f);
    const auto* index = pool.Element<vyk::RME_floats>(vyk::RenderModelElementIndex::vmoposindex);
    ASSERT_NE(index, nullptr);
    for (float place : index->records)
        EXPECT_EQ(place, 8.0f) << "half way along the 16 samples";
}

TEST_F(ScreaturescriptWorldTest, ACreaturesOverridesTakeTheSameChangesAndNoneForAnotherChannel)
{
    // A local service, since no other test here needs it. It ends with this body, before TearDown
    // runs.
    vyktest::ScopedService<vyk::CreatureVMOManager> creatureVMOs;
    // The creature needs a model with override data before its channels can be animated.
    creature->RenderState().modelInst->SetRenderData(model.Get());
    Held<Creature> target(creature);
    // Tried before any valid call, so a missing animator shows that a bad channel doesn't even
    // create the set.
    script->SetVMOCycles(target.Slot(), 5, 2);
    EXPECT_EQ(creatureVMOs->GetAnimator(creature->RenderState(), VMOKind::Positions), nullptr)
        << "no set for a channel outside 0..3";
    script->SetVMOCycles(target.Slot(), VMOKind::All, 0);
    for (int32_t k = 0; k < 3; ++k) {
        ASSERT_NE(creatureVMOs->GetAnimator(creature->RenderState(), k), nullptr) << k;
        EXPECT_EQ(creatureVMOs->GetAnimator(creature->RenderState(), k)->loops, -1) << k;
    }
    VMOCurve& curve = *creatureVMOs->GetAnimator(creature->RenderState(), VMOKind::TexCoords);
    script->PlayVMOOnce(target.Slot(), VMOKind::TexCoords);
    EXPECT_EQ(curve.loops, 1);
    // The phase is still at its start, so turning backwards moves it to 0.999, the same rule as
    // for terrain.
    script->SetVMORate(target.Slot(), VMOKind::TexCoords, -1.0f);
    EXPECT_FLOAT_EQ(curve.phase, 0.999f);
    script->SetVMOWave(target.Slot(), VMOKind::TexCoords, 8);
    EXPECT_FLOAT_EQ(curve.phase, 0.999f) << "shape 8 changes nothing";
    script->SetVMOWave(target.Slot(), VMOKind::TexCoords, 2);
    EXPECT_EQ(curve.phase, 0.0f);
    script->SetVMORate(target.Slot(), -1, 5.0f);
    EXPECT_EQ(curve.rate, -1.0f);
    // With no creature in the slot the call does nothing: the curve keeps the single loop set by
    // PlayVMOOnce.
    Held<Creature> none(nullptr);
    script->SetVMOCycles(none.Slot(), VMOKind::All, 3);
    EXPECT_EQ(curve.loops, 1);
    // The manager above is destroyed when this body ends, so the creatures whose models it
    // animates have to go first.
    tick->ClearAllCreatures();
}

TEST_F(ScreaturescriptWorldTest, DrawFlagsKeepEveryBitButTheTwoTheyDecide)
{
    vyk::AnimModelInst* model = creature->RenderState().modelInst;
    ASSERT_TRUE(model && model->GetRenderContext());
    const struct {
        bool a;
        bool b;
        // Bit 0x200 follows a, and bit 0x100 is the reverse of b. With a true and b false both are
        // set, giving 0x300; with a false and b true neither is.
        uint32_t decided;
    } cases[] = {{true, true, 0x200}, {false, false, 0x100}, {true, false, 0x300}, {false, true, 0}};
    Held<Creature> target(creature);
    for (const auto& c : cases) {
        // Starts with both decided bits on, so the cases must clear them as well as set them. The
        // remaining bits, 0x1034, have to come through unchanged.
        model->SetDrawFlags(0x1334);
        script->SetDrawFlags(target.Slot(), c.a, c.b, c.a);
        EXPECT_EQ(model->GetDrawFlags(), 0x1034u | c.decided) << c.a << c.b;
    }
    Held<Creature> none(nullptr);
    // The flags are 0x1034 after the last case. Had this call reached the model, the same
    // arguments would have made them 0x1234.
    script->SetDrawFlags(none.Slot(), true, true, true);
    EXPECT_EQ(model->GetDrawFlags(), 0x1034u);
}

TEST_F(ScreaturescriptWorldTest, AFullScreenEffectHoldsItsSourceByItsWeakHandleUntilTheNextEffect)
{
    // Compared against a starting count, because other holders may already have references to the
    // handle.
    const int32_t references = creature->GetHandle()->GetRefCount();
    Held<Creature> source(creature);
    script->SetFullScreenEffect(vyk::ScriptWarps::kBlur, source.Slot(), 0.5f, 0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(vyk::ScriptWarps::CurrentType(), vyk::ScriptWarps::kBlur);
    EXPECT_EQ(creature->GetHandle()->GetRefCount(), references + 1);
    Held<Creature> none(nullptr);
    // Replacing the effect must release the old source's handle. It also switches the effect off,
    // which matters because the current type is static state and not part of the fixture.
    script->SetFullScreenEffect(vyk::ScriptWarps::kNone, none.Slot(), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(vyk::ScriptWarps::CurrentType(), vyk::ScriptWarps::kNone);
    EXPECT_EQ(creature->GetHandle()->GetRefCount(), references);
}

TEST_F(ScreaturescriptWorldTest, TheProcessingAndUpdateRateNativesSetAndClearTheirCreatureFlags)
{
    // Each row gives the flags to start with, those that must be on after the call, and those that
    // must be off. A 0 in the last two means there is nothing to check.
    const struct {
        void (Screaturescript::*native)();
        uint32_t before;
        uint32_t set;
        uint32_t cleared;
    } cases[] = {
        {&Screaturescript::ClearProcessWhileHeld, 0x10, 0, 0x10},
        {&Screaturescript::EnableCatchUpUpdates, 0, Creature::kUpdateRateScript, 0},
        {&Screaturescript::EnableFullRateUpdates, 0, Creature::kUpdateRateAlways, 0},
        {&Screaturescript::DisableFullRateUpdates, Creature::kUpdateRateAlways, 0, Creature::kUpdateRateAlways},
        // A behaviour that wants the full rate for itself keeps it.
        {&Screaturescript::DisableFullRateUpdates, Creature::kUpdateRateAlways | Creature::kUpdateRateOption,
         Creature::kUpdateRateAlways, 0},
        {&Screaturescript::SetProcessOnStateChange, 0, Creature::kLeaveProcessListWhenScriptEnds, 0},
    };
    for (const auto& c : cases) {
        // Clears every flag the table uses, so that no case inherits a result from the one before.
        creature->ClearFlags(0x10 | Creature::kUpdateRateScript | Creature::kUpdateRateAlways |
                             Creature::kUpdateRateOption | Creature::kLeaveProcessListWhenScriptEnds);
        creature->SetFlags(c.before);
        (script->*c.native)();
        if (c.set) {
            EXPECT_TRUE(creature->HasFlags(c.set)) << c.set;
        }
        if (c.cleared) {
            EXPECT_FALSE(creature->HasFlags(c.cleared)) << c.cleared;
        }
    }
    ASSERT_TRUE(creature->HasFlags(Creature::kProcessMsgSubscriber));
    script->StopProcessing();
    EXPECT_FALSE(creature->HasFlags(Creature::kProcessMsgSubscriber));
    // The switch is a global and not a creature flag; the second call leaves it at 0 for later
    // tests.
    script->EnableLodSwitch();
    EXPECT_EQ(vyk::ScriptLodSwitch, 1);
    script->DisableLodSwitch();
    EXPECT_EQ(vyk::ScriptLodSwitch, 0);
}

TEST_F(ScreaturescriptWorldTest, TheAngleToAPointIsTheHeadingLessItsDirectionInDegrees)
{
    // The point's direction is measured from the x axis, so (0, 5) lies at 90 degrees and a
    // heading of 0 gives -90. In the last row a heading of 3 radians is 171.887 degrees and the
    // point lies at -90; the difference of 261.887 wraps to -98.113.
    const struct {
        float heading;
        vyk::Vec3 point;
        float degrees;
    } cases[] = {{0.0f, {5, 0, 0}, 0.0f},
                 {0.0f, {0, 5, 0}, -90.0f},
                 {1.5707964f, {0, 5, 0}, 0.0f},
                 // Wrapped into -180..180.
                 {3.0f, {0, -5, 0}, -98.11266f}};
    for (const auto& c : cases) {
        Held<Creature> looking(Make("looker", {0, 0, 0}, c.heading));
        vyk::Vec3 point = c.point;
        Held<vyk::Vec3> at(&point);
        EXPECT_NEAR(script->GetAngleTo(looking.Slot(), at.Slot()), c.degrees, 1e-3f) << c.heading;
    }
    Held<Creature> none(nullptr);
    vyk::Vec3 point{1, 0, 0};
    Held<vyk::Vec3> at(&point);
    // Without a creature the answer is 0, which a script can't tell from a point straight ahead.
    EXPECT_EQ(script->GetAngleTo(none.Slot(), at.Slot()), 0.0f);
}

TEST_F(ScreaturescriptWorldTest, TheRegionNativesLoadUnlessScriptedLoadingIsOffAndWaitOnlyWhileTheManagerIsBusy)
{
    // While the manager is idle there is no sequence at all, so null here means that the script
    // can carry on at once.
    EXPECT_EQ(script->WaitForRegionLoads(script), nullptr);
    EXPECT_EQ(script->FlushRegionRequests(script), nullptr);
    {
        // The inner block confines the debug flag to this one load, so the same request goes
        // through once the block has ended.
        vyktest::DebugFlagScope flags;
        DebugFlags::Set(kDebugCommon, CommonDebugFlag::DisableScriptedRegionLoading);
        script->LoadRegion(vyk::String::FromText("crypt"));
        EXPECT_FALSE(regions->IsBusy());
    }
    script->LoadRegion(vyk::String::FromText("crypt"));
    EXPECT_TRUE(regions->IsBusy());
    vyk::Sequence* wait = script->WaitForRegionLoads(script);
    ASSERT_NE(wait, nullptr);
    // The test asked for this sequence itself, so it stops it too, and the flush below starts with
    // no wait left running.
    wait->Stop();
    vyk::Sequence* flush = script->FlushRegionRequests(script);
    ASSERT_NE(flush, nullptr);
    EXPECT_TRUE(regions->FlushRequested());
    flush->Stop();

    // The budget is kept as whole thousandths: 5.5 becomes 5500. Converting a NaN to an integer is
    // undefined in C++, so the native has to turn it into 0 explicitly.
    script->SetRegionLoadBudget(5.5f);
    EXPECT_EQ(regions->TimeBudget(), 5500u);
    script->SetRegionLoadBudget(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(regions->TimeBudget(), 0u);
}

TEST_F(ScreaturescriptWorldTest, ThePortalNativesNameWhatIsMissing)
{
    const vyk::String cell = vyk::String::FromText("nave");
    const vyk::String portal = vyk::String::FromText("door");
    // The whole log is compared at the end, so lines left over from the setup have to go first.
    log.lines.clear();
    // For each native, one name at a time is left empty and then both are given but match nothing,
    // so each call yields exactly one message.
    script->EnablePortal(vyk::String(), portal, true);
    script->EnablePortal(cell, vyk::String(), true);
    script->EnablePortal(cell, portal, true);
    script->EnablePortalByAdjacentCellName(vyk::String(), cell, false);
    script->EnablePortalByAdjacentCellName(cell, vyk::String(), false);
    script->EnablePortalByAdjacentCellName(cell, vyk::String::FromText("yard"), false);
    const std::vector<std::string> expected{
        "cell name is empty in script call to EnablePortal\n",
        "portal name is empty in script call to EnablePortal\n",
        "Unable to find portal door in cell nave for enableportal\n",
        "cell name is empty in script call to EnablePortalByAdjacentCellName\n",
        "adjacent cell name is empty in script call to EnablePortalByAdjacentCellName\n",
        "Unable to find cell nave or cell yard for enableportalbyadjacentcellname\n"};
    EXPECT_EQ(log.lines, expected);
}

TEST_F(ScreaturescriptWorldTest, MusicRegistersAndTheStreamMarkStayInTheirRanges)
{
    vyk::SoundManager* sounds = vyk::SoundManager::Instance();
    script->SetMusicRegisterValue(3, 7);
    EXPECT_EQ(sounds->GetMusicRegister(3), 7);
    const struct {
        int32_t index;
        int32_t value;
    } ignored[] = {{256, 1}, {-1, 1}, {3, 256}, {3, -1}};
    for (const auto& c : ignored)
        script->SetMusicRegisterValue(c.index, c.value);
    EXPECT_EQ(sounds->GetMusicRegister(3), 7);
    EXPECT_EQ(sounds->GetMusicRegister(255), 0);

    script->SetStreamMark(3);
    EXPECT_EQ(script->GetStreamMark(), 3);
    // A negative mark is stored as 0; it does not leave the earlier 3 in place.
    script->SetStreamMark(-2);
    EXPECT_EQ(script->GetStreamMark(), 0);
}

TEST_F(ScreaturescriptWorldTest, AVoiceOverBeginsOnlyForAPlayingLineWithLipSyncDataAndEndsWithoutOne)
{
    Creature* listener = Make("listener", {0, 0, 0}, 0.0f);
    // The recorder sits on the target creature and not on the one whose script makes the calls, so
    // what it keeps was sent to the target.
    vyk::CreateBehavior(listener, CreateVoiceRecorder, nullptr, nullptr);
    ASSERT_NE(VoiceRecorder::made, nullptr);
    vyk::RefCountPtr<vyk::Sound> spoken(new SpokenSound("vo/welcome"));
    vyk::RefCountPtr<vyk::Sound> plain(new PlainSound("sfx/bell"));
    vyk::RefCountPtr<SoundObject> line(new SoundObject(spoken.Get()));
    vyk::RefCountPtr<SoundObject> bell(new SoundObject(plain.Get()));
    Held<SoundObject> held(line.Get());
    Held<SoundObject> ringing(bell.Get());
    Held<SoundObject> none(nullptr);
    Held<Creature> target(listener);
    // The sound has lip-sync data but has not been started, and that alone is enough to hold the
    // message back.
    script->SetVoiceOver(target.Slot(), true, held.Slot(), 4);
    EXPECT_TRUE(VoiceRecorder::made->received.empty()) << "not playing yet";
    line->PlayingInstance()->Start();
    bell->PlayingInstance()->Start();
    script->SetVoiceOver(target.Slot(), true, held.Slot(), 4);
    // This sound is playing but has no lip-sync data, and the next call has no sound at all, so
    // neither begins a voice-over.
    script->SetVoiceOver(target.Slot(), true, ringing.Slot(), 5);
    script->SetVoiceOver(target.Slot(), true, none.Slot(), 6);
    // Ending needs no sound, and the value passed is dropped: 7 goes in and the message carries 0.
    script->SetVoiceOver(target.Slot(), false, none.Slot(), 7);
    const std::vector<VoiceRecorder::Received>& received = VoiceRecorder::made->received;
    // Of the five calls only two send a message: the begin for the playing line, and the end.
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].sound, line->PlayingInstance());
    EXPECT_EQ(received[0].value, 4);
    EXPECT_EQ(received[1].sound, nullptr) << "the end carries no sound";
    EXPECT_EQ(received[1].value, 0);

    // Waiting for a sound lasts while it plays; there is nothing to wait for without one.
    vyk::Sequence* wait = script->WaitForSound(script, held.Slot());
    ASSERT_NE(wait, nullptr);
    EXPECT_TRUE(wait->IsRunning());
    // Stopping the sound is not enough to end the wait. The behaviour notices on its next frame,
    // which has to go to the script's own creature and not to the listener.
    line->PlayingInstance()->Stop();
    vyk::ProcessMsg process(0.1f, 1.0f);
    creature->HandleMsg(process);
    EXPECT_FALSE(wait->IsRunning());
    // The script's thread stops a wait it has done with, which deletes the behaviour.
    wait->Stop();
    EXPECT_TRUE(script->Behaviors().IsEmpty());
    EXPECT_EQ(script->WaitForSound(script, none.Slot()), nullptr);
}

} // namespace screaturescriptworldtest
