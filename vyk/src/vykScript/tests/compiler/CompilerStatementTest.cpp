/*
 * Checks which code words the compiler makes from script statements, and what it leaves behind for
 * statements it refuses. Some tests compile a small script and compare one body, written out as
 * mnemonics and operands, with an expected string. Others start an object of the compiled script
 * and step it with Resume, reading its data by byte offset after each update. The rest look at the
 * source tree, the messages or the link table. Shape drops its packages before it returns, so a
 * test that needs the type, tree or body afterwards goes through Compile or Load instead.
 */
#include "tests/support/CountingNativeType.h"
#include "vykScript/core/ScriptSlot.h"
#include "vykScript/parser/SourceTextOut.h"
#include "vykScript/tests/ModelDump.h"
#include "vykScript/tests/compiler/CompilerTestSupport.h"

namespace {

class CompilerStatementTest : public CompilerTest {};

struct ShapeCase {
    const char* members;
    // Jump and spawn operands count words from the one after the instruction. In the while case
    // JUMP_IF_FALSE 3 is word 2 and lands on word 6, the END; LOOP -6 is word 5 and goes back to
    // word 0. A spawn operand covers its block including the JOIN, so SPAWN_SERIAL 3 spans STMT,
    // YIELD and JOIN. Adding a word inside a block changes the operands around it.
    const char* words;
};

// Members of script A (bool on at 1; ints i at 4, f a float at 8, b a bool at 12 where declared) and the
// words of its start sequence.
const ShapeCase kShapeCases[] = {
    {"sequence start() {}", "END"},
    {"data bool on; sequence start() { while (on) sleep; }",
     "STMT 0; LOAD_SELF_BYTE 1; JUMP_IF_FALSE 3; STMT 1; YIELD; LOOP -6; END"},
    {"data bool on; sequence start() { if (on) sleep; else { sleep; } }",
     "STMT 0; LOAD_SELF_BYTE 1; JUMP_IF_FALSE 3; STMT 1; YIELD; JUMP 3; STMT 2; STMT 3; YIELD; END"},
    {"sequence start() { parallel { serial { sleep; } serial { sleep; } } }",
     "STMT 0; SPAWN_PARALLEL 11; STMT 1; SPAWN_SERIAL 3; STMT 2; YIELD; JOIN; STMT 3; SPAWN_SERIAL 3; STMT 4; "
     "YIELD; JOIN; JOIN; END"},
    // A parallel block inside a parallel block, and a serial one inside a serial one, merge.
    {"sequence start() { parallel { parallel { serial { sleep; serial { sleep; } { sleep; } } } } }",
     "STMT 0; SPAWN_PARALLEL 13; STMT 1; STMT 2; SPAWN_SERIAL 9; STMT 3; YIELD; STMT 4; STMT 5; YIELD; STMT 6; "
     "STMT 7; YIELD; JOIN; JOIN; END"},
    {"data int i; data float f; data bool b;\n"
     "sequence start() { set i = 8388607; set i = 8388608; set f = 1; set b = 2; }",
     "STMT 0; ADDR_SELF 4; PUSH_INT 8388607; STORE_WORD; STMT 1; ADDR_SELF 4; PUSH_WORD #8388608; STORE_WORD; "
     "STMT 2; ADDR_SELF 8; PUSH_INT 1; I2F; STORE_WORD; STMT 3; ADDR_SELF 12; PUSH_INT 2; I2B; STORE_BYTE; END"},
    {"data int i; data float f; data bool b;\nsequence start() { set f = i + f; set b = i > 3; }",
     "STMT 0; ADDR_SELF 8; LOAD_SELF_WORD 4; I2F; LOAD_SELF_WORD 8; FADD; STORE_WORD; "
     "STMT 1; ADDR_SELF 12; PUSH_INT 3; LOAD_SELF_WORD 4; ILT; STORE_BYTE; END"},
    {"data int a[16]; data int b[16]; sequence start() { set a = b; }",
     "STMT 0; ADDR_SELF 4; ADDR_SELF 68; COPY_BYTES 64; END"},
    {"enum Mood { calm, angry = 4 } data Mood m; data int i;\nsequence start() { set m = angry; set i = m; }",
     "STMT 0; ADDR_SELF 4; PUSH_INT 4; STORE_WORD; STMT 1; ADDR_SELF 8; LOAD_SELF_WORD 4; STORE_WORD; END"},
    {"sequence start() { branch Idle; // done\n} Idle:", "STMT 0; PUSH_INT 1; BRANCH; STMT 1; END"},
};

// A store pushes the target address first, then the value, with a conversion such as I2F or I2B
// just before the store. The test i > 3 becomes ILT with its sides swapped: 3 is pushed, then i,
// asking 3 < i. An int array copy takes two addresses and a byte count, 16 * 4 = 64. Merged blocks
// still use up a statement number though they spawn nothing, and so does the comment after the
// branch, which is why STMT 1 stands there with no code of its own.
TEST_F(CompilerStatementTest, CodeShapes)
{
    for (const ShapeCase& testCase : kShapeCases)
        EXPECT_EQ(Shape(testCase.members), testCase.words) << testCase.members;
}

TEST_F(CompilerStatementTest, ParametersLocalsAndTheResultAddressShareTheFrame)
{
    // The result address sits at offset 0 of the frame, the int parameter right after it, and the
    // bool local four bytes further on. The return statement therefore loads word 0 as the address
    // to store to.
    const std::string a = std::to_string(vyk::kScriptResultAddressSize);
    const std::string b = std::to_string(vyk::kScriptResultAddressSize + 4);
    EXPECT_EQ(Shape("function int F(int a) data bool b; { set b = a; return a; }", "F"),
              "STMT 0; ADDR_LOCAL " + b + "; LOAD_LOCAL_WORD " + a + "; I2B; STORE_BYTE; " +
                  "STMT 1; LOAD_LOCAL_WORD 0; LOAD_LOCAL_WORD " + a + "; STORE_WORD; END");
    // Compiled a second time because the type behind the first Shape call is gone with its
    // packages.
    Compile("script A { function int F(int a) data bool b; { return a; } }");
    const vyk::ScriptMethod* body = Body(Type("A"), "F");
    // Result address, 4 bytes for a and 1 for b; the frame size is not rounded up.
    EXPECT_EQ(body->frameSize, vyk::kScriptResultAddressSize + 5);
    // The deepest point is the result address and the value; five words more are kept.
    EXPECT_EQ(body->operandDepth, 7);
}

// The refused if takes STMT 0 and emits nothing more. Its inner sleep gets no number, so the sleep
// after it is STMT 1.
TEST_F(CompilerStatementTest, AFailingStatementLeavesItsMarkerAndIsKeptAsItsText)
{
    std::string messages;
    EXPECT_EQ(Shape("sequence start()\n{\n    if (1)\n        sleep;\n    sleep;\n}", "start", &messages),
              "STMT 0; STMT 1; YIELD; END");
    EXPECT_EQ(messages, "5: Boolean expression expected as 'if' condition.\n");
}

// Here the statement survives, unlike one whose condition has the wrong type: its body is still
// compiled, but the pushed zero makes JUMP_IF_FALSE 2 skip STMT 1 and YIELD and land on END.
TEST_F(CompilerStatementTest, AFailingConditionBecomesAPlaceholderThatPushesZero)
{
    std::string messages;
    EXPECT_EQ(Shape("sequence start()\n{\n    if (nothing) sleep;\n}", "start", &messages),
              "STMT 0; PUSH_INT 0; JUMP_IF_FALSE 2; STMT 1; YIELD; END");
    EXPECT_EQ(messages, "5: Undeclared identifier 'nothing'.\n");
}

// The parallel block itself is kept. Its spawn covers two words, the marker of the refused block
// and the JOIN.
TEST_F(CompilerStatementTest, APlainBlockInAParallelBlockIsReplacedByItsText)
{
    std::string messages;
    EXPECT_EQ(Shape("sequence start() { parallel {\n { sleep; } } }", "start", &messages),
              "STMT 0; SPAWN_PARALLEL 2; STMT 1; JOIN; END");
    EXPECT_EQ(messages, "4: Invalid code block in parallel block (use 'serial' or 'parallel')\n");
}

TEST_F(CompilerStatementTest, APackageWithFailedStatementsPrintsBackAsWrittenAndReadsBackTheSame)
{
    Compile("script A\n{\n    data string s;\n    sequence start()\n    {\n        if (3)\n        {\n            sleep;\n"
            "        }\n        set s = 1;\n        sleep;\n    }\n}");
    vyk::ScriptSource* source = packages.back()->GetSource()->FindScript(Name("A").canonical);
    vyk::StBlock* body = static_cast<vyk::StBlock*>(source->Functions()[0]->Body());
    // These must be asserts: the casts below are unchecked and rely on the node kind.
    ASSERT_EQ(body->Child(0)->Kind(), vyk::kExUnknown);
    ASSERT_EQ(body->Child(1)->Kind(), vyk::kExUnknown);
    // The kept text has the printer's layout, with indentation relative to the statement and tabs
    // in place of the spaces of the fixture.
    EXPECT_EQ(Text(static_cast<vyk::ExUnknown*>(body->Child(0))->NameId()), "if (3)\n{\n\tsleep;\n}");
    EXPECT_EQ(Text(static_cast<vyk::ExUnknown*>(body->Child(1))->NameId()), "set s = 1;");
    EXPECT_EQ(body->Child(2)->Kind(), vyk::kStSleep);

    vyk::String written;
    // The round trip is compared as model dumps, so it holds for the structure of the script and
    // not for its spacing.
    vyk::SourceTextOut(written, 0, "\n").WriteScript(*source);
    vyk::TextIn reader(written.CText(), -1, 1);
    vyk::RefCountPtr<vyk::ScriptSource> again = reader.ParseFile();
    ASSERT_TRUE(again) << TakeMessages();
    EXPECT_EQ(ModelDump::Of(*again), ModelDump::Of(*source));
}

// An int array of 4194304 elements takes 16777216 bytes, one more than the 24 bits beside an 8-bit
// opcode can hold. The two-dimensional one has 20971520 elements, which is too many even before
// multiplying by the element size.
TEST_F(CompilerStatementTest, ArraySizesBeyondTheOperandAreRefused)
{
    // Declared only: such arrays cannot be laid out, so their stores are reached without the layout.
    Load("test", "script A\n{\n    sequence start()\n        data int many[5][4194304]; data int other[5][4194304];\n"
                 "        data int wide[4194304]; data int wider[4194304];\n    {\n        set many = other;\n"
                 "        set wide = wider;\n    }\n}");
    vyk::Compiler compiler(0);
    compiler.Run();
    // Messages of the full run are dropped so that the check below sees just those of CompileBody.
    DropMessages();
    vyk::ScriptType* type = Type("A");
    // Refused statements do not make CompileBody fail: it answers true, and each store is left as
    // a bare marker.
    ASSERT_TRUE(compiler.CompileBody(type, Body(type, "start")));
    EXPECT_EQ(TakeMessages(), "7: Invalid array size.\n8: Invalid array size.\n");
    EXPECT_EQ(Words(Body(type, "start")), "STMT 0; STMT 1; END");
}

TEST_F(CompilerStatementTest, ASleepLoopAdvancesOnePassPerUpdate)
{
    EXPECT_EQ(Compile("script Loop { data int passes;\n"
                      "sequence start() { while (true) { set passes = passes + 1; sleep; } } }"),
              "");
    vyk::ScriptObject* object = Start("Loop");
    ASSERT_TRUE(object);
    // Start already runs the first pass up to the sleep, so the count is 1 before any Resume, and
    // each Resume adds one more.
    for (int32_t update = 1; update <= 4; ++update) {
        EXPECT_EQ(IntAt(object, 4), update);
        object->Resume(0);
    }
}

TEST_F(CompilerStatementTest, ParallelSerialBlocksEndInTheSecondUpdate)
{
    EXPECT_EQ(Compile("script Par { data int a; data int b; data bool done;\n"
                      "sequence start() { parallel { serial { sleep; set a = 1; } serial { set b = 2; } }"
                      " set done = true; } }"),
              "");
    vyk::ScriptObject* object = Start("Par");
    ASSERT_TRUE(object);
    // The first serial block is asleep before its set, while the second has already run to its
    // end. The statement after the parallel block has to wait for both, so done is still 0.
    EXPECT_EQ(IntAt(object, 4), 0);
    EXPECT_EQ(IntAt(object, 8), 2);
    EXPECT_EQ(object->Data()[12], 0);
    EXPECT_NE(object->Thread(), nullptr);
    // One update wakes the sleeper, ends the parallel block and runs the rest of the sequence,
    // after which the object has no thread.
    object->Resume(0);
    EXPECT_EQ(IntAt(object, 4), 1);
    EXPECT_EQ(object->Data()[12], 1);
    EXPECT_EQ(object->Thread(), nullptr);
}

TEST_F(CompilerStatementTest, BranchSwitchesToTheStatesStart)
{
    EXPECT_EQ(Compile("script Guard { data int n; sequence start() { branch Idle; }\n"
                      "Idle: sequence start() { set n = 5; } }"),
              "");
    vyk::ScriptObject* object = Start("Guard");
    ASSERT_TRUE(object);
    // The state has changed by the time Start returns; the effect of the new state's start
    // sequence is checked after the next update.
    EXPECT_EQ(object->CurrentState(), 1);
    object->Resume(0);
    EXPECT_EQ(IntAt(object, 4), 5);
}

TEST_F(CompilerStatementTest, RecompilingAScriptStopsItsObjectsAndStartsThemAgain)
{
    EXPECT_EQ(Compile("script Loop { data int passes;\n"
                      "sequence start() { while (true) { set passes = passes + 1; sleep; } } }"),
              "");
    vyk::ScriptObject* object = Start("Loop");
    ASSERT_TRUE(object);
    object->Resume(0);
    object->Resume(0);
    // One pass from Start and two from Resume.
    EXPECT_EQ(IntAt(object, 4), 3);
    // Marks the script as parsed anew, so that the next run compiles it again although its text is
    // unchanged. The object stays the same one throughout.
    packages.back()->GetSource()->FindScript(Name("Loop").canonical)->SetParsed(true);
    vyk::Compiler().Run();
    EXPECT_EQ(TakeMessages(), "");
    ASSERT_TRUE(Type("Loop")->IsCompiled());
    // Fresh data, and the start sequence ran its first pass again.
    EXPECT_EQ(IntAt(object, 4), 1);
    EXPECT_NE(object->Thread(), nullptr);
    object->Resume(0);
    EXPECT_EQ(IntAt(object, 4), 2);
}

} // namespace

