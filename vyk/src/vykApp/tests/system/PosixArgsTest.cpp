/*
 * Checks how PosixArgs gathers options from the settings store, the option file and the command
 * line, how it derives the install, movie and save folders, and what it reports and saves. The
 * fixture redirects the home and temporary folders into a scratch folder and puts an install path
 * into a store in memory. A test then creates the option object, sets defaults if it needs them,
 * and calls Load; Args answers from the loaded object. Since Load overwrites what is there,
 * defaults belong between Create and Load, and options meant for Save come after Load.
 */
#include "vykApp/system/PosixArgs.h"

#include "platform/store/SettingsStore.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestText.h"
#include "vykFile/fs/InstallPath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// Copies the words into standard strings, so that a whole result can be compared with a list in
// one expectation.
std::vector<std::string> Split(const char* text)
{
    vyk::Array<vyk::String> words;
    vyk::PosixArgs::SplitCommandLine(text, words);
    std::vector<std::string> result;
    for (const vyk::String& word : words)
        result.push_back(word.CText());
    return result;
}

TEST(PosixArgsSplitTest, QuotedWordsAreKeptAndWhatLiesBetweenThemIsSkipped)
{
    using Words = std::vector<std::string>;
    EXPECT_EQ(Split("\"docks\" \"-noregion\""), (Words{"docks", "-noregion"}));
    EXPECT_EQ(Split("docks"), (Words{"docks"}));
    EXPECT_EQ(Split("\"a b\""), (Words{"a b"}));
    // Without a leading quote the text up to the first quote is a word, the quoted part is the
    // gap, and what follows is a word again. With a leading quote it is the other way round:
    // quoted parts are words and the space between them is the gap.
    EXPECT_EQ(Split("x\"skipped\"y"), (Words{"x", "y"}));
    // The first two quotes enclose an empty word, which is dropped; the third opens the word "a".
    EXPECT_EQ(Split("\"\"\"a\""), (Words{"a"}));
    EXPECT_EQ(Split(""), Words{});
    // A null text counts as an empty one and yields no words.
    EXPECT_EQ(Split(nullptr), Words{});
}

// A home of its own for each test: config, data and runtime folders, a temporary folder and an install
// folder with its data/game.erg.
class PosixArgsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        home.UseAsHome();
        // The fallback save folder is made below TMPDIR, so this keeps it inside the scratch
        // folder too.
        home.SetEnv("TMPDIR", (home / "tmp").c_str());
        // Nothing is read from disk here: the object just gets its path, and tests put values into
        // it in memory.
        store = vyk::SettingsStore(S(home / "config/Ashgrave 2/settings.reg"));
        // Only the path is stored; a test that needs an option file writes it below this folder
        // itself.
        store.SetText("Software\\Wexmoor\\Ashgrave 2", "InstallPath", S(home / "install/"));
    }
    void TearDown() override
    {
        // Some tests have no option object left at this point, so Destroy has to cope with there
        // being none.
        vyk::PosixArgs::Destroy();
        // The install path is global and set by Load, so it is emptied for the next test.
        vyk::SetInstallPath("");
    }

    // Creates and loads an option object for the given words, without the program's name. The
    // words are moved into a member, so the array passed to Create stays valid after this function
    // returns. A test that needs defaults before loading cannot use it and calls Create and Load
    // itself.
    vyk::PosixArgs* Load(std::vector<const char*> argv)
    {
        arguments = std::move(argv);
        // The first entry of argv is the program's name and is not counted as a word: Word(0) is
        // the first one after it.
        arguments.insert(arguments.begin(), "ashgrave2");
        // A test may load several times: each load makes the option object anew.
        if (vyk::PosixArgs::Instance())
            vyk::PosixArgs::Destroy();
        vyk::PosixArgs* args = vyk::PosixArgs::Create(int(arguments.size()), arguments.data(), "Ashgrave 2");
        EXPECT_TRUE(args->Load(&store));
        return args;
    }

    ScratchFolder home;
    vyk::SettingsStore store;
    std::vector<const char*> arguments;
};

