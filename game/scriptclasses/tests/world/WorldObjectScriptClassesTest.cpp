/*
 * Exercises the script classes of platforms, swapables, push grids, ward gates and turrets by
 * calling their natives and sending them messages directly. Small scripts derived from the shipped
 * classes are compiled for every test, and a creature is made for each script object under test.
 * Most tests give the creature no behaviour, so that the answer can only come from the script
 * object; the grid and ward gate tests install one by hand to check that the two work together.
 * Effects are read from return values, the message fields, the collision manager, the demolition
 * queue and the log.
 */
#include "game/messages/GameMsgTypes.h"
#include "game/messages/ZR2Msg.h"
#include "game/scriptclasses/tests/ShippedGameClasses.h"
#include "game/scriptclasses/world/Splatformscript.h"
#include "game/scriptclasses/world/Spushgridscript.h"
#include "game/scriptclasses/world/Sswapablescript.h"
#include "game/scriptclasses/world/Sturretscript.h"
#include "game/scriptclasses/world/Swardgatebasescript.h"
#include "game/world/interact/InteractableBehavior.h"
#include "game/world/interact/PushGridBehavior.h"
#include "game/world/missiles/TurretTrackBehavior.h"
#include "game/world/wardgates/WardgateBehavior.h"
#include "tests/support/CreatureServices.h"
#include "tests/support/GameMsgTypeScope.h"
#include "vykScene/behavior/CreatureBehavior.h"
#include "vykScene/collision/CollisionModel.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/query/CreatureQueries.h"
#include "vykScene/message/CommonMsgs.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace worldobjectscripttest {

using vyk::String;

const char* const kPackage = R"(
script Lift : PlatformScript
{
}
script Urn : SwapableScript
{
    data bool takesHits;
    function bool onhitquery()
    {
        return takesHits;
    }
}
script Grid : PushGridScript
{
}
script Gate : WardGateBaseScript
{
}
script Turret : TurretScript
{
}
)";

// The services come from a base class, so they are still alive while this class's destructor
// clears the creatures.
class WorldObjectScriptClassesTest : public ::testing::Test, public vyktest::CreatureServices {
protected:
    // The shipped classes are registered before SetUp compiles the packages that declare and
    // extend them.
    WorldObjectScriptClassesTest() : scripts(vyk::ScriptManager::Create()) { RegisterShippedGameClasses(*scripts); }
    // The order matters: creatures are cleared while their scripts' classes exist, the packages
    // are dropped while the manager exists, and the manager is destroyed last.
    ~WorldObjectScriptClassesTest() override
    {
        tick->ClearAllCreatures();
        packages = SourcePackages();
        vyk::ScriptManager::Destroy();
    }
    void SetUp() override
    {
        ASSERT_TRUE(packages.Add("native", ShippedGameDeclarations()));
        ASSERT_TRUE(packages.Add("test", kPackage, {"native"}));
        ASSERT_EQ(packages.Compile(), "");
    }

    // The creature has no region and no behaviour creator; a test that needs a behaviour sets it
    // afterwards. Both strings must outlive the constructor call, since the create info only
    // points to them.
    Creature* Make(const char* name, const char* path = nullptr)
    {
        const String text = String::FromText(name);
        const String scriptName = String::FromText(path ? path : "");
        CreatureCreateInfo info;
        info.name = &text;
        info.scriptName = path ? &scriptName : nullptr;
        return ::new (vyk::AllocKind::Creature) Creature(info);
    }
    // Makes the creature and gives back its script as the wanted class. A wrong class is recorded
    // as a failure and returned as null, so callers assert before they go on.
    template <class S>
    S* Scripted(const char* name, const char* path)
    {
        auto* script = dynamic_cast<S*>(Make(name, path)->Script());
        EXPECT_NE(script, nullptr) << path;
        return script;
    }

    GameMsgTypeScope gameMsgTypes;
    vyk::ScriptManager* scripts;
    SourcePackages packages;
};

