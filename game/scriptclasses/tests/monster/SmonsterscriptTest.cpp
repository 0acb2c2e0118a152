/*
 * Runs the native monster script on a live guard and reads the outcome from three traces: the data
 * members of the Recorder script, the lines the recording behaviours leave in Started(), and the
 * captured log. The SmonsterscriptTest fixture compiles the scripts and builds the world,
 * StartMonster puts a guard into it, and messages, frames or direct calls then move the guard on.
 * PerceivingMonsterTest adds sight, hearing and a box the guard can sense. The started list and
 * the camera distance are shared by the whole process, so the fixture resets them for each test.
 * The texture frame test at the end needs no creature.
 */
#include "game/scriptclasses/monster/Smonsterscript.h"

#include "game/ai/movement/GotoCreatureBehavior.h"
#include "game/ai/reactions/CreatureReactions.h"
#include "game/ai/sense/CreatureSensor.h"
#include "game/ai/tests/MonsterFixture.h"
#include "game/ai/throw/HeldBehaviors.h"
#include "game/ai/weapons/CreatureWeaponSet.h"
#include "game/messages/GameRand.h"
#include "game/script/tests/ShippedScriptClasses.h"
#include "game/scriptclasses/monster/SmonsterscriptFactory.h"
#include "tests/support/LogCapture.h"
#include "vykScene/message/MsgTypeRegistry.h"
#include "vykScene/utility/UtilityBehaviors.h"
#include "vykScene/utility/WaitBehavior.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace monsterscripttest {

using aitest::MonsterClassImage;
using S = Smonsterscript;

// A monster script that counts what its events tell.
const char* const kPackage = R"(
script Recorder : MonsterScript
{
    data int signals;
    data int deaths;
    data int charmEnds;
    data int near;
    data int far;
    data string ended;
    event onbehaviorsignal(int value)
    {
        set signals = signals * 10 + value + 1;
    }
    event ondeath()
    {
        set deaths = deaths + 1;
    }
    event oncharmended()
    {
        set charmEnds = charmEnds + 1;
    }
    event onconversationended(string name)
    {
        set ended = name;
    }
    event onplayernear()
    {
        set near = near + 1;
    }
    event onplayerfar()
    {
        set far = far + 1;
    }
    data Waypoints route = "$1 2 3;4 5 6";
    data int judged;
    data int answerState;
    data float answerPriority;
    data int seen;
    data int left;
    data int distances;
    function activation_info onevaluateevent(Creature source, int kind, int type, int creatureState, Creature other)
    {
        set judged = judged * 10 + kind + 1;
        if (answerState > 0)
        {
            return MakeActivation(answerState, source, answerPriority);
        }
        return MakeActivation(20, source, -1.0);
    }
    event oncreatureinsight(string name, int type, int creatureState, float distance)
    {
        set seen = seen + 1;
    }
    event oncreatureleftsight(string name, int type, int creatureState, float distance)
    {
        set left = left + 1;
    }
    event onplayerdistance(float distance)
    {
        set distances = distances + 1;
    }
}
)";

// An interactable that places its user 30 ahead of it and 10 to its left, or refuses as the test says.
class AligningInteractable final : public ZR2CreatureBehavior {
public:
    // The message gets a pointer to this object's own alignment, so offsets a test writes there
    // later are what the next question reads. A refusal is a null alignment or the busy flag; the
    // message counts as handled in either case.
    bool HandleInteractTest(InteractTestMsg& msg) override
    {
        msg.alignment = aligns ? &alignment : nullptr;
        msg.busy = busy;
        return true;
    }
    vyk::TargetTest alignment;
    bool aligns = true;
    bool busy = false;
};

// A conversation object that keeps who left it.
class LeaveRecorder final : public ZR2CreatureBehavior {
public:
    // Counts every leave message, so a test can tell one departure from a repeated one, and keeps
    // the creature named by the last.
    bool HandleRemoveFromConversation(RemoveFromConversationMsg& msg) override
    {
        ++left;
        leaver = msg.creature;
        return true;
    }
    int32_t left = 0;
    Creature* leaver = nullptr;
};

// A creature that lies dead.
class DeadBody final : public ZR2CreatureBehavior {
public:
    // Puts the dead state into the answer; a monster's own default handler leaves that field at 0.
    // The bodies in the corpse test are recognised as dead through this reply.
    bool HandleCreatureState(CreatureStateMsg& msg) override
    {
        msg.state = vyk::kDeadCreatureState;
        return true;
    }
};

// The list is made on first use and outlives every fixture. A new fixture clears it in its
// constructor, and tests clear it again where they need to show that nothing was started.
std::vector<std::string>& Started()
{
    static std::vector<std::string> started;
    return started;
}

// A null creature becomes "-", so a record without a target still gives a readable line instead of
// a crash.
std::string NameOf(const Creature* creature)
{
    return creature ? creature->Name().CText() : "-";
}

// The names the monster starts its states and commands under, each registered with a recording
// behaviour that writes one line of its record and runs until the test finishes it.
const char* const kRecorded[] = {"watch",         "investigate", "cower",  "flee",   "townsfolk_watch_fight",
                                 "challenge",     "hunt",        "range_hunt", "assassinate", "gotobody",
                                 "gethit",        "grabbed",     "charmed", "ruptured", "jumpattack_gethit",
                                 "death",         "idle",        "go_home", "inconversation", "defaultidle",
                                 "use_interactable", "gotopos"};

// One class stands in for every state and command; the name given at construction decides how the
// start record is read. It has no update of its own, so it runs until a test calls Finish or Stop,
// or until the monster replaces it.
class RecordingState final : public vyk::CreatureBehavior {
public:
    explicit RecordingState(const char* name) : m_name(name) {}
    vyk::String Name() override { return vyk::String::FromText(m_name.c_str()); }
    // The record is turned into text at once and no pointer to it is kept, so it does not matter
    // how long the caller's record lives.
    void Init(const void* initData) override { Started().push_back(m_name + Describe(initData)); }

private:
    // The casts are unchecked: each name must be paired with the record type the monster passes
    // for it, or the wrong memory is read. Names without a branch, such as "ruptured" and "idle",
    // give the bare name and leave the data untouched.
    std::string Describe(const void* data) const
    {
        std::ostringstream out;
        const std::string& n = m_name;
        if (n == "watch") {
            const auto* r = static_cast<const WatchInitData*>(data);
            out << " " << NameOf(r->target) << " " << r->time << " " << r->eventState << " " << r->eventKind;
        } else if (n == "investigate") {
            out << " " << NameOf(static_cast<const InvestigateInitData*>(data)->target);
        } else if (n == "cower" || n == "flee" || n == "townsfolk_watch_fight" || n == "challenge" ||
                   n == "gotobody") {
            out << " " << NameOf(static_cast<const MonsterTargetInitData*>(data)->target);
        } else if (n == "hunt" || n == "range_hunt" || n == "assassinate") {
            const auto* r = static_cast<const HuntInitData*>(data);
            // The flag prints as 0 or 1 and is what tells the alerted hunt from the plain one:
            // "hunt box 1 tuned" against "hunt box 0 tuned". The last word appears when a tune
            // pointer came with the record.
            out << " " << NameOf(r->target) << " " << r->flag << (r->tune ? " tuned" : "");
        } else if (n == "gethit") {
            const auto* r = static_cast<const GetHitInitData*>(data);
            out << " " << NameOf(r->target) << (r->tune ? " tuned" : "");
        } else if (n == "grabbed") {
            out << " " << NameOf(static_cast<const GrabbedInitData*>(data)->grabber);
        } else if (n == "charmed") {
            const auto* r = static_cast<const CharmedInitData*>(data);
            out << " " << r->animation.CText() << " " << NameOf(r->charmer);
        } else if (n == "jumpattack_gethit") {
            out << " " << NameOf(static_cast<const JumpAttackGetHitInitData*>(data)->attacker);
        } else if (n == "death") {
            out << " " << static_cast<const MonsterDeathInitData*>(data)->deathKind.CText();
        } else if (n == "go_home") {
            const auto* r = static_cast<const GoHomeInitData*>(data);
            out << " " << r->goal.x << " " << r->animName.CText() << " " << r->mode << " " << r->waitTime;
        } else if (n == "gotopos") {
            // A default stream prints six significant digits, so a heading of 1.5707964 reads
            // "1.5708" in the expected line.
            const auto* r = static_cast<const GotoposInitData*>(data);
            out << " " << r->goal.x << " " << r->goal.y << " " << r->goal.z << " " << r->animName.CText() << " "
                << r->mode << " " << r->heading << " " << r->tolerance << " " << r->maxMiss;
        } else if (n == "inconversation") {
            const auto* r = static_cast<const InConversationInitData*>(data);
            out << " " << NameOf(r->partner) << " " << NameOf(r->object) << " " << r->idle.CText() << " " << r->cinematic;
        }
        return out.str();
    }

    std::string m_name;
};

// The factory takes no arguments, so the index has to be a template parameter: each name gets a
// function of its own that knows which entry of kRecorded it serves.
template <int I>
vyk::Behavior* MakeRecording()
{
    return new (vyk::AllocKind::Behaviors) RecordingState(kRecorded[I]);
}

// The fold registers the names in array order, entry 0 with MakeRecording<0> and so on. The caller
// builds the sequence from the array's size, so a name added to kRecorded is registered without
// another change.
template <int... I>
void RegisterRecording(vyk::BehaviorManager& behaviors, std::integer_sequence<int, I...>)
{
    (behaviors.Register(kRecorded[I], MakeRecording<I>), ...);
}

