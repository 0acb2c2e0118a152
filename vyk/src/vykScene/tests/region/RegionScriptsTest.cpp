/*
 * Checks that a region's script package stays in step with its actors. Adding, renaming or
 * removing an actor changes both the actor's script value and the script type in the package's
 * source, and the tests read both sides back to see that they agree. Each test starts from a
 * region newly set up as "01 Wharf"; actors go in through Add, and Script and Text turn the
 * package's source into something to compare. Export, import, cleaning and renaming the region
 * then work on that same package, with refusals looked for in the log.
 */
#include "vykScene/region/RegionScripts.h"

#include "tests/support/ScratchFolder.h"
#include "tests/support/TestText.h"
#include "tests/support/ScriptTypeBuilder.h"
#include "vykRender/effect/EffectManager.h"
#include "vykScene/tests/EffectNames.h"
#include "vykScene/tests/region/RegionFixture.h"
#include "vykScript/parser/TextOut.h"

#include <filesystem>
#include <string>

namespace {

using regiontest::RegionFixture;
using vyk::ActorData;
using vyk::ActorRecord;
using vyk::String;
using vyktest::EffectNameType;
using vyktest::NamedEffectType;

class RegionScriptsTest : public RegionFixture {
protected:
    RegionScriptsTest() { region.InitNew(S("01 Wharf")); }

    // Returns the name the region gives back for the new actor. With a null script the data
    // carries no script value, so what is found afterwards is the region's own choice; a given
    // script has to be set before the record is moved into the region.
    String Add(const char* type, const char* name, const char* script = nullptr)
    {
        ActorRecord record{std::make_unique<ActorData>(), S(type), S(name)};
        if (script)
            record.data->SetScript(S(script));
        return region.AddActor(std::move(record));
    }
    // The script as its source text prints it, on one line.
    static std::string Text(const vyk::ScriptSource* script)
    {
        if (!script)
            return "<none>";
        String out;
        {
            // The inner block ends the writer before out is read, so the result does not depend on
            // when the writer hands over its text.
            vyk::TextOut text(out, 0, " ");
            text.WriteScript(*script);
        }
        return out.CText();
    }

