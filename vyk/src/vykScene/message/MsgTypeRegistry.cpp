/*
 * Hands out message type ids from one counter, so blocks taken in turn lie end to end.
 */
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

} // namespace vyk
