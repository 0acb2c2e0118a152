#pragma once

#include "vykApp/GameBase.h"
#include "vykApp/WindowFrameDevice.h"

// The one game object. Until the game's managers exist it starts what the core offers (the debug log
// file, the frame-rate flag, the symbol manager) and runs the main loop over an empty layer, with the
// window pumped at the end of every frame.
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
    vyk::WindowFrameDevice m_device;
    vyk::String m_dataPath;
    bool m_dataPathKnown = false;
};
