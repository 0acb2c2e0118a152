/*
 * Runs the functions in the game's table of animation events and checks what each one does. An
 * event gets a raw array of argument cells and the creature that plays the animation, and it acts
 * by sending messages, playing rumble, changing time scales, hiding creatures or starting sounds.
 * Recording behaviours turn each message into a line of text, and Effects joins those lines with
 * the other visible results into one string to compare. Tests whose starting state Effects would
 * wipe, or whose sender is another creature, call the table directly.
 */
#include "game/messages/GameAnimEvents.h"

#include "game/messages/RumbleManager.h"
#include "game/messages/ZR2CreatureBehavior.h"
#include "tests/support/AnimArgs.h"
#include "tests/support/EngineScope.h"
#include "tests/support/GameMsgTypeScope.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestRumble.h"
#include "tests/support/TestText.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/creature/RegionDBase.h"
#include "vykScene/level/AnimEventFunctions.h"
#include "vykScene/level/LevelKeeper.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykScene/message/CreatureMsgs.h"
#include "vykSound/core/Listener.h"
#include "vykSound/core/SoundInst.h"
#include "vykSound/core/SoundManager.h"
#include "vykSound/stream/StrStream.h"
#include "vykFile/tables/KeywordTable.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace animeventtest {

using animargs::Ended;
using animargs::Int;
using animargs::Pointer;
using animargs::Real;
using animargs::Structure;
using animargs::Text;
using vyk::ArgData;
using vyk::String;

// An instance that only counts its starts on its sound's counter.
class CountingInst final : public vyk::SoundInst {
public:
    // The counter belongs to the sound, so the sound has to be alive whenever Start is called.
    CountingInst(vyk::Sound* sound, int32_t* started) : SoundInst(false), m_sound(sound), m_started(started) {}
    void OnChange(vyk::SoundChange, const vyk::SoundParams&) override {}
    // The instance deletes itself, so it must come from new, as it does in NewInstance, and must
    // not be touched after this call.
    void Destroy() override { delete this; }
    vyk::Sound* GetSound() override { return m_sound; }
    void Start() override { ++*m_started; }
    void Stop() override {}
    bool IsPlaying() override { return false; }

private:
    vyk::Sound* m_sound;
    int32_t* m_started;
};

// A sound of the kind given whose instances count their starts rather than play.
template <class Kind>
class CountingSound final : public Kind {
public:
    // The base class is a template parameter, so its members are found only through this->. The
    // definition read here puts the sound in the group sfx.
    explicit CountingSound(const char* name) : Kind(vyk::Symbol::FromText(name))
    {
        vyk::KeywordTable definition;
        definition.SetSymbol(vyk::Symbol::FromText("group"), vyk::Symbol::FromText("sfx"));
        this->ReadDefinition(definition);
    }
    // Reports success without reading anything, so a test needs no sound file.
    bool LoadData() override { return true; }
    vyk::SoundInst* NewInstance() override { return new CountingInst(this, &started); }

    // All instances of this sound add to the one count. A test that starts the sound repeatedly
    // has to set it back to 0 itself.
    int32_t started = 0;
};

const float kRotation[] = {0.5f, 1.5f, 2.5f};
const float kOffset[] = {4.0f, 5.0f, 6.0f};
const float kColour[] = {0.25f, 0.5f, 0.75f, 1.0f};

std::string Quoted(const String& text)
{
    return std::string("'") + text.CText() + "'";
}
std::string Quoted(const char* text)
{
    // A null pointer becomes the bare word null and an empty text becomes two quotes, so the
    // expected lines can tell them apart. Adding a null pointer to a std::string would be
    // undefined behaviour.
    return text ? std::string("'") + text + "'" : "null";
}

// The fields of an attack, in order.
std::string Attack(const AttackStartingMsg& a)
{
    // The order here is the order of the numbers in the expected lines. The casts to int make the
    // flags print as digits even where a field is a character type. The pointers print as words,
    // because addresses differ from run to run.
    std::ostringstream out;
    out << int(a.active) << " " << a.attackClass << " " << a.param << " " << a.attackId << " " << a.impact << " "
        << a.strength << " " << (a.attacker ? "attacker" : "null") << " " << (a.weapon ? "weapon" : "null") << " "
        << a.blockTrack << " " << int(a.hasTransform) << " kind" << a.transform.kind << " " << a.reach << " " << a.boneA
        << " " << a.boneB << " " << a.param4 << " " << a.answer << " " << int(a.unblocked);
    return out.str();
}

