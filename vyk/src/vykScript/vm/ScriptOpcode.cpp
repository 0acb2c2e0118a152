#include "vykScript/vm/ScriptOpcode.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace vyk {

namespace {

constexpr ScriptOperand N = ScriptOperand::kNone;
constexpr ScriptOperand U = ScriptOperand::kUnsigned;
constexpr ScriptOperand S = ScriptOperand::kSigned;

constexpr ScriptOpcodeInfo kOpcodes[kOpCount] = {
    {"STMT", U}, {"POP", N}, {"PUSH_WORD", N}, {"PUSH_INT", S}, {"PUSH_STRING", U},
    {"LOAD_LOCAL_BYTE", U}, {"LOAD_LOCAL_WORD", U}, {"ADDR_LOCAL", U}, {"LOAD_LOCAL_OBJECT", U},
    {"LOAD_SELF_BYTE", U}, {"LOAD_SELF_WORD", U}, {"ADDR_SELF", U}, {"LOAD_SELF_OBJECT", U},
    {"LOAD_MEMBER_BYTE", U}, {"LOAD_MEMBER_WORD", U}, {"ADDR_MEMBER", U}, {"LOAD_MEMBER_OBJECT", U},
    {"LOAD_IND_BYTE", U}, {"LOAD_IND_WORD", U}, {"ADDR_IND", U},
    {"INDEX_BYTE", N}, {"INDEX_WORD", U}, {"INDEX_OBJECT", N}, {"INDEX_ADDR", U}, {"BOUNDS", U},
    {"MAP_GET", N}, {"MAP_ADDR", N}, {"MAP_GET_OBJECT", N},
    {"STORE_BYTE", N}, {"STORE_WORD", N}, {"STORE_OBJECT", N}, {"STORE_STRING", N}, {"STORE_MAP", N},
    {"STORE_NATIVE", N},
    {"COPY_BYTES", U}, {"COPY_OBJECTS", U}, {"COPY_STRINGS", U}, {"COPY_MAPS", U}, {"COPY_NATIVES", U},
    {"INEG", N}, {"IADD", N}, {"ISUB", N}, {"IMUL", N}, {"IDIV", N}, {"IMOD", N}, {"ILT", N}, {"ILE", N},
    {"IEQ", N},
    {"FNEG", N}, {"FADD", N}, {"FSUB", N}, {"FMUL", N}, {"FDIV", N}, {"FLT", N}, {"FLE", N}, {"FEQ", N},
    {"SEQ", N}, {"NOT", N}, {"AND", N}, {"OR", N},
    {"F2I", N}, {"F2B", N}, {"I2F", N}, {"I2B", N}, {"B2I", N}, {"B2F", N}, {"S2I", N}, {"S2F", N}, {"S2B", N},
    {"JUMP", S}, {"JUMP_IF_FALSE", S},
    {"CALL_NATIVE", N}, {"CALL_SELF", N}, {"CALL_SUPER", N}, {"CALL_SELF_VIRTUAL", U}, {"CALL_OBJECT", N},
    {"CALL_OBJECT_VIRTUAL", N},
    {"WAIT_NATIVE", N}, {"WAIT_SELF", N}, {"WAIT_SUPER", N}, {"WAIT_SELF_VIRTUAL", U}, {"WAIT_OBJECT", N},
    {"WAIT_OBJECT_VIRTUAL", N},
    {"START_NATIVE", N}, {"START_SELF", N}, {"START_SUPER", N}, {"START_SELF_VIRTUAL", U}, {"START_OBJECT", N},
    {"START_OBJECT_VIRTUAL", N},
    {"SPAWN_PARALLEL", U}, {"SPAWN_SERIAL", U}, {"JOIN", N}, {"END", N}, {"YIELD", N}, {"BRANCH", N},
    {"AS_TYPE", U}, {"LOOP", S},
};

constexpr ScriptOpcodeInfo kUnknown = {nullptr, N};

} // namespace

int32_t ScriptFloatToInt(float x)
{
    if (std::isnan(x))
        return 0;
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
        if (strlen(kOpcodes[opcode].mnemonic) == length && memcmp(kOpcodes[opcode].mnemonic, mnemonic, length) == 0)
            return opcode;
    }
    return kOpCount;
}

} // namespace vyk
