/*
 * Tracks speech and animation apart, as either may end first, and passes the news of a departure
 * to the conversation's controller.
 */
#include "game/scriptclasses/creature/ConversationPart.h"

#include "game/messages/ZR2Msg.h"
#include "vykScene/creature/Creature.h"

bool ConversationPart::Handshake(int32_t kind)
{
    bool ending = false;
    switch (kind) {
    case PhraseHandshakeMsg::kSpeakingStarts:
        speaking = true;
        break;
    case PhraseHandshakeMsg::kSpeakingEnds:
        speaking = false;
        ending = true;
        break;
    case PhraseHandshakeMsg::kAnimatingStarts:
        animating = true;
        break;
    case PhraseHandshakeMsg::kAnimatingEnds:
        animating = false;
        ending = true;
        break;
    default:
        break;
    }
    // If the animation ends during speech this gives false, and the later end of speech gives
    // true; a start always gives false.
    return ending && !speaking && !animating;
}

void ConversationPart::Leave(Creature* controller, Creature* creature)
{
    if (!controller)
        return;
    RemoveFromConversationMsg leave;
    leave.creature = creature;
    controller->HandleMsg(leave);
}