    RegionDBase region;
};

TEST_F(RegionScriptsTest, ANewRegionHasItsOwnPackageImportingCreaturesAndOneCellGroup)
{
    // "01 Wharf" becomes the package "wharf", without the number and in lower case, while the cell
    // group keeps the region's name whole.
    EXPECT_EQ(region.PackageName(), S("wharf"));
    ASSERT_EQ(region.packages.Count(), 1);
    EXPECT_EQ(region.packages[0]->Name(), Id("wharf"));
    ASSERT_NE(region.PackageSource(), nullptr);
    EXPECT_TRUE(region.PackageSource()->References().Contains(Id("creatures")));
    ASSERT_EQ(region.cellGroups.Count(), 1);
    EXPECT_EQ(region.cellGroups[0].name, S("01 Wharf"));

    // Asking for the package again hands back the one that exists and reports it, so earlier
    // pointers to it stay good.
    EXPECT_EQ(region.CreateScriptPackage(Id("wharf")), region.packages[0]);
    EXPECT_TRUE(log.Has({"Script package for this region already exists!"}));
}

TEST_F(RegionScriptsTest, AnActorOfAScriptedTypeGetsAScriptTypeOfItsName)
{
    EXPECT_EQ(Add("gate", "Gate Keeper"), S("Gate Keeper"));
    const vyk::ScriptSource* script = Script(region, "gate_keeper");
    ASSERT_NE(script, nullptr);
    // rfind with position 0 can match nowhere but at the start, which makes it a prefix test. The
    // type is looked up by its lower-case id, yet its source keeps the case: "Gate Keeper" is
    // found as gate_keeper and printed as Gate_Keeper.
    EXPECT_EQ(Text(script).rfind("nodelete script Gate_Keeper : door", 0), 0u) << Text(script);
    EXPECT_FALSE(script->Parsed()) << "compiled";
    EXPECT_EQ(region.GetActorScript(S("Gate Keeper")), S("Gate_Keeper"));
    EXPECT_TRUE(region.ScriptsUpToDate());

    // The actor comes with a script value, so no type is made for it. The value then names
    // something the package does not hold, and that alone turns ScriptsUpToDate false.
    Add("gate", "Side Door", "creatures/Side_Door");
    EXPECT_EQ(region.GetActorScript(S("Side Door")), S("Side_Door")) << "shortened to its last piece";
    EXPECT_EQ(Script(region, "side_door"), nullptr) << "an actor with a script keeps it";
    EXPECT_FALSE(region.ScriptsUpToDate()) << "a script value the package lacks";

    Add("rock", "Boulder", "Boulder");
    EXPECT_TRUE(region.GetActorScript(S("Boulder")).IsEmpty()) << "a type without a script class takes it away";

    EXPECT_TRUE(region.RemoveActor(S("Gate Keeper")));
    EXPECT_EQ(Script(region, "gate_keeper"), nullptr) << "removed with its actor";
}

TEST_F(RegionScriptsTest, AnActorTakesTheScriptOfItsOwnTypeWhenAnEarlierTypeHoldsItsName)
{
    Add("bush", "Twin");
    Add("gate", "Twin");
    // Both actors are called "Twin", so the lookup gives the type as well; the name alone could
    // not say which of the two is meant.
    EXPECT_EQ(region.FindActorData(S("gate"), S("Twin"))->GetScript(), S("Twin"));
    EXPECT_NE(Script(region, "twin"), nullptr);
}

TEST_F(RegionScriptsTest, AScriptThatCannotBeCompiledStaysUncompiledAndIsReported)
{
    Add("ghost", "Wisp");
    EXPECT_TRUE(log.Has({"Inconceivable error rebuilding new script -- see log!"}));
    const vyk::ScriptSource* script = Script(region, "wisp");
    ASSERT_NE(script, nullptr);
    // The failed type stays in the package in its parsed form, the opposite of the Gate Keeper
    // case, and the actor's value still points to it.
    EXPECT_TRUE(script->Parsed());
    EXPECT_EQ(region.GetActorScript(S("Wisp")), S("Wisp")) << "the actor keeps its script value";
    EXPECT_FALSE(region.ScriptsUpToDate());
}

TEST_F(RegionScriptsTest, RenamingAnActorRenamesItsScriptTypeAndTheReferencesToIt)
{
    Add("gate", "Front");
    Add("lever", "Pull");
    // Pull names Front twice, as a member's type and inside a string, so the rename below can be
    // checked in both places. The lever has to be added first, since an import ignores scripts
    // that have no type in the package.
    ASSERT_TRUE(ImportScriptText(*region.PackageSource(),
                                 "script Pull : lever { data Front target; data string label = \"Front\"; }", -1));
    EXPECT_TRUE(region.RenameActor(S("Front"), S("Main Gate")));
    EXPECT_EQ(Script(region, "front"), nullptr);
    ASSERT_NE(Script(region, "main_gate"), nullptr);
    EXPECT_EQ(Text(Script(region, "main_gate")).rfind("nodelete script Main_Gate : door", 0), 0u);
    EXPECT_EQ(region.GetActorScript(S("Main Gate")), S("Main_Gate"));
    const std::string pull = Text(Script(region, "pull"));
    EXPECT_NE(pull.find("data Main_Gate target;"), std::string::npos) << pull;
    EXPECT_NE(pull.find("\"Main_Gate\""), std::string::npos) << pull;
}

TEST_F(RegionScriptsTest, ExportWritesThePackagesScriptsNextToTheRegionFileAndNothingWhenEmpty)
{
    // Folder and file take the region's name in lower case but keep the "01", unlike the package
    // name.
    const std::string file = root + "resources/levels/01 wharf/01 wharf.gos";
    EXPECT_EQ(std::string(region.ScriptExportPath().CText()), file);
    // The folder exists before the first export, so a missing file can be put down to the empty
    // package and not to a missing path.
    std::filesystem::create_directories(root + "resources/levels/01 wharf");
    region.ExportScriptPackage();
    EXPECT_FALSE(ScratchFolder::Exists(file)) << "a package without types writes nothing";

    Add("gate", "Front");
    region.ExportScriptPackage();
    const std::string text = ScratchFolder::Read(file);
    EXPECT_EQ(text.rfind("nodelete script Front : door\r\n{\r\n", 0), 0u) << text;
}

TEST_F(RegionScriptsTest, ImportReplacesTheTypesOfImportedNamesAndAnUnparsableFileChangesNothing)
{
    Add("gate", "Front");
    Add("gate", "Back");
    struct Case {
        const char* text;
        bool imported;
        const char* front;
    };
    // In the first text Front is declared twice and the later one wins, leaving "data int b;". The
    // second breaks off inside its last declaration, so even the sound Front before it is not
    // taken over. The cases share one package and must run in this order: the second expects what
    // the first left behind.
    const Case cases[] = {
        {"script Front : door { data int a; }\nscript Stray : door { }\nscript Front : door { data int b; }", true,
         "data int b;"},
        {"script Front : door { data int c; }\nscript Back : door { }\nscript Back : door { data }", false,
         "data int b;"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ImportScriptText(*region.PackageSource(), c.text, -1), c.imported) << c.text;
        EXPECT_NE(Text(Script(region, "front")).find(c.front), std::string::npos) << Text(Script(region, "front"));
    }
    EXPECT_TRUE(log.Has({"Error parsing script file!"}));
    EXPECT_EQ(Script(region, "stray"), nullptr) << "a script without a type is ignored";
    EXPECT_TRUE(Script(region, "front")->Parsed()) << "to be compiled again";
    EXPECT_EQ(Text(Script(region, "back")).find("data"), std::string::npos) << "a type not imported keeps its own";

    // No file has been written yet, so this import reports the path it looked for; the next one
    // finds the file and replaces Back.
    ImportScriptPackage(region);
    EXPECT_TRUE(log.Has({"ImportScriptPackage: can't find file '", "01 wharf.gos'"}));
    Write("resources/levels/01 wharf/01 wharf.gos", "script Back : door { data int d; }\r\n");
    ImportScriptPackage(region);
    EXPECT_NE(Text(Script(region, "back")).find("data int d;"), std::string::npos);
}

TEST_F(RegionScriptsTest, CleaningDropsScriptValuesWithoutATypeAndRenamingTheRegionCopiesTheTypes)
{
    Add("gate", "Front");
    Add("rock", "Stone");
    // Set directly on the data, past AddActor, which would have taken the value away from a rock.
    // The modified mark is lowered afterwards so that the true value below comes from the
    // cleaning.
    region.FindActorData(S("Stone"))->SetScript(S("Lost"));
    region.modified = false;
    region.CleanMissingScripts();
    EXPECT_TRUE(log.Has({"'reserved.script' keyword found, but no script 'Lost' in package 'wharf' was found."}));
    EXPECT_TRUE(region.GetActorScript(S("Stone")).IsEmpty());
    EXPECT_EQ(region.GetActorScript(S("Front")), S("Front"));
    EXPECT_TRUE(region.modified);

    region.RenameRegion(S("Harbour"));
    EXPECT_EQ(region.Name(), S("Harbour"));
    EXPECT_EQ(region.PackageName(), S("harbour"));
    // Still one package after the rename: the new one takes the old one's place and does not stand
    // beside it.
    ASSERT_EQ(region.packages.Count(), 1);
    EXPECT_NE(Script(region, "front"), nullptr) << "the actor's type copied into the new package";
}

TEST_F(RegionScriptsTest, TheEffectsTheTypesAndTheirBasesNameAreKeptOnceByTheRegion)
{
    vyktest::ScopedService<vyk::EffectManager> effects;
    std::vector<vyk::RefCountPtr<vyk::EffectType>> types;
    for (const char* name : {"fx1", "fx2"}) {
        types.emplace_back(new NamedEffectType);
        effects->AddType(vyk::Symbol::FromText(name), types.back().Get());
    }
    vyk::RefCountPtr<vyk::NativeType> native(new EffectNameType("effect"));
    // The value 2 occurs in the base and again in the derived type, and 1 once, so three members
    // name two effects. Preloading the type twice must not add to those two.
    vyk::RefCountPtr<vyk::ScriptType> base =
        ScriptTypeBuilder("beaconbase").NativeMember("glow", native.Get(), CountingNativeType::MakeValue(2)).Build();
    vyk::RefCountPtr<vyk::ScriptType> beacon = ScriptTypeBuilder("beacon", base.Get())
                                                   .NativeMember("spark", native.Get(), CountingNativeType::MakeValue(1))
                                                   .NativeMember("again", native.Get(), CountingNativeType::MakeValue(2))
                                                   .Build();
    region.PreloadTypeResources(beacon.Get());
    region.PreloadTypeResources(beacon.Get());
    ASSERT_EQ(region.resources.Count(), 2) << "each kept once";
    EXPECT_EQ(region.resources[0].Get(), types[0].Get());
    EXPECT_EQ(region.resources[1].Get(), types[1].Get());
    // The region belongs to the test object and outlives this body's locals, so it lets go of the
    // effect types while the effect manager still exists.
    region.resources.Clear();
}

} // namespace
