#include "game/ui/frontend/FrontEndMenuSystem.h"

#include "game/save/SavedGameData.h"
#include "game/save/SavedGameManager.h"
#include "game/ui/GameUI.h"
#include "game/ui/menu/PauseMenu.h"
#include "game/ui/savegames/StartGameMenu.h"
#include "tests/support/HudButtons.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScopedService.h"
#include "tests/support/ScratchSaveUnit.h"
#include "tests/support/SymbolScope.h"
#include "vykApp/system/PcSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int32_t U = HudButtons::kUp;
constexpr int32_t D = HudButtons::kDown;
constexpr int32_t C = HudButtons::kChoose;
constexpr int32_t B = HudButtons::kBack;

// The pages of one kind, driven by taps of the HUD buttons; every frame is one update of 16 ms.
class FrontEndMenuSystemTest : public testing::Test {
protected:
    FrontEndMenuSystemTest() { settings->SetDefaults(); }

    // The results the pages answered, one tap a frame and a frame after each.
    std::vector<int32_t> Run(FrontEndMenuSystem& pages, const std::vector<int32_t>& taps)
    {
        std::vector<int32_t> results;
        auto frame = [&] {
            buttons.Frame();
            if (const int32_t result = pages.Update(16))
                results.push_back(result);
        };
        frame();
        for (int32_t channel : taps) {
            buttons.Press(channel);
            frame();
            buttons.Release(channel);
            frame();
        }
        return results;
    }

    SymbolScope symbols;
    LogCapture log; // no string table, sounds or font
    vyktest::ScopedService<PcSettings> settings;
    HudButtons buttons;
};

TEST_F(FrontEndMenuSystemTest, TheFrontEndsChoicesAnswerOnce)
{
    struct Case {
        const char* name;
        std::vector<int32_t> taps;
        std::vector<int32_t> results;
    } cases[] = {
        {"back out of the start menu, then quit", {C, B, U, C, C}, {FrontEndMenuSystem::kQuit}},
        {"quit, yes", {U, C, C}, {FrontEndMenuSystem::kQuit}},
        {"quit, no, then quit, yes", {U, C, D, C, C, C}, {FrontEndMenuSystem::kQuit}},
        {"back on the main menu does nothing", {B, B, U, C, C}, {FrontEndMenuSystem::kQuit}},
        {"the extras' movies",
         {D, D, C, C, D, C, D, C},
         {FrontEndMenuSystem::kLogoMovies, FrontEndMenuSystem::kCreditsMovie, FrontEndMenuSystem::kTrailerMovie}},
        {"the extras' way back, then quit", {D, D, C, U, C, D, C, C}, {FrontEndMenuSystem::kQuit}},
    };
    for (const Case& c : cases) {
        FrontEndMenuSystem pages(1);
        EXPECT_EQ(Run(pages, c.taps), c.results) << c.name;
        pages.Shutdown();
        EXPECT_EQ(pages.Update(16), 0) << c.name;
    }
}

TEST_F(FrontEndMenuSystemTest, ThePausePagesResumeOrReturnToTheMainMenu)
{
    struct Case {
        const char* name;
        std::vector<int32_t> taps;
        std::vector<int32_t> results;
    } cases[] = {
        {"resume", {C}, {FrontEndMenuSystem::kResume}},
        {"back", {B}, {FrontEndMenuSystem::kResume}},
        {"main menu, yes", {U, C, C}, {FrontEndMenuSystem::kMainMenu}},
        {"main menu, no, then resume", {U, C, D, C, D, C}, {FrontEndMenuSystem::kResume}},
        {"into the options and back, then resume", {D, C, B, U, C}, {FrontEndMenuSystem::kResume}},
    };
    for (const Case& c : cases) {
        FrontEndMenuSystem pages(0);
        EXPECT_EQ(Run(pages, c.taps), c.results) << c.name;
    }
}

