/*
 * Copies what the image holds of the engage record over a zeroed struct.
 */
#include "game/player/classdata/MalrekEngageRecord.h"

#include <cstring>

MalrekEngageRecord MalrekEngageData::Record() const
{
    MalrekEngageRecord record{};
    // Zero or negative when the image ends at or before the record's start.
    const int64_t held = int64_t(m_image.Size()) - kMalrekEngageOffset;
    if (held > 0)
        std::memcpy(&record, m_image.Bytes() + kMalrekEngageOffset,
                    size_t(held < int64_t(sizeof record) ? held : int64_t(sizeof record)));
    return record;
}
