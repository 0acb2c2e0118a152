#include "game/core/GameDebugMenus.h"

#include "game/messages/GameDebugFlags.h"
#include "game/save/SavedGameManager.h"
#include "game/ui/menu/MainMenu.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScopedService.h"
#include "vykScene/hook/GameSpecificSceneBase.h"
#include "vykSys/debug/Options.h"
#include "tests/support/DebugFlagScope.h"
#include "tests/support/FixedWidthTextRenderer.h"
#include "tests/support/RecordingRenderDevice.h"
#include "vykSys/debug/DebugFlags.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gamedebugmenustest {

// The game's groups registered on a store of the test's own, and emptied again.
class GameDebugMenusTest : public ::testing::Test {
protected:
    // Runs after the test body and while the member below still exists. It covers only the game's
    // groups, both ends included, so a test that registers an engine group has to empty that one
    // itself.
    ~GameDebugMenusTest() override
    {
        const DebugFlagGroup empty;
        for (uint32_t group = kDebugGame; group <= kDebugMostUsed; ++group)
            DebugFlags::Register(group, &empty);
    }

    vyktest::DebugFlagScope common;
};

// Checks names and entry counts by group number, then the labels of the most used flags by
// position, since the mirror check further down refers to those entries by index.
TEST_F(GameDebugMenusTest, TheGroupsRegisterInOrderWithTheLevelMenuFromTheKeepersTableAndTheMirrors)
{
    RegisterGameDebugFlags();
    struct Case {
        uint32_t group;
        const char* name;
        uint32_t count;
    };
    // Without a gamekeeper class there is no level to load.
    const Case cases[] = {
        {7, "Ashgrave Specific Flags", 20}, {8, "ZR2 Malrek Debug Flags", 22}, {9, "ZR2 Enemy Debug Flags", 18},
        {10, "ZR2 New Feature Enable Flags", 9}, {11, "Level Load Menu", 0}, {12, "ZR2 Most Used Flags", 10},
    };
    for (const Case& c : cases) {
        const DebugFlagGroup* group = DebugFlags::Group(c.group);
        EXPECT_STREQ(group->name.CText(), c.name);
        EXPECT_EQ(group->count, c.count) << c.name;
    }
    const DebugFlagGroup& mostUsed = *DebugFlags::Group(kDebugMostUsed);
    const char* labels[] = {"reset creatures",      "disable enemies",   "show memory stats",
                            "show fps",             "show malreks position", "show current region",
                            "show helpers",         "always allow abort from cinematics",
                            "malreks invulnerable", "slow motion"};
    for (uint32_t i = 0; i < 10; ++i)
        EXPECT_STREQ(mostUsed.flags[i].name, labels[i]);

    // Each entry of the most used flags switches the flag it mirrors on and off.
    const std::pair<uint32_t, uint32_t> mirrored[] = {
        {kDebugEnemy, EnemyDebugFlag::DisableEnemies}, {kDebugEngine, DebugEngineFlag::ShowFps},
        {kDebugPlayer, PlayerDebugFlag::ShowMalreksPosition}, {kDebugGame, GameDebugFlag::AllowAbortFromCinematics},
        {kDebugPlayer, PlayerDebugFlag::MalreksInvulnerable}};
    // Pairs with the table above by position: entry 1, "disable enemies", goes with
    // DisableEnemies, and entry 3, "show fps", with ShowFps. The remaining entries are checked by
    // label only.
    const uint32_t entries[] = {1, 3, 4, 7, 8};
    // The "show fps" entry mirrors a flag in the engine's group, so that group must be in the
    // store during the loop. It is emptied at the end because the fixture's clean-up doesn't reach
    // it.
    DebugFlags::Register(kDebugEngine, DebugFlags::CoreGroup(kDebugEngine));
    for (size_t i = 0; i < std::size(entries); ++i) {
        DebugFlags::Set(kDebugMostUsed, entries[i]);
        EXPECT_TRUE(DebugFlags::IsSet(mirrored[i].first, mirrored[i].second)) << labels[entries[i]];
        DebugFlags::Clear(kDebugMostUsed, entries[i]);
        EXPECT_FALSE(DebugFlags::IsSet(mirrored[i].first, mirrored[i].second)) << labels[entries[i]];
    }
    const DebugFlagGroup empty;
    DebugFlags::Register(kDebugEngine, &empty);
}

