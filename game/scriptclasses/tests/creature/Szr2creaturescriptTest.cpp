/*
 * Checks the natives and events of a creature script, plus blockers, camera paths and droppers,
 * mostly by calling the C++ methods directly and comparing their effects. The fixture registers
 * the shipped classes, compiles a small script package and makes the creature warden, whose script
 * the tests call. Effects are observed in three ways: text lines kept by a recording player, lines
 * in the log, and variables that the script's event bodies set. The player exists only in tests
 * that call MakePlayer, so the other tests can show how the natives behave without one.
 */
#include "game/camera/ScamerashakeFactory.h"
#include "game/camera/SgamecameraFactory.h"
#include "game/camera/SsimplecamerashakeFactory.h"
#include "game/camera/setup/Scamerasetup.h"
#include "game/camera/transition/RunwayCameraTransition.h"
#include "game/messages/ZR2Msg.h"
#include "game/save/CheckpointID.h"
#include "game/script/tests/ShippedScriptClasses.h"
#include "game/scriptclasses/tests/ShippedGameClasses.h"
#include "game/world/blockers/AnimBlockableBehavior.h"
#include "game/world/droppers/DropperBehavior.h"
#include "game/messages/GameRand.h"
#include "tests/support/CreatureServices.h"
#include "tests/support/GameMsgTypeScope.h"
#include "tests/support/ScopedService.h"
#include "vykScene/behavior/CreatureBehavior.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/RegionDBase.h"
#include "vykScene/hook/GameSpecificSceneBase.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykScene/query/CreatureQueries.h"
#include "vykScene/region/RegionManager.h"
#include "vykScene/utility/WaitBehavior.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace szr2creaturescripttest {

using vyk::String;

// A ZR2 creature script that keeps what its events heard.
const char* const kPackage = R"(
script Listener : ZR2CreatureScript
{
    data string heard;
    data string sender;
    data string finished;
    data string region;
    function void onstringmessage(string text, string from)
    {
        set heard = text;
        set sender = from;
    }
    function void oncinematicfinished(string creature)
    {
        set finished = creature;
    }
    function void oncheckpoint(CheckpointID id)
    {
        set region = id.RegionName();
    }
}
script Door : AnimBlockableScript
{
}
script Path : ABCSuperJumpPath
{
}
)";

