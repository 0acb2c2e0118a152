/*
 * Runs the start-up, frame loop and shutdown of the POSIX system against a scripted game in a
 * scratch home folder. After the fixture has written an option file and a settings file, a test
 * installs a RecordingGame as the game service, sets the command line if it needs one, and calls
 * Run(), whose result is the exit code. The game notes each call and what existed at that moment,
 * because the window, file system and options are gone by the time Run() returns. The system
 * object, the install path and the list of message handlers outlive a run, so tests undo what they
 * change there.
 */
#include "vykApp/frame/PosixSystem.h"

#include "platform/process/ProcessLock.h"
#include "platform/window/MainWindow.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScopedService.h"
#include "tests/support/ScratchFolder.h"
#include "vykApp/frame/GameBase.h"
#include "vykApp/frame/ProcessLayer.h"
#include "vykApp/system/PcSettings.h"
#include "vykApp/system/PosixArgs.h"
#include "vykFile/fs/FileSystem.h"
#include "vykFile/fs/FileSystemManager.h"
#include "vykFile/fs/InstallPath.h"
#include "vykSys/debug/ConsoleUI.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/debug/DebugManager.h"
#include "vykSys/debug/Options.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using Events = std::vector<std::string>;

// A game that writes down what the system asks of it, and what it saw at each step.
class RecordingGame : public vyk::GameBase {
public:
    // Decides how long a run lasts: with finishAfter at 3 it reports itself finished once the
    // third Update has run. It keeps a plain pointer to the game, which therefore has to outlive
    // the layer.
    class Layer : public vyk::ProcessLayer {
    public:
        explicit Layer(RecordingGame* game) : m_game(game) {}
        void Update(float) override
        {
            // Counted before the callback, so onFrame gets 1 in the first frame.
            ++m_game->frames;
            if (m_game->onFrame)
                m_game->onFrame(m_game->frames);
        }
        bool IsFinished() override { return m_game->frames >= m_game->finishAfter; }

    private:
        RecordingGame* m_game;
    };

    // Takes a snapshot of what stands ready when the game starts. The answer is initResult, so a
    // test can make the start fail after the snapshot has been taken.
    bool Init() override
    {
        events.push_back("init");
        windowAtInit = vyk::PosixSystem::Instance()->Window().Exists();
        if (const vyk::ConsoleUIStack* console = vyk::ConsoleUIStack::Instance()) {
            const vyk::ConsoleUIGroup* bar = console->Bottom();
            // The bar is checked before its id is read, so a missing console leaves the flag false
            // instead of crashing the test.
            consoleAtInit = bar && bar->Id() == vyk::ConsoleUIMenuBar::kId && !console->IsActive() &&
                            console->FindGroup(DebugFlags::kDebugMenuId) &&
                            console->FindGroup(vyk::DebugManager::kTablesEntryId) && vyk::DebugManager::Instance();
        }
        // SetConfigDefaults gives 1, the option file 2 and a command line with -FromFile=3 gives
        // 3; a 0 here would mean that none of them arrived.
        optionAtInit = Args::GetInt("FromFile", 0);
        screenWidthAtInit = PcSettings::Instance()->ScreenWidth;
        if (vyk::FileSystemManager::Instance() && vyk::FileSystem::Default()) {
            // Without a file system the field keeps its "<no file system>" text, which then shows
            // up in the failed comparison.
            volumeAtInit = vyk::FileSystem::Default()->Root().CText();
            vyk::Array<uint8_t> bytes;
            // Asked for in upper case while SetUp writes game.erg, so the read succeeds only if
            // data names are matched without regard to case.
            if (vyk::FileSystem::Default()->ReadFile(vyk::String::FromText("GAME.erg"), bytes))
                optionFileAtInit.assign(reinterpret_cast<const char*>(bytes.begin()), size_t(bytes.Count()));
        }
        return initResult;
    }
    // The game must still find the window and the file system here: they are released after its
    // shutdown, not before.
    void Shutdown() override
    {
        events.push_back("shutdown");
        windowAtShutdown = vyk::PosixSystem::Instance()->Window().Exists();
        filesAtShutdown = vyk::FileSystemManager::Instance() != nullptr;
    }
    vyk::String Name() override { return vyk::String::FromText("Ashgrave 2"); }
    vyk::String DataPath() override { return vyk::String(); }
    // Runs before the option file and the command line are applied, so both can override the 1. It
    // also runs before the single-instance check, which is why a run that ends early still records
    // "defaults".
    void SetConfigDefaults() override
    {
        events.push_back("defaults");
        Args::SetInt("FromFile", 1);
        Args::SetString("Volume", vyk::String::FromText("/volume"));
    }
    vyk::ProcessLayer* CreateMainLayer() override
    {
        events.push_back("layer");
        // A main layer reads options of its own as it starts (the game's debug flags).
        Args::GetInt("Layer Flags\\flag", 0);
        return new Layer(this);
    }

