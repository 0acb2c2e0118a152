#pragma once

#include "vykApp/system/System.h"
#include "vykSys/containers/Array.h"
#include "vykSys/text/String.h"

#include <cstdint>
#include <memory>

namespace vyk {

class MainWindow;

// A hook that sees the main window's messages before the window does (WindowMessage ids). Hooks are
// asked in the order of their priority, highest first, and among equal priorities in the order they
// were added.
class WindowMessageHandler {
public:
    static constexpr int kConsumed = 2;

    virtual ~WindowMessageHandler() = default;
    // kConsumed keeps the message from the later hooks and from the window.
    virtual int HandleMessage(uint32_t message, uint64_t wParam, int64_t lParam) = 0;
};

// The setup step that runs before the main window exists: it loads the PC settings and, with dialogs,
// lets the player check them. Answers 0 to end the program. setupOnly: the program was started only to
// show the setup dialog.
using SetupFunction = int (*)(int unused, bool setupOnly);

// The platform object of this system. Run takes the program from its configuration to the main loop and
// back, in a fixed order:
//   start-up: the configuration (settings store, option object, the game's defaults, the option
//   sources); the single-instance lock (a second instance ends with code 0 here); the setup step (which
//   may end the program with code 0); the file-system manager over the option "Volume"; the main
//   window; the engine's debug flags and the time database; the game's Init (false ends the program
//   with code 1, after releasing everything made before); then the main loop.
//   shutdown: the game's Shutdown; the time database; the window; the options and the PC settings
//   written to the settings store; the option object; the file-system manager; the lock.
// A close request of the window (or a signal asking the process to end) ends the main loop after the
// current pass, so that the normal shutdown runs and nothing is lost.
class PosixSystem : public System {
public:
    PosixSystem();
    ~PosixSystem() override;

    // The system object made by the game object; null while there is none (or it is of another kind).
    static PosixSystem* Instance();

    // Stores the arguments of main (argv[0] is the program), read but not copied from then on.
    static void SetCommandLine(int argc, const char* const* argv);
    // The arguments after the program, joined by single blanks.
    static String CommandLineText();
    // The setup step Run uses; null puts back the one without dialogs, which only loads the PC settings
    // and, in set-up-only mode, says that there is no dialog and ends the program.
    static void SetSetupFunction(SetupFunction setup);

    // The whole life of the program; answers its exit code.
    int Run();

    bool KeepRunning() override { return !m_quitRequested; }

    void LoadConfiguration();
    // Takes the single-instance lock; true when another instance holds it. A lock file that cannot be
    // made is reported, and the program runs without the guard.
    bool AnotherInstanceRunning();
    // A failure is reported and start-up goes on without a window.
    void CreateMainWindow();
    MainWindow& Window();

    // The window's message procedure: hooks first, then the window's own handling (a close request ends
    // the program through the normal shutdown).
    void WindowProc(uint32_t message, uint64_t wParam, int64_t lParam);
    void AddMessageHandler(WindowMessageHandler* handler, int32_t priority);
    // Removes the handler's first entry; a handler not in the list changes nothing.
    void RemoveMessageHandler(WindowMessageHandler* handler);
    // Hands every waiting window event to WindowProc; true when the program has been asked to end.
    bool PumpMessages() override;
    bool SetTimer(uint32_t id, uint32_t periodMilliseconds);
    void KillTimer(uint32_t id);

    // Asks for the end of the program: the game's quit flag is set and the main loop ends after the
    // current pass, followed by the normal shutdown.
    void RequestQuit();
    bool QuitRequested() const { return m_quitRequested; }

private:
    struct HandlerEntry {
        WindowMessageHandler* handler;
        int32_t priority;
    };
    // The machine's side: the settings store, the single-instance lock and the main window.
    struct Platform;

    // Everything made by start-up up to the game's Init, in reverse order.
    void ReleaseStartup(bool saveSettings);

    Array<HandlerEntry> m_handlers;
    std::unique_ptr<Platform> m_platform;
    // The debug manager (with the time database, when it made that) was made by this run.
    bool m_madeDebugManager = false;
    bool m_quitRequested = false;
};

} // namespace vyk
