#include "vykScene/message/MsgTypeRegistry.h"

namespace vyk {

int32_t MsgTypeRegistry::TakeIds(int32_t count)
{
    const int32_t first = m_nextId;
    m_nextId += count;
    return first;
}

void MsgTypeRegistry::TakeCreatureLevelIds()
{
    for (int32_t& id : m_creatureLevelIds)
        id = TakeIds(1);
}

uint32_t MsgTypeRegistry::SetCommonHandler(uint32_t index, CommonMsgHandler handler)
{
    if (!m_commonHandlersCleared) {
        for (CommonMsgHandler& entry : m_commonHandlers)
            entry = nullptr;
        m_commonHandlersCleared = true;
    }
    if (index < kCommonMsgHandlerCount)
        m_commonHandlers[index] = handler;
    return index;
}

} // namespace vyk