// The class and the fields of a message the events send, as one line.
std::string Describe(const vyk::Msg& msg)
{
    // The casts are tried from top to bottom and the first that fits wins, so a class derived from
    // another in the chain must stand above it. A message with no branch of its own comes out as
    // "other" and its name, which makes an unexpected message show up in the comparison. Empty
    // fade lists print 0 instead of being indexed.
    std::ostringstream out;
    if (auto* m = dynamic_cast<const WeaponLinkMsg*>(&msg))
        out << "WeaponLink " << m->weaponKind << " " << m->linkJoint << " " << m->action << " " << m->reserved;
    else if (auto* m = dynamic_cast<const NotifyEnemyOfAttackMsg*>(&msg))
        out << "NotifyEnemyOfAttack " << Attack(m->attack);
    else if (auto* m = dynamic_cast<const NotifyEnemyThatAttackHitMsg*>(&msg))
        out << "NotifyEnemyThatAttackHit " << m->hit.damage << " " << (m->hit.attacker ? "self" : "null") << " "
            << m->hit.weaponType << " " << m->hit.source << Quoted(m->hit.animation) << m->hit.result;
    else if (auto* m = dynamic_cast<const NotifyEnemyWhichAttackHitMsg*>(&msg))
        out << "NotifyEnemyWhichAttackHit " << Quoted(m->weaponName) << " " << Quoted(m->attackName);
    else if (auto* m = dynamic_cast<const NotifyEnemyOfUnstoppableMsg*>(&msg))
        out << "NotifyEnemyOfUnstoppable " << m->fromAnimation << " " << m->value;
    else if (auto* m = dynamic_cast<const AttackComboTestMsg*>(&msg))
        out << "AttackComboTest " << Quoted(m->label);
    else if (auto* m = dynamic_cast<const HandToHandInfoMsg*>(&msg))
        out << "HandToHandInfo " << m->first << " " << m->second;
    else if (auto* m = dynamic_cast<const AlignMeMsg*>(&msg))
        out << "AlignMe " << m->alignType << " " << m->value;
    else if (auto* m = dynamic_cast<const NotifyEnemyOfStealthKillFinishMsg*>(&msg))
        out << "NotifyEnemyOfStealthKillFinish " << m->finish.value;
    else if (auto* m = dynamic_cast<const AniEventCamera_SetCurrentSetupByNameMsg*>(&msg))
        out << "Camera_SetCurrentSetupByName " << Quoted(m->setupName);
    else if (auto* m = dynamic_cast<const AniEventCamera_PlayBoneCameraMsg*>(&msg))
        out << "Camera_PlayBoneCamera " << m->boneCamera;
    else if (auto* m = dynamic_cast<const AniEventCamera_PlayBoneCameraSetByNameMsg*>(&msg))
        out << "Camera_PlayBoneCameraSetByName " << Quoted(m->setName);
    else if (dynamic_cast<const AniEventCamera_FollowMasterCreatureMsg*>(&msg))
        out << "Camera_FollowMasterCreature";
    else if (auto* m = dynamic_cast<const AniEventCamera_SetShake_SimpleMsg*>(&msg))
        out << "Camera_SetShake_Simple " << m->shake[0] << " " << m->shake[1] << " " << m->shake[2];
    else if (dynamic_cast<const ActivateInteractableMsg*>(&msg))
        out << "ActivateInteractable";
    else if (auto* m = dynamic_cast<const ControlBoneOrientMsg*>(&msg))
        out << "ControlBoneOrient " << m->targetMode << " " << m->flag << " " << m->action << " " << m->first << " "
            << m->second << " " << m->orientation.x << m->orientation.y << m->orientation.z << m->orientation.w;
    else if (auto* m = dynamic_cast<const ThrowEnemyMsg*>(&msg))
        out << "ThrowEnemy " << Quoted(m->dropAnim) << " " << Quoted(m->landAnim) << " " << m->throwPitch << " "
            << m->throwSpeed;
    else if (auto* m = dynamic_cast<const SetHitLevelMsg*>(&msg))
        out << "SetHitLevel " << m->hitLevel;
    else if (auto* m = dynamic_cast<const PushPullObjectMsg*>(&msg))
        out << "PushPullObject " << m->value;
    else if (dynamic_cast<const LoopInteractionTestMsg*>(&msg))
        out << "LoopInteractionTest";
    else if (dynamic_cast<const MissileLaunchMsg*>(&msg))
        out << "MissileLaunch";
    else if (auto* m = dynamic_cast<const BlurControlMsg*>(&msg))
        out << "BlurControl " << int(m->enable) << " " << int(m->queryOnly) << " " << m->trail << " " << m->colour
            << " " << m->boneIndex << " " << m->otherBone << " " << (m->answer ? 1 : 0);
    else if (auto* m = dynamic_cast<const NotifyEnemyOfGrabAttackMsg*>(&msg))
        out << "NotifyEnemyOfGrabAttack " << m->react.kind << " " << m->react.endType << " " << m->react.fatalRequest
            << " " << Quoted(m->react.names[0]) << Quoted(m->react.names[1]) << Quoted(m->react.names[2]) << " "
            << m->react.fatalAnswer;
    else if (auto* m = dynamic_cast<const StealthShadowsTurnOnMsg*>(&msg))
        out << "StealthShadowsTurnOn " << m->on;
    else if (auto* m = dynamic_cast<const WeaponStateMsg*>(&msg))
        out << "WeaponState " << m->state << " " << m->flag;
    else if (auto* m = dynamic_cast<const AttackHitStartFXMsg*>(&msg))
        out << "AttackHitStartFX " << (m->fx.effectType ? "effect" : "none") << " " << m->fx.attach << " "
            << m->fx.rotation.x << m->fx.rotation.y << m->fx.rotation.z << " " << m->fx.offset.x << m->fx.offset.y
            << m->fx.offset.z;
    else if (dynamic_cast<const GetGameSurfaceNameMsg*>(&msg))
        out << "GetGameSurfaceName";
    else if (auto* m = dynamic_cast<const StartHitReactSoundMsg*>(&msg))
        out << "StartHitReactSound " << m->hitReact;
    else if (dynamic_cast<const IsCharmedMsg*>(&msg))
        out << "IsCharmed";
    else if (auto* m = dynamic_cast<const StringMsg*>(&msg))
        out << "String " << Quoted(m->text) << " " << (m->sender ? "sender" : "null");
    else if (auto* m = dynamic_cast<const vyk::StartFadeMsg*>(&msg))
        out << "StartFade " << m->durations.Count() << ":" << (m->durations.Count() ? m->durations[0] : 0.0f) << " "
            << (m->colours.Count() ? m->colours[0].z : 0.0f) << " " << m->mode;
    else if (auto* m = dynamic_cast<const vyk::AnimCheckpointMsg*>(&msg))
        out << "AnimCheckpoint " << Quoted(m->checkpoint);
    else if (auto* m = dynamic_cast<const vyk::AniEventSignalMsg*>(&msg))
        out << "AniEventSignal " << m->signal;
    else if (auto* m = dynamic_cast<const vyk::AniEventWhatToLinkMsg*>(&msg))
        out << "AniEventWhatToLink " << int(m->link) << " " << m->what;
    else if (auto* m = dynamic_cast<const vyk::StartFxMsg*>(&msg))
        out << "StartFx " << m->attach << " " << m->rotation.y << " " << m->offset.z;
    else if (auto* m = dynamic_cast<const vyk::VoiceOverBeginsMsg*>(&msg))
        out << "VoiceOverBegins " << m->value;
    else
        out << "other " << msg.Name().CText();
    return out.str();
}

