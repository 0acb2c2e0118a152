/*
 * Builds a numbered set of channels, each fed by a chosen channel of a chosen source. Update
 * copies the inputs into the entries, and Digital and Analog return those copies, so readers get
 * the same value until the next Update. A latched digital channel reads up until its input has
 * been let go, which keeps a button that is already held from acting again.
 */
#include "vykInput/channels/ChannelMap.h"

#include "vykSys/log/DebugLog.h"

namespace vyk {

// Negative counts become 0, which gives empty arrays. Every entry starts on the null source, and
// SetInput puts it back for a null pointer, so Update can call the sources without a check.
ChannelMap::ChannelMap(int32_t digitalCount, int32_t analogCount)
    : m_digitalCount(digitalCount > 0 ? digitalCount : 0), m_analogCount(analogCount > 0 ? analogCount : 0)
{
    ChannelSource* none = NullChannelSource::Instance();
    m_digital = new (AllocKind::VykInput) DigitalEntry[m_digitalCount];
    for (int32_t i = 0; i < m_digitalCount; ++i)
        m_digital[i] = {none, 0, 0, false};
    m_analog = new (AllocKind::VykInput) AnalogEntry[m_analogCount];
    for (int32_t i = 0; i < m_analogCount; ++i)
        m_analog[i] = {none, 0, 0.0f};
}

ChannelMap::~ChannelMap()
{
    delete[] m_digital;
    delete[] m_analog;
}

namespace {

// Sets the input of entry index of a table, or reports an index outside it.
template <typename Entry>
void SetInput(Entry* entries, int32_t count, int32_t index, ChannelSource* source, int32_t channel,
              const char* caller)
{
    if (index < 0 || index >= count) {
        DebugPrint("%s: index %d is outside the map's %d channels\n", caller, index, count);
        return;
    }
    // Just the input changes: the entry's value stays until the next Update, and a latch stays set
    // and now waits for the new input to be up.
    entries[index].source = NullChannelSource::OrNull(source);
    entries[index].channel = channel;
}

} // namespace

void ChannelMap::SetDigital(int32_t index, ChannelSource* source, int32_t channel)
{
    SetInput(m_digital, m_digitalCount, index, source, channel, "ChannelMap::SetDigital");
}

void ChannelMap::SetAnalog(int32_t index, ChannelSource* source, int32_t channel)
{
    SetInput(m_analog, m_analogCount, index, source, channel, "ChannelMap::SetAnalog");
}

void ChannelMap::Latch(int32_t index)
{
    if (index < 0 || index >= m_digitalCount)
        return;
    // The value is set at once, so readers see the channel up even before the next Update.
    m_digital[index].value = DigitalUp;
    m_digital[index].latched = true;
}

void ChannelMap::LatchAll()
{
    for (int32_t i = 0; i < m_digitalCount; ++i)
        Latch(i);
}

int32_t ChannelMap::Digital(int32_t channel) const
{
    // An index outside the map reads as up, or as 0.0 for analog channels, without a message.
    return channel >= 0 && channel < m_digitalCount ? m_digital[channel].value : DigitalUp;
}

float ChannelMap::Analog(int32_t channel) const
{
    return channel >= 0 && channel < m_analogCount ? m_analog[channel].value : 0.0f;
}

void ChannelMap::Update()
{
    for (int32_t i = 0; i < m_digitalCount; ++i) {
        DigitalEntry& entry = m_digital[i];
        // For a latched channel whose input goes down, down, up, down, the value is up for three
        // updates and follows the input at the fourth. The third update lifts the latch but copies
        // nothing, so a release edge reported in that frame is not passed on.
        const int32_t state = entry.source->Digital(entry.channel);
        if (!entry.latched)
            entry.value = state;
        else if (state & DigitalUp)
            entry.latched = false; // still up this frame; the input counts again from the next one
    }
    for (int32_t i = 0; i < m_analogCount; ++i)
        m_analog[i].value = m_analog[i].source->Analog(m_analog[i].channel);
}

void ChannelMap::Visit(Array<ChannelSource*>& sources) const
{
    for (int32_t i = 0; i < m_digitalCount; ++i)
        AppendOnce(sources, m_digital[i].source);
    for (int32_t i = 0; i < m_analogCount; ++i)
        AppendOnce(sources, m_analog[i].source);
}

} // namespace vyk
