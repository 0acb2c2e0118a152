#include "platform/dialog/DialogWindow.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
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

// Sets an environment variable for the test's time and puts back what was there.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        const char* old = std::getenv(name);
        m_had = old != nullptr;
        if (old)
            m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_had)
            setenv(m_name, m_old.c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had = false;
    std::string m_old;
};

// Watches the window's frames: checks that the window holds every control, and on the third frame
// does what the test asks (events pushed to the window), once.
class Driver : public DialogWindowWatcher {
public:
    explicit Driver(std::function<void(uint32_t window, const Array<DialogControlPlace>&)> act) : m_act(std::move(act)) {}

    void OnFrame(uint32_t windowId, int32_t width, int32_t height, const Array<DialogControlPlace>& places) override
    {
        ++frames;
        lastWidth = width;
        lastHeight = height;
        for (const DialogControlPlace& place : places)
            if (place.x < 0 || place.y < 0 || place.x + place.width > width || place.y + place.height > height)
                ++controlsOutside;
        if (frames == 3 && m_act)
            m_act(windowId, places);
        // A window that ignores what the test did must not keep the test waiting.
        EXPECT_LT(frames, 200) << "the dialog did not answer";
        if (frames >= 200)
            PushClose(windowId);
    }

    static void PushClose(uint32_t window)
    {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = SDL_WINDOWEVENT_CLOSE;
        event.window.windowID = window;
        SDL_PushEvent(&event);
    }

    int frames = 0;
    int controlsOutside = 0;
    int32_t lastWidth = 0;
    int32_t lastHeight = 0;

private:
    std::function<void(uint32_t, const Array<DialogControlPlace>&)> m_act;
};

void PushKey(SDL_Keycode key)
{
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = key;
    SDL_PushEvent(&event);
}

void PushClick(uint32_t window, const Array<DialogControlPlace>& places, int32_t id)
{
    for (const DialogControlPlace& place : places) {
        if (place.id != id)
            continue;
        const int x = int(place.x + place.width / 2);
        const int y = int(place.y + place.height / 2);
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = window;
        event.motion.x = x;
        event.motion.y = y;
        SDL_PushEvent(&event);
        for (Uint32 type : {Uint32(SDL_MOUSEBUTTONDOWN), Uint32(SDL_MOUSEBUTTONUP)}) {
            event = SDL_Event{};
            event.type = type;
            event.button.windowID = window;
            event.button.button = SDL_BUTTON_LEFT;
            event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            event.button.clicks = 1;
            event.button.x = x;
            event.button.y = y;
            SDL_PushEvent(&event);
        }
        return;
    }
    ADD_FAILURE() << "no control " << id << " was drawn";
}

// The tests that draw run on the video system's off-screen windows, which show OpenGL without a display.
class DialogWindowTest : public testing::Test {
protected:
    ScopedEnv videoDriver{"SDL_VIDEODRIVER", "offscreen"};
    ScopedEnv scriptedPress{"VYK_DIALOG_PRESS", nullptr};
};

TEST_F(DialogWindowTest, WithoutAWindowThatShowsOpenGLTheFormIsLeftUntouched)
{
    ScopedEnv dummy("SDL_VIDEODRIVER", "dummy");
    TestForm form;
    EXPECT_EQ(RunDialogWindow(form), DialogForm::kOpen);
    EXPECT_EQ(form.Result(), DialogForm::kOpen);
    EXPECT_EQ(form.changes, 0);
}

// Without a display the video system falls back to windows nobody sees: the dialog is not shown there
// (with the scripted press it would otherwise close with the press, and without it wait for ever).
TEST_F(DialogWindowTest, WithoutADisplayAndNoDriverAskedForTheDialogIsNotShown)
{
    ScopedEnv noDriver("SDL_VIDEODRIVER", nullptr);
    ScopedEnv noX("DISPLAY", nullptr);
    ScopedEnv noWayland("WAYLAND_DISPLAY", nullptr);
    ScopedEnv pressDone("VYK_DIALOG_PRESS", "done");
    TestForm form;
    EXPECT_EQ(RunDialogWindow(form), DialogForm::kOpen);
    EXPECT_EQ(form.Result(), DialogForm::kOpen);
}

TEST_F(DialogWindowTest, AScriptedPressNamingNoButtonCancelsWithoutOpeningAWindow)
{
    ScopedEnv pressNothing("VYK_DIALOG_PRESS", "Okay");
    TestForm form;
    Driver driver(nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunDialogWindow(form, &driver), 8);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("VYK_DIALOG_PRESS='Okay' names no button of the dialog 'Test dialog'"), std::string::npos)
        << said;
    EXPECT_EQ(driver.frames, 0);
}

TEST_F(DialogWindowTest, TheFormIsDrawnAndTheScriptedPressClosesIt)
{
    ScopedEnv pressDone("VYK_DIALOG_PRESS", "done");
    TestForm form;
    EXPECT_EQ(RunDialogWindow(form), 7);
    EXPECT_GE(form.reads, 3 * form.ControlCount()) << "drawn on several frames before the press";
    EXPECT_EQ(form.changes, 0);
}

// Each way of answering the dialog, on a window that has taken the form's size.
TEST_F(DialogWindowTest, TheWindowHoldsTheFormAndAnswersClicksKeysAndClosing)
{
    struct Case {
        const char* what;
        std::function<void(uint32_t, const Array<DialogControlPlace>&)> act;
        int32_t result;
    };
    const Case cases[] = {
        {"a click on Done", [](uint32_t w, const Array<DialogControlPlace>& p) { PushClick(w, p, kDone); }, 7},
        {"a click on Stop", [](uint32_t w, const Array<DialogControlPlace>& p) { PushClick(w, p, kStop); }, 8},
        {"a click on Other", [](uint32_t w, const Array<DialogControlPlace>& p) { PushClick(w, p, kOther); }, 9},
        {"Return", [](uint32_t, const Array<DialogControlPlace>&) { PushKey(SDLK_RETURN); }, 7},
        {"Escape", [](uint32_t, const Array<DialogControlPlace>&) { PushKey(SDLK_ESCAPE); }, 8},
        {"closing the window", [](uint32_t w, const Array<DialogControlPlace>&) { Driver::PushClose(w); }, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestForm form;
        Driver driver(c.act);
        EXPECT_EQ(RunDialogWindow(form, &driver), c.result);
        EXPECT_GE(driver.frames, 3);
        EXPECT_EQ(driver.controlsOutside, 0) << "window " << driver.lastWidth << "x" << driver.lastHeight;
        // The wrapped text alone is 400 pixels wide and several lines high.
        EXPECT_GT(driver.lastWidth, 400);
        EXPECT_GT(driver.lastHeight, 150);
    }
}

} // namespace