// The script takes a plain function for the camera distance, which can carry no state, so the
// number lives here where a test can change it between frames.
float s_viewDistance = 0.0f;

float FakeViewDistance(const vyk::Vec3&)
{
    return s_viewDistance;
}

// A monster on the actor fixture: the recording behaviours stand in for the states and commands (they are
// registered first, so the actor layer's own do not replace them), a fake camera distance, and the
// shipped declarations compiled with the recorder's package.
class SmonsterscriptTest : public aitest::ActorFixture {
protected:
    // The script factories are registered here, before SetUp compiles the packages that use the
    // native classes.
    SmonsterscriptTest() : scripts(vyk::ScriptManager::Create())
    {
        RegisterShippedScriptClasses(*scripts);
        scripts->RegisterFactory(new SmonsterscriptFactory);
        RegisterRecording(*behaviors, std::make_integer_sequence<int, int32_t(std::size(kRecorded))>());
        RegisterActorBehaviors();
        AddWeaponClass("sword", 1);
        CrowdControl::Create();
        AttachedMissileRegistry::Create();
        Started().clear();
        // 5000 lies far beyond the distances at which the weapons test sees weapons made, so a
        // test that wants the camera near has to say so.
        s_viewDistance = 5000.0f;
        S::SetViewDistance(FakeViewDistance);
    }
    ~SmonsterscriptTest() override
    {
        // The scripts go with their creatures while the script manager stands.
        for (Creature* scripted : m_scripted)
            scripted->Demolish();
        AttachedMissileRegistry::Destroy();
        CrowdControl::Destroy();
        // The hook is static in the script class. Left in place, the fake would still answer for
        // whatever runs next in the process.
        S::SetViewDistance(nullptr);
        // As a member, packages would be destroyed after this body, when the script manager is
        // already gone. Assigning an empty one releases its contents while the manager still
        // stands.
        packages = SourcePackages();
        vyk::ScriptManager::Destroy();
    }
    // The setup that can fail sits here and not in the constructor because ASSERT returns from the
    // function, which a constructor does not allow. Compile gives back its error text, so an empty
    // string means success. "test" names "native" as a package it depends on, and that one is
    // added first.
    void SetUp() override
    {
        ASSERT_TRUE(packages.Add("native", ShippedNativeDeclarations({"assets/scripts/native/monster.vys"})));
        ASSERT_TRUE(packages.Add("test", kPackage, {"native"}));
        ASSERT_EQ(packages.Compile(), "");
        // The guard is made at the origin, so the box starts exactly 100 away from it; several
        // expected distances rest on that.
        box = MakeCreature("box", {100.0f, 0.0f, 0.0f});
        tick->AddLiveCreature(box);
    }
    // A creature of the class running the recorder, activated as a region activates its creatures: its
    // top level (when it has one) first, then its script.
    S* StartScripted(const char* name, CreatureFactory* creatureClass, bool topLevel)
    {
        // Deferral keeps MakeCreature from activating the guard before its top level is attached.
        // It is switched off again straight away so that creatures made later are activated in the
        // normal way.
        DeferCreatureActivation = true;
        guard = MakeCreature(name, {}, 0.0f, creatureClass, "test/recorder");
        DeferCreatureActivation = false;
        m_scripted.push_back(guard);
        if (topLevel)
            top = static_cast<TopLevelAIBehavior*>(
                vyk::CreateBehavior(guard, behaviors->FindName("toplevelai"), nullptr, nullptr));
        // EXPECT is used because ASSERT cannot return from a function that yields a value; a
        // failed cast therefore still reaches Activate and hands null to the caller.
        monster = dynamic_cast<S*>(guard->Script());
        EXPECT_NE(monster, nullptr);
        guard->Activate();
        return monster;
    }
    // Each call makes another guard and points guard, top and monster at the newest. Earlier ones
    // stay in m_scripted until the destructor, which is what lets a test start one monster per
    // case in a loop.
    S* StartMonster(const MonsterClassImage& given = MonsterClassImage())
    {
        return StartScripted("guard", given.MakeClass(), true);
    }
    // Needs a guard started with a top level; top is null until then.
    MonsterStateData& Record() { return top->MonsterState(); }
    // Members are looked up by lower-case name: charmEnds in the script is read as "charmends".
    int32_t Member(const char* name) const { return ScriptMember<int32_t>(*monster, name); }
    std::string LastStarted() const { return Started().empty() ? "" : Started().back(); }
    // The slot only points at the word, so the word must outlive the call, and filling the same
    // word again changes what an earlier slot refers to. A null creature gives a slot whose word
    // is 0, which is a different thing from a slot without a word.
    static scriptwords::NativeSlot<Creature> Slot(vyk::ScriptWord& word, Creature* creature)
    {
        word = vyk::ScriptWord(creature);
        return {&word};
    }

    vyk::ScriptManager* scripts;
    SourcePackages packages;
    LogCapture log;
    Creature* guard = nullptr;
    TopLevelAIBehavior* top = nullptr;
    Creature* box = nullptr;
    S* monster = nullptr;

private:
    std::vector<Creature*> m_scripted;
};

TEST_F(SmonsterscriptTest, ResetMapsTheKindToItsSensedTypeAndTakesTheScriptsHealth)
{
    // Kinds 0 to 7 each map to a type of their own, for example 3 to 4 and 7 to 0. The two kinds
    // outside that range, 8 and -1, both give 16.
    const struct {
        int32_t kind;
        int32_t type;
    } cases[] = {{0, 2}, {1, 1}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 0}, {8, 16}, {-1, 16}};
    for (const auto& c : cases) {
        MonsterClassImage image;
        image.Put(MonsterTuneLayout::kMind + MindBlock::kKind, c.kind);
        StartMonster(image);
        EXPECT_EQ(Record().creatureType, c.type) << c.kind;
        EXPECT_EQ(SensedCreatures::KindOf(guard), c.type) << c.kind;
    }
    // From here on the checks look at the last monster of the loop, the one of kind -1: a kind
    // outside the table does not keep it from starting.
    EXPECT_TRUE(monster->Started());
    EXPECT_EQ(monster->DataHealth(), 80.0f) << "the class's health is written back";
    EXPECT_EQ(guard->timeScaleIndex, 3);
    EXPECT_EQ(monster->AIStateNow(), S::None_aiState);
    ASSERT_NE(monster->Sensor(), nullptr);
    EXPECT_EQ(monster->Sensor()->Range(), 800.0f);
    EXPECT_EQ(monster->Sensor()->Period(), 0.25f);

    // The script holds the class's 80 by now. Writing 35 there and resetting again carries 35 into
    // the record, so on a reset the script's number is the source and the record's the copy.
    monster->SetDataHealth(35.0f);
    monster->Reset();
    EXPECT_EQ(Record().health, 35.0f) << "a health above 0 in the script wins";
}

// Without a top level the script logs one line, does not start, answers false even to the frame
// message and puts its creature up for deletion.
TEST_F(SmonsterscriptTest, AScriptOnACreatureWithoutTheAITopLevelIsRefusedOnceAndHandlesNothing)
{
    StartScripted("stray", nullptr, false);
    EXPECT_EQ(log.Count("Creature 'stray' running monsterscript must also be running toplevelai behavior."), 1);
    EXPECT_FALSE(monster->Started());
    EXPECT_FALSE(monster->IsRunning());
    vyk::ProcessMsg frame(0.1f, 1.0f);
    EXPECT_FALSE(monster->HandleMsg(frame));
    EXPECT_TRUE(tick->DeletionQueue().Contains(guard));
    // The fixture's destructor demolishes the stray itself, so the queue is emptied here and does
    // not hold on to a creature that is about to go.
    tick->DeletionQueue().Clear();
}

// One set of arguments is passed for every state, and each state takes from it what its record
// needs. The text "kind" becomes the charm's animation and the kind of death, and the guard passed
// last becomes the conversation object, as in "inconversation box guard idle 0". A cinematic
// starts the same behaviour with its flag set to 1.
TEST_F(SmonsterscriptTest, EachStateStartsItsBehaviourWithItsRecord)
{
    StartMonster();
    const vyk::String text = vyk::String::FromText("kind");
    const struct {
        int32_t state;
        const char* started;
    } cases[] = {
        {S::Watch_aiState, "watch box 10 27 5"},
        {S::Investigate_aiState, "investigate box"},
        {S::Cower_aiState, "cower box"},
        {S::Flee_aiState, "flee box"},
        {S::TownsfolkWatchFight_aiState, "townsfolk_watch_fight box"},
        {S::Challenge_aiState, "challenge box"},
        {S::Hunt_aiState, "hunt box 0 tuned"},
        {S::RangeHunt_aiState, "range_hunt box 0 tuned"},
        {S::Assassinate_aiState, "assassinate box 0 tuned"},
        {S::GotoBody_aiState, "gotobody box"},
        {S::HuntAlerted_aiState, "hunt box 1 tuned"},
        {S::GetHit_aiState, "gethit box tuned"},
        {S::Grabbed_aiState, "grabbed box"},
        {S::Charmed_aiState, "charmed kind box"},
        {S::Ruptured_aiState, "ruptured"},
        {S::JumpAttackGetHit_aiState, "jumpattack_gethit box"},
        {S::Death_aiState, "death kind"},
        {S::StealthKilled_aiState, "idle"},
        {S::Conversation_aiState, "inconversation box guard idle 0"},
        {S::Cinematic_aiState, "inconversation box guard idle 1"},
    };
    for (const auto& c : cases) {
        Started().clear();
        monster->SetAIState(c.state, box, 1.0f, text, guard);
        EXPECT_EQ(LastStarted(), c.started) << c.state;
        EXPECT_EQ(monster->AIStateNow(), c.state);
        EXPECT_NE(monster->AIBehavior(), nullptr) << c.state;
    }
    // These start nothing and also drop what was running: the case before them left a cinematic
    // behaviour behind, and the first of them has to bring AIBehavior back to null.
    for (int32_t none : {int32_t(S::None_aiState), int32_t(S::Invalid_aiState), 40}) {
        Started().clear();
        monster->SetAIState(none, nullptr, 0.0f);
        EXPECT_TRUE(Started().empty()) << none;
        EXPECT_EQ(monster->AIBehavior(), nullptr) << none;
    }
}