// The player's stand-in: it keeps a line for every message it is sent and answers the blood-suck query
// and the motion as the test says.
class PlayerRecorder final : public vyk::CreatureBehavior {
public:
    // Tries each listed type in turn and turns the first match into one text line. A type outside
    // the list goes to the base class and leaves no line, so the exact comparisons of received
    // cover the listed kinds only. A newly listed type can therefore break tests whose natives
    // already send it.
    bool HandleMsg(vyk::Msg& msg) override
    {
        std::ostringstream out;
        // The expected strings repeat this field order. In "1 1 1 0 1 1 warden null 0 0 0 2 3 1 -1
        // 1" the first six are active, attackClass, param, attackId, impact and strength; after
        // attacker and weapon come blockTrack, hasTransform, reach, boneA 2, boneB 3, param4,
        // answer -1 and unblocked.
        if (auto* m = dynamic_cast<AttackStartingMsg*>(&msg)) {
            out << "AttackStarting " << int(m->active) << " " << m->attackClass << " " << m->param << " "
                << m->attackId << " " << m->impact << " " << m->strength << " " << (m->attacker ? m->attacker->Name().CText() : "null")
                << " " << (m->weapon ? "weapon" : "null") << " " << m->blockTrack << " " << int(m->hasTransform) << " "
                << m->reach << " " << m->boneA << " " << m->boneB << " " << m->param4 << " " << m->answer << " "
                << int(m->unblocked);
        } else if (auto* m = dynamic_cast<GetHitMsg*>(&msg)) {
            // The animation name stands in quotes so that a hit without one still shows the field,
            // and the result after it cannot be mistaken for the name.
            out << "GetHit " << m->damage << " " << (m->attacker ? m->attacker->Name().CText() : "null") << " "
                << m->weaponType << " " << m->source << " '" << m->animation.CText() << "' " << m->result;
        } else if (auto* m = dynamic_cast<AddRemoveAccessoryMsg*>(&msg)) {
            out << "AddRemoveAccessory " << m->add << " " << m->kind << " " << m->bone;
        } else if (auto* m = dynamic_cast<CheckpointMsg*>(&msg)) {
            out << "Checkpoint " << (m->checkpoint ? m->checkpoint->region.CText() : "") << ":"
                << (m->checkpoint ? m->checkpoint->checkpoint.CText() : "");
        } else if (dynamic_cast<DropWeaponMsg*>(&msg)) {
            out << "DropWeapon";
        } else if (auto* m = dynamic_cast<WeaponLinkMsg*>(&msg)) {
            out << "WeaponLink " << m->weaponKind << " " << m->linkJoint << " " << m->action << " "
                << (m->weapon ? m->weapon->Name().CText() : "null");
        } else if (auto* m = dynamic_cast<EndCharmMsg*>(&msg)) {
            out << "EndCharm " << m->endImmediate;
        } else if (auto* m = dynamic_cast<PlayDeathAnimMsg*>(&msg)) {
            out << "PlayDeathAnim " << m->animationName.CText() << " " << m->flag;
        } else if (dynamic_cast<AbortBloodSuckMsg*>(&msg)) {
            out << "AbortBloodSuck";
        } else if (auto* m = dynamic_cast<SetDamageRateMsg*>(&msg)) {
            out << "SetDamageRate " << m->rate;
        } else if (auto* m = dynamic_cast<GetMotionMsg*>(&msg)) {
            out << "GetMotion";
            // The answer travels back inside the message: the sender reads motion after the call.
            // Three different components let a test notice swapped axes.
            m->motion = {1.0f, 2.0f, 3.0f};
        } else if (auto* m = dynamic_cast<BloodSuckQueryMsg*>(&msg)) {
            // The incoming answer is written down before it is replaced, so the line shows what
            // the sender had preset. This branch stores its line itself because it returns
            // suckHandled, not the true that the other recorded messages share.
            out << "BloodSuckQuery " << m->answer;
            m->answer = suckAnswer;
            received.push_back(out.str());
            return suckHandled;
        } else {
            return CreatureBehavior::HandleMsg(msg);
        }
        received.push_back(out.str());
        return true;
    }
    vyk::String Name() override { return vyk::String::FromText("playerrecorder"); }

    // Lines stay in order of arrival, so comparing the whole vector checks the sequence of
    // messages as well as their content. Tests clear it between steps.
    std::vector<std::string> received;
    // With the default the query counts as not handled, even though suckAnswer has been written
    // into it.
    bool suckHandled = false;
    int32_t suckAnswer = -1;
};

// A plain function, because the same creator is handed to SetPlayerTopCreator and to the
// creature's create info.
vyk::Behavior* CreatePlayerRecorder()
{
    return new (vyk::AllocKind::Behaviors) PlayerRecorder;
}

// A game that keeps the level changes asked of it.
class LevelHook final : public GameSpecificSceneBase {
public:
    // The object makes itself the current game hook for as long as it lives, so a local variable
    // in a test is enough to install it and to remove it again.
    LevelHook() { SetGameSpecific(this); }
    ~LevelHook() override { SetGameSpecific(nullptr); }
    void AddAssetPaths() override {}
    void RegisterStartup() override {}
    void PlayEnding() override { ++endings; }
    // Each region name is followed by a space, then come the four flags without gaps. "hall 1101"
    // means all, levelChange and useMarker are set and keepHud is not.
    void ChangeLevel(const RegionNames& target, bool all, bool levelChange, bool keepHud, bool useMarker) override
    {
        std::ostringstream out;
        for (const String& region : target)
            out << region.CText() << " ";
        out << all << levelChange << keepHud << useMarker;
        changes.push_back(out.str());
    }

    std::vector<std::string> changes;
    int32_t endings = 0;
};