namespace {

// Expressions that leave no value where a statement wants one: the parser never makes them, so the
// trees are edited.
TEST_F(CompilerStatementTest, TargetsAndReturnValuesThatLeaveNoValueAreRefused)
{
    // Load parses without compiling, which leaves room to edit the tree before the compiler runs.
    Load("test", "script A\n{\n    data int n;\n    sequence start()\n    {\n        set n = 1;\n    }\n"
                 "    function int F()\n    {\n        return 1;\n    }\n}");
    vyk::ScriptSource* source = packages.back()->GetSource()->FindScript(Name("A").canonical);
    auto* set = static_cast<vyk::StAssignment*>(static_cast<vyk::StBlock*>(source->Functions()[0]->Body())->Child(0));
    set->SetTarget(new vyk::ExCommaList);
    auto* ret = static_cast<vyk::StReturn*>(static_cast<vyk::StBlock*>(source->Functions()[1]->Body())->Child(0));
    ret->SetValue(new vyk::ExCommaList);
    vyk::Compiler().Run();
    // The refused return does not count as returning a value, so F gets a second message, reported
    // after its statements at the line of its opening brace.
    EXPECT_EQ(TakeMessages(), "6: Invalid lvalue expression for 'set'.\n10: Invalid return value.\n"
                              "9: Script function must return a value.\n");
}

} // namespace