    Events events;
    bool initResult = true;
    int frames = 0;
    // Tests that end the loop in another way set this higher than the frame they stop at, so that
    // the frame count shows which of the two ended it.
    int finishAfter = 3;
    // Called from inside the running loop, the only place where a test can act between start-up
    // and shutdown. May stay empty.
    std::function<void(int)> onFrame;
    bool windowAtInit = false;
    // The debug console stood ready: inactive, its menu bar at the bottom, the "Debug" menu on it with the
    // debug manager's "Debug tables..." entry.
    bool consoleAtInit = false;
    bool windowAtShutdown = false;
    int32_t optionAtInit = 0;
    int32_t screenWidthAtInit = 0;
    // The default file system's root, and the option file read through it by its data name.
    std::string volumeAtInit = "<no file system>";
    std::string optionFileAtInit;
    bool filesAtShutdown = false;
};

// Gives each test an installed game, a saved settings file and a command line that holds the
// program name alone.
class PosixSystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Points the program at the scratch folder, so that Run() reads and saves its settings
        // there and not in a real home.
        home.UseAsHome();
        home.Write("install/data/game.erg", "FromFile=2\n");
        // InstallPath leads to the folder above data/game.erg. The dword is hexadecimal: 00000280
        // is 2 * 256 + 8 * 16 = 640, the width expected at Init.
        home.Write("config/Ashgrave 2/settings.reg",
                   "[Software\\Wexmoor\\Ashgrave 2]\n\"InstallPath\"=\"" + home / "install" + "\"\n"
                   "[SOFTWARE\\Wexmoor\\Ashgrave 2\\1.00.000]\n\"ScreenWidth\"=dword:00000280\n");
        SetArguments({});
    }
    // The install path is process-wide, so it is reset between tests.
    void TearDown() override { vyk::SetInstallPath(""); }

    // Keeps the array in a member, so the pointer handed to the system stays valid through Run()
    // whether or not the system copies it.
    void SetArguments(std::vector<const char*> argv)
    {
        arguments = std::move(argv);
        // argv[0] is the program name, so {"-setup"} becomes an argument count of 2.
        arguments.insert(arguments.begin(), "ashgrave2");
        vyk::PosixSystem::SetCommandLine(int(arguments.size()), arguments.data());
    }

    std::string Settings() const { return ScratchFolder::Read(home / "config/Ashgrave 2/settings.reg"); }

    // Finds out by taking the lock. The probe gives it up again as it is destroyed on return, so
    // asking does not leave the lock held.
    bool LockIsFree() const
    {
        vyk::ProcessLock probe;
        return probe.Take(vyk::ProcessLock::PathFor("ZR2MUTEX")) == vyk::ProcessLock::kTaken;
    }

    ScratchFolder home;
    std::vector<const char*> arguments;
};

