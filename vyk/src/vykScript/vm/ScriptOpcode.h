#pragma once

#include <cstdint>

namespace vyk {

// The instruction set of compiled script code. A code word holds the opcode in its top 8 bits and an
// operand in the low 24; some instructions take one or two further words (CodeWordCursor knows how
// many), which hold a literal value or an index into the method's link table.
enum ScriptOpcode : uint8_t {
    kOpStmt = 0, kOpPop, kOpPushWord, kOpPushInt, kOpPushString,
    kOpLoadLocalByte = 5, kOpLoadLocalWord, kOpAddrLocal, kOpLoadLocalObject,
    kOpLoadSelfByte = 9, kOpLoadSelfWord, kOpAddrSelf, kOpLoadSelfObject,
    kOpLoadMemberByte = 13, kOpLoadMemberWord, kOpAddrMember, kOpLoadMemberObject,
    kOpLoadIndByte = 17, kOpLoadIndWord, kOpAddrInd,
    kOpIndexByte = 20, kOpIndexWord, kOpIndexObject, kOpIndexAddr, kOpBounds,
    kOpMapGet = 25, kOpMapAddr, kOpMapGetObject,
    kOpStoreByte = 28, kOpStoreWord, kOpStoreObject, kOpStoreString, kOpStoreMap, kOpStoreNative,
    kOpCopyBytes = 34, kOpCopyObjects, kOpCopyStrings, kOpCopyMaps, kOpCopyNatives,
    kOpINeg = 39, kOpIAdd, kOpISub, kOpIMul, kOpIDiv, kOpIMod, kOpILt, kOpILe, kOpIEq,
    kOpFNeg = 48, kOpFAdd, kOpFSub, kOpFMul, kOpFDiv, kOpFLt, kOpFLe, kOpFEq,
    kOpSEq = 56, kOpNot, kOpAnd, kOpOr,
    kOpF2I = 60, kOpF2B, kOpI2F, kOpI2B, kOpB2I, kOpB2F, kOpS2I, kOpS2F, kOpS2B,
    kOpJump = 69, kOpJumpIfFalse,
    kOpCallNative = 71, kOpCallSelf, kOpCallSuper, kOpCallSelfVirtual, kOpCallObject, kOpCallObjectVirtual,
    kOpWaitNative = 77, kOpWaitSelf, kOpWaitSuper, kOpWaitSelfVirtual, kOpWaitObject, kOpWaitObjectVirtual,
    kOpStartNative = 83, kOpStartSelf, kOpStartSuper, kOpStartSelfVirtual, kOpStartObject, kOpStartObjectVirtual,
    kOpSpawnParallel = 89, kOpSpawnSerial, kOpJoin, kOpEnd, kOpYield, kOpBranch, kOpAsType, kOpLoop,
    kOpCount = 97,
};

// How an instruction reads the operand of its word.
enum class ScriptOperand : uint8_t {
    kNone,     // not read
    kUnsigned, // offsets, sizes, counts, name ids, statement numbers, skip lengths
    kSigned,   // integer constants and jump distances
};

struct ScriptOpcodeInfo {
    const char* mnemonic;
    ScriptOperand operand;
};

constexpr uint32_t kScriptOperandMask = 0xFFFFFF;

constexpr uint32_t MakeCodeWord(ScriptOpcode opcode, uint32_t operand = 0)
{
    return (uint32_t(opcode) << 24) | (operand & kScriptOperandMask);
}
constexpr uint8_t CodeOpcode(uint32_t word) { return uint8_t(word >> 24); }
constexpr uint32_t CodeOperand(uint32_t word) { return word & kScriptOperandMask; }
constexpr int32_t CodeSignedOperand(uint32_t word) { return int32_t(word << 8) >> 8; }

// F2I's conversion, which the compiler also applies to float literals given where an int is wanted:
// toward zero; NaN gives 0 and values beyond the int range stick at its ends.
int32_t ScriptFloatToInt(float x);

// The mnemonic and operand form of an opcode; null mnemonic beyond the instruction set.
const ScriptOpcodeInfo& OpcodeInfo(uint8_t opcode);
// The opcode of a mnemonic, or kOpCount when there is none.
uint8_t FindOpcode(const char* mnemonic, uint32_t length);

} // namespace vyk
