/*
 * Lets a test start a scripted creature, send it messages or call its natives, and read back as
 * text what happened. The names in a table are registered as behaviours that only write to one
 * shared log, so a reaction or command started by the script shows up as a line holding its name
 * and its start data. The fixture creates the script manager and registries, compiles a test's
 * package on top of the shipped declarations, and takes everything down again in its destructor. A
 * test compiles first, then starts its creature, then steps frames and compares the log.
 */
#pragma once

// Box creatures under the boss's and the dumb actor's top levels running scripts of the shipped actor
// classes: recording behaviours stand in for the reactions and commands the scripts start, and a player
// double answers its weapons and accessories and keeps the attack notices it is handed.

#include "game/ai/actor/ActorPrimitives.h"
#include "game/ai/lite/LiteActors.h"
#include "game/ai/ranged/RangeHuntLiteBehavior.h"
#include "game/ai/reactions/CreatureReactions.h"
#include "game/ai/states/MonsterStates.h"
#include "game/ai/throw/HeldBehaviors.h"
#include "game/ai/weapons/CreatureWeaponSet.h"
#include "game/ai/states/InConversationLiteBehavior.h"
#include "game/ai/tests/ranged/RangedFixture.h"
#include "game/script/tests/ShippedScriptClasses.h"
#include "game/scriptclasses/tests/ShippedGameClasses.h"
#include "game/camera/ScamerashakeFactory.h"
#include "game/camera/SgamecameraFactory.h"
#include "game/camera/SsimplecamerashakeFactory.h"
#include "tests/support/LogCapture.h"
#include "vykScene/query/CreatureQueries.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace actortest {

// What the recording behaviours saw: one line as each starts, and the suspensions and resumptions.
inline std::vector<std::string>& Log()
{
    // Being a local static of an inline function, the log is one object for the whole program and
    // outlives each test, which is why the fixture's constructor empties it.
    static std::vector<std::string> log;
    return log;
}

// A missing creature still gives a word, so lines and notice pairs keep their shape: a notice
// without an attacker is kept with "-" in first place.
inline std::string NameOf(const Creature* creature)
{
    return creature ? creature->Name().CText() : "-";
}

// A behaviour under a recorded name: it writes its name and what it was handed and runs until finished.
class Recording final : public ZR2CreatureBehavior {
public:
    // The name is copied into a string, and it also selects how Describe reads the start data and
    // whether blows are taken.
    explicit Recording(const char* name) : m_name(name) {}
    vyk::String Name() override { return vyk::String::FromText(m_name.c_str()); }
    // The start data is turned into text at once and the pointer is not kept, so a test can
    // compare the line long after the caller's data has gone.
    void Init(const void* initData) override { Log().push_back(m_name + Describe(initData)); }
    bool HandleSuspend(SuspendMsg&) override
    {
        Log().push_back(m_name + " suspended");
        return true;
    }
    bool HandleResume(ResumeMsg&) override
    {
        Log().push_back(m_name + " resumed");
        return true;
    }
    // Only the hit reaction takes blows.
    bool HandleGetHit(GetHitMsg& msg) override
    {
        // The other recordings answer false, so the message counts as not handled by them. A blow
        // that starts "gethit" may also be passed on to it, which then adds a second line after
        // the starting one.
        if (m_name != "gethit")
            return false;
        Log().push_back(m_name + " took the hit of " + NameOf(msg.attacker));
        return true;
    }

private:
    std::string Describe(const void* data) const;
    std::string m_name;
};

// The position in this table is the template argument of MakeRecording, and the table's size
// decides how many behaviours get registered. A name added here is registered without further
// work, but its start data appears in the log only once Describe has a branch for it.
inline const char* const kRecorded[] = {"gethit", "grabbed", "TKed", "ruptured", "jumpattack_gethit", "death_lite",
                                        "hunt", "range_hunt_lite", "actorplayanim", "walkwaypoints_lite",
                                        "jumptowaypoint_lite", "jumptopos_lite"};

