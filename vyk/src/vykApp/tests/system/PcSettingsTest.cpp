#include "vykApp/system/PcSettings.h"

#include "platform/store/SettingsStore.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class PcSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = vyk::SettingsStore(vyk::String::FromText((folder / "settings.reg").c_str()));
        vyk::SettingsStore::SetInstance(&store);
    }
    void TearDown() override { vyk::SettingsStore::SetInstance(nullptr); }

    ScratchFolder folder;
    vyk::SettingsStore store;
};

TEST_F(PcSettingsTest, WithoutStoredSettingsEveryDefaultHolds)
{
    PcSettings::MouseFactor = 5.0f;
    EXPECT_FALSE(PcSettings::Load());
    const PcSettings& s = PcSettings::Current();
    EXPECT_EQ(s.ScreenWidth, 800);
    EXPECT_EQ(s.ScreenHeight, 600);
    EXPECT_EQ(s.RenderDeviceID, -1);
    EXPECT_EQ(s.ProgramsWarnings, 1);
    EXPECT_EQ(s.DisableVShader, 1);
    EXPECT_EQ(s.GammaLevel, 10);
    EXPECT_EQ(s.MusicVolume, 9);
    EXPECT_EQ(s.GamepadCamera, 1);
    EXPECT_EQ(s.DisplayWidth, 800);
    const uint8_t zero[16] = {};
    EXPECT_EQ(memcmp(s.GraphicsDevice, zero, 16), 0);
    EXPECT_EQ(PcSettings::MouseFactor, 5.0f); // not recomputed without stored settings
}

TEST_F(PcSettingsTest, SavedSettingsLoadBackButTheExtendedDialogFlag)
{
    PcSettings::SetDefaults();
    PcSettings& s = PcSettings::Current();
    s.Windowed = 1;
    s.RenderDeviceID = 2;
    s.ScreenWidth = 1920;
    s.MipmapBias = -0.5f;
    s.MouseSensitivity = 11;
    s.GraphicsDevice[15] = 0xAB;
    s.ExtendedDialog = 1;
    store.SetDword(PcSettings::kKey, "ExtendedDialog", 7);
    ASSERT_TRUE(PcSettings::Save());
    EXPECT_EQ(store.Values(PcSettings::kKey)->Count(), PcSettings::kStoredValueCount);

    vyk::SettingsStore reread(store.Path());
    ASSERT_TRUE(reread.Load());
    vyk::SettingsStore::SetInstance(&reread);
    PcSettings::SetDefaults();
    ASSERT_TRUE(PcSettings::Load());
    EXPECT_EQ(s.Windowed, 1);
    EXPECT_EQ(s.RenderDeviceID, 2);
    EXPECT_EQ(s.ScreenWidth, 1920);
    EXPECT_EQ(s.ScreenHeight, 600);
    EXPECT_EQ(s.MipmapBias, -0.5f);
    EXPECT_EQ(s.GraphicsDevice[15], 0xAB);
    EXPECT_EQ(s.ExtendedDialog, 7); // whatever the store holds
    EXPECT_NEAR(PcSettings::MouseFactor, 1.6f, 1e-6f);
}

TEST_F(PcSettingsTest, ValuesOfAnotherKindOrSizeKeepTheirDefaults)
{
    const uint8_t eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    store.SetBinary(PcSettings::kKey, "ScreenWidth", eight, 4); // binary, not a number
    store.SetText(PcSettings::kKey, "ScreenHeight", vyk::String::FromText("1080"));
    store.SetBinary(PcSettings::kKey, "InputDevice", eight, 8);
    store.SetDword(PcSettings::kKey, "GraphicsDevice", 1);
    store.SetDword(PcSettings::kKey, "VSync", 0);
    store.SetDword(PcSettings::kKey, "MouseSensitivity", 0);
    ASSERT_TRUE(PcSettings::Load());
    const PcSettings& s = PcSettings::Current();
    EXPECT_EQ(s.ScreenWidth, 800);
    EXPECT_EQ(s.ScreenHeight, 600);
    EXPECT_EQ(s.InputDevice[0], 0);
    EXPECT_EQ(s.GraphicsDevice[0], 0);
    EXPECT_EQ(s.VSync, 0);
    EXPECT_NEAR(PcSettings::MouseFactor, 0.1173415f, 1e-6f);
}

TEST_F(PcSettingsTest, TheSmallestStoredMouseSensitivityGivesTheSmallestFactor)
{
    store.SetDword(PcSettings::kKey, "MouseSensitivity", 0x80000000u);
    ASSERT_TRUE(PcSettings::Load());
    EXPECT_EQ(PcSettings::Current().MouseSensitivity, INT32_MIN);
    EXPECT_FLOAT_EQ(PcSettings::MouseFactor, 0.1f);
}

TEST_F(PcSettingsTest, FailedWriteIsReported)
{
    folder.Write("settings.reg/inside", "a folder where the file should be");
    LogCapture log;
    EXPECT_FALSE(PcSettings::Save());
    EXPECT_TRUE(log.Has({"SettingsStore::Save: cannot write", (folder / "settings.reg").c_str()}));

    vyk::SettingsStore::SetInstance(nullptr);
    EXPECT_FALSE(PcSettings::Save());
    EXPECT_TRUE(log.Has({"PcSettings::Save: there is no settings store"}));
}

} // namespace
