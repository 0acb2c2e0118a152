#include "game/core/GameSpecific.h"

#include "game/ai/combat/MobMgr.h"
#include "game/ui/GameUI.h"
#include "game/ui/savegames/StartGameMenu.h"
#include "tests/support/CommandLineOptions.h"
#include "tests/support/DebugFlagScope.h"
#include "tests/support/HudButtons.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingMoviePlayer.h"
#include "tests/support/RecordingRenderDevice.h"
#include "tests/support/ScratchSaveUnit.h"
#include "tests/support/ScopedService.h"
#include "tests/support/SymbolScope.h"
#include "vykApp/system/PcSettings.h"
#include "vykFile/fs/FileSystemManager.h"
#include "vykSys/debug/CommonDebugFlags.h"
#include "vykSys/debug/Options.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using Names = std::vector<std::string>;

constexpr int32_t U = HudButtons::kUp;
constexpr int32_t D = HudButtons::kDown;
constexpr int32_t C = HudButtons::kChoose;

// The hook with what it loads recorded.
class FrontEndHook : public GameSpecific {
public:
    void RegionLoaded(const vyk::String& name) override { loaded.push_back(name.CText()); }
    void LoadSavedGame() override { ++savedGameLoads; }
    Names loaded;
    int32_t savedGameLoads = 0;
};

// The front end as the game runs it: a game UI, the level option, the player's settings, a movie player
// that records what it is asked to play, and the menu's HUD buttons tapped by the test; each frame is one
// UpdateFrontEnd.
class FrontEndTest : public ::testing::Test {
protected:
    FrontEndTest()
    {
        options.SetString("Level", vyk::String::FromText("testcrypt"));
        settings->SetDefaults();
        ui.Init(Component::InitArgs());
        RecordingMoviePlayer::log = {};
        GameSpecific::SetMoviePlayerMaker(&RecordingMoviePlayer::Make);
    }
    ~FrontEndTest() override
    {
        hook.SetFrontEndState(GameSpecific::State_None);
        GameSpecific::SetMoviePlayerMaker(nullptr);
    }

    void Frame(float seconds = 0.016f)
    {
        buttons.Frame();
        hook.UpdateFrontEnd(seconds);
    }
    // Each tap is a frame pressed and a frame released.
    void Tap(const std::vector<int32_t>& taps)
    {
        for (int32_t channel : taps) {
            buttons.Press(channel);
            Frame();
            buttons.Release(channel);
            Frame();
        }
    }
    void SetOptions(const std::vector<std::pair<const char*, const char*>>& values)
    {
        for (const auto& [name, value] : values)
            options.SetString(name, vyk::String::FromText(value));
    }
    static const Names& Played() { return RecordingMoviePlayer::log.played; }

    SymbolScope symbols;
    LogCapture log; // the pages find no texts, sounds or cursor here
    ScopedCommandLineOptions options;
    vyktest::ScopedService<PcSettings> settings;
    HudButtons buttons;
    GameUI ui;
    FrontEndHook hook;
};

// Start game opens the start menu, which finds no save unit here and offers a new game; the choice of
// blocking starts it, in the frame of the choice and after the pages' update, which it deletes.
TEST_F(FrontEndTest, ANewGameFromTheStartMenuSetsTheBlockingChoiceAndLoadsTheLevelIntoTheHud)
{
    const struct {
        const char* name;
        std::vector<int32_t> taps;
        int32_t blockingMode;
    } cases[] = {
        {"automatic", {C, C}, 0},
        {"manual", {C, D, C}, 1},
    };
    for (const auto& c : cases) {
        settings->BlockingMode = 1 - c.blockingMode;
        hook.loaded.clear();
        hook.SetFrontEndState(GameSpecific::State_MainMenu);
        ASSERT_NE(hook.FrontEndMenu(), nullptr) << c.name;
        EXPECT_EQ(ui.Mode(), GameUI::kModeNone) << c.name;
        Frame();
        Tap({C});
        EXPECT_TRUE(StartGameMenuOpen) << c.name;
        // The start menu reads the card for half a second first.
        for (int frame = 0; frame < 32; ++frame)
            Frame();
        Tap({c.taps.begin(), c.taps.end() - 1});
        EXPECT_EQ(hook.FrontEndState(), GameSpecific::State_MainMenu) << "the new-game item alone: " << c.name;
        buttons.Press(c.taps.back());
        Frame();
        EXPECT_EQ(hook.FrontEndState(), GameSpecific::State_IntroMovies) << c.name;
        EXPECT_EQ(hook.FrontEndMenu(), nullptr) << "the pages went with the menu state: " << c.name;
        EXPECT_FALSE(StartGameMenuOpen) << c.name;
        EXPECT_EQ(settings->BlockingMode, c.blockingMode) << c.name;
        EXPECT_TRUE(hook.loaded.empty()) << "the level loads in the next frame: " << c.name;
        buttons.Release(c.taps.back());
        Frame();
        EXPECT_EQ(hook.loaded, Names{"testcrypt"}) << c.name;
        EXPECT_EQ(hook.FrontEndState(), GameSpecific::State_InGame) << c.name;
        EXPECT_EQ(ui.Mode(), GameUI::kModeHUD) << c.name;
        Frame();
        EXPECT_EQ(hook.loaded.size(), 1u) << "loaded once: " << c.name;
    }
    EXPECT_FALSE(hook.IsQuitRequested());
}

