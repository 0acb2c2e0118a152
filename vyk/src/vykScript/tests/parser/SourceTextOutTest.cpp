#include "vykScript/parser/SourceTextOut.h"

#include "tests/support/CountingNativeType.h"
#include "tests/support/LogCapture.h"
#include "vykScript/parser/TextIn.h"
#include "vykScript/source/PackageSource.h"
#include "vykScript/source/ScriptSource.h"
#include "vykScript/tests/ModelDump.h"
#include "vykScript/tests/ScriptTestSupport.h"
#include "vykScript/tests/TreeDump.h"
#include "tests/support/TestText.h"

#include <filesystem>
#include <string>

using vyk::SourceTextOut;
using vyk::String;
using vyk::TextIn;

namespace {

const char* const kPackageFiles[] = {"natives.vys", "guard.vys", "door.vys", "cutscene.vys"};

class SourceTextOutTest : public ScriptFileTest {
protected:
    void SetUp() override
    {
        ScriptFileTest::SetUp();
        manager->RegisterNativeType(new CountingNativeType("Timer"));
        manager->RegisterNativeType(new CountingNativeType("Sound"));
    }

    // The script as a source file writes it.
    static std::string Written(const vyk::ScriptSource& script)
    {
        String out;
        SourceTextOut(out, 0, "\r\n").WriteScript(script);
        return out.CText();
    }

    // The one declaration of the text, read back; null after an error (the messages are checked).
    vyk::RefCountPtr<vyk::ScriptSource> Read(const std::string& text)
    {
        TextIn reader(text.c_str(), -1, 1);
        vyk::RefCountPtr<vyk::ScriptSource> script = reader.ParseFile();
        EXPECT_EQ(TakeMessages(), "") << text;
        return script;
    }

    // Parse, write and parse again: the model read back, or the text that did not read.
    std::string RoundTrip(const std::string& text)
    {
        vyk::RefCountPtr<vyk::ScriptSource> first = Read(text);
        if (!first)
            return "first read failed";
        const std::string written = Written(*first);
        vyk::RefCountPtr<vyk::ScriptSource> second = Read(written);
        if (!second)
            return "not read back: " + written;
        EXPECT_EQ(Written(*second), written) << "writing is not stable";
        return ModelDump::Of(*second) == ModelDump::Of(*first) ? "same" : written;
    }

