/*
 * Builds the table's shared mode list, in which each adapter owns one consecutive run.
 */
#include "vykApp/setup/SetupAdapters.h"

namespace vyk {

void SetupAdapterTable::Clear()
{
    m_adapters.Clear();
    m_modes.Clear();
}

void SetupAdapterTable::Add(const SetupAdapter& adapter, const SetupMode* modes, int32_t modeCount)
{
    SetupAdapter added = adapter;
    // Read before appending: after 3 modes, the next run starts at 3.
    added.FirstMode = m_modes.Count();
    added.ModeCount = modeCount;
    for (int32_t i = 0; i < modeCount; ++i)
        m_modes.Add(modes[i]);
    m_adapters.Add(added);
}

} // namespace vyk
