// The script type "Effect" driven by a script compiled over the shipped declarations of the package
// 'native', through the script runtime: a script class whose effect members name definitions made by the
// test. Method 7, Start, is declared "Play": every type has the start sequence, which a function "Start"
// would clash with.

#include "game/particles/GameEffectState.h"
#include "game/particles/GameParticleDatabase.h"
#include "game/particles/GameParticleEffect.h"
#include "game/particles/ParticleAttrIndex.h"
#include "game/particles/EffectAttrs.h"
#include "game/script/natives/EffectType.h"
#include "game/script/tests/ShippedScriptClasses.h"
#include "tests/support/EngineScope.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SourcePackages.h"
#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/chunk/ResourceOutput.h"
#include "vykFile/chunk/SymbolTable.h"
#include "vykRender/effect/EffectManager.h"
#include "vykRender/effect/Particle.h"
#include "vykRender/effect/ParticleEffect.h"
#include "vykRender/effect/ParticleEffectImpl.h"
#include "vykRender/effect/ParticleManager.h"
#include "vykRender/effect/ParticleType.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureScript.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScript/core/ScriptManager.h"
#include "vykScript/core/ScriptSlot.h"
#include "vykScript/runtime/NativeType.h"
#include "vykScript/runtime/ScriptFactory.h"
#include "vykScript/runtime/ScriptMethod.h"
#include "vykScript/runtime/ScriptObject.h"
#include "vykScript/runtime/ScriptType.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/math/Vec3.h"

#include <gtest/gtest.h>

#include <bit>
#include <cctype>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

// Named, not anonymous: the tests of this folder build as one unit.
namespace effectscripttest {

using vyk::ParticleEffect;
using vyk::RefCountPtr;
using vyk::ScriptWord;
using vyk::Vec3;

// Script arguments travel as raw words, so the float's bits are kept and its value is not
// converted: 1.0f becomes 0x3F800000, where a plain cast would give 1.
ScriptWord FloatWord(float value)
{
    return ScriptWord(std::bit_cast<uint32_t>(value));
}

// The updates each particle of the test algorithm is given, in order.
struct Step {
    float time;
    float dt;
};

// Stands in for a real particle and only records the time and step of each update. The tests read
// from it how a start was split into simulation steps, without needing anything drawn.
class StepParticle final : public vyk::Particle {
public:
    static vyk::Particle* Construct(void* memory, vyk::ParticleType* type, const Vec3* position, const Vec3* velocity)
    {
        // The memory comes from the caller, so the particle is built in place and nothing is
        // allocated here. Without memory there is no particle, and null goes back to the caller.
        if (!memory)
            return nullptr;
        StepParticle* particle = ::new (memory) StepParticle();
        particle->type = type;
        particle->position = *position;
        particle->velocity = *velocity;
        return particle;
    }
    void Bind(vyk::ParticleEffectImpl*) override {}
    void Update(float time, float dt) override { steps.push_back({time, dt}); }

