/*
 * Wraps one SDL window and turns SDL's event queue into WindowEvent messages. Create starts the
 * subsystems, opens the window and reserves an event type for ticks; Destroy stops the timers,
 * then closes the window, then stops the subsystems. The timer callback touches no member: it
 * pushes an event carrying the timer's id, which PollEvent later checks against m_timers. The
 * timer table has no lock, so SetTimer, KillTimer and PollEvent must be called from one thread.
 */
#include "platform/window/MainWindow.h"

#include "vykSys/log/DebugLog.h"

#include <SDL.h>

namespace vyk {

namespace {

// Runs on the timer thread: only queues the tick for the main thread.
Uint32 PushTimerEvent(Uint32 interval, void* param)
{
    SDL_Event event = {};
    // The pointer is no address but two 32-bit halves packed by SetTimer, so no object has to
    // outlive the callback: type 0x8000 and id 7 travel as 0x0000800000000007.
    const uintptr_t packed = reinterpret_cast<uintptr_t>(param);
    event.type = static_cast<Uint32>(packed >> 32);
    event.user.code = static_cast<Sint32>(packed & 0xFFFFFFFF);
    SDL_PushEvent(&event);
    // Returning the interval makes SDL run the timer again; 0 would end it after one tick.
    return interval;
}

SDL_Window* Handle(void* window)
{
    return static_cast<SDL_Window*>(window);
}

} // namespace

bool MainWindow::Create(const char* title, int32_t width, int32_t height, bool fullScreen)
{
    if (m_window)
        return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0) {
        DebugPrint("MainWindow::Create: cannot start the video system: %s\n", SDL_GetError());
        return false;
    }
    // A window that can show OpenGL where the video system has it; else (no display) a plain one, and the
    // graphics device draws without showing.
    const Uint32 flags =
        SDL_WINDOW_HIDDEN | (fullScreen ? SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP : Uint32(0));
    const int x = fullScreen ? 0 : int(SDL_WINDOWPOS_UNDEFINED);
    const int y = fullScreen ? 0 : int(SDL_WINDOWPOS_UNDEFINED);
    m_window = SDL_CreateWindow(title, x, y, width, height, flags | SDL_WINDOW_OPENGL);
    if (!m_window)
        m_window = SDL_CreateWindow(title, x, y, width, height, flags);
    if (!m_window) {
        DebugPrint("MainWindow::Create: cannot create the window '%s': %s\n", title, SDL_GetError());
        // Balances the start above, since Destroy does nothing while m_window is null.
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER);
        return false;
    }
    // Must come before the first SetTimer, which packs this type into the callback's parameter.
    m_timerEventType = SDL_RegisterEvents(1);
    SDL_ShowWindow(Handle(m_window));
    if (fullScreen)
        SDL_MaximizeWindow(Handle(m_window));
    return true;
}

void MainWindow::Destroy()
{
    if (!m_window)
        return;
    // KillTimer lowers m_timerCount, which ends the loop; taking the last entry means no other has
    // to move.
    while (m_timerCount > 0)
        KillTimer(m_timers[m_timerCount - 1].id);
    SDL_DestroyWindow(Handle(m_window));
    m_window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER);
}

bool MainWindow::PollEvent(WindowEvent* event)
{
    if (!m_window)
        return false;
    SDL_Event e;
    // Events without a message of their own are swallowed, so one call may take several;
    // "continue" inside the switch goes on with this loop. The reset for each event is what leaves
    // wParam 0 when the focus is lost.
    while (SDL_PollEvent(&e)) {
        *event = WindowEvent();
        switch (e.type) {
        case SDL_QUIT:
            event->message = kWindowClose;
            return true;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_CLOSE: event->message = kWindowClose; return true;
            case SDL_WINDOWEVENT_FOCUS_GAINED: event->message = kWindowActivate, event->wParam = 1; return true;
            case SDL_WINDOWEVENT_FOCUS_LOST: event->message = kWindowActivate; return true;
            case SDL_WINDOWEVENT_EXPOSED: event->message = kWindowPaint; return true;
            // SDL sends this for a size change made by the program as well, and
            // SDL_WINDOWEVENT_RESIZED only for outside ones; handling just this one avoids
            // reporting a size twice.
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                event->message = kWindowSize;
                event->wParam = uint64_t(e.window.data1);
                event->lParam = e.window.data2;
                return true;
            default: continue;
            }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            if (e.button.button == SDL_BUTTON_LEFT)
                event->message = down ? kWindowLeftButtonDown : kWindowLeftButtonUp;
            else if (e.button.button == SDL_BUTTON_RIGHT)
                event->message = down ? kWindowRightButtonDown : kWindowRightButtonUp;
            else
                continue;
            // A negative x wraps: -1 becomes 0xFFFFFFFFFFFFFFFF, and narrowing to int32_t gives -1
            // back.
            event->wParam = uint64_t(e.button.x);
            event->lParam = e.button.y;
            return true;
        }
        case SDL_MOUSEMOTION:
            event->message = kWindowMouseMove;
            event->wParam = uint64_t(e.motion.x);
            event->lParam = e.motion.y;
            return true;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            event->message = e.type == SDL_KEYDOWN ? kWindowKeyDown : kWindowKeyUp;
            event->wParam = e.key.keysym.scancode;
            event->lParam = e.key.repeat;
            return true;
        default:
            // A tick the timer thread queued just before its timer was killed is dropped: once
            // KillTimer returns, no tick of that timer arrives.
            if (m_timerEventType != 0 && e.type == m_timerEventType && IsTimerLive(uint32_t(e.user.code))) {
                event->message = kWindowTimer;
                event->wParam = static_cast<uint32_t>(e.user.code);
                return true;
            }
        }
    }
    return false;
}

bool MainWindow::SetTimer(uint32_t id, uint32_t periodMilliseconds)
{
    if (!m_window)
        return false;
    // Comes before the check for room, so one of 16 running timers can still be replaced. If SDL
    // then refuses the new timer, the old one is gone too.
    KillTimer(id);
    if (m_timerCount == kMaxTimers) {
        DebugPrint("MainWindow::SetTimer: no room for timer %u\n", id);
        return false;
    }
    const uintptr_t packed = (uintptr_t(m_timerEventType) << 32) | id;
    const SDL_TimerID timer = SDL_AddTimer(periodMilliseconds, PushTimerEvent, reinterpret_cast<void*>(packed));
    if (timer == 0) {
        DebugPrint("MainWindow::SetTimer: cannot start timer %u: %s\n", id, SDL_GetError());
        return false;
    }
    m_timers[m_timerCount++] = {id, timer};
    return true;
}

bool MainWindow::IsTimerLive(uint32_t id) const
{
    for (int i = 0; i < m_timerCount; ++i) {
        if (m_timers[i].id == id)
            return true;
    }
    return false;
}

void MainWindow::KillTimer(uint32_t id)
{
    for (int i = 0; i < m_timerCount; ++i) {
        if (m_timers[i].id != id)
            continue;
        SDL_RemoveTimer(m_timers[i].systemId);
        // The last entry fills the gap, so order is not kept: killing 3 in {3, 7, 9} leaves {9,
        // 7}.
        m_timers[i] = m_timers[--m_timerCount];
        return;
    }
}

void MainWindow::Delay(uint32_t milliseconds)
{
    SDL_Delay(milliseconds);
}

} // namespace vyk