class Szr2creaturescriptTest : public ::testing::Test, public vyktest::CreatureServices {
protected:
    Szr2creaturescriptTest() : scripts(vyk::ScriptManager::Create())
    {
        RegisterShippedGameClasses(*scripts);
    }
    // The order matters. Creatures go first because their script objects belong to classes held by
    // the packages and the manager. The packages are emptied by assignment because members are
    // destroyed only after this body, which would be after Destroy. The player creator is global
    // and would otherwise carry over into the next test.
    ~Szr2creaturescriptTest() override
    {
        tick->ClearAllCreatures();
        vyk::SetPlayerTopCreator(nullptr);
        packages = SourcePackages();
        vyk::ScriptManager::Destroy();
    }
    // This work sits in SetUp because the ASSERT macros return from the function and so cannot be
    // used in a constructor. The native package is added before the test package, which names it
    // as a dependency. Compile answers with text, so comparing it with an empty string prints the
    // errors when the scripts do not build.
    void SetUp() override
    {
        ASSERT_TRUE(packages.Add("native", ShippedNativeDeclarations({"assets/scripts/native/camera.vys",
                                                                      "assets/scripts/native/hud.vys",
                                                                      "assets/scripts/native/zr2creaturescript.vys"})));
        ASSERT_TRUE(packages.Add("test", kPackage, {"native"}));
        ASSERT_EQ(packages.Compile(), "");
        // The path is package and script name in lower case: script Listener of package test
        // becomes test/listener.
        self = Make("warden", "test/listener");
        script = dynamic_cast<Szr2creaturescript*>(self->Script());
        ASSERT_NE(script, nullptr);
    }

    // The create info holds pointers to the two local strings, which therefore have to live until
    // the constructor is done. Without a path scriptName stays null and the creature has no
    // script. Tests do not delete the result; the fixture's destructor clears the creatures.
    Creature* Make(const char* name, const char* path = nullptr, vyk::BehaviorCreator top = nullptr)
    {
        const String text = String::FromText(name);
        const String scriptName = String::FromText(path ? path : "");
        CreatureCreateInfo info;
        info.name = &text;
        info.scriptName = path ? &scriptName : nullptr;
        info.topCreator = top;
        return ::new (vyk::AllocKind::Creature) Creature(info);
    }
    // The player, a creature whose top behaviour records its messages.
    PlayerRecorder* MakePlayer()
    {
        // The creator is registered globally and also given to the creature itself. The
        // expectation below makes sure the player lookup finds this very creature, since the
        // natives under test depend on it.
        vyk::SetPlayerTopCreator(CreatePlayerRecorder);
        Creature* player = Make("malrek", nullptr, CreatePlayerRecorder);
        auto* recorder = dynamic_cast<PlayerRecorder*>(player->TopBehavior());
        EXPECT_EQ(vyk::FindPlayerCreature(), player);
        return recorder;
    }
    // The slot points at the caller's word and not at the creature, so the word has to outlive the
    // slot. Each call overwrites the word, which lets a test reuse one for several natives but not
    // keep two slots on it at once.
    static scriptwords::NativeSlot<Creature> Slot(vyk::ScriptWord& word, Creature* creature)
    {
        word = vyk::ScriptWord(creature);
        return {&word};
    }

    // Declared first, so it is constructed before the script manager is created and destroyed
    // after the other members.
    GameMsgTypeScope gameMsgTypes;
    vyk::ScriptManager* scripts;
    SourcePackages packages;
    Creature* self = nullptr;
    Szr2creaturescript* script = nullptr;
};

