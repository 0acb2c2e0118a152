/*
 * Tests the setup dialogs as forms without a window: OnChange and OnPress stand for the user, and
 * control values, ticks and enabled states are read back directly. The fixture offers two cards, a
 * capable first one and a second one lacking several abilities, so that switching between them
 * shows how the controls follow the adapter. A dialog takes its opening state from the shared
 * settings, which is why tests change these before building it. Most choices reach the settings
 * only on OK, but a change of adapter is stored at once.
 */
#include "vykApp/setup/SetupDialogs.h"

#include "vykApp/setup/SetupStep.h"
#include "vykApp/system/PosixArgs.h"
#include "vykApp/tests/setup/SetupFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestText.h"

#include <fstream>

using namespace vyk;

namespace {

class SetupDialogsTest : public SetupTest {
protected:
    void SetUp() override
    {
        SetupTest::SetUp();
        vyk::SetupAdapter second = Adapter(2, "second card");
        second.HasFullScreenEffects = second.HasMipmaps = second.HasGamma = false;
        second.NeedsReducedTextures = true;
        Add(Adapter(1, "first card"), kModes);
        // Two modes without a refresh rate. The tests below rely on 640 by 480 being unable to
        // antialias on this card and 1280 by 1024 being able to.
        Add(second, {{640, 480, kX8R8G8B8, 0, 32, 0}, {1280, 1024, kX8R8G8B8, 1, 32, 0}});
        // Index 0 with identifier 1, the first card, so the dialogs open on a stored choice that
        // matches.
        Choose(0, 1);
        StoreSize(800, 600, kX8R8G8B8, 60);
        // Turns the close-programs warning off, so that tests expecting no dialogs do not meet it.
        Settings().ProgramsWarnings = 0;
    }
};

TEST_F(SetupDialogsTest, TheStandardDialogOpensOnTheStoredChoice)
{
    Settings().TripleBuffer = 1;
    Settings().VSync = 0;
    StandardSetupDialog dialog(adapters, ui);
    EXPECT_STREQ(dialog.Caption(), "Ashgrave 2 Setup Dialog");
    const DialogControl* list = dialog.Control(kIdAdapterList);
    ASSERT_EQ(list->items.Count(), 2);
    EXPECT_EQ(list->items[1], "second card");
    EXPECT_EQ(list->value, 0);
    const DialogControl* modes = dialog.Control(kIdModeList);
    ASSERT_EQ(modes->items.Count(), 4);
    EXPECT_EQ(modes->items[2], "Width: 800,  Height: 600,  Bit depth: 32 (60Hz)");
    // Index 2 is the 800 by 600, 32-bit, 60 Hz mode that SetUp stored.
    EXPECT_EQ(modes->value, 2);
    EXPECT_TRUE(dialog.Ticked(kIdTripleBuffer));
    EXPECT_FALSE(dialog.Ticked(kIdVSync));
    EXPECT_TRUE(dialog.Enabled(kIdAntialias));
    // The control exists without being shown, so its tick and enabled state can still be read.
    EXPECT_FALSE(dialog.Control(kIdMotionBlur)->visible);
    EXPECT_EQ(dialog.Result(), DialogForm::kOpen);
}

TEST_F(SetupDialogsTest, AnAdapterIndexThatIsGoneOpensOnTheFirstCapableAdapter)
{
    Settings().RenderDeviceID = 9;
    StandardSetupDialog dialog(adapters, ui);
    EXPECT_EQ(dialog.Value(kIdAdapterList), 0);
    // Building the dialog is enough to correct the stored index from 9 to 0; no button has been
    // pressed.
    EXPECT_EQ(Settings().RenderDeviceID, 0);
}

// The antialias rule of the standard dialog, step by step on the first card (which has the full-screen
// effects): mode, then a box; what the two boxes show afterwards.
TEST_F(SetupDialogsTest, AntialiasingAndTheFullScreenEffectsExcludeEachOther)
{
    StandardSetupDialog dialog(adapters, ui);
    // A change to one control, then the state expected of both boxes.
    struct Step {
        int32_t id, value;
        bool antialiasTicked, antialiasEnabled, effectsTicked, effectsEnabled;
    };
    // The steps share one dialog, so each starts where the one before ended and their order
    // matters. Ticking one box disables the other, and unticking it enables the other again
    // without ticking it. Moving to mode 3 unticks and disables antialiasing, which frees the
    // effects box.
    const Step steps[] = {
        {kIdAntialias, 1, true, true, false, false},
        {kIdAntialias, 0, false, true, false, true},
        {kIdMotionBlur, 1, false, false, true, true},
        {kIdMotionBlur, 0, false, true, false, true},
        {kIdAntialias, 1, true, true, false, false},
        {kIdModeList, 3, false, false, false, true}, // 1024 by 768 cannot antialias
        {kIdAntialias, 1, false, false, false, true}, // a disabled box does not take the tick
        {kIdModeList, 0, false, true, false, true},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& s = steps[i];
        dialog.OnChange(s.id, s.value);
        EXPECT_EQ(dialog.Ticked(kIdAntialias), s.antialiasTicked) << "step " << i;
        EXPECT_EQ(dialog.Enabled(kIdAntialias), s.antialiasEnabled) << "step " << i;
        EXPECT_EQ(dialog.Ticked(kIdMotionBlur), s.effectsTicked) << "step " << i;
        EXPECT_EQ(dialog.Enabled(kIdMotionBlur), s.effectsEnabled) << "step " << i;
    }
}

TEST_F(SetupDialogsTest, ANewAdapterRefillsTheModesAndFollowsItsCapabilities)
{
    Settings().ReducedTextures = 0;
    StandardSetupDialog dialog(adapters, ui);
    // The stored mode is 800 by 600, but this card offers only 640 by 480 and 1280 by 1024, so
    // index 0 is the one that fits.
    dialog.OnChange(kIdAdapterList, 1);
    // Stored by the change itself, before any OK.
    EXPECT_EQ(Settings().RenderDeviceID, 1);
    const DialogControl* modes = dialog.Control(kIdModeList);
    ASSERT_EQ(modes->items.Count(), 2);
    EXPECT_EQ(modes->items[0], "Width: 640,  Height: 480,  Bit depth: 32");
    // 800 by 600 is not there: the largest mode within it.
    EXPECT_EQ(modes->value, 0);
    // Disabled for different reasons: antialiasing because of the selected mode, the effects
    // because the card has none.
    EXPECT_FALSE(dialog.Enabled(kIdAntialias));
    EXPECT_FALSE(dialog.Enabled(kIdMotionBlur));
}

TEST_F(SetupDialogsTest, AModeListWithNothingWithinTheStoredSizeSelectsTheSmallestMode)
{
    // Smaller than every mode, so no mode fits within it. The dialog still needs a valid
    // selection, and OK then stores that mode's real size.
    StoreSize(320, 200, kX8R8G8B8, 60);
    StandardSetupDialog dialog(adapters, ui);
    EXPECT_EQ(dialog.SelectedMode(), 0);
    dialog.OnPress(kIdOk);
    EXPECT_EQ(Settings().ScreenWidth, 640);
    EXPECT_EQ(Settings().ScreenHeight, 480);
}

TEST_F(SetupDialogsTest, OkStoresTheChoiceAndTheBoxesCancelStoresNothing)
{
    // A copy of the whole structure, so that the memcmp below catches a change to any setting and
    // not only to the ones touched here.
    const PcSettings before = Settings();
    {
        StandardSetupDialog dialog(adapters, ui);
        // The adapter is left alone in this part, since changing it is stored at once and would
        // not be undone by Cancel.
        dialog.OnChange(kIdModeList, 0);
        dialog.OnChange(kIdTripleBuffer, 1);
        dialog.OnChange(kIdMovieReplay, 1);
        dialog.OnPress(kIdCancel);
        EXPECT_EQ(dialog.Result(), 0);
        EXPECT_EQ(std::memcmp(&Settings(), &before, sizeof before), 0);
    }
    // Zeroed so that the identifier 2 expected below must have been written through the dialog.
    std::memset(Settings().GraphicsDevice, 0, 16);
    StandardSetupDialog dialog(adapters, ui);
    // The adapter comes before the mode because changing it refills the mode list; index 1 then
    // means 1280 by 1024 on the second card.
    dialog.OnChange(kIdAdapterList, 1);
    dialog.OnChange(kIdModeList, 1);
    dialog.OnChange(kIdTripleBuffer, 1);
    dialog.OnChange(kIdLowQualityTextures, 0);
    dialog.OnChange(kIdMovieReplay, 1);
    dialog.OnPress(kIdOk);
    EXPECT_EQ(dialog.Result(), 1);
    const PcSettings& s = Settings();
    EXPECT_EQ(s.RenderDeviceID, 1);
    EXPECT_EQ(s.GraphicsDevice[0], 2);
    EXPECT_EQ(s.ModeID, 1);
    EXPECT_EQ(s.ScreenWidth, 1280);
    EXPECT_EQ(s.ScreenHeight, 1024);
    // The second card's modes carry no refresh rate, so 0 replaces the 60 stored before.
    EXPECT_EQ(s.RefreshRate, 0);
    EXPECT_EQ(s.TripleBuffer, 1);
    EXPECT_EQ(s.ForceDDrawMovieReplay, 1);
    EXPECT_EQ(s.ReducedTextures, 0);
}

// Reset works on the bindings file of the save folder the configuration found.
class SetupResetTest : public SetupDialogsTest {
protected:
    void SetUp() override
    {
        SetupDialogsTest::SetUp();
        // The scratch folder has to be the home before Load runs, so that the save folder found is
        // inside it and the reset deletes a file made for the test.
        folder.UseAsHome();
        const char* argv[] = {"ashgrave2"};
        args = PosixArgs::Create(1, argv, "Ashgrave 2");
        args->Load(store);
        // The name is appended without a separator, so the save folder's text must already end in
        // one.
        bindings = std::string(PosixArgs::SaveFolder().CText()) + "settings.cfg";
        // The temporary stream is closed at the end of the statement, so the file is complete on
        // disk before a test looks for it.
        std::ofstream(bindings) << "bindings";
    }
    void TearDown() override
    {
        PosixArgs::Destroy();
        SetupDialogsTest::TearDown();
    }