// Defaults, then the settings file, then the option file, then the command line: what the user typed
// wins over the files.
TEST_F(PosixArgsTest, LaterSourcesOverwriteEarlierOnes)
{
    // The numbers tell the sources apart: 1 is a default, 3 the settings store, 4 the option file
    // and 2 the command line. FromLine is set by all four and must end as 2, FromFile by three and
    // must end as 4.
    home.Write("install/data/game.erg", "FromFile=4\nFromLine=4\nVolume=\"/vol\"\n");
    store.SetDword("Software\\Wexmoor\\Ashgrave 2\\Config", "FromStore", 3);
    store.SetDword("Software\\Wexmoor\\Ashgrave 2\\Config", "FromFile", 3);
    store.SetDword("Software\\Wexmoor\\Ashgrave 2\\Config", "FromLine", 3);
    store.SetText("Software\\Wexmoor\\Ashgrave 2\\Config", "Level", S("stored"));
    // Stored numbers are unsigned; 0xFFFFFFFE has the bits of -2 and has to come back as that.
    store.SetDword("Software\\Wexmoor\\Ashgrave 2\\Config", "Negative", 0xFFFFFFFE);
    arguments = {"ashgrave2", "-FromLine=2", "docks", "-noregion", "-Default=5"};
    vyk::PosixArgs* args = vyk::PosixArgs::Create(int(arguments.size()), arguments.data(), "Ashgrave 2");
    for (const char* name : {"Default", "FromStore", "FromFile", "FromLine"})
        Args::SetInt(name, 1);
    // No source names this option, so its default must survive Load.
    Args::SetInt("Untouched", 1);
    ASSERT_TRUE(args->Load(&store));
    EXPECT_EQ(Args::GetInt("Untouched", 0), 1);
    EXPECT_EQ(Args::GetInt("FromStore", 0), 3);
    EXPECT_EQ(Args::GetInt("FromFile", 0), 4);
    EXPECT_EQ(Args::GetInt("FromLine", 0), 2);
    EXPECT_EQ(Args::GetInt("Default", 0), 5);
    EXPECT_EQ(Args::GetInt("Negative", 0), -2);
    EXPECT_EQ(Args::GetString("Level", Args::EmptyString), "stored");
    EXPECT_EQ(Args::GetString("Volume", Args::EmptyString), "/vol");
    // Options and plain words count alike, but the program's name does not.
    EXPECT_EQ(args->WordCount(), 4);
    EXPECT_TRUE(Args::HasSwitch(S("-noregion")));
    EXPECT_EQ(Args::Word(1), "docks");
    // The program asks which options were typed, to let them win over what it derives from the others.
    EXPECT_TRUE(Args::TypedOnCommandLine("FromLine"));
    EXPECT_TRUE(Args::TypedOnCommandLine("Default"));
    EXPECT_FALSE(Args::TypedOnCommandLine("FromFile"));
    EXPECT_FALSE(Args::TypedOnCommandLine("FromStore"));
    // An option set by the program after loading must not pass for a typed one.
    Args::SetInt("Later", 1);
    EXPECT_FALSE(Args::TypedOnCommandLine("Later"));
}