    // Shared by all particles, because the effect creates them and the test has no pointer to any
    // of them. It outlives a single test, so SetUp has to clear it.
    static inline std::vector<Step> steps;
};

// The game's database with the recording particles ahead of the game's algorithms.
class StepDatabase final : public GameParticleDatabase {
public:
    StepDatabase()
    {
        // The base constructor has run by now, so inserting at index 0 moves whatever it
        // registered up by one. The size passed must be that of StepParticle, since Construct
        // builds one in the memory it is handed.
        particleAlgs.Insert(0, new vyk::ParticleAlg(vyk::String(), sizeof(StepParticle), StepParticle::Construct));
    }
};

// The members fx, ending and follower name definitions that SetUp registers before the object is
// made. The name of later is registered by one test only, after the object exists, and spare names
// nothing. Results come back through the variable playing, which the tests read straight from the
// object's data. The methods mostly pass their arguments on to one effect, so a test sees what
// reaches the effect from a compiled script call.
const char* const kPackage = R"(
script Fountain
{
    data Effect fx = "$drift";
    data Effect ending = "$ending";
    data Effect follower = "$follower";
    data Effect later = "$later";
    data Effect spare;
    data Position at;
    data Rotation turn;
    data bool playing;

    function void Place(float x, float y, float z, float yaw)
    {
        at.Put(x, y, z);
        turn.Put(0.0, 0.0, yaw);
        fx.SetPlacement(at, turn);
    }
    function void Launch(float seconds)
    {
        fx.Play(seconds);
        set playing = fx.IsPlaying();
    }
    function void AttachBoth(Creature body, float height)
    {
        at.Put(0.0, 0.0, height);
        turn.Put(0.0, 0.0, 0.0);
        fx.AttachToCreature(body, at, turn);
        follower.AttachToCreature(body, at, turn);
    }
    function void AttachToActor(BaseCreatureScript actor, float height)
    {
        at.Put(0.0, 0.0, height);
        turn.Put(0.0, 0.0, 0.0);
        fx.AttachTo(actor, at, turn);
    }
    function void Fire()
    {
        fx.SetFlag();
    }
    function void Copy()
    {
        set spare = fx.NewInstance();
    }
    sequence PlayToTheEnd()
    {
        ending.StartAndWait(0.0);
        set playing = ending.IsPlaying();
    }
    function void DriveLater(BaseCreatureScript actor, Creature body)
    {
        later.SetPlacement(at, turn);
        later.AttachTo(actor, at, turn);
        later.AttachToCreature(body, at, turn);
        later.SetFlag();
        later.SetVector(at);
        later.SetTarget(actor, 2);
        later.SetValue(3);
        later.Play(0.5);
        later.StopEmitting();
        later.StopNow();
        later.Tick();
        set playing = later.IsPlaying();
        set spare = later.NewInstance();
    }
    sequence WaitOnLater()
    {
        later.StartAndWait(0.5);
    }
}
)";

// Runs a compiled script object against real effects and creatures. SetUp registers the
// definitions, compiles the package and creates the object; a test then calls script methods by
// name and looks at the effect, its state or the script's variables. The helpers go from a member
// name to its bytes, from there to the effect, and from the effect to its game state.
class EffectTypeScriptTest : public EngineFixture {
protected:
    void SetUp() override
    {
        // The list is filled in before the base SetUp runs, and the managers used below are
        // reached only after it.
        services = {EngineService::Scripts, EngineService::Effects, EngineService::CreatureSimLod,
                    EngineService::CommonSpace, EngineService::CreatureTick};
        EngineFixture::SetUp();
        StepParticle::steps.clear();
        database = new StepDatabase();
        vyk::ParticleManager::Instance()->SetDatabase(database);
        // The definitions have to be registered before the script object is created further down.
        // An effect member looks its definition up at creation, and one that is not there yet
        // leaves the member null for good.
        drift = Define("drift", [](vyk::ParticleType& type) {
            Enable<PEAttrEmitStart>(type).count = 1;
        });
        ending = Define("ending", [](vyk::ParticleType& type) {
            PEAttrStopAtTime& stop = Enable<PEAttrStopAtTime>(type);
            // With stopEmitOnly off, reaching half a second stops the whole effect and not just
            // its emission, which is what lets a wait on it end.
            stop.stopTime = 0.5f;
            stop.stopEmitOnly = false;
        });
        follower = Define("follower", [](vyk::ParticleType& type) { Enable<PEAttrTrackCreature>(type); });

        vyk::ScriptManager* scripts = vyk::ScriptManager::Instance();
        RegisterShippedScriptClasses(*scripts);
        ASSERT_TRUE(packages.Add("native", ShippedNativeDeclarations()));
        // The test package names 'native' as a dependency, since its members and parameters use
        // types declared there.
        ASSERT_TRUE(packages.Add("fxtest", kPackage, {"native"})) << log.All() << packages.Compile();
        ASSERT_EQ(packages.Compile(), "");
        fountain = RefCountPtr<vyk::ScriptObject>(scripts->CreateObject(vyk::String::FromText("fxtest/fountain")));
        ASSERT_TRUE(fountain);
        actor = RefCountPtr<vyk::ScriptObject>(
            scripts->CreateObject(vyk::String::FromText("native/basecreaturescript")));
        ASSERT_TRUE(actor);
        body = MakeCreature(Vec3{10, 0, 0});
        // Gives the actor a creature, so that an attachment made through the script object has a
        // body to find.
        static_cast<Sbasecreaturescript*>(actor.Get())->SetOwnerCreature(body);
    }
    void TearDown() override
    {
        // The script objects go first, as their members hold effects. Packages, creatures and the
        // fixture's references to the definitions follow, and the effect manager gets one update
        // of zero length after that, while it still exists. The base TearDown comes last.
        fountain = nullptr;
        actor = nullptr;
        packages = SourcePackages();
        // The instances are tested for null because TearDown also runs when SetUp stopped early at
        // a failed assertion.
        if (vyk::CreatureTick* tick = vyk::CreatureTick::Instance())
            tick->ClearAllCreatures();
        drift = ending = follower = later = nullptr;
        if (vyk::EffectManager* manager = vyk::EffectManager::Instance())
            manager->Update(0.0f);
        EngineFixture::TearDown();
    }

