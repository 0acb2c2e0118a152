/*
 * Resets one group's drawing counters and prints them as a row under the columns of PrintHeader.
 */
#include "vykRender/device/DrawStats.h"

#include "vykRender/device/RenderDevice.h"

namespace vyk {

void DrawStats::Reset()
{
    for (uint32_t& counter : counters)
        counter = 0;
}

void DrawStats::PrintHeader(RenderDevice& device)
{
    device.PrintLine("OBJ/TOT TERTRI ANIM  TOT   GROUP\n");
}

void DrawStats::Print(RenderDevice& device, const char* name) const
{
    // The row shows counters[5] against this sum: 3 and 9 print as 3/12. A group with any of the
    // three sums at 0 gets no row.
    const uint32_t objects = counters[5] + counters[6];
    const uint32_t terrain = counters[7] + counters[8];
    const uint32_t triangles = counters[7] + counters[8] + counters[9] + counters[10];
    if (objects == 0 || terrain == 0 || triangles == 0)
        return;
    device.PrintLine("%3d/%-3d (%5d %5d/%-6d %s\n", int32_t(counters[5]), int32_t(objects), int32_t(counters[7]),
                     int32_t(counters[9]), int32_t(triangles), name);
}

} // namespace vyk
