/*
 * Checks how a resource's type, name, platform and locale become a path below a data root, and how
 * such paths turn back into names. The first fixture's manager starts with three locales; tests
 * feed it override lines, whose flags decide which platform and locale folders go in front of the
 * file name, and compare the resolved paths and the captured log. Free functions that canonicalize
 * names or list files use a process-wide manager, which their tests create and destroy. The second
 * fixture reads the override file through the default file system, once, on the first request.
 */
#include "vykFile/resource/ResourceManager.h"

#include "tests/support/LogCapture.h"
#include "tests/support/SymbolScope.h"
#include "tests/support/TestText.h"
#include "vykFile/fs/FileSystem.h"
#include "vykFile/fs/PosixHDFileSystem.h"
#include "vykFile/resource/EtpFileNames.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/debug/Options.h"
#include "vykSys/text/PathName.h"
#include "vykSys/text/StringArray.h"

#include "vykFile/tests/InstallFolderTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using vyk::Array;
using vyk::ResourceManager;
using vyk::String;
using vyk::Symbol;

// The root of the examples, with the locales default, english and german (german current); the
// override file is not read unless a test asks for it.
class ResourceManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        manager = std::make_unique<ResourceManager>("c:/game/data/");
        manager->SetLoadOverrideFile(false);
        // The order of adding fixes the locale indices, with default at 0, english at 1 and german
        // at 2, and with them the position of each locale's flags in an override line. A locale
        // must be added before it can be made current.
        manager->AddLocale(Symbol::FromText("english"));
        manager->AddLocale(Symbol::FromText("german"));
        ASSERT_TRUE(manager->SetCurrentLocale(Symbol::FromText("german")));
    }
    void TearDown() override
    {
        // The manager goes while the symbols and the log capture still exist. The file name table
        // is static, so names added by one test would otherwise be seen by the next.
        manager.reset();
        vyk::EtpFileNames::Clear();
    }

    // Parses override lines from a buffer of exactly their size, so that a read past them is caught.
    void Overrides(const std::string& text)
    {
        std::unique_ptr<char[]> exact(new char[text.size()]);
        text.copy(exact.get(), text.size());
        manager->ParseOverrides(exact.get(), text.size());
    }

    // Locale 0 resolves as the current locale, not as the default one: with german current, "town"
    // gives its german file for 0. Platform 0 gives the pc paths.
    std::string Resolve(vyk::ResourceType type, const char* name, int32_t platform = 0, int32_t locale = 0)
    {
        return Std(manager->ResolvePath(type, S(name), platform, locale));
    }

    // Joins the listed locales with single spaces, in the order they were returned, so that one
    // comparison covers both content and order. No variants give an empty text.
    std::string Variants(vyk::ResourceType type, const char* name, int32_t platform = 0)
    {
        Array<Symbol> out;
        manager->ListVariants(out, type, S(name), platform);
        std::string all;
        for (const Symbol& locale : out)
            all += std::string(all.empty() ? "" : " ") + locale.CText();
        return all;
    }

    // Declared before the manager, and so destroyed after it.
    SymbolScope symbols;
    std::unique_ptr<ResourceManager> manager;
    LogCapture log;
};