    template <class Attr>
    static Attr& Enable(vyk::ParticleType& type)
    {
        // The cast is unchecked: it holds only while the item stored at Attr::kIndex really is an
        // Attr.
        Attr& attr = static_cast<Attr&>(*type.effectAttrs->Item(Attr::kIndex));
        attr.enabled = true;
        return attr;
    }
    // A definition registered under the name, as if loaded, whose effects the effect manager steps.
    template <class Setup>
    RefCountPtr<vyk::ParticleType> Define(const char* name, Setup setup)
    {
        RefCountPtr<vyk::ParticleType> type(vyk::ParticleType::Create(*database));
        type->simOnDraw = false;
        // The setup runs before Finalise and before the type is registered, so the manager is
        // handed a definition that is already complete.
        setup(*type);
        type->Finalise();
        vyk::EffectManager::Instance()->AddType(vyk::Symbol::FromText(name), type.Get());
        return type;
    }
    static Creature* MakeCreature(const Vec3& at)
    {
        // The info keeps only the addresses of the position and the name, so both must live until
        // the constructor returns. The caller gets a plain pointer and does not delete it;
        // TearDown clears the creatures through CreatureTick.
        CreatureCreateInfo info;
        info.position = &at;
        const vyk::String name = vyk::String::FromText("carrier");
        info.name = &name;
        return ::new (vyk::AllocKind::Creature) Creature(info);
    }

    // Finds the name's key in the script name table, then the member's offset for that key, and
    // returns the address inside the object's data. The name is looked up as given, so it has to
    // be passed in lower case.
    uint8_t* Member(const char* name) const
    {
        const int32_t key = vyk::ScriptManager::Instance()->Names().Find(name, uint32_t(std::strlen(name)));
        uint32_t offset = 0;
        EXPECT_TRUE(key >= 0 && fountain->FindDataOffset(uint16_t(key), offset)) << name;
        return fountain->Data() + offset;
    }
    // Null when the member holds no effect, as with later and, before a copy is made, spare.
    ParticleEffect* EffectOf(const char* member) const
    {
        return vyk::LoadScriptPointer<ParticleEffect>(Member(member));
    }
    // The member must hold an effect, because the pointer is followed unchecked. The cast relies
    // on the game's database making GameParticleEffect objects for its types.
    GameEffectState& StateOf(const char* member) const
    {
        return *static_cast<GameParticleEffect*>(EffectOf(member))->state;
    }
    bool Playing() const { return *Member("playing") != 0; }
    // Names are looked up in lower case, as the table keeps them.
    static int32_t Key(const char* name)
    {
        std::string lowered(name);
        for (char& c : lowered)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return vyk::ScriptManager::Instance()->Names().Find(lowered.c_str(), uint32_t(lowered.size()));
    }
    // Unlike Member, this accepts the name as the script spells it, since Key lowers it first:
    // "AttachBoth" is looked up as "attachboth".
    const vyk::ScriptMethod* Method(const char* name) const
    {
        const int32_t key = Key(name);
        int32_t index = -1;
        EXPECT_TRUE(key >= 0 && fountain->FindMethodIndex(uint16_t(key), index)) << name;
        return fountain->GetMethod(0, index);
    }
    // Passes no place for a result, so it suits methods returning void. What a method finds out
    // has to be read from the script's variables afterwards.
    void Call(const char* name, std::initializer_list<ScriptWord> arguments = {})
    {
        fountain->CallMethod(Method(name), int32_t(arguments.size()), arguments.begin(), nullptr);
    }
    // The wait the sequence method starts, run through frames of the effect manager until it ends; the
    // frames it took.
    static int32_t RunUntilDone(vyk::Sequence* thread, float frame, int32_t limit)
    {
        int32_t frames = 0;
        // The effects step before the thread does, so a stop during this frame is noticed in the
        // same frame. The limit keeps a wait that never ends from hanging the test; the caller
        // checks IsRunning to tell the two cases apart.
        while (thread->IsRunning() && frames < limit) {
            vyk::EffectManager::Instance()->Update(frame);
            thread->Update(0);
            ++frames;
        }
        return frames;
    }