// Follows one full round: rest, hunt, the walk home, rest. The animation name is emptied first;
// the hunt then moves with "walk", and the arrival leaves "idle" in the record.
TEST_F(SmonsterscriptTest, LeavingRestWalksHomeAtPriorityZeroAndArrivingRestsAgain)
{
    StartMonster();
    Record().animName = vyk::String();
    guard->SetPosition({40.0f, 0.0f, 0.0f});
    monster->SetAIState(S::Hunt_aiState, box, 7.5f);
    EXPECT_EQ(monster->HomePosition().x, 40.0f) << "home is where it left rest";
    EXPECT_EQ(monster->MoveAnimation(), vyk::String::FromText("walk"));
    // Finish only marks the behaviour as ended; the monster notices in its next frame and picks
    // the state that follows. The hunt ran at 7.5, so the monster goes home, while the watch
    // further down ends at 0 and stays.
    monster->AIBehavior()->Finish();
    Frame(guard, 0.1f);
    EXPECT_EQ(monster->AIStateNow(), S::GoHome_aiState);
    EXPECT_EQ(monster->AIPriority(), 0.0f);
    // Read as goal x 40, animation "walk", mode 1 and a wait of half a second.
    EXPECT_EQ(LastStarted(), "go_home 40 walk 1 0.5");
    monster->AIBehavior()->Finish();
    Frame(guard, 0.1f);
    EXPECT_EQ(monster->AIStateNow(), S::None_aiState);
    EXPECT_EQ(Record().animName, vyk::String::FromText("idle")) << "the saved animation is put back";

    // A state that ends at priority 0 stays; with the AI off any end rests at the highest priority.
    monster->SetAIState(S::Watch_aiState, box, 0.0f);
    monster->AIBehavior()->Finish();
    Frame(guard, 0.1f);
    EXPECT_EQ(monster->AIStateNow(), S::Watch_aiState);
    // No frame runs between this call and the check, so switching the AI off raises the priority
    // by itself.
    monster->EnableAI(false);
    EXPECT_EQ(monster->AIPriority(), FLT_MAX);
}

// The argument of EnableCharmedReturn works as a refusal: false lets the monster walk home after
// the charm, true leaves it at rest where it stands. The end event is raised in both cases, which
// gives the count of 2.
TEST_F(SmonsterscriptTest, TheCharmedStateEndsWithItsEventAndReturnsHomeOnlyWhenAllowed)
{
    StartMonster();
    const struct {
        bool refuse;
        int32_t next;
    } cases[] = {{false, S::GoHome_aiState}, {true, S::None_aiState}};
    for (const auto& c : cases) {
        monster->EnableCharmedReturn(c.refuse);
        ReactionMsg charm;
        charm.kind = 2;
        charm.source = box;
        charm.name = "charmed_start";
        EXPECT_TRUE(guard->HandleMsg(charm));
        EXPECT_TRUE(charm.accepted);
        EXPECT_EQ(LastStarted(), "charmed charmed_start box");
        EXPECT_EQ(monster->MoveAnimation(), vyk::String::FromText("run"));
        monster->AIBehavior()->Finish();
        Frame(guard, 0.1f);
        EXPECT_EQ(monster->AIStateNow(), c.next) << c.refuse;
        // The first case leaves the monster walking home; putting it to rest gives the second case
        // the same start.
        monster->SetAIState(S::None_aiState, nullptr, 0.0f);
    }
    EXPECT_EQ(Member("charmends"), 2);
}

TEST_F(SmonsterscriptTest, MessagesForceTheirStatesBelowTheirPriorities)
{
    StartMonster();
    // The answer is two digits, handled and then accepted. "10" therefore means that the monster
    // took the message but refused the reaction.
    const auto reaction = [&](int32_t kind) {
        ReactionMsg msg;
        msg.kind = kind;
        msg.source = box;
        const bool handled = guard->HandleMsg(msg);
        return std::to_string(handled) + std::to_string(msg.accepted);
    };
    // result goes in as 9 so that both outcomes can be seen: a hit that is taken leaves the 9, a
    // refused one writes 0.
    const auto hit = [&] {
        GetHitMsg msg;
        msg.attacker = box;
        msg.result = 9;
        guard->HandleMsg(msg);
        return std::to_string(msg.result);
    };
    // Each case first puts the monster in the watch state at the given priority. A reaction gets
    // in when that priority is strictly below its own: the jump attack's 299 replaces 298 but not
    // 299, and a hit's 300 replaces 299 but not 300. Kind 6 gets in even at the highest priority,
    // and kind 5 is refused even at 0.
    const struct {
        float effective;
        std::function<std::string()> send;
        std::string answer;
        int32_t state;
        float priority;
    } cases[] = {
        {0.0f, [&] { return reaction(2); }, "11", S::Charmed_aiState, 200.0f},
        {200.0f, [&] { return reaction(2); }, "10", S::Watch_aiState, 200.0f},
        {FLT_MAX, [&] { return reaction(6); }, "11", S::Ruptured_aiState, FLT_MAX},
        {298.0f, [&] { return reaction(7); }, "11", S::JumpAttackGetHit_aiState, 299.0f},
        {299.0f, [&] { return reaction(7); }, "10", S::Watch_aiState, 299.0f},
        {0.0f, [&] { return reaction(5); }, "10", S::Watch_aiState, 0.0f},
        {299.0f, hit, "9", S::GetHit_aiState, 300.0f},
        {300.0f, hit, "0", S::Watch_aiState, 300.0f},
    };
    for (const auto& c : cases) {
        monster->SetAIState(S::Watch_aiState, box, c.effective);
        EXPECT_EQ(c.send(), c.answer) << c.state << " at " << c.effective;
        EXPECT_EQ(monster->AIStateNow(), c.state) << c.effective;
        EXPECT_EQ(monster->AIPriority(), c.priority) << c.effective;
    }
    monster->SetAIState(S::None_aiState, nullptr, 0.0f);
    // The monster is at rest with priority 0 here, where a hit would otherwise be taken, so the
    // refusal comes from this flag alone.
    Record().hitsIgnored = true;
    EXPECT_EQ(hit(), "0") << "ignored hits are refused";
    EXPECT_EQ(monster->AIStateNow(), S::None_aiState);

    monster->SetAIState(S::None_aiState, nullptr, 0.0f);
    GrabStartingMsg grab;
    grab.grabber = box;
    // Moved off the origin so that the returned position can be told from an untouched one.
    guard->SetPosition({5.0f, 6.0f, 0.0f});
    EXPECT_TRUE(guard->HandleMsg(grab));
    EXPECT_EQ(grab.returnPos.y, 6.0f);
    EXPECT_EQ(LastStarted(), "grabbed box");
    EXPECT_EQ(monster->AIPriority(), FLT_MAX);

    monster->SetAIState(S::None_aiState, nullptr, 0.0f);
    StealthKillStartMsg start;
    start.killer = box;
    EXPECT_TRUE(guard->HandleMsg(start));
    EXPECT_EQ(start.accepted, 1);
    EXPECT_EQ(monster->AIStateNow(), S::StealthKilled_aiState);
    // 8192 lies far above the 300 at which a hit is forced, so a blow does not break off a stealth
    // kill that has begun.
    EXPECT_EQ(monster->AIPriority(), 8192.0f);
}

