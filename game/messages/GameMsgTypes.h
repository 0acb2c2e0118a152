#pragma once

#include "vykScene/message/MsgHandlerTable.h"

#include <cstdint>

class ZR2CreatureBehavior;

namespace vyk {
class Msg;
}

// The messages of the game block, one per row of the vocabulary (GameMsgList.h), and the table indices
// they fill.
constexpr int32_t kGameMsgCount = 106;
// The plain game messages, whose ids follow the block's messages in this order. They are category 0 and
// have no table entry: the behaviours that answer one compare its id themselves.
enum class PlainGameMsg : int32_t { GetDesiredVel, IsChained, IsCharmed, Count };
// The ids the game takes from the message type id counter: its messages, then the plain ones.
constexpr int32_t kGameMsgIdCount = kGameMsgCount + int32_t(PlainGameMsg::Count);
// Entries of the game handler table; those past the block's messages stay empty.
constexpr uint32_t kGameMsgHandlerCount = 200;

// One entry of the game handler table: calls one ZR2CreatureBehavior handler with the message.
using GameMsgHandler = bool (*)(ZR2CreatureBehavior& behavior, vyk::Msg& msg);

// The game block of message type ids and the game handler table of the process. Start-up registration
// writes them once and messages read them from then on; every id reads -1 before registration. A test
// starts from a fresh one (tests/support).
class GameMsgHandlers {
public:
    static GameMsgHandlers& Process() { return s_process; }

    // The id of the block's first message, -1 before registration.
    int32_t IdBase() const { return m_idBase; }
    void SetIdBase(int32_t base) { m_idBase = base; }
    // The id of the message with the game index (0 to 108, the plain messages after the block's), -1
    // before registration.
    int32_t Id(int32_t index) const { return m_idBase < 0 ? -1 : m_idBase + index; }

    // Stores the handler at the index (ignored at kGameMsgHandlerCount and above) and returns the index.
    // The first store empties the whole table.
    uint32_t Set(uint32_t index, GameMsgHandler handler) { return m_entries.Set(index, handler); }
    // The handler of a message with the id: null for an empty entry, before registration and for an id
    // outside the block's messages.
    GameMsgHandler HandlerOfId(int32_t id) const
    {
        const uint32_t index = uint32_t(id) - uint32_t(m_idBase);
        return m_idBase >= 0 && index < uint32_t(kGameMsgCount) ? m_entries[index] : nullptr;
    }

private:
    static GameMsgHandlers s_process;

    int32_t m_idBase = -1;
    vyk::MsgHandlerTable<GameMsgHandler, kGameMsgHandlerCount> m_entries;
};

inline GameMsgHandlers GameMsgHandlers::s_process;

// The id of the game block's first message, -1 before registration.
inline int32_t GameMsgIdBase()
{
    return GameMsgHandlers::Process().IdBase();
}

// The table's store, as the game's registration calls it.
inline uint32_t SetGameMsgHandler(uint32_t index, GameMsgHandler handler)
{
    return GameMsgHandlers::Process().Set(index, handler);
}

// Takes the game block of ids from the message type id counter and fills the game handler table with one
// entry per game message, and gives the creature queries the game's questions (state, type, attackable).
// Called once by the game hook's start-up registration, before the engine takes its common ids, so that
// the block starts at 0.
void RegisterGameMsgTypes();
