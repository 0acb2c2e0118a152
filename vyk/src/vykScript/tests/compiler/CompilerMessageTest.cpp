/*
 * Compiles small scripts, nearly all with a fault in them, and compares the whole text of the
 * queued messages, line numbers included, with the text expected. Two tables feed two tests: one
 * table holds complete scripts, the other single lines that are set into a shared script. A third
 * test edits the parsed default values between loading and compiling, to reach checks that source
 * text cannot. The order is the same throughout: register native types and factories where needed,
 * load, run the compiler, then take the messages. The table tests also drop their packages after
 * each case, since the next one loads under the same name.
 */
#include "tests/support/CountingNativeType.h"
#include "vykScript/runtime/ScriptFactory.h"
#include "vykScript/tests/compiler/CompilerTestSupport.h"
#include "tests/support/TestText.h"

namespace {

// One row of either table. The messages are compared as one string, so a row fails on a missing,
// surplus or reordered message as well as on a wrong line or wording.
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

// Script E of the expression messages: one member of each kind to go wrong with. Each case is the body
// of its start sequence (line 4 on) and the messages it raises.
const char* const kExpressionScript =
    "script Other { data int n; function int Twice(int n) { return n * 2; } }\n"
    "type Counter { native function int Get(); }\n"
    "script E { enum Mood { calm, angry } data int i; data bool b; data float r; data string s; data Mood m;\n"
    "    data Other o; data int a[3]; data map<int> table; data Counter c; data state st;\n"
    "    function void F(int x) {} function void D(int x, Mood y = furious) {}\n"
    "    sequence Walk() {} sequence Go(int n) {} function int H() { return 1; }\n"
    "    function void CallsWalk() {\n"
    "        Walk();\n"
    "    }\n"
    "sequence start() {\n";

const MessageCase kExpressionCases[] = {
    {"set 1 = 2;", "11: Constant cannot be an lvalue.\n"},
    {"set i = o.super;", "11: Invalid use of 'super'.\n"},
    {"super.F(1);", "11: No super script for this script.\n"},
    {"set i = o.default;", "11: Invalid use of 'default'.\n"},
    {"set i = nothing;", "11: Undeclared identifier 'nothing'.\n"},
    {"default.Nothing();", "11: Undeclared identifier 'Nothing' for script.\n"},
    {"set i = o.nothing;", "11: Undeclared identifier 'nothing' for script object.\n"},
    {"c.Nothing();", "11: Undeclared identifier 'Nothing' for native type.\n"},
    {"set i = F.x;", "11: Invalid use of '.' after function name.\n"},
    {"set i = i.x;", "11: Invalid use of '.'\n"},
    {"set i = calm.x;", "11: Invalid use of '.' after constant.\n"},
    {"set F = 1;", "11: Can't take address of a function.\n"},
    // A method's name pushes nothing, so it passes for no value until it is called.
    {"set i = H;", "11: Type of rvalue does not match lvalue in 'set'.\n"},
    {"F(H);", "11: Invalid method argument.\n"},
    {"set i = super.H + 1;", "11: No super script for this script.\n"},
    {"set i = o.Twice + 1;", "11: Invalid type for binary operator.\n"},
    {"set i = default.i;", "11: Cannot access non-static data member in script.\n"},
    {"set -i = 1;", "11: Invalid lvalue.\n"},
    {"set b = not i;", "11: Boolean expression expected after 'not'.\n"},
    {"set i = -b;", "11: Float or integer expression expected after '-'.\n"},
    {"set b = o == o;", "11: Invalid type for binary operator.\n"},
    // A list in parentheses is no value.
    {"set i = 1 + (2, 3);", "11: Invalid type for binary operator.\n"},
    {"set i = a[(1, 2)];", "11: Integer expression expected in '[]'.\n"},
    {"set b = st == 1;", "11: Non-matching types for binary operator.\n"},
    {"set b = s > s;", "11: Invalid type for '<' or '>' operator.\n"},
    {"set b = b <= b;", "11: Invalid type for '<=' or '>=' operator.\n"},
    {"set i = m - m;", "11: Invalid type for '-' operator.\n"},
    {"set i = b + b;", "11: Invalid type for '+' operator.\n"},
    {"set i = s * s;", "11: Invalid type for '*' operator.\n"},
    {"set i = b / b;", "11: Invalid type for '/' operator.\n"},
    {"set i = r % r;", "11: Invalid type for '%' operator.\n"},
    {"set i = i[0];", "11: Invalid type for '[]' operator (map and arrays only).\n"},
    {"set i = a[o];", "11: Integer expression expected in '[]'.\n"},
    {"set i = table[1];", "11: String expression expected in '[]'.\n"},
    {"i();", "11: Function call on non-function.\n"},
    {"parallel { F(1); }", "11: Function or event called from parallel block.\n"},
    // Only a call that is itself the statement is refused there.
    {"parallel { Go(H()); }", ""},
    // A surplus argument is never compiled: its own fault goes untold.
    {"F(1, nothing);", "11: Incorrect number of arguments for function 'F'.\n"},
    {"F();", "11: Unspecified argument for non-default parameter.\n"},
    {"F(o);", "11: Invalid method argument.\n"},
    // A default naming nothing is reported where the call is and leaves 0 in its place.
    {"D(1);", "11: Undeclared identifier 'furious'.\n"},
};

// The factory of script Broken refuses to bind its natives.
class RefusingFactory : public vyk::ScriptFactory {
public:
    // The key is the canonical name of the script this factory stands for, not its spelled name.
    explicit RefusingFactory(int32_t key) : m_key(key) {}
    int32_t ClassIndex() override { return m_key; }
    bool BindNatives(vyk::ScriptType*) override { return false; }

private:
    int32_t m_key;
};

// Adds nothing to the base fixture, which supplies manager, packages, Load and TakeMessages; it
// only gives these tests a suite name of their own.
class CompilerMessageTest : public CompilerTest {};

TEST_F(CompilerMessageTest, EveryMessageAtItsLine)
{
    // The checks inside are EXPECT and not ASSERT, so a failing row still reaches the clean-up at
    // the end of the loop and the rows after it still run.
    for (const MessageCase& testCase : kMessageCases) {
        // The initializer case uses Counter as a data type without declaring it in its script, so
        // the name has to be known from here. Vec is left unregistered on purpose: its row expects
        // the complaint about that.
        manager->RegisterNativeType(new CountingNativeType("Counter"));
        // Registered for each row, though only the row with script Broken has a script of that
        // name.
        manager->RegisterFactory(new RefusingFactory(Name("Broken").canonical));
        Load("test", testCase.script);
        vyk::Compiler().Run();
        // Taken by reference and walked before TakeMessages, whose text holds line and wording but
        // no severity; this loop is the only check that each message is an error.
        const vyk::ScriptMessageLog& log = vyk::ScriptManager::Instance()->Messages();
        for (int32_t i = 0; i < log.Count(); ++i)
            EXPECT_EQ(log.Message(i).severity, vyk::kScriptError) << testCase.script;
        EXPECT_EQ(TakeMessages(), testCase.messages) << testCase.script;
        // Many rows declare a script A, and each loads as "test", so the package of this row must
        // be let go before the next one is loaded.
        packages.clear();
    }
}

TEST_F(CompilerMessageTest, EveryExpressionMessageAtItsLine)
{
    for (const MessageCase& testCase : kExpressionCases) {
        // No factory is needed here, as the shared script declares no native script; Counter is a
        // native type and must be registered before its definition is compiled.
        manager->RegisterNativeType(new CountingNativeType("Counter"));
        // CallsWalk's message comes with every case.
        Load("test", Cat(kExpressionScript, "        ", testCase.script, "\n    }\n}"));
        vyk::Compiler().Run();
        // CallsWalk stands before start in the script, so its message comes first. It also keeps
        // the row with no messages of its own meaningful: an empty log would fail there too.
        EXPECT_EQ(TakeMessages(), std::string("8: Cannot call sequence from a function/event.\n") + testCase.messages)
            << testCase.script;
        packages.clear();
    }
}

// The reader takes only defaults of the parameter's kind; the compiler still refuses others, at the call
// and, for a parameter that takes no default at all, at the parameter.
TEST_F(CompilerMessageTest, DefaultsOfTheWrongKindAreRefused)
{
    Load("test", "script Other {}\nscript E\n{\n    function void Opt(bool x = true) {}\n"
                 "    function void G(Other x) {}\n"
                 "    sequence start()\n    {\n        Opt();\n        G();\n    }\n}");
    vyk::ScriptSource* source = packages.back()->GetSource()->FindScript(Name("E").canonical);
    // The loop below dereferences the pointer, so the test has to stop here if the script is not
    // found.
    ASSERT_NE(source, nullptr);
    for (const vyk::RefCountPtr<vyk::PrototypeSrc>& prototype : source->Prototypes()) {
        // Picks out Opt and G by their single parameter. A prototype without parameters, such as
        // that of start, has no element 0 to edit.
        if (prototype->Parameters().Count() != 1)
            continue;
        // Must be a reference: the edit has to reach the parsed prototype that the compiler will
        // read, not a copy.
        vyk::Array<int32_t>& words = prototype->Parameters()[0]->InitWords();
        // Without this, Opt would keep the words of its own default "true" in front of the new
        // ones.
        words.Clear();
        // A default is stored as a token kind followed by its value, so these two words make the
        // parameters read as "bool x = 1" and "Other x = 1".
        words.Add(vyk::kTokenIntConst);
        words.Add(1);
    }
    // Has to follow the edit, since the defaults are checked during this run.
    vyk::Compiler().Run();
    EXPECT_EQ(TakeMessages(), "8: Invalid initializer for default parameter.\n5: Invalid initializer.\n"
                              "9: Invalid initializer for default parameter.\n");
    // Both calls still push a word for their parameter.
    EXPECT_EQ(Words(Body(Type("E"), "start")),
              "STMT 0; PUSH_INT 0; CALL_SELF_VIRTUAL 0 #0; STMT 1; PUSH_INT 0; CALL_SELF_VIRTUAL 0 #1; END");
}

} // namespace