TEST_F(WorldObjectScriptClassesTest, APlatformAnswersTheRidersQuestionsThoughNoBehaviourDoes)
{
    auto* lift = Scripted<Splatformscript>("lift", "test/lift");
    ASSERT_NE(lift, nullptr);
    GetPlatformMotionMsg motion;
    IsPlatformMsg named;
    GetHitMsg other;
    EXPECT_TRUE(lift->HandleMsg(motion));
    EXPECT_TRUE(lift->HandleMsg(named));
    // A message the platform does not know is left unanswered, so the two answers above are not
    // just a blanket true.
    EXPECT_FALSE(lift->HandleMsg(other));
    lift->StartAnimation(String::FromText("st_up"));
    EXPECT_TRUE(log.Has({"start animation not supported in platform script, use play animation instead"}));
}

TEST_F(WorldObjectScriptClassesTest, APlatformAddsItsCollisionBitToItsCreaturesFlagsInPlaceOfLightingIt)
{
    auto* lift = Scripted<Splatformscript>("lift", "test/lift");
    ASSERT_NE(lift, nullptr);
    Creature* creature = lift->GetCreatureOf();
    vyk::Array<vyk::CollisionModel::SphereDesc> ball;
    ball.Add({{0.0f, 0.0f, 0.0f}, 10.0f, vyk::kCollisionSolid, 0});
    const std::unique_ptr<vyk::CollisionModel> model(vyk::CollisionModel::CreateFromSpheres(ball));
    // The extra 0x40 makes a replaced flag word visible: the result must hold the old bits and
    // 0x200 together.
    constexpr uint32_t kHad = vyk::kCategoryDynamic | 0x40;
    constexpr uint32_t kMask = 0x20;
    collision->Add(creature, model.get(), kHad, kMask, "lift", 0);

    // Even when asked with true, the platform must leave the creature's lighting flag off and the
    // collision mask as it was.
    lift->SetupLighting(true);
    uint32_t categories = 0;
    uint32_t mask = 0;
    collision->GetMasks(creature, &categories, &mask);
    EXPECT_EQ(categories, kHad | 0x200u) << "added to the flags it had";
    EXPECT_EQ(mask, kMask);
    EXPECT_FALSE(creature->HasFlags(Creature::kLightingOn));
    // The model belongs to this test and is freed at its end, before the fixture clears the
    // creatures, so the creature has to leave the collision manager here.
    collision->Remove(creature);
}

TEST_F(WorldObjectScriptClassesTest, TrackingStartsTheTurretOnTheCreatureItsTargetMemberHoldsOrOnNone)
{
    Creature* prey = Make("prey");
    const struct {
        const char* name;
        Creature* target;
    } cases[] = {{"unaimed", nullptr}, {"aimed", prey}};
    for (const auto& c : cases) {
        auto* turret = Scripted<Sturretscript>(c.name, "test/turret");
        ASSERT_NE(turret, nullptr);
        // The unaimed turret's member is left as it was created, and the behaviour must then
        // report a null target.
        if (c.target)
            turret->SetDataTarget(c.target);
        vyk::Sequence* sequence = turret->TrackTarget(turret);
        auto* track = dynamic_cast<TurretTrackBehavior*>(sequence);
        ASSERT_NE(track, nullptr) << c.name;
        EXPECT_EQ(track->Target(), c.target) << c.name;
        // The calling script's part: it stops the sequence the native started.
        sequence->Stop();
    }
}

