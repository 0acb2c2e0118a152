#pragma once

#include "vykScene/message/MsgHandlerTable.h"

#include <cstdint>

namespace vyk {

class CreatureBehavior;
class Msg;

// The number of the engine's common messages, and of the entries of the common handler table, of which
// the messages fill the first ones.
constexpr int32_t kCommonMsgCount = 32;
constexpr uint32_t kCommonMsgHandlerCount = 50;

// The creature-level messages with ids of their own, in the order their ids are taken.
enum class CreatureLevelMsg : int32_t { GetBehaviorCreateFunc, DeleteBehaviors, StartFx, Count };

// One entry of the common handler table: calls one CreatureBehavior handler with the message.
using CommonMsgHandler = bool (*)(CreatureBehavior& behavior, Msg& msg);

// The message type ids of the process and the common handler table. One counter hands out consecutive
// ids from 0: the game's block first, then the 32 common ids, then the creature-level ids. Start-up
// registration writes it once and messages read it from then on; every id reads -1 before registration.
// A test starts from a fresh registry (tests/support).
class MsgTypeRegistry {
public:
    static MsgTypeRegistry& Process() { return s_process; }

    // Takes count consecutive ids from the counter and returns the first.
    int32_t TakeIds(int32_t count);
    // The id the counter hands out next.
    int32_t NextId() const { return m_nextId; }

    // The id of the first common message, -1 before registration.
    int32_t CommonBase() const { return m_commonBase; }
    // The id of the common message with the index, -1 before registration.
    int32_t CommonId(int32_t index) const { return m_commonBase < 0 ? -1 : m_commonBase + index; }
    void SetCommonBase(int32_t base) { m_commonBase = base; }

    int32_t CreatureLevelId(CreatureLevelMsg msg) const { return m_creatureLevelIds[int32_t(msg)]; }
    // Takes the creature-level ids from the counter, in their order.
    void TakeCreatureLevelIds();

    // Stores the handler at the index (ignored at kCommonMsgHandlerCount and above) and returns the index.
    // The first store empties the whole table.
    uint32_t SetCommonHandler(uint32_t index, CommonMsgHandler handler)
    {
        return m_commonHandlers.Set(index, handler);
    }
    // The handler of a common message index: null for an empty entry and outside the common messages.
    CommonMsgHandler CommonHandler(int32_t index) const
    {
        return index >= 0 && index < kCommonMsgCount ? m_commonHandlers[index] : nullptr;
    }

private:
    static MsgTypeRegistry s_process;

    int32_t m_nextId = 0;
    int32_t m_commonBase = -1;
    int32_t m_creatureLevelIds[int32_t(CreatureLevelMsg::Count)] = {-1, -1, -1};
    MsgHandlerTable<CommonMsgHandler, kCommonMsgHandlerCount> m_commonHandlers;
};

inline MsgTypeRegistry MsgTypeRegistry::s_process;

// The table's store, as the game's registrations and the engine's call it.
inline uint32_t SetCommonMsgHandler(uint32_t index, CommonMsgHandler handler)
{
    return MsgTypeRegistry::Process().SetCommonHandler(index, handler);
}

} // namespace vyk
