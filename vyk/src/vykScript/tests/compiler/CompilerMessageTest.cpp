#include "tests/support/CountingNativeType.h"
#include "vykScript/runtime/ScriptFactory.h"
#include "vykScript/tests/compiler/CompilerTestSupport.h"

namespace {

struct MessageCase {
    const char* script;
    // Every message the compile queues, as "line: text" lines.
    const char* messages;
};

// For each message of the declaration and statement rules, a few lines that raise it. A fault that
// also leaves a body without its closing return says so too.
const MessageCase kMessageCases[] = {
    {"script A : Nothing {}", "1: Undefined super script 'Nothing'\n"},
    {"script A : A {}", "1: Inherits from itself.\n"},
    {"script A\n{\n    enum E { a, b, a }\n}", "3: Enumeration already defined.\n"},
    {"script A { function int F() { return 1; } }\n"
     "script B : A\n{\n    event F() { return 1; }\n}",
     "4: Method type (function, event, or sequence) does not match super script declaration\n"},
    {"script A { function int F() { return 1; } }\n"
     "script B : A { function float F() { return 1.0; } }",
     "2: Return type does not match super script declaration\n"},
    {"script A { function int F(int a) { return 1; } }\n"
     "script B : A { function int F(float a) { return 1; } }",
     "2: Method parameters do not match super script declaration\n"},
    {"script A { final function int F() { return 1; } }\n"
     "script B : A { function int F() { return 2; } }",
     "2: Cannot override function already declared final.\n"},
    {"script A\n{\n    function Missing F() { return 1; }\n}", "3: Invalid return type.\n"},
    {"script A\n{\n    function int F(int a,\n        Missing b) { return 1; }\n}", "4: Invalid argument type.\n"},
    {"script A\n{\n    data Missing m;\n}", "3: Invalid data type.\n"},
    {"script A\n{\n    data state s = Nowhere;\n}", "3: Undefined state in initializer.\n"},
    {"script A\n{\n    enum E { a }\n    data E mode = b;\n}", "4: Undefined enumeration in initializer.\n"},
    {"script A\n{\n    data Counter c = \"1234\";\n}", "3: Error in Counter initializer.\n\n"},
    // The duplicate checks stop at the first that finds one: y is not reported.
    {"script A\n{\n    enum x { a }\n    data int x;\n    data int y;\n    data float y;\n}", "3: Duplicate identifier: x\n"},
    {"script A\n{\n    data int x;\n    data float x;\n}", "3: Duplicate identifier: x\n"},
    {"script A\n{\n    function void Walk() {}\nWalk:\n    sequence start() {}\n}", "1: Duplicate identifier: Walk\n"},
    {"script A\n{\n    function void F() {}\n    function void F() {}\n}",
     "1: Duplicate function in the same state scope: F\n"},
    {"script A\n{\n    function void F(int a)\n        data int a;\n    {}\n}", "1: Duplicate identifier in function: F\n"},
    {"type Vec\n{\n    native function float Length();\n}", "1: Definition of unregistered native type.\n"},
    {"script A\n{\n    native function void F();\n}", "3: Unimplemented native function.\n"},
    {"native script Broken\n{\n    native function void F();\n}",
     "1: Script source and C++ implementation are out of sync.\n"},
    {"script A\n{\n    function int F()\n    {\n    }\n}", "4: Script function must return a value.\n"},
    {"script A\n{\n    sequence start()\n    {\n        1;\n    }\n}", "5: Expression not allowed as a statement.\n"},
    {"script A\n{\n    sequence start()\n    {\n        parallel\n        {\n            sleep;\n        }\n    }\n}",
     "7: Invalid statement for a parallel block.\n"},
    {"script A\n{\n    function void F()\n    {\n        parallel {}\n    }\n}",
     "5: Parallel block used in function or event.\n"},
    {"script A\n{\n    event F()\n    {\n        serial {}\n    }\n}", "5: Serial block used in function or event.\n"},
    {"script A\n{\n    sequence start()\n    {\n        parallel\n        {\n            {}\n        }\n    }\n}",
     "7: Invalid code block in parallel block (use 'serial' or 'parallel')\n"},
    {"script A\n{\n    sequence start()\n    {\n        if (1)\n            sleep;\n    }\n}",
     "5: Boolean expression expected as 'if' condition.\n"},
    {"script A\n{\n    sequence start()\n    {\n        while (2.5)\n            sleep;\n    }\n}",
     "5: Boolean expression expected as 'while' condition.\n"},
    {"script A\n{\n    data string s;\n    sequence start()\n    {\n        set s = 1;\n    }\n}",
     "6: Type of rvalue does not match lvalue in 'set'.\n"},
    {"script A\n{\n    sequence start()\n    {\n        branch 3;\n    }\n}", "5: Invalid state expression for 'branch'.\n"},
    {"script A\n{\n    function int F()\n    {\n        return;\n    }\n}",
     "5: Function requires a return value.\n4: Script function must return a value.\n"},
    {"script A\n{\n    function void F()\n    {\n        return 1;\n    }\n}", "5: Function does not return a value.\n"},
    {"script A\n{\n    function state F()\n    {\n        return 1;\n    }\n}",
     "5: Return type does not match function definition.\n4: Script function must return a value.\n"},
    {"script A\n{\n    data int big[5][4194304];\n}", "3: Invalid array size.\n"},
};

// The factory of script Broken refuses to bind its natives.
class RefusingFactory : public vyk::ScriptFactory {
public:
    explicit RefusingFactory(int32_t key) : m_key(key) {}
    int32_t ClassIndex() override { return m_key; }
    bool BindNatives(vyk::ScriptType*) override { return false; }

private:
    int32_t m_key;
};

class CompilerMessageTest : public CompilerTest {};

TEST_F(CompilerMessageTest, EveryMessageAtItsLine)
{
    for (const MessageCase& testCase : kMessageCases) {
        manager->RegisterNativeType(new CountingNativeType("Counter"));
        manager->RegisterFactory(new RefusingFactory(Name("Broken").canonical));
        Load("test", testCase.script);
        vyk::Compiler().Run();
        const vyk::ScriptMessageLog& log = vyk::ScriptMessageLog::Instance();
        for (int32_t i = 0; i < log.Count(); ++i)
            EXPECT_EQ(log.Message(i).severity, vyk::kScriptError) << testCase.script;
        EXPECT_EQ(TakeMessages(), testCase.messages) << testCase.script;
        packages.clear();
    }
}

} // namespace