TEST_F(Szr2creaturescriptTest, PlayerGetHitMapsTheScriptValuesToCodesAndWarnsOfUnknownOnes)
{
    PlayerRecorder* player = MakePlayer();
    ASSERT_NE(player, nullptr);
    struct Case {
        int32_t type, location, block, hit;
        const char* attack;
        std::vector<std::string> warnings;
    };
    // The first row has the lowest values. In the second, 5, 5, 2, 4 arrive as 6, 6, 3, 5, one
    // higher each. In the third all four are out of range, one below and three above; the message
    // is still sent, with the substitutes 1, 4, 1, 1, and each bad value gets its own warning.
    const Case cases[] = {
        {0, 0, 0, 0, "AttackStarting 1 1 1 0 1 1 warden null 0 0 0 2 3 1 -1 1", {}},
        {5, 5, 2, 4, "AttackStarting 1 6 6 0 3 5 warden null 0 0 0 2 3 1 -1 1", {}},
        {7, -1, 3, 5, "AttackStarting 1 1 4 0 1 1 warden null 0 0 0 2 3 1 -1 1",
         {"'warden'::PlayerGetHit: unknown AttackType 7", "'warden'::PlayerGetHit: unknown AttackLocation -1",
          "'warden'::PlayerGetHit: unknown BlockReact 3", "'warden'::PlayerGetHit: unknown HitReact 5"}},
    };
    for (const Case& c : cases) {
        // Both records are emptied for every row, so the counts below belong to one call.
        player->received.clear();
        log.lines.clear();
        script->PlayerGetHit(12, c.type, c.location, c.block, c.hit);
        EXPECT_EQ(player->received, (std::vector<std::string>{c.attack, "GetHit 12 warden 0 0 '' 0"}));
        for (const std::string& warning : c.warnings)
            EXPECT_EQ(log.Count(warning.c_str()), 1) << warning << "\n" << log.All();
        // The total is compared as well, which proves that the rows without listed warnings logged
        // none.
        EXPECT_EQ(log.Count("unknown"), int32_t(c.warnings.size()));
    }
    player->received.clear();
    // The variant with an animation sends the same attack values as the row of unknown ones, then
    // a hit with weapon type 8 that carries the name.
    script->PlayerGetHitWithAnim(30, String::FromText("st_hit_big"));
    EXPECT_EQ(player->received, (std::vector<std::string>{"AttackStarting 1 1 4 0 1 1 warden null 0 0 0 2 3 1 -1 1",
                                                          "GetHit 30 warden 8 0 'st_hit_big' 0"}));
}

// MakePlayer is not called, so the player lookup finds nothing. Each native has to log its own
// text exactly once and return, and those that return a number answer 0.
TEST_F(Szr2creaturescriptTest, WithoutAPlayerTheNativesThatAddressItSaySoAndDoNothing)
{
    script->PlayerGetHit(1, 0, 0, 0, 0);
    script->PlayerGetHitWithAnim(1, String::FromText("st_hit"));
    script->AddPlayerAccessory(0, 3);
    script->RemovePlayerAccessory(0);
    EXPECT_EQ(script->GetPlayerHitPoints(), 0.0f);
    EXPECT_EQ(script->GetLoreLevel(), 0);
    vyk::ScriptWord word = 0;
    script->GivePlayerWeapon(Slot(word, nullptr));
    for (const char* text : {"'warden' in PlayerGetHit: player is NULL", "'warden' in PlayerGetHitWithAnim: player is NULL",
                             "'warden'::AddPlayerAccessory: Malrek is NULL!", "'warden'::RemovePlayerAccessory: Malrek is NULL!",
                             "'warden'::GetPlayerHitPoints: Malrek is NULL!", "'warden'::GetLoreLevel: Malrek is NULL!",
                             "can't find malrek"})
        EXPECT_EQ(log.Count(text), 1) << text << "\n" << log.All();
    EXPECT_EQ(script->GetPlayer().value, nullptr);
}

// Script type 0 reaches the player as kind 1, and a removal sends -1 in place of a bone. Four
// calls leave only two messages because type 1 is refused before anything is sent and shows up in
// the log alone.
TEST_F(Szr2creaturescriptTest, AccessoriesAreOfTypeZeroOnlyAndAGivenWeaponIsDroppedForLinkedAndPutAway)
{
    PlayerRecorder* player = MakePlayer();
    script->AddPlayerAccessory(0, 17);
    script->RemovePlayerAccessory(0);
    script->AddPlayerAccessory(1, 17);
    script->RemovePlayerAccessory(1);
    EXPECT_EQ(player->received, (std::vector<std::string>{"AddRemoveAccessory 1 1 17", "AddRemoveAccessory 0 1 -1"}));
    EXPECT_EQ(log.Count("'warden'::AddPlayerAccessory: illegal accessory type 1"), 1);
    EXPECT_EQ(log.Count("'warden'::RemovePlayerAccessory: illegal accessory type 1"), 1);

    player->received.clear();
    Creature* sword = Make("sword");
    vyk::ScriptWord word = 0;
    // The held weapon is dropped first and the new one linked afterwards, to joint 201. With a
    // null weapon only the drop remains, which is how the player's hands are emptied.
    script->GivePlayerWeapon(Slot(word, sword));
    script->GivePlayerWeapon(Slot(word, nullptr));
    EXPECT_EQ(player->received, (std::vector<std::string>{"DropWeapon", "WeaponLink 1 201 0 sword", "DropWeapon"}));
}

