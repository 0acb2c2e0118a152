#pragma once

#include "vykInput/channels/ChannelSource.h"
#include "vykSys/containers/Map.h"

#include <cstdint>

namespace vyk {

// Turns pairs of digital channels into an analog axis and an analog axis into a pair of digital
// channels, both at once. For each axis: while the low or the high digital input is down, the analog
// output is lowValue or highValue (high wins when both are down) and the digital outputs are the inputs
// as they are; otherwise the analog output is the analog input, and the low (high) output is down while
// that input is strictly below lowThreshold (above highThreshold), with edges against the last frame.
// Channels that no axis names pass through from the source unchanged.
class ChannelAcDc : public ChannelSource {
public:
    struct Axis {
        int32_t analogChannel;
        int32_t lowChannel;
        int32_t highChannel;
    };

    static constexpr float kLowValue = -1.0f;
    static constexpr float kHighValue = 1.0f;
    static constexpr float kLowThreshold = -0.5f;
    static constexpr float kHighThreshold = 0.5f;

    ChannelAcDc();

    void SetSource(ChannelSource* source) { m_source = NullChannelSource::OrNull(source); }
    // Adds the axis; its digital outputs read up and its analog output 0.0 until the next Update.
    void AddAxis(const Axis& axis);

    int32_t Digital(int32_t channel) const override;
    float Analog(int32_t channel) const override;
    void Update() override;
    void Visit(Array<ChannelSource*>& sources) const override;

private:
    ChannelSource* m_source;
    Array<Axis> m_axes{AllocKind::VykInput};
    // The outputs of the axes' channels, by channel number: digital states and analog values.
    Map<int32_t, uint8_t> m_states;
    Map<int32_t, float> m_values;
};

} // namespace vyk