TEST_F(FrontEndTest, QuitAsksTheGameToEndAfterThePagesAreShutDown)
{
    hook.SetFrontEndState(GameSpecific::State_MainMenu);
    Frame();
    Tap({U, C});
    EXPECT_FALSE(hook.IsQuitRequested()) << "not before the player says yes";
    Tap({C});
    EXPECT_TRUE(hook.IsQuitRequested());
    EXPECT_EQ(hook.FrontEndMenu(), nullptr);
    EXPECT_EQ(hook.FrontEndState(), GameSpecific::State_MainMenu) << "the game ends through its shutdown";
    Frame();
    EXPECT_TRUE(hook.loaded.empty());
}

// Frames of 0.0004 s are 0 whole milliseconds each; the hook carries the fractions, so a held button
// still repeats after the menu's delay: down held for 0.65 s runs from the first item to the last, quit.
TEST_F(FrontEndTest, FramesShorterThanAMillisecondStillAddUpForThePages)
{
    constexpr float kFastFrame = 0.0004f;
    hook.SetFrontEndState(GameSpecific::State_MainMenu);
    Frame();
    buttons.Press(D);
    for (int32_t frame = 0; frame * kFastFrame < 0.65f; ++frame) {
        Frame(kFastFrame);
        buttons.source.digital[D] = vyk::DigitalDown;
    }
    buttons.Release(D);
    Frame();
    Tap({C, C});
    EXPECT_TRUE(hook.IsQuitRequested()) << "the held button repeated to quit";
}

// Every movie state plays its movies in one frame and moves on: lists stop at their first empty option
// and hold nine at most, the intro list stops at a movie that did not end and goes on to the level, and
// an empty single option plays nothing.
TEST_F(FrontEndTest, EachMovieStatePlaysItsMoviesAndMovesOn)
{
    struct Case {
        const char* name;
        int32_t state;
        std::vector<std::pair<const char*, const char*>> options;
        std::map<std::string, int32_t> results;
        Names played;
        int32_t next;
    } cases[] = {
        {"logos stop at the first empty option",
         GameSpecific::State_LogoMovies,
         {{"LogoMovie1", "a"}, {"LogoMovie2", ""}, {"LogoMovie3", "c"}},
         {},
         {"a"},
         GameSpecific::State_MainMenu},
        {"nine logos at most",
         GameSpecific::State_LogoMovies,
         {{"LogoMovie1", "1"}, {"LogoMovie2", "2"}, {"LogoMovie3", "3"}, {"LogoMovie4", "4"}, {"LogoMovie5", "5"},
          {"LogoMovie6", "6"}, {"LogoMovie7", "7"}, {"LogoMovie8", "8"}, {"LogoMovie9", "9"}, {"LogoMovie10", "10"}},
         {},
         {"1", "2", "3", "4", "5", "6", "7", "8", "9"},
         GameSpecific::State_MainMenu},
        {"a logo that cannot play does not stop the list",
         GameSpecific::State_LogoMovies,
         {{"LogoMovie1", "a"}, {"LogoMovie2", "b"}},
         {{"a", vyk::MoviePlayback::kFailed}},
         {"a", "b"},
         GameSpecific::State_MainMenu},
        {"the title screen", GameSpecific::State_TitleScreen, {{"TitleScreenMovie", "t"}}, {}, {"t"},
         GameSpecific::State_MainMenu},
        {"the first trailer", GameSpecific::State_DW2TrailerMovie, {{"DW2TrailerMovie", "dw"}}, {}, {"dw"},
         GameSpecific::State_MainMenu},
        {"the trailer", GameSpecific::State_TrailerMovie, {{"TrailerMovie", "tr"}}, {}, {"tr"},
         GameSpecific::State_MainMenu},
        {"the teaser", GameSpecific::State_TeaserMovie, {{"TeaserMovie", "te"}}, {}, {"te"},
         GameSpecific::State_MainMenu},
        {"the credits", GameSpecific::State_CreditsMovie, {{"CreditsMovie", "cr"}}, {}, {"cr"},
         GameSpecific::State_MainMenu},
        {"no credits", GameSpecific::State_CreditsMovie, {{"CreditsMovie", ""}}, {}, {}, GameSpecific::State_MainMenu},
        {"the outro",
         GameSpecific::State_OutroMovies,
         {{"OutroMovie1", "o1"}, {"OutroMovie2", "o2"}},
         {{"o1", vyk::MoviePlayback::kStopped}},
         {"o1", "o2"},
         GameSpecific::State_TitleScreen},
        {"the intro stops at a skipped movie",
         GameSpecific::State_IntroMovies,
         {{"IntroMovie1", "i1"}, {"IntroMovie2", "i2"}, {"IntroMovie3", "i3"}},
         {{"i2", vyk::MoviePlayback::kStopped}},
         {"i1", "i2"},
         GameSpecific::State_InGame},
    };
    options.SetInt("PlayMovie", 1);
    for (const Case& c : cases) {
        RecordingMoviePlayer::log.played.clear();
        RecordingMoviePlayer::log.results = c.results;
        hook.loaded.clear();
        SetOptions(c.options);
        hook.SetFrontEndState(c.state);
        ASSERT_NE(vyk::MoviePlayer::Instance(), nullptr) << c.name;
        EXPECT_EQ(ui.Mode(), GameUI::kModeNone) << c.name;
        Frame();
        EXPECT_EQ(Played(), c.played) << c.name;
        EXPECT_EQ(hook.FrontEndState(), c.next) << c.name;
        EXPECT_EQ(hook.loaded, c.next == GameSpecific::State_InGame ? Names{"testcrypt"} : Names{}) << c.name;
        EXPECT_EQ(vyk::MoviePlayer::Instance() != nullptr, c.next == GameSpecific::State_TitleScreen)
            << "the player went with the state, a new one came with the title screen: " << c.name;
        for (const auto& option : c.options)
            options.SetString(option.first, vyk::String());
    }
}