TEST_F(WorldObjectScriptClassesTest, ASwapableAnswersItsTypeAndHitsAsItsScriptSaysAndIsDemolishedWhenSwapped)
{
    auto* urn = Scripted<Sswapablescript>("urn", "test/urn");
    ASSERT_NE(urn, nullptr);
    // When the script is not grabbable the message is refused and its type stays 0; when it is,
    // the same message comes back true with the grabbable type filled in.
    for (const bool grabbable : {false, true}) {
        SetScriptMember<uint8_t>(*urn, "grabbable", grabbable ? 1 : 0);
        CreatureTypeMsg type;
        EXPECT_EQ(urn->HandleMsg(type), grabbable);
        EXPECT_EQ(type.type, grabbable ? Sswapablescript::kGrabbableType : 0);
    }
    // This member belongs to the test script, whose onhitquery returns it, so the answer to the
    // hit message must come from the script's override. Members are looked up here by their
    // lower-case names.
    for (const bool takes : {false, true}) {
        SetScriptMember<uint8_t>(*urn, "takeshits", takes ? 1 : 0);
        GetHitMsg hit;
        EXPECT_EQ(urn->HandleMsg(hit), takes);
    }

    urn->LoadAlternateEntity();
    EXPECT_EQ(urn->AlternateFactory(), nullptr) << "no alternate named: nothing to load";
    EXPECT_FALSE(log.Has({"failed to load alternate entity type"}));
    // The member's own string is put back before the object ends it.
    auto* own = ScriptMember<vyk::String*>(*urn, "alternateentitytype");
    // This string lives on the stack and the script only borrows it, so the member must not still
    // point to it when the script object is destroyed.
    vyk::String missing = String::FromText("nosuchclass");
    SetScriptMember<vyk::String*>(*urn, "alternateentitytype", &missing);
    urn->LoadAlternateEntity();
    EXPECT_TRUE(log.Has({"urn script : failed to load alternate entity type 'nosuchclass'"}));
    SetScriptMember<vyk::String*>(*urn, "alternateentitytype", own);

    Creature* creature = urn->GetCreatureOf();
    // No alternate could be loaded above, yet the creature must still enter the demolition queue.
    urn->SwapToAlternate();
    EXPECT_TRUE(tick->DemolitionQueue().Contains(creature)) << "demolished without an alternate too";
}

TEST_F(WorldObjectScriptClassesTest, InitPushableSaysWhenTheCreatureIsMissingOrRefuses)
{
    auto* grid = Scripted<Spushgridscript>("grid", "test/grid");
    ASSERT_NE(grid, nullptr);
    Make("crate");
    // The zero word is passed where the grid expects a cell. The first call fails at the name
    // lookup; the second finds the crate, but neither creature has a behaviour here, and it
    // reports a failed init instead.
    vyk::ScriptWord word = 0;
    grid->InitPushable(String::FromText("nothing"), {&word});
    EXPECT_TRUE(log.Has({"grid:InitPushable() could not find 'nothing'"}));
    grid->InitPushable(String::FromText("crate"), {&word});
    EXPECT_TRUE(log.Has({"grid:InitPushable() failed to init 'crate'"}));
}

TEST_F(WorldObjectScriptClassesTest, TheGridsNativesJoinAndDropItsBlocksThroughItsBehaviour)
{
    RegisterGameMsgTypes();
    auto* grid = Scripted<Spushgridscript>("grid", "test/grid");
    ASSERT_NE(grid, nullptr);
    Creature* self = grid->GetCreatureOf();
    // The behaviour is created for the creature first and takes effect as its top behaviour only
    // through SetTopBehavior.
    auto* behavior = dynamic_cast<PushGridBehavior*>(
        vyk::CreateBehavior(self, vyk::CreateBehaviorOf<PushGridBehavior>, nullptr, nullptr));
    ASSERT_NE(behavior, nullptr);
    self->SetTopBehavior(behavior);
    Creature* crate = Make("crate");
    // The crate needs its own pushable behaviour; the crate in the test above had none and was
    // refused.
    crate->SetTopBehavior(vyk::CreateBehavior(crate, vyk::CreateBehaviorOf<PushableBehavior>, nullptr, nullptr));

    GridPosition cell{3, 4};
    // A struct argument travels as its address in a script word, so the cell must stay alive for
    // the call. The cell {3, 4} is then looked up as MemberAt(3, 4).
    vyk::ScriptWord cellWord = vyk::ScriptWord(&cell);
    grid->InitPushable(String::FromText("crate"), {&cellWord});
    EXPECT_FALSE(log.Has({"InitPushable() failed"})) << log.All();
    EXPECT_EQ(behavior->MemberAt(3, 4), crate);

    vyk::ScriptWord none = 0;
    // A creature argument is the pointer itself in the word, unlike the cell, which is pointed to.
    vyk::ScriptWord crateWord = vyk::ScriptWord(crate);
    grid->DropPushable({&none}, {&crateWord});
    EXPECT_EQ(behavior->MemberAt(3, 4), nullptr);
    EXPECT_FALSE(log.Has({"is not a pushable of this grid"}));
    // The first drop emptied the cell, so the same crate is now a stranger to the grid and is
    // reported by name.
    grid->DropPushable({&none}, {&crateWord});
    EXPECT_TRUE(log.Has({"grid: 'crate' is not a pushable of this grid"})) << "a stranger is named";
}

