#include "game/messages/ZR2CreatureBehavior.h"

bool ZR2CreatureBehavior::HandleMsg(vyk::Msg& msg)
{
    // A message walked down a creature's chain was asked once, by the creature.
    const vyk::MsgAnswers* known = vyk::MsgDelivery::Find(msg);
    if ((known ? known->category : msg.Category()) != vyk::kGameMsgCategory)
        return CreatureBehavior::HandleMsg(msg);
    // CreatureBehavior::HandleMsg answers false to every game message, so a game message ends with its
    // handler's answer. Nothing is called for an id outside the block's messages or an empty entry.
    const GameMsgHandler handler = GameMsgHandlers::Process().HandlerOfId(known ? known->typeId : msg.TypeId());
    return handler && handler(*this, msg);
}