// Writes down every message it is handed; answers the questions the events ask.
class RecordingBehavior final : public ZR2CreatureBehavior {
public:
    bool HandleMsg(vyk::Msg& msg) override
    {
        // The message is written down before the answers below are filled in, so the line shows
        // what the sender put there. Doing it afterwards would mix this behaviour's own replies
        // into the expected text.
        seen.push_back(Describe(msg));
        // Gives surface questions a known answer that the event can compare with its text
        // argument.
        if (auto* m = dynamic_cast<GetGameSurfaceNameMsg*>(&msg))
            m->surfaceName = String::FromText("stone");
        if (auto* m = dynamic_cast<vyk::AniEventWhatToLinkMsg*>(&msg))
            m->linkTarget = linkTarget;
        return answers;
    }
    std::vector<std::string> seen;
    // Handed back for link questions. While it is null, such a question counts as answered but
    // names no creature to link.
    Creature* linkTarget = nullptr;
    bool answers = true;
};

class GameAnimEventsTest : public EngineFixture {
protected:
    void SetUp() override
    {
        // The services and the offline audio output are chosen before the base SetUp, which brings
        // the engine up from them. The message types and the creatures come after it, because they
        // need the running engine.
        services = {EngineService::Sounds, EngineService::Collision, EngineService::CreatureSimLod,
                    EngineService::CommonSpace, EngineService::CreatureTick};
        settings.audioOutput = vyk::AudioOutputKind::Offline;
        EngineFixture::SetUp();
        RegisterGameMsgTypes();
        vyk::RegisterCommonMsgTypes();
        // Only these two effect names exist in the tests, so any other name, such as rattle, takes
        // the path for an unknown effect.
        rumble.emplace(std::initializer_list<vyktest::TestRumbleEffect>{{"thud", 1.0f}, {"buzz", 0.5f}});
        creature = Make("malrek", &behavior);
        other = Make("guard", &otherBehavior);
    }
    void TearDown() override
    {
        // The shutdown runs backwards: the rumble effects go first, then the creatures while the
        // tick that holds them still exists, and the engine last. Tests therefore do not delete
        // the creatures they make.
        rumble.reset();
        vyk::CreatureTick::Instance()->ClearAllCreatures();
        EngineFixture::TearDown();
    }
    // Gives back two things: the creature as the result and its recording behaviour through
    // recorder. Without a home the creature belongs to no region, which is how malrek and guard
    // are made.
    Creature* Make(const char* name, RecordingBehavior** recorder, RegionDBase* home = nullptr)
    {
        const String text = String::FromText(name);
        CreatureCreateInfo info;
        info.name = &text;
        info.region = home;
        Creature* made = ::new (vyk::AllocKind::Creature) Creature(info);
        *recorder = new (vyk::AllocKind::Behaviors) RecordingBehavior;
        // The link is made in both directions: the creature passes its messages to the behaviour,
        // and the behaviour knows which creature it serves.
        made->SetTopBehavior(*recorder);
        (*recorder)->SetCreature(made);
        return made;
    }
    // The events receive a void pointer, which carries no type. It has to be made from the
    // AnimOwner part of the creature, since with several base classes that part may lie at another
    // address than the creature itself.
    static void* Owner(Creature* creature) { return static_cast<vyk::AnimOwner*>(creature); }