// A hook that keeps the level changes asked of it, one line each.
class LevelChangeHook final : public GameSpecificSceneBase {
public:
    // Installs itself as the game's global hook for its whole lifetime, so it only has to be in
    // scope when a row is activated.
    LevelChangeHook() { SetGameSpecific(this); }
    ~LevelChangeHook() override { SetGameSpecific(nullptr); }

    void ChangeLevel(const RegionNames& target, bool all, bool levelChange, bool keepHud, bool useMarker) override
    {
        // Writes each region followed by a space, then the four switches as 0 or 1 in parameter
        // order. One region with everything but keepHud set gives "testcrypt/nave 1101".
        std::string change;
        for (const vyk::String& region : target)
            change += std::string(region.CText()) + " ";
        changes.push_back(change + std::to_string(all) + std::to_string(levelChange) + std::to_string(keepHud) +
                          std::to_string(useMarker));
    }

    std::vector<std::string> changes;
};

// Activates one row in both states. With the start menu open it only stores the region as the
// "Level" argument; otherwise it drops the current game and asks the hook for a level change. Both
// ways request that the console close.
TEST_F(GameDebugMenusTest, ARegionRowChangesLevelToItOrWhileTheStartMenuIsOpenPicksWhereTheNewGameStarts)
{
    vyktest::ScopedService<vyk::ConsoleUIStack> console;
    vyktest::ScopedService<SavedGameManager, WinSavedGameManager> saves;
    LevelChangeHook hook;
    vyk::RegionLoadConsoleUIGroup row(0, vyk::String::FromText("testcrypt/nave"));

    // The switch is global, so it is put back straight after the call, before the results are
    // looked at.
    StartGameMenuOpen = true;
    EXPECT_TRUE(row.Activate());
    StartGameMenuOpen = false;
    EXPECT_STREQ(Args::GetString("Level", Args::EmptyString).CText(), "testcrypt/nave");
    EXPECT_TRUE(hook.changes.empty()) << "no region is loaded";
    EXPECT_TRUE(console->TakeCloseRequest());

    // Gives the manager a game to drop. Without one the activation would log the "non-existent
    // game" message, which is counted below.
    saves->CaptureGame(SavedPlayerRecord());
    LogCapture log;
    EXPECT_TRUE(row.Activate());
    EXPECT_FALSE(saves->HasGame()) << "the current game is dropped";
    // all, a level change, the HUD not kept, the marker used.
    EXPECT_EQ(hook.changes, std::vector<std::string>{"testcrypt/nave 1101"});
    EXPECT_TRUE(console->TakeCloseRequest());
    EXPECT_EQ(log.Count("SavedGameManager : trying to dump non-existent game"), 0);
    // The game went with the previous activation, so this one finds none and the message count
    // goes from 0 to 1.
    row.Activate();
    EXPECT_EQ(log.Count("SavedGameManager : trying to dump non-existent game"), 1);
}

// The page's lines as the debug text column got them.
std::vector<std::string> PrintedLines(vyk::RecordingRenderDevice& device)
{
    // The texts are copied out before the recorded calls are cleared. Clearing means that the next
    // call returns only lines printed since this one.
    std::vector<std::string> lines;
    for (const vyk::RenderCall* call : device.CallsOf(vyk::RenderOp::PrintLine))
        lines.push_back(call->text.CText());
    device.ClearCalls();
    return lines;
}

