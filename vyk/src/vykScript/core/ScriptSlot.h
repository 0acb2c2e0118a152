#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace vyk {

class ScriptTypeDesc;

// The machine-sized pieces of script data, set here and nowhere else. Bools and states take a byte,
// ints, floats and enumerations 4 bytes; strings, maps, native values and script references are held
// through pointers, so their slots take a pointer and are aligned to it. A word of the operand stack,
// an argument word and a map value word are pointer-sized too. Code words stay 32-bit.
using ScriptWord = uintptr_t;

constexpr uint32_t kScriptPointerSize = sizeof(void*);
// The bytes at the start of a frame that hold the caller's result address.
constexpr uint32_t kScriptResultAddressSize = sizeof(void*);
// A word load reads a whole ScriptWord, whatever the slot holds (the code does not say whether a word
// is an int or a pointer); an int's value is then its low 4 bytes. Every block of locals or instance
// data carries this many bytes after its last slot, zeroed, so that such a read stays inside it.
constexpr uint32_t kScriptBlockPad = sizeof(ScriptWord) - sizeof(int32_t);

static_assert(std::endian::native == std::endian::little, "an int's value is the low half of a word load");

// Gives a value of the type the next slot at or after offset, rounding offset up to the slot's alignment
// when the value takes more than 3 bytes, and moves offset past it. Answers the slot's offset.
uint32_t AllocateScriptSlot(uint32_t& offset, const ScriptTypeDesc& type);

// Reads and writes of slots that may lie at any byte offset.
inline ScriptWord LoadScriptWord(const void* slot)
{
    ScriptWord word;
    memcpy(&word, slot, sizeof word);
    return word;
}
inline uint32_t LoadScriptInt(const void* slot)
{
    uint32_t value;
    memcpy(&value, slot, sizeof value);
    return value;
}
inline void StoreScriptWord(void* slot, ScriptWord word) { memcpy(slot, &word, sizeof word); }
inline void StoreScriptInt(void* slot, uint32_t value) { memcpy(slot, &value, sizeof value); }
template <typename T>
T* LoadScriptPointer(const void* slot)
{
    return reinterpret_cast<T*>(LoadScriptWord(slot));
}

} // namespace vyk