    LogCapture log;
    StepDatabase* database = nullptr;
    RefCountPtr<vyk::ParticleType> drift;
    RefCountPtr<vyk::ParticleType> ending;
    RefCountPtr<vyk::ParticleType> follower;
    RefCountPtr<vyk::ParticleType> later;
    SourcePackages packages;
    RefCountPtr<vyk::ScriptObject> fountain;
    RefCountPtr<vyk::ScriptObject> actor;
    Creature* body = nullptr;
};

TEST_F(EffectTypeScriptTest, StartPreSimulatesAStoppedEffectInFullStepsAndOnlyEmitsOnAPlayingOne)
{
    ParticleEffect* fx = EffectOf("fx");
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->GetType(), drift.Get());
    EXPECT_FALSE(fx->IsPlaying());
    Call("Launch", {FloatWord(0.5f)});
    EXPECT_TRUE(fx->IsPlaying());
    EXPECT_TRUE(Playing()) << "IsPlaying answered through the result";
    // Half a second at once, in steps of at most 0.2 s, which the particle the start emitted goes
    // through (its emission advanced it by nothing).
    std::vector<Step> steps;
    for (const Step& step : StepParticle::steps)
        if (step.dt > 0.0f)
            steps.push_back(step);
    // 0.5 s splits into 0.2, 0.2 and a remainder of 0.1, and each step's time is the sum of those
    // before it: 0, 0.2, 0.4.
    ASSERT_EQ(steps.size(), 3u);
    const Step want[] = {{0.0f, 0.2f}, {0.2f, 0.2f}, {0.4f, 0.1f}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(steps[i].time, want[i].time, 1e-6f) << i;
        EXPECT_NEAR(steps[i].dt, want[i].dt, 1e-6f) << i;
    }
    EXPECT_NEAR(fx->impl->effectTime, 0.5f, 1e-6f);

    // Playing already: emission on again, nothing simulated.
    fx->SetEmitting(false);
    Call("Launch", {FloatWord(0.5f)});
    EXPECT_TRUE(fx->IsEmitting());
    // Four in total: the one update of zero length at emission plus the three steps above. A
    // second simulation would have added more.
    EXPECT_EQ(StepParticle::steps.size(), 4u);
    EXPECT_NEAR(fx->impl->effectTime, 0.5f, 1e-6f);
}

TEST_F(EffectTypeScriptTest, PlacementTakesThePositionAndTheRotationTheScriptSet)
{
    Call("Place", {FloatWord(1.0f), FloatWord(2.0f), FloatWord(3.0f), FloatWord(90.0f)});
    const vyk::Matrix& placed = *EffectOf("fx")->impl->GetTransform();
    vyk::Matrix want;
    // The script gives the yaw in degrees and the matrix wants radians, so 90 is multiplied by pi
    // / 180, about 1.5708.
    want.SetEulerTranslation(Vec3{0.0f, 0.0f, 90.0f * 0.017453292f}, Vec3{1, 2, 3});
    for (int32_t row = 0; row < 4; ++row)
        for (int32_t column = 0; column < 3; ++column)
            EXPECT_NEAR(placed.m[row][column], want.m[row][column], 1e-6f) << row << ", " << column;
    // The sine of a quarter turn is 1 in size. Taking the absolute value keeps this check
    // independent of the direction of rotation; the comparison above covers the sign.
    EXPECT_NEAR(std::fabs(placed.m[0][1]), 1.0f, 1e-6f) << "a quarter turn about z";
}