TEST(AITimingStatisticsTest, AveragesChangeOnlyEverySixtiethFrame)
{
    AITimingStatistics timings;
    uint32_t frame[kAITimingCounterCount] = {};
    // Stops one frame short of the sixty, so the average must still be 0. Counter 8, the enemy
    // count, stays at 5 throughout to show that a steady value averages to itself.
    for (uint32_t i = 0; i < 59; ++i) {
        frame[0] = i + 1;
        frame[8] = 5;
        timings.AddFrame(frame);
    }
    EXPECT_EQ(timings.Average(AITimingCounter::SimulationTotal), 0u) << "not yet";
    frame[0] = 60;
    timings.AddFrame(frame);
    // 1 + 2 + ... + 60 = 1830, over 60 frames; whole numbers.
    EXPECT_EQ(timings.Average(AITimingCounter::SimulationTotal), 30u);
    EXPECT_EQ(timings.Average(AITimingCounter::EnemyCount), 5u);
    // The first 59 of these frames must leave the average at 30. The next one makes it 6000, which
    // also proves that the old sums are gone: with the 1830 left in, 361830 / 60 would give 6030.
    frame[0] = 6000;
    for (uint32_t i = 0; i < 59; ++i)
        timings.AddFrame(frame);
    EXPECT_EQ(timings.Average(AITimingCounter::SimulationTotal), 30u) << "held between the 60th frames";
    timings.AddFrame(frame);
    EXPECT_EQ(timings.Average(AITimingCounter::SimulationTotal), 6000u) << "the sums started again";
}

// Each "other" line is a whole less its listed parts. In the first case that is 300 - 120 = 180
// for the list and 500 - 300 - 100 = 100 for the sight checks. In the second both differences are
// -50, which unsigned arithmetic would wrap, so the page must show 0.
TEST(AITimingStatisticsTest, ThePageListsTheAveragesInOrderAndAnOtherBelowZeroReadsZero)
{
    struct Case {
        // In the order of the counter numbers, which is not quite the page's: the entry at index 5
        // has no line of its own.
        uint32_t counters[kAITimingCounterCount];
        uint32_t listOther;
        uint32_t sightOther;
    };
    const Case cases[] = {
        // Sight checks 500 of which enemy updates 100 and list updates 300, of which get list 120.
        {{1000, 500, 300, 120, 100, 7, 60, 40, 12}, 180, 100},
        // Parts measured longer than their wholes: no wrap to four billion.
        {{1000, 300, 200, 250, 150, 0, 0, 0, 0}, 0, 0},
    };
    vyk::RecordingRenderDevice device;
    for (const Case& c : cases) {
        AITimingStatistics timings;
        // A full period of equal frames makes each average the counter itself, so the expected
        // page can use the case's numbers directly.
        for (uint32_t i = 0; i < AITimingStatistics::kFrames; ++i)
            timings.AddFrame(c.counters);
        timings.Print(device);
        const std::vector<std::string> expected = {
            "simulation total               " + std::to_string(c.counters[0]) + "\n",
            "    sight checks                   " + std::to_string(c.counters[1]) + "\n",
            "        list updates                   " + std::to_string(c.counters[2]) + "\n",
            "            get list                       " + std::to_string(c.counters[3]) + "\n",
            "            other                          " + std::to_string(c.listOther) + "\n",
            "        enemy updates                  " + std::to_string(c.counters[4]) + "\n",
            "        other                          " + std::to_string(c.sightOther) + "\n",
            "    script calls                   " + std::to_string(c.counters[6]) + "\n",
            "    path planning                  " + std::to_string(c.counters[7]) + "\n",
            "\n",
            "num Enemies In EnemyDBases         " + std::to_string(c.counters[8]) + "\n",
        };
        EXPECT_EQ(PrintedLines(device), expected);
    }
}

