#include "tests/support/CountingNativeType.h"
#include "vykScript/runtime/ScriptFactory.h"
#include "vykScript/tests/compiler/CompilerTestSupport.h"
#include "tests/support/TestText.h"

#include <functional>

namespace {

using vyk::ScriptMethodDecl;
using vyk::ScriptType;

class CompilerDeclarationTest : public CompilerTest {
protected:
    // Lists the values as "name=value " with a space after each one, the last included. The walk
    // does not stop at the first match, so a second enumeration of the same name in the type would
    // show up in the text too. No match gives an empty string.
    std::string Values(const ScriptType* type, const char* enumName)
    {
        std::string out;
        for (const vyk::ScriptEnum& scriptEnum : type->Enums()) {
            if (scriptEnum.name.canonical != Name(enumName).canonical)
                continue;
            for (const vyk::ScriptEnumValue& value : scriptEnum.values)
                out += Text(value.name.spelled) + "=" + std::to_string(value.value) + " ";
        }
        return out;
    }
    // Compares canonical names and gives null when the type has no such member.
    const vyk::ScriptVariable* Member(const ScriptType* type, const char* name)
    {
        for (const vyk::ScriptVariable& member : type->DataMembers()) {
            if (member.name.canonical == Name(name).canonical)
                return &member;
        }
        return nullptr;
    }
};

// Byte 0 of the data holds the state, so an empty script has size 1, a first bool lies at 1 and a
// first int at 4. For bool, int, bool the offsets are 1, 4 and 8 and the size is 9, as nothing is
// padded at the end. Slot 0 belongs to start, so one ordinary method makes two slots.
struct CleanCase {
    const char* script;
    // The last type's states, dispatch slots and data size.
    const char* outcome;
};

// Fixtures that compile without a message, with what they must become.
const CleanCase kCleanCases[] = {
    {"script A { data int n; }", "Default slots=1 data=8"},
    {"script A { data bool b; }", "Default slots=1 data=2"},
    {"script A { data bool b; data int n; data bool c; }", "Default slots=1 data=9"},
    {"script A { function void F() {} Idle: function void F() {} }", "Default,Idle slots=2 data=1"},
    {"script A { final function void F() {} }", "Default slots=1 data=1"},
    {"script A { final function void F() {} Idle: function void F() {} }", "Default,Idle slots=2 data=1"},
    {"script A { data int n; Idle: sequence start() {} }\nscript B : A { data int n; data float x; Run: }",
     "Default,Idle,Run slots=1 data=12"},
};

TEST_F(CompilerDeclarationTest, CleanFixturesCompileToTheirLayout)
{
    for (const CleanCase& testCase : kCleanCases) {
        EXPECT_EQ(Compile(testCase.script), "") << testCase.script;
        // The walk ends on the package's last type, which is B in the fixture with two scripts.
        ScriptType* last = nullptr;
        for (const auto& entry : packages.back()->Types())
            last = entry.second.Get();
        // Stops the test here, since the lines below read through the pointer.
        ASSERT_TRUE(last && last->IsCompiled()) << testCase.script;
        std::string states;
        for (const vyk::ScriptName& state : last->States())
            states += Cat(states.empty() ? "" : ",", Text(state.spelled));
        EXPECT_EQ(states + " slots=" + std::to_string(last->DispatchSlots()) + " data=" +
                      std::to_string(last->DataSize()),
                  testCase.outcome)
            << testCase.script;
        // The fixtures use the same script names again, so each package is let go before the next
        // one is compiled.
        packages.clear();
    }
}

TEST_F(CompilerDeclarationTest, AScriptOfANameAnImportedPackageHoldsIsReportedOnceAndNotCreated)
{
    Load("base", "script Thing {}");
    vyk::Compiler().Run();
    // Kept so that the lookup from "level" can be compared with this very object.
    ScriptType* thing = Type("Thing", "base");
    Load("level", "script Thing {}\nscript Other {}", {"base"});
    vyk::Compiler().Run();
    EXPECT_EQ(TakeMessages(), "1: Script 'Thing' in package 'level' conflicts with script of the same name in package "
                              "'base'.\n");
    EXPECT_EQ(Type("Thing", "level"), thing);
    // Only Other was created; the lookup of Thing above is answered by the imported package.
    EXPECT_EQ(packages.back()->TypeCount(), 1);
    EXPECT_TRUE(Type("Other", "level")->IsCompiled());
}

// The error does not stop the type: it is compiled as if no super type were named, with its int at
// offset 4 and so a size of 8.
TEST_F(CompilerDeclarationTest, AScriptInheritingFromItselfCompilesWithoutASuper)
{
    EXPECT_EQ(Compile("script Loop : Loop { data int n; }"), "1: Inherits from itself.\n");
    EXPECT_TRUE(Type("Loop")->IsCompiled());
    EXPECT_EQ(Type("Loop")->Super(), nullptr);
    EXPECT_EQ(Type("Loop")->DataSize(), 8);
}

// In F the second x is reported but still uses up number 1, so y becomes 2. B's d follows the
// inherited c = 11 and becomes 12. C's b clashes with the inherited one, which keeps its value 10.
TEST_F(CompilerDeclarationTest, EnumerationsNumberOnFromTheLastValueAndExtendTheSuperTypes)
{
    EXPECT_EQ(Compile("script A { enum E { a, b = 10, c } enum F { x, x, y } }\n"
                      "script B : A { enum E { d } }\n"
                      "script C : A\n{\n    enum E { b }\n}"),
              "1: Enumeration already defined.\n5: Enumeration already defined.\n");
    EXPECT_EQ(Values(Type("A"), "E"), "a=0 b=10 c=11 ");
    EXPECT_EQ(Values(Type("A"), "F"), "x=0 y=2 ");
    EXPECT_EQ(Values(Type("B"), "E"), "a=0 b=10 c=11 d=12 ");
    EXPECT_EQ(Values(Type("C"), "E"), "a=0 b=10 c=11 ");
}

// The value after 2147483647 is -2147483648, without a message, and the count carries on from
// there in the subtype.
TEST_F(CompilerDeclarationTest, EnumerationValuesAfterTheLargestIntWrapRound)
{
    EXPECT_EQ(Compile("script A { enum E { a = 2147483647, b } }\nscript B : A { enum E { c } }"), "");
    EXPECT_EQ(Values(Type("A"), "E"), "a=2147483647 b=-2147483648 ");
    EXPECT_EQ(Values(Type("B"), "E"), "a=2147483647 b=-2147483648 c=-2147483647 ");
}

TEST_F(CompilerDeclarationTest, AFailedOverrideBindsItsBodyToTheInheritedDeclaration)
{
    EXPECT_EQ(Compile("script A { function int F(int a) { return a; } }\n"
                      "script B : A { function int F(float a) { return 2; } }"),
              "2: Method parameters do not match super script declaration\n");
    // The mismatch costs B its own declaration of F but not the body, which is compiled and
    // attached to A's declaration.
    ScriptType* b = Type("B");
    EXPECT_EQ(b->Declarations().Count(), 1); // start only
    const vyk::ScriptMethod* body = Body(b, "F");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->declaration->owner, Type("A"));
    // Its slot in B's table is the override, under A's index.
    EXPECT_EQ(b->GetMethod(0, body->declaration->dispatch), body);
}