TEST_F(EffectTypeScriptTest, ATriggerFromTheScriptReachesTheEffectsState)
{
    EXPECT_FALSE(StateOf("fx").triggered);
    Call("Fire");
    EXPECT_TRUE(StateOf("fx").triggered);
}

TEST_F(EffectTypeScriptTest, AttachingPlacesOnceWithoutTrackingAndFollowsWithIt)
{
    // A Creature argument is the address of a slot holding the pointer, so the slot must stay
    // alive during the call. A script object, such as the actor below, is passed as the pointer
    // itself.
    vyk::ScriptWord creatureSlot = reinterpret_cast<ScriptWord>(body);
    Call("AttachBoth", {reinterpret_cast<ScriptWord>(&creatureSlot), FloatWord(2.0f)});
    // Without TrackCreature: placed once at the offset from where the creature stands.
    Vec3 at;
    EffectOf("fx")->impl->GetTransform()->GetTranslation(&at);
    // The creature stands at (10, 0, 0) and the script's offset is (0, 0, 2), which add up to (10,
    // 0, 2).
    EXPECT_EQ(at, (Vec3{10, 0, 2}));
    EXPECT_FALSE(StateOf("fx").trackHandle);
    // With it: the creature's handle and the offset are kept for the effect's steps to follow.
    GameEffectState& tracked = StateOf("follower");
    EXPECT_EQ(tracked.trackHandle.Get(), body->GetHandle().Get());
    Vec3 offset;
    tracked.trackMatrix.GetTranslation(&offset);
    // The offset is stored by itself, not added to the creature's position as it was for fx.
    EXPECT_EQ(offset, (Vec3{0, 0, 2}));

    // Through the creature script of a creature that moved since.
    vyk::Matrix moved;
    moved.SetTranslation(Vec3{20, 0, 0});
    body->SetTransform(moved);
    EffectOf("fx")->impl->GetTransform()->GetTranslation(&at);
    EXPECT_EQ(at, (Vec3{10, 0, 2})) << "an attachment without tracking does not follow";
    Call("AttachToActor", {reinterpret_cast<ScriptWord>(actor.Get()), FloatWord(1.0f)});
    EffectOf("fx")->impl->GetTransform()->GetTranslation(&at);
    // The new attachment reads the creature's present position: (20, 0, 0) plus a height of 1.
    EXPECT_EQ(at, (Vec3{20, 0, 1}));
}

