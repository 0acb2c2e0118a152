#include "vykInput/channels/ChannelGame.h"

#include "vykSys/log/DebugLog.h"

namespace vyk {

ChannelGame::ChannelGame(int32_t channelCount) : m_source(NullChannelSource::Instance())
{
    for (int32_t channel = 0; channel < channelCount; ++channel)
        m_states.Insert(channel, DigitalUp);
}

int32_t ChannelGame::Digital(int32_t channel) const
{
    auto [entry, added] = m_states.Insert(channel, 0);
    if (added)
        DebugPrint("ChannelGame::Digital: channel %d was not tracked; it reads 0 until the next update\n",
                   channel);
    return entry->second;
}

void ChannelGame::Update()
{
    if (!m_enabled)
        return;
    // The source's own edge bits are ignored: the edges are those between this frame and the last one
    // that this object saw.
    for (auto& [channel, state] : m_states) {
        const int32_t input = m_source->Digital(channel);
        int32_t next = input & (DigitalUp | DigitalDown);
        if ((input & DigitalUp) && (state & DigitalDown))
            next |= DigitalReleased;
        if ((input & DigitalDown) && (state & DigitalUp))
            next |= DigitalPressed;
        state = static_cast<uint8_t>(next);
    }
}

void ChannelGame::Visit(Array<ChannelSource*>& sources) const
{
    AppendOnce(sources, m_source);
}

} // namespace vyk
