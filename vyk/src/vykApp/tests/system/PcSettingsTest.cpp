/*
 * Checks that PcSettings goes to the settings store and back: which values are saved, which stored
 * values are accepted, and what happens without a game name, a stored key or a store. The store is
 * created over a file in a scratch folder, and the key is built from the name of the game object,
 * so both must exist before Save or Load can succeed. Tests plant values directly in the store to
 * tell what Load read from what was already in memory.
 */
#include "vykApp/system/PcSettings.h"

#include "platform/store/SettingsStore.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScopedService.h"
#include "tests/support/ScratchFolder.h"
#include "vykApp/tests/StubGame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

namespace {

// The game is held in an optional so that a test can remove it halfway and see the key lose its
// name.
class PcSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = vyk::SettingsStore::Create(vyk::String::FromText((folder / "settings.reg").c_str()));
    }
    void TearDown() override { vyk::SettingsStore::Destroy(); }

    // The settings key carries the game's name.
    std::optional<vyktest::ScopedService<vyk::GameBase, vyktest::StubGame>> game{std::in_place, "Ashgrave 2"};
    ScratchFolder folder;
    vyk::SettingsStore* store = nullptr;
    vyktest::ScopedService<PcSettings> settings;
};

TEST_F(PcSettingsTest, WithoutAGameObjectNothingIsReadOrWrittenUnderANamelessKey)
{
    PcSettings::Instance()->SetDefaults();
    // Saved under the named key, and different from both the default 800 and the 1024 planted
    // later, so the width shows where it came from.
    PcSettings::Instance()->ScreenWidth = 1920;
    ASSERT_TRUE(PcSettings::Instance()->Save());
    game.reset();
    ASSERT_STREQ(PcSettings::Key().CText(), "SOFTWARE\\Wexmoor\\\\1.00.000");
    store->SetDword(PcSettings::Key().CText(), "ScreenWidth", 1024);

    LogCapture log;
    EXPECT_FALSE(PcSettings::Instance()->Load());
    // Load fails, yet the width is neither 1920 nor 1024: the defaults are put back even when
    // nothing can be read.
    EXPECT_EQ(PcSettings::Instance()->ScreenWidth, 800);
    EXPECT_FALSE(PcSettings::Instance()->Save());
    EXPECT_TRUE(log.Has({"PcSettings::Load: no game has set its product name"})) << log.All();
    EXPECT_TRUE(log.Has({"PcSettings::Save: no game has set its product name"})) << log.All();
    EXPECT_EQ(store->Values(PcSettings::Key().CText())->Count(), 1); // only the test's own value
}

TEST_F(PcSettingsTest, WithoutStoredSettingsEveryDefaultHolds)
{
    // A marker no default would give, to show whether Load touches the factor when it finds
    // nothing stored.
    PcSettings::Instance()->MouseFactor = 5.0f;
    EXPECT_FALSE(PcSettings::Instance()->Load());
    const PcSettings& s = *PcSettings::Instance();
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
    EXPECT_EQ(PcSettings::Instance()->MouseFactor, 5.0f); // not recomputed without stored settings
}