TEST_F(SmonsterscriptTest, EachStealthKillHasItsDeathAndAlignmentAndOthersFallToTheKnees)
{
    MonsterClassImage image;
    for (int32_t kill = 0; kill < 12; ++kill) {
        // Every kill has two floats, eight bytes from one kill to the next, the forward offset
        // first and the sideways offset four bytes on. Kill 3 thus puts 13 at byte 24 and -3 at
        // byte 28 of the alignment block.
        image.Put(MonsterTuneLayout::kMind + MindBlock::kStealthAlign + 8 * kill, 10.0f + float(kill));
        image.Put(MonsterTuneLayout::kMind + MindBlock::kStealthAlign + 8 * kill + 4, -float(kill));
    }
    StartMonster(image);
    const char* const deaths[] = {
        "stealth_killed_claw_neck_snap",    "stealth_killed_claw_heart_rip",     "stealth_killed_dagger_throat_cut",
        "stealth_killed_dagger_skull_stab", "stealth_killed_sword_entrail_spill", "stealth_killed_sword_throat_stab",
        "stealth_killed_mace_decap",        "stealth_killed_mace_cleave_spine",  "stealth_killed_huge_head_cleave",
        "stealth_killed_huge_waist_cleave", "stealth_killed_polearm_belly_stab", "stealth_killed_polearm_head_stab",
        "death_fall_to_knees"};
    // The loop runs one past the last kill. Number 12 has no alignment, so that question is left
    // unanswered, but the finish still kills, with the fall to the knees and a line in the log.
    for (int32_t kill = 0; kill <= 12; ++kill) {
        // Back to rest with some health, so that each round is a fresh death. Otherwise the death
        // event would not be raised again and the final count would fall short of 13.
        monster->SetAIState(S::None_aiState, nullptr, 0.0f);
        Record().health = 50.0f;
        StealthKillFinishMsg finish;
        finish.value = kill;
        EXPECT_TRUE(guard->HandleMsg(finish));
        EXPECT_EQ(LastStarted(), std::string("death ") + deaths[kill]);
        EXPECT_EQ(Record().health, 0.0f);
        StealthKillAlignMsg align;
        align.value = kill;
        EXPECT_EQ(guard->HandleMsg(align), kill < 12);
        if (kill < 12) {
            EXPECT_EQ(align.offset, 10.0f + float(kill));
            EXPECT_EQ(align.sideOffset, -float(kill));
        }
    }
    EXPECT_EQ(log.Count("guard: unimplemented stealth kill reaction - whichKill=12"), 1);
    EXPECT_EQ(Member("deaths"), 13) << "each death entered from rest";
}

TEST_F(SmonsterscriptTest, KillAndTheHealthNativesKeepToTheirLimits)
{
    StartMonster();
    // Zero and negative values are ignored and the 80 stays: SetHealth cannot kill. Kill is the
    // call that takes the health to 0, together with the death state.
    monster->SetHealth(0.0f);
    monster->SetHealth(-5.0f);
    EXPECT_EQ(monster->GetHealth(), 80.0f);
    monster->SetHealth(12.0f);
    EXPECT_EQ(monster->GetHealth(), 12.0f);
    monster->Kill(vyk::String::FromText("fall"));
    EXPECT_EQ(LastStarted(), "death fall");
    EXPECT_EQ(monster->GetHealth(), 0.0f);
    Started().clear();
    monster->Kill(vyk::String::FromText("again"));
    EXPECT_TRUE(Started().empty()) << "already dying at the highest priority";

    vyk::ScriptWord word = 0;
    // Without a creature the distance is the largest float, so a script that asks whether
    // something is nearer than a limit gets no for an answer.
    EXPECT_EQ(monster->DistanceTo(Slot(word, nullptr)), FLT_MAX);
    EXPECT_EQ(monster->DistanceTo(Slot(word, box)), 100.0f);
    ActivationInfo activation;
    activation.flag = 1;
    // The native returns a struct by writing through the result word into memory the caller owns.
    // It sets valid, kind, subject and score but leaves flag alone, so a caller that wants no
    // force must have cleared it.
    vyk::ScriptWord result = vyk::ScriptWord(&activation);
    monster->MakeActivation(7, Slot(word, box), 3.5f, {&result});
    EXPECT_EQ(activation.valid, 1);
    EXPECT_EQ(activation.kind, 7);
    EXPECT_EQ(activation.subject, box);
    EXPECT_EQ(activation.score, 3.5f);
    EXPECT_EQ(activation.flag, 1) << "the force flag is left as it was";
}

// A command with a priority holds it until its behaviour ends: 9 for the attack, 6 for the flight.
// While one is held, a second command is not started.
TEST_F(SmonsterscriptTest, TheCommandsWithAPriorityRefuseToRunBesideOneAnother)
{
    StartMonster();
    vyk::Sequence* attack = monster->AttackTarget(monster, vyk::String::FromText("box"));
    ASSERT_NE(attack, nullptr);
    EXPECT_EQ(LastStarted(), "hunt box 0 tuned");
    EXPECT_EQ(monster->CommandPriority(), 9.0f);
    EXPECT_EQ(monster->EffectivePriority(), 9.0f);

    vyk::Sequence* flee = monster->FleeFrom(monster, vyk::String::FromText("box"));
    EXPECT_EQ(log.Count("Attempting to run AttackTarget in parallel with another priority behavior"), 1);
    // A refusal gives back a behaviour that waits one frame, not null, so the calling script has
    // something to wait on. The caller has to stop it like any other command.
    auto* refused = dynamic_cast<vyk::Behavior*>(flee);
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->Name(), vyk::String::FromText("waitoneframe"));
    refused->Stop();

    attack->Stop();
    EXPECT_EQ(monster->CommandPriority(), 0.0f) << "the command's end takes its priority";
    vyk::Sequence* accepted = monster->FleeFrom(monster, vyk::String::FromText("box"));
    EXPECT_EQ(LastStarted(), "flee box");
    EXPECT_EQ(monster->CommandPriority(), 6.0f);
    accepted->Stop();

    // A name that finds no creature is treated differently from a refusal: the command returns
    // null and logs the name.
    EXPECT_EQ(monster->AttackTarget(monster, vyk::String::FromText("nobody")), nullptr);
    EXPECT_EQ(log.Count("guard : attack target 'nobody' not found"), 1);
    EXPECT_EQ(monster->GotoBody(monster, vyk::String::FromText("nobody")), nullptr);
    EXPECT_EQ(log.Count("guard : corpse 'nobody' not found"), 1);
}

// The first argument of a command is the script that runs it. When that is not the monster's own
// script the command is logged but starts as usual.
TEST_F(SmonsterscriptTest, ACommandOfAnotherScriptIsNotedAndRunAllTheSame)
{
    StartMonster();
    // This script object is created directly and is never assigned to a creature, so the test's
    // reference is what keeps it.
    vyk::RefCountPtr<S> other(dynamic_cast<S*>(scripts->CreateObject(vyk::String::FromText("test/recorder"))));
    vyk::Sequence* watch = monster->WatchTarget(other.Get(), vyk::String::FromText("box"), 2.0f);
    ASSERT_NE(watch, nullptr);
    EXPECT_EQ(log.Count("Potential A-Bug: script command in guard is being run by another script."), 1);
    EXPECT_EQ(LastStarted(), "watch box 2 27 5");
    watch->Stop();
    // The three commands are started in order while the list is built, before the loop stops the
    // first. Some may give back null, hence the check.
    for (vyk::Sequence* quiet : {monster->Wait(other.Get(), 1.0f), monster->Teleport(other.Get(), {}),
                                 monster->StartCinematic(other.Get(), vyk::String::FromText("box"))})
        if (quiet)
            quiet->Stop();
    EXPECT_EQ(log.Count("Potential A-Bug"), 1) << "Wait, Teleport and StartCinematic are not noted";
}

// Both commands must refuse before they move anything, since an infinite coordinate would spoil
// the guard's position. Positive and negative infinity are tried on different axes.
TEST_F(SmonsterscriptTest, TeleportAndWalkWaypointsRefuseAPointThatIsNotFinite)
{
    StartMonster();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    for (const vyk::Vec3& point : {vyk::Vec3{kInf, 0, 0}, vyk::Vec3{0, -kInf, 0}}) {
        vyk::Vec3 points[1] = {point};
        // The word points at the list and the list at the array, so both have to stay in scope
        // until the two commands have returned.
        WaypointList list{1, points};
        vyk::ScriptWord word = vyk::ScriptWord(&list);
        EXPECT_EQ(monster->Teleport(monster, {&word}), nullptr);
        EXPECT_EQ(guard->Position(), vyk::Vec3()) << "the guard stays where it stood";
        vyk::Sequence* walk = monster->WalkWaypoints(monster, {&word}, vyk::String::FromText("walk"));
        EXPECT_EQ(walk, nullptr);
        // EXPECT lets the test run on after a failure, so a walk that was started by mistake is
        // stopped here and not left running.
        if (walk)
            walk->Stop();
    }
    // Two lines for each command, one for each bad point.
    EXPECT_EQ(log.Count("guard : Teleport of the script 'Recorder' refused the point"), 2);
    EXPECT_EQ(log.Count("guard : WalkWaypoints of the script 'Recorder' refused the point"), 2);
}

// Unlike an attack on a missing target, which returns null, a cinematic without its object gives
// back a one-frame wait, so the script that asked for it goes on a frame later.
TEST_F(SmonsterscriptTest, StartCinematicWithoutItsObjectWaitsAFrame)
{
    StartMonster();
    vyk::Sequence* wait = monster->StartCinematic(monster, vyk::String());
    EXPECT_EQ(log.Count("cinematic object  not found"), 1);
    auto* behavior = dynamic_cast<vyk::Behavior*>(wait);
    ASSERT_NE(behavior, nullptr);
    EXPECT_EQ(behavior->Name(), vyk::String::FromText("waitoneframe"));
    behavior->Stop();
}

