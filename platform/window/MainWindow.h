#pragma once

#include <cstdint>

namespace vyk {

// What happens to the main window, as messages for the program's window procedure: an id and two
// parameters whose meaning depends on it.
enum WindowMessage : uint32_t {
    kWindowClose = 1,     // the window manager, or a signal to the process, asks the program to end
    kWindowActivate,      // wParam 1: the window got the input focus; 0: it lost it
    kWindowLeftButtonDown,  // wParam: x, lParam: y, in window pixels
    kWindowLeftButtonUp,
    kWindowRightButtonDown,
    kWindowRightButtonUp,
    kWindowMouseMove,
    kWindowKeyDown,       // wParam: the key's scan code; lParam: 1 for a repeat
    kWindowKeyUp,
    kWindowSize,          // wParam: width, lParam: height
    kWindowPaint,         // the window's picture was lost and must be drawn again
    kWindowTimer,         // wParam: the timer's id
};

struct WindowEvent {
    uint32_t message = 0;
    uint64_t wParam = 0;
    int64_t lParam = 0;
};

// The program's one window and the queue of its events. Events are only taken by PollEvent, on the main
// thread; timers deliver their ticks through the same queue.
class MainWindow {
public:
    MainWindow() = default;
    ~MainWindow() { Destroy(); }
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Starts the video system and creates the window. Full screen: a borderless window at (0, 0) that
    // stays above other windows, shown maximised. Otherwise a normal window of the given size with the
    // desktop's frame, which the user can move and close. The window can show OpenGL where the video
    // system has it. False, with a message, when either fails.
    bool Create(const char* title, int32_t width, int32_t height, bool fullScreen);
    // Closes the window and stops the video system; nothing when there is no window.
    void Destroy();
    bool Exists() const { return m_window != nullptr; }
    // The window system's handle of the window, for the render device; null without a window.
    void* NativeHandle() const { return m_window; }

    // Takes the next waiting event; false when there is none.
    bool PollEvent(WindowEvent* event);

    // Delivers a kWindowTimer event with the id every period; a timer of the same id is replaced.
    bool SetTimer(uint32_t id, uint32_t periodMilliseconds);
    void KillTimer(uint32_t id);

    // Sleeps the calling thread.
    static void Delay(uint32_t milliseconds);

private:
    struct Timer {
        uint32_t id;
        int systemId;
    };
    static constexpr int kMaxTimers = 16;

    bool IsTimerLive(uint32_t id) const;

    void* m_window = nullptr;
    uint32_t m_timerEventType = 0;
    Timer m_timers[kMaxTimers] = {};
    int m_timerCount = 0;
};

} // namespace vyk
