#pragma once

#include "game/core/GameSpecific.h"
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

// The one game object. Until the game's managers exist it starts the core, file, script and sound services
// (the debug log file, the frame-rate flag, the symbol manager, the deferred deletion queue, the timing
// phases, the resource manager with its locales, the script manager, the stream manager, the streamed file
// loader, the asynchronous reader, then the hook's asset paths, save unit and archive, and the sound
// manager, which plays the start-up sound "menu/start" and the front end's music "music/theme", and the PC
// input system); it shuts them down in reverse, and runs the main loop over the main layer, which calls the
// engine's managers itself and reaches the game only through its hook. Each frame ends in the PC graphics
// device, opened on the main window (presenting a cleared frame until there is drawing), or, where no
// device can be made, in the window frame device; both pump the window's messages.
class Game : public vyk::GameBase {
public:
    bool Init() override;
    void Shutdown() override;
    vyk::String Name() override;
    // The option "Volume" followed by the option "basePath", lower-cased; computed once.
    vyk::String DataPath() override;
    void SetConfigDefaults() override;
    vyk::ProcessLayer* CreateMainLayer() override;

private:
    void LoadBoxAnimation(vyk::AnimationSystem& animations);

    // Installed as the engine's hook while the game object lives; Init reaches it, like the engine does,
    // through GameSpecificBase::Instance.
    GameSpecific m_hook;
    vyk::PcFrameDevice m_pcDevice;
    vyk::WindowFrameDevice m_device;
    vyk::String m_dataPath;
    // The box creature's compiled animation, made at load.
    vyk::RefCountPtr<vyk::Animation> m_boxAnimation;
    bool m_dataPathKnown = false;
    // The front end's music while it plays; stopped and destroyed before the sound manager goes.
    vyk::SoundInst* m_theme = nullptr;
};
