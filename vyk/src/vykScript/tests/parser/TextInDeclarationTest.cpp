/*
 * Tests reading whole declarations, script files and single members from text into the source
 * model. Most tests go through Parse, which returns either a dump of the model or the queued error
 * messages, so that one string comparison covers the full outcome. The others build a reader
 * themselves to look at positions, at the length consumed, at a package filled by several readers,
 * or at members added to an existing script. Messages stay queued in the shared manager until
 * TakeMessages fetches them.
 */
#include "vykScript/parser/TextIn.h"

#include "vykScript/core/ScriptToken.h"
#include "vykScript/source/PackageSource.h"
#include "vykScript/source/ScriptSource.h"
#include "vykScript/tests/ModelDump.h"
#include "vykScript/tests/ScriptTestSupport.h"

#include <string>

using vyk::TextIn;

namespace {

class TextInDeclarationTest : public ScriptTest {
protected:
    // The model of the one declaration in the text, or "error: " and the queued messages.
    std::string Parse(const std::string& text)
    {
        TextIn reader(text.c_str(), -1, 1);
        vyk::RefCountPtr<vyk::ScriptSource> script = reader.ParseFile();
        if (!script)
            return "error: " + TakeMessages();
        // A successful read must not leave messages behind, otherwise they would turn up in the
        // next TakeMessages.
        EXPECT_EQ(TakeMessages(), "");
        return ModelDump::Of(*script);
    }
};

TEST_F(TextInDeclarationTest, ScriptWithMembersStatesAndBodies)
{
    // Covers in one script the forms that interact: a trailing comma in a parameter list, locals
    // between header and body, a state label, and a method declared before its definition.
    const char* text = R"(
native final NoEdit script Guard : Creature
{
    // Alert levels.
    final enum Level { Calm, Alert = 3 }
    group(Tuning) protected data float speed(0.0..10.0) = 2.5;

    // Declared here, defined below.
    function int Count(int a, float b = 1.0);
    private native function void Shout(string line,);
    sequence start()
        data int i;
    {
        while (i < 3) { sleep; }
        branch Patrol;
    }
Patrol:
    /** Walks. */ event Touched(Creature other) { return; }
    function int Count(int a, float b) { return a; }
}
)";
    // Start is prototype 0 although Count and Shout are declared before it. Functions follow the
    // order of the text instead, and the bare declaration of Count adds none, so Shout comes
    // first. Count keeps the default of b from its declaration, though the definition omits it.
    // Floats are dumped as their bits: 2.5 appears as f40200000.
    EXPECT_EQ(Parse(text),
              "script Guard/guard flags=10005 : Creature/creature\n"
              "enum mods=4 Level/level enum:Level/level { Calm/calm Alert/alert=3 }\n"
              "data mods=50 group=Tuning/tuning float speed/speed limits[266 f0 f41200000] init[f40200000]\n"
              "prototype sequence mods=0 void Start/start()\n"
              "prototype function mods=0 int Count/count(mods=0 int a/a, mods=0 float b/b init[f3f800000])\n"
              "prototype function mods=8 void Shout/shout(mods=0 string line/line)\n"
              "prototype event mods=20 doc=\"Walks. \" void Touched/touched(mods=0 script:Creature/creature other/other)\n"
              "state Default/default\n"
              "state Patrol/patrol\n"
              "function Default/default Shout/shout mods=1 prototype#2 no body\n"
              "function Default/default Start/start mods=0 prototype#0 local(mods=0 int i/i) "
              "block(while(<(i,3),block(sleep)),branch(Patrol))\n"
              "function Patrol/patrol Touched/touched mods=0 prototype#3 block(return())\n"
              "function Patrol/patrol Count/count mods=0 prototype#1 block(return(a))\n");
}

TEST_F(TextInDeclarationTest, NativeTypesHoldOnlyNativeMethods)
{
    // Unlike a script, a native type gets no implicit Start, so Length is prototype 0. Native
    // methods still get function entries in the Default state, marked as having no body.
    EXPECT_EQ(Parse("type Vector { native function float Length(); native sequence Wait(float seconds); }"),
              "script Vector/vector flags=2\n"
              "prototype function mods=0 float Length/length()\n"
              "prototype sequence mods=0 void Wait/wait(mods=0 float seconds/seconds)\n"
              "state Default/default\n"
              "function Default/default Length/length mods=1 prototype#0 no body\n"
              "function Default/default Wait/wait mods=1 prototype#1 no body\n");
}