// In A, start has index 0, G 1 and F 2. B's F takes over 2 and H gets the next free index, 3,
// which makes four slots.
TEST_F(CompilerDeclarationTest, AValidOverrideIsDeclaredAgainUnderTheInheritedIndex)
{
    EXPECT_EQ(Compile("script A { function void G() {} private function int F() { return 1; } }\n"
                      "script B : A { function int F() { return 2; } function void H() {} }"),
              "");
    const ScriptMethodDecl* inherited = Body(Type("A"), "F")->declaration;
    const ScriptMethodDecl* own = Body(Type("B"), "F")->declaration;
    EXPECT_EQ(own->owner, Type("B"));
    EXPECT_EQ(own->dispatch, inherited->dispatch);
    // B does not write private itself; the flag comes from the declaration it overrides.
    EXPECT_TRUE(own->flags & ScriptMethodDecl::kPrivate);
    EXPECT_EQ(Body(Type("B"), "H")->declaration->dispatch, 3);
    EXPECT_EQ(Type("B")->DispatchSlots(), 4);
}

// A places flag at 1 and n at 4 and ends at 8. B's n is the same int and stays at 4, so m goes to
// 8 and the size is 12. C's n is a float, which cannot share the int's place and is reported.
TEST_F(CompilerDeclarationTest, ARedeclaredMemberSharesTheSuperTypesOffsetOnlyWithTheSameType)
{
    EXPECT_EQ(Compile("script A { data bool flag; data int n; }\n"
                      "script B : A { data int n; data int m; }\n"
                      "script C : A { data float n; }"),
              "3: Duplicate identifier: n\n");
    EXPECT_EQ(Member(Type("B"), "n")->offset, Member(Type("A"), "n")->offset);
    EXPECT_EQ(Member(Type("B"), "m")->offset, 8u);
    EXPECT_EQ(Type("B")->DataSize(), 12);
}

