#include "game/save/SavedGameManager.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

TEST(SavedGameManagerTest, AGameIsThereOnlyOnceCaptured)
{
    SavedGameManager manager;
    LogCapture log;
    EXPECT_FALSE(manager.HasGame());
    EXPECT_EQ(manager.RestoreGame(), nullptr);
    EXPECT_EQ(log.Count("SavedGameManager : trying to restore non-existent game"), 1);
    SavedGame game;
    game.checkpoint = CheckpointID(vyk::String::FromText("testcrypt"), vyk::String::FromText("gate"));
    game.lore = 12.0f;
    game.selectedGift = 0;
    manager.CaptureGame(game);
    const SavedGame* restored = manager.RestoreGame();
    ASSERT_NE(restored, nullptr);
    EXPECT_STREQ(restored->checkpoint.checkpointName.CText(), "gate");
    EXPECT_EQ(restored->lore, 12.0f);
    EXPECT_FALSE(manager.IsRestoring());
    EXPECT_EQ(log.Count("non-existent"), 1);
}