// Handshake value 0 joins, with creature as the partner and controlling as the conversation
// object; value 2 ends it. Joining runs at priority 2.
TEST_F(SmonsterscriptTest, AConversationHandshakeJoinsBelowPriorityTwoAndItsEndReportsTheObject)
{
    StartMonster();
    Creature* talk = MakeCreature("talk");
    ConversationHandshakeMsg join;
    join.value = 0;
    join.creature = box;
    join.controlling = talk;
    EXPECT_TRUE(guard->HandleMsg(join));
    EXPECT_EQ(LastStarted(), "inconversation box talk idle 0");
    EXPECT_EQ(monster->AIPriority(), 2.0f);
    EXPECT_EQ(monster->ConversationObject(), talk);

    // The end message names nobody, so the "talk" that reaches the script's event comes from the
    // object the monster kept when it joined.
    ConversationHandshakeMsg end;
    end.value = 2;
    EXPECT_TRUE(guard->HandleMsg(end));
    EXPECT_EQ(monster->AIStateNow(), S::None_aiState);
    EXPECT_EQ(monster->ConversationObject(), nullptr);
    EXPECT_EQ(ScriptMember<vyk::String*>(*monster, "ended")->CText(), std::string("talk"));

    // The hunt at 5 outranks the conversation's 2. The message still counts as handled and the
    // object is remembered, but the state does not change.
    monster->SetAIState(S::Hunt_aiState, box, 5.0f);
    EXPECT_TRUE(guard->HandleMsg(join));
    EXPECT_EQ(monster->AIStateNow(), S::Hunt_aiState) << "a state above priority 2 keeps on";
    EXPECT_EQ(monster->ConversationObject(), talk);
}

TEST_F(SmonsterscriptTest, SignalsQueuedInAFrameAreRaisedInOrderAtTheEndOfTheNextUpdate)
{
    StartMonster();
    // As the attack behaviour hints at blocked blows: through the creature's script.
    auto* script = dynamic_cast<Sbasescript*>(guard->Script());
    ASSERT_NE(script, nullptr);
    script->PushSignal(0);
    EXPECT_EQ(Member("signals"), 0) << "nothing before the update";
    Frame(guard, 0.1f);
    EXPECT_EQ(Member("signals"), 1) << "the hint arrives once, as value 0";
    Frame(guard, 0.1f);
    EXPECT_EQ(Member("signals"), 1);
    // The script folds each signal into its counter as ten times the old value plus the signal
    // plus one. From 1, signal 1 gives 12 and signal 0 then gives 121; the reverse order would
    // give 112, so the number proves the order as well as the count.
    script->PushSignal(1);
    script->PushSignal(0);
    Frame(guard, 0.1f);
    EXPECT_EQ(Member("signals"), 121);
}

// The making and the dropping distance differ, so a camera hovering near one distance does not
// make and drop the weapons over and over.
TEST_F(SmonsterscriptTest, TheWeaponsComeWithANearCameraAndGoAFifthFurtherUnlessDrawn)
{
    s_viewDistance = 2000.0f;
    StartMonster();
    CreatureWeaponSet& weapons = *Record().weaponSet;
    EXPECT_FALSE(weapons.IsMade());
    EXPECT_EQ(monster->LastViewDistance(), 2000.0f);
    // 1300 is the telling step: it is farther than 1200, which is near enough to make weapons, yet
    // those made at 1100 stay. At 1500 they go.
    const struct {
        float distance;
        bool made;
    } steps[] = {{1100.0f, true}, {1300.0f, true}, {1500.0f, false}, {1200.0f, true}};
    for (const auto& step : steps) {
        s_viewDistance = step.distance;
        // 0.3 is longer than the quarter second between two checks, so each step is sure to be
        // looked at; the frame of 0.1 at the end is too short for one.
        Frame(guard, 0.3f);
        EXPECT_EQ(weapons.IsMade(), step.made) << step.distance;
        EXPECT_EQ(monster->LastViewDistance(), step.distance);
    }
    s_viewDistance = 1100.0f;
    Frame(guard, 0.1f);
    EXPECT_EQ(monster->LastViewDistance(), 1200.0f) << "checked each quarter second only";
}

TEST_F(SmonsterscriptTest, AHandledMessageBeyondTheFirst150IdsIsStillDispatched)
{
    // Many message types registered before the game's push its ids past 150.
    GameMsgHandlers::Process().SetIdBase(vyk::MsgTypeRegistry::Process().TakeIds(kGameMsgIdCount + 200) + 200);
    StartMonster();
    ReactionMsg charm;
    // The id base lies 200 ids into the block just taken, which puts every game message past 150
    // however few types were registered before. If that failed, the rest of the test would prove
    // nothing.
    ASSERT_GE(charm.TypeId(), 150);
    charm.kind = 2;
    charm.source = box;
    EXPECT_TRUE(guard->HandleMsg(charm));
    EXPECT_EQ(monster->AIStateNow(), S::Charmed_aiState);
}

// With no behaviour answering first, the script's own handlers reply: the state question is
// answered with its 0 unchanged, and an alignment question for kill 12, one past the last, is
// declined.
TEST_F(SmonsterscriptTest, DefaultHandlersAnswerOnlyWhatTheBehavioursLeft)
{
    StartMonster();
    CreatureStateMsg state;
    EXPECT_TRUE(guard->HandleMsg(state));
    EXPECT_EQ(state.state, 0);
    StealthKillAlignMsg align;
    align.value = 12;
    EXPECT_FALSE(guard->HandleMsg(align));
}

// The column is the declaration number less 55 from 57 on, as in 57 to 3, 59 to 4 and 70 to 15.
// Native 58 takes no column, yet the events after it follow without a gap because declaration 0
// holds column 2.
TEST_F(SmonsterscriptTest, TheEventsSitAtTheDispatchColumnsOfTheirNumbersAndTheNativesAtTheirIndexes)
{
    StartMonster();
    // Declarations 0 and 57 are events the package defines; the rest of the events follow native 58.
    const struct {
        int32_t declaration;
        int32_t column;
    } events[] = {{0, 2}, {57, 3}, {59, 4}, {60, 5}, {61, 6}, {62, 7}, {63, 8}, {64, 9}, {65, 10},
                  {66, 11}, {67, 12}, {68, 13}, {69, 14}, {70, 15}};
    for (const auto& e : events)
        EXPECT_EQ(S::boundType.Column(e.declaration), e.column) << e.declaration;
    for (int32_t native : {1, 14, 56, 58})
        EXPECT_NE(S::boundType.Method(native), nullptr) << native;
}

TEST_F(SmonsterscriptTest, ACreatureTheMonsterKeepsCanGoWithoutLeavingItAPointer)
{
    StartMonster();
    const vyk::String name = vyk::String::FromText("talk");
    CreatureCreateInfo info;
    info.name = &name;
    // Made by hand and not through MakeCreature so that the test owns the creature and can delete
    // it in the middle.
    auto* talk = ::new (vyk::AllocKind::Creature) Creature(info);
    ConversationHandshakeMsg join;
    join.value = 0;
    join.creature = talk;
    join.controlling = talk;
    guard->HandleMsg(join);
    ContactDoneMsg contact;
    // The same creature is now partner, conversation object and contact holder, so a single delete
    // has to clear every reference the monster keeps to it.
    contact.holder = talk;
    guard->HandleMsg(contact);
    EXPECT_EQ(monster->AITarget(), talk);
    EXPECT_EQ(monster->ConversationObject(), talk);
    delete talk;
    EXPECT_EQ(monster->AITarget(), nullptr);
    EXPECT_EQ(monster->ConversationObject(), nullptr);
    Frame(guard, 0.1f);
    // Leaving the conversation would normally tell its object, which is why the pointer must
    // already be null when the hunt begins.
    monster->SetAIState(S::Hunt_aiState, box, 1.0f);
    EXPECT_EQ(monster->AIStateNow(), S::Hunt_aiState) << "no handshake goes to the creature that went";
}

TEST_F(SmonsterscriptTest, TheHighlightLightsWhileThePlayerIsWithinTheSensingRange)
{
    MonsterClassImage image;
    image.Put(MonsterTuneLayout::kMind + MindBlock::kHighlight, int32_t(1));
    image.Put(MonsterTuneLayout::kMind + MindBlock::kSensingRange, 150.0f);
    SensedCreatures::Register(box, 0);
    StartMonster(image);
    // The range is 150. The events mark crossings and not positions: moving from 100 to 120 raises
    // nothing, 300 raises far, and coming back to 140 raises near a second time.
    const struct {
        float distance;
        int32_t near;
        int32_t far;
    } steps[] = {{100.0f, 1, 0}, {120.0f, 1, 0}, {300.0f, 1, 1}, {140.0f, 2, 1}};
    for (const auto& step : steps) {
        box->SetPosition({step.distance, 0.0f, 0.0f});
        // The sensor looks every quarter second, the highlight every half.
        for (int32_t frame = 0; frame < 4; ++frame)
            Frame(guard, 0.25f);
        EXPECT_EQ(Member("near"), step.near) << step.distance;
        EXPECT_EQ(Member("far"), step.far) << step.distance;
    }
    // The box stands at 140, inside the range, so this far event comes from the death and not from
    // a movement.
    monster->SetAIState(S::Death_aiState, nullptr, FLT_MAX);
    EXPECT_EQ(Member("far"), 2) << "death takes the highlight away";
    SensedCreatures::Unregister(box);
}