// A value that does not suit its option is reported with the source it came from, and the option keeps
// the value it had before that source.
TEST_F(PosixArgsTest, ValuesThatDoNotSuitTheirOptionAreReportedWithTheirSource)
{
    const std::string erg = home.Write("install/data/game.erg", "Level=\"erg\"\r\nHRes=abc\r\n");
    // 0xFFFFFFFB has the bits of -5, so the store and the command line offer the same value below
    // the range.
    store.SetDword("Software\\Wexmoor\\Ashgrave 2\\Config", "FrameLimit", 0xFFFFFFFB);
    store.SetText("Software\\Wexmoor\\Ashgrave 2\\Config", "HRes", S("wide"));
    // Without quotes "docks" is read as a number and refused; "12abc" is refused as a whole
    // instead of being cut to 12.
    arguments = {"ashgrave2", "-FrameLimit=-5", "-Level=docks", "-VRes=12abc"};
    vyk::PosixArgs* args = vyk::PosixArgs::Create(int(arguments.size()), arguments.data(), "Ashgrave 2");
    // The range has to be known before Load, since values are checked against it as they are read.
    args->SetIntRange("FrameLimit", 0, INT32_MAX);
    Args::SetInt("FrameLimit", 100);
    Args::SetInt("HRes", 640);
    Args::SetInt("VRes", 480);
    Args::SetString("Level", S("default"));
    LogCapture log;
    ASSERT_TRUE(args->Load(&store));
    // The closing quote is part of the text because the message puts the path in quotes.
    const std::string settings = "the settings file '" + home / "config/Ashgrave 2/settings.reg'";
    EXPECT_TRUE(log.Has({"'FrameLimit' in ", settings.c_str(), "-5 is out of the option's range 0 to"}));
    EXPECT_TRUE(log.Has({"'HRes' in ", settings.c_str(), "the option is a whole number; the text 'wide'"}));
    EXPECT_TRUE(log.Has({"'HRes' in line 2 of the option file '", erg.c_str(), "'abc' is not a whole number"}));
    EXPECT_TRUE(log.Has({"'FrameLimit' in the command line: -5 is out of the option's range"}));
    EXPECT_TRUE(log.Has({"'Level' in the command line: 'docks' is not a whole number"}));
    EXPECT_TRUE(log.Has({"'VRes' in the command line: '12abc' is not a whole number"}));
    // FrameLimit and HRes fail in two sources each, VRes and Level in one: six lines.
    EXPECT_EQ(log.lines.size(), 6u) << log.All();
    EXPECT_EQ(Args::GetInt("FrameLimit", -1), 100);
    EXPECT_EQ(Args::GetInt("HRes", -1), 640);
    EXPECT_EQ(Args::GetInt("VRes", -1), 480);
    // The file had already replaced "default" with "erg", so that is the value kept when the
    // command line's is refused.
    EXPECT_EQ(Args::GetString("Level", Args::EmptyString), "erg");
}

// A shell hands "-Level='"docks"'" over as -Level="docks": the word keeps its quotes, so that the value
// reads as a text the way an option-file line does. A word holding a line end would read as several
// lines, setting options nobody typed as such, and sets nothing.
TEST_F(PosixArgsTest, CommandLineOptionsAreReadAsOneOptionFileLineEach)
{
    // Inner quotes make the first two values texts. The third word holds a line end, so neither A
    // nor B is set and both reads give their fallback -1. The last begins with a quote, so
    // "quoted" is its word and " level" is skipped, which keeps the count at four.
    vyk::PosixArgs* args = Load({"-Level=\"docks\"", "-Name=\"a b\"", "-A=1\nB=2", "\"quoted\" level"});
    EXPECT_EQ(Args::GetString("Level", Args::EmptyString), "docks");
    EXPECT_EQ(Args::GetString("Name", Args::EmptyString), "a b");
    EXPECT_EQ(Args::GetInt("A", -1), -1);
    EXPECT_EQ(Args::GetInt("B", -1), -1);
    ASSERT_EQ(args->WordCount(), 4);
    EXPECT_EQ(Args::Word(0), "-Level=\"docks\"");
    EXPECT_EQ(Args::Word(3), "quoted"); // other words are split at quotes as before
}

TEST_F(PosixArgsTest, UnknownCommandLineOptionsAreReportedOnceWhenStartUpIsOver)
{
    // Covers the ways an option can be known or not: Asked and FrameLimit are read, Defaulted is
    // set, Ranged gets a range, and Typo has none of these. Typo is typed twice but reported once.
    // Asked is typed once with a value and once without, and the second form is reported.
    vyk::PosixArgs* args = Load({"-Asked=1", "-Defaulted=2", "-Typo=3", "-Typo=4", "-FrameLimit", "-Asked",
                                 "-noregion", "docks", "-Ranged=1", "-=5"});
    // A range alone makes the option known, though it is neither read nor set here.
    args->SetIntRange("Ranged", 0, 9);
    Args::SetInt("Defaulted", 0);
    Args::GetInt("Asked", 0);
    Args::GetInt("FrameLimit", 0);
    LogCapture log;
    args->ReportUnknownOptions();
    EXPECT_TRUE(log.Has({"option '-Typo' is not one this program reads"}));
    EXPECT_TRUE(log.Has({"option '-FrameLimit' has no value; write -FrameLimit=<value>"}));
    EXPECT_TRUE(log.Has({"option '-Asked' has no value"}));
    // "-noregion" has no value either, but nothing reads an option of that name, so it passes as a
    // switch. The plain word and the nameless "-=5" are passed over as well.
    EXPECT_EQ(log.lines.size(), 3u) << log.All();
}

