/*
 * Runs CheckGraphicsDevice over made-up adapters and a scripted UI and checks its three answers:
 * Unchanged, Changed and EndProgram. A test fills adapters, stores an earlier choice with Choose
 * and StoreSize, decides how dialogs are answered, and then reads the settings the check has
 * written. The settings are one shared instance, so loops put back what the previous round
 * changed. Two values name an adapter: RenderDeviceID is its index in the list, while
 * GraphicsDevice holds the card's identifier, which tells a swapped card from the old one.
 */
#include "vykApp/tests/setup/SetupFixture.h"

#include "platform/dialog/DialogForm.h"
#include "vykApp/setup/SetupDialogs.h"

using vyk::CheckGraphicsDevice;
using vyk::DeviceCheckAnswer;
using vyk::SetupMode;
using vyk::SetupModes::ChooseWithin;

namespace {

// Adds a scripted answer to the fixture: Press installs a callback that answers the next dialogs
// with one button.
class DeviceCheckTest : public SetupTest {
protected:
    // Presses a button of whichever dialog comes, and notes the warning's tick when it came.
    void Press(int32_t button)
    {
        ui.onDialog = [this, button](vyk::DialogForm& form) {
            auto* warning = dynamic_cast<vyk::CloseAppsWarningDialog*>(&form);
            // The cast gives null for other dialogs, which are still answered but leave
            // warningTicked alone. The tick is read before the press, so it shows how the box
            // opened.
            if (warning)
                warningTicked = warning->Ticked(vyk::kIdDontShowAgain);
            form.OnPress(button);
        };
    }

