#include "game/ui/frontend/FrontEndMenuSystem.h"

#include "game/save/SavedGameData.h"
#include "game/save/SavedGameManager.h"
#include "game/ui/GameUI.h"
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
        int32_t blockingMode;
    } cases[] = {
        {"new game, automatic", {C, C}, {FrontEndMenuSystem::kNewGameAutomatic}, 0},
        {"new game, manual", {C, D, C}, {FrontEndMenuSystem::kNewGameManual}, 1},
        {"back out of the new game, then automatic", {C, B, C, C}, {FrontEndMenuSystem::kNewGameAutomatic}, 0},
        {"quit, yes", {U, C, C}, {FrontEndMenuSystem::kQuit}, 0},
        {"quit, no, then quit, yes", {U, C, D, C, C, C}, {FrontEndMenuSystem::kQuit}, 0},
        {"back on the main menu does nothing", {B, B, U, C, C}, {FrontEndMenuSystem::kQuit}, 0},
        {"the extras' movies",
         {D, D, C, C, D, C, D, C},
         {FrontEndMenuSystem::kLogoMovies, FrontEndMenuSystem::kCreditsMovie, FrontEndMenuSystem::kTrailerMovie},
         0},
        {"the extras' way back, then quit", {D, D, C, U, C, D, C, C}, {FrontEndMenuSystem::kQuit}, 0},
    };
    for (const Case& c : cases) {
        settings->BlockingMode = 1 - c.blockingMode;
        FrontEndMenuSystem pages(1);
        EXPECT_EQ(Run(pages, c.taps), c.results) << c.name;
        if (c.results[0] <= FrontEndMenuSystem::kNewGameManual) {
            EXPECT_EQ(settings->BlockingMode, c.blockingMode) << c.name;
        }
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

// The start-game page's third row opens the page of saves: start game, down twice, choose.
const std::vector<int32_t> kOpenLoadPage = {C, D, D, C};

// The current game's play time, which tells the saves apart; -1 without a current game.
float CurrentPlayTime()
{
    const SavedGameData* game = SavedGameManager::Instance()->CurrentGame();
    return game ? game->playTime : -1.0f;
}

// Saves 00 and 02, whose play times are 10 and 20, Save 02 the later; Save 01 is corrupted.
void WriteThreeSaves(const ScratchSaveUnit& unit)
{
    unit.Write("Save 00", ScratchSaveUnit::Game(10.0f), {2024, 1, 1});
    unit.Write("Save 02", ScratchSaveUnit::Game(20.0f), {2024, 2, 1});
    unit.Write("Save 01", ScratchSaveUnit::Game(), {2024, 1, 15});
    unit.Append("Save 01", "x");
}

// Each case opens the load page, then taps on it.
TEST_F(FrontEndMenuSystemTest, TheLoadPageReadsTheChosenSaveAndAnswersALoad)
{
    constexpr int32_t kLoad = FrontEndMenuSystem::kLoadGame;
    const struct {
        const char* name;
        std::vector<int32_t> taps;
        std::vector<int32_t> results;
        float playTime;
        // Whether the corrupted save was chosen, which prints the one line naming its file.
        bool refused;
    } cases[] = {
        {"the most recent save is selected first", {C}, {kLoad}, 20.0f, false},
        {"the first save", {U, U, C}, {kLoad}, 10.0f, false},
        {"a corrupted save answers nothing", {U, C}, {}, -1.0f, true},
        {"then another save answers", {U, C, U, C}, {kLoad}, 10.0f, true},
        {"the return item comes last", {D, C, U, U, C}, {FrontEndMenuSystem::kNewGameAutomatic}, -1.0f, false},
    };
    for (const auto& c : cases) {
        ScratchSaveUnit unit;
        WriteThreeSaves(unit);
        FrontEndMenuSystem pages(1);
        EXPECT_TRUE(Run(pages, kOpenLoadPage).empty()) << c.name;
        log.lines.clear();
        EXPECT_EQ(Run(pages, c.taps), c.results) << c.name;
        EXPECT_EQ(CurrentPlayTime(), c.playTime) << c.name;
        EXPECT_EQ(log.Count("Save 01/game.zr2"), c.refused ? 1 : 0) << c.name << "\n" << log.All();
    }
}

TEST_F(FrontEndMenuSystemTest, WithoutSavesTheLoadPageHoldsOnlyItsWayBack)
{
    for (const bool withUnit : {true, false}) {
        ScratchSaveUnit unit(withUnit);
        FrontEndMenuSystem pages(1);
        // Choosing on the load page goes back at once; the start page's top row then starts a new game.
        EXPECT_TRUE(Run(pages, kOpenLoadPage).empty()) << withUnit;
        EXPECT_EQ(Run(pages, {C, U, U, C}), std::vector<int32_t>{FrontEndMenuSystem::kNewGameAutomatic}) << withUnit;
        EXPECT_EQ(CurrentPlayTime(), -1.0f) << withUnit;
    }
}

TEST_F(FrontEndMenuSystemTest, TheLoadPageListsTheSavesAsTheyAreEachTimeItOpens)
{
    ScratchSaveUnit unit;
    WriteThreeSaves(unit);
    FrontEndMenuSystem pages(1);
    EXPECT_TRUE(Run(pages, kOpenLoadPage).empty());
    EXPECT_TRUE(Run(pages, {B}).empty());
    unit.Write("Save 03", ScratchSaveUnit::Game(30.0f), {2024, 3, 1});
    // Back on the start page its load row is still selected.
    EXPECT_EQ(Run(pages, {C, C}), std::vector<int32_t>{FrontEndMenuSystem::kLoadGame});
    EXPECT_EQ(CurrentPlayTime(), 30.0f);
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

TEST_F(FrontEndMenuSystemTest, TheBlockingChoiceReachesTheSettings)
{
    FrontEndMenuSystem pages(1);
    pages.SetBlockingChoice(1);
    EXPECT_EQ(settings->BlockingMode, 1);
    pages.SetBlockingChoice(0);
    EXPECT_EQ(settings->BlockingMode, 0);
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
