#include "vykApp/system/PosixArgs.h"

#include "platform/store/SettingsStore.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestText.h"
#include "vykFile/fs/InstallPath.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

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
    EXPECT_EQ(Split("x\"skipped\"y"), (Words{"x", "y"}));
    EXPECT_EQ(Split("\"\"\"a\""), (Words{"a"}));
    EXPECT_EQ(Split(""), Words{});
    EXPECT_EQ(Split(nullptr), Words{});
}

// A home of its own for each test: config, data and runtime folders, a temporary folder and an install
// folder with its data/game.erg.
class PosixArgsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        home.UseAsHome();
        home.SetEnv("TMPDIR", (home / "tmp").c_str());
        store = vyk::SettingsStore(S(home / "config/Ashgrave 2/settings.reg"));
        store.SetText("Software\\Wexmoor\\Ashgrave 2", "InstallPath", S(home / "install/"));
    }
    void TearDown() override
    {
        vyk::PosixArgs::Destroy();
        vyk::SetInstallPath("");
    }

    vyk::PosixArgs* Load(std::vector<const char*> argv)
    {
        arguments = std::move(argv);
        arguments.insert(arguments.begin(), "ashgrave2");
        vyk::PosixArgs* args = vyk::PosixArgs::Create(int(arguments.size()), arguments.data(), "Ashgrave 2");
        EXPECT_TRUE(args->Load(&store));
        return args;
    }

    ScratchFolder home;
    vyk::SettingsStore store;
    std::vector<const char*> arguments;
};

TEST_F(PosixArgsTest, LaterSourcesOverwriteEarlierOnes)
{
    home.Write("install/data/game.erg", "FromFile=4\nVolume=\"/vol\"\n");
    store.SetDword("Software\\Wexmoor\\Ashgrave 2\\Config", "FromStore", 3);
    store.SetDword("Software\\Wexmoor\\Ashgrave 2\\Config", "FromFile", 3);
    store.SetText("Software\\Wexmoor\\Ashgrave 2\\Config", "Level", S("stored"));
    store.SetDword("Software\\Wexmoor\\Ashgrave 2\\Config", "Negative", 0xFFFFFFFE);
    vyk::PosixArgs* args = Load({"-FromLine=2", "-FromStore=2", "-FromFile=2", "docks", "-noregion"});
    EXPECT_EQ(Args::GetInt("FromLine", 0), 2);
    EXPECT_EQ(Args::GetInt("FromStore", 0), 3);
    EXPECT_EQ(Args::GetInt("FromFile", 0), 4);
    EXPECT_EQ(Args::GetInt("Negative", 0), -2);
    EXPECT_EQ(Args::GetString("Level", Args::EmptyString), "stored");
    EXPECT_EQ(Args::GetString("Volume", Args::EmptyString), "/vol");
    EXPECT_EQ(args->WordCount(), 5);
    EXPECT_TRUE(Args::HasSwitch(S("-noregion")));
    EXPECT_EQ(Args::Word(3), "docks");
}

TEST_F(PosixArgsTest, DefaultsSetBeforeLoadingStayUnlessASourceSetsThem)
{
    home.Write("install/data/game.erg", "HRes=800\n");
    std::vector<const char*> argv = {"ashgrave2"};
    vyk::PosixArgs::Create(1, argv.data(), "Ashgrave 2");
    Args::SetInt("HRes", 640);
    Args::SetInt("VRes", 480);
    vyk::PosixArgs::Instance()->Load(&store);
    EXPECT_EQ(Args::GetInt("HRes", 0), 800);
    EXPECT_EQ(Args::GetInt("VRes", 0), 480);
}

TEST_F(PosixArgsTest, LoadFillsItsOwnObjectAndLeavesTheInstalledStoreAlone)
{
    home.Write("install/data/game.erg", "FromFile=4\n");
    store.SetText("Software\\Wexmoor\\Ashgrave 2\\Config", "FromStore", S("stored"));
    vyk::MemoryOptionStore installed;
    vyk::OptionStore* previous = Args::SetStore(&installed);
    std::vector<const char*> argv = {"ashgrave2", "-FromLine=2"};
    vyk::PosixArgs args(int(argv.size()), argv.data(), "Ashgrave 2");
    EXPECT_TRUE(args.Load(&store));
    EXPECT_EQ(&Args::Store(), &installed);
    EXPECT_EQ(installed.Count(), 0);
    int32_t number = 0;
    vyk::String text;
    EXPECT_TRUE(args.FindInt("FromLine", &number));
    EXPECT_EQ(number, 2);
    EXPECT_TRUE(args.FindString("FromStore", &text));
    EXPECT_EQ(text, "stored");
    EXPECT_TRUE(args.FindInt("FromFile", &number));
    EXPECT_EQ(number, 4);
    Args::SetStore(previous);
}

