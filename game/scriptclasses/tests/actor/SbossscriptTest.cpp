/*
 * Runs a small script on a real boss class with its real top level and checks the natives, the
 * messages and the frame step from outside. The script counts or stores what its events tell it,
 * and the tests read those members back by name, next to the top level's state record, the
 * captured warnings and the log of recorded behaviours. Each test starts its own boss through
 * StartLord, after SetUp has compiled the package. Many effects appear only in the frame after the
 * call, so tests step Frame between cause and check. Members are looked up by lower-case names,
 * whatever the spelling in the script.
 */
#include "game/scriptclasses/actor/Sbossscript.h"

#include "game/ai/sense/CreatureSensor.h"
#include "game/ai/toplevel/TopLevelBossBehavior.h"
#include "game/scriptclasses/tests/actor/ActorScriptFixture.h"
#include "vykScene/bone/BoneOrientHandle.h"
#include "vykScene/utility/UtilityBehaviors.h"

#include <cfloat>
#include <limits>
#include <string>

namespace actortest {
namespace {

using S = Sbossscript;

// A boss script that counts what its events tell and answers dark gifts as told.
const char* const kLordPackage = R"(
script Lord : BossScript
{
    data int deaths;
    data int contacts;
    data int hitWord;
    data bool heavy;
    data int gift;
    data bool giftAnswer;
    data int signals;
    data int seen;
    data int left;
    data int distances;
    data Waypoints route = "$1 2 3;4 5 6";
    sequence start()
    {
        PlayAnimation("idle", 0);
    }
    function void ondeath()
    {
        set deaths = deaths + 1;
    }
    function void oncontact(Creature attacker, int hit, bool isHeavy)
    {
        set contacts = contacts + 1;
        set hitWord = hit;
        set heavy = isHeavy;
    }
    function void ondarkgiftaction(Creature c, int g)
    {
        set gift = g;
        set giftActionAnswer = giftAnswer;
    }
    function void ondarkgifttrigger(Creature c, int g)
    {
        set gift = g;
        set giftTriggerAnswer = giftAnswer;
    }
    function void onbehaviorsignal(int value)
    {
        set signals = signals * 10 + value + 1;
    }
    function void oncreatureinsight(string name, float distance)
    {
        set seen = seen + 1;
    }
    function void oncreatureleftsight(string name, float distance)
    {
        set left = left + 1;
    }
    function void onplayerdistance(float distance)
    {
        set distances = distances + 1;
    }
}
)";

// The boss class of the ranged fixture, with the voice "LRD", the light death and the head bone 16 held
// within 30 degrees each way.
aitest::BossClassImage LordImage()
{
    // The image begins with the fixture's defaults, and each Put overwrites one field at its
    // offset, so a test can take this image and change a single word.
    aitest::BossClassImage image;
    image.PutText(BossRecord::kVoicePrefix, "LRD");
    image.Put(BossRecord::kDeathLite, int32_t(1));
    image.Put(BossRecord::kHeadTable, int32_t(16));
    image.Put(BossRecord::kHeadTable + 4, 1.0f);
    // The head entry holds the bone at 0 and a float at 4, then three lower limits at 8, 12 and 16
    // and three upper limits at 20, 24 and 28. The loop writes one pair of limits for each axis.
    for (int32_t axis = 0; axis < 3; ++axis) {
        image.Put(BossRecord::kHeadTable + 8 + 4 * axis, -30.0f);
        image.Put(BossRecord::kHeadTable + 20 + 4 * axis, 30.0f);
    }
    return image;
}

class SbossscriptTest : public ActorScriptFixture {
protected:
    void SetUp() override { Compile(kLordPackage); }
    S* StartLord(const aitest::BossClassImage& image = LordImage())
    {
        // A test may call this twice, with another image the second time. The three pointers then
        // follow the newest boss, while the fixture keeps the earlier one until the end.
        lord = StartScripted("lord", image.MakeClass(), "toplevelboss", "test/lord");
        top = dynamic_cast<TopLevelBossBehavior*>(lord->TopBehavior());
        boss = dynamic_cast<S*>(lord->Script());
        // An ASSERT cannot be used in a function that returns a value, so a failed cast is
        // reported here and the null is returned.
        EXPECT_NE(boss, nullptr);
        return boss;
    }
    BossStateData& Record() { return top->BossState(); }
    int32_t Member(const char* name) const { return ScriptMember<int32_t>(*boss, name); }
    void SetMember(const char* name, bool value)
    {
        // The name is turned into a key of the manager's name table, and the key into an offset in
        // this script's data. A negative key means the name was never compiled. One byte is
        // written, so this suits bool members only.
        const int32_t key = scripts->Names().Find(name, uint32_t(std::strlen(name)));
        uint32_t offset = 0;
        ASSERT_TRUE(key >= 0 && boss->FindDataOffset(uint16_t(key), offset)) << name;
        boss->Data()[offset] = value ? 1 : 0;
    }
    // Messages enter through the creature and not through the boss script, so a running behaviour
    // gets its turn as in the game.
    bool Handle(vyk::Msg& msg) { return lord->HandleMsg(msg); }