TEST_F(ResourceManagerTest, TheTypeTableGivesEveryTypeItsDirectoryAndExtension)
{
    struct Case {
        vyk::ResourceType type;
        const char* directory;
        const char* extension;
    };
    const Case cases[] = {
        {0, "resources/levels/", ".chn"},     {3, "resources/models/", ".chn"},  {4, "assets/textures/", ".tga"},
        {5, "resources/animations/", ".ani"}, {6, "assets/etypes/", ".aniscr"},  {10, "assets/etypes/", ".etp"},
        {12, "assets/etypes/", ".react"},     {13, "resources/effects/", ".fx"}, {14, "resources/sounds/", ".mus"},
        {22, "assets/fonts/", ".fnt"},        {25, "assets/texts/", ".txt"},     {26, "resources/", ".avi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(Std(manager->GetTypeDirectory(c.type)), c.directory);
        EXPECT_STREQ(manager->GetTypeExtension(c.type).CText(), c.extension);
    }
    // Directories are kept in lower case with forward slashes, without a leading separator and
    // with a trailing one, so that a path can be appended directly.
    manager->SetTypeDirectory(23, Symbol::FromText("\\Shaders\\PC"));
    EXPECT_EQ(Std(manager->GetTypeDirectory(23)), "shaders/pc/");
    manager->SetTypeDirectory(23, Symbol::FromText("Shaders"));
    EXPECT_EQ(Std(manager->GetTypeDirectory(23)), "shaders/");
    manager->SetPlatformExtension(4, vyk::kPlatformPc, Symbol::FromText(".dds"));
    // Asked for without a platform, the extension is the pc one, so the platform setting shows
    // here.
    EXPECT_STREQ(manager->GetTypeExtension(4).CText(), ".dds");
}

TEST_F(ResourceManagerTest, RootAndDriveAreNormalised)
{
    EXPECT_EQ(Std(manager->GetRootPath()), "c:/game/data/");
    // A root without a drive leaves the current drive alone, so "c:" stays. The next root names
    // its own drive and replaces it, and gains the slash missing after the colon.
    manager->SetRoot(S("\\Other\\Place"));
    EXPECT_EQ(Std(manager->GetRootPath()), "c:/other/place/");
    manager->SetRoot(S("D:Data"));
    EXPECT_EQ(Std(manager->GetRootPath()), "d:/data/");

    ResourceManager noRoot;
    EXPECT_EQ(Std(noRoot.GetRootPath()), "/");
    noRoot.SetRoot(S("Game/Data"));
    EXPECT_EQ(Std(noRoot.GetRootPath()), "/game/data/");
    // Drive and root are kept apart: the drive may be a whole path prefix, and replacing or
    // clearing it leaves "/game/data/" as it was.
    noRoot.SetDrive(S("/mnt/Volume"));
    EXPECT_EQ(Std(noRoot.GetRootPath()), "/mnt/volume/game/data/");
    noRoot.SetDrive(S("e:"));
    EXPECT_EQ(Std(noRoot.GetRootPath()), "e:/game/data/");
    noRoot.SetDrive(String());
    EXPECT_EQ(Std(noRoot.GetRootPath()), "/game/data/");
}

TEST_F(ResourceManagerTest, RelativePathsOfNames)
{
    // Maps a bare name to the folder path it lives in. The lookup ignores case, as "GUARD" below
    // shows.
    vyk::EtpFileNames::Add(S("Guard"), S("Creatures\\Guard"));
    struct Case {
        vyk::ResourceType type;
        const char* name;
        const char* path;
    };
    // Types such as models repeat a bare name as folder and file, so "Ghoul" becomes
    // "ghoul/ghoul.chn". A "$" replaces the type's directory with the data root, with or without a
    // slash after it. Only a dot in the last part starts an extension: "fx/spark.bmp" loses
    // ".bmp", while "fx.v2/spark" keeps its folder. For type 10, a bare name that is not in the
    // name table gives an empty file name, but one with a folder is used as it stands.
    const Case cases[] = {
        {3, "Ghoul", "resources/models/ghoul/ghoul.chn"},
        {4, "fx/spark.bmp", "assets/textures/fx/spark.tga"},
        {25, "$common/x", "common/x.txt"},
        {25, "$/common/x", "common/x.txt"},
        {4, "fx.v2/spark", "assets/textures/fx.v2/spark.tga"},
        {4, "FX\\Spark", "assets/textures/fx/spark.tga"},
        {0, "town.chn", "resources/levels/town.chn/town.chn"},
        {26, "intro", "resources/intro/intro.avi"},
        {10, "GUARD", "assets/etypes/creatures/guard.etp"},
        {11, "guard", "assets/etypes/creatures/guard.tun"},
        {10, "nobody", "assets/etypes/.etp"},
        {10, "people/nobody", "assets/etypes/people/nobody.etp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Std(manager->RelativePath(c.type, S(c.name))), c.path);
    }
    // Not even the name missing from the table is worth a message.
    EXPECT_EQ(log.All(), "");
}

TEST_F(ResourceManagerTest, NamesThatLeaveTheDataRootAreRefused)
{
    // The name itself looks harmless and climbs only once the table has replaced it, so the check
    // must cover the result of the lookup as well.
    vyk::EtpFileNames::Add(S("sneaky"), S("../../secret"));
    // Absolute paths, drives and climbs are refused with either separator, and also behind "$". A
    // ".." is refused even where it would stay inside the root, as in "a\..\b".
    const char* names[] = {"/etc/passwd", "c:/windows/x", "C:\\x", "../x",   "a/../../x",
                           "a\\..\\b",    "$../x",        "$//etc/x", "$c:x", "sneaky"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        // Cleared for each name, so that a message left by an earlier one cannot satisfy the
        // check.
        log.lines.clear();
        EXPECT_EQ(Std(manager->RelativePath(10, S(name))), "");
        EXPECT_EQ(Std(manager->ResolvePath(10, S(name))), "");
        EXPECT_TRUE(log.Has({"ResourceManager::RelativePath: refused resource name '", name}));
    }
    // Listing variants refuses the same names, leaving the list empty.
    Array<Symbol> variants;
    manager->ListVariants(variants, 3, S("../x"));
    EXPECT_EQ(variants.Count(), 0);
    EXPECT_EQ(Std(manager->RelativePath(3, String())), "");
    // Dots inside names are no climb.
    EXPECT_EQ(Std(manager->RelativePath(3, S("a..b/..c"))), "resources/models/a..b/..chn");
}

TEST_F(ResourceManagerTest, ResolvedPathsFollowTheOverrideFlags)
{
    // Locales default, english, german: four flags (platforms 0 to 3) for each.
    Overrides("resources/sounds/mill/mill.mus:000000001000\n"
              "resources/sounds/town/town.mus:000000000100\n"
              "assets/textures/fx/glow.tga:010000000000\n"
              "assets/textures/fx/ice.tga:000000000010\n");
    struct Case {
        vyk::ResourceType type;
        const char* name;
        int32_t platform;
        int32_t locale;
        const char* path;
    };
    // A locale's first flag marks a file shared by the platforms, and puts the locale folder
    // outside the platform folder: "mill" has it for german and gives "german/pc". The later flags
    // belong to one platform each and put the locale inside: "town" has german's second flag and
    // gives "pc/german". English has no flag for "town", so it falls back to "pc/town.mus". Sounds
    // and ps2 textures get a platform folder even without flags.
    const Case cases[] = {
        {14, "well", 0, 0, "c:/game/data/resources/sounds/well/pc/well.mus"},
        {14, "mill", 0, 0, "c:/game/data/resources/sounds/mill/german/pc/mill.mus"},
        {14, "town", 0, 0, "c:/game/data/resources/sounds/town/pc/german/town.mus"},
        {14, "town", 1, 1, "c:/game/data/resources/sounds/town/pc/town.mus"},
        {4, "dirs/file", 2, 0, "c:/game/data/assets/textures/dirs/ps2/file.raw"},
        {4, "fx/glow", 1, 0, "c:/game/data/assets/textures/fx/pc/glow.tga"},
        {4, "fx/glow", 1, 1, "c:/game/data/assets/textures/fx/pc/glow.tga"},
        {4, "fx/ice", 2, 0, "c:/game/data/assets/textures/fx/ps2/german/ice.raw"},
        {4, "fx/ice", 2, 1, "c:/game/data/assets/textures/fx/ps2/ice.raw"},
        {3, "Ghoul", 0, 0, "c:/game/data/resources/models/ghoul/ghoul.chn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.platform) + " " + std::to_string(c.locale));
        EXPECT_EQ(Resolve(c.type, c.name, c.platform, c.locale), c.path);
    }

    // The game's texture extensions: pc and xbox textures move into their platform folders.
    manager->SetPlatformExtension(4, vyk::kPlatformPc, Symbol::FromText(".dds"));
    // No override line names "fx/spark", so the pc folder comes from the changed extension alone.
    EXPECT_EQ(Resolve(4, "fx/spark"), "c:/game/data/assets/textures/fx/pc/spark.dds");
}

TEST_F(ResourceManagerTest, TheDefaultLocaleIsADirectoryOnlyWhileItIsCurrent)
{
    Overrides("resources/models/ghoul/ghoul.chn:010000000000\n");
    // German has no flag of its own and falls back to the default's pc file, which then has no
    // locale folder.
    EXPECT_EQ(Resolve(3, "ghoul"), "c:/game/data/resources/models/ghoul/pc/ghoul.chn");
    ResourceManager single("c:/game/data/");
    single.SetLoadOverrideFile(false);
    // A manager without added locales has only the default one, so its lines carry four flags
    // instead of twelve. The default is current here, and so its folder appears in the path.
    std::string line = "resources/models/ghoul/ghoul.chn:0100\n";
    single.ParseOverrides(line.data(), line.size());
    EXPECT_EQ(Std(single.ResolvePath(3, S("ghoul"))), "c:/game/data/resources/models/ghoul/pc/default/ghoul.chn");
}

TEST_F(ResourceManagerTest, VariantsListLocalesWithTheirOwnOrASharedFile)
{
    Overrides("resources/levels/a/a.cnv:010001011001\n"
              "resources/levels/b/b.cnv:111100000000\n");
    // The flags of "a" split into default 0100, english 0101 and german 1001. English has its own
    // pc and xbox files but none for ps2, while german's first flag, the shared file, makes it
    // count for every platform asked here.
    EXPECT_EQ(Variants(21, "a"), "english german");
    EXPECT_EQ(Variants(21, "a", vyk::kPlatformPs2), "german");
    EXPECT_EQ(Variants(21, "a", vyk::kPlatformXbox), "english german");
    // All four flags of "b" belong to the default locale, which is not listed as a variant.
    EXPECT_EQ(Variants(21, "b"), "");
    EXPECT_EQ(Variants(21, "c"), "");

    StringArray components;
    components.SplitAt(S("resources/levels/a/a.cnv"), S("/"));
    // The folders are inserted in place, just before the file name.
    EXPECT_TRUE(manager->AddVariantDirectories(components, vyk::kPlatformPc, 1));
    EXPECT_EQ(Std(components.Join(0, components.Count(), '/')), "resources/levels/a/pc/english/a.cnv");
    components.Clear();
    components.SplitAt(S("resources/levels/c/c.cnv"), S("/"));
    // Without an override the components stay as they were, still four, so a caller can go on
    // using them.
    EXPECT_FALSE(manager->AddVariantDirectories(components, vyk::kPlatformPc, 2));
    EXPECT_EQ(components.Count(), 4);
}

TEST_F(ResourceManagerTest, OverrideLinesShareTheirPrefixesAndTheFirstOfTwoEqualPathsWins)
{
    // The fourth line returns to folder "a" after "b" has come between, and must land in the same
    // folder as the first two. The last line repeats the first path with all flags clear: had it
    // won, "a/x" would lose its english folder.
    Overrides("resources/levels/a/x.lit:000001000000\n"
              "resources/levels/a/y.lit:000000000100\n"
              "resources/levels/b/z.lit:000001000000\n"
              "resources/levels/a/w.lit:000001000000\n"
              "resources/levels/a/x.lit:000000000000\n");
    EXPECT_EQ(Resolve(16, "a/x", 0, 1), "c:/game/data/resources/levels/a/pc/english/x.lit");
    EXPECT_EQ(Resolve(16, "a/y"), "c:/game/data/resources/levels/a/pc/german/y.lit");
    EXPECT_EQ(Resolve(16, "b/z", 0, 1), "c:/game/data/resources/levels/b/pc/english/z.lit");
    EXPECT_EQ(Resolve(16, "a/w", 0, 1), "c:/game/data/resources/levels/a/pc/english/w.lit");
    EXPECT_EQ(log.All(), "");
}

TEST_F(ResourceManagerTest, TheOverrideParserStopsAtDamageAndKeepsWhatItRead)
{
    const std::string invalid = "Invalid locale/platform override file.\nSet 'BuildOverrideFile' to 1 in the "
                                "registry, and run windows build\nto generate a new one.\n";
    struct Case {
        const char* text;
        const char* message;
    };
    // The first two cases have a wrong character among the flags and too few of them, and are
    // reported. A last line that ends before its colon is dropped silently. In the fourth case the
    // line without a colon also costs the valid line after it, again without a message.
    const Case cases[] = {
        {"resources/levels/a/x.lit:000001000000\nresources/levels/a/y.lit:0000x1000000\n", invalid.c_str()},
        {"resources/levels/a/x.lit:000001000000\nresources/levels/a/y.lit:00000100", invalid.c_str()},
        {"resources/levels/a/x.lit:000001000000\nresources/levels/a/y.lit", ""},
        {"resources/levels/a/x.lit:000001000000\nno colon here\nresources/levels/a/y.lit:000001000000\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        log.lines.clear();
        // Overrides stay with a manager once parsed, so each case needs a new one with the locales
        // added again in the same order. German is not made current here, so the checks name
        // locale 1 explicitly.
        manager = std::make_unique<ResourceManager>("c:/game/data/");
        manager->SetLoadOverrideFile(false);
        manager->AddLocale(Symbol::FromText("english"));
        manager->AddLocale(Symbol::FromText("german"));
        Overrides(c.text);
        EXPECT_EQ(log.All(), c.message);
        EXPECT_EQ(Resolve(16, "a/x", 0, 1), "c:/game/data/resources/levels/a/pc/english/x.lit");
        // The plain path shows that the damaged line left no override behind.
        EXPECT_EQ(Resolve(16, "a/y", 0, 1), "c:/game/data/resources/levels/a/y.lit");
    }
}

// A path of more folders than any data tree has can only be damage: before the limit, half a million
// separators made a tree so deep that freeing it recursively ran out of stack.
TEST_F(ResourceManagerTest, OverridePathsDeeperThanTheLimitAreRefusedAndTheLinesAfterThemRead)
{
    std::string deepest;
    for (int32_t i = 0; i < ResourceManager::kMaxOverrideFolders; ++i)
        deepest += "d/";
    // Two "d/" are cut off to make room for "resources/" and "levels/", so this path has exactly
    // the permitted number of folders and must be accepted.
    const std::string kept = "resources/levels/" + deepest.substr(4) + "x.lit";
    std::string tooDeep;
    for (int i = 0; i < 500000; ++i)
        tooDeep += "e/";
    Overrides(kept + ":000001000000\n" + tooDeep + "y.lit:000001000000\nresources/levels/a/z.lit:000001000000\n");

    EXPECT_TRUE(log.Has({"ResourceManager::ParseOverrides: 'c:/game/data/english_german.dir' line 2: a path of "
                         "more than 256 folders is refused"}));
    // Only the second line is reported. The deepest permitted path before it and the ordinary one
    // after it both take effect.
    EXPECT_EQ(log.lines.size(), 1u);
    // The path already starts at the data root, hence the "$". Dropping five characters removes
    // "x.lit", so that the variant folders can go in before it.
    EXPECT_EQ(Resolve(16, ("$" + kept).c_str(), 0, 1),
              "c:/game/data/" + kept.substr(0, kept.size() - 5) + "pc/english/x.lit");
    EXPECT_EQ(Resolve(16, "a/z", 0, 1), "c:/game/data/resources/levels/a/pc/english/z.lit");
    // Released within the test body, so that freeing the deepest permitted tree is part of what is
    // tested.
    manager.reset();
}

// Each folder used to be found by a scan of its siblings, so a file naming many folders took minutes
// under the sanitizers. Lookups go through an index now, and the first child of a name still wins.
TEST_F(ResourceManagerTest, AnOverrideFileNamingManyFoldersKeepsItsOrderAndResults)
{
    // Odd folders get an english pc file and even ones a german pc file, so a lookup that lands in
    // a neighbouring folder gives a different path.
    constexpr int kFolders = 40000;
    std::string text;
    for (int i = 0; i < kFolders; ++i)
        text += "resources/levels/f" + std::to_string(i) + "/x.lit:" + (i % 2 ? "000001000000\n" : "000000000100\n");
    // Lines out of order reach folders made long before through the index, not the previous line.
    text += "resources/levels/f7/y.lit:000001000000\nresources/levels/f7/x.lit:000000000100\n";
    Overrides(text);

    EXPECT_EQ(log.All(), "");
    // The samples take the first, the last and some between. Number 7 also checks that the
    // repeated "f7/x" line at the end changed nothing: it is still english only.
    for (int i : {0, 1, 7, 20001, kFolders - 1}) {
        const std::string folder = Cat("c:/game/data/resources/levels/f", i);
        const std::string name = Cat("f", i, "/x");
        EXPECT_EQ(Resolve(16, name.c_str(), 0, 1), folder + (i % 2 ? "/pc/english/x.lit" : "/x.lit"));
        // Asked for without a locale, the current one, german, is used, so the even folders now
        // have the variant and the odd ones fall back to the plain path.
        EXPECT_EQ(Resolve(16, name.c_str()), folder + (i % 2 ? "/x.lit" : "/pc/german/x.lit"));
    }
    EXPECT_EQ(Resolve(16, "f7/y", 0, 1), "c:/game/data/resources/levels/f7/pc/english/y.lit");
    // Folder numbers end at 39999, so this one has no override and gets the plain path.
    EXPECT_EQ(Resolve(16, "f40000/x", 0, 1), "c:/game/data/resources/levels/f40000/x.lit");
    manager.reset();
}

TEST_F(ResourceManagerTest, TheOverrideFileIsNamedAfterTheLocales)
{
    // The added locales are joined by underscores in the order they were added, leaving out the
    // default. Only when there is no other does the default name the file.
    EXPECT_EQ(Std(manager->OverrideFilePath()), "c:/game/data/english_german.dir");
    ResourceManager single("/data");
    EXPECT_EQ(Std(single.OverrideFilePath()), "/data/default.dir");
}

TEST_F(ResourceManagerTest, PathsTurnBackIntoCanonicalNames)
{
    // The functions tested here work on the process-wide manager, not the fixture's, so one with a
    // matching root is created for them and destroyed at the end.
    vyk::CreateResourceManager("C:\\Game\\Data");
    struct Case {
        const char* path;
        const char* name;      // PathToResourceName
        const char* canonical; // CanonicalResourceName
    };
    // PathToResourceName strips a known directory and the extension but keeps the case, so
    // "Resources\Models" in capitals stays in front. The canonical name is lowered as well, and a
    // name made of the same part twice is folded: "ghoul/ghoul" becomes "ghoul". "ghoul/ghoul/x"
    // is not such a name and stays whole. In "resources/levels.old/x" the folder merely begins
    // like "levels" and its dot starts no extension, so only "resources/" goes.
    const Case cases[] = {
        {"C:\\game\\data\\resources\\models\\ghoul\\ghoul.chn", "ghoul/ghoul", "ghoul"},
        {"Resources\\Models\\Ghoul\\Ghoul.CHN", "Resources/Models/Ghoul/Ghoul", "ghoul"},
        {"assets/textures/fx/spark.tga", "fx/spark", "fx/spark"},
        {"resources/intro/intro.avi", "intro/intro", "intro"},
        {"a/b", "a/b", "a/b"},
        {"ghoul/ghoul/x", "ghoul/ghoul/x", "ghoul/ghoul/x"},
        {"/elsewhere/game/data/assets/texts/menu.txt", "menu", "menu"},
        {"resources/levels.old/x", "levels.old/x", "levels.old/x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Std(vyk::ResourceManager::Instance()->PathToResourceName(S(c.path))), c.name);
        // The name is rewritten in place, so each case works on its own string.
        String canonical = S(c.path);
        vyk::CanonicalResourceName(canonical);
        EXPECT_EQ(Std(canonical), c.canonical);
    }
    // Case and separators change, but ".." is not resolved, and the repeated "ghoul" at the end is
    // not folded with other parts in front of it.
    Symbol name = Symbol::FromText("Models\\Ghoul\\..\\Ghoul/Ghoul");
    vyk::ResourceName::Canonicalize(name);
    EXPECT_STREQ(name.CText(), "models/ghoul/../ghoul/ghoul");
    name = Symbol::FromText("resources/models/Ghoul/Ghoul.chn");
    vyk::ResourceName::Canonicalize(name);
    EXPECT_STREQ(name.CText(), "ghoul");
    vyk::DestroyResourceManager();
    EXPECT_EQ(vyk::ResourceManager::Instance(), nullptr);
}

TEST_F(ResourceManagerTest, LocalesComeFromTheOptionsOrTheGame)
{
    vyk::MemoryOptionStore options;
    // The option store is global and this one is a local, so the saved store must be put back
    // before the test returns.
    vyk::OptionStore* saved = Args::SetStore(&options);
    vyk::Array<Symbol> gameLocales;
    gameLocales.Add(Symbol::FromText("english"));

    ResourceManager fromOptions;
    // Semicolon, backslash and comma all separate names, and the empty piece after the last comma
    // adds nothing: three locales and the default make four. The option takes precedence over the
    // game's list, which has only english.
    options.SetString("LocaleSet", S("English;FRENCH\\german,"));
    options.SetString("Locale", S("French"));
    fromOptions.AddLocalesFromOptions(gameLocales);
    ASSERT_EQ(fromOptions.GetLocales().Count(), 4);
    EXPECT_STREQ(fromOptions.GetLocales()[3].CText(), "german");
    EXPECT_EQ(Std(ResourceManager::LocaleOption()), "french");

    ResourceManager fromGame;
    options.SetString("LocaleSet", String());
    options.SetString("Locale", String());
    // With the option cleared, the game's list is used: english and the default make two.
    fromGame.AddLocalesFromOptions(gameLocales);
    ASSERT_EQ(fromGame.GetLocales().Count(), 2);
    EXPECT_TRUE(ResourceManager::LocaleOption().IsEmpty());
    EXPECT_TRUE(fromGame.SetCurrentLocale(Symbol::FromText("english")));
    EXPECT_FALSE(fromGame.SetCurrentLocale(Symbol::FromText("klingon")));
    // The unknown locale was refused without disturbing the current one, english at 1.
    EXPECT_EQ(fromGame.GetCurrentLocaleIndex(), 1);

    options.SetString("Volume", S("C:"));
    options.SetString("basePath", S("\\Game\\Data\\"));
    // Volume and base path are joined and lowered, but the backslashes stay. They turn into
    // slashes only when the path becomes the root.
    EXPECT_EQ(Std(ResourceManager::DataPathFromOptions()), "c:\\game\\data\\");
    fromGame.SetRootFromOptions();
    EXPECT_EQ(Std(fromGame.GetRootPath()), "c:/game/data/");
    Args::SetStore(saved);
}

// The override file comes through the default file system, from the data folder.
class ResourceManagerFileTest : public InstallFolderTest {
protected:
    void SetUp() override
    {
        // The base class goes first, because the file system is then made over its scratch folder.
        InstallFolderTest::SetUp();
        fileSystem = vyk::MakeHDFileSystem(S(scratch.Path().c_str()));
        vyk::FileSystem::SetDefault(fileSystem.Get());
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order: the default is cleared before the fixture gives up its
        // reference, and the base class is torn down last.
        vyk::FileSystem::SetDefault(nullptr);
        fileSystem.Release();
        InstallFolderTest::TearDown();
    }

    SymbolScope symbols;
    vyk::RefCountPtr<vyk::FileSystem> fileSystem;
};

TEST_F(ResourceManagerFileTest, TheOverrideFileIsReadOnceByTheFirstRequest)
{
    scratch.Write("data/english_german.dir", "resources/models/ghoul/ghoul.chn:000000000100\n");
    scratch.Write("data/default.dir", "resources/models/ghoul/ghoul.chn:0100\n");
    struct Case {
        bool load;
        const char* firstLocale;
        const char* path;
    };
    // The second case has the file on disk but loading switched off. The third asks for
    // "french_german.dir", which does not exist, and gets the plain path although "default.dir" is
    // there.
    const Case cases[] = {
        {true, "english", "/resources/models/ghoul/pc/german/ghoul.chn"},
        {false, "english", "/resources/models/ghoul/ghoul.chn"},
        {true, "french", "/resources/models/ghoul/ghoul.chn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstLocale);
        ResourceManager manager;
        manager.SetLoadOverrideFile(c.load);
        manager.AddLocale(Symbol::FromText(c.firstLocale));
        manager.AddLocale(Symbol::FromText("german"));
        manager.SetCurrentLocale(Symbol::FromText("german"));
        // The first request is what reads the file, so the loading switch and both locales must be
        // set before it.
        EXPECT_EQ(Std(manager.ResolvePath(3, S("ghoul"))), c.path);
        // Later files and later locales do not change the tree.
        scratch.Write("data/english_german.dir", "");
        manager.AddLocale(Symbol::FromText("x"));
        EXPECT_EQ(Std(manager.ResolvePath(3, S("ghoul"))), c.path);
        // Put back for the next case, whose manager reads the file afresh.
        scratch.Write("data/english_german.dir", "resources/models/ghoul/ghoul.chn:000000000100\n");
    }
}

// The resource root is kept in lower case, so the files are reached through a lower-case link to the
// test's folder.
TEST_F(ResourceManagerFileTest, ListResourceFilesFindsTheTypesFilesBelowItsDirectory)
{
    // Only the first two files should be listed. The others fail by extension, by lying in a
    // ".svn" folder, or by lying outside the levels directory. "DOCKS.RGN" shows that the
    // extension matches in either case.
    scratch.Write("data/resources/levels/town.rgn", "");
    scratch.Write("data/resources/levels/sub/DOCKS.RGN", "");
    scratch.Write("data/resources/levels/town.chn", "");
    scratch.Write("data/resources/levels/.svn/old.rgn", "");
    scratch.Write("data/resources/models/stray.rgn", "");
    const char* tmp = getenv("TMPDIR");
    std::string base = tmp && tmp[0] == '/' ? tmp : "/tmp";
    // A temporary folder with capitals would put them into the link's path, so "/tmp" takes its
    // place.
    if (std::any_of(base.begin(), base.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
        base = "/tmp";
    // The process id keeps simultaneous runs apart. A link left by an earlier run with the same id
    // is removed first, as symlink fails on an existing name.
    const std::string link = base + "/vyk-list-" + std::to_string(getpid());
    unlink(link.c_str());
    ASSERT_EQ(symlink(scratch.Path().c_str(), link.c_str()), 0) << link;

    vyk::CreateResourceManager((link + "/data").c_str());
    Array<PathName> files;
    EXPECT_TRUE(vyk::ListResourceFiles(vyk::kResourceRegion, files));
    std::vector<std::string> found;
    for (const PathName& file : files)
        found.push_back(Std(file.GetFullPath()));
    const std::string levels = link + "/data/resources/levels/";
    // The order is checked too: files directly in the directory come before those in its
    // subfolders, and names keep their case on disk.
    EXPECT_EQ(found, (std::vector<std::string>{levels + "town.rgn", levels + "sub/DOCKS.RGN"}));
    vyk::DestroyResourceManager();
    unlink(link.c_str());

    LogCapture log;
    // The manager has just been destroyed, so the call can only report its absence and fail.
    EXPECT_FALSE(vyk::ListResourceFiles(vyk::kResourceRegion, files));
    EXPECT_TRUE(log.Has({"ListResourceFiles: no resource manager"}));
    vyk::CreateResourceManager(nullptr);
    // The count of types is one past the last valid type, so the bounds check must refuse it.
    EXPECT_FALSE(vyk::ListResourceFiles(vyk::kResourceTypeCount, files));
    EXPECT_TRUE(log.Has({"ListResourceFiles: no resource type 27"}));
    vyk::DestroyResourceManager();
    // Both refused calls left the caller's list alone, with the two files found before.
    EXPECT_EQ(files.Count(), 2);
}

} // namespace