    // What an event did: the messages each creature was handed, then the other effects it had.
    std::string Effects(int32_t position, std::vector<ArgData> cells)
    {
        // The events get a bare pointer without a count, so the list must finish with an end cell.
        // The cells are passed by value, which lets the caller's list stay as it was.
        cells.push_back(ArgData{{}, ArgData::kEnd});
        // Everything an event can leave behind is put back first, so the text returned describes
        // this one call. Nothing is cleaned up afterwards, and a test may go on to inspect the
        // state the event left.
        behavior->seen.clear();
        otherBehavior->seen.clear();
        RumbleManager::StopAll();
        vyk::CreatureTick* tick = vyk::CreatureTick::Instance();
        tick->ResetTimeScales();
        creature->SetHidden(false);
        other->SetHidden(false);
        // The position is not checked here, so it must be a valid index into the table.
        GameAnimEvents::kEvents[position](cells.data(), Owner(creature));
        std::string out;
        for (const std::string& line : behavior->seen)
            out += line + ";";
        for (const std::string& line : otherBehavior->seen)
            out += "guard: " + line + ";";
        for (const RumblePlayEntry& entry : RumbleManager::GamePlaylist())
            out += Cat("rumble ", entry.effect->Name().CText(), ";");
        // Only classes 0 and 4 are looked at: 0 shows the scale that was asked for, and 4 is the
        // class expected to stay at 1. std::to_string writes six decimals, so a scale of 0.5 reads
        // as 0.500000 in the expected text.
        if (tick->TimeScale(0) != 1.0f || tick->TimeScale(4) != 1.0f)
            out += "scales " + std::to_string(tick->TimeScale(0)) + " " + std::to_string(tick->TimeScale(4)) + ";";
        if (creature->IsHidden())
            out += "hidden;";
        if (other->IsHidden())
            out += "guard hidden;";
        return out;
    }

    // Held in an optional because the effects can be created only in SetUp, after the engine is
    // up, and have to be gone before the engine is taken down.
    std::optional<vyktest::RumbleScope<>> rumble;
    GameMsgTypeScope types;
    // Effects clears and reads this recorder, so it must point to the behaviour that currently
    // receives the creature's messages.
    RecordingBehavior* behavior = nullptr;
    RecordingBehavior* otherBehavior = nullptr;
    Creature* creature = nullptr;
    Creature* other = nullptr;
};