// An option switched while playing must reach the settings file, while values that came from the
// game's defaults or the option file must not.
TEST_F(PosixSystemTest, StartUpAndShutdownRunInOrderAndSaveTheSettings)
{
    vyktest::ScopedService<vyk::GameBase, RecordingGame> game;
    game->onFrame = [&](int frame) {
        if (frame == 1) {
            // The lock is held for as long as the game plays, and a second ProcessLock in the same
            // process is refused as well.
            EXPECT_FALSE(LockIsFree());
            Args::SetInt("Debug Engine\\Show FPS", 1); // switched while playing
        }
    };
    EXPECT_EQ(vyk::PosixSystem::Instance()->Run(), 0);
    EXPECT_EQ(game->events, (Events{"defaults", "init", "layer", "shutdown"}));
    EXPECT_EQ(game->frames, 3);
    EXPECT_TRUE(game->windowAtInit);
    EXPECT_TRUE(game->consoleAtInit);
    // From here on: what Run() made is gone again, while the system object itself still answers.
    EXPECT_EQ(vyk::ConsoleUIStack::Instance(), nullptr);
    EXPECT_EQ(vyk::DebugManager::Instance(), nullptr);
    EXPECT_TRUE(game->windowAtShutdown);
    EXPECT_EQ(game->optionAtInit, 2); // the option file overrides the game's default
    EXPECT_EQ(game->screenWidthAtInit, 640);
    EXPECT_EQ(game->volumeAtInit, "/volume");
    EXPECT_EQ(game->optionFileAtInit, "FromFile=2\n"); // data names are taken below <install>/data
    EXPECT_TRUE(game->filesAtShutdown);
    EXPECT_EQ(vyk::FileSystemManager::Instance(), nullptr);
    EXPECT_EQ(vyk::FileSystem::Default(), nullptr);

    EXPECT_FALSE(vyk::PosixSystem::Instance()->Window().Exists());
    EXPECT_EQ(vyk::PosixArgs::Instance(), nullptr);
    EXPECT_TRUE(LockIsFree());
    const std::string settings = Settings();
    // The file holds the name with its backslash doubled, as Debug Engine\\Show FPS; the literal
    // doubles both once more.
    EXPECT_NE(settings.find("\"Debug Engine\\\\Show FPS\"=dword:00000001"), std::string::npos) << settings;
    EXPECT_NE(settings.find("\"ScreenWidth\"=dword:00000280"), std::string::npos) << settings;
    // SetUp does not write this entry, so finding it shows that the PC settings are saved as a
    // whole and not only copied from the old file.
    EXPECT_NE(settings.find("\"ProgramsWarnings\"=dword:00000001"), std::string::npos) << settings;
    EXPECT_EQ(settings.find("FromFile"), std::string::npos) << settings;
}

// The limit of 100 is not reached: the close request made in frame 2 ends the loop after that same
// frame.
TEST_F(PosixSystemTest, ClosingTheWindowEndsTheLoopThroughTheNormalShutdown)
{
    vyktest::ScopedService<vyk::GameBase, RecordingGame> game;
    game->finishAfter = 100;
    game->onFrame = [&](int frame) {
        if (frame == 2) {
            // Set in the frame that closes the window, so finding it in the file shows that this
            // way out saves the settings too.
            Args::SetInt("NoFPS", 1);
            vyk::PosixSystem::Instance()->WindowProc(vyk::kWindowClose, 0, 0);
        }
    };
    EXPECT_EQ(vyk::PosixSystem::Instance()->Run(), 0);
    EXPECT_EQ(game->frames, 2);
    EXPECT_EQ(game->events.back(), "shutdown");
    EXPECT_NE(Settings().find("\"NoFPS\"=dword:00000001"), std::string::npos);
}

