#pragma once

#include "game/ai/actor/ActorBehavior.h"
#include "vykScene/creature/WeakCreature.h"
#include "vykSys/text/String.h"

#include <cstdint>
#include <memory>

class SpeechHandler;

// "inconversation_lite": the partner (may be null), the conversation or cinematic creature that controls
// it, the idle animation ("idle" when empty) and whether it is a cinematic.
struct InConversationLiteInitData {
    Creature* partner = nullptr;
    Creature* controlling = nullptr;
    vyk::String idle;
    bool cinematic = false;
};

// The part a creature without a mind of its own (a boss, a dumb actor) takes in a conversation or cinematic:
// it faces its partner in its idle, speaks and animates the phrases handed to it and tells the controlling
// creature when each ends, as "inconversation" does for a monster. It runs until its owner removes it.
class InConversationLiteBehavior : public ActorBehavior {
public:
    static constexpr const char* kBehaviorName = "inconversation_lite";

    InConversationLiteBehavior();
    ~InConversationLiteBehavior() override;
    vyk::String Name() override;
    void Init(const void* initData) override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    bool HandlePhraseHandshake(PhraseHandshakeMsg& msg) override;
    bool HandleDraw(vyk::DrawMsg&) override { return false; }

    Creature* Controlling() const { return m_controlling.Get(); }
    const vyk::String& Idle() const { return m_idle; }
    bool Cinematic() const { return m_cinematic; }

private:
    WeakCreature m_controlling;
    vyk::String m_idle;
    bool m_cinematic = false;
    std::unique_ptr<SpeechHandler> m_speech;
};

// Registers "inconversation_lite"; nothing without a behaviour manager.
void RegisterInConversationLiteBehavior();
