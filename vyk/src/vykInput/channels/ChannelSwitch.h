#pragma once

#include "vykInput/channels/ChannelSource.h"

#include <cstdint>

namespace vyk {

// Forwards the channels of one of several sources (slots). Select takes effect at the next Update. With
// edgeFix, the frame of a switch reports edges against the source that was current before it, so that a
// button held on both sources does not read as a fresh press, and one let go in the switch does read as
// released.
class ChannelSwitchBase : public ChannelSource {
public:
    // A slot outside 0 .. count-1 is reported and changes nothing.
    void SetSource(int32_t slot, ChannelSource* source);
    void Select(int32_t slot);

    int32_t Current() const { return m_current; }
    int32_t SlotCount() const { return m_count; }

    int32_t Digital(int32_t channel) const override;
    float Analog(int32_t channel) const override;
    void Update() override;
    // Every slot's source.
    void Visit(Array<ChannelSource*>& sources) const override;

protected:
    // sources: count slots owned by the derived class; every one is set to the null source here.
    ChannelSwitchBase(int32_t count, ChannelSource** sources, bool edgeFix);

private:
    int32_t m_current = 0;
    int32_t m_pending = 0;
    int32_t m_previous = 0;
    int32_t m_count;
    ChannelSource** m_sources;
    bool m_edgeFix;
};

// A switch over N slots held in the object.
template <int32_t N>
class ChannelSwitch : public ChannelSwitchBase {
    static_assert(N > 0);

public:
    explicit ChannelSwitch(bool edgeFix) : ChannelSwitchBase(N, m_slots, edgeFix) {}

private:
    ChannelSource* m_slots[N];
};

} // namespace vyk
