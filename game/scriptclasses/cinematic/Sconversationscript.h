#pragma once

#include "game/scriptclasses/cinematic/_Sconversationscript.h"
#include "vykScene/creature/WeakCreature.h"

#include <cstdint>

class ConversationHandshakeMsg;

// The engine side of "conversationscript", an exchange between two creatures on a creature that is never
// drawn. The start handshake names the participants (kept in the members "first" and "second" too) and
// enters the conversing state; once that state's code has run out both are released and the conversation
// rests. A participant that went meanwhile is addressed no more.
class Sconversationscript : public _Sconversationscript {
public:
    static constexpr float kMisplacedCallStall = 30.0f;

    explicit Sconversationscript(vyk::ScriptType* type) : _Sconversationscript(type) {}

    // The conversation's own messages first, then the base's; true when either handled it.
    bool HandleMsg(vyk::Msg& msg) override;
    // In place of the lighting: clears the participants and finds the states.
    void SetupLighting(bool flag) override;

    Creature* First() const { return m_first.Get(); }

    // Natives.
    vyk::Sequence* Say(vyk::ScriptObject* owner, scriptwords::NativeSlot<Creature> speaker, const vyk::String& sound,
                       const vyk::String& animation, bool firstTurns, bool secondTurns);
    vyk::Sequence* PlayAnimation(vyk::ScriptObject* owner, scriptwords::NativeSlot<Creature> creature,
                                 const vyk::String& animation);

private:
    void Handshake(ConversationHandshakeMsg& msg);
    // Both participants are told the conversation ends.
    void Release(ConversationHandshakeMsg& msg);
    void SetParticipants(Creature* first, Creature* second);
    vyk::Sequence* Stall(const char* method);

    int32_t m_conversingState = -1;
    int32_t m_doNothingState = -1;
    WeakCreature m_first;
    WeakCreature m_second;
};