    Creature* lord = nullptr;
    TopLevelBossBehavior* top = nullptr;
    S* boss = nullptr;
};

TEST_F(SbossscriptTest, TheEngineReadsTheDeclaredMembersAtTheirPlaces)
{
    StartLord();
    // Native code reaches these members by fixed offset, so the compiled layout has to agree with
    // it. Inserting or reordering members in the boss declaration could shift a place and would
    // fail here, for instance when "attackable" is no longer at 24.
    const struct {
        const char* name;
        uint32_t place;
    } cases[] = {{"gifttriggeranswer", 1}, {"giftactionanswer", 2}, {"conversationidle", 8},
                 {"captionedname", 16},     {"attackable", 24},       {"superjumptargetable", 25}};
    for (const auto& c : cases) {
        const int32_t key = scripts->Names().Find(c.name, uint32_t(std::strlen(c.name)));
        uint32_t offset = 0;
        ASSERT_TRUE(key >= 0 && boss->FindDataOffset(uint16_t(key), offset)) << c.name;
        EXPECT_EQ(offset, c.place) << c.name;
    }
}

TEST_F(SbossscriptTest, StartSetsTheBossUpOnItsCreature)
{
    StartLord();
    ASSERT_NE(boss->Sensor(), nullptr);
    EXPECT_EQ(boss->Sensor()->Range(), 5000.0f);
    EXPECT_EQ(boss->Sensor()->Period(), 0.1f);
    // The modes are compared as a whole, so an extra mode fails the test just as a missing one
    // does.
    EXPECT_EQ(boss->Sensor()->Modes(), CreatureSensor::kBands | CreatureSensor::kSight);
    // The three letters of the class become a full prefix: "LRD" gives "vo/SCRSND/LRD_", and a
    // query for "pain" below answers with the prefix and the name joined.
    EXPECT_EQ(boss->VoicePrefix(), vyk::String::FromText("vo/SCRSND/LRD_"));
    ASSERT_NE(Record().lookHandle, nullptr);
    EXPECT_EQ(Record().lookHandle->GetBlendTime(), 0.25f);
    EXPECT_NE(Record().walker, nullptr);
    EXPECT_TRUE(Record().restoreAnimVars);
    // Looking the boss up gives its own creature type, which shows that starting also made it
    // something other creatures can sense.
    EXPECT_EQ(SensedCreatures::KindOf(lord), Record().creatureType);
    EXPECT_EQ(LastLogged(), "actorplayanim idle 0") << "the script has started";

    vyk::GetSoundNameMsg name(vyk::String::FromText("pain"));
    EXPECT_TRUE(Handle(name));
    EXPECT_EQ(name.answer, vyk::String::FromText("vo/SCRSND/LRD_pain"));
}

TEST_F(SbossscriptTest, AClassWithoutAVoiceOrHeadTableGetsNeither)
{
    aitest::BossClassImage image;
    // A prefix word that points outside the class data names nothing.
    image.Put(BossRecord::kVoicePrefix, int32_t(1 << 20));
    StartLord(image);
    EXPECT_TRUE(boss->VoicePrefix().IsEmpty());
    EXPECT_EQ(boss->PreloadedVoices(), 0);
    EXPECT_EQ(Record().lookHandle, nullptr);
    // The handler's return value is left unchecked; what counts is that no answer is made up when
    // there is no prefix.
    vyk::GetSoundNameMsg name(vyk::String::FromText("pain"));
    Handle(name);
    EXPECT_TRUE(name.answer.IsEmpty());
}

TEST_F(SbossscriptTest, AScriptOnACreatureWithoutTheBossTopLevelIsRemoved)
{
    // Null for the top level gives a creature that has the script but nothing for it to work with.
    lord = StartScripted("stray", nullptr, nullptr, "test/lord");
    EXPECT_EQ(log.Count("Creature 'stray' running bossscript must also be running toplevelboss behavior."), 1);
    EXPECT_TRUE(tick->DeletionQueue().Contains(lord));
    EXPECT_TRUE(Log().empty()) << "its script never starts";
    // The creature is only queued for deletion, and the fixture will demolish it in its
    // destructor. Emptying the queue leaves it with that one owner.
    tick->DeletionQueue().Clear();
}

TEST_F(SbossscriptTest, SetHealthClampsWarnsAboveTheMaximumAndKillsAtZero)
{
    StartLord();
    // The maximum is 120. A value above it is warned about but kept, so 500 stays 500, while -5 is
    // raised to 0 and kills just as 0 does.
    const struct {
        float given;
        float health;
        bool dead;
        int32_t warnings;
    } cases[] = {{50.0f, 50.0f, false, 0}, {500.0f, 500.0f, false, 1}, {-5.0f, 0.0f, true, 0}, {0.0f, 0.0f, true, 0}};
    for (const auto& c : cases) {
        // The dead flag and the captured lines carry over from one case to the next, so both are
        // reset to judge each case alone.
        Record().dead = false;
        log.lines.clear();
        boss->SetHealth(c.given);
        EXPECT_EQ(boss->GetHealth(), c.health) << c.given;
        EXPECT_EQ(Record().dead, c.dead) << c.given;
        EXPECT_EQ(log.Count("'lord' setting hitpoints to 500.0, which is greater than max hit points 120.0"),
                  c.warnings)
            << c.given;
    }
}

TEST_F(SbossscriptTest, TheDeathReactionStartsOnceAtTheNextFrame)
{
    StartLord();
    boss->SetHealth(0.0f);
    // SetHealth only marks the boss as dead; the script hears of it in the next frame. The second
    // frame below shows that the event and the reaction are not repeated.
    EXPECT_EQ(Member("deaths"), 0);
    Frame(lord, 0.05f);
    Frame(lord, 0.05f);
    EXPECT_EQ(Member("deaths"), 1);
    EXPECT_EQ(std::count(Log().begin(), Log().end(), "death_lite unknown_death"), 1);
    EXPECT_EQ(boss->ReactionKind(), S::kDeathReaction);

    // Without the light death nothing runs and the script goes on.
    Log().clear();
    // This is the same class with one word changed, started as a second boss. Its script has its
    // own counter, so one death is expected again and not two.
    aitest::BossClassImage quiet = LordImage();
    quiet.Put(BossRecord::kDeathLite, int32_t(0));
    StartLord(quiet);
    boss->SetHealth(0.0f);
    Frame(lord, 0.05f);
    EXPECT_EQ(Member("deaths"), 1);
    EXPECT_EQ(boss->AIBehavior(), nullptr);
    // The whole log is compared, so a death_lite line would fail the test.
    EXPECT_EQ(Log(), (std::vector<std::string>{"actorplayanim idle 0", "actorplayanim suspended"}));
}

TEST_F(SbossscriptTest, LookAtWithoutATimeLooksForEverAndTheLookNativesSetTheMode)
{
    StartLord();
    Creature* box = MakeCreature("box", {100.0f, 0.0f, 0.0f});
    vyk::ScriptWord word = 0;
    boss->LookAt(Slot(word, box), 0.0f);
    // A time of 0 is turned into the largest float, which no count of frames uses up, whereas the
    // 2 seconds given below are stored as they are.
    EXPECT_EQ(Record().lookTimer, FLT_MAX);
    EXPECT_EQ(Record().lookMode, ActorStateData::kLookAtTarget);
    EXPECT_EQ(boss->LookTarget(), box);
    boss->LookAt(Slot(word, box), 2.0f);
    EXPECT_EQ(Record().lookTimer, 2.0f);
    boss->LookAtNearest();
    EXPECT_EQ(Record().lookMode, ActorStateData::kLookNearest);
    boss->StopLooking();
    EXPECT_EQ(Record().lookMode, ActorStateData::kLookNone);
    boss->SetLookEnabled(false);
    // Disabling the look raises a lock instead of changing the mode.
    EXPECT_EQ(Record().lookLock, 1);
}

TEST_F(SbossscriptTest, TheFightNativesFindTheirTargetAndCheckTheRangedWord)
{
    StartLord();
    Creature* box = MakeCreature("box", {100.0f, 0.0f, 0.0f});
    // The natives search by name, so the box is added to the live creatures before they are asked
    // for it.
    tick->AddLiveCreature(box);
    EXPECT_TRUE(Stopped(boss->AttackTarget(nullptr, vyk::String::FromText("box"))));
    // The line reads as target "box", flag 0 and a tune handed along.
    EXPECT_EQ(LastLogged(), "hunt box 0 tuned");
    EXPECT_TRUE(Stopped(boss->RangeAttackTarget(nullptr, vyk::String::FromText("box"))));
    EXPECT_EQ(LastLogged(), "range_hunt_lite box");
    // An unknown name starts nothing and leaves one warning, so a script calling this gets null
    // back and no hunt.
    EXPECT_EQ(boss->AttackTarget(nullptr, vyk::String::FromText("nobody")), nullptr);
    EXPECT_EQ(log.Count("'lord' : attack target 'nobody' not found"), 1);
    EXPECT_EQ(boss->AttackTarget(nullptr, vyk::String()), nullptr);

    aitest::BossClassImage melee = LordImage();
    // The word lies inside the combat tune, which is itself embedded in the class record, so the
    // two offsets are added. With 0 there the boss has no ranged attack.
    melee.Put(BossRecord::kCombat + MeleeCombatTune::kRangedAttack, int32_t(0));
    StartLord(melee);
    EXPECT_EQ(boss->RangeAttackTarget(nullptr, vyk::String::FromText("box")), nullptr);
    EXPECT_EQ(log.Count("BossScript::RangeAttackTarget: 'lord' is not a range fighter."), 1)
        << "told even though the target exists";
}

TEST_F(SbossscriptTest, TeleportTakesOneOrTwoPointsAndANewWalker)
{
    StartLord();
    vyk::Vec3 points[3] = {{50.0f, 0.0f, 0.0f}, {50.0f, 100.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    WaypointList three{3, points};
    vyk::ScriptWord word = 0;
    // Teleporting needs no time, so the native gives back null on success too. Only the position
    // shows whether it acted.
    EXPECT_EQ(boss->Teleport(nullptr, Slot(word, &three)), nullptr);
    EXPECT_EQ(lord->Position().x, 0.0f) << "three points do nothing";
    const Polywalker* before = Record().walker.get();
    WaypointList two{2, points};
    EXPECT_EQ(boss->Teleport(nullptr, Slot(word, &two)), nullptr);
    EXPECT_EQ(lord->Position().x, 50.0f);
    // The second point sets the facing: from (50, 0) to (50, 100) the direction is straight along
    // y, a quarter turn or about 1.5707964 radians.
    EXPECT_NEAR(lord->Rotation().z, 1.5707964f, 1e-5f);
    EXPECT_NE(Record().walker.get(), before);
}

// A point that is not finite would put the boss, its walker's goal or a probe outside the world: every
// native that places, sends or turns it refuses the point, naming the boss, the native and the script.
TEST_F(SbossscriptTest, PointsThatAreNotFiniteAreRefusedByTheNativesThatPlaceOrSendTheBoss)
{
    StartLord();
    const vyk::String walk = vyk::String::FromText("walk");
    constexpr float kInf = std::numeric_limits<float>::infinity();
    // The cases put positive infinity in x, negative infinity in y and a NaN in z, so a check that
    // skips an axis or a kind of value is caught.
    const vyk::Vec3 bad[] = {{kInf, 0, 0}, {0, -kInf, 0}, {0, 0, std::numeric_limits<float>::quiet_NaN()}};
    for (const vyk::Vec3& point : bad) {
        // The first point of the list is fine and the second is not, so a native that looks at the
        // first point alone does not pass.
        vyk::Vec3 points[2] = {{10, 0, 0}, point};
        vyk::Vec3 single = point;
        WaypointList list{2, points};
        vyk::ScriptWord word = 0;
        vyk::ScriptWord other = 0;
        vyk::Vec3 fine{10, 0, 0};
        // The calls run in the order written, as entries of a braced list do, so they can share
        // one word that is refilled for each. PathExists takes two slots in a single call and
        // therefore needs the second word.
        const struct {
            const char* native;
            bool started;
        } calls[] = {
            {"Teleport", Stopped(boss->Teleport(nullptr, Slot(word, &list)))},
            {"WalkWaypoints", Stopped(boss->WalkWaypoints(nullptr, Slot(word, &list), walk))},
            {"WalkWaypointsLite", Stopped(boss->WalkWaypointsLite(nullptr, Slot(word, &list), walk))},
            {"GotoPosition", Stopped(boss->GotoPosition(nullptr, Slot(word, &single), walk))},
            {"JumpToWaypoint", Stopped(boss->JumpToWaypoint(nullptr, Slot(word, &list), 45.0f, walk, walk, false, 0))},
            {"JumpToPosition",
             Stopped(boss->JumpToPosition(nullptr, Slot(word, &single), 45.0f, walk, walk, 0, false, 0))},
            {"TurnToward", Stopped(boss->TurnToward(nullptr, Slot(word, &single), 0.0f))},
            {"PathExists", boss->PathExists(Slot(word, &fine), Slot(other, &single))},
        };
        for (const auto& call : calls) {
            EXPECT_FALSE(call.started) << call.native;
            // For Teleport the null result proves nothing, since it returns null on success as
            // well; the logged refusal and the unmoved boss are the real check. The text " of the
            // script" right after the name keeps WalkWaypoints from matching the line of
            // WalkWaypointsLite.
            EXPECT_EQ(log.Count((std::string("lord : ") + call.native + " of the script 'Lord' refused the point").c_str()),
                      1)
                << call.native;
        }
        EXPECT_EQ(lord->Position(), vyk::Vec3()) << "the boss stays where it stood";
        // Emptied so that the next bad point can again expect exactly one line from each native.
        log.lines.clear();
    }
}

TEST_F(SbossscriptTest, PathExistsIsFalseWithoutAPlanner)
{
    StartLord();
    vyk::Vec3 from{0.0f, 0.0f, 0.0f};
    vyk::Vec3 to{100.0f, 0.0f, 0.0f};
    vyk::ScriptWord a = 0;
    vyk::ScriptWord b = 0;
    EXPECT_FALSE(boss->PathExists(Slot(a, &from), Slot(b, &to)));
    // The cast picks the overload of Slot, as a bare nullptr would fit all three. A missing end
    // point answers false like a missing planner.
    EXPECT_FALSE(boss->PathExists(Slot(a, &from), Slot(b, static_cast<vyk::Vec3*>(nullptr))));
}

TEST_F(SbossscriptTest, DarkGiftsReachTheScriptMappedAndItsAnswerComesBack)
{
    StartLord();
    // The left number is the engine's and the right one is what the script sees: 1 arrives as 6
    // and 3 as 4. Numbers outside 0 to 6 arrive as 255, and the script is still asked.
    const struct {
        int32_t number;
        int32_t gift;
    } cases[] = {{0, 0}, {1, 6}, {2, 2}, {3, 4}, {4, 3}, {5, 1}, {6, 5}, {7, 255}, {-1, 255}};
    for (const auto& c : cases) {
        for (bool action : {true, false}) {
            for (bool answer : {true, false}) {
                // The answer makes the whole round: the script's event copies this member to the
                // action or the trigger answer, and the boss passes that back in the message. Both
                // values are tried, so a constant answer fails.
                SetMember("giftanswer", answer);
                bool told = !answer;
                if (action) {
                    DarkGiftActionMsg msg;
                    msg.gift = c.number;
                    EXPECT_TRUE(Handle(msg));
                    told = msg.answer;
                } else {
                    DarkGiftTriggerMsg msg;
                    msg.gift = c.number;
                    EXPECT_TRUE(Handle(msg));
                    told = msg.answer;
                }
                EXPECT_EQ(Member("gift"), c.gift) << c.number;
                EXPECT_EQ(told, answer) << c.number << action;
            }
        }
    }
    // Number 7 is sent for two kinds of message with two answers each, which makes 4 warnings.
    // Those for -1 carry their own number and are not counted here.
    EXPECT_EQ(log.Count("'lord': got illegal dark gift number '7'"), 4);
}

TEST_F(SbossscriptTest, TheHookAnswersItsQueriesFromTheScriptsMembers)
{
    StartLord();
    // Only one of the two members is set, so the differing answers below show that each query
    // reads its own.
    SetMember("attackable", true);
    IsAttackableMsg attackable;
    IsSuperjumpTargetableMsg jumpable;
    EXPECT_TRUE(Handle(attackable));
    EXPECT_TRUE(Handle(jumpable));
    EXPECT_TRUE(attackable.attackable);
    EXPECT_FALSE(jumpable.answer);
    CreatureStateMsg state;
    EXPECT_TRUE(Handle(state));
    EXPECT_EQ(state.state, 0);

    vyk::GetWaypointsMsg waypoints;
    EXPECT_TRUE(Handle(waypoints));
    // The route has two points, yet three come back. The boss's own position is put in front, so
    // index 2 is the second route point, (4, 5, 6).
    ASSERT_EQ(waypoints.count, 3);
    EXPECT_EQ(waypoints.points[2].x, 4.0f);
    // After the move a freshly built list would begin with x = 9; the 0 expected below is the
    // position from the first query.
    lord->SetPosition({9.0f, 0.0f, 0.0f});
    vyk::GetWaypointsMsg again;
    Handle(again);
    EXPECT_EQ(again.points[0].x, 0.0f) << "the cache is built once";
}

TEST_F(SbossscriptTest, ReactionsSuspendTheScriptUntilTheyFinish)
{
    StartLord();
    Creature* box = MakeCreature("box", {100.0f, 0.0f, 0.0f});
    Log().clear();
    GrabStartingMsg grab;
    grab.grabber = box;
    EXPECT_TRUE(Handle(grab));
    EXPECT_EQ(grab.returnPos.x, lord->Position().x);
    // The order matters: the script's running command is suspended before the reaction starts.
    EXPECT_EQ(Log(), (std::vector<std::string>{"actorplayanim suspended", "grabbed box"}));
    EXPECT_EQ(boss->ReactionKind(), S::kGrabReaction);

    // A second reaction replaces the first without another suspension.
    ReactionMsg rupture;
    // Kind 6 starts "ruptured" and kind 7 below the jump attack reaction. Kind 3 is not one the
    // boss reacts to, so its message comes back with accepted still false.
    rupture.kind = 6;
    rupture.source = box;
    EXPECT_TRUE(Handle(rupture));
    EXPECT_TRUE(rupture.accepted);
    EXPECT_EQ(LastLogged(), "ruptured");
    ReactionMsg jump;
    jump.kind = 7;
    jump.source = box;
    Handle(jump);
    EXPECT_EQ(LastLogged(), "jumpattack_gethit box");
    EXPECT_EQ(boss->ReactionCreature(), box);
    EXPECT_EQ(std::count(Log().begin(), Log().end(), "actorplayanim suspended"), 1);
    ReactionMsg other;
    other.kind = 3;
    Handle(other);
    EXPECT_FALSE(other.accepted);

    // Finishing the behaviour does not bring the script back by itself. The boss notices it in the
    // next frame, clears the reaction and resumes the command.
    boss->AIBehavior()->Finish();
    Frame(lord, 0.05f);
    EXPECT_EQ(boss->ReactionKind(), S::kReactionDone);
    EXPECT_EQ(boss->AIBehavior(), nullptr);
    EXPECT_EQ(LastLogged(), "actorplayanim resumed");
}

TEST_F(SbossscriptTest, HitsAreTakenOnceAtATimeAndRefusedWhenDead)
{
    StartLord();
    Creature* box = MakeCreature("box", {100.0f, 0.0f, 0.0f});
    // No real attack comes before the blow, so its strength is written by hand. The script is
    // expected to hear of a heavy attack further down because of it.
    Record().lastAttack.strength = 3;
    GetHitMsg hit;
    hit.attacker = box;
    EXPECT_TRUE(Handle(hit));
    EXPECT_EQ(hit.result, 2);
    EXPECT_EQ(boss->ReactionKind(), S::kHitReaction);
    EXPECT_EQ(boss->LastHitAttacker(), box);
    const auto hitLines = std::vector<std::string>{"gethit box tuned", "gethit took the hit of box"};
    // The search wants the two lines directly after one another: the blow starts the reaction, and
    // the same message is then handed to it.
    EXPECT_TRUE(std::search(Log().begin(), Log().end(), hitLines.begin(), hitLines.end()) != Log().end());

    // While it runs the reaction takes the next blow; the boss does not react again.
    Log().clear();
    GetHitMsg second;
    second.attacker = box;
    Handle(second);
    EXPECT_EQ(Log(), (std::vector<std::string>{"gethit took the hit of box"}));
    boss->AIBehavior()->Finish();
    Frame(lord, 0.05f);

    // A blow's contact tells the script the hit's word and whether the attack was heavy.
    ContactDoneMsg contact;
    // The contact message is answered with false, so it stays open to others, and the script hears
    // of it only after the following frame.
    EXPECT_FALSE(Handle(contact));
    Frame(lord, 0.05f);
    EXPECT_EQ(Member("contacts"), 1);
    EXPECT_EQ(Member("hitword"), 2);
    EXPECT_EQ(ScriptMember<uint8_t>(*boss, "heavy"), 1);

    Record().dead = true;
    GetHitMsg late;
    // Set to 5 beforehand, so the 0 expected below must have been written by the dead boss and is
    // not just the starting value.
    late.result = 5;
    EXPECT_TRUE(Handle(late));
    EXPECT_EQ(late.result, 0);
}

TEST_F(SbossscriptTest, OnlyAThrowingFallReactsAndAttackNoticesGoToThePlayer)
{
    StartLord();
    PlayerDouble* double_ = MakePlayer();
    FallMsg drop;
    // A fall of mode 2 is answered but starts nothing, while mode 1 below counts as a throw and
    // starts "TKed".
    drop.fallMode = 2;
    EXPECT_TRUE(Handle(drop));
    EXPECT_EQ(boss->AIBehavior(), nullptr);
    FallMsg thrown;
    thrown.fallMode = 1;
    EXPECT_TRUE(Handle(thrown));
    EXPECT_EQ(LastLogged(), "TKed");
    EXPECT_EQ(boss->ReactionKind(), S::kThrowReaction);

    NotifyEnemyOfAttackMsg notice;
    notice.attack.attacker = lord;
    EXPECT_TRUE(Handle(notice));
    // The pair is attacker, then weapon. The notice named the boss as attacker, and the player is
    // expected to get him in the weapon's place, with no attacker.
    EXPECT_EQ(double_->notices, (std::vector<std::pair<std::string, std::string>>{{"-", "lord"}}));
}

TEST_F(SbossscriptTest, TheStepRaisesSignalsInOrderAndThePlayersDistanceWithinItsHeight)
{
    StartLord();
    boss->PushSignal(0);
    boss->PushSignal(1);
    Frame(lord, 0.05f);
    // The script multiplies by ten and adds the value plus one, so signals 0 and 1 give 1 and then
    // 12. The opposite order would give 21, and a lost signal a single digit.
    EXPECT_EQ(Member("signals"), 12);

    MakePlayer({200.0f, 0.0f, 0.0f});
    SensedCreatures::Register(player, 0);
    // The sensor looks every 0.1 seconds, so steps of 0.2 each leave time for a look. The player
    // stands 200 away, well inside the range of 5000, and coming into sight is told once, not in
    // each frame.
    Frame(lord, 0.2f);
    Frame(lord, 0.2f);
    EXPECT_EQ(Member("seen"), 1);
    EXPECT_GT(Member("distances"), 0);
    const int32_t near = Member("distances");
    // The player is lifted to 500, just past the limit of 480, and the count taken before must not
    // grow.
    player->SetPosition({200.0f, 0.0f, 500.0f});
    Frame(lord, 0.2f);
    Frame(lord, 0.2f);
    EXPECT_EQ(Member("distances"), near) << "not raised more than 480 above";
    // The test registered the player itself, so it also takes him off before the fixture ends.
    SensedCreatures::Unregister(player);
}

TEST_F(SbossscriptTest, TheBossJoinsOneConversationAndWaitsAFrameAfterLeavingIt)
{
    StartLord();
    Creature* talk = MakeCreature("talk");
    auto* conversation = Start<Conversation>(talk, nullptr);
    Creature* box = MakeCreature("box", {100.0f, 0.0f, 0.0f});
    // Emptied after the start, so the check below can show that joining leaves the idle command
    // running, unlike the reactions that suspend it.
    Log().clear();
    ConversationHandshakeMsg join;
    join.value = 0;
    join.creature = box;
    join.controlling = talk;
    EXPECT_TRUE(Handle(join));
    ASSERT_NE(boss->AIBehavior(), nullptr);
    EXPECT_EQ(boss->AIBehavior()->Kind(), behaviors->FindName("inconversation_lite"));
    EXPECT_EQ(boss->ReactionKind(), S::kConversationReaction);
    EXPECT_TRUE(Log().empty()) << "no suspension";

    ConversationHandshakeMsg again = join;
    // The value tells the two invitations apart: 0 led to a conversation, and 1 asks for a
    // cinematic. While the conversation's behaviour runs, the second is turned away with a
    // warning.
    again.value = 1;
    Handle(again);
    EXPECT_EQ(log.Count("Boss 'lord' : trying to spawn another ai behavior"), 1);

    // Speaking and animating are tracked separately, and the boss leaves only once both have
    // ended. Speech ends first here, so the conversation must not yet have lost him.
    PhraseHandshakeMsg speak;
    speak.kind = PhraseHandshakeMsg::kSpeakingStarts;
    Handle(speak);
    PhraseHandshakeMsg animate;
    animate.kind = PhraseHandshakeMsg::kAnimatingStarts;
    Handle(animate);
    PhraseHandshakeMsg spoken;
    spoken.kind = PhraseHandshakeMsg::kSpeakingEnds;
    Handle(spoken);
    EXPECT_TRUE(conversation->leavers.empty()) << "still animating";
    PhraseHandshakeMsg animated;
    animated.kind = PhraseHandshakeMsg::kAnimatingEnds;
    Handle(animated);
    EXPECT_EQ(conversation->leavers, (std::vector<std::string>{"lord"}));
    ASSERT_NE(boss->AIBehavior(), nullptr);
    EXPECT_EQ(boss->AIBehavior()->Kind(), vyk::CreateWaitOneFrameBehavior);

    // The wait lets a cinematic take the boss in the same frame.
    Handle(again);
    // The message refused earlier is accepted now, because the one-frame wait does not count as a
    // behaviour that blocks a new one.
    EXPECT_EQ(boss->ReactionKind(), S::kCinematicReaction);
}

} // namespace
} // namespace actortest
