/*
 * Drives RunSetup against a fake adapter table and a fake UI, and checks its return value (1 lets
 * the program go on, 0 ends it), the boxes and dialogs it opened, and what is left in the settings
 * store. Tests change the settings in memory, write them out with StoreSettings and then call
 * RunSetup, which loads them again. The adapter source and the UI are registered globally, so they
 * are set in SetUp and taken back in TearDown.
 */
#include "vykApp/setup/SetupStep.h"

#include "vykApp/setup/SetupDialogs.h"
#include "vykApp/tests/setup/SetupFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestText.h"

using namespace vyk;

namespace {

// Hands out a copy of the test's table.
class FakeAdapterSource : public SetupAdapterSource {
public:
    explicit FakeAdapterSource(const SetupAdapterTable& table) : m_table(table) {}
    // The table is copied at the time of the call, so a table that a test changes after SetUp, for
    // example with adapters.Clear(), is what RunSetup sees.
    void EnumerateAdapters(SetupAdapterTable* table) override { *table = m_table; }

private:
    // A reference into the fixture: the base class member adapters is built before source and
    // outlives it.
    const SetupAdapterTable& m_table;
};

// RunSetup over stored settings that chose adapter 0 (identifier 1) at 800 by 600 and asked for no
// warning; each dialog is answered with the test's button and noted by kind.
class SetupStepTest : public SetupTest {
protected:
    void SetUp() override
    {
        SetupTest::SetUp();
        Add(Adapter(1), kModes);
        // Index 0 and sixteen bytes of 1 match Adapter(1) in the table, so the stored choice
        // counts as unchanged until a test calls Choose(0, 9).
        Choose(0, 1);
        StoreSize(800, 600, kX8R8G8B8, 60);
        Settings().ProgramsWarnings = 0;
        // Stored as 1 so that a 0 found after RunSetup proves that the step itself cleared it.
        Settings().Windowed = 1;
        SetSetupAdapterSource(&source);
        SetSetupUi(&ui);
        // The lambda reads button when the dialog runs, so a test may change the answer between
        // two calls of RunSetup.
        ui.onDialog = [this](DialogForm& form) {
            kinds.push_back(dynamic_cast<ExtendedSetupDialog*>(&form) ? "extended" : "standard");
            form.OnPress(button);
        };
    }
    void TearDown() override
    {
        // Both pointers lead to members of this fixture and have to be withdrawn before those are
        // destroyed.
        SetSetupAdapterSource(nullptr);
        SetSetupUi(nullptr);
        SetupTest::TearDown();
    }
    // Saves the settings of the test as the ones RunSetup loads, then forgets them in memory.
    void StoreSettings()
    {
        PcSettings::Instance()->Save();
        // With the defaults back in memory, whatever RunSetup works with must have come from the
        // store.
        PcSettings::Instance()->SetDefaults();
    }