TEST_F(TextInDeclarationTest, PositionsOfScriptsMembersAndParameters)
{
    const std::string text = "\n\nscript S\n{\n  data int a;\n\n  function int f(\n    int x) { return x; }\n}";
    TextIn reader(text.c_str(), 3, 1);
    vyk::RefCountPtr<vyk::ScriptSource> script = reader.ParseFile();
    ASSERT_TRUE(script);
    EXPECT_EQ(script->SrcFile(), 3);
    EXPECT_EQ(script->SrcLine(), 3);
    EXPECT_EQ(script->Data()[0]->SrcLine(), 5);
    EXPECT_EQ(script->Functions()[0]->SrcLine(), 7);
    EXPECT_EQ(script->Functions()[0]->Prototype()->Parameters()[0]->SrcLine(), 8);
    EXPECT_TRUE(script->Parsed());
    EXPECT_TRUE(script->FromText());
}

TEST_F(TextInDeclarationTest, ErrorsStopTheDeclarationAtTheirLine)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"thing X {}", "1: 'script' or 'type' expected."},
        {"script 5 {}", "1: Identifier expected for script name."},
        {"type T : S {}", "1: '{' expected."},
        {"script S : {}", "1: Identifier expected for super script."},
        {"script S ;", "1: '{' expected."},
        {"script S {\n  state x;\n}", "2: Invalid member definition."},
        {"script S {\n  default:\n}", "2: Invalid member definition."},
        {"script S {\n  5\n}", "2: Invalid member definition."},
        {"script S {\n  group x function int f();\n}", "2: Invalid member definition."},
        {"script S {\n  data int x;", "2: Invalid member definition."},
        {"script S {\n  Idle:\n  function int f() {}\n  idle:\n}", "4: Duplicate state declaration."},
        {"script S {\n  Idle\n}", "3: ':' expected."},
        {"script S {\n  Idle:\n  data int x;\n}", "3: Invalid state member definition."},
        {"script S {\n  Idle:\n  group( function int f();\n}", "3: Invalid state member definition."},
        {"type T {\n  function int f();\n}", "2: All members of native types must be native."},
        {"type T {\n  native data int x;\n}", "2: Only function/sequence declarations are allowed in native type."},
        {"type T {\n  native event e();\n}", "2: Only function/sequence declarations are allowed in native type."},
        {"script S {\n  const function int f();\n}", "2: Invalid flags for data."},
        {"script S {\n  function f();\n}", "2: Return type expected for function."},
        {"script S {\n  event (int a);\n}", "2: Identifier expected for method name."},
        {"script S {\n  sequence 5();\n}", "2: Identifier expected for method name."},
        {"script S {\n  function int f;\n}", "2: '(' expected."},
        {"script S {\n  function int f(int) {}\n}", "2: Identifier expected for parameter name."},
        {"script S {\n  function int f(int a b) {}\n}", "2: ')' expected."},
        {"script S {\n  native function int f() {}\n}", "2: ';' expected."},
        {"script S {\n  function int f() return 1;\n}", "2: Method body expected."},
        {"script S {\n  function int f()\n  {\n    x = ;\n  }\n}", "4: Invalid expression."},
        {"script S {\n  /** A */ function int f();\nIdle:\n  /** B */ function int f() {}\n}",
         "4: Incompatible method flags."},
        {"script S {\n  group(a) function int f();\n  group(b) function int f();\n}", "3: Incompatible method flags."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Parse(c.text), std::string("error: ") + c.message + "\n") << c.text;
}

TEST_F(TextInDeclarationTest, MethodDeclarationsShareOnePrototypePerName)
{
    // A sequence named start shares the implicit Start; a method without body only declares.
    const std::string model = Parse("script S {\n"
                                    "  function int f();\n"
                                    "  sequence START() {}\n"
                                    "Idle:\n"
                                    "  private function int f() { return 1; }\n"
                                    "}");
    // Start precedes f despite the order of the text, and keeps its own spelling rather than
    // START. The private modifier stands only on the later definition of f but reaches the shared
    // prototype, hence mods=8. The function list holds a single f, the one with a body.
    EXPECT_EQ(model,
              "script S/s flags=0\n"
              "prototype sequence mods=0 void Start/start()\n"
              "prototype function mods=8 int f/f()\n"
              "state Default/default\n"
              "state Idle/idle\n"
              "function Default/default Start/start mods=0 prototype#0 block()\n"
              "function Idle/idle f/f mods=0 prototype#1 block(return(1))\n");
}

class TextInScriptFileTest : public ScriptFileTest {};