// Follows the command from the alignment question, through the turn into world coordinates and the
// search for the floor, to the walk itself, then breaks each step in turn.
TEST_F(SmonsterscriptTest, GotoInteractableWalksToTheUsePlaceTheInteractableGivesOnTheGround)
{
    StartMonster();
    Creature* lever = MakeCreature("lever", {200.0f, 0.0f, 30.0f}, 1.5707964f);
    auto* used = Start<AligningInteractable>(lever, nullptr);
    used->alignment.longitudinalOffset = 30.0f;
    used->alignment.lateralOffset = 10.0f;
    const vyk::String walk = vyk::String::FromText("walk");
    vyk::Sequence* going = monster->GotoInteractable(monster, vyk::String::FromText("lever"), walk);
    ASSERT_NE(going, nullptr);
    // Turned a quarter, 30 ahead is +y and 10 to the left -x; the probe from 36 above the lever meets the floor.
    EXPECT_EQ(LastStarted(), "gotopos 190 30 0 walk 1 1.5708 0 8");
    going->Stop();

    // Each row spoils one thing: the name, the free place, the alignment, the floor. Each gives
    // null and starts no walk; a busy interactable is the one case without a message, perhaps met
    // in ordinary play.
    const struct {
        const char* name;
        bool aligns;
        bool busy;
        bool floor;
        const char* message;
    } refusals[] = {
        {"nothing", true, false, true, "interactable object nothing not found"},
        {"lever", true, true, true, nullptr},
        {"lever", false, false, true, "guard : failed to get alignment data for GotoInteractable(lever)"},
        {"lever", true, false, false, "guard : failed to find a good position for GotoInteractable(lever)"},
    };
    for (const auto& r : refusals) {
        used->aligns = r.aligns;
        used->busy = r.busy;
        collision->floorOn = r.floor;
        Started().clear();
        EXPECT_EQ(monster->GotoInteractable(monster, vyk::String::FromText(r.name), walk), nullptr) << r.name;
        EXPECT_TRUE(Started().empty());
        if (r.message) {
            EXPECT_EQ(log.Count(r.message), 1) << r.message;
        }
    }
    collision->floorOn = true;
    // From 36 above a lever at height 80 the floor is 116 down. In the walk that succeeded the
    // lever stood at 30 and the floor was 66 down, so the probe's reach lies between the two.
    lever->SetPosition({200.0f, 0.0f, 80.0f});
    used->aligns = true;
    used->busy = false;
    EXPECT_EQ(monster->GotoInteractable(monster, vyk::String::FromText("lever"), walk), nullptr)
        << "the floor lies deeper than the probe reaches";
}

// A monster of the guard kind that sees all around, with the box as the player.
class PerceivingMonsterTest : public SmonsterscriptTest {
protected:
    // The box is registered as type 0 before the monster starts, so the sensor can find it from
    // its first look. Sight and hearing both reach 1000, which covers the box at 100 and lets a
    // test hide it by moving it to 5000.
    S* StartGuard(int32_t kind = 1)
    {
        MonsterClassImage image;
        image.Put(MonsterTuneLayout::kMind + MindBlock::kKind, kind);
        image.Put(MonsterTuneLayout::kMind + MindBlock::kProtectRadius, 256.0f);
        image.Put(MonsterTuneLayout::kPerception, vyk::SightEntry{1000.0f, 180.0f, 90.0f, 90.0f});
        image.Put(MonsterTuneLayout::kPerception + offsetof(vyk::SenseSettings, hearingRange), 1000.0f);
        image.Put(MonsterTuneLayout::kPerception + offsetof(vyk::SenseSettings, hearingFactor), 1.0f);
        SensedCreatures::Register(box, 0);
        return StartMonster(image);
    }
    // Runs before the base destructor. Not every test here registers the box, so Unregister also
    // gets a creature that was not registered.
    ~PerceivingMonsterTest() override { SensedCreatures::Unregister(box); }
    // The event type travels in the field called reserved and the creature's state in the one
    // called kind. Both are plain integers, so swapping them would compile and judge the wrong
    // thing.
    void Interesting(Creature* source, int32_t type, int32_t state, Creature* other = nullptr)
    {
        InterestingEventMsg event;
        event.source = source;
        event.reserved = type;
        event.kind = state;
        event.loudness = 0.5f;
        event.other = other;
        EXPECT_TRUE(guard->HandleMsg(event));
    }
    // Sets what the Recorder gives back when asked to judge an event. A state of 0 makes it answer
    // with priority -1, which leaves the decision to the table.
    void Answer(int32_t state, float priority)
    {
        SetScriptMember(*monster, "answerstate", state);
        SetScriptMember(*monster, "answerpriority", priority);
    }
};

TEST_F(PerceivingMonsterTest, AnEventIsJudgedInTheFirstFrameAfterAQuarterSecondSeenThenHeard)
{
    StartGuard();
    Frame(guard, 0.1f);
    SetScriptMember(*monster, "judged", int32_t(0));
    Interesting(box, 3, 12);
    EXPECT_EQ(monster->QueuedEvents(), 1);
    // 0.125 is exact in binary, so the two frames add up to exactly a quarter second. The event is
    // still waiting then, and the small step that follows takes the time past it.
    Frame(guard, 0.125f);
    Frame(guard, 0.125f);
    EXPECT_EQ(Member("judged"), 0) << "not at a quarter second";
    Frame(guard, 0.01f);
    // The script appends kind plus one as a digit: 0 becomes 1 for the sighting, then 1 times 10
    // plus 2 gives 12 for the sound. 21 would mean the opposite order.
    EXPECT_EQ(Member("judged"), 12) << "seen (kind 0), then heard (kind 1)";
    EXPECT_EQ(monster->QueuedEvents(), 0);
    EXPECT_EQ(monster->AIStateNow(), S::Hunt_aiState) << "a guard that sees a fight hunts";
    EXPECT_EQ(monster->AIPriority(), 7.0f);
}

TEST_F(PerceivingMonsterTest, AnEventWhoseSourceWentOrThatCameFromAnotherRegionIsDropped)
{
    StartGuard();
    const vyk::String name = vyk::String::FromText("gone");
    CreatureCreateInfo info;
    info.name = &name;
    auto* gone = ::new (vyk::AllocKind::Creature) Creature(info);
    Frame(guard, 0.25f);
    Interesting(gone, 3, 12);
    // The source goes while the event is still queued, so the queue must not be left with a
    // pointer to it.
    delete gone;
    // Cleared after the first frame, which may have judged the box. The next frame is longer than
    // a quarter second, so a count of 0 means the event was dropped and is not merely waiting.
    SetScriptMember(*monster, "judged", int32_t(0));
    Frame(guard, 0.3f);
    EXPECT_EQ(Member("judged"), 0);
    EXPECT_EQ(monster->AIStateNow(), S::None_aiState);
}

TEST_F(PerceivingMonsterTest, TheScriptsAnswerWinsOnlyAboveTheTables)
{
    StartGuard();
    const struct {
        int32_t state;
        float priority;
        int32_t expected;
        float expectedPriority;
    } cases[] = {
        {1, 5.0f, S::Watch_aiState, 5.0f},        // above the table's 4.9
        {1, 4.9f, S::Investigate_aiState, 4.9f},  // the table's equal wins
        {0, 0.0f, S::Investigate_aiState, 4.9f},  // no answer of its own
    };
    for (const auto& c : cases) {
        // Back to rest at priority 0, so that the winner of each round depends on the two answers
        // and not on the state before.
        monster->SetAIState(S::None_aiState, nullptr, 0.0f);
        Answer(c.state, c.priority);
        EXPECT_EQ(monster->Judge(box, 1, 3, 23, nullptr), true);
        EXPECT_EQ(monster->AIStateNow(), c.expected) << c.priority;
        EXPECT_EQ(monster->AIPriority(), c.expectedPriority) << c.priority;
    }
}

TEST_F(PerceivingMonsterTest, AnAnswerAtTheCurrentPriorityChangesTheStateOnlyWhenForcedByAnotherSource)
{
    Creature* other = MakeCreature("other", {0.0f, 100.0f, 0.0f});
    StartGuard();
    // Heard state 23: {investigate, source, 4.9, forced}; heard 21: {investigate, source, 5.0}.
    const struct {
        Creature* current;
        float priority;
        int32_t state;
        bool changes;
    } cases[] = {
        {box, 4.9f, 23, false},  // forced, but the same source
        {other, 4.9f, 23, true}, // forced by another
        {other, 5.0f, 21, false}, // equal, not forced
        {other, 4.99f, 21, true},
    };
    // A higher priority changes the state, as 5.0 does against 4.99. An equal one needs both the
    // force flag and a source other than the current target.
    for (const auto& c : cases) {
        // Each round starts a new watch that is still running, since a finished one would give way
        // whatever the priorities.
        monster->SetAIState(S::Watch_aiState, c.current, c.priority);
        EXPECT_EQ(monster->Judge(box, 1, 3, c.state, nullptr), c.changes) << c.state << " at " << c.priority;
    }
    // A state whose behaviour has finished gives way to any answer.
    monster->SetAIState(S::Watch_aiState, other, 100.0f);
    // No frame follows, so the finished watch is still the current state at priority 100. Judge
    // looks at whether the behaviour has ended, and so the answer at 5.0 gets in.
    monster->AIBehavior()->Finish();
    EXPECT_TRUE(monster->Judge(box, 1, 3, 21, nullptr));
}

// The answer is rest at 250. A charm, which needs a priority below 200, is then refused, while a
// hit at 300 still gets through.
TEST_F(PerceivingMonsterTest, IgnoringEverythingRestsAtPriority250)
{
    MonsterClassImage image;
    image.Put(MonsterTuneLayout::kMind + MindBlock::kIgnoreEverything, int32_t(1));
    StartMonster(image);
    EXPECT_TRUE(monster->Judge(box, 0, 3, 12, nullptr));
    EXPECT_EQ(monster->AIStateNow(), S::None_aiState);
    EXPECT_EQ(monster->AIPriority(), 250.0f);
    EXPECT_FALSE(monster->Judge(box, 0, 3, 12, nullptr)) << "the same priority again changes nothing";
}