    FakeAdapterSource source{adapters};
    int32_t button = kIdOk;
    std::vector<std::string> kinds;
};

TEST_F(SetupStepTest, WithoutThePcSettingsTheStepEndsTheProgramAndSaysWhy)
{
    PcSettings::Destroy();
    LogCapture log;
    EXPECT_EQ(RunSetup(0, false), 0);
    EXPECT_TRUE(ui.dialogs.empty());
    EXPECT_TRUE(log.Has({"RunSetup: there are no PC settings"})) << log.All();
}

TEST_F(SetupStepTest, AStartWithAnUnchangedChoiceShowsNothingAndGoesOnWindowedOff)
{
    StoreSettings();
    EXPECT_EQ(RunSetup(0, false), 1);
    EXPECT_TRUE(ui.dialogs.empty());
    EXPECT_TRUE(ui.errors.empty());
    EXPECT_EQ(Settings().Windowed, 0);
    EXPECT_EQ(StoredDword("Windowed"), 0u) << "the confirmed settings are saved";
}

TEST_F(SetupStepTest, AChangedChoiceSaysSoAndOpensTheDialogWhoseAnswerDecides)
{
    for (int32_t pressed : {kIdCancel, kIdOk}) {
        SCOPED_TRACE(pressed);
        // The pass before has left its own choice in the settings, so each pass starts again from
        // the defaults.
        PcSettings::Instance()->SetDefaults();
        Choose(0, 9); // another card since the last start
        Settings().ProgramsWarnings = 0;
        StoreSettings();
        ui.errors.clear();
        kinds.clear();
        button = pressed;
        EXPECT_EQ(RunSetup(0, false), pressed == kIdOk ? 1 : 0);
        ASSERT_EQ(ui.errors.size(), 1u);
        EXPECT_EQ(ui.errors[0], Cat("Ashgrave 2: ", SetupText::kConfigurationChanged));
        EXPECT_EQ(kinds, std::vector<std::string>{"standard"});
        EXPECT_EQ(StoredDword("GraphicsDevice") == 0xDEADBEEF, true); // binary, not a dword
        // Zeros to start with: a read that fails leaves 0, which matches neither expected byte, 1
        // or 9.
        uint8_t stored[16] = {};
        store->QueryBinary(PcSettings::Key().CText(), "GraphicsDevice", stored, 16);
        EXPECT_EQ(stored[0], pressed == kIdOk ? 1 : 9) << "only OK saves";
    }
}

TEST_F(SetupStepTest, SetUpOnlyShowsTheDialogSavesOnOkOnlyAndAlwaysEndsTheProgram)
{
    Settings().TripleBuffer = 0;
    StoreSettings();
    button = kIdCancel;
    // This replaces the callback of SetUp, so kinds stays empty here and ui.dialogs does the
    // counting.
    ui.onDialog = [this](DialogForm& form) {
        form.OnChange(kIdTripleBuffer, 1);
        form.OnPress(button);
    };
    EXPECT_EQ(RunSetup(0, true), 0);
    EXPECT_EQ(StoredDword("TripleBuffer"), 0u);
    button = kIdOk;
    EXPECT_EQ(RunSetup(0, true), 0);
    EXPECT_EQ(StoredDword("TripleBuffer"), 1u);
    EXPECT_EQ(ui.dialogs.size(), 2u);
}

TEST_F(SetupStepTest, TheExtendedDialogIsShownWithoutTheCheck)
{
    Choose(0, 9);
    StoreSettings();
    // Save does not write this flag, so it is put straight into the store.
    store->SetDword(PcSettings::Key().CText(), "ExtendedDialog", 1);
    EXPECT_EQ(RunSetup(0, false), 1);
    EXPECT_TRUE(ui.errors.empty()) << "no check, so no change to announce";
    EXPECT_EQ(kinds, std::vector<std::string>{"extended"});
}

TEST_F(SetupStepTest, WithoutACapableAdapterTheProgramEnds)
{
    adapters.Clear();
    StoreSettings();
    EXPECT_EQ(RunSetup(0, false), 0);
    EXPECT_EQ(ui.errors.size(), 1u);
}

TEST_F(SetupStepTest, WithoutADisplaySetUpOnlySaysSoAndSavesNothingWhileAStartGoesOn)
{
    // RunDialog now returns kOpen without calling onDialog, as if no window could be opened.
    ui.canShow = false;
    Choose(0, 9);
    StoreSettings();
    LogCapture log;
    EXPECT_EQ(RunSetup(0, true), 0);
    EXPECT_TRUE(log.Has({"setup dialog cannot be shown"}));
    uint8_t stored[16] = {};
    store->QueryBinary(PcSettings::Key().CText(), "GraphicsDevice", stored, 16);
    EXPECT_EQ(stored[0], 9);
    // The run before saved nothing, so this one meets the same outdated identifier 9 and replaces
    // it with the 1 of the adapter present.
    EXPECT_EQ(RunSetup(0, false), 1) << "the repaired choice is taken";
    store->QueryBinary(PcSettings::Key().CText(), "GraphicsDevice", stored, 16);
    EXPECT_EQ(stored[0], 1);
}

} // namespace
