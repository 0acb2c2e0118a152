/*
 * Expands the instruction rows into a constant table indexed by opcode number, read directly by
 * number or scanned by mnemonic, and converts floats to ints with saturation.
 */
#include "vykScript/vm/ScriptOpcode.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace vyk {

namespace {

constexpr ScriptOpcodeInfo kOpcodes[kOpCount] = {
#define VYK_OPCODE_INFO(name, mnemonic, operand, words, fixup, reach, flow, handler) \
    {mnemonic, ScriptOperand::k##operand, words, kFix##fixup, ScriptReach::k##reach, ScriptFlow::k##flow},
    VYK_SCRIPT_OPCODES(VYK_OPCODE_INFO)
#undef VYK_OPCODE_INFO
};

constexpr ScriptOpcodeInfo kUnknown = {nullptr, ScriptOperand::kNone, 1, kFixNone, ScriptReach::kNothing,
                                       ScriptFlow::kNext};

} // namespace

int32_t ScriptFloatToInt(float x)
{
    // NaN fails both range tests below and would reach the cast, which is undefined for it.
    if (std::isnan(x))
        return 0;
    // 2^31 is exact as a float, INT32_MAX is not; the next float down, 2147483520, fits the cast.
    if (x >= 2147483648.0f)
        return INT32_MAX;
    if (x <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(x);
}

const ScriptOpcodeInfo& OpcodeInfo(uint8_t opcode) { return opcode < kOpCount ? kOpcodes[opcode] : kUnknown; }

uint8_t FindOpcode(const char* mnemonic, uint32_t length)
{
    for (uint8_t opcode = 0; opcode < kOpCount; ++opcode) {
        // Equal lengths first: memcmp then stays inside the table's string, and the caller's text
        // needs no terminator.
        if (strlen(kOpcodes[opcode].mnemonic) == length && memcmp(kOpcodes[opcode].mnemonic, mnemonic, length) == 0)
            return opcode;
    }
    return kOpCount;
}

} // namespace vyk
