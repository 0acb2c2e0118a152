#pragma once

#include "vykInput/channels/ChannelSource.h"

#include <cstdint>

namespace vyk {

// Renumbers channels of other sources: own digital channel i reads one channel of one source, and so
// does own analog channel i. Values are taken at Update, so a map reads what its inputs had after their
// own update this frame. An entry can be latched: it then reads up until its input has been up once, so
// that a button held while the map changed hands does not act again.
class ChannelMap : public ChannelSource {
public:
    // Every entry reads channel 0 of the null source and holds 0 (neither up nor down) until the first
    // Update.
    ChannelMap(int32_t digitalCount, int32_t analogCount);
    ~ChannelMap() override;

    // Own channel index reads channel of source (null: the null source), from the next Update on. An
    // index outside the table is reported and changes nothing.
    void SetDigital(int32_t index, ChannelSource* source, int32_t channel);
    void SetAnalog(int32_t index, ChannelSource* source, int32_t channel);
    // The entry reads up from now until its input reports up; the frame it does, the latch clears and
    // the entry follows its input from the next frame on.
    void Latch(int32_t index);
    void LatchAll();

    int32_t DigitalCount() const { return m_digitalCount; }
    int32_t AnalogCount() const { return m_analogCount; }

    // Up (1) and 0.0 for channels at or past the counts.
    int32_t Digital(int32_t channel) const override;
    float Analog(int32_t channel) const override;
    void Update() override;
    // The input of every digital entry, then of every analog entry.
    void Visit(Array<ChannelSource*>& sources) const override;

private:
    struct DigitalEntry {
        ChannelSource* source;
        int32_t channel;
        int32_t value;
        bool latched;
    };
    struct AnalogEntry {
        ChannelSource* source;
        int32_t channel;
        float value;
    };

    int32_t m_digitalCount;
    int32_t m_analogCount;
    DigitalEntry* m_digital;
    AnalogEntry* m_analog;
};

} // namespace vyk