// With "PlayMovie" 0 no movie plays, but every state still moves on: the logos lead to the menu in two
// frames, with one movie player made and ended on the way.
TEST_F(FrontEndTest, WithoutPlayMovieTheLogosLeadToTheMenuInTwoFrames)
{
    SetOptions({{"LogoMovie1", "a"}});
    hook.SetFrontEndState(GameSpecific::State_LogoMovies);
    Frame();
    EXPECT_EQ(hook.FrontEndState(), GameSpecific::State_MainMenu);
    ASSERT_NE(hook.FrontEndMenu(), nullptr);
    Frame();
    Tap({U, C, C});
    EXPECT_TRUE(hook.IsQuitRequested()) << "the menu runs";
    EXPECT_TRUE(Played().empty());
    EXPECT_EQ(RecordingMoviePlayer::log.made, 1);
    EXPECT_EQ(vyk::MoviePlayer::Instance(), nullptr);
}

// After its movies a state consumes the game's input: a button held through them reads up until it is
// let go, so the next state does not take it as a new press. Without movies the input is left alone.
TEST_F(FrontEndTest, AButtonHeldThroughTheMoviesIsNoNewPressAfterThem)
{
    constexpr int32_t L = HudButtons::kLeft;
    for (const int32_t playMovie : {0, 1}) {
        options.SetInt("PlayMovie", playMovie);
        hook.SetFrontEndState(GameSpecific::State_TrailerMovie);
        buttons.Press(L);
        Frame();
        EXPECT_EQ(Input::Instance()->Digital(L) != vyk::DigitalUp, playMovie == 0) << playMovie;
        Frame();
        EXPECT_EQ(Input::Instance()->Digital(L) != vyk::DigitalUp, playMovie == 0) << "still held: " << playMovie;
        buttons.Release(L);
        Frame();
        buttons.Press(L);
        Frame();
        EXPECT_NE(Input::Instance()->Digital(L) & vyk::DigitalPressed, 0) << "pressed again: " << playMovie;
        buttons.Release(L);
        Frame();
    }
}

