/*
 * Bounds the rumble class data to what its image holds: the constructor settles the usable row
 * count once, and Record reads rows against it.
 */
#include "game/messages/RumbleData.h"

#include "vykSys/log/DebugLog.h"

RumbleData::RumbleData(const void* image, int32_t size, const vyk::String& className)
    : m_image(image, size), m_className(className)
{
    const int32_t listed = m_image.Word(offsetof(RumbleDataRecord, effectCount));
    m_count = m_image.RowCount<RumbleEffectRecord>(offsetof(RumbleDataRecord, effects), listed);
    if (m_count < listed)
        DebugPrint("RumbleData: class '%s' lists %d rumble effects but holds %d; the rest are ignored\n",
                   m_className.CText(), listed, m_count);
}

RumbleEffectRecord RumbleData::Record(int32_t i) const
{
    // Stays all zeros for an index at or past m_count; its name slot of 0 means no name.
    RumbleEffectRecord record{};
    if (i < m_count)
        m_image.Row(offsetof(RumbleDataRecord, effects), i, record);
    return record;
}