TEST_F(GameAnimEventsTest, EveryEventPositionSendsItsMessageOrHasItsEffect)
{
    LogCapture messages;
    // One row for each position in the table. An empty expected text means that the event runs
    // without leaving anything Effects can see, for example when it names a creature that does not
    // exist.
    const struct {
        int32_t position;
        std::vector<ArgData> cells;
        // The attack rows show where optional cells go. Position 23 leaves the defaults: reach 0,
        // bones 2 and 3, answer -1. Position 24 puts its extra 7.5 into the answer, 25 puts 8.5
        // into the reach, and 26 replaces the bones with 11 and 12 before its reach of 9.5.
        // Position 27 adds 13 after the bones, then 6.5 as the answer and 9.5 as the reach.
        std::string expected;
    } cases[] = {
        {0, {Int(1)}, ""},
        {1, {Int(1)}, ""},
        {2, {Text("")}, ""},
        {3, {}, ""},
        {4, {Int(1)}, ""},
        {5, {Int(1)}, ""},
        {6, {Int(0), Int(3), Structure(kRotation), Structure(kOffset)}, ""},
        {7, {Text("")}, ""},
        {8, {Real(2.0f), Structure(kColour)}, "StartFade 1:2 0.75 0;"},
        {9, {Text("gate")}, "AnimCheckpoint 'gate';"},
        {10, {Int(6)}, "AniEventSignal 6;"},
        {11, {Int(2), Int(0), Int(0)}, "AniEventWhatToLink 1 2;"},
        {12, {Int(3), Int(0), Int(0)}, "AniEventWhatToLink 1 3;"},
        {13, {Int(4)}, "AniEventWhatToLink 0 4;"},
        {14, {}, ""},
        {15, {Text("nobody"), Int(0), Int(0)}, ""},
        {16, {Text("nobody"), Int(0), Int(0), Structure(kRotation), Structure(kOffset)}, ""},
        {17, {Text("nobody")}, ""},
        {18, {Int(3), Int(7)}, "WeaponLink 3 7 0 0;"},
        {19, {Int(3), Int(7)}, "WeaponLink 3 7 1 0;"},
        {20, {Int(3), Int(7)}, "WeaponLink 3 7 1 0;"},
        {21, {Int(3), Int(7)}, "WeaponLink 3 7 2 0;"},
        {22, {Int(3), Int(7)}, "WeaponLink 3 7 2 0;"},
        {23, {Int(2), Int(5), Int(3), Int(4), Real(1.5f)},
         "NotifyEnemyOfAttack 1 2 5 0 3 4 null null 1.5 0 kind1 0 2 3 1 -1 1;"},
        {24, {Int(2), Int(5), Int(3), Int(4), Real(1.5f), Real(7.5f)},
         "NotifyEnemyOfAttack 1 2 5 0 3 4 null null 1.5 0 kind1 0 2 3 1 7.5 1;"},
        {25, {Int(2), Int(5), Int(3), Int(4), Real(1.5f), Real(8.5f)},
         "NotifyEnemyOfAttack 1 2 5 0 3 4 null null 1.5 0 kind1 8.5 2 3 1 -1 1;"},
        {26, {Int(2), Int(5), Int(3), Int(4), Real(1.5f), Int(11), Int(12), Real(9.5f)},
         "NotifyEnemyOfAttack 1 2 5 0 3 4 null null 1.5 0 kind1 9.5 11 12 1 -1 1;"},
        {27, {Int(2), Int(5), Int(3), Int(4), Real(1.5f), Int(11), Int(12), Int(13), Real(6.5f), Real(9.5f)},
         "NotifyEnemyOfAttack 1 2 5 0 3 4 null null 1.5 0 kind1 9.5 11 12 13 6.5 1;"},
        {28, {Real(20.0f)}, "NotifyEnemyThatAttackHit 20 self 8 0''0;"},
        {29, {Text("axe"), Text("chop")}, "NotifyEnemyWhichAttackHit 'axe' 'chop';"},
        {30, {Int(9)}, "NotifyEnemyOfUnstoppable 1 9;"},
        {31, {Text("combo")}, "AttackComboTest 'combo';"},
        {32, {}, "AttackComboTest 'end';"},
        {33, {Int(4), Int(5)}, "HandToHandInfo 4 5;"},
        {34, {}, "AlignMe -1 -1;"},
        {35, {Int(8)}, "AlignMe 0 8;"},
        {36, {Int(3)}, "NotifyEnemyOfStealthKillFinish 3;"},
        {37, {Int(8)}, "AlignMe 1 8;"},
        {38, {Text("wide")}, "Camera_SetCurrentSetupByName 'wide';"},
        {39, {Int(2)}, "Camera_PlayBoneCamera 2;"},
        {40, {Text("set")}, "Camera_PlayBoneCameraSetByName 'set';"},
        {41, {}, "Camera_FollowMasterCreature;"},
        {42, {Int(1), Int(2), Int(3)}, "Camera_SetShake_Simple 1 2 3;"},
        {43, {}, "ActivateInteractable;"},
        {44, {Int(1), Int(5)}, "ControlBoneOrient 0 1 1 -1 -1 0001;"},
        {45, {Text("up"), Int(0), Real(45.0f), Real(9.0f)}, "ThrowEnemy 'up' '' 45 9;"},
        {46, {Int(3)}, "SetHitLevel 3;"},
        {47, {Int(2)}, "PushPullObject 2;"},
        {48, {}, "LoopInteractionTest;"},
        {49, {}, "MissileLaunch;"},
        {50, {Real(0.5f), Int(0)}, "scales 0.500000 1.000000;"},
        {51, {Int(1), Int(6)}, "BlurControl 1 0 0 6 -1 -1 0;"},
        {52, {Int(1), Int(6), Int(7), Int(8), Int(9)}, "BlurControl 1 0 9 6 7 8 0;"},
        {53, {Int(1), Int(1)}, "NotifyEnemyOfGrabAttack 0 1 0 '''''' 0;"},
        {54, {Int(1), Int(1)}, "NotifyEnemyOfGrabAttack 1 1 0 '''''' 0;"},
        {55, {Int(1), Int(1)}, "NotifyEnemyOfGrabAttack 2 1 1 '''''' 0;"},
        {56, {}, "guard: StealthShadowsTurnOn 1;"},
        {57, {}, "guard: StealthShadowsTurnOn 0;"},
        {58, {Int(1)}, "WeaponState 1 0;"},
        {59, {Int(0), Int(3), Structure(kRotation), Structure(kOffset)}, "AttackHitStartFX none 3 0.51.52.5 456;"},
        {60, {Int(0), Text("mud")}, "GetGameSurfaceName;"},
        {61, {Int(4)}, "StartHitReactSound 4;"},
        {62, {Text("thud")}, "rumble thud;"},
        {63, {Text("buzz")}, "IsCharmed;rumble buzz;"},
        // What the stop does shows in RumbleEventsPlayAndStopTheNamedEffect.
        {64, {Text("thud")}, ""},
        {65, {Int(300), Int(1)}, ""},
        {66, {Text("guard"), Text("hello")}, "guard: String 'hello' sender;"},
        {67, {Int(0), Text("guard")}, "guard hidden;"},
        {68, {Text("guard"), Real(3.0f), Structure(kColour)}, "guard: StartFade 1:3 0.75 0;"},
    };
    // An event added to the table fails here until it has a row of its own.
    ASSERT_EQ(std::size(cases), size_t(GameAnimEvents::kEventCount));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& test = cases[i];
        // The rows must stand in position order without gaps. Together with the size check this
        // proves that no position is left out or tested twice.
        ASSERT_EQ(test.position, int32_t(i));
        // Calling a null entry would crash the whole run, so the test stops here and reports the
        // index instead.
        ASSERT_NE(GameAnimEvents::kEvents[i], nullptr) << i;
        EXPECT_EQ(Effects(test.position, test.cells), test.expected) << "position " << test.position;
    }
}

