/*
 * Presents one of several sources as a single source. Select only notes the wanted slot, and
 * Update makes it current, so Digital and Analog give one consistent answer for the whole frame.
 * Since Visit lists every slot, the old and the new source have normally both updated by the time
 * Digital compares them.
 */
#include "vykInput/channels/ChannelSwitch.h"

#include "vykSys/log/DebugLog.h"

namespace vyk {

ChannelSwitchBase::ChannelSwitchBase(int32_t count, ChannelSource** sources, bool edgeFix)
    : m_count(count), m_sources(sources), m_edgeFix(edgeFix)
{
    for (int32_t i = 0; i < m_count; ++i)
        m_sources[i] = NullChannelSource::Instance();
}

void ChannelSwitchBase::SetSource(int32_t slot, ChannelSource* source)
{
    if (slot < 0 || slot >= m_count) {
        DebugPrint("ChannelSwitchBase::SetSource: slot %d is outside the switch's %d slots\n", slot, m_count);
        return;
    }
    m_sources[slot] = NullChannelSource::OrNull(source);
}

void ChannelSwitchBase::Select(int32_t slot)
{
    if (slot < 0 || slot >= m_count) {
        DebugPrint("ChannelSwitchBase::Select: slot %d is outside the switch's %d slots\n", slot, m_count);
        return;
    }
    m_pending = slot;
}

int32_t ChannelSwitchBase::Digital(int32_t channel) const
{
    const int32_t current = m_sources[m_current]->Digital(channel);
    if (!m_edgeFix || m_previous == m_current)
        return current;
    const int32_t previous = m_sources[m_previous]->Digital(channel);
    // The new source's own edge bits are dropped, since they compare with its own last frame and
    // not with what was read here. Old held and new up gives up and released; held on both gives
    // plain down.
    const int32_t level = current & (DigitalUp | DigitalDown);
    if ((previous & DigitalPressed) && (previous & DigitalReleased))
        return level | DigitalReleased | DigitalPressed;
    // Up (or just pressed) on the old source: down on the new one is a fresh press.
    if ((previous & DigitalPressed) || (previous & DigitalUp))
        return level & DigitalDown ? level | DigitalPressed : level;
    // Held on the old source: up on the new one is a fresh release.
    return level & DigitalUp ? level | DigitalReleased : level;
}

float ChannelSwitchBase::Analog(int32_t channel) const
{
    return m_sources[m_current]->Analog(channel);
}

void ChannelSwitchBase::Update()
{
    // With slot 0 current and 2 selected, this Update leaves previous 0 and current 2; the next
    // leaves 2 and 2, which ends the edge correction after one frame.
    m_previous = m_current;
    m_current = m_pending;
}

void ChannelSwitchBase::Visit(Array<ChannelSource*>& sources) const
{
    for (int32_t i = 0; i < m_count; ++i)
        AppendOnce(sources, m_sources[i]);
}

} // namespace vyk
