#pragma once

#include "platform/dialog/DialogWindow.h"
#include "tests/support/DriverLeakScope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

// Sets an environment variable (null: unsets it) for the object's life and then puts back what was there.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : m_name(name)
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
    ~ScopedEnvironment()
    {
        if (m_had)
            setenv(m_name, m_old.c_str(), 1);
        else
            unsetenv(m_name);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* m_name;
    bool m_had = false;
    std::string m_old;
};

// Drives a dialog window shown on the video system's off-screen windows (which show OpenGL without a
// display): counts the controls drawn outside the window on every frame, notes how far the controls
// reach, and from the third frame on, once the window has the form's size, does what the test asks, one
// action every third frame. A window that ignores it is closed
// after a while, with a failure, so that no test waits for ever. The leak checker ignores the software
// GL driver's state, as for every picture test.
class DialogDriver : public vyk::DialogWindowWatcher {
public:
    using Action = std::function<void(uint32_t windowId, const vyk::Array<vyk::DialogControlPlace>& places)>;

    static constexpr int kFramesBeforeAction = 3;
    static constexpr int kFramesBeforeGivingUp = 200;

    explicit DialogDriver(std::vector<Action> acts = {}) : m_acts(std::move(acts)) {}
    explicit DialogDriver(Action act) : m_acts{std::move(act)} {}

    // Shows the form until it closes; answers RunDialogWindow's answer.
    int32_t Run(vyk::DialogForm& form)
    {
        ScopedEnvironment offscreen("SDL_VIDEODRIVER", "offscreen");
        DriverLeakScope driverLeaks;
        return vyk::RunDialogWindow(form, this);
    }

    void OnFrame(uint32_t windowId, int32_t width, int32_t height,
                 const vyk::Array<vyk::DialogControlPlace>& places) override
    {
        if (++frames == 1)
            DriverLeakScope::KeepDriverLoaded();
        lastWidth = width;
        lastHeight = height;
        contentRight = contentBottom = 0;
        for (const vyk::DialogControlPlace& place : places) {
            if (place.x < 0 || place.y < 0 || place.x + place.width > width || place.y + place.height > height)
                ++controlsOutside;
            contentRight = std::max(contentRight, place.x + place.width);
            contentBottom = std::max(contentBottom, place.y + place.height);
        }
        const size_t act = size_t(frames / kFramesBeforeAction) - 1;
        if (frames % kFramesBeforeAction == 0 && act < m_acts.size())
            m_acts[act](windowId, places);
        if (frames == kFramesBeforeGivingUp) {
            ADD_FAILURE() << "the dialog did not answer";
            vyk::DialogWindowEvents::Close(windowId);
        }
    }

    // Clicks the control of that id.
    static Action ClickOn(int32_t id)
    {
        return [id](uint32_t windowId, const vyk::Array<vyk::DialogControlPlace>& places) {
            for (const vyk::DialogControlPlace& place : places)
                if (place.id == id)
                    return vyk::DialogWindowEvents::Click(windowId, place);
            ADD_FAILURE() << "no control " << id << " was drawn";
        };
    }
    static Action Return()
    {
        return [](uint32_t, const vyk::Array<vyk::DialogControlPlace>&) { vyk::DialogWindowEvents::PressReturn(); };
    }
    static Action Escape()
    {
        return [](uint32_t, const vyk::Array<vyk::DialogControlPlace>&) { vyk::DialogWindowEvents::PressEscape(); };
    }
    static Action CloseWindow()
    {
        return [](uint32_t windowId, const vyk::Array<vyk::DialogControlPlace>&) {
            vyk::DialogWindowEvents::Close(windowId);
        };
    }

    int frames = 0;
    int controlsOutside = 0;
    int32_t lastWidth = 0;
    int32_t lastHeight = 0;
    // How far the controls of the last frame reach, in window pixels.
    float contentRight = 0;
    float contentBottom = 0;

private:
    std::vector<Action> m_acts;
};