// Consumes the close request and passes other messages on by answering 0. A consumed request does
// not reach the system's own handling, which would end the loop.
class CloseKeeper : public vyk::WindowMessageHandler {
public:
    int HandleMessage(uint32_t message, uint64_t, int64_t) override
    {
        return message == vyk::kWindowClose ? kConsumed : 0;
    }
};

TEST_F(PosixSystemTest, HookThatTakesTheCloseRequestKeepsTheGameRunning)
{
    vyktest::ScopedService<vyk::GameBase, RecordingGame> game;
    CloseKeeper keeper;
    vyk::PosixSystem::Instance()->AddMessageHandler(&keeper, 4);
    game->finishAfter = 5;
    // Asks to close in each frame, so the run reaches frame 5 only if each of these requests is
    // swallowed.
    game->onFrame = [&](int) { vyk::PosixSystem::Instance()->WindowProc(vyk::kWindowClose, 0, 0); };
    EXPECT_EQ(vyk::PosixSystem::Instance()->Run(), 0);
    EXPECT_EQ(game->frames, 5);
    EXPECT_FALSE(vyk::PosixSystem::Instance()->QuitRequested());
    // The handler is a local object and the system still holds its address after Run(), so it has
    // to be removed before the test returns.
    vyk::PosixSystem::Instance()->RemoveMessageHandler(&keeper);
}

TEST_F(PosixSystemTest, SetupOnlyIsTheWholeCommandLineInAnyCase)
{
    struct Case {
        std::vector<const char*> argv;
        bool setupOnly;
    };
    // Letter case is ignored, but a further word or a longer one such as -setupx makes it an
    // ordinary start.
    const Case cases[] = {
        {{"-setup"}, true}, {{"-SeTuP"}, true}, {{"-setup", "docks"}, false}, {{"-setupx"}, false}, {{}, false},
    };
    for (const Case& c : cases) {
        // Made afresh for each case, since events and frames add up over the life of one game.
        vyktest::ScopedService<vyk::GameBase, RecordingGame> game;
        SetArguments(c.argv);
        LogCapture log;
        EXPECT_EQ(vyk::PosixSystem::Instance()->Run(), 0);
        // "defaults" is recorded in both kinds of run, so a single event means that the run
        // stopped before Init.
        const bool ranGame = game->events.size() > 1;
        EXPECT_EQ(ranGame, !c.setupOnly) << vyk::PosixSystem::CommandLineText().CText();
        EXPECT_EQ(log.Has({"no setup dialog"}), c.setupOnly);
    }
}

TEST_F(PosixSystemTest, SecondInstanceEndsWithCodeZeroBeforeAnythingIsMade)
{
    vyk::ProcessLock first;
    // This lock plays the part of the first instance. It works only under the name that Run()
    // itself asks for.
    ASSERT_EQ(first.Take(vyk::ProcessLock::PathFor("ZR2MUTEX")), vyk::ProcessLock::kTaken);
    vyktest::ScopedService<vyk::GameBase, RecordingGame> game;
    LogCapture log;
    EXPECT_EQ(vyk::PosixSystem::Instance()->Run(), 0);
    EXPECT_TRUE(log.Has({"another instance of the game is running",
                         vyk::ProcessLock::PathFor("ZR2MUTEX").CText()})) << log.All();
    EXPECT_EQ(game->events, Events{"defaults"});
    EXPECT_EQ(vyk::PosixArgs::Instance(), nullptr);
    EXPECT_EQ(vyk::FileSystemManager::Instance(), nullptr);
    EXPECT_EQ(Settings().find("ProgramsWarnings"), std::string::npos); // nothing written
}

