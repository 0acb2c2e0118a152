#include "platform/dialog/DialogWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace vyk;

namespace {

// A form of one control of each kind; its Done button closes it with 7.
class TestForm : public DialogForm {
public:
    TestForm()
    {
        const DialogControlKind kinds[] = {DialogControlKind::Group, DialogControlKind::Label,
                                           DialogControlKind::Text,  DialogControlKind::Combo,
                                           DialogControlKind::Check, DialogControlKind::Slider,
                                           DialogControlKind::Button};
        int32_t id = 1;
        for (DialogControlKind kind : kinds) {
            DialogControl control;
            control.id = id++;
            control.kind = kind;
            control.text = String::FromText(kind == DialogControlKind::Button ? "Done" : "a control");
            control.group = kind == DialogControlKind::Group ? 0 : 1;
            control.maxValue = 20;
            control.items.Add(String::FromText("first line"));
            m_controls.Add(control);
        }
    }

    const char* Caption() const override { return "Test dialog"; }
    int32_t ControlCount() const override { return m_controls.Count(); }
    const DialogControl& ControlAt(int32_t index) const override
    {
        ++reads;
        return m_controls[index];
    }
    void OnChange(int32_t, int32_t) override { ++changes; }
    void OnPress(int32_t id) override
    {
        if (m_controls[id - 1].kind == DialogControlKind::Button)
            m_result = 7;
    }
    int32_t Result() const override { return m_result; }

    mutable int reads = 0;
    int changes = 0;

private:
    Array<DialogControl> m_controls{AllocKind::Debug};
    int32_t m_result = kOpen;
};

class DialogWindowTest : public testing::Test {
protected:
    void SetUp() override { setenv("VYK_DIALOG_PRESS", "done", 1); }
    void TearDown() override { unsetenv("VYK_DIALOG_PRESS"); }
};

TEST_F(DialogWindowTest, WithoutAWindowThatShowsOpenGLTheFormIsLeftUntouched)
{
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (!driver || std::string(driver) != "dummy")
        GTEST_SKIP() << "needs SDL_VIDEODRIVER=dummy";
    TestForm form;
    EXPECT_EQ(RunDialogWindow(form), DialogForm::kOpen);
    EXPECT_EQ(form.reads, 0);
    EXPECT_EQ(form.Result(), DialogForm::kOpen);
}

// Run by its own entry of the test list, on the video system's off-screen windows (which show OpenGL
// without a display); see CMakeLists.txt.
TEST_F(DialogWindowTest, TheFormIsDrawnAndTheScriptedPressClosesIt)
{
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (!driver || std::string(driver) != "offscreen")
        GTEST_SKIP() << "needs SDL_VIDEODRIVER=offscreen";
    TestForm form;
    const int32_t result = RunDialogWindow(form);
    if (result == DialogForm::kOpen)
        GTEST_SKIP() << "no OpenGL window can be made on this machine";
    EXPECT_EQ(result, 7);
    EXPECT_GE(form.reads, 3 * form.ControlCount()) << "drawn on several frames before the press";
    EXPECT_EQ(form.changes, 0);
}

} // namespace
