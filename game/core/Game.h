#pragma once

#include "game/core/EngineServices.h"
#include "vykAnim/system/Animation.h"
#include "vykApp/frame/GameBase.h"
#include "vykApp/frame/WindowFrameDevice.h"
#include "vykRender/pc/PcFrameDevice.h"
#include "vykSys/containers/RefCountPtr.h"

namespace vyk {
class AnimationSystem;
}

namespace vyk {
class SoundInst;
} // namespace vyk

class GameSpecificBase;

// The one game object. Its Init opens the debug log file, sets the frame-rate flag and starts the engine's
// services in the order of their list (EngineServices), making between them the calls that belong there:
// the timing phases, the resource manager's locales (inside the shared bigfile "PreCode"), the hook's asset
// paths, save unit and archive, the render device, the scripted sound type with the start-up sound
// "menu/start" and the front end's music "music/theme", and the box creature's animation; then it opens the
// code bigfile "Code", kept for the whole run; last, the engine's message types, whose ids follow those the
// hook's start-up registration took. Shutdown lets the bigfiles' resources go and stops the services in
// reverse. It runs the main loop
// over the main layer, which calls the engine's managers itself and reaches the game only through its
// hook. Each frame ends in the PC graphics device, opened on the main window (presenting a cleared frame
// when nothing is drawn), or, where no device can be made, in the window frame device; both pump the
// window's messages.
class Game : public vyk::GameBase, private EngineStartHook {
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
    // The hook's asset paths and registrations, then the render device.
    void StartAssetsAndDevice(GameSpecificBase& hook);
    // The scripted sound type, the start-up sound, the front end's music and the welcome line.
    void StartSounds();
    void StartAnimation();
    void LoadBoxAnimation(vyk::AnimationSystem& animations);

    // The engine's services, started by Init and stopped by Shutdown, and what they are made with.
    EngineServices m_services{this};
    EngineSettings m_settings;
    vyk::Symbol m_defaultFont;
    vyk::PcFrameDevice m_pcDevice;
    vyk::WindowFrameDevice m_device;
    vyk::String m_dataPath;
    // The box creature's compiled animation, made at load.
    vyk::RefCountPtr<vyk::Animation> m_boxAnimation;
    bool m_dataPathKnown = false;
    // The front end's music while it plays; stopped and destroyed before the sound manager goes.
    vyk::SoundInst* m_theme = nullptr;
};