// An option the option file names is one the program takes, though the game may read it only later (the
// front end reads "PlayMovie" as it starts its movies): typed on the command line it is not reported.
TEST_F(PosixArgsTest, CommandLineOptionsTheOptionFileNamesAreNotReportedAsUnread)
{
    home.Write("install/data/game.erg", "PlayMovie=1\nLogoMovie1=\"logo\"\n");
    // Both options are typed with other values than the file's, and nothing has read them when the
    // report is made.
    vyk::PosixArgs* args = Load({"-PlayMovie=0", "-LogoMovie1=\"other\"", "-Typo=1"});
    LogCapture log;
    args->ReportUnknownOptions();
    EXPECT_TRUE(log.Has({"option '-Typo' is not one this program reads"})) << log.All();
    EXPECT_EQ(log.lines.size(), 1u) << log.All();
    // Read after the report on purpose: reading it earlier would be enough to make the option
    // known. The typed 0 wins over the file's 1.
    EXPECT_EQ(Args::GetInt("PlayMovie", 1), 0);
}

TEST_F(PosixArgsTest, DefaultsSetBeforeLoadingStayUnlessASourceSetsThem)
{
    home.Write("install/data/game.erg", "HRes=800\n");
    std::vector<const char*> argv = {"ashgrave2"};
    // Create is called directly, because the defaults below must be in place before Load runs.
    vyk::PosixArgs::Create(1, argv.data(), "Ashgrave 2");
    Args::SetInt("HRes", 640);
    Args::SetInt("VRes", 480);
    vyk::PosixArgs::Instance()->Load(&store);
    // The file names HRes and replaces 640; VRes is in no source and keeps 480.
    EXPECT_EQ(Args::GetInt("HRes", 0), 800);
    EXPECT_EQ(Args::GetInt("VRes", 0), 480);
}

TEST_F(PosixArgsTest, LoadFillsItsOwnObjectAndLeavesTheInstalledStoreAlone)
{
    home.Write("install/data/game.erg", "FromFile=4\n");
    store.SetText("Software\\Wexmoor\\Ashgrave 2\\Config", "FromStore", S("stored"));
    vyk::MemoryOptionStore installed;
    // The old store is remembered, as this one is a local object that must not stay installed
    // after the test.
    vyk::OptionStore* previous = Args::SetStore(&installed);
    std::vector<const char*> argv = {"ashgrave2", "-FromLine=2"};
    // Built directly instead of through Create, so it does not become the store behind Args; its
    // values are read with its own Find methods.
    vyk::PosixArgs args(int(argv.size()), argv.data(), "Ashgrave 2");
    EXPECT_TRUE(args.Load(&store));
    EXPECT_EQ(&Args::Store(), &installed);
    // Had Load written through Args, the options would have landed here.
    EXPECT_EQ(installed.Count(), 0);
    int32_t number = 0;
    vyk::String text;
    EXPECT_TRUE(args.FindInt("FromLine", &number));
    EXPECT_EQ(number, 2);
    EXPECT_TRUE(args.FindString("FromStore", &text));
    EXPECT_EQ(text, "stored");
    EXPECT_TRUE(args.FindInt("FromFile", &number));
    EXPECT_EQ(number, 4);
    // Puts the old store back before the local one goes out of scope.
    Args::SetStore(previous);
}

