/*
 * Wraps a placed player's init-data bytes in a view and reports a short record once, at
 * construction, so the name getters stay silent.
 */
#include "game/player/classdata/MalrekInitData.h"

#include "vykSys/log/DebugLog.h"

MalrekInitData::MalrekInitData(const void* record, int32_t size, const vyk::String& className)
    : m_record(record, size)
{
    if (record && m_record.Size() < int32_t(sizeof(MalrekIntroRecord)))
        DebugPrint("MalrekInitData: class '%s' holds %d of the %d bytes of its init data; the rest read 0\n",
                   className.CText(), m_record.Size(), int32_t(sizeof(MalrekIntroRecord)));
}
