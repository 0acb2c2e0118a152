#pragma once

#include "game/core/EngineServices.h"
#include "vykAnim/system/Animation.h"
#include "vykApp/frame/GameBase.h"
#include "vykApp/frame/WindowFrameDevice.h"
#include "vykRender/pc/PcFrameDevice.h"
#include "vykSys/containers/GenericNotifier.h"
#include "vykSys/containers/RefCountPtr.h"

namespace vyk {
class AnimationSystem;
}

namespace vyk {
class SoundInst;
} // namespace vyk

class GameSpecificBase;

// Told when the game shuts down, before anything of it goes.
class GameListener {
public:
    virtual ~GameListener() = default;
    virtual void GameShuttingDown() = 0;
};

// The one game object. Its Init opens the debug log file, sets the frame-rate flag and starts the engine's
// services in the order of their list (EngineServices), making between them the calls that belong there:
// the timing phases and the hook's locale table; the locales of the options or the hook; the bigfile
// platform while one is recorded; the hook's asset paths; the render device; the box creature's animation;
// the game's particle attributes; the scripted sound type with the start-up sound "menu/start", the front
// end's music "music/theme" and the welcome line; the hook's script types; its language choice inside the
// shared bigfile "PreCode", then the code bigfile "Code", kept for the whole run. After the list: the
// quit of a build-only run ("-b"), the hook's last registrations and the engine's message types, whose ids
// follow those the hook took. Shutdown tells its listeners, deletes what is queued for deletion, lets the
// hook release what its start-up made and the bigfiles' resources go, and stops the services in reverse.
// It runs the main loop over the main layer, which calls the engine's managers itself and reaches the game
// only through its hook. Each frame ends in the PC graphics device, opened on the main window (presenting
// a cleared frame when nothing is drawn), or, where no device can be made, in the window frame device;
// both pump the window's messages.
class Game : public vyk::GameBase, public vyk::GenericNotifier<GameListener>, private EngineStartHook {
public:
    // Makes the game's hook; the destructor destroys it.
    Game();
    ~Game() override;

    bool Init() override;
    void Shutdown() override;
    vyk::String Name() override;
    // The option "Volume" followed by the option "basePath", lower-cased; computed once.
    vyk::String DataPath() override;
    void SetConfigDefaults() override;
    vyk::ProcessLayer* CreateMainLayer() override;
    // The setup step's adapters: the frame device lists them, on the graphics device it opens later
    // where it can, so that start-up makes one GL context rather than one for each.
    vyk::SetupAdapterSource& SetupAdapters() { return m_pcDevice; }

private:
    // The calls that belong between the engine's services, as the list starts and stops them.
    void Started(EngineService service) override;
    void Stopping(EngineService service) override;
    // The locales of the options, else the hook's; the locale of the options, else the hook's default.
    void SelectLocales(GameSpecificBase& hook);
    // While a bigfile is recorded: the platform it is recorded for ("-bg2", "-bgx" or "usebigfile" 2).
    void SetRecordingPlatform();
    // The render device, on the main window where it can be opened.
    void OpenDevice();
    // The hook's language choice inside the shared bigfile "PreCode", then the code bigfile "Code", kept
    // for the whole run.
    void ChooseLanguage(GameSpecificBase& hook);
    // The scripted sound type, the start-up sound, the front end's music and the welcome line.
    void StartSounds();
    void StartAnimation();
    void LoadBoxAnimation(vyk::AnimationSystem& animations);

    // The engine's services, started by Init and stopped by Shutdown, and what they are made with.
    EngineServices m_services{this};
    EngineSettings m_settings;
    vyk::Symbol m_defaultFont;
    // The switch "-b": a build-only run, which stops after start-up.
    bool m_buildOnly = false;
    vyk::PcFrameDevice m_pcDevice;
    vyk::WindowFrameDevice m_device;
    vyk::String m_dataPath;
    // The box creature's compiled animation, made at load.
    vyk::RefCountPtr<vyk::Animation> m_boxAnimation;
    bool m_dataPathKnown = false;
    // The front end's music while it plays; stopped and destroyed before the sound manager goes.
    vyk::SoundInst* m_theme = nullptr;
};