TEST_F(GameAnimEventsTest, RumbleEventsPlayAndStopTheNamedEffect)
{
    LogCapture messages;
    // Effects stops all rumble before the event but not after it, so thud is still playing when
    // the next lines try to stop it.
    EXPECT_EQ(Effects(62, {Text("THUD")}), "rumble thud;") << "names are matched whatever their case";
    std::vector<ArgData> thud = Ended({Text("thud")});
    // Called directly, because Effects would empty the playlist itself and hide whether the stop
    // event did anything.
    GameAnimEvents::kEvents[64](thud.data(), Owner(creature));
    EXPECT_TRUE(RumbleManager::GamePlaylist().IsEmpty());

    EXPECT_EQ(Effects(62, {Text("rattle")}), "");
    EXPECT_EQ(Effects(64, {Text("rattle")}), "");
    // An unknown name is reported by both events, once for the play and once for the stop, which
    // makes two.
    EXPECT_EQ(messages.Count("Failed to find Rumble Effect 'rattle'... be sure that spelling is correct"), 2);
}

TEST_F(GameAnimEventsTest, ScaleTimeMaySpareTheCreaturesOwnClassAndAlwaysLeavesClassFourAtOne)
{
    vyk::CreatureTick* tick = vyk::CreatureTick::Instance();
    // The creature is moved out of class 0 so that its own class can be told from the others. The
    // table is called directly below, since Effects would reset the scales set here.
    creature->timeScaleIndex = 2;
    tick->SetTimeScale(2, 0.75f);
    // Starting from 3 shows that class 4 is actively set to 1. If it were merely skipped, 3 would
    // remain after the event.
    tick->SetTimeScale(4, 3.0f);
    // The second cell asks for the creature's own class to be spared: class 2 keeps 0.75 while
    // classes 0 and 9 go to 0.25.
    std::vector<ArgData> spare = Ended({Real(0.25f), Int(1)});
    GameAnimEvents::kEvents[50](spare.data(), Owner(creature));
    EXPECT_EQ(tick->TimeScale(2), 0.75f) << "the creature's own class is spared";
    EXPECT_EQ(tick->TimeScale(0), 0.25f);
    EXPECT_EQ(tick->TimeScale(9), 0.25f);
    EXPECT_EQ(tick->TimeScale(4), 1.0f);
    // With 0 in the second cell the creature's class is scaled like the rest, so class 2 goes from
    // 0.75 to 0.5.
    std::vector<ArgData> all = Ended({Real(0.5f), Int(0)});
    GameAnimEvents::kEvents[50](all.data(), Owner(creature));
    EXPECT_EQ(tick->TimeScale(2), 0.5f);
    EXPECT_EQ(tick->TimeScale(4), 1.0f);
}

// Asks whether the creature is charmed or in combat, and answers as the test says.
class AnsweringBehavior final : public ZR2CreatureBehavior {
public:
    bool HandleMsg(vyk::Msg& msg) override
    {
        if (auto* combat = dynamic_cast<vyk::IsInCombatModeMsg*>(&msg)) {
            // The field is filled in even when the message is then reported as not handled. This
            // lets a test prove that the return value decides and not the field alone.
            combat->inCombat = inCombat;
            return handles;
        }
        // Being charmed has no field to fill in: handling the message is itself the yes.
        return dynamic_cast<IsCharmedMsg*>(&msg) && handles;
    }
    bool handles = false;
    bool inCombat = false;
};