TEST_F(CompilerDeclarationTest, AFinalMethodImplementedOnlyInTheDefaultStateHasNoSlot)
{
    EXPECT_EQ(Compile("script A { final function void Direct() {} final function void Shared() {}\n"
                      "Idle: function void Shared() {} }"),
              "");
    // With a single body there is nothing to choose between at run time. Shared has a second body
    // in Idle, so it needs a slot and gets 1, the first after start.
    EXPECT_EQ(Body(Type("A"), "Direct")->declaration->dispatch, ScriptMethodDecl::kNoDispatch);
    EXPECT_EQ(Body(Type("A"), "Shared")->declaration->dispatch, 1);
}

TEST_F(CompilerDeclarationTest, SubtypeStatesInheritTheSupersStateEntryElseTheirOwnDefault)
{
    EXPECT_EQ(Compile("script A { function void F() {} function void G() {} sequence start() {}\n"
                      "Idle: function void F() {} }\n"
                      "script B : A { function void F() {} function void G() {} Run: }"),
              "");
    ScriptType* a = Type("A");
    ScriptType* b = Type("B");
    const int32_t f = Body(a, "F")->declaration->dispatch;
    const int32_t g = Body(a, "G")->declaration->dispatch;
    // State indices in B's tables: Default is 0, the inherited Idle keeps A's index 1, and B's own
    // Run follows as 2.
    const int32_t idle = 1;
    const int32_t run = 2;
    // A's body for Idle wins over B's new default F, because a body for the state itself goes
    // before a default one.
    EXPECT_EQ(b->GetMethod(idle, f), Body(a, "F", "Idle"));
    // A has no G in Idle, so the entry is filled from the default state, and there B's body
    // replaces A's.
    EXPECT_EQ(b->GetMethod(idle, g), Body(b, "G"));
    EXPECT_EQ(b->GetMethod(run, f), Body(b, "F"));
    // Start is never taken from the default state.
    EXPECT_EQ(b->GetMethod(0, 0), Body(a, "start"));
    EXPECT_EQ(b->GetMethod(idle, 0), nullptr);
    EXPECT_EQ(b->GetMethod(run, 0), nullptr);
}

TEST_F(CompilerDeclarationTest, TablesEqualToTheSupersShareItsStorage)
{
    EXPECT_EQ(Compile("script A { function void F() {} Idle: function void F() {} }\n"
                      "script B : A { Idle: function void F() {} }"),
              "");
    const auto& a = Type("A")->StateTables();
    const auto& b = Type("B")->StateTables();
    // B changes nothing in the default state, so its table is equal to A's. In Idle it has its own
    // F, which forces a separate table.
    EXPECT_TRUE(b[0].SharesEntriesWith(a[0]));
    EXPECT_FALSE(b[1].SharesEntriesWith(a[1]));
}

