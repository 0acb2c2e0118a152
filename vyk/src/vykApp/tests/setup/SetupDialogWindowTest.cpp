/*
 * Opens the setup dialogs in real windows and plays clicks and keys into them through a
 * DialogDriver. Each test builds a form on the shared settings, gives the driver a list of actions
 * ending in one that closes the window, and passes both to Run, which also checks the window's
 * size. Results are 1 for accepting and 0 for cancelling, and the settings are read afterwards to
 * see what was stored.
 */
#include "vykApp/setup/SetupDialogs.h"
#include "vykApp/tests/setup/SetupFixture.h"
#include "tests/support/DialogDriver.h"

using namespace vyk;

namespace {

// Each setup dialog in a real window: the window holds all of the form and no more than a margin
// around it, and the buttons, Return, Escape and the window's close button answer as the form says.
class SetupDialogWindowTest : public SetupTest {
protected:
    void SetUp() override
    {
        SetupTest::SetUp();
        // The stored identifier 1 is that of the only adapter, so the dialogs open on a choice
        // that still exists.
        Add(Adapter(1, "The first card"), kModes);
        Choose(0, 1);
        StoreSize(800, 600, kX8R8G8B8, 60);
    }

    // Runs the dialog with the driver and checks the window's size against the form.
    static int32_t Run(DialogForm& form, DialogDriver& driver)
    {
        const int32_t answer = driver.Run(form);
        // These are EXPECT checks, so a badly sized window is reported and the caller still gets
        // the answer. No control may lie outside the window, and less than 30 pixels may be left
        // over at the right and at the bottom.
        EXPECT_GE(driver.frames, DialogDriver::kFramesBeforeAction);
        EXPECT_EQ(driver.controlsOutside, 0) << "window " << driver.lastWidth << "x" << driver.lastHeight;
        EXPECT_LT(driver.lastWidth - driver.contentRight, 30) << "window " << driver.lastWidth;
        EXPECT_LT(driver.lastHeight - driver.contentBottom, 30) << "window " << driver.lastHeight;
        return answer;
    }

    struct Answer {
        const char* what;
        DialogDriver::Action act;
        int32_t result;
    };
    // The five ways to leave a dialog. Return must act as Ok, while Escape and closing the window
    // must act as Cancel.
    static std::vector<Answer> Answers()
    {
        return {
            {"Ok", DialogDriver::ClickOn(kIdOk), 1},
            {"Cancel", DialogDriver::ClickOn(kIdCancel), 0},
            {"Return", DialogDriver::Return(), 1},
            {"Escape", DialogDriver::Escape(), 0},
            {"closing the window", DialogDriver::CloseWindow(), 0},
        };
    }
};

TEST_F(SetupDialogWindowTest, TheWarningIsShownWholeAndEveryAnswerStoresTheBox)
{
    for (const Answer& answer : Answers()) {
        SCOPED_TRACE(answer.what);
        // Starting at 1 opens the box unticked, so the driver's click ticks it and 0 must be
        // stored, even when the dialog is then cancelled.
        Settings().ProgramsWarnings = 1;
        CloseAppsWarningDialog warning(Settings());
        DialogDriver driver({DialogDriver::ClickOn(kIdDontShowAgain), answer.act});
        EXPECT_EQ(Run(warning, driver), answer.result);
        EXPECT_EQ(Settings().ProgramsWarnings, 0) << "the ticked box is stored by either button";
        // The warning's text is wrapped at 400 pixels, not cut to its first letters.
        EXPECT_GT(driver.lastWidth, 300);
    }
}

TEST_F(SetupDialogWindowTest, TheStandardDialogAnswersItsButtonsAndResetAsks)
{
    for (const Answer& answer : Answers()) {
        SCOPED_TRACE(answer.what);
        Settings().TripleBuffer = 0;
        StandardSetupDialog dialog(adapters, ui);
        DialogDriver driver({DialogDriver::ClickOn(kIdTripleBuffer), answer.act});
        EXPECT_EQ(Run(dialog, driver), answer.result);
        // The expected value can be the dialog's own result because both are 1 after accepting and
        // 0 otherwise.
        EXPECT_EQ(Settings().TripleBuffer, answer.result) << "only OK stores the ticked box";
    }
    StandardSetupDialog dialog(adapters, ui);
    // Reset does not close the dialog, so a Cancel has to follow or the run would not end.
    DialogDriver driver({DialogDriver::ClickOn(kIdReset), DialogDriver::ClickOn(kIdCancel)});
    EXPECT_EQ(Run(dialog, driver), 0);
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_NE(ui.questions[0].find("restore all the graphic options"), std::string::npos);
}

TEST_F(SetupDialogWindowTest, TheExtendedDialogFitsItsDeveloperGroupWhenShown)
{
    for (const Answer& answer : Answers()) {
        SCOPED_TRACE(answer.what);
        ExtendedSetupDialog dialog(adapters, ui);
        DialogDriver driver(answer.act);
        EXPECT_EQ(Run(dialog, driver), answer.result);
    }
    // The first dialog, opened with the developer group hidden, only supplies a height to compare
    // with. It is cancelled, so the second one opens hidden as well.
    Settings().ShowDevTech = 0;
    ExtendedSetupDialog shorter(adapters, ui);
    DialogDriver closed(DialogDriver::ClickOn(kIdCancel));
    Run(shorter, closed);
    ExtendedSetupDialog taller(adapters, ui);
    // The group is opened by a click while the window is already up, so the window has to grow
    // while running. OK then stores ShowDevTech as 1.
    DialogDriver opened({DialogDriver::ClickOn(kIdShowDevTech), DialogDriver::ClickOn(kIdOk)});
    EXPECT_EQ(Run(taller, opened), 1) << opened.lastWidth << "x" << opened.lastHeight;
    EXPECT_EQ(Settings().ShowDevTech, 1);
    EXPECT_GT(opened.lastHeight, closed.lastHeight + 100) << "the window grows with the developer group";
}

} // namespace
