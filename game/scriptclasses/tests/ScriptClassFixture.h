/*
 * Sets up what the script class tests run in: a script manager with the shipped classes
 * registered, the native declarations compiled together with a test's own package, and creatures
 * whose behaviour writes down the messages it is handed. A test calls Load first, then makes
 * creatures, moves their scripts on with Frame and compares the lines a Recorder received. Several
 * of the services are shared by the whole process, so the destructor takes them down in a set
 * order and restores what a test may have changed.
 */
#pragma once

#include "game/ai/speech/SpeechHandler.h"
#include "game/input/Input.h"
#include "game/messages/GameMsgTypes.h"
#include "game/messages/ZR2Msg.h"
#include "game/save/CheckpointID.h"
#include "game/script/binding/ScriptEvents.h"
#include "game/script/tests/ShippedScriptClasses.h"
#include "game/scriptclasses/tests/ShippedGameClasses.h"
#include "tests/support/CreatureServices.h"
#include "tests/support/GameMsgTypeScope.h"
#include "vykApp/frame/GameBase.h"
#include "vykScene/behavior/CreatureBehavior.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykScene/query/CreatureQueries.h"
#include "vykScene/utility/WaitBehavior.h"

#include <gtest/gtest.h>

#include <cmath>

#include <sstream>
#include <string>
#include <vector>

// The game's creature script classes over their shipped declarations, with creatures that record what
// they are told, for the tests of the scene, conversation and level-object classes.
namespace scriptclasstest {

using vyk::String;

// Keeps a line for every message of a conversation or cinematic it is handed, answers the creature state
// asked of it, and takes every phrase.
class Recorder final : public vyk::CreatureBehavior {
public:
    // The first type that matches decides the line: a word, then the fields parted by spaces, with
    // "null" for a missing creature, as in "Handshake 1 anna null null". Tests compare this text,
    // so a change of format or field order breaks them.
    bool HandleMsg(vyk::Msg& msg) override
    {
        std::ostringstream out;
        const auto name = [](const Creature* c) { return c ? c->Name().CText() : "null"; };
        if (auto* m = dynamic_cast<ConversationHandshakeMsg*>(&msg)) {
            out << "Handshake " << m->value << " " << name(m->creature) << " " << name(m->other) << " "
                << name(m->controlling);
        } else if (auto* m = dynamic_cast<PhraseHandshakeMsg*>(&msg)) {
            // The flag is written as a number, whatever small type it has.
            out << "Phrase " << m->kind << " " << m->sound.CText() << " " << m->animation.CText() << " "
                << name(m->creature) << " " << int(m->flag);
        } else if (auto* m = dynamic_cast<CinematicStartingMsg*>(&msg)) {
            out << "Starting " << name(m->cinematic);
        } else if (auto* m = dynamic_cast<CinematicFinishingMsg*>(&msg)) {
            out << "Finishing " << name(m->cinematic);
        } else if (auto* m = dynamic_cast<vyk::StartScreenMaskMsg*>(&msg)) {
            out << "Mask " << m->wipeFrac << " " << m->duration << " " << m->colour.w;
        } else if (auto* m = dynamic_cast<TeleportMsg*>(&msg)) {
            out << "Teleport " << m->position.x << " " << m->position.y << " " << m->heading;
        } else if (auto* m = dynamic_cast<CheckpointMsg*>(&msg)) {
            out << "Checkpoint " << (m->checkpoint ? m->checkpoint->checkpoint.CText() : "null");
            if (m->transform) {
                vyk::Vec3 at;
                m->transform->GetTranslation(&at);
                // The heading the x axis (the first row) points along.
                const float heading = std::atan2(m->transform->m[0][1], m->transform->m[0][0]);
                // The heading is in radians: a first row that starts 0, 1 gives about 1.5708.
                out << " at " << at.x << " " << at.y << " " << at.z << " heading " << heading;
            }
        } else if (auto* m = dynamic_cast<vyk::RequestAnimSeqMsg*>(&msg)) {
            out << "Sequence " << (m->sequenceName ? m->sequenceName : "");
        } else if (auto* m = dynamic_cast<CreatureStateMsg*>(&msg)) {
            // The line is written before the state is filled in, so it shows the value the asker
            // sent. This branch returns by itself because its result is answersState; with that
            // false the state is still filled in, but the message counts as not handled.
            out << "State " << m->state << " " << m->reserved << " " << m->param;
            m->state = state;
            received.push_back(out.str());
            return answersState;
        } else {
            // Messages of other types leave no line and get the base behaviour's result.
            return CreatureBehavior::HandleMsg(msg);
        }
        received.push_back(out.str());
        return true;
    }
    String Name() override { return String::FromText("recorder"); }