TEST_F(WorldObjectScriptClassesTest, AWardGateKeepsEachLivingVampireOnceAndStartsActive)
{
    auto* gate = Scripted<Swardgatebasescript>("gate", "test/gate");
    ASSERT_NE(gate, nullptr);
    EXPECT_TRUE(gate->IsGateActive());
    Creature* a = Make("a");
    Creature* b = Make("b");
    // Four calls leave two entries: the second "b" is a duplicate, and "nobody" matches no
    // creature and is logged.
    for (const char* name : {"b", "a", "b", "nobody"})
        gate->AddDetectedVampire(String::FromText(name));
    EXPECT_TRUE(log.Has({"gate : AddDetectedVampire('nobody') failed"}));
    vyk::Array<Creature*> detected = gate->DetectedCreatures();
    ASSERT_EQ(detected.Count(), 2);
    // The list is sorted by address, not by name or by the order of adding. Which of the two
    // creatures has the lower address is up to the allocator, so the next check accepts both
    // pairings.
    EXPECT_LT(detected[0], detected[1]);
    EXPECT_TRUE((detected[0] == a && detected[1] == b) || (detected[0] == b && detected[1] == a));

    delete b;
    EXPECT_EQ(gate->DetectedCreatures().Count(), 1) << "a deleted creature drops out";
    // An empty name matches nothing and must leave the remaining entry alone.
    gate->RemoveDetectedVampire(String());
    EXPECT_EQ(gate->DetectedCreatures().Count(), 1);
    gate->RemoveDetectedVampire(String::FromText("a"));
    EXPECT_TRUE(gate->DetectedCreatures().IsEmpty());
    gate->DeactivateGate();
    EXPECT_FALSE(gate->IsGateActive());
    gate->ActivateGate();
    EXPECT_TRUE(gate->IsGateActive());
}

TEST_F(WorldObjectScriptClassesTest, AWardGatesBehaviourMeasuresThePlayerAndTheLivingVampiresOfItsScript)
{
    auto* gate = Scripted<Swardgatebasescript>("gate", "test/gate");
    ASSERT_NE(gate, nullptr);
    Creature* self = gate->GetCreatureOf();
    auto* behavior = dynamic_cast<WardgateBehavior*>(
        vyk::CreateBehavior(self, vyk::CreateBehaviorOf<WardgateBehavior>, nullptr, nullptr));
    ASSERT_NE(behavior, nullptr);
    self->SetTopBehavior(behavior);
    const float r = WardgateBehavior::kDetectionRadius;
    // The player's creator is set to the same function the creature below is made with. It is
    // global state, so the test resets it to null at its end.
    vyk::SetPlayerTopCreator(vyk::CreateBehaviorOf<vyk::CreatureBehavior>);
    const String playerName = String::FromText("malrek");
    CreatureCreateInfo info;
    info.name = &playerName;
    info.topCreator = vyk::CreateBehaviorOf<vyk::CreatureBehavior>;
    Creature* player = ::new (vyk::AllocKind::Creature) Creature(info);
    // Strength is one minus the nearest distance over the radius, with the gate at the origin. The
    // player at 0.75 r gives 0.25, "far" at 0.5 r gives 0.5 and "near" at 0.25 r gives 0.75. Each
    // stands on its own axis, so the full distance has to be measured.
    player->SetPosition({0.0f, r * 0.75f, 0.0f});
    Creature* far = Make("far");
    far->SetPosition({r * 0.5f, 0.0f, 0.0f});
    Creature* near = Make("near");
    near->SetPosition({0.0f, 0.0f, r * 0.25f});
    gate->AddDetectedVampire(String::FromText("far"));
    gate->AddDetectedVampire(String::FromText("near"));
    // Each deletion leaves the nearest of those that remain.
    EXPECT_FLOAT_EQ(behavior->Strength(), 0.75f);
    // Deleting the creature is enough; the gate is not told to remove it, and the strength must
    // fall to that of the next nearest.
    delete near;
    EXPECT_FLOAT_EQ(behavior->Strength(), 0.5f);
    delete far;
    EXPECT_FLOAT_EQ(behavior->Strength(), 0.25f) << "the player alone";
    vyk::SetPlayerTopCreator(nullptr);
}

} // namespace worldobjectscripttest
