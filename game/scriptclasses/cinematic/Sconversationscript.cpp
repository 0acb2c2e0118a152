/*
 * Plays an exchange between two creatures while its script is in the conversing state. A handshake
 * of value 0 stores the pair and enters that state; the script then calls Say and PlayAnimation,
 * which map the creature they are given to one of the pair and start a controller behaviour for
 * it. The exchange ends by a handshake of value 2, or on the first frame that finds the state's
 * script thread gone, and both ways go through Release. SetupLighting must have found the state
 * indices before.
 */
#include "game/scriptclasses/cinematic/Sconversationscript.h"

#include "game/ai/speech/ControllerBehavior.h"
#include "game/messages/ZR2Msg.h"
#include "game/script/binding/ScriptEvents.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykScene/utility/WaitBehavior.h"
#include "vykSys/debug/CommonDebugFlags.h"
#include "vykSys/log/DebugLog.h"

// Keeps the pair twice and in step: the handles serve this class, the data members the script.
void Sconversationscript::SetParticipants(Creature* first, Creature* second)
{
    m_first.Set(first);
    m_second.Set(second);
    SetDataFirst(first);
    SetDataSecond(second);
}

void Sconversationscript::SetupLighting(bool /*flag*/)
{
    SetParticipants(nullptr, nullptr);
    m_conversingState = scriptbind::StateIndex(*this, "conversingstate");
    m_doNothingState = scriptbind::StateIndex(*this, "donothingstate");
}

bool Sconversationscript::HandleMsg(vyk::Msg& msg)
{
    bool handled = true;
    if (dynamic_cast<vyk::ProcessMsg*>(&msg)) {
        // Going to the do-nothing state makes this test fail from then on, so the pair is released
        // once.
        if (CurrentState() == m_conversingState && !Thread()) {
            ConversationHandshakeMsg ending;
            ending.value = 2;
            Release(ending);
            GotoState(m_doNothingState);
        }
    } else if (auto* handshake = dynamic_cast<ConversationHandshakeMsg*>(&msg)) {
        Handshake(*handshake);
    } else if (dynamic_cast<vyk::DrawMsg*>(&msg)) {
        handled = !DebugFlags::IsSet(kDebugCommon, CommonDebugFlag::DebugConversationStuff);
    } else {
        handled = false;
    }
    return Sbasecreaturescript::HandleMsg(msg) || handled;
}

void Sconversationscript::Handshake(ConversationHandshakeMsg& msg)
{
    if (msg.value == 0) {
        // The pair is stored before the branch so that the conversing state's code already finds
        // it in first and second.
        SetParticipants(msg.creature, msg.other);
        GotoState(m_conversingState);
    } else if (msg.value == 2) {
        Release(msg);
        GotoState(m_doNothingState);
    }
}

// The handles are kept after this, so First() can still answer once the conversation is over.
void Sconversationscript::Release(ConversationHandshakeMsg& msg)
{
    if (Creature* first = m_first.Get())
        first->HandleMsg(msg);
    if (Creature* second = m_second.Get())
        second->HandleMsg(msg);
}

vyk::Sequence* Sconversationscript::Stall(const char* method)
{
    DebugPrint("You can only call \"%s\" from the conversing state\n Creature %s is calling it %s", method, OwnName(),
               "from some other state.");
    float seconds = kMisplacedCallStall;
    return StartBehavior(vyk::CreateBehaviorOf<vyk::WaitBehavior>, &seconds);
}

vyk::Sequence* Sconversationscript::Say(vyk::ScriptObject* /*owner*/, scriptwords::NativeSlot<Creature> speaker,
                                        const vyk::String& sound, const vyk::String& animation, bool firstTurns,
                                        bool secondTurns)
{
    if (CurrentState() != m_conversingState)
        return Stall("Say");
    Creature* talker = speaker.Value();
    if (!talker || sound.IsEmpty() || animation.IsEmpty())
        return nullptr;
    // The speaker is first, or else speaks as the second: the listener is the other participant, and
    // each turn flag goes with its participant.
    const bool firstSpeaks = talker == m_first.Get();
    Creature* voice = firstSpeaks ? talker : m_second.Get();
    Creature* listener = firstSpeaks ? m_second.Get() : m_first.Get();
    // The second may be null or gone. A missing listener, by contrast, does not stop the line and
    // only drops the second handshake.
    if (!voice)
        return nullptr;
    // With firstTurns false and secondTurns true, a line of the second gives true for the speaker
    // and false for the listener.
    const ControllerInitData record{ControllerBehavior::kSpeak, sound.CText(), animation.CText(), voice, listener,
                                    firstSpeaks ? firstTurns : secondTurns, firstSpeaks ? secondTurns : firstTurns};
    vyk::Sequence* controller = StartBehavior(vyk::CreateBehaviorOf<ControllerBehavior>, &record);
    // Each side gets its own handshake, with creature and other swapped, on every line; the value
    // is left at the message's default.
    ConversationHandshakeMsg joining;
    joining.creature = voice;
    joining.other = listener;
    joining.controlling = GetCreatureOf();
    voice->HandleMsg(joining);
    if (listener) {
        ConversationHandshakeMsg listening;
        listening.creature = listener;
        listening.other = voice;
        listening.controlling = GetCreatureOf();
        listener->HandleMsg(listening);
    }
    return controller;
}

vyk::Sequence* Sconversationscript::PlayAnimation(vyk::ScriptObject* /*owner*/,
                                                  scriptwords::NativeSlot<Creature> creature,
                                                  const vyk::String& animation)
{
    if (CurrentState() != m_conversingState)
        return Stall("PlayAnimation");
    Creature* actor = creature.Value();
    if (!actor || animation.IsEmpty())
        return nullptr;
    const bool firstActs = actor == m_first.Get();
    Creature* animating = firstActs ? actor : m_second.Get();
    Creature* other = firstActs ? m_second.Get() : m_first.Get();
    if (!animating)
        return nullptr;
    // Unlike Say this sends no handshakes, and both turn flags are fixed at true.
    const ControllerInitData record{ControllerBehavior::kPlayAnimation, "", animation.CText(), animating, other,
                                    true, true};
    return StartBehavior(vyk::CreateBehaviorOf<ControllerBehavior>, &record);
}
