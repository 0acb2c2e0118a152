#include "vykApp/frame/PosixSystem.h"

#include "platform/process/ProcessLock.h"
#include "platform/store/SettingsStore.h"
#include "platform/window/MainWindow.h"
#include "platform/window/MessageBox.h"
#include "vykApp/frame/GameBase.h"
#include "vykApp/system/PcSettings.h"
#include "vykApp/system/PosixArgs.h"
#include "vykFile/fs/FileSystemManager.h"
#include "vykSys/debug/ConsoleUI.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/debug/DebugManager.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/time/TimeDatabase.h"

#include <strings.h>

namespace vyk {

namespace {

int g_argc = 0;
const char* const* g_argv = nullptr;

int SetupWithoutDialog(int, bool setupOnly)
{
    PcSettings::Instance()->Load();
    if (!setupOnly)
        return 1;
    DebugPrint("PosixSystem::Run: this build has no setup dialog; edit the settings file '%s' instead\n",
               SettingsStore::Instance() ? SettingsStore::Instance()->Path().CText() : "");
    return 0;
}

SetupFunction g_setup = SetupWithoutDialog;

// "-setup" counts only as the whole command line; among other words it would be passed over in silence.
void ReportSetupAmongOtherWords()
{
    for (int i = 1; i < g_argc; ++i) {
        if (strcasecmp(g_argv[i], "-setup") == 0) {
            DebugPrint("PosixSystem::Run: '%s' shows the setup dialog only when it is the whole command line; "
                       "starting the game\n", g_argv[i]);
            return;
        }
    }
}

// The player sees a fatal error in the platform's error box, under the game's name when it has no caption
// of its own.
void ShowFatalBox(const char* caption, const char* text)
{
    const String gameName = GameName();
    ShowErrorBox(caption ? caption : gameName.CText(), text);
}

} // namespace

System* CreateSystem()
{
    return System::Create<PosixSystem>();
}

void QuitProcess()
{
    if (PosixSystem* system = PosixSystem::Instance())
        system->RequestQuit();
}

struct PosixSystem::Platform {
    ProcessLock lock;
    MainWindow window;
};

PosixSystem::PosixSystem() : m_handlers(AllocKind::VykApp), m_platform(new (AllocKind::VykApp) Platform)
{
    // The floating-point environment is left as it is, every exception masked: an unmasked fault would
    // raise SIGFPE, and a handler returning from it would run the faulting instruction again forever.
}

PosixSystem::~PosixSystem() = default;

PosixSystem* PosixSystem::Instance()
{
    return dynamic_cast<PosixSystem*>(System::Instance());
}

void PosixSystem::SetCommandLine(int argc, const char* const* argv)
{
    g_argc = argc;
    g_argv = argv;
}

String PosixSystem::CommandLineText()
{
    String text;
    for (int i = 1; i < g_argc; ++i) {
        if (i > 1)
            text.AppendCText(" ");
        text.AppendCText(g_argv[i]);
    }
    return text;
}

void PosixSystem::SetSetupFunction(SetupFunction setup)
{
    g_setup = setup ? setup : SetupWithoutDialog;
}

void PosixSystem::LoadConfiguration()
{
    GameBase* game = GameBase::Instance();
    const String name = game->Name();
    SettingsStore* settings = SettingsStore::Create(SettingsStore::DefaultPath(name.CText()));
    settings->Load();
    PcSettings::Create()->SetDefaults();
    PosixArgs* args = PosixArgs::Create(g_argc, g_argv, name.CText());
    GameBase::DeclareOptionRanges(*args);
    game->SetConfigDefaults();
    if (!args->Load(settings))
        args->Save(settings);
}

bool PosixSystem::AnotherInstanceRunning()
{
    const String path = ProcessLock::PathFor("ZR2MUTEX");
    const ProcessLock::Result result = m_platform->lock.Take(path);
    if (result == ProcessLock::kFailed)
        DebugPrint("PosixSystem::AnotherInstanceRunning: running without the single-instance guard\n");
    if (result == ProcessLock::kHeldElsewhere)
        DebugPrint("PosixSystem::Run: another instance of the game is running (it holds the lock file '%s'); "
                   "this one ends\n", path.CText());
    return result == ProcessLock::kHeldElsewhere;
}

void PosixSystem::CreateMainWindow()
{
    const PcSettings& settings = *PcSettings::Instance();
    if (!m_platform->window.Create(GameBase::Instance()->Name().CText(), settings.ScreenWidth, settings.ScreenHeight,
                                   settings.Windowed == 0))
        DebugPrint("PosixSystem::CreateMainWindow: going on without a window\n");
}

int PosixSystem::Run()
{
    GameBase* game = GameBase::Instance();
    if (!game) {
        DebugPrint("PosixSystem::Run: there is no game object to run\n");
        return 1;
    }
    m_quitRequested = false;
    SetFatalErrorBox(ShowFatalBox);
    LoadConfiguration();
    if (AnotherInstanceRunning()) {
        ReleaseStartup(false);
        return 0;
    }
    const bool setupOnly = strcasecmp(CommandLineText().CText(), "-setup") == 0;
    if (!setupOnly)
        ReportSetupAmongOtherWords();
    if (g_setup(1, setupOnly) == 0) {
        ReleaseStartup(false);
        return 0;
    }
    // Said when the options were read; going on would only add errors about files under a root that
    // is not there.
    if (!PosixArgs::Instance()->HasDataFolder()) {
        ReleaseStartup(false);
        return 1;
    }
    // The debug console: its stack with the menu bar at the bottom for the whole run, then, once the
    // window is there, the "Debug" menu and the debug manager's tables under it.
    if (ConsoleUIStack* console = ConsoleUIStack::Create())
        console->AppendEntry(new ConsoleUIMenuBar(ConsoleUIMenuBar::kId));
    CreateFileSystemManager(Args::GetString("Volume", Args::EmptyString));
    CreateMainWindow();
    CreateDebugMenu();
    if (!DebugManager::Instance()) {
        DebugManager::Startup();
        m_madeDebugManager = true;
    }
    DebugFlags::Register(kDebugEngine, DebugFlags::CoreGroup(kDebugEngine));
    if (!game->Init()) {
        // A start that failed ends with a failing exit code: scripts and launchers must be able to
        // tell it from a normal end.
        DebugPrint("PosixSystem::Run: the game could not start\n");
        ReleaseStartup(false);
        return 1;
    }
    game->Run();
    game->Shutdown();
    ReleaseStartup(true);
    return 0;
}

void PosixSystem::ReleaseStartup(bool saveSettings)
{
    if (ConsoleUIStack::Instance())
        ConsoleUIStack::Destroy();
    if (m_madeDebugManager) {
        DebugManager::Shutdown();
        m_madeDebugManager = false;
    }
    m_platform->window.Destroy();
    // The options go into the store and PcSettings::Save writes the store with its own values: one write,
    // so that a failure is reported once.
    if (saveSettings) {
        if (PosixArgs* args = PosixArgs::Instance())
            args->PutChanges(SettingsStore::Instance());
        PcSettings::Instance()->Save();
    }
    PcSettings::Destroy();
    PosixArgs::Destroy();
    DeleteFileSystemManager();
    SettingsStore::Destroy();
    m_platform->lock.Release();
    SetFatalErrorBox(nullptr);
}

MainWindow& PosixSystem::Window()
{
    return m_platform->window;
}

bool PosixSystem::SetTimer(uint32_t id, uint32_t periodMilliseconds)
{
    return m_platform->window.SetTimer(id, periodMilliseconds);
}

void PosixSystem::KillTimer(uint32_t id)
{
    m_platform->window.KillTimer(id);
}

void PosixSystem::WindowProc(uint32_t message, uint64_t wParam, int64_t lParam)
{
    if (message == kWindowLeftButtonDown)
        SetMouseClickFlag(1);
    // By index: a hook may remove itself while it handles the message.
    for (int32_t i = 0; i < m_handlers.Count(); ++i)
        if (m_handlers[i].handler->HandleMessage(message, wParam, lParam) == WindowMessageHandler::kConsumed)
            return;
    if (message == kWindowClose)
        RequestQuit();
}

void PosixSystem::AddMessageHandler(WindowMessageHandler* handler, int32_t priority)
{
    int32_t index = 0;
    while (index < m_handlers.Count() && m_handlers[index].priority >= priority)
        ++index;
    m_handlers.Insert(index, HandlerEntry{handler, priority});
}

void PosixSystem::RemoveMessageHandler(WindowMessageHandler* handler)
{
    for (int32_t i = 0; i < m_handlers.Count(); ++i) {
        if (m_handlers[i].handler == handler) {
            m_handlers.RemoveAt(i);
            return;
        }
    }
}

bool PosixSystem::PumpMessages()
{
    WindowEvent event;
    while (m_platform->window.PollEvent(&event))
        WindowProc(event.message, event.wParam, event.lParam);
    return m_quitRequested;
}

void PosixSystem::RequestQuit()
{
    m_quitRequested = true;
    if (GameBase* game = GameBase::Instance())
        game->Quit();
}

} // namespace vyk