    // The creatures package of the test data, read from a copy in the data folder.
    vyk::RefCountPtr<vyk::PackageSource> ReadTestPackage()
    {
        vyk::RefCountPtr<vyk::PackageSource> package(new vyk::PackageSource(Id("creatures")));
        for (const char* name : kPackageFiles) {
            const std::string text = ScratchFolder::Read(Cat(VYK_TEST_DATA, "/creatures/", name));
            EXPECT_FALSE(text.empty()) << name;
            TextIn reader(WriteDataFile(std::string("creatures/") + name, text));
            EXPECT_TRUE(reader.ParseScripts(package.Get())) << name;
        }
        EXPECT_EQ(TakeMessages(), "");
        return package;
    }
};

TEST_F(SourceTextOutTest, AssignmentsAndUnknownsInTheSourceForm)
{
    TextIn reader("{ if (a) x = ?<int, \"count\">?; ?<array[3]<float>>?; }", -1, 1);
    vyk::RefCountPtr<vyk::Statement> block = reader.ParseStatement(true);
    ASSERT_TRUE(block);
    String out;
    SourceTextOut(out, 0, "\n").WriteStatement(block.Get());
    EXPECT_STREQ(out.CText(), "{\n\tif (a)\n\t\tset x = ?<int,\"count\">?;\n\t?<array[3]<float>>?;\n}\n");
}

TEST_F(SourceTextOutTest, TestPackageReadsBackAsTheSameModel)
{
    vyk::RefCountPtr<vyk::PackageSource> package = ReadTestPackage();
    ASSERT_EQ(package->Scripts().Count(), 6u);
    for (const auto& entry : package->Scripts()) {
        const vyk::ScriptSource& script = *entry.second;
        const std::string written = Written(script);
        vyk::RefCountPtr<vyk::ScriptSource> again = Read(written);
        ASSERT_TRUE(again) << written;
        EXPECT_EQ(ModelDump::Of(*again), ModelDump::Of(script)) << written;
        EXPECT_EQ(Written(*again), written);
    }
}

TEST_F(SourceTextOutTest, TrickyTextsReadBackAsTheSameModel)
{
    const char* cases[] = {
        // Operands that need parentheses to keep their tree.
        "script S { function int f() { x = (a.b)[1] + a.(b.c) + (-a).b + (1).x + (2.5).y + a.(f(x)); } }",
        "script S { function int f() { x = (a, b) + c; a.(-1)(x); (a.1).b; a.(f(x)[1]); a.(b.c)[1]; } }",
        "script S { function int f() { x = f(a, (b, c)); y = -(a + b) * not (c or d) - -1; (not a)(x); } }",
        "script S { function int f() { x = a.b[1][2](3).c; y = g((a, b), c); z = a, b; w = ?<map<Guard>>?; } }",
        // Texts and comments that the shared escaping alone would not write back.
        "script S { data string s = \"cr\\\r, \\\xe9 and \\\x01\"; function int f() { x = \"a\\\rb\"; } }",
        "script S { /** Two\n lines\n */ data int n; function int f() { /* ends\n */ /**/ } }",
        "script S { /** a *\r/ b */ data int n; function int f() { /* c *\r/ d */ } }",
        // Declarations without bodies keep their place among the prototypes.
        "script S { function int a(); sequence start() {} Idle: function int b(); event c() {} function int d(); }",
        "script S { /** Doc */ sequence start(); function int g() { return 1; } }",
        // So do methods declared early whose bodies come in a later state than those of later methods.
        "script S { function int a(); function int b(); A: function int b() {} B: function int a() {} }",
        // Data, limits and initializers of every kind.
        "script S { data int grid[2][3](<-1, 2..3); data float f(-1.5..-0.5) = -0.0; data Timer t = \"$\"; }",
        "script S { data Sound s = \"\"; data Sound t = \"abc\"; data array[2]<map<array[3]<int>>> m; }",
        "type T { native function array[2]<int> f(array[3]<float> a, int b[4]); native sequence Start(); }",
    };
    for (const char* text : cases)
        EXPECT_EQ(RoundTrip(text), "same") << text;
}

TEST_F(SourceTextOutTest, PackageWritesItsManifestAndScriptFiles)
{
    vyk::RefCountPtr<vyk::PackageSource> source = ReadTestPackage();

    // A copy of the package with a manifest of its own: guard and door share one file in a folder
    // below it, the other scripts have none and get one each beside the manifest.
    vyk::RefCountPtr<vyk::PackageSource> package(new vyk::PackageSource(Id("creatures")));
    package->SetFlags(vyk::kPackageNoEdit | vyk::kPackageSourceControl);
    package->SetManifestFile(manager->RegisterFile(String::FromText(DataPath("out/creatures.pkg").c_str())));
    package->AddReference(Id("sounds"));
    package->AddReference(Id("native"));
    ASSERT_TRUE(std::filesystem::create_directories(DataPath("out/sub")));
    const int32_t shared = manager->RegisterFile(String::FromText(DataPath("out/sub/shared.vys").c_str()));
    for (const auto& entry : source->Scripts()) {
        vyk::RefCountPtr<vyk::ScriptSource> copy(entry.second->Clone());
        const bool inShared = entry.second->Name().canonical == Name("guard").canonical ||
                              entry.second->Name().canonical == Name("door").canonical;
        copy->SetSourcePos(inShared ? shared : -1, 0);
        package->AddScript(copy.Get());
    }

    String manifest;
    SourceTextOut(manifest, 0, "\r\n").WritePackage(*package, true);
    std::string expected = "flags noedit sourcecontrol\r\npackage native\r\npackage sounds\r\n";
    bool sharedNamed = false;
    for (const auto& entry : package->Scripts()) {
        const std::string name = Text(entry.first);
        if (name != "guard" && name != "door")
            expected += "script " + name + ".vys\r\n";
        else if (!sharedNamed)
            expected += "script sub/shared.vys\r\n";
        sharedNamed |= name == "guard" || name == "door";
    }
    EXPECT_EQ(std::string(manifest.CText()), expected);

    // Every written file ends with a zero byte and reads back into the same scripts.
    vyk::RefCountPtr<vyk::PackageSource> again(new vyk::PackageSource(Id("creatures")));
    for (const char* name : {"sub/shared.vys", "vector.vys", "creature.vys", "lever.vys", "cutscene.vys"}) {
        const std::string path = DataPath(std::string("out/") + name);
        const std::string bytes = ScratchFolder::Read(path);
        ASSERT_FALSE(bytes.empty()) << path;
        EXPECT_EQ(bytes.back(), '\0') << path;
        TextIn reader(manager->RegisterFile(String::FromText(path.c_str())));
        EXPECT_TRUE(reader.ParseScripts(again.Get())) << path;
    }
    EXPECT_EQ(TakeMessages(), "");
    ASSERT_EQ(again->Scripts().Count(), source->Scripts().Count());
    for (const auto& entry : source->Scripts())
        EXPECT_EQ(ModelDump::Of(*again->Scripts().Find(entry.first)->second), ModelDump::Of(*entry.second));
}

TEST_F(SourceTextOutTest, AScriptFileThatCannotBeWrittenIsNamedInAMessage)
{
    vyk::RefCountPtr<vyk::PackageSource> source = ReadTestPackage();
    vyk::RefCountPtr<vyk::PackageSource> package(new vyk::PackageSource(Id("lost")));
    package->SetManifestFile(manager->RegisterFile(String::FromText(DataPath("out/lost.pkg").c_str())));
    // A folder that does not exist: the file cannot be created.
    const int32_t file = manager->RegisterFile(String::FromText(DataPath("out/missing/lost.vys").c_str()));
    vyk::RefCountPtr<vyk::ScriptSource> copy(source->Scripts().begin()->second->Clone());
    copy->SetSourcePos(file, 0);
    package->AddScript(copy.Get());

    LogCapture log;
    String manifest;
    SourceTextOut(manifest, 0, "\r\n").WritePackage(*package, true);
    EXPECT_EQ(std::string(manifest.CText()), "script missing/lost.vys\r\n");
    EXPECT_TRUE(log.Has({"SourceTextOut::WritePackage: could not write", "missing/lost.vys", "not saved"}))
        << log.All();
}

} // namespace
