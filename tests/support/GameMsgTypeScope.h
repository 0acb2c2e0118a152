#pragma once

#include "game/messages/GameMsgTypes.h"
#include "tests/support/MsgTypeScope.h"

// A fresh message type registry and game handler table for the life of a test: the id counter at 0, the
// game block and every id unset and both tables untouched, as at program start.
class GameMsgTypeScope : private MsgTypeScope {
public:
    GameMsgTypeScope() { GameMsgHandlers::Process() = GameMsgHandlers(); }
    ~GameMsgTypeScope() { GameMsgHandlers::Process() = GameMsgHandlers(); }
};
