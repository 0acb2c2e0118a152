#pragma once

#include <cstdint>

// The debug-flag group slot the tests register groups of their own in, away from the core's.
inline constexpr uint32_t kTestGroup = 19;