TEST_F(Szr2creaturescriptTest, ThePlayersOtherMessagesCarryTheirArgumentsAndItsMotionIsAnswered)
{
    PlayerRecorder* player = MakePlayer();
    script->EndCharm(true);
    script->PlayDeathAnim(String::FromText("st_die_fire"), false);
    script->AbortBloodSuck();
    vyk::ScriptWord word = 0;
    script->SetDamageRate(Slot(word, vyk::FindPlayerCreature()), 2.5f);
    // A null creature gets no message: the six calls up to GetPlayerMotion leave five lines.
    script->SetDamageRate(Slot(word, nullptr), 2.5f);
    const scriptwords::Owned<vyk::Vec3> motion = script->GetPlayerMotion();
    EXPECT_EQ(player->received, (std::vector<std::string>{"EndCharm 1", "PlayDeathAnim st_die_fire 0", "AbortBloodSuck",
                                                          "SetDamageRate 2.5", "GetMotion"}));
    // The motion counts as present here because the recorder handled the request and filled it in.
    EXPECT_TRUE(motion.present);
    EXPECT_EQ(motion.value.z, 3.0f);
    EXPECT_EQ(script->GetPlayer().value, vyk::FindPlayerCreature());

    // A creature that does not take resurrection says so; the names find scripts of the own region.
    script->ResurrectCreature(Slot(word, vyk::FindPlayerCreature()));
    EXPECT_EQ(log.Count("script 'warden': the creature 'malrek' is not a valid target for ResurrectCreature()."), 1);
    Creature* gate = Make("gate", "test/door");
    EXPECT_EQ(script->GetCreatureScriptByName(String::FromText("gate")), gate->Script());
    EXPECT_EQ(script->GetCreatureScriptByName(String::FromText("malrek")), nullptr) << "it has no script";
    EXPECT_EQ(script->GetRegionKeeper(), nullptr);
}

// Answers 0 to 3 pass through unchanged. A null creature, a query nobody handled and an answer
// outside the range all come back as 3, so a caller cannot tell these from a real 3.
TEST_F(Szr2creaturescriptTest, TheSuckStatusIsTheCreaturesAnswerFromZeroToThreeElseThree)
{
    PlayerRecorder* victim = MakePlayer();
    vyk::ScriptWord word = 0;
    EXPECT_EQ(script->GetSuckStatus(Slot(word, nullptr)), 3);
    struct Case {
        bool handled;
        int32_t answer;
        int32_t status;
    };
    // The first case shows that the answer 1 is ignored when the query is not handled. The last
    // two are handled but out of range, and only these are expected in the log.
    for (const Case& c : {Case{false, 1, 3}, Case{true, 0, 0}, Case{true, 2, 2}, Case{true, 3, 3}, Case{true, 7, 3},
                          Case{true, -1, 3}}) {
        victim->suckHandled = c.handled;
        victim->suckAnswer = c.answer;
        EXPECT_EQ(script->GetSuckStatus(Slot(word, vyk::FindPlayerCreature())), c.status) << c.answer;
    }
    // The front line comes from the first case and shows that the native presets the answer to -1,
    // a value outside the legal range.
    EXPECT_EQ(victim->received.front(), "BloodSuckQuery -1");
    EXPECT_EQ(log.Count("'warden': illegal suck status 7 in GetSuckStatus('malrek')"), 1) << log.All();
    EXPECT_EQ(log.Count("'warden': illegal suck status -1 in GetSuckStatus('malrek')"), 1);
}

