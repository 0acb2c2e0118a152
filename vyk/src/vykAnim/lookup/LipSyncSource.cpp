/*
 * Stores a lip stream's handle and resolves it afresh for each mouth reading.
 */
#include "vykAnim/lookup/LipSyncSource.h"

#include "vykSound/stream/StrStream.h"

namespace vyk {

void LipSyncSource::SetStream(LipStreamInst* stream)
{
    // Null releases the previous handle, so MouthValue then answers -1.
    m_stream = stream ? stream->GetHandle() : nullptr;
}

float LipSyncSource::MouthValue(int32_t channel) const
{
    const LipStreamInst* stream = GetStream();
    return stream ? stream->MouthValue(channel) : -1.0f;
}

} // namespace vyk
