#include "platform/dialog/DialogWindow.h"
#include "tests/support/DialogDriver.h"

#include <gtest/gtest.h>

#include <string>

using namespace vyk;

namespace {

constexpr int32_t kDone = DialogForm::kDefaultButton;
constexpr int32_t kStop = DialogForm::kCancelButton;
constexpr int32_t kOther = 3;

// A form of one control of each kind and three buttons: Done (the default button) closes it with 7,
// Stop (the cancel button) with 8, Other with 9.
class TestForm : public DialogForm {
public:
    TestForm()
    {
        const DialogControlKind kinds[] = {DialogControlKind::Group, DialogControlKind::Label,
                                           DialogControlKind::Text,  DialogControlKind::Combo,
                                           DialogControlKind::Check, DialogControlKind::Slider};
        int32_t id = 10;
        for (DialogControlKind kind : kinds) {
            DialogControl control;
            control.id = id++;
            control.kind = kind;
            control.text = String::FromText(kind == DialogControlKind::Text ? kLongText : "a control");
            control.group = kind == DialogControlKind::Group ? 0 : 10;
            control.maxValue = 20;
            control.items.Add(String::FromText("first line"));
            m_controls.Add(control);
        }
        AddButton(kDone, "Done");
        AddButton(kStop, "Stop");
        AddButton(kOther, "Other");
    }

    const char* Caption() const override { return "Test dialog"; }
    int32_t ControlCount() const override { return m_controls.Count(); }
    const DialogControl& ControlAt(int32_t index) const override
    {
        ++reads;
        return m_controls[index];
    }
    void OnChange(int32_t, int32_t) override { ++changes; }
    void OnPress(int32_t id) override { m_result = id == kDone ? 7 : id == kStop ? 8 : 9; }
    int32_t Result() const override { return m_result; }

    mutable int reads = 0;
    int changes = 0;

private:
    static constexpr const char* kLongText =
        "A text long enough to be wrapped over several lines, as the warning of the first start is, so that "
        "a window cut to its first letters shows.";

    void AddButton(int32_t id, const char* text)
    {
        DialogControl control;
        control.id = id;
        control.kind = DialogControlKind::Button;
        control.text = String::FromText(text);
        m_controls.Add(control);
    }

    Array<DialogControl> m_controls{AllocKind::Debug};
    int32_t m_result = kOpen;
};

class DialogWindowTest : public testing::Test {
protected:
    ScopedEnvironment scriptedPress{"VYK_DIALOG_PRESS", nullptr};
};

TEST_F(DialogWindowTest, WithoutAWindowThatShowsOpenGLTheFormIsLeftUntouched)
{
    ScopedEnvironment dummy("SDL_VIDEODRIVER", "dummy");
    TestForm form;
    EXPECT_EQ(RunDialogWindow(form), DialogForm::kOpen);
    EXPECT_EQ(form.Result(), DialogForm::kOpen);
    EXPECT_EQ(form.changes, 0);
}

// Without a display the video system falls back to windows nobody sees: the dialog is not shown there
// (with the scripted press it would otherwise close with the press, and without it wait for ever).
TEST_F(DialogWindowTest, WithoutADisplayAndNoDriverAskedForTheDialogIsNotShown)
{
    ScopedEnvironment noDriver("SDL_VIDEODRIVER", nullptr);
    ScopedEnvironment noX("DISPLAY", nullptr);
    ScopedEnvironment noWayland("WAYLAND_DISPLAY", nullptr);
    ScopedEnvironment pressDone("VYK_DIALOG_PRESS", "done");
    TestForm form;
    // The video system tries the display libraries one after the other; what they keep is theirs.
    DriverLeakScope driverLeaks;
    EXPECT_EQ(RunDialogWindow(form), DialogForm::kOpen);
    EXPECT_EQ(form.Result(), DialogForm::kOpen);
}

TEST_F(DialogWindowTest, AScriptedPressNamingNoButtonCancelsWithoutOpeningAWindow)
{
    ScopedEnvironment pressNothing("VYK_DIALOG_PRESS", "Okay");
    TestForm form;
    DialogDriver driver;
    testing::internal::CaptureStderr();
    EXPECT_EQ(driver.Run(form), 8);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("VYK_DIALOG_PRESS='Okay' names no button of the dialog 'Test dialog'"), std::string::npos)
        << said;
    EXPECT_EQ(driver.frames, 0);
}

TEST_F(DialogWindowTest, TheFormIsDrawnAndTheScriptedPressClosesIt)
{
    ScopedEnvironment pressDone("VYK_DIALOG_PRESS", "done");
    TestForm form;
    DialogDriver driver;
    EXPECT_EQ(driver.Run(form), 7);
    EXPECT_GE(form.reads, 3 * form.ControlCount()) << "drawn on several frames before the press";
    EXPECT_EQ(form.changes, 0);
}

// Each way of answering the dialog, on a window that has taken the form's size.
TEST_F(DialogWindowTest, TheWindowHoldsTheFormAndAnswersClicksKeysAndClosing)
{
    const struct {
        const char* what;
        DialogDriver::Action act;
        int32_t result;
    } cases[] = {
        {"a click on Done", DialogDriver::ClickOn(kDone), 7},
        {"a click on Stop", DialogDriver::ClickOn(kStop), 8},
        {"a click on Other", DialogDriver::ClickOn(kOther), 9},
        {"Return", DialogDriver::Return(), 7},
        {"Escape", DialogDriver::Escape(), 8},
        {"closing the window", DialogDriver::CloseWindow(), 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestForm form;
        DialogDriver driver(c.act);
        EXPECT_EQ(driver.Run(form), c.result);
        EXPECT_GE(driver.frames, DialogDriver::kFramesBeforeAction);
        EXPECT_EQ(driver.controlsOutside, 0) << "window " << driver.lastWidth << "x" << driver.lastHeight;
        // The wrapped text alone is 400 pixels wide and several lines high.
        EXPECT_GT(driver.lastWidth, 400);
        EXPECT_GT(driver.lastHeight, 150);
    }
}

} // namespace