    // One line per recorded message, in order of arrival.
    std::vector<std::string> received;
    int32_t state = 0;
    bool answersState = true;
};

// A plain function, so that it can be passed as a creature's top creator and as the player's.
inline vyk::Behavior* CreateRecorder()
{
    return new (vyk::AllocKind::Behaviors) Recorder;
}

class ScriptClassFixture : public ::testing::Test, public vyktest::CreatureServices {
protected:
    ScriptClassFixture() : scripts(vyk::ScriptManager::Create())
    {
        // The game's message scope cleared the common types with the rest.
        vyk::RegisterCommonMsgTypes();
        // Type registration follows the common messages and comes before the classes are
        // registered with the manager.
        RegisterGameMsgTypes();
        RegisterShippedGameClasses(*scripts);
    }
    // The creatures go first, while the script manager that their scripts came from still exists;
    // the packages are emptied before the manager is destroyed too. The player's top creator and
    // the conversation volume are process-wide, so they are put back for the next test.
    ~ScriptClassFixture() override
    {
        tick->ClearAllCreatures();
        vyk::SetPlayerTopCreator(nullptr);
        packages = SourcePackages();
        vyk::ScriptManager::Destroy();
        // Input is destroyed only if it was made, as a test need not have called Load.
        if (vyk::InstanceSlot<Input>::Instance())
            Input::Destroy();
        SpeechHandler::SetConversationVolume(1.0f);
    }
    // The game's declarations with the test's package over them; the play controls on.
    void Load(const char* package)
    {
        // A failed assertion leaves Load only, not the test that called it; the caller has to
        // check for a fatal failure if it must stop there.
        ASSERT_TRUE(packages.Add("native", ShippedNativeDeclarations({"assets/scripts/native/camera.vys",
                                                                      "assets/scripts/native/hud.vys",
                                                                      "assets/scripts/native/zr2creaturescript.vys",
                                                                      "assets/scripts/native/cinematic.vys",
                                                                      "assets/scripts/native/conversation.vys",
                                                                      "assets/scripts/native/worldobject.vys"})));
        ASSERT_TRUE(packages.Add("test", package, {"native"}));
        // Compile returns its errors as text, so an empty string means success and a failure
        // prints the errors in the test's output.
        ASSERT_EQ(packages.Compile(), "");
        Input::SetEnabled(true);
    }

    // Without a path the creature gets no script, and without a creator no top behaviour is asked
    // for. The result is a bare pointer that the test does not delete; the destructor clears the
    // creatures.
    Creature* Make(const char* name, const char* path = nullptr, vyk::BehaviorCreator top = nullptr)
    {
        const String text = String::FromText(name);
        const String scriptName = String::FromText(path ? path : "");
        CreatureCreateInfo info;
        // The record holds addresses of the two local strings, so they have to live until the
        // constructor has run.
        info.name = &text;
        info.scriptName = path ? &scriptName : nullptr;
        info.topCreator = top;
        return ::new (vyk::AllocKind::Creature) Creature(info);
    }
    Creature* Named(const char* name) { return tick->FindCreatureByName(String::FromText(name)); }
    Recorder* MakeRecorder(const char* name)
    {
        // Gives the creature's behaviour, not the creature, so a test can read the lines directly.
        return dynamic_cast<Recorder*>(Make(name, nullptr, CreateRecorder)->TopBehavior());
    }
    Recorder* MakePlayer()
    {
        // The creator is set before the creature is made, and stays set until the destructor
        // clears it.
        vyk::SetPlayerTopCreator(CreateRecorder);
        return MakeRecorder("malrek");
    }
    // A frame of a creature's script: it runs on, then the frame's message.
    static void Frame(vyk::ScriptObject* script, float dt = 0.1f)
    {
        // No game loop runs here, so the frame number is moved on by hand.
        ++FrameNumber;
        script->Resume(0);
        vyk::ProcessMsg process(dt, 1.0f);
        // The cast is unchecked: the script has to be a creature script whose creature still
        // exists after Resume.
        static_cast<Sbasecreaturescript*>(script)->GetCreatureOf()->HandleMsg(process);
    }
    static int32_t State(const vyk::ScriptObject* script, const char* name)
    {
        return scriptbind::StateIndex(*script, name);
    }
    static scriptwords::NativeSlot<Creature> Slot(vyk::ScriptWord& word, Creature* creature)
    {
        // The slot keeps the address of the caller's word, so that word has to outlive it.
        word = vyk::ScriptWord(creature);
        return {&word};
    }
    // Whether a native started a sequence; the caller's part, stopping it, is done here.
    static bool Started(vyk::Sequence* sequence)
    {
        // Null means the native started nothing.
        if (!sequence)
            return false;
        sequence->Stop();
        return true;
    }
    // Whether the sequence is the stall's wait; stopped as Started does.
    static bool IsWait(vyk::Sequence* sequence)
    {
        // The type is read before Started stops the sequence, which may not outlast that. Null
        // gives false.
        const bool wait = dynamic_cast<vyk::WaitBehavior*>(sequence) != nullptr;
        Started(sequence);
        return wait;
    }

    // Declared before the other members, so its scope opens before the constructor's body
    // registers the types and closes after the destructor's body has run.
    GameMsgTypeScope gameMsgTypes;
    // Not owned through this pointer: the manager ends with ScriptManager::Destroy.
    vyk::ScriptManager* scripts;
    SourcePackages packages;
};

} // namespace scriptclasstest