// The name alone decides which struct the untyped pointer is cast to, so a branch must match the
// data handed to the behaviour of that name, and its pointer must not be null. Names without a
// branch, such as "TKed" and "ruptured", add nothing and log just the name.
inline std::string Recording::Describe(const void* data) const
{
    std::ostringstream out;
    const std::string& n = m_name;
    if (n == "gethit") {
        const auto* r = static_cast<const GetHitInitData*>(data);
        out << " " << NameOf(r->target) << (r->tune ? " tuned" : "");
    } else if (n == "grabbed") {
        out << " " << NameOf(static_cast<const GrabbedInitData*>(data)->grabber);
    } else if (n == "jumpattack_gethit") {
        out << " " << NameOf(static_cast<const JumpAttackGetHitInitData*>(data)->attacker);
    } else if (n == "death_lite") {
        out << " " << static_cast<const DeathLiteInitData*>(data)->deathAnim.CText();
    } else if (n == "hunt") {
        const auto* r = static_cast<const HuntInitData*>(data);
        // A hunt for the creature "box" with flag 0 and a tune reads "hunt box 0 tuned"; without a
        // tune the last word is absent.
        out << " " << NameOf(r->target) << " " << r->flag << (r->tune ? " tuned" : "");
    } else if (n == "range_hunt_lite") {
        out << " " << NameOf(static_cast<const RangeHuntLiteInitData*>(data)->target);
    } else if (n == "actorplayanim") {
        const auto* r = static_cast<const ActorPlayAnimationInitData*>(data);
        out << " " << r->animName.CText() << " " << r->playCount;
    } else if (n == "walkwaypoints_lite") {
        const auto* r = static_cast<const WalkWaypointsLiteInitData*>(data);
        // A missing list is written as -1, which keeps it apart from a list that is there but
        // holds 0 points.
        out << " " << (r->waypoints ? int32_t(r->waypoints->count) : -1) << " " << r->animName.CText();
    } else if (n == "jumptowaypoint_lite") {
        const auto* r = static_cast<const JumpToWaypointLiteInitData*>(data);
        out << " " << r->takeoffAngle << " " << r->finalHeading << " " << r->setHeading;
    } else if (n == "jumptopos_lite") {
        const auto* r = static_cast<const JumpToPosLiteInitData*>(data);
        out << " " << r->target.x << " " << r->takeoffAngle << " " << r->finalHeading << " " << r->setHeading;
    }
    return out.str();
}

// Registration takes a creating function without arguments, so there is no way to pass the name at
// run time. The index is baked into the function instead, one instance for each entry of the
// table.
template <int I>
vyk::Behavior* MakeRecording()
{
    return new (vyk::AllocKind::Behaviors) Recording(kRecorded[I]);
}

// The fold over the comma operator makes one Register call per index, from 0 ("gethit") to 11
// ("jumptopos_lite").
template <int... I>
void RegisterRecording(vyk::BehaviorManager& behaviors, std::integer_sequence<int, I...>)
{
    (behaviors.Register(kRecorded[I], MakeRecording<I>), ...);
}

// The player double: it holds the weapons and accessories a test gives it and keeps the notices.
class PlayerDouble final : public ZR2CreatureBehavior {
public:
    bool HandleGetWeapons(GetWeaponsMsg& msg) override
    {
        // Entries are added to whatever the message already holds; the list is not emptied first.
        for (const WeaponListEntry& entry : weapons)
            msg.weapons.Add(entry);
        return true;
    }
    bool HandleGetAccessories(GetAccessoriesMsg& msg) override
    {
        for (Creature* accessory : accessories)
            msg.accessories.Add(accessory);
        return true;
    }
    bool HandleNotifyEnemyOfAttack(NotifyEnemyOfAttackMsg& msg) override
    {
        // The names are stored, attacker first and weapon second, so the notices stay readable
        // after the creatures are gone.
        notices.push_back({NameOf(msg.attack.attacker), NameOf(msg.attack.weapon)});
        return true;
    }
    std::vector<WeaponListEntry> weapons;
    std::vector<Creature*> accessories;
    std::vector<std::pair<std::string, std::string>> notices;
};

// A plain function, because MakePlayer hands it over twice: as the creator that marks the player
// and as the creator of the creature's own top level.
inline vyk::Behavior* CreatePlayerDouble()
{
    return new (vyk::AllocKind::Behaviors) PlayerDouble;
}

// A copy's class: it keeps the messages it is sent.
class CopyRecorder final : public ZR2CreatureBehavior {
public:
    bool HandleLink(LinkMsg& msg) override
    {
        // Goes to the same log as the recorded behaviours, so a test can check the order between a
        // copy's messages and the script's commands.
        Log().push_back("link " + std::to_string(msg.link) + " " + NameOf(msg.holder));
        return true;
    }
    bool HandleWeaponState(WeaponStateMsg& msg) override
    {
        Log().push_back("weapon state " + std::to_string(msg.state) + " " + std::to_string(msg.flag));
        return true;
    }
};

// A conversation object that keeps who left it.
class Conversation final : public ZR2CreatureBehavior {
public:
    bool HandleRemoveFromConversation(RemoveFromConversationMsg& msg) override
    {
        // Leavers are kept on the object and not in the shared log, so a test can require an empty
        // log while a conversation runs.
        leavers.push_back(NameOf(msg.creature));
        return true;
    }
    std::vector<std::string> leavers;
};