    // -1 means no warning has come; otherwise 0 or 1 for the box as it opened.
    int warningTicked = -1;
};

TEST_F(DeviceCheckTest, FirstRunWarnsPreTickedAndTakesTheFirstCapableAdapterAndTheLargestModeWithin800By600)
{
    vyk::SetupAdapter broken = Adapter(1);
    // The broken adapter sits at index 0, so the check has to move on to index 1. There the index
    // (1) and the identifier (2) differ, which lets the checks below tell them apart.
    broken.NotCapable = true;
    Add(broken, kModes);
    Add(Adapter(2), kModes);
    Press(vyk::kIdOk);

    // A first run has no earlier choice to differ from, so choosing an adapter and a mode is not
    // answered as a change.
    EXPECT_EQ(CheckGraphicsDevice(adapters, ui), DeviceCheckAnswer::Unchanged);
    EXPECT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(warningTicked, 1);
    EXPECT_TRUE(ui.errors.empty());
    const PcSettings& s = Settings();
    EXPECT_EQ(s.RenderDeviceID, 1);
    EXPECT_EQ(s.GraphicsDevice[0], 2);
    // Looking at the first and last of the 16 bytes shows that the identifier fills the whole
    // field.
    EXPECT_EQ(s.GraphicsDevice[15], 2);
    // Of the two 800 by 600 modes the deeper one.
    EXPECT_EQ(s.ModeID, 2);
    EXPECT_EQ(s.ScreenWidth, 800);
    EXPECT_EQ(s.ScreenHeight, 600);
    EXPECT_EQ(s.ScreenDepth, kX8R8G8B8);
    EXPECT_EQ(s.RefreshRate, 60);
    EXPECT_EQ(StoredDword("ProgramsWarnings"), 0u) << "the warning's answer is saved at once";
}

// Settings chosen before on adapter 0 (identifier 1), stored as 800 by 600 at 32 bits: what the check
// keeps, chooses again and answers.
TEST_F(DeviceCheckTest, AChoiceMadeBeforeIsKeptOrMadeAgainAndAChangeIsAnswered)
{
    // What was stored before, then the adapter, mode and answer expected after the check. A
    // storedIdentifier other than 1 means that the card at index 0 is no longer the one chosen.
    struct Case {
        const char* what;
        uint8_t storedIdentifier;
        int32_t width, height, format, refresh;
        int32_t device, modeId, chosenWidth, chosenHeight;
        DeviceCheckAnswer answer;
    };
    // The mode can stay the same and the answer still be Changed: identifier 7 against 1, or 85 Hz
    // where only 60 is offered. 1280 by 1024 falls back to the largest mode within it, 1024 by
    // 768. Nothing fits within 320 by 200, so mode 0 is taken although it is larger.
    const Case cases[] = {
        {"everything still there", 1, 800, 600, kX8R8G8B8, 60, 0, 2, 800, 600, DeviceCheckAnswer::Unchanged},
        {"another card in the slot", 7, 800, 600, kX8R8G8B8, 60, 0, 2, 800, 600, DeviceCheckAnswer::Changed},
        {"refresh rate gone", 1, 800, 600, kX8R8G8B8, 85, 0, 2, 800, 600, DeviceCheckAnswer::Changed},
        {"larger size gone", 1, 1280, 1024, kX8R8G8B8, 60, 0, 3, 1024, 768, DeviceCheckAnswer::Changed},
        {"nothing within the size", 1, 320, 200, kX8R8G8B8, 60, 0, 0, 640, 480, DeviceCheckAnswer::Changed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The check writes its own choice into the shared settings, so defaults and the adapter
        // list are restored for each case.
        PcSettings::Instance()->SetDefaults();
        adapters.Clear();
        Add(Adapter(1), kModes);
        Add(Adapter(2), kModes);
        Settings().ProgramsWarnings = 0;
        Choose(0, c.storedIdentifier);
        // A stale index on purpose. The first case still ends with mode 2 and Unchanged, so the
        // stored mode is looked up by its size, format and refresh rate and not by this number.
        Settings().ModeID = 99;
        StoreSize(c.width, c.height, c.format, c.refresh);

        EXPECT_EQ(CheckGraphicsDevice(adapters, ui), c.answer);
        const PcSettings& s = Settings();
        EXPECT_EQ(s.RenderDeviceID, c.device);
        EXPECT_EQ(s.GraphicsDevice[0], 1);
        EXPECT_EQ(s.ModeID, c.modeId);
        EXPECT_EQ(s.ScreenWidth, c.chosenWidth);
        EXPECT_EQ(s.ScreenHeight, c.chosenHeight);
        EXPECT_EQ(s.ScreenDepth, kModes[c.modeId].Format);
    }
    EXPECT_TRUE(ui.dialogs.empty()) << "no warning once it was turned off";
}

TEST_F(DeviceCheckTest, AStoredAdapterThatIsGoneOrIncapableMovesToTheFirstCapableOne)
{
    vyk::SetupAdapter first = Adapter(1);
    Add(first, kModes);
    vyk::SetupAdapter second = Adapter(2);
    second.NotCapable = true;
    Add(second, kModes);
    Settings().ProgramsWarnings = 0;
    StoreSize(800, 600, kX8R8G8B8, 60);
    // Index 1 is an adapter that is present but incapable; index 5 is past the end of a list of
    // two.
    for (int32_t stored : {1, 5}) {
        // Identifier 2 matches the second adapter, so for index 1 the move is caused by its
        // incapability and not by a different card.
        Choose(stored, 2);
        EXPECT_EQ(CheckGraphicsDevice(adapters, ui), DeviceCheckAnswer::Changed) << stored;
        EXPECT_EQ(Settings().RenderDeviceID, 0) << stored;
        EXPECT_EQ(Settings().GraphicsDevice[3], 1) << stored;
    }
}

TEST_F(DeviceCheckTest, WithoutACapableAdapterTheProgramEndsAfterSayingSo)
{
    // An empty list and a list holding only an incapable adapter must end the same way.
    for (bool anyAdapter : {false, true}) {
        adapters.Clear();
        ui.errors.clear();
        if (anyAdapter) {
            vyk::SetupAdapter broken = Adapter(1);
            broken.NotCapable = true;
            Add(broken, kModes);
        }
        Settings().ProgramsWarnings = 0;
        EXPECT_EQ(CheckGraphicsDevice(adapters, ui), DeviceCheckAnswer::EndProgram);
        // ASSERT guards the index on the next line. One error is expected, which also shows that
        // it is not reported twice.
        ASSERT_EQ(ui.errors.size(), 1u);
        EXPECT_EQ(ui.errors[0], std::string(vyk::SetupText::ErrorCaption().CText()) + ": " + vyk::SetupText::kNoCapableAdapter);
    }
}

TEST_F(DeviceCheckTest, ACancelledWarningEndsTheProgramAndKeepsTheTickSaved)
{
    Add(Adapter(1), kModes);
    Choose(0, 1);
    // With 1 the warning is shown and its box opens unticked, so the 0 found in the store below
    // comes from the callback's tick.
    Settings().ProgramsWarnings = 1;
    ui.onDialog = [](vyk::DialogForm& form) {
        form.OnChange(vyk::kIdDontShowAgain, 1);
        form.OnPress(vyk::kIdCancel);
    };
    EXPECT_EQ(CheckGraphicsDevice(adapters, ui), DeviceCheckAnswer::EndProgram);
    EXPECT_EQ(StoredDword("ProgramsWarnings"), 0u);
    EXPECT_EQ(StoredDword("RenderDeviceID"), 0u) << "the settings are saved as they stand";
}

TEST_F(DeviceCheckTest, AWarningThatCannotBeShownLetsStartUpGoOn)
{
    Add(Adapter(1), kModes);
    // A warning that cannot be shown counts as accepted. Taken as a Cancel it would give
    // EndProgram, as in the test before.
    ui.canShow = false;
    EXPECT_EQ(CheckGraphicsDevice(adapters, ui), DeviceCheckAnswer::Unchanged);
    EXPECT_EQ(Settings().RenderDeviceID, 0);
}

TEST_F(DeviceCheckTest, OptionsTheAdapterOrModeCannotHaveAreRepaired)
{
    vyk::SetupAdapter poor = Adapter(1);
    // The first adapter lacks everything this test repairs; the second keeps the fixture's
    // defaults and serves as the comparison.
    poor.HasMipmaps = poor.HasFullScreenEffects = poor.HasNPatches = poor.HasGamma = false;
    poor.NeedsReducedTextures = true;
    poor.NoWindowed = true;
    Add(poor, kModes);
    Add(Adapter(2), kModes);
    struct Case {
        int32_t adapter;
        int32_t width; // 1024: a mode without antialiasing
        int32_t antialias, motionBlur, mipMap, reduced, nPatches, gamma;
    };
    // Set before each case: Antialias 1, MotionBlur 1, MipMap 0, ReducedTextures 0, UseNPatches 1, gamma 15.
    const Case cases[] = {
        {0, 800, 1, 0, 0, 1, 0, 10},  // the poor adapter: every repair; antialiasing beats the effects
        {1, 800, 1, 0, 1, 0, 1, 15},  // a good adapter: antialiasing still beats the effects
        {1, 1024, 0, 1, 1, 0, 1, 15}, // a mode without antialiasing leaves the effects
    };
    for (const Case& c : cases) {
        // Packs both inputs into one number for the failure message: adapter 1 at width 1024 shows
        // as 11024.
        SCOPED_TRACE(c.adapter * 10000 + c.width);
        // A reference to the live settings, so the checks below read what CheckGraphicsDevice
        // wrote.
        PcSettings& s = Settings();
        s.ProgramsWarnings = 0;
        // Identifiers here are the index plus 1, so the stored card always matches and cannot
        // itself cause a Changed.
        Choose(c.adapter, uint8_t(c.adapter + 1));
        StoreSize(c.width, c.width == 800 ? 600 : 768, kX8R8G8B8, 60);
        s.Antialias = s.MotionBlur = s.UseNPatches = 1;
        s.MipMap = s.ReducedTextures = 0;
        s.GammaLevel = 15;
        // Repairing options alone is not answered as a change; the adapter and the mode are still
        // the stored ones.
        EXPECT_EQ(CheckGraphicsDevice(adapters, ui), DeviceCheckAnswer::Unchanged);
        EXPECT_EQ(s.Antialias, c.antialias);
        EXPECT_EQ(s.MotionBlur, c.motionBlur);
        EXPECT_EQ(s.MipMap, c.mipMap);
        EXPECT_EQ(s.ReducedTextures, c.reduced);
        EXPECT_EQ(s.UseNPatches, c.nPatches);
        EXPECT_EQ(s.GammaLevel, c.gamma);
    }
}

TEST_F(DeviceCheckTest, AnAdapterWithoutModesKeepsTheStoredSizeAndIsNoChange)
{
    Add(Adapter(1), {});
    Settings().ProgramsWarnings = 0;
    Choose(0, 1);
    // Without modes there is none that could antialias, so this is expected to be cleared while
    // the size is left alone.
    Settings().Antialias = 1;
    EXPECT_EQ(CheckGraphicsDevice(adapters, ui), DeviceCheckAnswer::Unchanged);
    EXPECT_EQ(Settings().ScreenWidth, 800);
    EXPECT_EQ(Settings().ScreenHeight, 600);
    EXPECT_EQ(Settings().Antialias, 0);
}

TEST_F(DeviceCheckTest, TheModeChoicePrefersSizeThenDepthUpTo32BitsThenTheLaterOfEqualRefreshRates)
{
    struct Case {
        std::vector<SetupMode> modes;
        int32_t chosen;
    };
    // Size comes before depth: 800 by 600 at 16 bits beats 640 by 480 at 32. Depth comes before
    // refresh rate: 32 bits at 60 Hz beats 16 bits at 85. Two modes alike in size, depth and rate
    // give the later one, index 1. A lone mode that is too large gives -1.
    const Case cases[] = {
        {{{800, 600, kR5G6B5, 0, 16, 60}, {800, 600, kX8R8G8B8, 0, 32, 75}, {800, 600, kX8R8G8B8, 0, 32, 60}}, 2},
        {{{800, 600, kX8R8G8B8, 0, 32, 60}, {800, 600, kR5G6B5, 0, 16, 85}}, 0},
        {{{800, 600, kX8R8G8B8, 0, 32, 60}, {800, 600, kA8R8G8B8, 0, 32, 60}}, 1},
        {{{640, 480, kX8R8G8B8, 0, 32, 60}, {800, 600, kR5G6B5, 0, 16, 60}, {1024, 768, kX8R8G8B8, 0, 32, 60}}, 1},
        {{{1024, 768, kX8R8G8B8, 0, 32, 60}}, -1},
    };
    StoreSize(800, 600, kX8R8G8B8, 0);
    for (size_t i = 0; i < std::size(cases); ++i) {
        adapters.Clear();
        Add(Adapter(1), cases[i].modes);
        // ChooseWithin only reports -1 when nothing fits; the fallback to mode 0 seen in the
        // earlier table is made outside it.
        EXPECT_EQ(ChooseWithin(Settings(), adapters, 0), cases[i].chosen) << "case " << i;
    }
}

TEST_F(DeviceCheckTest, ModeLinesShowTheRefreshRateOnlyWhenTheAdapterGivesOne)
{
    EXPECT_EQ(vyk::SetupModes::Line({800, 600, kX8R8G8B8, 0, 32, 75}), "Width: 800,  Height: 600,  Bit depth: 32 (75Hz)");
    // A rate of 0 means the adapter gave none, and the bracketed part is left off.
    EXPECT_EQ(vyk::SetupModes::Line({640, 480, kR5G6B5, 0, 16, 0}), "Width: 640,  Height: 480,  Bit depth: 16");
}

} // namespace
