#pragma once

#include "vykInput/channels/ChannelSource.h"
#include "vykSys/containers/Map.h"

#include <cstdint>

namespace vyk {

// Recomputes the edges of another source's digital channels from its own memory of the last frame, so
// that a reader sees each press and release exactly once however the source reports them. While it is
// disabled Update does nothing and every channel keeps its state. Analog channels pass through.
class ChannelGame : public ChannelSource {
public:
    // Tracks channels 0 .. channelCount-1, each up until the first Update.
    explicit ChannelGame(int32_t channelCount);

    void SetSource(ChannelSource* source) { m_source = NullChannelSource::OrNull(source); }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }

    // A channel not tracked yet reads 0 (neither up nor down) this once, with a message, and is
    // tracked from the next Update on.
    int32_t Digital(int32_t channel) const override;
    float Analog(int32_t channel) const override { return m_source->Analog(channel); }
    void Update() override;
    void Visit(Array<ChannelSource*>& sources) const override;

private:
    bool m_enabled = true;
    ChannelSource* m_source;
    // The state of every tracked channel; reading an unknown channel starts tracking it.
    mutable Map<int32_t, uint8_t> m_states;
};

} // namespace vyk