class ActorScriptFixture : public aitest::ActorFixture {
protected:
    ActorScriptFixture() : scripts(vyk::ScriptManager::Create())
    {
        // The manager must exist before any factory is registered, which the initialiser above
        // ensures. The recordings, the real actor behaviours and the registries are set up here
        // too, before a test can start a creature.
        RegisterShippedGameClasses(*scripts);
        RegisterRecording(*behaviors, std::make_integer_sequence<int, int32_t(std::size(kRecorded))>());
        RegisterActorBehaviors();
        RegisterInConversationLiteBehavior();
        behaviors->Register("copyrecorder", vyk::CreateBehaviorOf<CopyRecorder>);
        CrowdControl::Create();
        AttachedMissileRegistry::Create();
        Log().clear();
    }
    ~ActorScriptFixture() override
    {
        // The scripted creatures go first, while the registries and the script manager they were
        // started with still exist.
        for (Creature* scripted : m_scripted)
            scripted->Demolish();
        vyk::SetPlayerTopCreator(nullptr);
        AttachedMissileRegistry::Destroy();
        CrowdControl::Destroy();
        // The packages are a member and would otherwise be destroyed only after this body, when
        // the script manager is already gone. Assigning an empty object releases them just before
        // it.
        packages = SourcePackages();
        vyk::ScriptManager::Destroy();
    }
    // Compiles the shipped actor classes with the test's package.
    void Compile(const char* package)
    {
        // The assertions leave only this function, not the test that called it.
        ASSERT_TRUE(packages.Add("native", ShippedNativeDeclarations({"assets/scripts/native/camera.vys",
                                                                      "assets/scripts/native/hud.vys",
                                                                      "assets/scripts/native/zr2creaturescript.vys",
                                                                      "assets/scripts/native/boss.vys",
                                                                      "assets/scripts/native/dumbactor.vys"})));
        ASSERT_TRUE(packages.Add("test", package, {"native"}));
        // The compiler's answer is its error text, so comparing with an empty string prints the
        // errors when a package does not compile.
        ASSERT_EQ(packages.Compile(), "");
    }
    // A creature of the class running the script, activated as a region activates its creatures: its top
    // level (when named) first, then its script.
    Creature* StartScripted(const char* name, CreatureFactory* creatureClass, const char* top, const char* script,
                            const vyk::Vec3& at = {})
    {
        // The flag holds back the activation MakeCreature would do, so that the top level can be
        // put in place before Activate is called below. It is reset at once, since creatures made
        // later should activate as usual.
        DeferCreatureActivation = true;
        Creature* creature = MakeCreature(name, at, 0.0f, creatureClass, script);
        DeferCreatureActivation = false;
        m_scripted.push_back(creature);
        tick->AddLiveCreature(creature);
        // Passing null for the top level leaves the creature without one, which is how a test
        // checks a script on the wrong kind of creature.
        if (top)
            vyk::CreateBehavior(creature, behaviors->FindName(top), nullptr, nullptr);
        creature->Activate();
        return creature;
    }
    // The player double, a live creature at the point.
    PlayerDouble* MakePlayer(const vyk::Vec3& at = {})
    {
        vyk::SetPlayerTopCreator(CreatePlayerDouble);
        player = MakeCreature("malrek", at, 0.0f, nullptr, nullptr, CreatePlayerDouble);
        tick->AddLiveCreature(player);
        // Checks right away that the engine's own lookup finds this creature, since messages meant
        // for the player depend on it.
        EXPECT_EQ(vyk::FindPlayerCreature(), player);
        return dynamic_cast<PlayerDouble*>(player->TopBehavior());
    }
    // The slot holds the address of the caller's word, so the word must live until the native
    // returns. One word can serve several calls in turn, but a native taking two slots needs two
    // words.
    static scriptwords::NativeSlot<Creature> Slot(vyk::ScriptWord& word, Creature* creature)
    {
        word = vyk::ScriptWord(creature);
        return {&word};
    }
    static scriptwords::NativeSlot<vyk::Vec3> Slot(vyk::ScriptWord& word, vyk::Vec3* point)
    {
        word = vyk::ScriptWord(point);
        return {&word};
    }
    static scriptwords::NativeSlot<WaypointList> Slot(vyk::ScriptWord& word, WaypointList* list)
    {
        word = vyk::ScriptWord(list);
        return {&word};
    }
    // Reading the back of an empty vector is undefined, so an empty log gives an empty string.
    std::string LastLogged() const { return Log().empty() ? "" : Log().back(); }
    // Stops a native's sequence as the script that called it would; whether there was one.
    static bool Stopped(vyk::Sequence* sequence)
    {
        // Null means the native started nothing. A sequence that did start is stopped here, so the
        // next native called by the test does not run beside it.
        if (sequence)
            sequence->Stop();
        return sequence != nullptr;
    }

    vyk::ScriptManager* scripts;
    SourcePackages packages;
    LogCapture log;
    Creature* player = nullptr;

private:
    // Holds each creature made by StartScripted, so a test that starts a second boss has both
    // demolished at the end.
    std::vector<Creature*> m_scripted;
};

} // namespace actortest
