/*
 * Steps over code words by looking up each opcode's length, so an instruction with two operand
 * words moves the position on by three.
 */
#include "vykScript/vm/CodeWordCursor.h"

#include "vykScript/vm/ScriptOpcode.h"

namespace vyk {

CodeWordCursor::CodeWordCursor(const Array<uint32_t>& code) : m_count(code.Count()), m_words(code.begin()) {}

int32_t CodeWordCursor::InstructionLength(uint8_t opcode) { return OpcodeInfo(opcode).length; }

CodeWordCursor& CodeWordCursor::Next()
{
    if (m_position < m_count)
        m_position += InstructionLength(CodeOpcode(m_words[m_position]));
    return *this;
}

} // namespace vyk