TEST_F(CompilerDeclarationTest, DataInitialValuesByKind)
{
    // Registered before compiling, because the script below names Counter as the type of a member.
    manager->RegisterNativeType(new CountingNativeType("Counter"));
    // An enumeration comes before a script type of the same name.
    EXPECT_EQ(Compile("script Mood {}\nscript A\n{\n    enum Mood { calm, angry = 4 }\n"
                      "    data bool b = true; data int i = 2.9; data int j = -7; data float f = 3;\n"
                      "    data string s = \"hi\"; data state st = Idle; data Mood m = angry;\n"
                      "    data Counter c = \"$42\";\nIdle:\n}"),
              "");
    ScriptType* a = Type("A");
    EXPECT_EQ(Member(a, "b")->initial, 1u);
    // The fraction is cut off, not rounded: 2.9 gives 2.
    EXPECT_EQ(Member(a, "i")->initial, 2u);
    EXPECT_EQ(int32_t(Member(a, "j")->initial), -7);
    float f = 0;
    // A float is stored as its bit pattern, so it is taken as 32 bits and copied into a float; a
    // plain conversion would give the pattern's value as a number.
    const uint32_t bits = uint32_t(Member(a, "f")->initial);
    memcpy(&f, &bits, sizeof f);
    EXPECT_EQ(f, 3.0f);
    EXPECT_EQ(Text(int32_t(Member(a, "s")->initial)), "hi");
    // The initial value of a state member is the state's index: Default is 0, Idle 1.
    EXPECT_EQ(Member(a, "st")->initial, 1u);
    // Shows that Mood was resolved to A's enumeration and not to the script Mood.
    EXPECT_EQ(Member(a, "m")->type.Kind(), vyk::kTypeEnum);
    EXPECT_EQ(Member(a, "m")->initial, 4u);
    EXPECT_EQ(CountingNativeType::NumberOf(Member(a, "c")->initial), 42);
}

TEST_F(CompilerDeclarationTest, ALocalWithoutAPlaceIsNamedInTheMessage)
{
    // Read without a file: the messages name the script and quote the member.
    vyk::RefCountPtr<vyk::Package> package(new vyk::Package(Id("loose")));
    vyk::RefCountPtr<vyk::PackageSource> source(new vyk::PackageSource(Id("loose")));
    // The -1 passed here as the file comes back as the message's sourceFile below.
    vyk::TextIn reader("script Guard { sequence start() data Missing x; {} }", -1, 1);
    ASSERT_TRUE(reader.ParseScripts(source.Get()));
    package->SetSource(source.Get());
    packages.push_back(package);
    vyk::Compiler().Run();
    const vyk::ScriptMessageLog& log = vyk::ScriptManager::Instance()->Messages();
    // Stops the test unless there is exactly one message, as Message(0) is read next.
    ASSERT_EQ(log.Count(), 1);
    EXPECT_EQ(log.Message(0).sourceFile, -1);
    EXPECT_EQ(Text(log.Message(0).nameId), "Guard");
    EXPECT_EQ(std::string(log.Text(log.Message(0).textId).CText()), "\"x\": Invalid data type.");
    // The log was read in place above, so its entry still has to be removed.
    DropMessages();
}

// A factory for a script class of natives: binds a function to every native method, or refuses.
class FakeFactory : public vyk::ScriptFactory {
public:
    // The key is the canonical id of a script's name; through it the tests below tie one factory
    // to Door and another to Broken.
    FakeFactory(int32_t key, bool binds) : m_key(key), m_binds(binds) {}
    int32_t ClassIndex() override { return m_key; }
    bool BindNatives(ScriptType* type) override
    {
        // Refuses before touching any method, so a failed binding leaves no native function
        // behind.
        if (!m_binds)
            return false;
        for (int32_t i = 0; i < type->Methods().Count(); ++i) {
            // The index counts all methods of the type, so those that are not native are skipped
            // without renumbering.
            if (type->Methods()[i].IsNative())
                type->BindNative(i, &Answer);
        }
        return true;
    }
    // Never needs to compute anything: the tests compare its address to see that a method was
    // bound.
    static vyk::ScriptWord Answer(void*, int32_t, const vyk::ScriptWord*, void*) { return 0; }

private:
    int32_t m_key;
    bool m_binds;
};