TEST_F(Szr2creaturescriptTest, ADarkGiftOutsideTheSevenIsRefusedWithAMessage)
{
    // Valid indexes run from 0 to 6, so 7 and -1 are the nearest values on either side, and 1000
    // is far out.
    for (int32_t index : {7, -1, 1000}) {
        script->GiveDarkGift(index);
        EXPECT_EQ(log.Count(("'warden'::GiveDarkGift: illegal dark gift " + std::to_string(index)).c_str()), 1);
    }
}

TEST_F(Szr2creaturescriptTest, AutoStartHasNoLevelOrderAndSaysSo)
{
    EXPECT_EQ(script->GetCheckpointLevelOrder(String::FromText("testcrypt"), String::FromText("auto_start")), 0.0f);
    // The log line names region and checkpoint in this order, so swapped arguments would show
    // here, while the returned 0 would not reveal them.
    EXPECT_EQ(log.Count("GetCheckpointLevelOrder(testcrypt,auto_start) did not find level-ordered checkpoint."), 1);
}

TEST_F(Szr2creaturescriptTest, GroupsGainTheScriptsOfNamedCreaturesAndACinematicWithoutANameIsNotFound)
{
    NTcreaturegroup groupType;
    vyk::ScriptWord groupWord = 0;
    // The group value is made by hand in a plain word, outside any script variable, so the test
    // also has to destroy it by hand at the end.
    groupType.CreateValue(&groupWord, 0);
    const scriptwords::ResultSlot<CreatureGroupValue> group{&groupWord};
    Creature* door = Make("gate", "test/door");
    Make("rock");
    // Two ways to add nothing: rock exists but has no script, and nobody does not exist at all.
    script->AddCreatureToGroup(String::FromText("rock"), group);
    script->AddCreatureToGroup(String::FromText("nobody"), group);
    EXPECT_EQ(NTcreaturegroup::Count({&groupWord}), 0) << "no scripted creature of those names";
    script->AddCreatureToGroup(String::FromText("gate"), group);
    script->AddToGroup(script, group);
    // A null script is skipped, so the count stays at 2, and the members keep the order in which
    // they were added.
    script->AddToGroup(nullptr, group);
    EXPECT_EQ(NTcreaturegroup::Count({&groupWord}), 2);
    EXPECT_EQ(NTcreaturegroup::Get({&groupWord}, 0), door->Script());
    EXPECT_EQ(NTcreaturegroup::Get({&groupWord}, 1), script);
    // A slot without a word behind it has no group to change; the call only has to return.
    script->AddToGroup(script, {nullptr});
    groupType.DestroyValue(&groupWord);

    EXPECT_EQ(script->StartCinematic(script, String()), nullptr);
    EXPECT_EQ(log.Count("cinematic object  not found"), 1) << log.All();
}

TEST_F(Szr2creaturescriptTest, TheSixStateMethodsTakeTheirColumnsAfterTheCreatureScriptsAndTheTimerEventIsFifteen)
{
    // Declaration indexes of the overridable methods, in order. They map to consecutive columns, 5
    // to 16, 6 to 17 and so on up to 33 to 21, so a method inserted into the declarations or the
    // base class shifts the numbers here.
    const int32_t declarations[] = {5, 6, 7, 31, 32, 33};
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(Szr2creaturescript::boundType.Column(declarations[i]), 16 + i) << declarations[i];
    EXPECT_EQ(Szr2creaturescript::boundType.Column(0), -1) << "the natives are final";
    // Column 15 of the base class is directly followed by 16, the first column of the derived one,
    // so the two ranges join without a gap.
    EXPECT_EQ(Screaturescript::boundType.Column(68), 15);
}

