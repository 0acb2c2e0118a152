/*
 * Checks that the rows of the options menu and the state they control stay in step. Changes come
 * in three ways, by choosing a row, through the menu's setters and by restoring a saved game, and
 * each must reach both the row's value and the PC settings or the rumble manager. The fixture
 * provides those services with known starting levels before a test builds its menu. Items are
 * chosen by direct calls, so no buttons or frames are involved.
 */
#include "game/ui/menu/OptionsMenu.h"

#include "game/save/SavedGameData.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScopedService.h"
#include "tests/support/SymbolScope.h"
#include "tests/support/TestRumble.h"
#include "tests/support/TestText.h"
#include "vykApp/system/PcSettings.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The options page over the PC settings and a rumble manager with the option's effect. The volumes reach
// the sound groups through ApplyPlayerVolumes, which the game's start-up tests see at work.
class OptionsMenuTest : public testing::Test {
protected:
    OptionsMenuTest()
    {
        settings->SetDefaults();
        // The starting levels are written out so that the tests do not hang on what the defaults
        // are.
        settings->MusicVolume = 9;
        settings->SfxVolume = 9;
        settings->BlockingMode = 0;
    }

    SymbolScope symbols;
    LogCapture log; // no string table
    vyktest::ScopedService<PcSettings> settings;
    // Registers the effect the vibration row plays, so that playing it shows up in the playlist.
    vyktest::RumbleScope<> rumble{{{OptionsMenu::kRumbleEffect, 0.5f}}};
};

TEST_F(OptionsMenuTest, VibrationMutesOrEnablesTheRumbleAndPlaysTheOptionsEffect)
{
    OptionsMenu menu(nullptr);
    // The row takes its first value from the rumble manager, which starts enabled.
    EXPECT_EQ(menu.VibrationItem()->Value(), 1);
    menu.Open();
    menu.Select(0);
    menu.VibrationItem()->Choose(menu);
    EXPECT_FALSE(RumbleManager::IsEnabled());
    // Switching vibration off plays nothing; the effect is heard when it comes back on.
    EXPECT_TRUE(RumbleManager::UIPlaylist().IsEmpty());
    menu.VibrationItem()->Choose(menu);
    EXPECT_TRUE(RumbleManager::IsEnabled());
    ASSERT_EQ(RumbleManager::UIPlaylist().Count(), 1);
    // Spelled out rather than taken from the constant, so a changed effect name is noticed.
    EXPECT_STREQ(RumbleManager::UIPlaylist()[0].effect->Name().CText(), "ui_rumble_option");
}

TEST_F(OptionsMenuTest, BlockingAndVolumesGoToTheSettings)
{
    OptionsMenu menu(nullptr);
    menu.BlockingItem()->Choose(menu);
    EXPECT_EQ(settings->BlockingMode, 1);
    // The setter moves the row and the setting together, as a choice does.
    menu.SetBlockingChoice(0);
    EXPECT_EQ(settings->BlockingMode, 0);
    EXPECT_EQ(menu.BlockingItem()->Value(), 0);

    // From 9 a choice wraps to 0, the next one gives 1.
    menu.MusicVolumeItem()->Choose(menu);
    EXPECT_EQ(settings->MusicVolume, 0);
    menu.SoundVolumeItem()->Choose(menu);
    menu.SoundVolumeItem()->Choose(menu);
    EXPECT_EQ(settings->SfxVolume, 1);
    // Out of range levels are kept within 0 to 9.
    menu.SetMusicVolume(42);
    EXPECT_EQ(settings->MusicVolume, 9);
    EXPECT_EQ(menu.MusicVolumeItem()->Value(), 9);
}

TEST_F(OptionsMenuTest, ARestoredGameSetsTheFourRowsAndWhatTheyApply)
{
    // A saved volume is a fraction that becomes a level from 0 to 9: 0.5 gives 4.5 and rounds to
    // 5, 0.3 gives 2.7 and so 3, 0.72 gives 6.48 and so 6. Fractions beyond 0 to 1 end at 0 or 9,
    // and one that is not a number gives 0. A blocking value of -1 becomes 0 and one of 7 becomes
    // 1.
    const struct {
        const char* name;
        SavedGameOptions options;
        int32_t vibration;
        int32_t blocking;
        int32_t music;
        int32_t sound;
    } cases[] = {
        {"the defaults", {}, 1, 0, 9, 9},
        {"off and manual, a half rounds up", {0, 1, 0.5f, 0.0f, 0}, 0, 1, 5, 0},
        {"the nearest levels", {1, 0, 0.3f, 0.72f, 0}, 1, 0, 3, 6},
        {"outside the ranges", {1, -1, 2.0f, -0.5f, 0}, 1, 0, 9, 0},
        {"blocking past manual, volumes not numbers", {1, 7, NAN, NAN, 0}, 1, 1, 0, 0},
    };
    for (const auto& c : cases) {
        OptionsMenu menu(nullptr);
        // Every row starts elsewhere than where the game puts it.
        menu.SetVibration(c.vibration == 0);
        menu.SetBlockingChoice(1 - c.blocking);
        // No case expects level 4, so a volume the restore left alone would fail.
        menu.SetMusicVolume(4);
        menu.SetSoundVolume(4);
        SavedGameData game;
        game.options = c.options;
        menu.RestoreFromGame(game);
        EXPECT_EQ(menu.VibrationItem()->Value(), c.vibration) << c.name;
        // Row and effect are compared separately, since a row could change without applying its
        // value.
        EXPECT_EQ(RumbleManager::IsEnabled(), c.vibration == 1) << c.name;
        EXPECT_EQ(menu.BlockingItem()->Value(), c.blocking) << c.name;
        EXPECT_EQ(settings->BlockingMode, c.blocking) << c.name;
        EXPECT_EQ(menu.MusicVolumeItem()->Value(), c.music) << c.name;
        EXPECT_EQ(settings->MusicVolume, c.music) << c.name;
        EXPECT_EQ(menu.SoundVolumeItem()->Value(), c.sound) << c.name;
        EXPECT_EQ(settings->SfxVolume, c.sound) << c.name;
    }
}

} // namespace