// The options and the PC settings go to the file in one write, so a failed write is reported once.
TEST_F(PosixSystemTest, FailedSettingsSaveAtShutdownIsReportedOnce)
{
    vyktest::ScopedService<vyk::GameBase, RecordingGame> game;
    game->onFrame = [&](int frame) {
        // Acts in frame 1, when start-up has already read the settings file and only the save at
        // shutdown is still to come.
        if (frame != 1)
            return;
        Args::SetInt("NoFPS", 1);
        std::filesystem::remove(home / "config/Ashgrave 2/settings.reg");
        // A folder with something in it now stands where the file was, so the name can neither be
        // opened for writing nor be replaced by renaming a file onto it.
        home.MakeFolder("config/Ashgrave 2/settings.reg/in the way");
    };
    LogCapture log;
    EXPECT_EQ(vyk::PosixSystem::Instance()->Run(), 0);
    int failures = 0;
    for (const std::string& line : log.lines)
        failures += line.find("SettingsStore::Save") != std::string::npos;
    EXPECT_EQ(failures, 1) << log.All();
}

// Once the game has started and its main layer has read its options, it is known what the program
// reads: a command-line option that nothing read is reported then, and a known option typed without a
// value as well.
TEST_F(PosixSystemTest, CommandLineOptionsNothingReadsAreReportedAfterTheGameStarts)
{
    // FromFile is read in Init and the layer flag in CreateMainLayer, so neither is reported, and
    // -noregion is accepted without a value. That leaves -Typo and -FrameLimit, hence exactly two
    // lines.
    SetArguments({"-FromFile=3", "-Typo=1", "-FrameLimit", "-noregion", "-Layer Flags\\flag=1"});
    vyktest::ScopedService<vyk::GameBase, RecordingGame> game;
    LogCapture log;
    EXPECT_EQ(vyk::PosixSystem::Instance()->Run(), 0);
    EXPECT_EQ(game->optionAtInit, 3);
    EXPECT_TRUE(log.Has({"'-Typo' is not one this program reads"})) << log.All();
    EXPECT_TRUE(log.Has({"'-FrameLimit' has no value"})) << log.All();
    EXPECT_EQ(log.lines.size(), 2u) << log.All();
}

// Started where there is no data folder, the game says so once and does not start: nothing would load.
TEST_F(PosixSystemTest, WithoutADataFolderTheGameSaysSoOnceAndDoesNotStart)
{
    std::filesystem::remove_all(home / "install");
    vyktest::ScopedService<vyk::GameBase, RecordingGame> game;
    LogCapture log;
    EXPECT_EQ(vyk::PosixSystem::Instance()->Run(), 1);
    EXPECT_EQ(game->events, (Events{"defaults"}));
    // The two pieces stand on either side of the folder's path, which depends on the scratch
    // folder.
    EXPECT_TRUE(log.Has({"there is no data folder '", "'; the game cannot start without it"})) << log.All();
    EXPECT_EQ(log.lines.size(), 1u) << log.All();
    // The failed start leaves no lock behind, so the game can be started again at once.
    EXPECT_TRUE(LockIsFree());
}

// "-setup" shows the dialog only as the whole command line; among other words the game starts, and
// says why no dialog came.
TEST_F(PosixSystemTest, SetupAmongOtherWordsStartsTheGameAndSaysSo)
{
    SetArguments({"-SETUP", "-FromFile=3"});
    vyktest::ScopedService<vyk::GameBase, RecordingGame> game;
    LogCapture log;
    EXPECT_EQ(vyk::PosixSystem::Instance()->Run(), 0);
    EXPECT_EQ(game->events.back(), "shutdown");
    EXPECT_TRUE(log.Has({"'-SETUP' shows the setup dialog only when it is the whole command line"})) << log.All();
    // -SETUP gets this one line and is not reported a second time as an option that nothing reads.
    EXPECT_EQ(log.lines.size(), 1u) << log.All();
}