// A native type whose binding succeeds or fails as told, binding its methods when it succeeds.
class FakeNativeType : public CountingNativeType {
public:
    FakeNativeType(const char* name, bool binds) : CountingNativeType(name), m_binds(binds) {}
    bool BindNatives(ScriptType* type) override
    {
        // With m_binds false the loop does not run at all. Unlike the factory above, it binds the
        // methods without asking whether they are native, so it suits types that declare native
        // methods only.
        for (int32_t i = 0; m_binds && i < type->Methods().Count(); ++i)
            vyk::BindNativeTypeMethod(type, i, &FakeFactory::Answer);
        return m_binds;
    }

private:
    bool m_binds;
};

TEST_F(CompilerDeclarationTest, NativesAreBoundThroughTheFactoryOrTheNativeType)
{
    // Held by a pointer here because the factory is compared by identity after compiling.
    vyk::RefCountPtr<FakeFactory> factory(new FakeFactory(Name("Door").canonical, true));
    manager->RegisterFactory(factory.Get());
    manager->RegisterFactory(new FakeFactory(Name("Broken").canonical, false));
    manager->RegisterNativeType(new FakeNativeType("Timer", true));
    manager->RegisterNativeType(new FakeNativeType("Stale", false));
    EXPECT_EQ(Compile("native script Door { native function void Open(); }\n"
                      "native script Broken { native function void Open(); }\n"
                      "type Timer { native function float Left(); }\n"
                      "type Stale { native function float Left(); }\n"
                      "script Plain { data int n; }\n"
                      "script Heavy : Door {}"),
              "4: Script source and C++ implementation are out of sync.\n"
              "2: Script source and C++ implementation are out of sync.\n");
    EXPECT_TRUE(Type("Door")->IsCompiled());
    EXPECT_EQ(Type("Door")->Factory(), factory.Get());
    EXPECT_EQ(Body(Type("Door"), "Open")->nativeFunction, &FakeFactory::Answer);
    EXPECT_FALSE(Type("Broken")->IsCompiled());
    EXPECT_TRUE(Type("Timer")->IsCompiled());
    EXPECT_EQ(Body(Type("Timer"), "Left")->nativeFunction, &FakeFactory::Answer);
    EXPECT_FALSE(Type("Stale")->IsCompiled());
    EXPECT_EQ(Type("Plain")->Factory(), manager->GetDefaultFactory());
    // A subtype without a factory of its own makes its objects with its super type's.
    EXPECT_EQ(Type("Heavy")->Factory(), factory.Get());
}

TEST_F(CompilerDeclarationTest, AScriptFunctionWithoutABodyStopsItsType)
{
    Load("test", "script A\n{\n    function void F() {}\n}");
    // The function was read with an empty body, which is not the same as none. Taking the body
    // away between Load and Run makes a function that is neither native nor implemented.
    packages.back()->GetSource()->FindScript(Name("A").canonical)->Functions()[0]->SetBody(nullptr);
    vyk::Compiler().Run();
    EXPECT_EQ(TakeMessages(), "3: Unimplemented script function.\n");
    EXPECT_FALSE(Type("A")->IsCompiled());
}

TEST_F(CompilerDeclarationTest, ATypeOverSixtyFourKilobytesStaysUncompiledInsteadOfWrapping)
{
    EXPECT_EQ(Compile("script A\n{\n    data int small[16000];\n    data int more[400];\n}\n"
                      "script B\n{\n    sequence start()\n        data float big[20000];\n    {}\n}"),
              "0: \"big\": Invalid array size.\n4: Invalid array size.\n");
    EXPECT_FALSE(Type("A")->IsCompiled());
    EXPECT_FALSE(Type("B")->IsCompiled());
}

