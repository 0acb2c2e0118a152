/*
 * Assembles short listings and compares the resulting words and link table with hand-written
 * values. It covers the offsets of jumps, the extra word that some instructions carry, and
 * listings that must be refused.
 */
#include "vykScript/tests/ScriptVmTestSupport.h"

#include "vykScript/vm/ScriptOpcode.h"

using namespace vyk;

namespace {

using ScriptAssemblerTest = ScriptVmTest;

TEST_F(ScriptAssemblerTest, AssemblesACompiledWhileLoopWordForWord)
{
    ScriptMethod method;
    ScriptAssembler assembler;
    ASSERT_TRUE(assembler.Assemble("@top: STMT 0; LOAD_LOCAL_WORD 0; PUSH_INT 3; ILT; JUMP_IF_FALSE @out; STMT 1; "
                                   "YIELD; LOOP @top; @out: END",
                                   method))
        << assembler.Error();
    // Offsets count from the word after the jump. JUMP_IF_FALSE is word 4, so 5 + 3 reaches END at
    // 8; LOOP is word 7, so 8 - 8 goes back to 0.
    const uint32_t expected[] = {
        MakeCodeWord(kOpStmt, 0), MakeCodeWord(kOpLoadLocalWord, 0), MakeCodeWord(kOpPushInt, 3),
        MakeCodeWord(kOpILt),     MakeCodeWord(kOpJumpIfFalse, 3),   MakeCodeWord(kOpStmt, 1),
        MakeCodeWord(kOpYield),   MakeCodeWord(kOpLoop, uint32_t(-8)), MakeCodeWord(kOpEnd),
    };
    ASSERT_EQ(method.code.Count(), int32_t(std::size(expected)));
    for (int32_t i = 0; i < method.code.Count(); ++i)
        EXPECT_EQ(method.code[i], expected[i]) << "word " << i;
}

TEST_F(ScriptAssemblerTest, NextWordsAreLiteralsOrIndicesIntoTheLinkTable)
{
    ScriptMethod target;
    ScriptMethodDecl declaration;
    ScriptMethod method;
    ScriptAssembler assembler;
    assembler.DefineMethod("tick", &target);
    assembler.DefineDeclaration("tick", &declaration);
    ASSERT_TRUE(assembler.Assemble("PUSH_WORD 2.5f\nCALL_SELF tick; CALL_SELF_VIRTUAL 1 tick; WAIT_SELF tick", method))
        << assembler.Error();
    ASSERT_EQ(method.code.Count(), 8);
    EXPECT_EQ(method.code[1], 0x40200000u);
    EXPECT_EQ(method.code[3], 0u);
    EXPECT_EQ(method.code[4], MakeCodeWord(kOpCallSelfVirtual, 1));
    EXPECT_EQ(method.code[5], 1u);
    EXPECT_EQ(method.code[7], 0u);
    // Three calls share two links: WAIT_SELF reuses index 0, made by CALL_SELF for the same
    // method.
    ASSERT_EQ(method.links.Count(), 2);
    EXPECT_EQ(method.links[0].method, &target);
    EXPECT_EQ(method.links[1].declaration, &declaration);

    EXPECT_FALSE(assembler.Assemble("CALL_SELF nothing", method));
    EXPECT_FALSE(assembler.Assemble("JUMP @nowhere", method));
    // The operand is a signed 24-bit number, so 8388607 is the largest PUSH_INT and this is one
    // more.
    EXPECT_FALSE(assembler.Assemble("PUSH_INT 8388608", method));
}

} // namespace