// Each visit of the demo state plays the next demo movie and goes on to the title screen; the index wraps
// at the list's end.
TEST_F(FrontEndTest, DemoVisitsPlayTheDemoMoviesInTurn)
{
    options.SetInt("PlayMovie", 1);
    SetOptions({{"DemoMovie1", "d1"}, {"DemoMovie2", "d2"}, {"DemoMovie3", "d3"}});
    for (int32_t visit = 0; visit < 4; ++visit) {
        hook.SetFrontEndState(GameSpecific::State_DemoMovies);
        Frame();
        EXPECT_EQ(hook.FrontEndState(), GameSpecific::State_TitleScreen) << visit;
    }
    EXPECT_EQ(Played(), (Names{"d1", "d2", "d3", "d1"}));
    EXPECT_EQ(hook.DemoIndex(), 1);
}

// The menu's answers, each in the frame of the choice: the extras' movies, and a saved game to load.
TEST_F(FrontEndTest, TheExtrasChoicesEnterTheirMovieStates)
{
    const struct {
        const char* name;
        std::vector<int32_t> taps;
        int32_t state;
    } cases[] = {
        {"the logos", {D, D, C, C}, GameSpecific::State_LogoMovies},
        {"the credits", {D, D, C, D, C}, GameSpecific::State_CreditsMovie},
        {"the trailer", {D, D, C, D, D, C}, GameSpecific::State_DW2TrailerMovie},
    };
    for (const auto& c : cases) {
        hook.SetFrontEndState(GameSpecific::State_MainMenu);
        Frame();
        Tap({c.taps.begin(), c.taps.end() - 1});
        buttons.Press(c.taps.back());
        Frame();
        EXPECT_EQ(hook.FrontEndState(), c.state) << c.name;
        EXPECT_NE(vyk::MoviePlayer::Instance(), nullptr) << c.name;
        buttons.Release(c.taps.back());
        Frame();
        EXPECT_EQ(hook.FrontEndState(), GameSpecific::State_MainMenu) << c.name;
    }
    EXPECT_EQ(hook.savedGameLoads, 0);
}

// Thirty seconds on the menu without input show a demo movie; a press starts the wait again.
TEST_F(FrontEndTest, TheMenuLeftAloneForThirtySecondsShowsADemo)
{
    const struct {
        const char* name;
        int32_t pressAtSecond;
        int32_t demoAtSecond;
    } cases[] = {
        {"left alone", -1, 30},
        {"a press at 20 s", 20, 50},
    };
    for (const auto& c : cases) {
        hook.SetFrontEndState(GameSpecific::State_MainMenu);
        int32_t second = 1;
        for (; second <= 60 && hook.FrontEndState() == GameSpecific::State_MainMenu; ++second) {
            if (second == c.pressAtSecond)
                buttons.Press(U);
            else if (second == c.pressAtSecond + 1)
                buttons.Release(U);
            Frame(1.0f);
        }
        EXPECT_EQ(second - 1, c.demoAtSecond) << c.name;
        EXPECT_EQ(hook.FrontEndState(), GameSpecific::State_DemoMovies) << c.name;
    }
}

// The card check of state 1: started on entry with the level marked started and the UI's mode kept,
// updated each frame until it is done, then the logos. Leaving it closes it, shows one empty frame and
// updates it once with no time before it goes.
class FakeCardCheck : public GameSpecific::CardCheck {
public:
    static inline Names* log = nullptr;
    static inline int32_t activeFrames = 0;

    static GameSpecific::CardCheck* Make(vyk::StringTable*) { return new FakeCardCheck; }
    ~FakeCardCheck() override { log->push_back("deleted"); }
    void Start() override { log->push_back("start"); }
    void Update(float seconds) override
    {
        log->push_back("update " + std::to_string(seconds));
        --activeFrames;
    }
    void Close() override { log->push_back("close"); }
    bool IsActive() const override { return activeFrames > 0; }
};

class FrameLog : public vyk::RecordingRenderDevice {
public:
    explicit FrameLog(Names& log) : m_log(log) { SetInstance(this); }
    void BeginFrame() override { m_log.push_back("begin frame"); }
    void EndFrame() override { m_log.push_back("end frame"); }

private:
    Names& m_log;
};