namespace {

TEST_F(CompilerStatementTest, StoresByTheKindOfTheTarget)
{
    // The type has to be registered before the script that names it is compiled.
    manager->RegisterNativeType(new CountingNativeType("Counter"));
    // Values held through pointers take pointer-sized slots aligned to them.
    const uint32_t p = vyk::kScriptPointerSize;
    // With 8-byte pointers s is at 8, other at 16, c at 24, the three names from 32 and the
    // counters from 56.
    const std::string s = std::to_string(p), other = std::to_string(2 * p), c = std::to_string(3 * p),
                      names = std::to_string(4 * p), counters = std::to_string(7 * p);
    // Strings and objects push their value, while natives and arrays push the address of the
    // source. Both native stores carry link 0, as they need the same type.
    EXPECT_EQ(Shape("data string s; data A other; data Counter c; data string names[3]; data Counter counters[2];\n"
                    "sequence start() { set s = \"x\"; set other = other; set c = c; set names = names;"
                    " set counters = counters; }"),
              "STMT 0; ADDR_SELF " + s + "; PUSH_STRING " + std::to_string(Id("x")) + "; STORE_STRING; STMT 1; ADDR_SELF " +
                  other + "; LOAD_SELF_OBJECT " + other + "; STORE_OBJECT; STMT 2; ADDR_SELF " + c + "; ADDR_SELF " + c +
                  "; STORE_NATIVE #0; STMT 3; ADDR_SELF " + names + "; ADDR_SELF " + names +
                  "; COPY_STRINGS 3; STMT 4; ADDR_SELF " + counters + "; ADDR_SELF " + counters +
                  "; COPY_NATIVES 2 #0; END");
}

TEST_F(CompilerStatementTest, NativeStoresNameTheirTypeInTheLinkTable)
{
    // Held here so that the pointer can be compared with the link after compiling.
    vyk::RefCountPtr<CountingNativeType> counter(new CountingNativeType("Counter"));
    manager->RegisterNativeType(counter.Get());
    EXPECT_EQ(Compile("script A { data Counter c; data Counter d; sequence start() { set c = d; } }"), "");
    const vyk::ScriptMethod* start = Body(Type("A"), "start");
    ASSERT_EQ(start->links.Count(), 1);
    EXPECT_EQ(start->links[0].nativeType, counter.Get());
}

} // namespace
