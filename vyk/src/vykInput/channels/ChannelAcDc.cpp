/*
 * Lets a pair of digital channels and an analog channel stand in for each other. Update reads the
 * source once per axis and stores the results by channel number; Digital and Analog answer from
 * those stores and turn to the source just for channels without an entry. The stored digital
 * states also serve as the last frame's memory, from which WithEdge derives presses and releases.
 */
#include "vykInput/channels/ChannelAcDc.h"

namespace vyk {

namespace {

// level (up or down) with the edge against the state of the last frame.
uint8_t WithEdge(int32_t level, uint8_t last)
{
    // The last state may carry edge bits too, so it is tested by mask. An input going 0.0, 0.7,
    // 0.7 gives the high channel up, then down with pressed, then plain down.
    if (level == DigitalUp && (last & DigitalDown))
        return DigitalUp | DigitalReleased;
    if (level == DigitalDown && (last & DigitalUp))
        return DigitalDown | DigitalPressed;
    return static_cast<uint8_t>(level);
}

} // namespace

ChannelAcDc::ChannelAcDc() : m_source(NullChannelSource::Instance()) {}

void ChannelAcDc::AddAxis(const Axis& axis)
{
    m_axes.Add(axis);
    m_states[axis.lowChannel] = DigitalUp;
    m_states[axis.highChannel] = DigitalUp;
    m_values[axis.analogChannel] = 0.0f;
}

int32_t ChannelAcDc::Digital(int32_t channel) const
{
    auto found = m_states.Find(channel);
    return found != m_states.end() ? found->second : m_source->Digital(channel);
}

float ChannelAcDc::Analog(int32_t channel) const
{
    auto found = m_values.Find(channel);
    return found != m_values.end() ? found->second : m_source->Analog(channel);
}

void ChannelAcDc::Update()
{
    for (const Axis& axis : m_axes) {
        const float value = m_source->Analog(axis.analogChannel);
        const int32_t low = m_source->Digital(axis.lowChannel);
        const int32_t high = m_source->Digital(axis.highChannel);
        // AddAxis has already inserted these channels, so the lookups add nothing that could
        // disturb a reference taken before.
        uint8_t& lowState = m_states[axis.lowChannel];
        uint8_t& highState = m_states[axis.highChannel];
        float& output = m_values[axis.analogChannel];
        if ((low & DigitalDown) || (high & DigitalDown)) {
            output = low & DigitalDown ? kLowValue : 0.0f;
            if (high & DigitalDown)
                output = kHighValue;
            // Stored with the source's own edge bits. When both inputs are let go, WithEdge
            // compares against this state and still reports the release.
            lowState = static_cast<uint8_t>(low);
            highState = static_cast<uint8_t>(high);
            continue;
        }
        output = value;
        lowState = WithEdge(value < kLowThreshold ? DigitalDown : DigitalUp, lowState);
        highState = WithEdge(value > kHighThreshold ? DigitalDown : DigitalUp, highState);
    }
}

void ChannelAcDc::Visit(Array<ChannelSource*>& sources) const
{
    AppendOnce(sources, m_source);
}

} // namespace vyk