TEST_F(PosixSystemTest, FailedGameStartExitsNonZeroAndReleasesWhatWasMade)
{
    vyktest::ScopedService<vyk::GameBase, RecordingGame> game;
    game->initResult = false;
    LogCapture log;
    EXPECT_EQ(vyk::PosixSystem::Instance()->Run(), 1);
    // There is no "shutdown": a game whose Init failed is not asked to shut down, and the system
    // releases what it made by itself.
    EXPECT_EQ(game->events, (Events{"defaults", "init"}));
    EXPECT_TRUE(log.Has({"PosixSystem::Run: the game could not start"}));
    // The file system existed at Init, so the null below means that it was released and not that
    // it was never made.
    EXPECT_EQ(game->volumeAtInit, "/volume");
    EXPECT_EQ(vyk::FileSystemManager::Instance(), nullptr);
    EXPECT_FALSE(vyk::PosixSystem::Instance()->Window().Exists());
    EXPECT_EQ(vyk::PosixArgs::Instance(), nullptr);
    EXPECT_TRUE(LockIsFree());
}

// Adds its name to a list shared with other hooks, so the list shows the order in which they saw a
// message. With consume set, the message stops at this hook.
class OrderHook : public vyk::WindowMessageHandler {
public:
    OrderHook(std::string name, std::vector<std::string>* seen, bool consume)
        : m_name(std::move(name)), m_seen(seen), m_consume(consume)
    {
    }
    int HandleMessage(uint32_t, uint64_t, int64_t) override
    {
        m_seen->push_back(m_name);
        return m_consume ? kConsumed : 0;
    }

private:
    std::string m_name;
    std::vector<std::string>* m_seen;
    bool m_consume;
};

// Sends messages straight to WindowProc, without a run. Higher priorities see a message first, and
// equal ones in the order they were added.
TEST_F(PosixSystemTest, HooksSeeMessagesByPriorityThenByAge)
{
    vyktest::ScopedService<vyk::GameBase, RecordingGame> game;
    vyk::PosixSystem& system = *vyk::PosixSystem::Instance();
    std::vector<std::string> seen;
    OrderHook device("device", &seen, false), frontEnd("front end", &seen, false), later("later", &seen, false);
    system.AddMessageHandler(&device, 2);
    system.AddMessageHandler(&frontEnd, 4);
    system.AddMessageHandler(&later, 4);
    system.WindowProc(vyk::kWindowKeyDown, 30, 0);
    // The two hooks at 4 come before device at 2, although device was added first.
    EXPECT_EQ(seen, (std::vector<std::string>{"front end", "later", "device"}));

    OrderHook taker("taker", &seen, true);
    // Priority 3 puts taker between the two hooks at 4 and device. As it consumes the press,
    // device does not see it.
    system.AddMessageHandler(&taker, 3);
    seen.clear();
    // Cleared first, so that the 1 below can only come from this press.
    system.SetMouseClickFlag(0);
    system.WindowProc(vyk::kWindowLeftButtonDown, 5, 6);
    EXPECT_EQ(seen, (std::vector<std::string>{"front end", "later", "taker"}));
    EXPECT_EQ(system.MouseClickFlag(), 1); // set before any hook sees the press

    system.RemoveMessageHandler(&frontEnd);
    system.RemoveMessageHandler(&frontEnd); // not there any more: nothing happens
    system.RemoveMessageHandler(&taker);
    seen.clear();
    system.WindowProc(vyk::kWindowKeyUp, 30, 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"later", "device"}));
    // The remaining hooks are locals too, so none may stay registered when the test ends.
    system.RemoveMessageHandler(&later);
    system.RemoveMessageHandler(&device);
}

// fegetexcept() returns the floating-point exceptions that raise a signal. With 0, a division by
// zero gives an infinity or a NaN instead of ending the program. It is asked before and after,
// since Run() could change the mode.
TEST_F(PosixSystemTest, NoFloatingPointTrapIsUnmasked)
{
    vyktest::ScopedService<vyk::GameBase, RecordingGame> game;
    EXPECT_EQ(fegetexcept(), 0);
    EXPECT_EQ(vyk::PosixSystem::Instance()->Run(), 0);
    EXPECT_EQ(fegetexcept(), 0);
}

} // namespace
