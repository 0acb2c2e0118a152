#pragma once

#include <cstdint>

namespace vyk {

// A name of the script language: two ids of the script manager's name table, the lower-case spelling
// that every lookup compares and the spelling as written that every printout shows. Stored as one
// 32-bit word (the canonical id in the low half) wherever a token value or a record word holds it.
struct ScriptName {
    uint16_t canonical = 0;
    uint16_t spelled = 0;

    static constexpr ScriptName FromWord(uint32_t word)
    {
        return {static_cast<uint16_t>(word & 0xFFFF), static_cast<uint16_t>(word >> 16)};
    }
    constexpr uint32_t Word() const { return canonical | (uint32_t(spelled) << 16); }
    // Whether the two name the same thing, whatever their spelling.
    constexpr bool SameAs(ScriptName other) const { return canonical == other.canonical; }
};

} // namespace vyk
