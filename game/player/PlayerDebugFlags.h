#pragma once

#include <cstdint>

// The player's debug-flag groups and the flags the player's code tests in them.
constexpr uint32_t kDebugPlayerInput = 7;
constexpr uint32_t kDebugPlayer = 8;
constexpr uint32_t kDebugPlayerEngage = 10;

namespace PlayerInputDebugFlag {
enum : uint32_t {
    StickHistory = 8,
};
}

namespace PlayerDebugFlag {
enum : uint32_t {
    DarkGiftsIgnoreEnergy = 18,
};
}
