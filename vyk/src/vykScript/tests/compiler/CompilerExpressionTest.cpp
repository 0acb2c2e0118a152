#include "tests/support/CountingNativeType.h"
#include "vykScript/tests/compiler/CompilerTestSupport.h"

#include <string>

namespace {

class CompilerExpressionTest : public CompilerTest {};

struct ExpressionShapeCase {
    const char* text;
    const char* type;
    const char* method;
    const char* words;
};

// Data members of a script start at 1 (byte 0 is the state), four-byte ones at 4, references, strings and
// maps pointer-sized; the locals of a body without a result start at 0.
const ExpressionShapeCase kExpressionShapeCases[] = {
    // Constants beyond the 24-bit operand take a second word; -1 fits the operand.
    {"script A { data int i; sequence start() { set i = -1; set i = -8388608; set i = -8388609; } }", "A", "start",
     "STMT 0; ADDR_SELF 4; PUSH_INT -1; STORE_WORD; STMT 1; ADDR_SELF 4; PUSH_INT -8388608; STORE_WORD; "
     "STMT 2; ADDR_SELF 4; PUSH_WORD #4286578687; STORE_WORD; END"},
    // A bool against an int: the int becomes a bool and the bools are compared as words.
    {"script A { data bool b; data int i; sequence start() { set b = b == i; } }", "A", "start",
     "STMT 0; ADDR_SELF 1; LOAD_SELF_BYTE 1; LOAD_SELF_WORD 4; I2B; IEQ; STORE_BYTE; END"},
    // An enumeration minus an int is an int subtraction with no conversion word.
    {"script A { enum Mood { calm, angry = 4 } data Mood m; data int i; sequence start() { set i = m - 1; } }", "A",
     "start", "STMT 0; ADDR_SELF 8; LOAD_SELF_WORD 4; PUSH_INT 1; ISUB; STORE_WORD; END"},
    // A string against a float converts the string; "and" evaluates both sides.
    {"script A { data bool b; data string s; data float f; sequence start() { set b = s < f and b; } }", "A", "start",
     "STMT 0; ADDR_SELF 1; LOAD_SELF_WORD 8; S2F; LOAD_SELF_WORD 16; FLT; LOAD_SELF_BYTE 1; AND; STORE_BYTE; END"},
    // A missing argument takes its default; the call is virtual on the object itself.
    {"script A { function void F(int a, float b = 2) {} sequence start() { F(1); } }", "A", "start",
     "STMT 0; PUSH_INT 1; PUSH_WORD #1073741824; CALL_SELF_VIRTUAL 0 #0; END"},
    // A result nobody uses is loaded from its hidden slot and popped.
    {"script A { function int G() { return 1; } sequence start() { G(); } }", "A", "start",
     "STMT 0; ADDR_LOCAL 0; CALL_SELF_VIRTUAL 0 #0; LOAD_LOCAL_WORD 0; POP; END"},
    // Two declared locals, then the hidden slots of two calls after them.
    {"script A { function int G() { return 1; }\n"
     "sequence start() data int x; data int y; { set x = G(); set y = G(); } }",
     "A", "start",
     "STMT 0; ADDR_LOCAL 0; ADDR_LOCAL 8; CALL_SELF_VIRTUAL 0 #0; LOAD_LOCAL_WORD 8; STORE_WORD; "
     "STMT 1; ADDR_LOCAL 4; ADDR_LOCAL 12; CALL_SELF_VIRTUAL 0 #0; LOAD_LOCAL_WORD 12; STORE_WORD; END"},
    // Members of another object: the reference is replaced by the member, or by its address to store.
    {"script B { data int n; data bool on; }\n"
     "script A { data B other; data int i; sequence start() { set other.n = i; set i = other.on; } }",
     "A", "start",
     "STMT 0; LOAD_SELF_OBJECT 8; ADDR_MEMBER 4; LOAD_SELF_WORD 16; STORE_WORD; "
     "STMT 1; ADDR_SELF 16; LOAD_SELF_OBJECT 8; LOAD_MEMBER_BYTE 8; B2I; STORE_WORD; END"},
    // Calls on another object: arguments, the result address, the receiver, the call and its target.
    {"script B { function int Twice(int n) { return n * 2; } }\n"
     "script A { data B other; data int i; sequence start() { set i = other.Twice(i); } }",
     "A", "start",
     "STMT 0; ADDR_SELF 16; LOAD_SELF_WORD 16; ADDR_LOCAL 0; LOAD_SELF_OBJECT 8; CALL_OBJECT_VIRTUAL #0; "
     "LOAD_LOCAL_WORD 0; STORE_WORD; END"},
    // Through super the call word goes before the super table word; through default the operand is 1 and
    // the declaration is the overriding one.
    {"script B { event Hit() {} }\n"
     "script A : B { event Hit() { super.Hit(); default.Hit(); } }",
     "A", "Hit", "STMT 0; CALL_SUPER #0 #1; STMT 1; CALL_SELF_VIRTUAL 1 #2; END"},
    // A sequence waits in a serial block and is started in a parallel one.
    {"script A { sequence Walk() {} sequence start() { Walk(); parallel { Walk(); } } }", "A", "start",
     "STMT 0; WAIT_SELF_VIRTUAL 0 #0; STMT 1; SPAWN_PARALLEL 4; STMT 2; START_SELF_VIRTUAL 0 #0; JOIN; END"},
    // Arrays check their bounds, then index by element kind; a store takes the element's address.
    {"script A { data int a[3]; data bool f[2]; data int i; sequence start() { set a[i] = 1; set i = a[2.5]; "
     "set f[1] = f[0]; } }",
     "A", "start",
     "STMT 0; ADDR_SELF 4; LOAD_SELF_WORD 20; BOUNDS 3; INDEX_ADDR 4; PUSH_INT 1; STORE_WORD; "
     "STMT 1; ADDR_SELF 20; ADDR_SELF 4; PUSH_WORD #1075838976; F2I; BOUNDS 3; INDEX_WORD 4; STORE_WORD; "
     "STMT 2; ADDR_SELF 16; PUSH_INT 1; BOUNDS 2; INDEX_ADDR 1; ADDR_SELF 16; PUSH_INT 0; BOUNDS 2; INDEX_BYTE; "
     "STORE_BYTE; END"},
    // A final method with its one body in the default state is called directly, with its body as target;
    // a method of a native value takes the value's address as receiver.
    {"type Counter { native function int Get(); }\n"
     "script A { data Counter c; data int i; final function void F() {} sequence start() { F(); set i = c.Get(); } }",
     "A", "start",
     "STMT 0; CALL_SELF #0; STMT 1; ADDR_SELF 16; ADDR_LOCAL 0; ADDR_SELF 8; CALL_NATIVE #1; LOAD_LOCAL_WORD 0; "
     "STORE_WORD; END"},
    // Maps take a string key; a value of a script type is read as an object.
    {"script B {}\nscript A { data map<int> m; data map<B> o; data string k; sequence start() { set m[k] = 1; "
     "set o[k] = o[k]; } }",
     "A", "start",
     "STMT 0; LOAD_SELF_WORD 8; LOAD_SELF_WORD 24; MAP_ADDR; PUSH_INT 1; STORE_WORD; "
     "STMT 1; LOAD_SELF_WORD 16; LOAD_SELF_WORD 24; MAP_ADDR; LOAD_SELF_WORD 16; LOAD_SELF_WORD 24; MAP_GET_OBJECT; "
     "STORE_OBJECT; END"},
};

TEST_F(CompilerExpressionTest, CodeShapes)
{
    for (const ExpressionShapeCase& testCase : kExpressionShapeCases) {
        manager->RegisterNativeType(new CountingNativeType("Counter"));
        EXPECT_EQ(ShapeOf(testCase.text, testCase.type, testCase.method), testCase.words) << testCase.text;
    }
}

TEST_F(CompilerExpressionTest, ADowncastIsCheckedAndAnUpcastIsFree)
{
    const std::string key = std::to_string(Name("Derived").canonical);
    EXPECT_EQ(ShapeOf("script Base {}\nscript Derived : Base {}\n"
                      "script A { data Base b; data Derived d; sequence start() { set b = d; set d = b; } }",
                      "A", "start"),
              "STMT 0; ADDR_SELF 8; LOAD_SELF_OBJECT 16; STORE_OBJECT; "
              "STMT 1; ADDR_SELF 16; LOAD_SELF_OBJECT 8; AS_TYPE " + key + "; STORE_OBJECT; END");
}

TEST_F(CompilerExpressionTest, HiddenResultSlotsAreNamedAfterTheLocalsBeforeThem)
{
    EXPECT_EQ(Compile("script A { function int G() { return 1; }\n"
                      "sequence start() data int x; data int y; { set x = G(); set y = G(); } }"),
              "");
    const vyk::ScriptMethod* body = Body(Type("A"), "start");
    ASSERT_NE(body, nullptr);
    ASSERT_EQ(body->locals.Count(), 4);
    EXPECT_EQ(Text(body->locals[2].name.spelled), "local#002");
    EXPECT_EQ(Text(body->locals[3].name.spelled), "local#003");
    EXPECT_EQ(body->frameSize, 16);
    // The result address counts toward the deepest point, not the depth after it.
    EXPECT_EQ(body->operandDepth, 2 + 5);

    // Compiled again, the body starts from its declared locals.
    vyk::Compiler().RunAll();
    body = Body(Type("A"), "start");
    ASSERT_NE(body, nullptr);
    ASSERT_EQ(body->locals.Count(), 4);
    EXPECT_EQ(Text(body->locals[3].name.spelled), "local#003");
    EXPECT_EQ(body->frameSize, 16);
}

// A body is called by its declaration or by itself; a declaration that has neither a dispatch index nor a
// body in any state cannot be called at all, and says so instead of naming nothing.
TEST_F(CompilerExpressionTest, ACallOfADeclarationWithoutBodyOrDispatchIsRefused)
{
    Load("test", "script A\n{\n    final function void F() {}\n    sequence start()\n    {\n        F();\n    }\n}");
    vyk::Compiler compiler(0);
    compiler.Run();
    ASSERT_EQ(TakeMessages(), "");
    vyk::ScriptType* type = Type("A");
    vyk::ScriptMethod* body = Body(type, "F");
    vyk::ScriptMethod* start = Body(type, "start");
    ASSERT_TRUE(body && start);
    ASSERT_EQ(body->declaration->dispatch, vyk::ScriptMethodDecl::kNoDispatch);
    // F's only body now serves start's declaration: nothing implements F.
    body->declaration = start->declaration;
    ASSERT_TRUE(compiler.CompileBody(type, start));
    EXPECT_EQ(TakeMessages(), "6: Function has no body in any state.\n");
    // The call's statement is a placeholder now, under the same marker.
    EXPECT_EQ(Words(start), "STMT 0; END");
}

} // namespace
