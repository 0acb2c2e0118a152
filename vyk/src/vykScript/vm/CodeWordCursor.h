#pragma once

#include "vykSys/containers/Array.h"

#include <cstdint>

namespace vyk {

// A forward cursor over compiled script code, stepping from instruction to instruction without
// interpreting them. An instruction is one word whose top byte is the opcode, followed by none, one or
// two operand words. The code array must outlive the cursor.
class CodeWordCursor {
public:
    explicit CodeWordCursor(const Array<uint32_t>& code);

    // Moves past the instruction at the position. At or past the end of the code it stays put: the
    // caller compares Position with Count to know when the code is exhausted.
    CodeWordCursor& Next();

    int32_t Position() const { return m_position; }
    int32_t Count() const { return m_count; }
    bool AtEnd() const { return m_position >= m_count; }
    // The first word of the current instruction; only meaningful before the end.
    uint32_t Word() const { return m_words[m_position]; }

    // Words taken by an instruction of that opcode, its first word included.
    static int32_t InstructionLength(uint8_t opcode);

private:
    int32_t m_position = 0;
    int32_t m_count;
    const uint32_t* m_words;
};

} // namespace vyk