TEST_F(TextInScriptFileTest, ScriptFilesKeepTheDeclarationsBeforeAFailingOne)
{
    vyk::RefCountPtr<vyk::PackageSource> package(new vyk::PackageSource(Id("creatures")));
    // Comments before, between and after the declarations must not count as declarations or stop
    // the reading.
    TextIn good("// two scripts\nscript A {}\n/* and */ script B : A {}\n", -1, 1);
    EXPECT_TRUE(good.ParseScripts(package.Get()));
    EXPECT_EQ(package->Scripts().Count(), 2u);

    const int32_t file = WriteDataFile("scripts/bad.vys", "script C {}\n\nscript D { 5 }\nscript E {}\n");
    TextIn bad(file);
    EXPECT_FALSE(bad.ParseScripts(package.Get()));
    EXPECT_EQ(TakeMessages(), "3: Invalid member definition.\n3: Error parsing script file \"" +
                                  DataPath("scripts/bad.vys") + "\".\n");
    // Two scripts were there already and only C joins them: D fails, and E after it is not
    // reached.
    EXPECT_EQ(package->Scripts().Count(), 3u);
    EXPECT_TRUE(package->Scripts().Contains(Name("c").canonical));
    EXPECT_EQ(package->Scripts().Find(Name("c").canonical)->second->SrcFile(), file);
}

TEST_F(TextInDeclarationTest, ParseFileReportsTheLengthAndLineReached)
{
    const std::string text = "script A\n{\n}\n\nscript B {}";
    int32_t length = -1;
    int32_t line = 10;
    // The reader keeps both addresses and writes through them again in SkipTrailing, so the two
    // variables must outlive its use.
    TextIn reader(text.c_str(), &length, &line, -1);
    ASSERT_TRUE(reader.ParseFile());
    // The declaration runs from "script" to its closing brace: 8 characters, a line break, a
    // brace, a line break and a brace make 12. The line goes in as 10 and the first line of text
    // counts as 11, so the closing brace is on 13.
    EXPECT_EQ(length, 12);
    EXPECT_EQ(line, 13);
    EXPECT_EQ(reader.CurrentScript()->SrcLine(), 11);
    reader.SkipTrailing();
    EXPECT_EQ(length, 2);
    EXPECT_EQ(line, 15);
}

TEST_F(TextInDeclarationTest, SingleMembersJoinAnExistingScript)
{
    vyk::RefCountPtr<vyk::ScriptSource> script(new vyk::ScriptSource(Name("Voice")));
    TextIn data("data string line = \"Hello\";", -1, 1);
    EXPECT_TRUE(data.ParseDataMember(script.Get()));
    vyk::StateSrc* idle = new vyk::StateSrc(Name("Idle"));
    // The state has to be in the list of the script before a method is read into it; the list then
    // keeps it alive for the raw pointer used below.
    script->States().Add(idle);
    TextIn function("event Heard(int loudness) { sleep; }", -1, 1);
    EXPECT_TRUE(function.ParseFunctionMember(script.Get(), idle));
    // The text starts inside the braces, and the lone closing brace is what ends the member list.
    TextIn members("enum Tone { Low } }", -1, 1);
    EXPECT_TRUE(members.ParseMembersOf(script.Get()));
    TextIn wrong("data int x;", -1, 1);
    EXPECT_FALSE(wrong.ParseFunctionMember(script.Get(), idle));
    // Also proves that the three successful reads above queued nothing.
    EXPECT_EQ(TakeMessages(), "1: Function definition expected.\n");
    EXPECT_EQ(script->Data().Count(), 1);
    EXPECT_EQ(script->Enums().Count(), 1);
    ASSERT_EQ(script->Functions().Count(), 1);
    EXPECT_EQ(script->Functions()[0]->State(), idle);
    // Heard and the implicit Start; the rejected data member left no trace in either list.
    EXPECT_EQ(script->Prototypes().Count(), 2);
}

TEST_F(TextInDeclarationTest, MethodsReadIntoAScriptMadeInCodeGoToANewDefaultState)
{
    // A script made in code has no states until a body is read.
    vyk::RefCountPtr<vyk::ScriptSource> script(new vyk::ScriptSource(Name("Made")));
    // Count comes before any label, so it needs a Default state that does not exist yet; the label
    // Alert then opens the second state.
    TextIn members("function int Count() { return 1; }\nAlert:\n event Heard() { sleep; }\n}", -1, 1);
    EXPECT_TRUE(members.ParseMembersOf(script.Get()));
    EXPECT_EQ(TakeMessages(), "");
    ASSERT_EQ(script->States().Count(), 2);
    EXPECT_EQ(script->States()[0]->Name().canonical, vyk::kTokenDefault);
    EXPECT_EQ(Text(script->States()[1]->Name().spelled), "Alert");
    ASSERT_EQ(script->Functions().Count(), 2);
    // Each method must belong to the state that was open where it was read, with the new Default
    // state placed first.
    EXPECT_EQ(script->Functions()[0]->State(), script->States()[0].Get());
    EXPECT_EQ(script->Functions()[1]->State(), script->States()[1].Get());
}

} // namespace
