#include "game/save/SavedGameManager.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What the restore starter was handed, one line a call: the regions, all and keepHud.
std::vector<std::string> started;

void RecordStart(const vyk::Array<vyk::String>& regions, bool all, bool keepHud)
{
    std::string line;
    for (const vyk::String& region : regions)
        line += std::string(region.CText()) + " ";
    started.push_back(line + (all ? "all " : "some ") + (keepHud ? "keep" : "hud"));
}

TEST(SavedGameManagerTest, AGameIsRestoredOnlyOnceCapturedAndItsStartKeepsTheHudOnlyPastTheLevelsStart)
{
    started.clear();
    SavedGameManager::SetRestoreStarter(RecordStart);
    SavedGameManager manager;
    LogCapture log;
    EXPECT_FALSE(manager.HasGame());
    EXPECT_FALSE(manager.RestoreGame(true));
    EXPECT_EQ(log.Count("SavedGameManager : trying to restore non-existent game"), 1);
    EXPECT_FALSE(manager.IsRestoring());
    SavedGame game;
    game.checkpoint = CheckpointID{vyk::String::FromText("testcrypt"), vyk::String::FromText("gate"), 1.0f, 50};
    game.lore = 12.0f;
    manager.CaptureGame(game);
    EXPECT_TRUE(manager.RestoreGame(true));
    EXPECT_TRUE(manager.IsRestoring());
    EXPECT_EQ(manager.Game().lore, 12.0f);
    manager.ClearRestoring();
    EXPECT_FALSE(manager.IsRestoring());
    game.checkpoint = CheckpointID{vyk::String::FromText("testcrypt"), vyk::String::FromText("auto_start"), 0.0f, 0};
    manager.CaptureGame(game);
    EXPECT_TRUE(manager.RestoreGame(false));
    EXPECT_EQ(started, (std::vector<std::string>{"testcrypt all keep", "testcrypt some hud"}));
    EXPECT_EQ(log.Count("non-existent"), 1);
    SavedGameManager::SetRestoreStarter(nullptr);
}

} // namespace
