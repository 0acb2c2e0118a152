#include "game/ui/menu/OptionsMenu.h"

#include "tests/support/LogCapture.h"
#include "tests/support/ScopedService.h"
#include "tests/support/SymbolScope.h"
#include "tests/support/TestRumble.h"
#include "tests/support/TestText.h"
#include "vykApp/system/PcSettings.h"

#include <gtest/gtest.h>

namespace {

// The options page over the PC settings and a rumble manager with the option's effect. The volumes reach
// the sound groups through ApplyPlayerVolumes, which the game's start-up tests see at work.
class OptionsMenuTest : public testing::Test {
protected:
    OptionsMenuTest()
    {
        settings->SetDefaults();
        settings->MusicVolume = 9;
        settings->SfxVolume = 9;
        settings->BlockingMode = 0;
    }

    SymbolScope symbols;
    LogCapture log; // no string table
    vyktest::ScopedService<PcSettings> settings;
    vyktest::RumbleScope<> rumble{{{OptionsMenu::kRumbleEffect, 0.5f}}};
};

TEST_F(OptionsMenuTest, VibrationMutesOrEnablesTheRumbleAndPlaysTheOptionsEffect)
{
    OptionsMenu menu(nullptr);
    EXPECT_EQ(menu.VibrationItem()->Value(), 1);
    menu.Open();
    menu.Select(0);
    menu.VibrationItem()->Choose(menu);
    EXPECT_FALSE(RumbleManager::IsEnabled());
    EXPECT_TRUE(RumbleManager::UIPlaylist().IsEmpty());
    menu.VibrationItem()->Choose(menu);
    EXPECT_TRUE(RumbleManager::IsEnabled());
    ASSERT_EQ(RumbleManager::UIPlaylist().Count(), 1);
    EXPECT_STREQ(RumbleManager::UIPlaylist()[0].effect->Name().CText(), "ui_rumble_option");
}

TEST_F(OptionsMenuTest, BlockingAndVolumesGoToTheSettings)
{
    OptionsMenu menu(nullptr);
    menu.BlockingItem()->Choose(menu);
    EXPECT_EQ(settings->BlockingMode, 1);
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

} // namespace