TEST_F(GameDebugMenusTest, TheTimingPageTakesThisFramesCountersWhichTheFrontEndClears)
{
    // The flag that turns the page on belongs to the enemy group, so the groups are registered
    // before it is set.
    RegisterGameDebugFlags();
    vyk::RecordingRenderDevice device;
    vyk::RenderDevice::SetInstance(&device);
    // Adding accumulates within a frame: 40 + 2 gives 42.
    AITimingFrame::Add(AITimingCounter::ScriptCalls, 40);
    AITimingFrame::Add(AITimingCounter::ScriptCalls, 2);
    EXPECT_EQ(AITimingFrame::counters[uint32_t(AITimingCounter::ScriptCalls)], 42u);
    UpdateAITimings();
    EXPECT_TRUE(PrintedLines(device).empty()) << "only while the flag is set";
    // The counters are static and outlive the test, so this also leaves them at zero for whatever
    // runs next.
    ClearAITimingFrame();
    for (uint32_t counter : AITimingFrame::counters)
        EXPECT_EQ(counter, 0u);
    DebugFlags::Set(kDebugEnemy, EnemyDebugFlag::Timings);
    UpdateAITimings();
    // The full page has eleven lines, the blank one before the enemy count included. They print
    // even though no period of frames has been completed.
    EXPECT_EQ(PrintedLines(device).size(), 11u);
    vyk::RenderDevice::SetInstance(nullptr);
}

// A device whose text renderer keeps the rows drawn and the colour of each.
class FontTestDevice final : public vyk::RecordingRenderDevice {
public:
    class Renderer final : public FixedWidthTextRenderer {
    public:
        // Each draw adds one colour here and one row in the base class. The test reads both lists
        // with the same index, so the two must grow together.
        void DrawTextColoured(float x, float y, const vyk::Vec4& colour, const char* text) override
        {
            colours.push_back(colour);
            FixedWidthTextRenderer::DrawTextColoured(x, y, colour, text);
        }
        void DrawText(float x, float y, const char* text) override
        {
            // A row drawn without a colour gets -1 in all four parts, a value none of the expected
            // colours uses, which keeps the lists in step.
            colours.push_back({-1.0f, -1.0f, -1.0f, -1.0f});
            FixedWidthTextRenderer::DrawText(x, y, text);
        }

        std::vector<vyk::Vec4> colours;
    };

    vyk::TextRenderer* GetTextRenderer() override { return &text; }

    Renderer text;
};

TEST(FontTestPageTest, SixLinesRunDownFromTheTopLeftInTheirColours)
{
    FontTestDevice device;
    vyk::RenderDevice::SetInstance(&device);
    // The page draws to the current device, so the local one is installed just for this call.
    DrawFontTestPage();
    vyk::RenderDevice::SetInstance(nullptr);
    const float h = FixedWidthTextRenderer::kLineHeight;
    const vyk::Vec4 own{-1.0f, -1.0f, -1.0f, -1.0f};
    const struct {
        const char* text;
        vyk::Vec4 colour;
    } expected[] = {
        {"THE QUICK BROWN FOX", own},
        {"JUMPED OVER THE VERY", {1.0f, 0.0f, 0.0f, 1.0f}},
        {"LAZY DOG: AT 123%, OK?", {0.0f, 1.0f, 0.0f, 1.0f}},
        {"YEP! (45+67)-(80/9); NO.", {0.0f, 0.0f, 1.0f, 1.0f}},
        {"\xC8\xC9\xCA\xCB\xCC\xCD\xCE\xCF\xD0\xD1\xD2\xD3", own},
        {"LINEFEED TEST\nHAPPENS NOW", own},
    };
    // Stops the test on a wrong number of rows, because the loop indexes the drawn rows directly.
    // The text with a line feed in it counts as a single row: it must arrive in one draw call.
    ASSERT_EQ(device.text.drawn.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(device.text.drawn[i].text, expected[i].text);
        EXPECT_EQ(device.text.drawn[i].x, -1.0f);
        // Rows start at the left edge, x = -1, and the first lies one line height below the top, y
        // = 1. Row i is at 1 - h * (i + 1), compared with a small tolerance for float rounding.
        EXPECT_NEAR(device.text.drawn[i].y, 1.0f - h * float(i + 1), 1e-6f) << expected[i].text;
        EXPECT_EQ(device.text.colours[i], expected[i].colour) << expected[i].text;
    }
}

} // namespace gamedebugmenustest