TEST_F(Szr2creaturescriptTest, TheEndingWaitsForTheRegionQueueAndAHintBelongsToTheScriptsScope)
{
    // The hook is declared before the region manager and is therefore destroyed after it, so it is
    // still installed while the manager goes down.
    LevelHook hook;
    vyktest::ScopedService<vyk::RegionManager> regions;
    script->PlayEnding();
    // PlayEnding only queues the request. The hook hears of it when the region manager updates, so
    // the count is checked on both sides of Update.
    EXPECT_EQ(hook.endings, 0);
    regions->Update();
    EXPECT_EQ(hook.endings, 1);

    Shudhint* hint = script->NewHUDHint(String::FromText("PRESS USE"));
    ASSERT_NE(hint, nullptr);
    ASSERT_NE(hint->GetHint(), nullptr);
    ASSERT_NE(script->Scope().Head(), nullptr);
    // The script's scope holds the new hint at its head, which ties the hint to the script that
    // made it.
    EXPECT_EQ(script->Scope().Head()->value.Get(), hint);
}

TEST_F(Szr2creaturescriptTest, NewCameraSetupsAreMadeByNameOrCopiedAndANullSourceGivesNone)
{
    Scamerasetup* low = script->NewCameraSetup(String::FromText("low"));
    ASSERT_NE(low, nullptr);
    EXPECT_EQ(low->GetName(), "low");
    // The range is set before copying, so the 300 read from the copey has to come from the source,
    // while the name comes from the argument.
    low->SetRange(300.0f);
    Scamerasetup* copy = script->CameraSetupCopy(String::FromText("lower"), low);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetName(), "lower");
    EXPECT_EQ(copy->GetRange(), 300.0f);
    EXPECT_EQ(script->CameraSetupCopy(String::FromText("none"), nullptr), nullptr);
    EXPECT_EQ(log.Count("ZR2CreatureScript.CameraSetupCopy(string name, CameraSetup sourceSetup): sourceSetup == Null"),
              1);
}

TEST_F(Szr2creaturescriptTest, LoadLevelEndsTheLevelAtItsAutoEndAndWaitsAFrame)
{
    LevelHook hook;
    PlayerRecorder* player = MakePlayer();
    // The checkpoint is put together from the creature's current region and auto_end, so the
    // region has to be set before LoadLevel. The argument hall appears only in the level change.
    RegionDBase crypt;
    crypt.SetName(String::FromText("crypt"));
    self->SetCurrentRegion(&crypt);
    vyk::Sequence* wait = script->LoadLevel(script, String::FromText("hall"));
    ASSERT_NE(wait, nullptr);
    EXPECT_NE(dynamic_cast<vyk::WaitOneFrameBehavior*>(wait), nullptr);
    EXPECT_EQ(player->received, (std::vector<std::string>{"Checkpoint crypt:auto_end"}));
    EXPECT_EQ(hook.changes, (std::vector<std::string>{"hall 1101"}));
    // No frame runs in this test, so the returned wait is stopped by hand.
    wait->Stop();
    // The region is a local variable and dies before the fixture clears the creatures, so the
    // creature must not keep pointing at it.
    self->SetCurrentRegion(nullptr);
}

TEST_F(Szr2creaturescriptTest, CinematicAndStringMessagesAreRaisedAsTheScriptsEvents)
{
    Creature* sender = Make("sentry");
    StringMsg text;
    text.text = String::FromText("open");
    text.sender = sender;
    EXPECT_TRUE(self->HandleMsg(text));
    // The expected side is a std::string, so the characters are compared and not two addresses.
    // The event bodies receive the sender as a name, not as a creature.
    EXPECT_EQ(ScriptMember<const String*>(*script, "heard")->CText(), std::string("open"));
    EXPECT_EQ(ScriptMember<const String*>(*script, "sender")->CText(), std::string("sentry"));
    CinematicFinishingMsg finishing;
    finishing.cinematic = sender;
    EXPECT_TRUE(self->HandleMsg(finishing));
    EXPECT_EQ(ScriptMember<const String*>(*script, "finished")->CText(), std::string("sentry"));

    // A checkpoint reaches a script body as a script variable holds it.
    CheckpointID id;
    id.region = String::FromText("crypt");
    id.checkpoint = String::FromText("altar");
    // The word holds the address of the local checkpoint and the call receives the address of the
    // word. The script body asks the object for its region name, so id has to live through the
    // call.
    vyk::ScriptWord word = vyk::ScriptWord(&id);
    script->Invokeoncheckpoint({&word});
    EXPECT_EQ(ScriptMember<const String*>(*script, "region")->CText(), std::string("crypt"));
}

