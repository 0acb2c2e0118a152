#include "game/messages/ZR2CreatureBehavior.h"

bool ZR2CreatureBehavior::HandleMsg(vyk::Msg& msg)
{
    if (msg.Category() == vyk::kGameMsgCategory) {
        // Nothing is called for an id outside the block's messages or an empty entry: the message is
        // simply not handled.
        const GameMsgHandler handler = GameMsgHandlers::Process().HandlerOfId(msg.TypeId());
        if (handler && handler(*this, msg))
            return true;
    }
    return CreatureBehavior::HandleMsg(msg);
}
