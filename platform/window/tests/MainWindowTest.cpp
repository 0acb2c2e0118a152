#include "platform/window/MainWindow.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <csignal>

namespace {

// Takes events until one of the message arrives or a second has passed.
bool WaitFor(vyk::MainWindow& window, uint32_t message, vyk::WindowEvent* found)
{
    for (int tries = 0; tries < 1000; ++tries) {
        while (window.PollEvent(found))
            if (found->message == message)
                return true;
        vyk::MainWindow::Delay(1);
    }
    return false;
}

TEST(MainWindowTest, CloseRequestsAndQuitSignalsBecomeCloseMessages)
{
    vyk::MainWindow window;
    ASSERT_TRUE(window.Create("Ashgrave 2", 320, 200, false));
    EXPECT_TRUE(window.Exists());
    EXPECT_NE(window.NativeHandle(), nullptr);

    for (bool quit : {false, true}) {
        SDL_Event event = {};
        event.type = quit ? SDL_QUIT : SDL_WINDOWEVENT;
        event.window.event = SDL_WINDOWEVENT_CLOSE;
        SDL_PushEvent(&event);
        vyk::WindowEvent taken;
        EXPECT_TRUE(WaitFor(window, vyk::kWindowClose, &taken)) << quit;
    }
    window.Destroy();
    EXPECT_FALSE(window.Exists());
    vyk::WindowEvent none;
    EXPECT_FALSE(window.PollEvent(&none));
}

// A terminal's hang-up ends the game as a termination request does, through the normal shutdown.
TEST(MainWindowTest, HangUpAndTerminationSignalsBecomeCloseMessages)
{
    vyk::MainWindow window;
    ASSERT_TRUE(window.Create("Ashgrave 2", 320, 200, false));
    for (int signal : {SIGTERM, SIGHUP}) {
        raise(signal);
        vyk::WindowEvent taken;
        EXPECT_TRUE(WaitFor(window, vyk::kWindowClose, &taken)) << signal;
    }
    window.Destroy();
}

// A windowed game gets a window the desktop can move and close, of the size asked for; full screen
// covers the desktop above the other windows.
TEST(MainWindowTest, WindowedModeIsANormalFramedWindowAndFullScreenIsNot)
{
    for (bool fullScreen : {false, true}) {
        vyk::MainWindow window;
        ASSERT_TRUE(window.Create("Ashgrave 2", 320, 200, fullScreen));
        SDL_Window* handle = static_cast<SDL_Window*>(window.NativeHandle());
        const Uint32 flags = SDL_GetWindowFlags(handle);
        EXPECT_EQ((flags & SDL_WINDOW_BORDERLESS) != 0, fullScreen);
        EXPECT_EQ((flags & SDL_WINDOW_ALWAYS_ON_TOP) != 0, fullScreen);
        EXPECT_TRUE(flags & SDL_WINDOW_SHOWN);
        if (!fullScreen) {
            int width = 0;
            int height = 0;
            SDL_GetWindowSize(handle, &width, &height);
            EXPECT_EQ(width, 320);
            EXPECT_EQ(height, 200);
            EXPECT_FALSE(flags & SDL_WINDOW_MAXIMIZED);
        }
    }
}

TEST(MainWindowTest, TimersTickThroughTheEventQueueUntilKilled)
{
    vyk::MainWindow window;
    EXPECT_FALSE(window.SetTimer(7, 1)); // no window, no timer
    ASSERT_TRUE(window.Create("Ashgrave 2", 320, 200, false));
    ASSERT_TRUE(window.SetTimer(7, 1));
    vyk::WindowEvent tick;
    ASSERT_TRUE(WaitFor(window, vyk::kWindowTimer, &tick));
    EXPECT_EQ(tick.wParam, 7u);

    // Ticks already queued, or pushed by a callback that was running as the timer was killed, are
    // dropped as well.
    vyk::MainWindow::Delay(5);
    window.KillTimer(7);
    vyk::MainWindow::Delay(20);
    int ticks = 0;
    while (window.PollEvent(&tick))
        ticks += tick.message == vyk::kWindowTimer;
    EXPECT_EQ(ticks, 0);
}

} // namespace