TEST_F(PerceivingMonsterTest, TheRememberedCreatureKeepsTheHighestAnswerAndTheWipeForgetsIt)
{
    StartGuard();
    // A player seen in state 17 is one of the answers that ask to be remembered. Remembered hands
    // back the priority and state of that answer, 7.5 and the hunt, through its last two
    // arguments.
    monster->Judge(box, 0, 0, 17, nullptr);
    float priority = 0.0f;
    int32_t state = 0;
    ASSERT_TRUE(monster->Remembered(box, priority, state));
    EXPECT_EQ(priority, 7.5f);
    EXPECT_EQ(state, S::Hunt_aiState);
    monster->WipeMemory();
    EXPECT_FALSE(monster->Remembered(box, priority, state));
}

TEST_F(PerceivingMonsterTest, TwoBodiesAreBothReportedButOnlyTheFirstIsJudgedUntilTheWipe)
{
    Creature* first = MakeCreature("first", {50.0f, 0.0f, 0.0f});
    Creature* second = MakeCreature("second", {0.0f, 50.0f, 0.0f});
    Start<DeadBody>(first, nullptr);
    Start<DeadBody>(second, nullptr);
    SensedCreatures::Register(first, 3);
    SensedCreatures::Register(second, 3);
    StartGuard();
    // Out of sight, so that the two bodies are all there is to judge.
    box->SetPosition({5000.0f, 0.0f, 0.0f});
    SetScriptMember(*monster, "judged", int32_t(0));
    Frame(guard, 0.25f);
    // The digit 1 stands for one judged sighting; had both bodies been judged the member would
    // read 11.
    EXPECT_EQ(Member("judged"), 1) << "one body judged";
    EXPECT_TRUE(monster->CorpseNoticed());
    EXPECT_EQ(Record().reportedBodies.Count(), 2);
    EXPECT_EQ(monster->AIStateNow(), S::Investigate_aiState);
    // The wipe clears the noticed flag, so a body can be judged again, but keeps the list of
    // reported bodies.
    monster->WipeMemory();
    EXPECT_FALSE(monster->CorpseNoticed());
    EXPECT_EQ(Record().reportedBodies.Count(), 2) << "the bodies lying stay reported";
    SensedCreatures::Unregister(first);
    SensedCreatures::Unregister(second);
}

TEST_F(PerceivingMonsterTest, TheSensorsSightingsAndThePlayersDistanceAreRaised)
{
    StartGuard(4);
    Frame(guard, 0.25f);
    EXPECT_EQ(Member("seen"), 1);
    Frame(guard, 0.26f);
    EXPECT_GE(Member("distances"), 1);
    // The exact number depends on how the frames fall, so the later checks compare with the count
    // at this point.
    const int32_t distances = Member("distances");
    Frame(guard, 0.1f);
    EXPECT_EQ(Member("distances"), distances) << "every quarter second only";
    // The following frame of 0.3 would be long enough for another report, so the unchanged count
    // is due to the height.
    box->SetPosition({0.0f, 0.0f, 600.0f});
    Frame(guard, 0.3f);
    EXPECT_EQ(Member("distances"), distances) << "not from 480 above";
    box->SetPosition({5000.0f, 0.0f, 0.0f});
    Frame(guard, 0.3f);
    EXPECT_EQ(Member("left"), 1);
    EXPECT_TRUE(monster->CanSee(vyk::String::FromText("box")) == false);
}

TEST_F(PerceivingMonsterTest, TreatingThePlayerAsHostileReportsItAnewAndHuntsIt)
{
    StartGuard();
    Frame(guard, 0.25f);
    EXPECT_EQ(monster->AIStateNow(), S::None_aiState) << "a resting player stirs no guard";
    EXPECT_TRUE(monster->CanSee(vyk::String::FromText("box")));
    monster->TreatPlayerAsHostile(true);
    // The mask has one bit for each sensed type; the box is type 0, which is bit 0 and gives 1.
    EXPECT_EQ(monster->HostileTypes(), 1u);
    // A hundredth of a second is enough: the player is reported anew at once and does not have to
    // wait for the next quarter-second look.
    Frame(guard, 0.01f);
    EXPECT_EQ(monster->AIStateNow(), S::Hunt_aiState);
    EXPECT_EQ(monster->AITarget(), box);
    EXPECT_EQ(monster->AIPriority(), 7.5f);
    monster->TreatPlayerAsHostile(false);
    EXPECT_EQ(monster->HostileTypes(), 0u);
}

// First the awareness question: a seen creature of type 3 gets an answer, the player gets none
// until the monster is alert. Then the two translation tables are checked entry by entry.
TEST_F(PerceivingMonsterTest, AwarenessIsAnsweredForSeenTypesAndTheTranslationsHoldTheirTables)
{
    StartGuard();
    Creature* other = MakeCreature("other", {0.0f, 80.0f, 0.0f});
    SensedCreatures::Register(other, 3);
    Frame(guard, 0.25f);
    QueryAwarenessMsg player;
    player.asker = box;
    EXPECT_FALSE(guard->HandleMsg(player)) << "the player's type is left alone";
    QueryAwarenessMsg seen;
    seen.asker = other;
    EXPECT_TRUE(guard->HandleMsg(seen));
    EXPECT_EQ(seen.awareness, 1);
    Record().alert = true;
    EXPECT_TRUE(guard->HandleMsg(player)) << "an alert monster answers at once";
    SensedCreatures::Unregister(other);

    // The index is the native state and the value the number scripts see, with -1 for states that
    // have none. States 16 to 19 share 10, so the translation cannot be turned back; 28 entries
    // yield the script numbers 0 to 15.
    const int32_t states[] = {0, 1, -1, 2, 3, -1, 4, -1, 5, 6, 7, -1, -1, -1, 8, 9,
                              10, 10, 10, 10, 11, 12, 13, -1, 14, 15, -1, -1};
    for (int32_t state = 0; state < 28; ++state)
        EXPECT_EQ(S::ScriptState(state), states[state]) << state;
    EXPECT_EQ(S::ScriptState(-1), -1);
    for (int32_t kind = -1; kind <= 5; ++kind)
        EXPECT_EQ(S::ScriptKind(kind), kind >= 0 && kind <= 3 ? kind : -1);
}

TEST_F(PerceivingMonsterTest, GetAnyoneNearTakesTheSeenAndDropsTheMonsterAndTheCentre)
{
    StartGuard();
    // The two stand 20 apart, box at 100 and the other at 120, so a radius of 50 around the box
    // takes in the other and one of 10 does not. The frame below gives the sensor the chance to
    // see it.
    Creature* other = MakeCreature("other", {120.0f, 0.0f, 0.0f});
    SensedCreatures::Register(other, 3);
    Frame(guard, 0.25f);
    vyk::ScriptWord word = 0;
    EXPECT_EQ(monster->GetAnyoneNear(Slot(word, box), 50.0f).value, other);
    EXPECT_TRUE(monster->IsAnyoneNear(Slot(word, box), 50.0f));
    EXPECT_FALSE(monster->IsAnyoneNear(Slot(word, box), 10.0f)) << "the centre itself does not count";
    EXPECT_FALSE(monster->IsAnyoneNear(Slot(word, nullptr), 500.0f));
    SensedCreatures::Unregister(other);
}

// The name is put together from letters picked by kind and two indexes, or from the class's own
// code in their place, and then the number in two digits, so 7 reads "07". The no-number flag
// drops the digits. Switched off or with an index out of range, the monster leaves the question
// unanswered.
TEST_F(SmonsterscriptTest, TheVoiceIsNamedFromItsLettersOrItsCodeAndANumberUnlessItIsOff)
{
    const struct {
        int32_t kind;
        int32_t first;
        int32_t second;
        const char* code;
        int32_t noNumber;
        int32_t off;
        const char* answer;
    } cases[] = {
        {1, 1, 0, nullptr, 0, 0, "vo/SCRSND/FSW07_sees"},
        {0, 3, 2, nullptr, 0, 0, "vo/SCRSND/AFH07_sees"},
        {7, 0, 1, nullptr, 1, 0, "vo/SCRSND/MKN_sees"},
        {1, 1, 0, "XYZW", 0, 0, "vo/SCRSND/XYZW07_sees"},
        {1, 1, 0, nullptr, 0, 1, nullptr},
        {1, 4, 0, nullptr, 0, 0, nullptr}, // a first index past its letters: voiceless
        {1, 0, 3, nullptr, 0, 0, nullptr},
        {8, 0, 0, nullptr, 0, 0, nullptr},
    };
    for (const auto& c : cases) {
        MonsterClassImage image;
        using namespace MonsterTuneLayout;
        image.Put(kMind + MindBlock::kKind, c.kind);
        image.Put(kMind + MindBlock::kVoiceFirst, c.first);
        image.Put(kMind + MindBlock::kVoiceSecond, c.second);
        image.Put(kMind + MindBlock::kVoiceNoNumber, c.noNumber);
        image.Put(kMind + MindBlock::kVoiceOff, c.off);
        if (c.code)
            image.PutText(kMind + MindBlock::kVoiceCode, c.code);
        StartMonster(image);
        // The voice name is built during Reset, so the number has to be in the record before the
        // second reset for 07 to appear in the answer.
        Record().voiceNumber = 7;
        monster->Reset();
        vyk::GetSoundNameMsg question(vyk::String::FromText("sees"));
        EXPECT_EQ(monster->HandleMsg(question), c.answer != nullptr) << c.kind << c.first << c.second;
        if (c.answer) {
            EXPECT_EQ(std::string(question.answer.CText()), c.answer);
        }
    }
    // Three of the cases have an index or kind out of range and each is reset twice, once at its
    // start and once above, which makes six. The voice that is switched off on purpose is not
    // reported.
    EXPECT_EQ(log.Count("lies outside its letters"), 6) << "each voiceless class told at each of its two resets";
    EXPECT_EQ(log.Count("of class 'guardclass"), 6);
}