// The pause pages open on "resume". Down held for 0.3 s of 16 ms updates moves one row, to "save game";
// held on past 0.4 s it steps a row each 0.1 s and stops at the last row, "main menu".
TEST_F(FrontEndMenuSystemTest, ThePausePagesOpenOnResumeAndAHeldDownMovesOneRowUntilItRepeats)
{
    FrontEndMenuSystem pages(0);
    const auto* pause = dynamic_cast<const PauseMenu*>(pages.OpenPage());
    ASSERT_NE(pause, nullptr);
    EXPECT_EQ(pause->SelectedItem(), pause->ResumeItem());
    buttons.Press(D);
    int32_t held = 0;
    const auto holdUntil = [&](int32_t milliseconds) {
        for (; held <= milliseconds; held += 16) {
            buttons.Frame();
            pages.Update(16);
        }
    };
    holdUntil(300);
    EXPECT_EQ(pause->SelectedIndex(), 1);
    holdUntil(450);
    EXPECT_EQ(pause->SelectedIndex(), 2);
    holdUntil(1000);
    EXPECT_EQ(pause->SelectedIndex(), 3);
    buttons.Release(D);
    holdUntil(1100);
    EXPECT_EQ(pause->SelectedIndex(), 3);
}

TEST_F(FrontEndMenuSystemTest, TheGameUIShowsThePagesButLeavesTheirFramesToUpdate)
{
    GameUI ui;
    FrontEndMenuSystem pages(1);
    ASSERT_EQ(ui.Children().Count(), 1);
    // Up once reaches quit: the game UI's own update of its tree, every frame as well, moves nothing.
    std::vector<int32_t> results;
    for (int32_t channel : {HudButtons::kUp, HudButtons::kChoose, HudButtons::kChoose}) {
        buttons.Press(channel);
        buttons.Frame();
        ui.UpdateTree(0.016f);
        if (const int32_t result = pages.Update(16))
            results.push_back(result);
        buttons.Release(channel);
        buttons.Frame();
        ui.UpdateTree(0.016f);
        pages.Update(16);
    }
    EXPECT_EQ(results, std::vector<int32_t>{FrontEndMenuSystem::kQuit});
    pages.Shutdown();
    EXPECT_TRUE(ui.Children().IsEmpty());
}

// The main menu's first row opens the start-game menu, which reads the card for half a second and then
// lists a new game, the saves and its way back; it answers nothing itself, and back leaves it.
TEST_F(FrontEndMenuSystemTest, StartGameOpensTheStartMenuOverTheSaves)
{
    ScratchSaveUnit unit;
    unit.Write("Save 00", ScratchSaveUnit::Game(10.0f), {2024, 1, 1});
    FrontEndMenuSystem pages(1);
    EXPECT_TRUE(Run(pages, {C}).empty());
    const auto* start = dynamic_cast<const StartGameMenu*>(pages.OpenPage());
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->ItemCount(), 0) << "reading";
    for (int frame = 0; frame < 32; ++frame)
        EXPECT_EQ(pages.Update(16), 0);
    EXPECT_EQ(start->ItemCount(), 3) << "new game, the save, return";
    EXPECT_EQ(start->SelectedIndex(), 1) << "the save";
    EXPECT_TRUE(Run(pages, {B}).empty());
    EXPECT_EQ(dynamic_cast<const StartGameMenu*>(pages.OpenPage()), nullptr) << "back on the main menu";
}

TEST_F(FrontEndMenuSystemTest, ARestoredGamesOptionsReachTheSettings)
{
    FrontEndMenuSystem pages(1);
    SavedGameData game;
    game.options = {0, 1, 0.0f, 1.0f, 0};
    pages.RestoreFromGame(game);
    EXPECT_EQ(settings->BlockingMode, 1);
    EXPECT_EQ(settings->MusicVolume, 0);
    EXPECT_EQ(settings->SfxVolume, 9);
}

// The idle time is the time the updates were given since a control was last pressed or held; a button
// that is let go counts as untouched from that update on.
TEST_F(FrontEndMenuSystemTest, TheIdleTimeCountsTheUpdatesSinceAControlWasTouched)
{
    FrontEndMenuSystem pages(1);
    const struct {
        const char* frame;
        int32_t milliseconds;
        int32_t idle;
    } frames[] = {
        {"untouched", 700, 700}, {"untouched", 300, 1000}, {"pressed", 16, 0},  {"held", 16, 0},
        {"released", 16, 16},    {"untouched", -5, 16},    {"untouched", 50, 66},
    };
    for (const auto& f : frames) {
        if (f.frame == std::string("pressed"))
            buttons.Press(HudButtons::kLeft);
        else if (f.frame == std::string("released"))
            buttons.Release(HudButtons::kLeft);
        buttons.Frame();
        pages.Update(f.milliseconds);
        EXPECT_EQ(pages.IdleMilliseconds(), f.idle) << f.frame << " " << f.milliseconds;
    }
}

} // namespace
