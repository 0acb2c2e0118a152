/*
 * Runs the sound declaration builder over small script packages parsed from text and checks the
 * ResourceDB script it leaves in them. Load turns a text into a package with its source and keeps
 * it in the fixture's list, so a package has to be loaded before another refers to it. The tests
 * then build, look the database up through ResourceDB and compare its data written back as text,
 * while a LogCapture collects the reports. The last test enters through the GameSpecific hook
 * instead and looks at the compiled types too.
 */
#include "game/core/SoundDeclarationBuilder.h"

#include "game/core/GameSpecific.h"
#include "tests/support/CountingNativeType.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SymbolScope.h"
#include "vykScript/core/ScriptManager.h"
#include "vykScript/parser/ScriptMessageLog.h"
#include "vykScript/parser/TextIn.h"
#include "vykScript/parser/TextOut.h"
#include "vykScript/runtime/Package.h"
#include "vykScript/runtime/ScriptType.h"
#include "vykScript/source/PackageSource.h"
#include "vykScript/source/ScriptSource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sounddeclarationbuildertest {

// Speaking scripts of every kind: a conversation through two levels of bases, a cinematic, and a script
// of neither kind. The base classes live in a package of their own, as the game's native classes do.
constexpr const char* kBases = R"(
script conversationscript { }
script cinematicscript { }
)";

// Chat gives res000 and res001: the say inside the if is found as well, and a repeated name gets a
// declaration of its own. Gossip gives res002. A cinematic names its sound in the third argument,
// not the second, so Scene gives res003 for "scene_line", then one report for the number 5 and one
// for the variable speaker.
constexpr const char* kSpeakers = R"(
script Chat : conversationscript
{
    function void Run() { say(speaker, "greeting"); if (1 < 2) { say(speaker, "greeting"); } other(speaker, "not said"); }
}
script Gossip : Chat
{
    function void Run() { say(speaker, "Rumour/One", 3); }
}
script Scene : cinematicscript
{
    function void Run() { say(actor, "not this", "scene_line"); say(actor, other, 5); say(actor, other, speaker); }
}
script Plain
{
    function void Run() { say(speaker, "never"); }
}
)";

// The sounds' native type as far as the declarations need it: any name initialises a sound.
class SoundType final : public CountingNativeType {
public:
    SoundType() : CountingNativeType("Sound") {}
    bool ParseInitializer(const uint8_t*, uint32_t, vyk::ScriptWord& value) override
    {
        // The text is not looked at; the tests compare declarations as script text, so the stored
        // word does not matter.
        value = 0;
        return true;
    }
};

class SoundDeclarationBuilderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        manager = vyk::ScriptManager::Create();
        manager->SetOptions(vyk::ScriptManager::kKeepSources);
        manager->RegisterNativeType(new SoundType);
    }
    void TearDown() override
    {
        // The packages are let go while the manager still exists, not after Destroy.
        packages.Clear();
        vyk::ScriptManager::Destroy();
    }

    // Lookups pass lower-case text even where the script is spelled with capitals: ResourceDB is
    // found as "resourcedb". FindScript and FindType take the id as 16 bits, hence the casts at
    // their calls.
    int32_t Id(const char* text) { return manager->Names().Intern(vyk::String::FromText(text)); }

    // A package of that name holding the scripts of the text, referring to the packages named.
    vyk::PackageSource& Load(const char* name, const char* text, const std::vector<const char*>& references = {})
    {
        vyk::RefCountPtr<vyk::Package> package(new vyk::Package(Id(name)));
        vyk::RefCountPtr<vyk::PackageSource> source(new vyk::PackageSource(Id(name)));
        // A reference is entered twice, as an import of the package and by name in its source, and
        // both before the text is parsed.
        for (const char* referenced : references) {
            package->AddImport(manager->FindPackage(Id(referenced)));
            source->AddReference(Id(referenced));
        }
        vyk::TextIn reader(text, -1, 1);
        // A parse error fails the test without stopping it; the source is still attached and
        // returned.
        EXPECT_TRUE(reader.ParseScripts(source.Get()));
        package->SetSource(source.Get());
        // The list keeps load order, which the hook test relies on for packages[0] and
        // packages[1].
        packages.Add(package);
        return *source;
    }

    vyk::ScriptSource* ResourceDB(vyk::PackageSource& source)
    {
        // The package's own script of the name: none when it has none.
        vyk::ScriptSource* found = source.FindScript(uint16_t(Id("resourcedb")));
        // A script found with another owner, such as one from a referenced package, counts as
        // none.
        return found && found->Owner() == &source ? found : nullptr;
    }

    // The declarations of the script as script text, one a line.
    std::vector<std::string> Declarations(const vyk::ScriptSource& db)
    {
        std::vector<std::string> lines;
        for (const vyk::RefCountPtr<vyk::DataSrc>& data : db.Data()) {
            vyk::String text;
            vyk::TextOut(text).WriteData(*data);
            std::string line = text.CText();
            // Line ends from the writer are dropped so that the expected lines can be plain
            // declarations.
            while (!line.empty() && line.back() == '\n')
                line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }

    // Declared first, so it is constructed before the package list and destroyed after it.
    SymbolScope symbols;
    vyk::ScriptManager* manager = nullptr;
    vyk::Array<vyk::RefCountPtr<vyk::Package>> packages{vyk::AllocKind::ScriptSource};
};

TEST_F(SoundDeclarationBuilderTest, EachSpokenLineOfTheConversationsAndCinematicsGetsItsSoundDeclaration)
{
    Load("bases", kBases);
    vyk::PackageSource& source = Load("speakers", kSpeakers, {"bases"});
    LogCapture log;
    BuildSoundDeclarations(source);

    vyk::ScriptSource* db = ResourceDB(source);
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(manager->GetName(db->Name().spelled), "ResourceDB");
    EXPECT_EQ(db->Owner(), &source);
    EXPECT_EQ(db->Flags(), 0x30004);
    EXPECT_TRUE(db->Parsed());
    const std::vector<std::string> expected = {
        R"(data Sound res000 = "$vo/SND/greeting";)", R"(data Sound res001 = "$vo/SND/greeting";)",
        R"(data Sound res002 = "$vo/SND/Rumour/One";)", R"(data Sound res003 = "$vo/SND/scene_line";)"};
    EXPECT_EQ(Declarations(*db), expected);
    EXPECT_EQ(log.Count("'Say' function found with a non-string sound name in script 'Scene'."), 1) << log.All();
    EXPECT_EQ(log.Count("'Say' function found with a non-constant sound name in script 'Scene'."), 1) << log.All();
    // Both reports above contain this text, so a total of two means that other() and Plain's say
    // raise none.
    EXPECT_EQ(log.Count("'Say' function"), 2) << log.All();
    EXPECT_EQ(manager->Messages().Count(), 0) << "every declaration reads";

    // A second build starts again from res000.
    BuildSoundDeclarations(source);
    // The database is looked up afresh, as the second build may have replaced the script db points
    // to.
    EXPECT_EQ(Declarations(*ResourceDB(source)), expected);
}

TEST_F(SoundDeclarationBuilderTest, ANameThatWouldBreakOutOfTheQuotesIsReportedAndSkipped)
{
    Load("bases", kBases);
    // The raw string hands the backslashes on to the script parser, so the three names really hold
    // a quote, a backslash and a line break.
    vyk::PackageSource& source = Load("evil", R"(
script Trick : conversationscript
{
    function void Run()
    {
        say(speaker, "x\"; data int planted = 1; data Sound y = \"$z");
        say(speaker, "back\\slash");
        say(speaker, "line\nend");
        say(speaker, "fine");
    }
}
)", {"bases"});
    LogCapture log;
    BuildSoundDeclarations(source);
    // Skipped names use up no number: "fine" is the fourth say, yet it gets res000.
    EXPECT_EQ(Declarations(*ResourceDB(source)), std::vector<std::string>{R"(data Sound res000 = "$vo/SND/fine";)"});
    EXPECT_EQ(log.Count("'Say' function found with a non-string sound name in script 'Trick'."), 3) << log.All();
}