TEST_F(Szr2creaturescriptTest, AnAnimBlockablePlaysOnlyOpenAndCloseAndRefreshesOnceOnTheNextFrame)
{
    Creature* door = Make("gate", "test/door");
    auto* blockable = dynamic_cast<Sanimblockablescript*>(door->Script());
    ASSERT_NE(blockable, nullptr);
    EXPECT_TRUE(blockable->Blocking()) << "from its start";
    vyk::ProcessMsg process(0.1f, 1.0f);
    // The first frame does the pending refresh and ends the blocking; a second one finds nothing
    // to do but still reports the message as handled.
    EXPECT_TRUE(blockable->HandleMsg(process));
    EXPECT_FALSE(blockable->Blocking());
    EXPECT_TRUE(blockable->HandleMsg(process)) << "handled with nothing more to do";

    vyk::Sequence* close = blockable->PlayAnimation(blockable, String::FromText("close"), 1);
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(dynamic_cast<AnimBlockableBehavior*>(close)->Closing());
    close->Stop();
    // Names are matched by case, so Open is refused although open is an accepted animation. The
    // refusal returns no sequence, and its log text joins the name directly to the word animation.
    EXPECT_EQ(blockable->PlayAnimation(blockable, String::FromText("Open"), 1), nullptr);
    EXPECT_EQ(log.Count("but is being called with animationOpen"), 1) << log.All();
    blockable->StartAnimation(String::FromText("open"));
    EXPECT_EQ(log.Count("start animation not supported in this script, use play animation instead"), 1);
}

TEST_F(Szr2creaturescriptTest, ANewSuperJumpPathFliesOutOnARunwayAndANullTransitionClearsWithAMessage)
{
    Creature* creature = Make("jump", "test/path");
    auto* path = dynamic_cast<Sabcsuperjumppath*>(creature->Script());
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->Path()->inTransition.Get(), nullptr);
    EXPECT_NE(dynamic_cast<RunwayCameraTransition*>(path->Path()->outTransition.Get()), nullptr);
    // The null is reported but still stored, so the default runway transition is gone afterwards.
    path->SetOutTransition(nullptr);
    EXPECT_EQ(path->Path()->outTransition.Get(), nullptr);
    EXPECT_EQ(log.Count("ABCSuperJump.SetOutTransition(CameraTransition value): value == Null"), 1);
}

// The turn runs from minus spread to plus spread, depending on one random draw for each drop.
TEST_F(Szr2creaturescriptTest, ADroppedObjectLandsAtItsTargetTurnedWithinTheSpreadAndKeepsItsNames)
{
    Creature* crate = Make("crate");
    DropperInitData record;
    record.target = {5.0f, 6.0f, 7.0f};
    record.spread = 1.5707964f;
    // The names are one comma-separated text in a fixed buffer, and snprintf keeps it within
    // bounds. Empty entries are skipped, so the four fields here give three names and rat moves to
    // index 2.
    std::snprintf(record.names, sizeof record.names, "%s", "bone,skull,,rat");
    // Fixes the next two draws. The largest gives the full positive turn in the first pass, and 0
    // the full negative one in the second.
    GameRand::Script({GameRand::kMax, 0});
    for (float turn : {1.5707964f, -1.5707964f}) {
        // Both passes use the same crate, so the turn of the first is undone before the second.
        crate->SetRotation({});
        vyk::Behavior* dropper = vyk::CreateBehavior(crate, vyk::CreateBehaviorOf<DropperBehavior>, &record, nullptr);
        ASSERT_NE(dropper, nullptr);
        EXPECT_EQ(crate->Position().x, 5.0f);
        EXPECT_EQ(crate->Position().z, 7.0f);
        EXPECT_FLOAT_EQ(crate->Rotation().z, turn);
        const auto& names = static_cast<DropperBehavior*>(dropper)->Names();
        ASSERT_EQ(names.Count(), 3);
        EXPECT_EQ(names[1], "skull");
        EXPECT_EQ(names[2], "rat");
    }
}

} // namespace szr2creaturescripttest