TEST_F(GameAnimEventsTest, UnansweredQuestionsReadAsNoAndAMissingSurfaceMatchesNothing)
{
    // From here on the fixture's recorder no longer gets the creature's messages, so Effects is
    // not used again until a new recorder is in place.
    auto* answering = new (vyk::AllocKind::Behaviors) AnsweringBehavior;
    creature->SetTopBehavior(answering);
    answering->SetCreature(creature);
    // The first row says yes in the field but does not handle the message, which must read as no.
    // Only the last row both handles it and says yes.
    const struct {
        bool handles;
        bool inCombat;
        bool expected;
    } cases[] = {{false, true, false}, {true, false, false}, {true, true, true}};
    std::vector<ArgData> rumbleName = Ended({Text("buzz")});
    for (const auto& test : cases) {
        answering->handles = test.handles;
        answering->inCombat = test.inCombat;
        // Only the owner, the last argument, is given. The null owner tried after the loop has to
        // read as not in combat.
        EXPECT_EQ(GameAnimEvents::IsInCombatMode(nullptr, nullptr, nullptr, nullptr, Owner(creature)), test.expected);
        RumbleManager::StopAll();
        GameAnimEvents::kEvents[63](rumbleName.data(), Owner(creature));
        // The buzz event plays only for a charmed creature, so the playlist holds one entry when
        // the question was handled and none when it was not. The combat value makes no difference
        // here.
        EXPECT_EQ(RumbleManager::GamePlaylist().Count(), test.handles ? 1 : 0) << "charmed only when answered";
    }
    EXPECT_FALSE(GameAnimEvents::IsInCombatMode(nullptr, nullptr, nullptr, nullptr, nullptr));

    // The surface is asked, but a missing text is never compared.
    behavior = new (vyk::AllocKind::Behaviors) RecordingBehavior;
    creature->SetTopBehavior(behavior);
    behavior->SetCreature(creature);
    // The end cell stands where the text would be. The surface question is still sent, and the
    // event must finish without reading a text that is not there.
    EXPECT_EQ(Effects(60, {Int(0)}), "GetGameSurfaceName;");
    // Now there is a text to set against the recorder's answer of stone. Effects reports the
    // question and no further message.
    EXPECT_EQ(Effects(60, {Int(0), Text("Stone")}), "GetGameSurfaceName;");
}

TEST_F(GameAnimEventsTest, ShowCreatureHidesTheNamedCreatureOrItselfButNeverOnANameThatMatchesNone)
{
    // Without a name the event acts on the creature that plays the animation.
    EXPECT_EQ(Effects(67, {Int(0)}), "hidden;");
    // A name that matches nobody must not fall back to the sender, or a misspelt name would make
    // the wrong creature vanish.
    EXPECT_EQ(Effects(67, {Int(0), Text("nobody")}), "");
    // Effects shows both creatures before the event, so the empty text means that guard is still
    // visible afterwards.
    EXPECT_EQ(Effects(67, {Int(1), Text("guard")}), "");
    // A fade or a text for an unknown name is dropped: neither creature receives a message.
    EXPECT_EQ(Effects(68, {Text("nobody"), Real(1.0f), Structure(kColour)}), "");
    EXPECT_EQ(Effects(66, {Text("nobody"), Text("hi")}), "");
}

TEST_F(GameAnimEventsTest, AFadeOnANamedCreatureGoesToTheOneOfTheSendersHomeRegionElseToAnyOfThatName)
{
    RegionDBase crypt;
    RegionDBase hall;
    RecordingBehavior* sent = nullptr;
    RecordingBehavior* away = nullptr;
    RecordingBehavior* near = nullptr;
    // The sender needs a home region of its own here, so the events below are called with it as
    // owner instead of going through Effects, which sends as malrek.
    Creature* sender = Make("sender", &sent, &crypt);
    // The twin of another region lives first.
    Make("twin", &away, &hall);
    const std::vector<ArgData> fade = Ended({Text("twin"), Real(2.0f), Structure(kColour)});
    GameAnimEvents::kEvents[68](fade.data(), Owner(sender));
    EXPECT_EQ(away->seen, std::vector<std::string>{"StartFade 1:2 0.75 0"}) << "none in the home region";

    // The old line is removed so that the last checks see only the second fade.
    away->seen.clear();
    // This twin is made after the other, so a search that simply took the first creature of that
    // name would pick the wrong one.
    Make("twin", &near, &crypt);
    GameAnimEvents::kEvents[68](fade.data(), Owner(sender));
    EXPECT_EQ(near->seen, std::vector<std::string>{"StartFade 1:2 0.75 0"});
    EXPECT_TRUE(away->seen.empty());
    EXPECT_TRUE(sent->seen.empty());
}

