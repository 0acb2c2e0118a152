/*
 * Checks the parser that reads template files line by line into a record of models, animations,
 * flags and numbers, together with loading by name and writing back. Parse runs the parser on a
 * string and Describe lists just what differs from a new record, so one line of text per case is
 * enough to compare. Includes and loading go through the resource services, which are set up over
 * files in memory. A list file tells those services in which folder a bare template name is found,
 * so a test's template has to be one of the names on it.
 */
#include "vykScene/template/EtpFile.h"

#include "tests/support/LogCapture.h"
#include "tests/support/SymbolScope.h"
#include "tests/support/TestText.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykFile/resource/StreamManager.h"
#include "vykFile/resource/StreamedFileLoader.h"

#include "vykFile/tests/MemoryFiles.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vyk::EtpFile;

// The resource root followed by the assets/etypes/ that the list entries start with, so what
// Template writes lies where the list points.
constexpr const char* kTemplateFolder = "c:/game/data/assets/etypes/";

// Resources under "c:/game/data/" and the streamed file loader over files in memory, with a list file
// that names the templates the test writes.
class EtpFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The services are created in the order streams, resources, loader and are taken down in
        // the reverse order by TearDown.
        vyk::StreamManager::Create();
        vyk::CreateResourceManager("c:/game/data/")->SetLoadOverrideFile(false);
        vyk::StreamedFileLoader::Create();
        // The mark that an unknown flag was reported belongs to the class and outlives a test.
        // Without this reset, the result of the unknown flag test would depend on which tests ran
        // before it.
        EtpFile::ForgetUnknownFlagWarning();
        files.backEnd->files[Cat(kTemplateFolder, "list.txt")] =
            "assets/etypes/creatures/guard.etp\nassets/etypes/parts/base.etp\nassets/etypes/parts/mid.etp\n"
            "assets/etypes/parts/self.etp\nassets/etypes/parts/ping.etp\nassets/etypes/parts/pong.etp\n"
            "assets/etypes/parts/twice.etp\n";
    }
    void TearDown() override
    {
        vyk::StreamedFileLoader::Destroy();
        vyk::DestroyResourceManager();
        vyk::StreamManager::Destroy();
    }

    void Template(const char* path, const std::string& text)
    {
        files.backEnd->files[kTemplateFolder + std::string(path)] = text;
    }

    static std::string Parse(const std::string& text, const char* fileName = "test.etp")
    {
        EtpFile etp;
        // The text is handed over with its length, and the record is new for each call. Tests that
        // need a second parse into the same record call EtpFile::Parse themselves.
        EtpFile::Parse(text.data(), int32_t(text.size()), etp, fileName);
        return Describe(etp);
    }

    // The fields that differ from a new record's.
    static std::string Describe(const EtpFile& etp)
    {
        std::string out;
        auto list = [&](const char* name, const vyk::Array<vyk::String>& names) {
            // An empty list prints nothing, but a list holding one empty name prints "[]", so the
            // two can be told apart.
            if (names.IsEmpty())
                return;
            out += std::string(name) + "=[";
            for (int32_t i = 0; i < names.Count(); ++i)
                out += Cat(i ? "," : "", Std(names[i]));
            out += "] ";
        };
        auto text = [&](const char* name, const vyk::String& value) {
            if (!value.IsEmpty())
                out += std::string(name) + "=" + Std(value) + " ";
        };
        // The comparison is exact, because an untouched field still holds the very value it
        // started with. Numbers print with six decimals, as in "scale=2.000000".
        auto number = [&](const char* name, float value, float initial) {
            if (value != initial)
                out += std::string(name) + "=" + std::to_string(value) + " ";
        };
        list("models", etp.models);
        list("anims", etp.anims);
        list("dummy", etp.dummyAnims);
        text("aniscript", etp.aniScript);
        text("behavior", etp.behavior);
        text("goscript", etp.goScript);
        text("parenttune", etp.parentTune);
        number("vtx", etp.vtxBlendLodDist, FLT_MAX);
        number("scale", etp.scale, 1.0f);
        number("init", etp.initPriority, 0.0f);
        // Slots 0, 1 and 2 stand for 2, 3 and 4 user players, and an "r" after the number marks
        // random removal.
        for (int32_t slot = 0; slot < 3; ++slot) {
            if (etp.removePercent[slot] || etp.removeRandomly[slot])
                out += "remove" + std::to_string(slot) + "=" + std::to_string(etp.removePercent[slot]) +
                       (etp.removeRandomly[slot] ? "r " : " ");
        }
        for (const vyk::EtpCollisionSphere& s : etp.collisionSpheres)
            out += "sphere" + std::to_string(s.valid) + "=" + std::to_string(s.z) + "," + std::to_string(s.radius) +
                   "," + std::to_string(s.flagsLow) + "," + std::to_string(s.flagsHigh) + " ";
        const std::pair<const char*, bool> flags[] = {
            {"notplaceable", etp.notPlaceable}, {"waittouseanims", etp.waitToUseAnims},
            {"static", etp.isStatic},           {"staticcollision", etp.staticCollision},
            {"stop", etp.collisionResponseStop}, {"nevercull", etp.neverCull},
            {"helperobj", etp.helperObj},       {"alwayslit", etp.alwaysLit},
            {"neverlit", etp.neverLit},         {"tokenchallenge", etp.tokenChallenge},
            {"keep", etp.keepRenderModelData},  {"training", etp.training},
        };
        for (const auto& [name, set] : flags) {
            if (set)
                out += std::string(name) + " ";
        }
        return out;
    }

    SymbolScope symbols;
    LogCapture log;
    ScopedMemoryFileSystem files;
};

