/*
 * Checks the cursor that walks script code one instruction at a time: the length it gives each
 * opcode, the positions it visits and what it does at the end of the code.
 */
#include "vykScript/vm/CodeWordCursor.h"

#include <gtest/gtest.h>

#include <vector>

using vyk::Array;
using vyk::CodeWordCursor;

namespace {

uint32_t Op(uint32_t opcode, uint32_t operand = 0) { return (opcode << 24) | operand; }

// The positions a cursor stands on, from the start until it reaches the end.
std::vector<int32_t> Steps(const Array<uint32_t>& code)
{
    std::vector<int32_t> positions;
    CodeWordCursor cursor(code);
    // The guard turns a cursor that fails to advance into a wrong result instead of a hang.
    for (int guard = 0; !cursor.AtEnd() && guard < 100; ++guard) {
        positions.push_back(cursor.Position());
        cursor.Next();
    }
    positions.push_back(cursor.Position());
    return positions;
}

TEST(CodeWordCursorTest, InstructionLengthsByOpcode)
{
    for (int opcode = 0; opcode < 256; ++opcode) {
        int expected = 1;
        if (opcode == 73 || opcode == 79 || opcode == 85)
            expected = 3;
        else if (opcode == 2 || opcode == 33 || opcode == 38 || (opcode >= 71 && opcode <= 88))
            expected = 2;
        EXPECT_EQ(CodeWordCursor::InstructionLength(static_cast<uint8_t>(opcode)), expected) << opcode;
    }
}

TEST(CodeWordCursorTest, StepsOverOperandWords)
{
    // 0x49 is 73, so the second operand word would itself pass for a three-word instruction if the
    // cursor stopped on it. Likewise Op(2) at 6 is the further word of Op(33) at 5, which leads to
    // 7.
    Array<uint32_t> code;
    for (uint32_t word : {Op(73, 5), 0xFFFFFFFFu, 0x49000000u, Op(1), Op(200), Op(33), Op(2), Op(255, 0xFFFFFF)})
        code.Add(word);
    EXPECT_EQ(Steps(code), (std::vector<int32_t>{0, 3, 4, 5, 7, 8}));
}

TEST(CodeWordCursorTest, ALastInstructionMayStepPastTheEndAndTheCursorStaysThere)
{
    Array<uint32_t> code;
    code.Add(Op(2));
    CodeWordCursor cursor(code);
    // The instruction claims two words where one exists: 0 + 2 = 2, past Count().
    EXPECT_EQ(cursor.Next().Position(), 2);
    EXPECT_EQ(cursor.Count(), 1);
    EXPECT_EQ(cursor.Next().Position(), 2);

    Array<uint32_t> empty;
    CodeWordCursor none(empty);
    EXPECT_TRUE(none.AtEnd());
    EXPECT_EQ(none.Next().Position(), 0);
}

} // namespace