TEST_F(SmonsterscriptTest, APhraseEndsTheMonstersPartOnlyWhenItNeitherSpeaksNorAnimates)
{
    StartMonster();
    Creature* talk = MakeCreature("talk");
    auto* object = Start<LeaveRecorder>(talk, nullptr);
    ConversationHandshakeMsg join;
    join.value = 0;
    join.creature = box;
    join.controlling = talk;
    guard->HandleMsg(join);
    ASSERT_EQ(monster->AIStateNow(), S::Conversation_aiState);
    // Sent straight to the script and not through the creature, so the result is the script's own
    // answer.
    const auto phrase = [&](int32_t kind) {
        PhraseHandshakeMsg msg;
        msg.kind = kind;
        return monster->HandleMsg(msg);
    };
    // The phrase messages overlap on purpose: the speaking ends while the animation runs on, so
    // the monster must stay in the conversation until the last of the two is over.
    EXPECT_TRUE(phrase(PhraseHandshakeMsg::kAnimatingStarts));
    EXPECT_TRUE(phrase(PhraseHandshakeMsg::kSpeakingStarts));
    EXPECT_TRUE(phrase(PhraseHandshakeMsg::kSpeakingEnds));
    EXPECT_TRUE(phrase(PhraseHandshakeMsg::kListeningStarts));
    EXPECT_TRUE(monster->Animating());
    EXPECT_EQ(object->left, 0) << "still animating";
    vyk::Behavior* talking = monster->AIBehavior();
    // With nothing left running the monster tells the conversation object that it leaves and swaps
    // its talking for a one-frame wait at the highest priority.
    EXPECT_TRUE(phrase(PhraseHandshakeMsg::kAnimatingEnds));
    EXPECT_EQ(object->left, 1);
    EXPECT_EQ(object->leaver, guard);
    ASSERT_NE(monster->AIBehavior(), nullptr);
    EXPECT_NE(monster->AIBehavior(), talking);
    EXPECT_EQ(monster->AIBehavior()->Name(), vyk::String::FromText("waitoneframe"));
    EXPECT_EQ(monster->AIPriority(), FLT_MAX);
    // The loop stops as soon as the state changes; the limit of five frames makes a monster that
    // stays put fail the check below and not hang the test.
    for (int32_t frame = 0; frame < 5 && monster->AIStateNow() == S::Conversation_aiState; ++frame)
        Frame(guard, 0.1f);
    EXPECT_NE(monster->AIStateNow(), S::Conversation_aiState) << "the frame waited, the monster moves on";
    EXPECT_TRUE(phrase(PhraseHandshakeMsg::kSpeakingEnds));
    EXPECT_EQ(object->left, 1) << "outside a conversation a phrase's end changes nothing";
}

TEST_F(SmonsterscriptTest, TheWaypointsOfferedAreThePositionThenEveryWaypointsMember)
{
    StartMonster();
    guard->SetPosition({9.0f, 8.0f, 0.0f});
    vyk::GetWaypointsMsg ask;
    EXPECT_TRUE(guard->HandleMsg(ask));
    // One point for the guard's position and two from the script's route member. That order puts
    // 3, the height of the first route point, at index 1 and 5 at index 2.
    ASSERT_EQ(ask.count, 3);
    EXPECT_EQ(ask.points[0].x, 9.0f);
    EXPECT_EQ(ask.points[1].z, 3.0f);
    EXPECT_EQ(ask.points[2].y, 5.0f);
    // The second question still gets the old 9: the points are collected at the first question and
    // kept, so a later move does not show in them.
    guard->SetPosition({1.0f, 1.0f, 0.0f});
    vyk::GetWaypointsMsg again;
    guard->HandleMsg(again);
    EXPECT_EQ(again.points[0].x, 9.0f) << "gathered once";
}

TEST_F(SmonsterscriptTest, LookUpsFindCreaturesByLowerCaseNameAndTellWhatTheyMiss)
{
    StartMonster();
    // The search ignores the case the script wrote, but the message for a miss repeats the name as
    // it was given.
    EXPECT_EQ(monster->CreatureByName(vyk::String::FromText("BoX")).value, box);
    EXPECT_EQ(monster->CreatureByName(vyk::String::FromText("Nobody")).value, nullptr);
    EXPECT_EQ(log.Count("CreatureByName: Script 'guard' could not find creature named 'Nobody'"), 1);
    EXPECT_EQ(monster->CreatureByName(vyk::String()).value, nullptr);
    EXPECT_EQ(log.Count("CreatureByName: Script 'guard' could not find creature with no name"), 1);
    EXPECT_LE(monster->GetCheckpointLevelOrder(vyk::String::FromText("nolevel"), vyk::String::FromText("none")), 0.0f);
    EXPECT_EQ(log.Count("GetCheckpointLevelOrder(nolevel,none) did not find level-ordered checkpoint."), 1);

    vyk::ScriptWord word = 0;
    monster->LookAt(Slot(word, nullptr), 2.0f);
    EXPECT_NE(Record().lookMode, ActorStateData::kLookAtTarget) << "nobody to look at";
    // A time of 0 means no limit, which the timer holds as the largest float; a null creature
    // above leaves the look mode as it was.
    monster->LookAt(Slot(word, box), 0.0f);
    EXPECT_EQ(Record().lookMode, ActorStateData::kLookAtTarget);
    EXPECT_EQ(Record().lookTimer, FLT_MAX) << "without a time it looks until told otherwise";
}

TEST_F(SmonsterscriptTest, OnlyADeadMonsterIsResurrectedAndItsScriptBeginsAgain)
{
    StartMonster();
    ResurrectCreatureMsg early;
    // The message counts as handled even though the monster is alive; the refusal shows in the
    // log.
    EXPECT_TRUE(guard->HandleMsg(early));
    EXPECT_EQ(log.Count("monster 'guard' can't be resurrected because it's not dead."), 1);
    // Given a value other than its default before the death, so that the 0 read afterwards shows
    // the data were made anew and not just left alone.
    SetScriptMember(*monster, "signals", int32_t(5));
    monster->Kill(vyk::String::FromText("fall"));
    ASSERT_EQ(monster->AIStateNow(), S::Death_aiState);
    ResurrectCreatureMsg back;
    EXPECT_TRUE(guard->HandleMsg(back));
    EXPECT_EQ(monster->AIStateNow(), S::None_aiState);
    EXPECT_EQ(monster->AIPriority(), 0.0f);
    EXPECT_NE(monster->MonsterState(), nullptr);
    EXPECT_EQ(Member("signals"), 0) << "the script's data were made anew";
    EXPECT_FALSE(monster->IsRunning());
}

} // namespace monsterscripttest

// A texture frame asked for is kept; one left to chance is floor(r * count) of the game's roll, drawn
// again while excluded, and nothing is drawn when every frame is excluded or there are none.
TEST(MonsterTextureFrameTest, TheFrameIsTheRequestOrDrawnOutsideTheExcluded)
{
    // A requested frame is kept even past the count, as 5 of 4 is. A roll of 16384 is half the
    // range and gives frame 2 of 4, while the highest roll still stays below the count and gives
    // 3. With frame 11 of 12 excluded, two highest rolls are thrown away and 30000 gives 10.
    const struct {
        int32_t frame;
        int32_t count;
        std::initializer_list<int32_t> excluded;
        std::initializer_list<int32_t> rolls;
        int32_t chosen;
    } cases[] = {
        {2, 4, {}, {}, 2},
        {5, 4, {}, {}, 5},
        {-1, 0, {}, {}, -1},
        {-1, 4, {}, {0}, 0},
        {-1, 4, {}, {16384}, 2},
        {-1, 4, {}, {GameRand::kMax}, 3},
        {-1, 12, {11}, {GameRand::kMax, 0}, 0},
        {-1, 12, {11}, {GameRand::kMax, GameRand::kMax, 30000}, 10},
        {-1, 1, {0}, {}, -1},
    };
    for (const auto& c : cases) {
        // The rolls are laid out beforehand, so the result is fixed and the number of draws can be
        // checked by what is left over.
        GameRand::Script(c.rolls);
        EXPECT_EQ(Smonsterscript::PickTextureFrame(c.frame, c.count, c.excluded), c.chosen)
            << c.frame << " of " << c.count;
        EXPECT_EQ(GameRand::ScriptLeft(), 0) << "every roll is used, no more: " << c.frame << " of " << c.count;
    }
    // Clears the scripted rolls so that none carry over into whatever uses the generator next.
    GameRand::Script({});
}
