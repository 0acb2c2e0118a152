#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace vyk {

// Loads and stores of the little-endian fields of files, at any address. Files are little-endian
// whatever the machine, so that a file written on one machine reads the same on every other.

inline uint16_t LoadLE16(const uint8_t* p)
{
    uint16_t value;
    std::memcpy(&value, p, sizeof value);
    if constexpr (std::endian::native == std::endian::big)
        value = static_cast<uint16_t>(value << 8 | value >> 8);
    return value;
}

inline uint32_t LoadLE32(const uint8_t* p)
{
    uint32_t value;
    std::memcpy(&value, p, sizeof value);
    if constexpr (std::endian::native == std::endian::big)
        value = (value << 24) | ((value << 8) & 0x00FF0000u) | ((value >> 8) & 0x0000FF00u) | (value >> 24);
    return value;
}

inline float LoadLEFloat(const uint8_t* p)
{
    return std::bit_cast<float>(LoadLE32(p));
}

inline void StoreLE16(uint8_t* p, uint16_t value)
{
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}

inline void StoreLE32(uint8_t* p, uint32_t value)
{
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
    p[2] = static_cast<uint8_t>(value >> 16);
    p[3] = static_cast<uint8_t>(value >> 24);
}

} // namespace vyk