TEST_F(EffectTypeScriptTest, ABirthedCreaturesFollowingEffectsTakeTheOwnersHandleAndTheOthersStayAsTheyAre)
{
    // The script's effects follow the birthed creature first.
    vyk::ScriptWord creatureSlot = reinterpret_cast<ScriptWord>(body);
    Call("AttachBoth", {reinterpret_cast<ScriptWord>(&creatureSlot), FloatWord(2.0f)});
    // The effects are found through the creature's script, so the object has to be assigned before
    // the calls below can reach its members.
    body->AssignScript(fountain.Get());
    Creature* owner = MakeCreature(Vec3{0, 5, 0});
    // Counted after AttachBoth, when the follower already holds a reference to the body's handle.
    // The checks below compare with these numbers, so the total number of other holders does not
    // matter.
    const int32_t bodyRefs = body->GetHandle()->GetRefCount();
    const int32_t ownerRefs = owner->GetHandle()->GetRefCount();

    // No owner, no birthed creature, or one without a script: nothing changes.
    Creature* scriptless = MakeCreature(Vec3{});
    // One pair for each missing piece, in the order of the comment above: owner, birthed creature,
    // script.
    const std::pair<Creature*, Creature*> unchanged[] = {{body, nullptr}, {nullptr, owner}, {scriptless, owner}};
    for (auto [birthed, to] : unchanged)
        AttachScriptEffectsToCreature(birthed, to);
    EXPECT_EQ(StateOf("follower").trackHandle.Get(), body->GetHandle().Get());

    AttachScriptEffectsToCreature(body, owner);
    EXPECT_EQ(StateOf("follower").trackHandle.Get(), owner->GetHandle().Get());
    // Just one member of the script follows a creature, so exactly one reference moves from the
    // old handle to the new.
    EXPECT_EQ(body->GetHandle()->GetRefCount(), bodyRefs - 1) << "the old handle loses its reference";
    EXPECT_EQ(owner->GetHandle()->GetRefCount(), ownerRefs + 1) << "the new one gains one";
    // An effect that follows nothing, and members without an effect, are left alone.
    EXPECT_FALSE(StateOf("fx").trackHandle);
    EXPECT_EQ(EffectOf("later"), nullptr);

    // A following effect that followed nothing yet takes the owner too; a second call changes nothing.
    StateOf("follower").trackHandle = nullptr;
    AttachScriptEffectsToCreature(body, owner);
    // The repeat would show up as an extra reference if setting the same handle again did not
    // balance its counts.
    AttachScriptEffectsToCreature(body, owner);
    EXPECT_EQ(StateOf("follower").trackHandle.Get(), owner->GetHandle().Get());
    EXPECT_EQ(owner->GetHandle()->GetRefCount(), ownerRefs + 1);
    EXPECT_EQ(log.lines.size(), 0u) << log.All();
}

TEST_F(EffectTypeScriptTest, NewInstanceGivesAStoppedIndependentEffectHeldOnce)
{
    // The original is playing when it is copied, so a stopped copy shows that the playing state is
    // not carried over.
    Call("Launch", {FloatWord(0.0f)});
    Call("Copy");
    ParticleEffect* copy = EffectOf("spare");
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, EffectOf("fx"));
    EXPECT_EQ(copy->GetType(), drift.Get());
    EXPECT_FALSE(copy->IsPlaying());
    // The variable's own reference is the only one left. A count of 2 would mean that the
    // temporary result still held the effect and would leak it.
    EXPECT_EQ(copy->GetRefCount(), 1) << "the call's result slot let go of its reference";
    // The two are driven in opposite directions: the original stops, the copy starts, and the
    // original must stay stopped.
    EffectOf("fx")->Stop();
    copy->Start();
    EXPECT_FALSE(EffectOf("fx")->IsPlaying());
    // A second copy replaces the first in the variable.
    Call("Copy");
    EXPECT_NE(EffectOf("spare"), nullptr);
    EXPECT_FALSE(EffectOf("spare")->IsPlaying());
}

