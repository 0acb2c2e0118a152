/*
 * Runs a phrase purely by messages: Init sends the start to the creature, and the behaviour then
 * waits for the end message that fits its mode. It does no work per step, so a creature that takes
 * the start but sends no end leaves it running.
 */
#include "game/ai/speech/ControllerBehavior.h"

#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/creature/Creature.h"

namespace {


vyk::String TextOf(const char* text)
{
    // A null name becomes the empty string, so the messages carry a valid text either way.
    return vyk::String::FromText(text ? text : "");
}

} // namespace

void ControllerBehavior::Init(const void* initData)
{
    const auto* record = static_cast<const ControllerInitData*>(initData);
    Creature* creature = record ? record->creature : nullptr;
    // A missing record gets a mode that matches neither kind and is refused below.
    m_mode = record ? record->mode : -1;
    m_creature.Set(creature);
    if (!creature || (m_mode != kSpeak && m_mode != kPlayAnimation)) {
        Finish();
        return;
    }
    PhraseHandshakeMsg start;
    if (m_mode == kSpeak) {
        start.kind = PhraseHandshakeMsg::kSpeakingStarts;
        start.sound = TextOf(record->sound);
        start.animation = TextOf(record->animation);
        start.creature = record->other;
        start.flag = record->creatureTurn;
    } else {
        start.kind = PhraseHandshakeMsg::kAnimatingStarts;
        start.animation = TextOf(record->animation);
        start.flag = 1;
    }
    // The creature must take the phrase before the listener is told, so a refused line leaves
    // nobody listening.
    if (!creature->HandleMsg(start)) {
        Finish();
        return;
    }
    if (m_mode == kSpeak && record->other) {
        PhraseHandshakeMsg listen;
        listen.kind = PhraseHandshakeMsg::kListeningStarts;
        listen.creature = creature;
        listen.flag = record->otherTurn;
        record->other->HandleMsg(listen);
    }
}

bool ControllerBehavior::HandlePhraseHandshake(PhraseHandshakeMsg& msg)
{
    // A spoken line ignores the end of its animation; only the end of the speech counts.
    const int32_t ending = m_mode == kSpeak ? PhraseHandshakeMsg::kSpeakingEnds : PhraseHandshakeMsg::kAnimatingEnds;
    if (IsFinished() || msg.kind != ending)
        return false;
    // Finished first: the speaking or animating creature hears the end, this behaviour aside when it runs
    // on that creature itself, and leaves the conversation once its part is done.
    Finish();
    if (Creature* creature = m_creature.Get())
        creature->HandleMsg(msg);
    return true;
}

void RegisterControllerBehavior()
{
    if (vyk::BehaviorManager* behaviors = vyk::BehaviorManager::Instance())
        behaviors->Register(ControllerBehavior::kBehaviorName, vyk::CreateBehaviorOf<ControllerBehavior>);
}