TEST_F(PcSettingsTest, SavedSettingsLoadBackButTheExtendedDialogFlag)
{
    PcSettings::Instance()->SetDefaults();
    PcSettings& s = *PcSettings::Instance();
    s.Windowed = 1;
    s.RenderDeviceID = 2;
    s.ScreenWidth = 1920;
    s.MipmapBias = -0.5f;
    s.MouseSensitivity = 11;
    s.GraphicsDevice[15] = 0xAB;
    s.ExtendedDialog = 1;
    // The store holds 7 and memory 1, so a Save that wrote the flag would show up as a 1 after
    // reloading.
    store->SetDword(PcSettings::Key().CText(), "ExtendedDialog", 7);
    ASSERT_TRUE(PcSettings::Instance()->Save());
    // The planted flag is one of the values counted here.
    EXPECT_EQ(store->Values(PcSettings::Key().CText())->Count(), PcSettings::kStoredValueCount);

    const vyk::String path = store->Path();
    // A new store over the same file proves that the values reached the disk and were not just
    // kept in the old object.
    vyk::SettingsStore::Destroy();
    store = vyk::SettingsStore::Create(path);
    ASSERT_TRUE(store->Load());
    PcSettings::Instance()->SetDefaults();
    ASSERT_TRUE(PcSettings::Instance()->Load());
    EXPECT_EQ(s.Windowed, 1);
    EXPECT_EQ(s.RenderDeviceID, 2);
    EXPECT_EQ(s.ScreenWidth, 1920);
    EXPECT_EQ(s.ScreenHeight, 600);
    EXPECT_EQ(s.MipmapBias, -0.5f);
    EXPECT_EQ(s.GraphicsDevice[15], 0xAB);
    EXPECT_EQ(s.ExtendedDialog, 7); // whatever the store holds
    // Load works out the factor from the sensitivity: 11 gives 1.6, while 0 gives about 0.117 in
    // the next test.
    EXPECT_NEAR(PcSettings::Instance()->MouseFactor, 1.6f, 1e-6f);
}

TEST_F(PcSettingsTest, ValuesOfAnotherKindOrSizeKeepTheirDefaults)
{
    const uint8_t eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Four bytes are as long as a number, so this value can be refused for its kind alone.
    store->SetBinary(PcSettings::Key().CText(), "ScreenWidth", eight, 4); // binary, not a number
    store->SetText(PcSettings::Key().CText(), "ScreenHeight", vyk::String::FromText("1080"));
    // The first byte is 1, so even a partial copy of these eight bytes would be noticed in
    // InputDevice[0].
    store->SetBinary(PcSettings::Key().CText(), "InputDevice", eight, 8);
    store->SetDword(PcSettings::Key().CText(), "GraphicsDevice", 1);
    // These two are well formed and must be taken although their neighbours are refused.
    store->SetDword(PcSettings::Key().CText(), "VSync", 0);
    store->SetDword(PcSettings::Key().CText(), "MouseSensitivity", 0);
    ASSERT_TRUE(PcSettings::Instance()->Load());
    const PcSettings& s = *PcSettings::Instance();
    EXPECT_EQ(s.ScreenWidth, 800);
    EXPECT_EQ(s.ScreenHeight, 600);
    EXPECT_EQ(s.InputDevice[0], 0);
    EXPECT_EQ(s.GraphicsDevice[0], 0);
    EXPECT_EQ(s.VSync, 0);
    EXPECT_NEAR(PcSettings::Instance()->MouseFactor, 0.1173415f, 1e-6f);
}

TEST_F(PcSettingsTest, TheSmallestStoredMouseSensitivityGivesTheSmallestFactor)
{
    // The stored number is unsigned; its bits read as a signed value are INT32_MIN, the lowest
    // sensitivity there can be.
    store->SetDword(PcSettings::Key().CText(), "MouseSensitivity", 0x80000000u);
    ASSERT_TRUE(PcSettings::Instance()->Load());
    EXPECT_EQ(PcSettings::Instance()->MouseSensitivity, INT32_MIN);
    EXPECT_FLOAT_EQ(PcSettings::Instance()->MouseFactor, 0.1f);
}

TEST_F(PcSettingsTest, FailedWriteIsReported)
{
    // Writing a file below "settings.reg" turns that name into a folder, so the store cannot open
    // it as a file.
    folder.Write("settings.reg/inside", "a folder where the file should be");
    LogCapture log;
    EXPECT_FALSE(PcSettings::Instance()->Save());
    EXPECT_TRUE(log.Has({"SettingsStore::Save: cannot write", (folder / "settings.reg").c_str()}));

    // TearDown destroys the store a second time after this, so Destroy has to accept that there is
    // none.
    vyk::SettingsStore::Destroy();
    EXPECT_FALSE(PcSettings::Instance()->Save());
    EXPECT_TRUE(log.Has({"PcSettings::Save: there is no settings store"}));
}

} // namespace