TEST_F(EtpFileTest, LinesSetTheirFieldsAndReportWhatTheyCannotUse)
{
    struct Case {
        std::string text;
        const char* fields;
        // The whole log of the parse, compared exactly, so a message too many fails the case just
        // as a missing one does.
        const char* messages;
    };
    // Commands and values are taken in lower case. A name with an extension is reported but still
    // stored. Collision numbers that are missing or unreadable become 0, a fifth one is dropped,
    // and a blank ends the list, so "10, 20" gives 10 alone. A later remove line for the same
    // player count wins, and 5 players are passed over in silence. Asking for alwaysLit and
    // neverLit together sets neither. An unreadable scale leaves the initial value, and "#" does
    // not start a comment.
    const Case cases[] = {
        {"", "", ""},
        {"Model Guard.Ani", "models=[guard.ani] ",
         "Error: File extension not allowed in model specifier 'guard.ani' in etp file 'test.etp'\n"},
        {"collision 12", "sphere1=12,0,0,0 ", ""},
        {"collision 1,2,3,4,5\ncollision -7,x,,9", "sphere1=1,2,3,4 sphere1=-7,0,0,9 ", ""},
        {"collision 10, 20", "sphere1=10,0,0,0 ", ""},
        {"removehalf 3userplayers\nremoveall 3userplayers", "remove1=100 ", ""},
        {"removehalfrandomly 4userplayers\nremovehalf 5userplayers\nremoveonequarterrandomly 2userplayers",
         "remove0=25r remove2=50r ", ""},
        {"removethreequarters 2userplayers\nremoveonequarter 4userplayers\nremovethreequartersrandomly 3userplayers",
         "remove0=75 remove1=75r remove2=25 ", ""},
        {"anim a\nFORCEDUMMYANIMS x\nanim b\nanim c\nnoDummyAnims x\nanim d", "anims=[a,d] dummy=[b,c] ", ""},
        {"// model x\n//model x\n# model x", "", "unknown command '#' in ETP file 'test.etp'\n"},
        {"model\nmodel \nremoveall\n   \n", "models=[] ", ""},
        {"\tmodel\t\tx  y", "models=[x] ", ""},
        {"scale 2 \r\n\r\n\ninitpriority -1.5\n\rvtxblendloddist 1e2", "vtx=100.000000 scale=2.000000 init=-1.500000 ",
         ""},
        {"scale abc\ninitpriority\nvtxblendloddist .", "", ""},
        {"flag alwaysLit\nflag NEVERLIT",
         "",
         "Error in ETP file 'test.etp': you can't have both 'flag alwaysLit' and 'flag neverLit'"},
        {"flag notplaceable\nflag waittouseanims\nflag static\nflag staticcollision\nflag collisionresponse_stop\n"
         "flag nevercull\nflag helperobj\nflag alwayslit\nflag tokenchallenge\nflag keeprendermodeldata\n"
         "flag training",
         "notplaceable waittouseanims static staticcollision stop nevercull helperobj alwayslit tokenchallenge keep "
         "training ",
         ""},
        {"aniscript A.b\ngoscript G\nparenttune p.q\nbehavior b.c\napinclude x.y\nsound x",
         "aniscript=a.b behavior=b.c goscript=g parenttune=p.q ",
         "Error: File extension not allowed in aniscript specifier 'a.b' in etp file 'test.etp'\n"
         "Error: File extension not allowed in parenttune specifier 'p.q' in etp file 'test.etp'\n"
         "unknown command 'sound' in ETP file 'test.etp'\n"},
        {"anim x.y\ngoscript a.\nmodel a", "models=[a] anims=[x.y] goscript=a. ",
         "Error: File extension not allowed in anim specifier 'x.y' in etp file 'test.etp'\n"
         "Error: File extension not allowed in goscript specifier 'a.' in etp file 'test.etp'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Empties the capture so that the messages compared belong to this case alone.
        log.lines.clear();
        EXPECT_EQ(Parse(c.text), c.fields);
        EXPECT_EQ(log.All(), c.messages);
    }
}

TEST_F(EtpFileTest, ASecondParseAddsToTheRecordButResetsTheRemoveSettings)
{
    EtpFile etp;
    std::string first = "model a\nremoveall 2userplayers\nflag static";
    std::string second = "model b";
    EtpFile::Parse(first.data(), int32_t(first.size()), etp, "a.etp");
    EtpFile::Parse(second.data(), int32_t(second.size()), etp, "b.etp");
    // Models add up and the static flag stays, but the 100 percent set for two players by the
    // first text is gone after the second, which has no remove line.
    EXPECT_EQ(Describe(etp), "models=[a,b] static ");
    // Only the given length is read.
    EtpFile::Parse("model c\nmodel d", 7, etp, "c.etp");
    // The length 7 covers "model c" exactly, so model d is never seen.
    EXPECT_EQ(Describe(etp), "models=[a,b,c] static ");
}

TEST_F(EtpFileTest, AnUnknownFlagIsReportedOnceARun)
{
    // The second unknown flag in the same text and the one in a later parse are both silent,
    // because the report is made once and names the first flag with its file.
    EXPECT_EQ(Parse("flag glowing\nflag shiny", "a.etp"), "");
    EXPECT_EQ(Parse("flag dim", "b.etp"), "");
    EXPECT_EQ(log.All(), "unrecognized flag \"glowing\" in etp file\na.etp\n");
}

TEST_F(EtpFileTest, IncludesAreReadInPlaceAndNest)
{
    Template("parts/mid.etp", "anim m1\ninclude BASE\nanim m2");
    Template("parts/base.etp", "model base.x\r\nforcedummyanims x");
    // The included lines act as if they stood in the including text. The forcedummyanims inside
    // base therefore still holds after both includes have ended, and m2 and after go to the dummy
    // list while m1, read earlier, does not. Messages name top.etp even for a line that stands in
    // base. A name that is not on the list fails with an empty path, and parsing goes on with the
    // next line.
    EXPECT_EQ(Parse("model top\ninclude mid\nanim after\ninclude nothing\nmodel last", "top.etp"),
              "models=[top,base.x,last] anims=[m1] dummy=[m2,after] ");
    EXPECT_EQ(log.All(), "Error: File extension not allowed in model specifier 'base.x' in etp file 'top.etp'\n"
                         "In etp file top.etp,\netp include of c:/game/data/assets/etypes/.etp failed");
}

TEST_F(EtpFileTest, IncludesOneAfterAnotherDoNotNest)
{
    Template("parts/base.etp", "anim b\n");
    std::string text;
    // Twenty is more than the nesting limit of 16, so this passes just if the depth goes down
    // again when an include ends.
    for (int i = 0; i < 20; ++i)
        text += "include base\n";
    EtpFile etp;
    EtpFile::Parse(text.data(), int32_t(text.size()), etp, "many.etp");
    EXPECT_EQ(etp.anims.Count(), 20);
    EXPECT_EQ(log.All(), "");
}

TEST_F(EtpFileTest, AnIncludeCycleEndsAtTheNestingLimit)
{
    Template("parts/self.etp", "anim s\ninclude self");
    EtpFile etp;
    std::string text = "include self\nmodel after";
    EtpFile::Parse(text.data(), int32_t(text.size()), etp, "top.etp");
    // The template adds its animation before including itself, so the count equals the levels that
    // were entered. The refused include ends the chain, and the top text still reads its last
    // line.
    EXPECT_EQ(etp.anims.Count(), EtpFile::kMostIncludeNesting);
    ASSERT_EQ(etp.models.Count(), 1);
    EXPECT_EQ(Std(etp.models[0]), "after");
    EXPECT_EQ(log.All(), "In etp file top.etp,\netp include of c:/game/data/assets/etypes/parts/self.etp failed: "
                         "includes nest deeper than 16");

    // Through two templates, with the lines after each include read as the nesting unwinds.
    log.lines.clear();
    Template("parts/ping.etp", "include pong\nanim ping");
    Template("parts/pong.etp", "include ping\nanim pong");
    EtpFile pair;
    text = "include ping\nmodel after";
    EtpFile::Parse(text.data(), int32_t(text.size()), pair, "top.etp");
    // Each anim stands after its include, so the innermost level writes first. Level 1 is ping and
    // level 16 is pong, hence sixteen names that begin with pong and end with ping.
    EXPECT_EQ(Describe(pair), "models=[after] anims=[pong,ping,pong,ping,pong,ping,pong,ping,pong,ping,pong,ping,"
                              "pong,ping,pong,ping] ");
    EXPECT_EQ(log.Count("failed: includes nest deeper than 16"), 1);
}

TEST_F(EtpFileTest, IncludesSideBySideEndAtTheMostIncludesOfAParse)
{
    // A template including itself twice doubles at every level within the nesting limit.
    Template("parts/twice.etp", "include twice\ninclude twice\nanim t");
    EtpFile twice;
    const std::string text = "include twice\nmodel after";
    EtpFile::Parse(text.data(), int32_t(text.size()), twice, "top.etp");
    // Each accepted include adds one animation, so the count is the number of includes. The
    // nesting limit alone would allow 1 + 2 + 4 and so on over 16 levels, which is 65535.
    EXPECT_EQ(twice.anims.Count(), EtpFile::kMostIncludes);
    ASSERT_EQ(twice.models.Count(), 1);
    EXPECT_GE(log.Count("failed: more than 256 includes"), 1);
}

TEST_F(EtpFileTest, LoadFindsATemplateByItsBareName)
{
    Template("creatures/guard.etp", "model guard.chn\nbehavior guard");
    EtpFile etp;
    // The name has neither folder nor extension and is in upper case; the list leads it to
    // creatures/guard.etp. The message then shows the full path, not the name that was asked for.
    ASSERT_TRUE(EtpFile::Load(S("GUARD"), etp));
    EXPECT_EQ(Describe(etp), "models=[guard.chn] behavior=guard ");
    EXPECT_EQ(log.All(), "Error: File extension not allowed in model specifier 'guard.chn' in etp file "
                         "'c:/game/data/assets/etypes/creatures/guard.etp'\n");

    EtpFile untouched;
    // A parse resets the remove settings, so the 50 still being there shows that a failed load
    // leaves the record alone.
    untouched.removePercent[0] = 50;
    EXPECT_FALSE(EtpFile::Load(S("nobody"), untouched));
    EXPECT_EQ(Describe(untouched), "remove0=50 ");
}

TEST_F(EtpFileTest, WriteLinesWritesTheFirstModelTheScriptAndTheBehaviour)
{
    EtpFile etp;
    etp.models.Add(S("main"));
    etp.models.Add(S("lod1"));
    etp.behavior = S("guard");
    etp.goScript = S("guardscript");
    etp.scale = 2.0f;
    EtpFile::WriteLines(S("out.etp"), etp);
    // Of the two models the first is written, and the scale is left out although it differs from
    // its initial value. The order is fixed as model, goscript, behavior, with a tab between word
    // and value.
    EXPECT_EQ(files.backEnd->files["out.etp"], "model\tmain\ngoscript\tguardscript\nbehavior\tguard\n");

    EtpFile::WriteLines(S("empty.etp"), EtpFile());
    EXPECT_EQ(files.backEnd->files["empty.etp"], "");
    files.backEnd->refused = "refused.etp";
    EtpFile::WriteLines(S("refused.etp"), etp);
    // The write to a refused name must end quietly and leave no file behind. The name is counted
    // and not looked up with the subscript, which would create the entry it asks for.
    EXPECT_EQ(files.backEnd->files.count("refused.etp"), 0u);
}

} // namespace
