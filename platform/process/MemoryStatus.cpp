/*
 * Turns the counts of sysinfo, given in units of mem_unit bytes, into bytes, widening to 64 bits
 * before multiplying against overflow.
 */
#include "platform/process/MemoryStatus.h"

#include <sys/sysinfo.h>

namespace vyk {

bool PhysicalMemory(uint64_t* total, uint64_t* available)
{
    *total = *available = 0;
    struct sysinfo info;
    if (sysinfo(&info) != 0)
        return false;
    *total = uint64_t(info.totalram) * info.mem_unit;
    *available = (uint64_t(info.freeram) + info.bufferram) * info.mem_unit;
    return true;
}

} // namespace vyk
