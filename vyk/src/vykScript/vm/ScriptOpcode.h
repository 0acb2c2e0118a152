#pragma once

#include <cstdint>

namespace vyk {

// The instruction set of compiled script code. A code word holds the opcode in its top 8 bits and an
// operand in the low 24; some instructions take one or two further words, which hold a literal value or
// an index into the method's link table.
//
// Every fact about an opcode stands in its one row here, in opcode order (the numbers are those of
// compiled code and binary packages): its name, its mnemonic, how it reads its operand, the words it
// takes, what a binary package writes for it by name (fix-up), where its operand points (checked when a
// package is loaded), whether control goes on to the next instruction after it, and the interpreter's
// handler that runs it. The enum, the opcode information, the interpreter's dispatch table and the
// loader's checks are all made from these rows.
// Columns: name, mnemonic, operand (ScriptOperand), words, fix-up (ScriptFixup), reach (ScriptReach),
// flow (ScriptFlow), handler (a label of the interpreter's run loop).
#define VYK_SCRIPT_OPCODES(OP)                                                                                    \
    OP(Stmt,               "STMT",                 Unsigned, 1, None,        Nothing,   Next, Stmt)               \
    OP(Pop,                "POP",                  None,     1, None,        Nothing,   Next, Pop)                \
    OP(PushWord,           "PUSH_WORD",            None,     2, None,        Nothing,   Next, PushWord)           \
    OP(PushInt,            "PUSH_INT",             Signed,   1, None,        Nothing,   Next, PushInt)            \
    OP(PushString,         "PUSH_STRING",          Unsigned, 1, String,      Nothing,   Next, PushString)         \
    OP(LoadLocalByte,      "LOAD_LOCAL_BYTE",      Unsigned, 1, None,        FrameByte, Next, LoadLocalByte)      \
    OP(LoadLocalWord,      "LOAD_LOCAL_WORD",      Unsigned, 1, None,        FrameWord, Next, LoadLocalWord)      \
    OP(AddrLocal,          "ADDR_LOCAL",           Unsigned, 1, None,        FrameByte, Next, AddrLocal)          \
    OP(LoadLocalObject,    "LOAD_LOCAL_OBJECT",    Unsigned, 1, None,        FrameWord, Next, LoadLocalObject)    \
    OP(LoadSelfByte,       "LOAD_SELF_BYTE",       Unsigned, 1, None,        DataByte,  Next, LoadSelfByte)       \
    OP(LoadSelfWord,       "LOAD_SELF_WORD",       Unsigned, 1, None,        DataWord,  Next, LoadSelfWord)       \
    OP(AddrSelf,           "ADDR_SELF",            Unsigned, 1, None,        DataByte,  Next, AddrSelf)           \
    OP(LoadSelfObject,     "LOAD_SELF_OBJECT",     Unsigned, 1, None,        DataWord,  Next, LoadSelfObject)     \
    OP(LoadMemberByte,     "LOAD_MEMBER_BYTE",     Unsigned, 1, None,        Nothing,   Next, LoadMemberByte)     \
    OP(LoadMemberWord,     "LOAD_MEMBER_WORD",     Unsigned, 1, None,        Nothing,   Next, LoadMemberWord)     \
    OP(AddrMember,         "ADDR_MEMBER",          Unsigned, 1, None,        Nothing,   Next, AddrMember)         \
    OP(LoadMemberObject,   "LOAD_MEMBER_OBJECT",   Unsigned, 1, None,        Nothing,   Next, LoadMemberObject)   \
    OP(LoadIndByte,        "LOAD_IND_BYTE",        Unsigned, 1, None,        Nothing,   Next, LoadIndByte)        \
    OP(LoadIndWord,        "LOAD_IND_WORD",        Unsigned, 1, None,        Nothing,   Next, LoadIndWord)        \
    OP(AddrInd,            "ADDR_IND",             Unsigned, 1, None,        Nothing,   Next, AddrInd)            \
    OP(IndexByte,          "INDEX_BYTE",           None,     1, None,        Nothing,   Next, IndexByte)          \
    OP(IndexWord,          "INDEX_WORD",           Unsigned, 1, None,        Nothing,   Next, IndexWord)          \
    OP(IndexObject,        "INDEX_OBJECT",         None,     1, None,        Nothing,   Next, IndexObject)        \
    OP(IndexAddr,          "INDEX_ADDR",           Unsigned, 1, None,        Nothing,   Next, IndexAddr)          \
    OP(Bounds,             "BOUNDS",               Unsigned, 1, None,        Nothing,   Next, Bounds)             \
    OP(MapGet,             "MAP_GET",              None,     1, None,        Nothing,   Next, MapGet)             \
    OP(MapAddr,            "MAP_ADDR",             None,     1, None,        Nothing,   Next, MapAddr)            \
    OP(MapGetObject,       "MAP_GET_OBJECT",       None,     1, None,        Nothing,   Next, MapGetObject)       \
    OP(StoreByte,          "STORE_BYTE",           None,     1, None,        Nothing,   Next, StoreByte)          \
    OP(StoreWord,          "STORE_WORD",           None,     1, None,        Nothing,   Next, StoreWord)          \
    OP(StoreObject,        "STORE_OBJECT",         None,     1, None,        Nothing,   Next, StoreObject)        \
    OP(StoreString,        "STORE_STRING",         None,     1, None,        Nothing,   Next, StoreString)        \
    OP(StoreMap,           "STORE_MAP",            None,     1, None,        Nothing,   Next, StoreMap)           \
    OP(StoreNative,        "STORE_NATIVE",         None,     2, Native,      Nothing,   Next, StoreNative)        \
    OP(CopyBytes,          "COPY_BYTES",           Unsigned, 1, None,        Nothing,   Next, CopyBytes)          \
    OP(CopyObjects,        "COPY_OBJECTS",         Unsigned, 1, None,        Nothing,   Next, CopyObjects)        \
    OP(CopyStrings,        "COPY_STRINGS",         Unsigned, 1, None,        Nothing,   Next, CopyStrings)        \
    OP(CopyMaps,           "COPY_MAPS",            Unsigned, 1, None,        Nothing,   Next, CopyMaps)           \
    OP(CopyNatives,        "COPY_NATIVES",         Unsigned, 2, Native,      Nothing,   Next, CopyNatives)        \
    OP(INeg,               "INEG",                 None,     1, None,        Nothing,   Next, INeg)               \
    OP(IAdd,               "IADD",                 None,     1, None,        Nothing,   Next, IAdd)               \
    OP(ISub,               "ISUB",                 None,     1, None,        Nothing,   Next, ISub)               \
    OP(IMul,               "IMUL",                 None,     1, None,        Nothing,   Next, IMul)               \
    OP(IDiv,               "IDIV",                 None,     1, None,        Nothing,   Next, IDiv)               \
    OP(IMod,               "IMOD",                 None,     1, None,        Nothing,   Next, IMod)               \
    OP(ILt,                "ILT",                  None,     1, None,        Nothing,   Next, ILt)                \
    OP(ILe,                "ILE",                  None,     1, None,        Nothing,   Next, ILe)                \
    OP(IEq,                "IEQ",                  None,     1, None,        Nothing,   Next, IEq)                \
    OP(FNeg,               "FNEG",                 None,     1, None,        Nothing,   Next, FNeg)               \
    OP(FAdd,               "FADD",                 None,     1, None,        Nothing,   Next, FAdd)               \
    OP(FSub,               "FSUB",                 None,     1, None,        Nothing,   Next, FSub)               \
    OP(FMul,               "FMUL",                 None,     1, None,        Nothing,   Next, FMul)               \
    OP(FDiv,               "FDIV",                 None,     1, None,        Nothing,   Next, FDiv)               \
    OP(FLt,                "FLT",                  None,     1, None,        Nothing,   Next, FLt)                \
    OP(FLe,                "FLE",                  None,     1, None,        Nothing,   Next, FLe)                \
    OP(FEq,                "FEQ",                  None,     1, None,        Nothing,   Next, FEq)                \
    OP(SEq,                "SEQ",                  None,     1, None,        Nothing,   Next, SEq)                \
    OP(Not,                "NOT",                  None,     1, None,        Nothing,   Next, Not)                \
    OP(And,                "AND",                  None,     1, None,        Nothing,   Next, And)                \
    OP(Or,                 "OR",                   None,     1, None,        Nothing,   Next, Or)                 \
    OP(F2I,                "F2I",                  None,     1, None,        Nothing,   Next, F2I)                \
    OP(F2B,                "F2B",                  None,     1, None,        Nothing,   Next, F2B)                \
    OP(I2F,                "I2F",                  None,     1, None,        Nothing,   Next, I2F)                \
    OP(I2B,                "I2B",                  None,     1, None,        Nothing,   Next, I2B)                \
    OP(B2I,                "B2I",                  None,     1, None,        Nothing,   Next, B2I)                \
    OP(B2F,                "B2F",                  None,     1, None,        Nothing,   Next, B2F)                \
    OP(S2I,                "S2I",                  None,     1, None,        Nothing,   Next, S2I)                \
    OP(S2F,                "S2F",                  None,     1, None,        Nothing,   Next, S2F)                \
    OP(S2B,                "S2B",                  None,     1, None,        Nothing,   Next, S2B)                \
    OP(Jump,               "JUMP",                 Signed,   1, None,        Jump,      Stop, Jump)               \
    OP(JumpIfFalse,        "JUMP_IF_FALSE",        Signed,   1, None,        Jump,      Next, JumpIfFalse)        \
    OP(CallNative,         "CALL_NATIVE",          None,     2, Method,      Nothing,   Next, CallNative)         \
    OP(CallSelf,           "CALL_SELF",            None,     2, Method,      Nothing,   Next, CallSelf)           \
    OP(CallSuper,          "CALL_SUPER",           None,     3, SuperCall,   Nothing,   Next, CallSuper)          \
    OP(CallSelfVirtual,    "CALL_SELF_VIRTUAL",    Unsigned, 2, Declaration, Nothing,   Next, CallSelfVirtual)    \
    OP(CallObject,         "CALL_OBJECT",          None,     2, Method,      Nothing,   Next, CallObject)         \
    OP(CallObjectVirtual,  "CALL_OBJECT_VIRTUAL",  None,     2, Declaration, Nothing,   Next, CallObjectVirtual)  \
    OP(WaitNative,         "WAIT_NATIVE",          None,     2, Method,      Nothing,   Next, WaitNative)         \
    OP(WaitSelf,           "WAIT_SELF",            None,     2, Method,      Nothing,   Next, WaitSelf)           \
    OP(WaitSuper,          "WAIT_SUPER",           None,     3, SuperCall,   Nothing,   Next, WaitSuper)          \
    OP(WaitSelfVirtual,    "WAIT_SELF_VIRTUAL",    Unsigned, 2, Declaration, Nothing,   Next, WaitSelfVirtual)    \
    OP(WaitObject,         "WAIT_OBJECT",          None,     2, Method,      Nothing,   Next, WaitObject)         \
    OP(WaitObjectVirtual,  "WAIT_OBJECT_VIRTUAL",  None,     2, Declaration, Nothing,   Next, WaitObjectVirtual)  \
    OP(StartNative,        "START_NATIVE",         None,     2, Method,      Nothing,   Next, StartNative)        \
    OP(StartSelf,          "START_SELF",           None,     2, Method,      Nothing,   Next, StartSelf)          \
    OP(StartSuper,         "START_SUPER",          None,     3, SuperCall,   Nothing,   Next, StartSuper)         \
    OP(StartSelfVirtual,   "START_SELF_VIRTUAL",   Unsigned, 2, Declaration, Nothing,   Next, StartSelfVirtual)   \
    OP(StartObject,        "START_OBJECT",         None,     2, Method,      Nothing,   Next, StartObject)        \
    OP(StartObjectVirtual, "START_OBJECT_VIRTUAL", None,     2, Declaration, Nothing,   Next, StartObjectVirtual) \
    OP(SpawnParallel,      "SPAWN_PARALLEL",       Unsigned, 1, None,        Spawn,     Next, SpawnParallel)      \
    OP(SpawnSerial,        "SPAWN_SERIAL",         Unsigned, 1, None,        Spawn,     Next, SpawnSerial)        \
    OP(Join,               "JOIN",                 None,     1, None,        Nothing,   Next, Join)               \
    OP(End,                "END",                  None,     1, None,        Nothing,   Stop, End)                \
    OP(Yield,              "YIELD",                None,     1, None,        Nothing,   Next, Yield)              \
    OP(Branch,             "BRANCH",               None,     1, None,        Nothing,   Stop, Branch)             \
    OP(AsType,             "AS_TYPE",              Unsigned, 1, TypeName,    Nothing,   Next, AsType)             \
    OP(Loop,               "LOOP",                 Signed,   1, None,        Jump,      Stop, Loop)              

enum ScriptOpcode : uint8_t {
#define VYK_OPCODE_ENUM(name, mnemonic, operand, words, fixup, reach, flow, handler) kOp##name,
    VYK_SCRIPT_OPCODES(VYK_OPCODE_ENUM)
#undef VYK_OPCODE_ENUM
    kOpCount,
};

// Compiled code and binary packages carry these numbers.
static_assert(kOpLoadLocalByte == 5 && kOpStoreByte == 28 && kOpINeg == 39 && kOpCallNative == 71 &&
              kOpSpawnParallel == 89 && kOpCount == 97);

// How an instruction reads the operand of its word.
enum class ScriptOperand : uint8_t {
    kNone,     // not read
    kUnsigned, // offsets, sizes, counts, name ids, statement numbers, skip lengths
    kSigned,   // integer constants and jump distances
};

// What a binary package writes by name for an instruction, to be resolved again when it is loaded. The
// numbers are those of the package's fix-up records.
enum ScriptFixup : int32_t {
    kFixNone = -1,
    kFixString = 0,      // the operand: a name's id
    kFixTypeName = 1,    // the operand: a type name's id
    kFixNative = 2,      // the next word: the link to a native type
    kFixDeclaration = 3, // the next word: the link to a method declaration
    kFixMethod = 4,      // the next word: the link to a method body
    kFixSuperCall = 5,   // the two next words: the links to state tables and to a declaration
};

// Where an instruction's operand points, for the check of loaded code.
enum class ScriptReach : uint8_t {
    kNothing,
    kFrameByte, // a byte of the frame: below its size
    kFrameWord, // a 32-bit value of the frame: within its size
    kDataByte,  // the same two in the object's data
    kDataWord,
    kJump,  // a signed distance from the next word to the start of an instruction
    kSpawn, // an unsigned distance from the next word to the start of an instruction
};

// Whether control goes on to the next instruction: a body's last instruction must not.
enum class ScriptFlow : uint8_t { kNext, kStop };

struct ScriptOpcodeInfo {
    const char* mnemonic;
    ScriptOperand operand;
    // Words of the instruction, its first word included.
    uint8_t length;
    ScriptFixup fixup;
    ScriptReach reach;
    ScriptFlow flow;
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

// The row of an opcode. Beyond the instruction set: a null mnemonic, one word, nothing to fix up or
// check, and control going on.
const ScriptOpcodeInfo& OpcodeInfo(uint8_t opcode);
// The opcode of a mnemonic, or kOpCount when there is none.
uint8_t FindOpcode(const char* mnemonic, uint32_t length);

} // namespace vyk