TEST_F(EffectTypeScriptTest, StartAndWaitReturnsWhenAnEffectWithAStopTimeStops)
{
    // The method runs up to its wait inside this call, which is why the effect is already playing
    // before any update.
    vyk::Sequence* thread = fountain->StartMethod(Method("PlayToTheEnd"), fountain.Get(), 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ParticleEffect* effect = EffectOf("ending");
    EXPECT_TRUE(effect->IsPlaying());
    EXPECT_TRUE(thread->IsRunning()) << "waiting while the effect plays";
    const int32_t frames = RunUntilDone(thread, 0.1f, 50);
    EXPECT_FALSE(thread->IsRunning());
    // Frames of 0.1 s reach the stop time of 0.5 s after five. A sixth is allowed because sums of
    // 0.1f are not exact.
    EXPECT_GE(frames, 5);
    EXPECT_LE(frames, 6);
    EXPECT_FALSE(effect->IsPlaying());
    EXPECT_FALSE(Playing());
    thread->Stop();

    // Stopping the script's thread during the wait leaves the effect playing.
    thread = fountain->StartMethod(Method("PlayToTheEnd"), fountain.Get(), 0, nullptr);
    ASSERT_NE(thread, nullptr);
    EXPECT_TRUE(effect->IsPlaying());
    thread->Stop();
    EXPECT_TRUE(effect->IsPlaying());
}

TEST_F(EffectTypeScriptTest, ADefinitionLoadedAfterTheObjectLeavesItsValueNullAndEveryMethodDoesNothing)
{
    // The object was created in SetUp, before this name existed. Tracking is enabled so that the
    // definition itself would allow the attach calls to act, and only the null member holds them
    // back.
    later = Define("later", [](vyk::ParticleType& type) { Enable<PEAttrTrackCreature>(type); });
    EXPECT_EQ(EffectOf("later"), nullptr);
    // Both results start out set, spare to an effect and playing to 1, so the checks below show
    // that the calls on a null effect write null and false instead of leaving the old values.
    Call("Copy");
    ASSERT_NE(EffectOf("spare"), nullptr);
    *Member("playing") = 1;
    vyk::ScriptWord creatureSlot = reinterpret_cast<ScriptWord>(body);
    Call("DriveLater", {reinterpret_cast<ScriptWord>(actor.Get()), reinterpret_cast<ScriptWord>(&creatureSlot)});
    EXPECT_EQ(EffectOf("later"), nullptr);
    EXPECT_FALSE(Playing());
    EXPECT_EQ(EffectOf("spare"), nullptr) << "the copy of nothing is nothing";
    // Starting the method still gives a thread; it is the wait inside that has no sequence.
    vyk::Sequence* thread = fountain->StartMethod(Method("WaitOnLater"), fountain.Get(), 0, nullptr);
    ASSERT_NE(thread, nullptr);
    // Nothing to wait on: the thread goes on at its next update.
    thread->Update(0);
    EXPECT_FALSE(thread->IsRunning()) << "no sequence to wait on";
    thread->Stop();
    EXPECT_EQ(log.lines.size(), 0u) << log.All();
}

TEST_F(EffectTypeScriptTest, ASavedDeclarationLoadsBackAndMakesAnEffectOfItsDefinition)
{
    NTeffect effectType;
    ScriptWord name = 0;
    const char text[] = "drift";
    // The size counts the terminating zero, so "drift" is passed as six bytes.
    ASSERT_TRUE(effectType.ParseInitializer(reinterpret_cast<const uint8_t*>(text), sizeof text, name));
    vyk::SymbolTable symbols;
    vyk::MemChunkOutput memory(vyk::ChunkOutput::kBinary, 256, vyk::AllocKind::VykFile);
    {
        // The writer lives in its own block, so it is gone before the memory output is closed and
        // its bytes are read.
        vyk::ResourceOutput output(&memory, &symbols);
        effectType.SaveValue(output, name);
        effectType.SaveValue(output, 0);
    }
    memory.CloseAll();
    const vyk::DataBuffer bytes = memory.Written();
    EXPECT_EQ(bytes.Size(), 4u) << "two 16-bit symbol references";
    vyk::MemResourceInput input(bytes.Data(), int32_t(bytes.Size()));
    // The bytes hold references into the symbol table and no text, so the reader needs the same
    // table to turn them back into names.
    input.SetSymbolTableShared(&symbols);
    // Values come back in the order they were written: the name first, then the empty one.
    const ScriptWord loaded = effectType.LoadValue(input);
    const ScriptWord none = effectType.LoadValue(input);
    ScriptWord slot = 0;
    effectType.CreateValue(&slot, loaded);
    ASSERT_NE(slot, 0u);
    EXPECT_EQ(reinterpret_cast<ParticleEffect*>(slot)->GetType(), drift.Get());
    // Lets go of the first effect before the slot is used again; creating a value just writes into
    // the slot.
    effectType.DestroyValue(&slot);
    effectType.CreateValue(&slot, none);
    EXPECT_EQ(slot, 0u) << "an empty name has no definition";
    // The declared values belong to the caller and are freed apart from the effects made from
    // them, which DestroyValue has dealt with.
    for (ScriptWord value : {name, loaded, none})
        effectType.FreeValue(value);
}

} // namespace effectscripttest