TEST_F(SoundDeclarationBuilderTest, KindsFollowTheBasesAndAConversationWinsOverACinematic)
{
    // Both reaches the two kinds at once, because conversationscript itself derives from
    // cinematicscript here. Orphan's chain ends at a base that does not exist, and the two Loop
    // scripts derive from each other, so the walk has to stop by itself and answer None.
    vyk::PackageSource& source = Load("kinds", R"(
script conversationscript : cinematicscript { }
script cinematicscript { }
script Both : conversationscript { }
script Scene : cinematicscript { }
script Orphan : missing { }
script Loop1 : Loop2 { }
script Loop2 : Loop1 { }
)");
    const std::pair<const char*, SayScriptKind> cases[] = {
        {"both", SayScriptKind::Conversation}, {"scene", SayScriptKind::Cinematic},
        {"orphan", SayScriptKind::None}, {"loop1", SayScriptKind::None},
    };
    for (const auto& [name, kind] : cases)
        EXPECT_EQ(SayKindOf(source, *source.FindScript(uint16_t(Id(name)))), kind) << name;
}

TEST_F(SoundDeclarationBuilderTest, AResourceDatabaseOfAReferencedPackageIsLeftAloneAndAnEmptyPackageGetsAnEmptyOne)
{
    vyk::PackageSource& lower = Load("lower", "script Other { }");
    BuildSoundDeclarations(lower);
    ASSERT_NE(ResourceDB(lower), nullptr);
    EXPECT_TRUE(Declarations(*ResourceDB(lower)).empty());
    EXPECT_EQ(ResourceDB(lower)->Flags(), 0x30004);

    vyk::PackageSource& upper = Load("upper", "script Another { }", {"lower"});
    // Capturing starts after lower is built, so the count covers upper's build alone.
    LogCapture log;
    BuildSoundDeclarations(upper);
    EXPECT_EQ(ResourceDB(upper), nullptr);
    EXPECT_EQ(log.Count("Error creating ResourceDB script.  It is already defined in package 'lower'."), 1)
        << log.All();
}

TEST_F(SoundDeclarationBuilderTest, TheHookBuildsEveryPackageThenCompilesOnce)
{
    // These bases declare speaker and say, which the parse-only tests do without, because the hook
    // also compiles the calls.
    Load("bases", R"(
script conversationscript
{
    data int speaker;
    function void say(int who, string sound) { }
}
)");
    Load("speakers", R"(
script Chat : conversationscript
{
    function void Run() { say(speaker, "greeting"); say(speaker, "farewell"); }
}
)", {"bases"});
    // The region's own package; the one it refers to is compiled with it.
    vyk::Array<vyk::RefCountPtr<vyk::Package>> region(vyk::AllocKind::ScriptSource);
    region.Add(packages[1]);
    GameSpecific hook;
    hook.BuildSoundResourceDB(region);
    EXPECT_EQ(manager->Messages().Count(), 0);
    ASSERT_NE(packages[1]->GetSource(), nullptr);
    ASSERT_NE(ResourceDB(*packages[1]->GetSource()), nullptr);
    EXPECT_EQ(Declarations(*ResourceDB(*packages[1]->GetSource())).size(), 2u);
    vyk::ScriptType* compiled = packages[1]->FindType(uint16_t(Id("resourcedb")));
    ASSERT_NE(compiled, nullptr) << "the resource database was compiled with the package";
    EXPECT_NE(packages[0]->FindType(uint16_t(Id("conversationscript"))), nullptr);
}

} // namespace sounddeclarationbuildertest