TEST_F(PosixArgsTest, PathsAreTakenFromTheProgramKey)
{
    struct Case {
        const char* stored;
        const char* installPath;
        const char* moviePath;
    };
    const Case cases[] = {
        {"/opt/game/", "/opt/game", "/opt/game/"},
        {"/opt/game", "/opt/game", "/opt/game/data"},
        {"/", "/", "/"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        store.SetText("Software\\Wexmoor\\Ashgrave 2", "InstallPath", S(c.stored));
        store.SetText("Software\\Wexmoor\\Ashgrave 2", "MoviePath", S(c.stored));
        Load({});
        EXPECT_EQ(vyk::PosixArgs::InstallPath(), c.installPath) << c.stored;
        EXPECT_EQ(vyk::PosixArgs::MoviePath(), c.moviePath) << c.stored;
    }
}

TEST_F(PosixArgsTest, SaveFolderIsMadeInTheUsersDataFolder)
{
    Load({});
    EXPECT_EQ(vyk::PosixArgs::SaveFolder(), (home / "data/Ashgrave 2/").c_str());
    EXPECT_TRUE(ScratchFolder::Exists(home / "data/Ashgrave 2"));
}

TEST_F(PosixArgsTest, UnwritableSaveFolderIsReportedAndReplacedByTheTemporaryFolder)
{
    home.Write("blocked", "a file, not a folder");
    home.SetEnv("XDG_DATA_HOME", (home / "blocked").c_str());
    LogCapture log;
    Load({});
    EXPECT_EQ(vyk::PosixArgs::SaveFolder(), (home / "tmp/Ashgrave 2/").c_str());
    EXPECT_TRUE(log.Has({"cannot write to the save folder", (home / "blocked/Ashgrave 2").c_str(),
                         (home / "tmp/Ashgrave 2").c_str()}));
    EXPECT_TRUE(ScratchFolder::Exists(home / "tmp/Ashgrave 2"));
}

TEST_F(PosixArgsTest, OptionFileIsTheDataFileOfTheInstallPathWhateverItsCase)
{
    home.Write("install/data/Game.ERG", "FromFile=5\n");
    Load({});
    EXPECT_EQ(Args::GetInt("FromFile", 0), 5);
    EXPECT_EQ(vyk::DataFolder(), (home / "install/data").c_str());
}

TEST_F(PosixArgsTest, UnreadableOptionFileIsReportedAndMissingOneIsNot)
{
    {
        LogCapture log;
        Load({});
        EXPECT_TRUE(log.lines.empty()) << log.All();
    }
    home.Write("install/data/game.erg/inside", "a folder named like the file");
    LogCapture log;
    Load({});
    EXPECT_TRUE(log.Has({"PosixArgs::Load: cannot read the option file", (home / "install/data/game.erg").c_str()}));
}

TEST_F(PosixArgsTest, OnlyOptionsSetAfterLoadingAreSavedAndComeBack)
{
    home.Write("install/data/game.erg", "FromFile=4\n");
    vyk::PosixArgs* args = Load({"-FromLine=2"});
    EXPECT_TRUE(args->Save(&store)); // nothing set yet: nothing to write
    EXPECT_FALSE(ScratchFolder::Exists(home / "config/Ashgrave 2/settings.reg"));

    Args::SetInt("Debug Engine\\Show FPS", 1);
    Args::SetString("LogFile", S("game.log"));
    ASSERT_TRUE(args->Save(&store));

    vyk::SettingsStore reread(store.Path());
    ASSERT_TRUE(reread.Load());
    const vyk::Array<vyk::SettingsStore::Value>* saved = reread.Values("Software\\Wexmoor\\Ashgrave 2\\Config");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->Count(), 2);
    store = std::move(reread);
    Load({});
    EXPECT_EQ(Args::GetInt("Debug Engine\\Show FPS", 0), 1);
    EXPECT_EQ(Args::GetString("LogFile", Args::EmptyString), "game.log");
    EXPECT_EQ(Args::GetInt("FromLine", 0), 0);
}

TEST_F(PosixArgsTest, FailedOptionSaveIsReported)
{
    vyk::PosixArgs* args = Load({});
    home.Write("config", "a file where the config folder should be");
    Args::SetInt("NoFPS", 1);
    LogCapture log;
    EXPECT_FALSE(args->Save(&store));
    EXPECT_TRUE(log.Has({"SettingsStore::Save: cannot write"}));
}

} // namespace
