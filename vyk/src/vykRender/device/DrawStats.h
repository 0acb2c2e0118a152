#pragma once

#include <cstdint>

namespace vyk {

class RenderDevice;

// Draw counters of one view: the device keeps the totals, every terrain group its own share. The drawing
// code adds to the counters by number; a line shows objects (5), objects with their extras (5 + 6),
// terrain triangles (7), animated triangles (9) and all triangles (7 to 10).
struct DrawStats {
    static constexpr int32_t kCounterCount = 11;

    uint32_t counters[kCounterCount] = {};

    void Reset();
    // The column titles, through the device's debug text.
    static void PrintHeader(RenderDevice& device);
    // The line of the counters under the name; nothing while objects, terrain triangles or triangles are 0.
    void Print(RenderDevice& device, const char* name) const;
};

} // namespace vyk