TEST_F(FrontEndTest, TheCardCheckRunsUntilDoneThenTheLogosFollow)
{
    Names calls;
    FakeCardCheck::log = &calls;
    FakeCardCheck::activeFrames = 2;
    FrameLog device(calls);
    GameSpecific::SetCardCheckMaker(&FakeCardCheck::Make);
    ui.SetMode(GameUI::kModeHUD);
    hook.SetFrontEndState(GameSpecific::State_CheckCard);
    EXPECT_TRUE(hook.LevelStarted());
    EXPECT_EQ(ui.Mode(), GameUI::kModeHUD) << "the check keeps the mode";
    Frame(0.5f);
    EXPECT_EQ(hook.FrontEndState(), GameSpecific::State_CheckCard);
    Frame(0.25f);
    EXPECT_EQ(hook.FrontEndState(), GameSpecific::State_LogoMovies);
    EXPECT_EQ(calls, (Names{"start", "update 0.500000", "update 0.250000", "close", "begin frame", "end frame",
                            "update 0.000000", "deleted"}));

    // Without a card check there is nothing to wait for.
    GameSpecific::SetCardCheckMaker(nullptr);
    hook.SetFrontEndState(GameSpecific::State_CheckCard);
    Frame();
    EXPECT_EQ(hook.FrontEndState(), GameSpecific::State_LogoMovies);
}

// The game's own card check is the check-card dialog: over a save unit with room it reads the unit for
// half a second, then the logos follow.
TEST_F(FrontEndTest, TheGamesCardCheckReadsTheSaveUnitForHalfASecondThenTheLogosFollow)
{
    ScratchSaveUnit saves;
    GameSpecific::SetCardCheckMaker(&GameSpecific::MakeCheckMemoryCardDialog);
    hook.SetFrontEndState(GameSpecific::State_CheckCard);
    int32_t frames = 0;
    for (; hook.FrontEndState() == GameSpecific::State_CheckCard && frames < 120; ++frames)
        Frame(1.0f / 60.0f);
    EXPECT_EQ(hook.FrontEndState(), GameSpecific::State_LogoMovies);
    EXPECT_GE(frames, 30);
    EXPECT_LE(frames, 32);
}

// The tail runs every frame in every state, in its order: the runnables, the captions, the attacker
// groups' clock, the file-system manager's poll, the card event of the dark-gift button (with the debug
// menus on only), the twelve line feeds of debug text.
class TailLog : public vyk::RecordingRenderDevice, public vyk::Runnable, public GameSpecificListener {
public:
    static inline Names* log = nullptr;

    TailLog() { SetInstance(this); }
    void Run(uintptr_t) override { log->push_back("run"); }
    void MemoryCardChanged(int32_t unit) override { log->push_back("card " + std::to_string(unit)); }
    static void Captions(float seconds) { log->push_back("captions " + std::to_string(seconds)); }

protected:
    void DrawNextLine(const char* text) override { log->push_back(text == std::string(12, '\n') ? "feeds" : text); }
};

class PolledFiles : public vyk::FileSystemManager {
public:
    int32_t Poll() override
    {
        TailLog::log->push_back("poll");
        return 0;
    }
};

TEST_F(FrontEndTest, TheTailRunsInItsOrderEveryFrame)
{
    constexpr int32_t kDarkGiftButton = HudButtons::kFirstChannel;
    Names calls;
    TailLog::log = &calls;
    TailLog tail;
    vyktest::ScopedService<vyk::FileSystemManager, PolledFiles> files;
    hook.Add(&tail);
    hook.AddListener(&tail);
    GameSpecific::SetCaptionStep(&TailLog::Captions);
    vyktest::DebugFlagScope debugFlags;
    MobMgr::CreateRegistry();
    const struct {
        const char* name;
        int32_t state;
        bool debugMenus;
        bool pressed;
        Names calls;
    } cases[] = {
        {"in game, debug menus, button", GameSpecific::State_InGame, true, true,
         {"run", "captions 0.250000", "poll", "card 0", "feeds"}},
        {"in game, no debug menus", GameSpecific::State_InGame, false, true,
         {"run", "captions 0.250000", "poll", "feeds"}},
        {"menu, debug menus, no button", GameSpecific::State_MainMenu, true, false,
         {"run", "captions 0.250000", "poll", "feeds"}},
    };
    for (const auto& c : cases) {
        hook.SetFrontEndState(c.state);
        if (c.debugMenus)
            DebugFlags::Set(kDebugCommon, CommonDebugFlag::EnableDebugMenus);
        else
            DebugFlags::Clear(kDebugCommon, CommonDebugFlag::EnableDebugMenus);
        if (c.pressed)
            buttons.Press(kDarkGiftButton);
        const float clock = MobMgr::Clock();
        calls.clear();
        Frame(0.25f);
        EXPECT_EQ(calls, c.calls) << c.name;
        EXPECT_FLOAT_EQ(MobMgr::Clock() - clock, 0.25f) << c.name;
        buttons.Release(kDarkGiftButton);
        Frame();
    }
    MobMgr::DestroyRegistry();
    GameSpecific::SetCaptionStep(nullptr);
    hook.RemoveListener(&tail);
    hook.Remove(&tail);
}

} // namespace