TEST_F(PosixArgsTest, PathsAreTakenFromTheProgramKey)
{
    struct Case {
        const char* stored;
        const char* installPath;
        const char* moviePath;
    };
    // The install path loses its trailing slash, except when it is the root itself. The movie path
    // is taken as it stands if it ends in a slash and gets "/data" added if not: "/opt/game"
    // becomes "/opt/game/data". Empty paths stay empty.
    const Case cases[] = {
        {"/opt/game/", "/opt/game", "/opt/game/"},
        {"/opt/game", "/opt/game", "/opt/game/data"},
        {"/", "/", "/"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        store.SetText("Software\\Wexmoor\\Ashgrave 2", "InstallPath", S(c.stored));
        store.SetText("Software\\Wexmoor\\Ashgrave 2", "MoviePath", S(c.stored));
        // Each case needs a fresh Load, since the paths are taken from the store at that time.
        Load({});
        EXPECT_EQ(vyk::PosixArgs::InstallPath(), c.installPath) << c.stored;
        EXPECT_EQ(vyk::PosixArgs::MoviePath(), c.moviePath) << c.stored;
    }
}

// A path written as a number (or bytes) is no path: it is reported and the default stays.
TEST_F(PosixArgsTest, APathOfAnotherKindIsReportedAndIgnored)
{
    // Takes the place of the text that SetUp stored under the same name.
    store.SetDword("Software\\Wexmoor\\Ashgrave 2", "InstallPath", 5);
    store.SetDword("Software\\Wexmoor\\Ashgrave 2", "MoviePath", 7);
    LogCapture log;
    Load({});
    EXPECT_TRUE(log.Has({"'InstallPath' in the settings file", "is not a text in double quotes; it is ignored"}))
        << log.All();
    EXPECT_TRUE(log.Has({"'MoviePath' in the settings file", "is not a text in double quotes"}));
    EXPECT_EQ(vyk::PosixArgs::InstallPath(), "");
    EXPECT_EQ(vyk::PosixArgs::MoviePath(), "");
}

TEST_F(PosixArgsTest, SaveFolderIsMadeInTheUsersDataFolder)
{
    Load({});
    // The folder's name is returned with a slash at its end, and the folder exists once the call
    // has returned.
    EXPECT_EQ(vyk::PosixArgs::SaveFolder(), (home / "data/Ashgrave 2/").c_str());
    EXPECT_TRUE(ScratchFolder::Exists(home / "data/Ashgrave 2"));
}

TEST_F(PosixArgsTest, UnwritableSaveFolderIsReportedAndReplacedByTheTemporaryFolder)
{
    // A plain file stands where the data folder should be, so no folder can be made below it.
    home.Write("blocked", "a file, not a folder");
    // Has to be set before Load, so that the blocked place is the one tried first.
    home.SetEnv("XDG_DATA_HOME", (home / "blocked").c_str());
    LogCapture log;
    Load({});
    EXPECT_EQ(vyk::PosixArgs::SaveFolder(), (home / "tmp/Ashgrave 2/").c_str());
    // The message names both the folder that failed and the one used in its place.
    EXPECT_TRUE(log.Has({"cannot write to the save folder", (home / "blocked/Ashgrave 2").c_str(),
                         (home / "tmp/Ashgrave 2").c_str()}));
    EXPECT_TRUE(ScratchFolder::Exists(home / "tmp/Ashgrave 2"));
}

TEST_F(PosixArgsTest, OptionFileIsTheDataFileOfTheInstallPathWhateverItsCase)
{
    // On a file system that tells case apart, this is another name than "game.erg", so the file
    // has to be found by a comparison that ignores case.
    home.Write("install/data/Game.ERG", "FromFile=5\n");
    Load({});
    EXPECT_EQ(Args::GetInt("FromFile", 0), 5);
    // The data folder comes without a slash at its end, though the stored install path has one.
    EXPECT_EQ(vyk::DataFolder(), (home / "install/data").c_str());
}

// Started where there is no data, or on an option file that cannot be used, the program says what it
// looked for and goes on with the defaults.
TEST_F(PosixArgsTest, MissingOrUselessOptionFileIsReportedWithThePathLookedFor)
{
    const std::string folder = home / "install/data";
    const std::string file = folder + "/game.erg";
    // One way to leave the install folder, and the message Load must give for it.
    struct Case {
        std::function<void()> make;
        std::string message;
    };
    // The cases go from no folder at all, over a folder without the file and a folder in the
    // file's place, to files without an option line. The literal with \x7F is split in two because
    // a hex escape takes in all hex digits that follow, and the E would be one of them.
    const Case cases[] = {
        {[] {}, "there is no data folder '" + folder + "'; the game cannot start without it"},
        {[&] { home.MakeFolder("install/data"); }, "there is no option file '" + file + "'"},
        {[&] { home.Write("install/data/game.erg/inside", "a folder"); }, "cannot read the option file '" + file + "'"},
        {[&] { home.Write("install/data/game.erg", "\x7F" "ELF\x02\x01\n\x01"); },
         "the option file '" + file + "' sets no option"},
        {[&] { home.Write("install/data/game.erg", ""); }, "the option file '" + file + "' sets no option"},
    };
    for (const Case& c : cases) {
        // Each case starts without an install folder, so nothing made by the case before can hide
        // its message.
        std::filesystem::remove_all(home / "install");
        c.make();
        arguments = {"ashgrave2"};
        vyk::PosixArgs* args = vyk::PosixArgs::Create(1, arguments.data(), "Ashgrave 2");
        Args::SetInt("HRes", 640);
        LogCapture log;
        // Load succeeds even so: an option file it cannot use is reported but does not stop the
        // start.
        EXPECT_TRUE(args->Load(&store));
        EXPECT_TRUE(log.Has({"PosixArgs::Load: ", c.message.c_str()})) << log.All();
        EXPECT_EQ(log.lines.size(), 1u) << log.All();
        EXPECT_EQ(Args::GetInt("HRes", 0), 640);
        // False in the first case alone; the others make the folder, if only by writing something
        // below it.
        EXPECT_EQ(args->HasDataFolder(), std::filesystem::is_directory(folder));
        // The next pass creates the object anew, so this one has to go first.
        vyk::PosixArgs::Destroy();
    }
}

TEST_F(PosixArgsTest, DataFolderOfTheWorkingFolderIsNamedInFull)
{
    // With an empty install path the data folder is looked for in the working folder.
    store.SetText("Software\\Wexmoor\\Ashgrave 2", "InstallPath", S(""));
    // Must stay in scope while Load runs, as the relative path is resolved from here.
    WorkingDirectory inside(home.MakeFolder("elsewhere"));
    LogCapture log;
    Load({});
    // The message gives the full path, which tells the user where the program was really started.
    EXPECT_TRUE(log.Has({"there is no data folder '", (home / "elsewhere/data").c_str()})) << log.All();
}

TEST_F(PosixArgsTest, OnlyOptionsSetAfterLoadingAreSavedAndComeBack)
{
    home.Write("install/data/game.erg", "FromFile=4\n");
    vyk::PosixArgs* args = Load({"-FromLine=2"});
    // Options that came from the file or the command line do not count as set, so Save succeeds
    // without making a file.
    EXPECT_TRUE(args->Save(&store)); // nothing set yet: nothing to write
    EXPECT_FALSE(ScratchFolder::Exists(home / "config/Ashgrave 2/settings.reg"));

    // The backslash is part of the option's name and opens no key of its own: both values are
    // counted under Config below.
    Args::SetInt("Debug Engine\\Show FPS", 1);
    Args::SetString("LogFile", S("game.log"));
    ASSERT_TRUE(args->Save(&store));

    // Reads the file through a second store, so the check does not rely on what the first still
    // holds in memory.
    vyk::SettingsStore reread(store.Path());
    ASSERT_TRUE(reread.Load());
    const vyk::Array<vyk::SettingsStore::Value>* saved = reread.Values("Software\\Wexmoor\\Ashgrave 2\\Config");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->Count(), 2);
    // From here on the next Load sees just what was on the disk.
    store = std::move(reread);
    Load({});
    EXPECT_EQ(Args::GetInt("Debug Engine\\Show FPS", 0), 1);
    EXPECT_EQ(Args::GetString("LogFile", Args::EmptyString), "game.log");
    // The earlier run's typed option was not saved, and this command line does not have it, so the
    // fallback 0 comes back.
    EXPECT_EQ(Args::GetInt("FromLine", 0), 0);
}

TEST_F(PosixArgsTest, FailedOptionSaveIsReported)
{
    vyk::PosixArgs* args = Load({});
    // A file named "config" keeps the folder for the settings file from being made.
    home.Write("config", "a file where the config folder should be");
    // Something must be set first, because Save with nothing to write succeeds without touching
    // the disk.
    Args::SetInt("NoFPS", 1);
    LogCapture log;
    EXPECT_FALSE(args->Save(&store));
    EXPECT_TRUE(log.Has({"SettingsStore::Save: cannot write"}));
}

} // namespace