TEST_F(CompilerDeclarationTest, ChangedSourcesAreCompiledAgainAndTheirUsersWithThem)
{
    EXPECT_EQ(Compile("script A { data int n; }\nscript B : A {}\nscript C { sequence start() {} }"), "");
    vyk::ScriptSource* a = packages.back()->GetSource()->FindScript(Name("A").canonical);
    // Compiling clears the mark; setting it again makes the source count as newly read, though its
    // text is the same.
    EXPECT_FALSE(a->Parsed());
    a->SetParsed(true);
    const vyk::ScriptMethod* oldStart = Type("C")->GetMethod(0, 0);
    // Given a name, unlike in the other tests above, so that its work list can be read after the
    // run.
    vyk::Compiler compiler;
    compiler.Run();
    std::string compiled;
    for (const auto& type : compiler.WorkList())
        compiled += Text(type->Name().spelled) + " ";
    // B is compiled again only because its super type A was; C depends on neither and is left
    // alone.
    EXPECT_EQ(compiled, "A B ");
    EXPECT_TRUE(Type("B")->IsCompiled());
    // The same method object is still in place, which shows that C was not rebuilt.
    EXPECT_EQ(Type("C")->GetMethod(0, 0), oldStart);
}

} // namespace

namespace {

TEST_F(CompilerDeclarationTest, RunReleasesTheSourcesUnlessTheManagerKeepsThem)
{
    EXPECT_EQ(Compile("script A { data int n; }"), "");
    EXPECT_NE(packages.back()->GetSource(), nullptr);
    ASSERT_NE(Type("A")->Source(), nullptr);
    // Gives the second run something to compile, since A is already compiled and its source has
    // not changed.
    Type("A")->Invalidate();
    // Clears all options, so the manager no longer asks for sources to be kept. The run then drops
    // the package's source, the type's link to its script and the links of the data members.
    manager->SetOptions(0);
    vyk::Compiler().Run();
    EXPECT_TRUE(Type("A")->IsCompiled());
    EXPECT_EQ(packages.back()->GetSource(), nullptr);
    EXPECT_EQ(Type("A")->Source(), nullptr);
    EXPECT_EQ(Type("A")->DataMembers()[0].source.Get(), nullptr);
}

TEST_F(CompilerDeclarationTest, RunAllAndCompileScriptCompileWhatDidNotChange)
{
    EXPECT_EQ(Compile("script A {}\nscript B : A {}\nscript C {}"), "");
    vyk::Compiler all;
    all.RunAll();
    // Nothing has changed since the first compile, yet all three types are on the list.
    EXPECT_EQ(all.WorkList().Count(), 3);
    vyk::Compiler one;
    EXPECT_TRUE(one.CompileScript(packages.back()->GetSource()->FindScript(Name("B").canonical)));
    // Only the script asked for is compiled, not its super type A. The check also guards the
    // access to the first entry below.
    ASSERT_EQ(one.WorkList().Count(), 1);
    EXPECT_EQ(one.WorkList()[0].Get(), Type("B"));
    EXPECT_TRUE(Type("B")->IsCompiled());
    // A source outside every loaded package has nothing to compile into.
    vyk::RefCountPtr<vyk::ScriptSource> loose(new vyk::ScriptSource(Name("Loose")));
    EXPECT_FALSE(vyk::Compiler().CompileScript(loose.Get()));
    EXPECT_EQ(TakeMessages(), "0: Script is in no loaded package.\n");
}

} // namespace

namespace {

TEST_F(CompilerDeclarationTest, ATypeWhoseSourceIsGoneLeavesItsPackage)
{
    EXPECT_EQ(Compile("script A {}\nscript B {}"), "");
    // Holds a reference of its own, so that the type can still be examined after the package has
    // let it go.
    vyk::RefCountPtr<ScriptType> a(Type("A"));
    packages.back()->GetSource()->RemoveScript(Name("A").canonical);
    vyk::Compiler().Run();
    EXPECT_EQ(Type("A"), nullptr);
    // The type object outlives its removal but is no longer usable as compiled and belongs to no
    // package, while its neighbour B is unaffected.
    EXPECT_FALSE(a->IsCompiled());
    EXPECT_EQ(a->GetPackage(), nullptr);
    EXPECT_TRUE(Type("B")->IsCompiled());
}

} // namespace
