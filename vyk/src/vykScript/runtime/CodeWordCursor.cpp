#include "vykScript/runtime/CodeWordCursor.h"

#include <array>

namespace vyk {

namespace {

// Words per instruction by opcode: most take one; the ones with a whole-word operand two, and 73, 79
// and 85 three.
constexpr std::array<uint8_t, 256> MakeLengths()
{
    std::array<uint8_t, 256> lengths{};
    for (uint8_t& length : lengths)
        length = 1;
    for (int opcode : {2, 33, 38, 71, 72, 74, 75, 76, 77, 78, 80, 81, 82, 83, 84, 86, 87, 88})
        lengths[opcode] = 2;
    for (int opcode : {73, 79, 85})
        lengths[opcode] = 3;
    return lengths;
}

constexpr std::array<uint8_t, 256> kInstructionLengths = MakeLengths();

} // namespace

CodeWordCursor::CodeWordCursor(const Array<uint32_t>& code) : m_count(code.Count()), m_words(code.begin()) {}

int32_t CodeWordCursor::InstructionLength(uint8_t opcode) { return kInstructionLengths[opcode]; }

CodeWordCursor& CodeWordCursor::Next()
{
    if (m_position < m_count)
        m_position += InstructionLength(static_cast<uint8_t>(m_words[m_position] >> 24));
    return *this;
}

} // namespace vyk
