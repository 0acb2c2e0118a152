#pragma once

namespace vyk {
class ScriptManager;
}

// Registers the factories of the cameras' script classes: "camerasetup", "gamecamera", "exportedcamera",
// "exportedcamerainstance", "playingexportedcamera", "camerashake" and "simplecamerashake".
void RegisterCameraScriptFactories(vyk::ScriptManager& scripts);