TEST_F(GameAnimEventsTest, AVoiceOverPlaysInRangeOfTheOneListenerAndALipStreamAnnouncesItsInstance)
{
    vyk::SoundManager* sounds = vyk::SoundManager::Instance();
    vyk::Listener ownListener;
    // Uses the listener the manager already has and adds its own only when there is none, so that
    // exactly one position counts for the range.
    vyk::Listener* listener = sounds->GetListener({}, nullptr);
    if (!listener) {
        listener = &ownListener;
        sounds->AddListener(listener);
    }
    vyk::Matrix at;
    // The point (3, 4, 0) is 5 units from the origin, where the creature was made. A range of 5.5
    // therefore reaches the listener, and a range of exactly 5 does not, so the limit itself is
    // out of range.
    at.SetTranslation({3, 4, 0});
    listener->SetTransform(at);
    vyk::RefCountPtr<CountingSound<vyk::LipStream>> line(new CountingSound<vyk::LipStream>("vo/line"));
    vyk::RefCountPtr<CountingSound<vyk::Sound>> grunt(new CountingSound<vyk::Sound>("grunt"));
    // Each row changes one condition at a time. The started column counts both sounds together,
    // and the last column holds the announcement, which a lip stream makes and a plain sound does
    // not.
    const struct {
        const char* what;
        vyk::Sound* sound;
        float range;
        bool listening;
        int32_t started;
        std::string seen;
    } cases[] = {
        {"a lip stream before any keeper", line.Get(), FLT_MAX, true, 1, "VoiceOverBegins 9;"},
        {"just within", line.Get(), 5.5f, true, 1, "VoiceOverBegins 9;"},
        {"at the range", line.Get(), 5.0f, true, 0, ""},
        {"no listener", line.Get(), FLT_MAX, false, 0, ""},
        {"a plain sound plays unannounced", grunt.Get(), FLT_MAX, true, 1, ""},
        {"no sound", nullptr, FLT_MAX, true, 0, ""},
    };
    for (const auto& test : cases) {
        vyk::LevelEnvironment::Global().soundRange = test.range;
        // The listener is taken away for this row alone and added back at the end of the loop
        // body, so the later rows find it again.
        if (!test.listening)
            sounds->RemoveListener(listener);
        // Both counts go back to 0, because the sounds are shared by all the rows.
        line->started = grunt->started = 0;
        // The 9 is the value after the sound, and it comes back in the announcement as
        // "VoiceOverBegins 9". The sound is put in front of it.
        std::vector<ArgData> cells = {Int(9)};
        if (test.sound)
            cells.insert(cells.begin(), Pointer(test.sound, ArgData::kSound));
        // Where there is no sound a plain 0 takes its place, so that the 9 stays in the second
        // cell.
        EXPECT_EQ(Effects(3, test.sound ? cells : std::vector<ArgData>{Int(0), Int(9)}), test.seen) << test.what;
        EXPECT_EQ(line->started + grunt->started, test.started) << test.what;
        if (!test.listening)
            sounds->AddListener(listener);
    }
    // The sound range is global and would otherwise carry over into later tests.
    vyk::LevelEnvironment::Global().Reset();
    // The test's own listener is a local variable. The manager must let go of it before the
    // function ends, or it would keep a pointer to an object that no longer exists.
    if (listener == &ownListener)
        sounds->RemoveListener(listener);
}

TEST_F(GameAnimEventsTest, AnEmbeddedAttackCopiesEveryField)
{
    // These fields are given values that differ from the defaults, so a field missed by the copy
    // would show. The answer is left alone and has to arrive with its default of -1.
    NotifyEnemyOfAttackMsg outer;
    outer.attack.attackId = 12;
    outer.attack.transform.SetTranslation({1, 2, 3});
    outer.attack.hasTransform = 1;
    const NotifyEnemyOfAttackMsg copy = outer;
    EXPECT_EQ(copy.attack.attackId, 12);
    EXPECT_EQ(copy.attack.transform, outer.attack.transform);
    EXPECT_EQ(copy.attack.answer, -1.0f);
    EXPECT_EQ(copy.attack.unblocked, copy.attack.active);
    GrabAttackReactMsg react;
    react.names[1] = String::FromText("hoist");
    NotifyEnemyOfGrabAttackMsg grab;
    // The cast picks out the part that holds only the fields, so the assignment copies the names
    // and leaves the rest of the embedded message as it was.
    static_cast<GameMsgFields<66>&>(grab.react) = react;
    EXPECT_STREQ(grab.react.names[1].CText(), "hoist");
    // This compares addresses, not letters: the copy points to the same characters as the
    // original, so no second text was made.
    EXPECT_EQ(grab.react.names[1].CText(), react.names[1].CText()) << "the strings are shared";
}

} // namespace animeventtest