    LogCapture log; // the configuration's notes on the missing data folder
    // Obtained from PosixArgs::Create and given up through PosixArgs::Destroy in TearDown, so it
    // must not be deleted here.
    PosixArgs* args = nullptr;
    std::string bindings;
};

TEST_F(SetupResetTest, ResetAnsweredNoChangesNothing)
{
    Settings().TripleBuffer = 1;
    StandardSetupDialog dialog(adapters, ui);
    // Taken after the dialog is built, because building it can itself correct the settings; only
    // the effect of Reset is compared.
    const PcSettings before = Settings();
    dialog.OnPress(kIdReset);
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(ui.questions[0], Cat("Ashgrave 2: ", StandardSetupDialog::kResetQuestion));
    EXPECT_EQ(std::memcmp(&Settings(), &before, sizeof before), 0);
    EXPECT_TRUE(ScratchFolder::Exists(bindings));
    EXPECT_EQ(dialog.Result(), DialogForm::kOpen);
}

TEST_F(SetupResetTest, ResetAnsweredYesDeletesTheBindingsAndRestoresAndSavesTheDefaults)
{
    Settings().TripleBuffer = 1;
    // Differs from the default of 9 and has no control in this test, so the 9 below shows that all
    // settings are reset, not just those on display.
    Settings().MusicVolume = 2;
    StandardSetupDialog dialog(adapters, ui);
    dialog.OnChange(kIdTripleBuffer, 1);
    ui.answerYes = true;
    dialog.OnPress(kIdReset);
    EXPECT_FALSE(ScratchFolder::Exists(bindings));
    const PcSettings& s = Settings();
    EXPECT_EQ(s.MusicVolume, 9);
    EXPECT_EQ(s.TripleBuffer, 0);
    // 0 keeps the warning turned off. A first run with it turned on would show it, and choosing
    // the device again after the reset must not.
    EXPECT_EQ(s.ProgramsWarnings, 0);
    EXPECT_TRUE(ui.dialogs.empty()) << "no warning after a reset";
    // Chosen again as on a first run, and saved.
    EXPECT_EQ(s.RenderDeviceID, 0);
    EXPECT_EQ(s.ScreenWidth, 800);
    EXPECT_EQ(StoredDword("RenderDeviceID"), 0u);
    EXPECT_EQ(StoredDword("MusicVolume"), 9u);
    // The open dialog is refreshed as well: the tick made before the reset is gone, and the mode
    // list shows the newly chosen mode.
    EXPECT_FALSE(dialog.Ticked(kIdTripleBuffer));
    EXPECT_EQ(dialog.Value(kIdModeList), 2);
    EXPECT_EQ(dialog.Result(), DialogForm::kOpen);
}

TEST_F(SetupDialogsTest, TheWarningStoresItsBoxWithEitherButton)
{
    struct Case {
        int32_t programsWarnings;
        int32_t tick; // -1: left as it opened
        int32_t button;
        int32_t result, stored;
    };
    // The box is the inverse of the setting: 0 opens it ticked, and ticking it stores 0. In the
    // third row it opens unticked, is ticked and then cancelled, which gives result 0 and stored
    // 0. The last row goes the other way and stores 1, also on Cancel.
    const Case cases[] = {
        {0, -1, kIdOk, 1, 0}, {1, -1, kIdOk, 1, 1}, {1, 1, kIdCancel, 0, 0}, {0, 0, kIdCancel, 0, 1},
    };
    for (const Case& c : cases) {
        Settings().ProgramsWarnings = c.programsWarnings;
        CloseAppsWarningDialog warning(Settings());
        EXPECT_STREQ(warning.Caption(), "Ashgrave 2");
        EXPECT_EQ(warning.Ticked(kIdDontShowAgain), c.programsWarnings == 0);
        if (c.tick >= 0)
            warning.OnChange(kIdDontShowAgain, c.tick);
        warning.OnPress(c.button);
        EXPECT_EQ(warning.Result(), c.result);
        EXPECT_EQ(Settings().ProgramsWarnings, c.stored);
    }
}

TEST_F(SetupDialogsTest, TheExtendedDialogShowsEverySettingAndItsDeveloperGroupOnDemand)
{
    PcSettings& s = Settings();
    // Set before the dialog is built, which is when its controls take their values. s refers to
    // the live settings, so it also shows what OK stores later.
    s.Filter = 2;
    s.GammaLevel = 14;
    s.PureDevice = 1;
    s.ShowDevTech = 0;
    s.BrisalyzerMode = 1;
    ExtendedSetupDialog dialog(adapters, ui);
    const DialogControl* filters = dialog.Control(kIdFilterList);
    ASSERT_EQ(filters->items.Count(), 4);
    EXPECT_EQ(filters->items[3], "Anisotropic");
    EXPECT_EQ(filters->value, 2);
    EXPECT_EQ(dialog.Value(kIdGammaSlider), 14);
    EXPECT_EQ(dialog.Control(kIdGammaSlider)->maxValue, 20);
    EXPECT_TRUE(dialog.Ticked(kIdPureDevice));
    EXPECT_FALSE(dialog.Enabled(kIdWindowed));
    EXPECT_FALSE(dialog.ShowsDevTech());
    // A hidden control still has its value: the box is ticked from PureDevice although the group
    // is closed.
    EXPECT_FALSE(dialog.Control(kIdPureDevice)->visible);
    dialog.OnChange(kIdShowDevTech, 1);
    EXPECT_TRUE(dialog.ShowsDevTech());
    EXPECT_TRUE(dialog.Control(kIdForceRefDevice)->visible);

    // Beyond the slider's maximum of 20, so 20 is what OK stores.
    dialog.OnChange(kIdGammaSlider, 25);
    dialog.OnChange(kIdFilterList, 3);
    dialog.OnChange(kIdPureDevice, 0);
    dialog.OnChange(kIdMovieReplay, 1);
    dialog.OnPress(kIdOk);
    EXPECT_EQ(dialog.Result(), 1);
    EXPECT_EQ(s.GammaLevel, 20);
    EXPECT_EQ(s.Filter, 3);
    EXPECT_EQ(s.PureDevice, 0);
    EXPECT_EQ(s.ShowDevTech, 1);
    EXPECT_EQ(s.ForceDDrawMovieReplay, 1);
    // It was 1 before, and no step here sets it, so OK itself puts it to 0.
    EXPECT_EQ(s.BrisalyzerMode, 0);
}

TEST_F(SetupDialogsTest, TheExtendedDialogFollowsTheNewAdaptersCapabilities)
{
    // Both start opposite to what the second card allows, so the ticks checked below must come
    // from changing the adapter.
    Settings().ReducedTextures = 0;
    Settings().MipMap = 1;
    ExtendedSetupDialog dialog(adapters, ui);
    EXPECT_TRUE(dialog.Enabled(kIdGammaSlider));
    EXPECT_TRUE(dialog.Enabled(kIdMipMap));
    dialog.OnChange(kIdAdapterList, 1);
    EXPECT_EQ(Settings().GraphicsDevice[0], 2);
    EXPECT_FALSE(dialog.Enabled(kIdGammaSlider));
    // Without gamma the slider is not just disabled but moved to 0.
    EXPECT_EQ(dialog.Value(kIdGammaSlider), 0);
    EXPECT_FALSE(dialog.Enabled(kIdMipMap));
    EXPECT_FALSE(dialog.Ticked(kIdMipMap));
    // The card needs reduced textures, so the box is ticked and then disabled, which keeps the
    // user from unticking it.
    EXPECT_TRUE(dialog.Ticked(kIdReducedTextures));
    EXPECT_FALSE(dialog.Enabled(kIdReducedTextures));
    EXPECT_FALSE(dialog.Enabled(kIdAntialias)) << "640 by 480 on this card cannot antialias";
    // Antialiasing depends on the mode and not only on the card: 1280 by 1024 enables the box
    // again.
    dialog.OnChange(kIdModeList, 1);
    EXPECT_TRUE(dialog.Enabled(kIdAntialias));
}

} // namespace
