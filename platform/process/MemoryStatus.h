#pragma once

#include <cstdint>

namespace vyk {

// The machine's physical memory in bytes: all of it and what is available to new allocations.
// False (both 0) when the system does not say.
bool PhysicalMemory(uint64_t* total, uint64_t* available);

} // namespace vyk
