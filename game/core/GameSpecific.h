#pragma once

#include "vykScene/hook/GameSpecificSceneBase.h"
#include "vykScript/runtime/Package.h"
#include "vykSys/containers/RefCountPtr.h"

// The game's hook into the engine, the one object that answers both the engine's and the scene's side: the
// locales it ships, where its assets are and what it registers once the core services exist. The game
// object owns it and calls it, through the engine's hook, from its Init; the resource manager and the
// file-system manager exist by then.
class GameSpecific : public GameSpecificSceneBase {
public:
    // "english", which is also the default locale.
    const char* const* Locales() const override;
    int32_t LocaleCount() const override;
    const char* DefaultLocale() const override;
    // The data root and drive from the options "basePath" and "Volume", and the game's own file
    // extensions: compressed animations, and DDS textures on the PC and the Xbox; then the script
    // package loaders, binary and source, over the scripts below the data folder.
    void AddAssetPaths() override;
    // The game's message types, which take the first block of message type ids; the engine side of the
    // game's script classes, before any package is linked; the save folder as the memory unit "saveslot";
    // and the archive of streamed audio named by the option "ArchiveFile" for the current locale, with its
    // data opened for the asynchronous reader.
    void RegisterStartup() override;
    // Wires the common keys to the virtual gamepad: pause, console, single step and the test
    // behaviours' keys on the pad's buttons and directions, the stick on analog 4 and 5. Always true.
    bool MapCommonInput(vyk::ChannelMap& map, vyk::Gamepad& gamepad) override;
    // Compiles the player's react rules, the resource "malrek" of the react-rule type; only the first
    // level start of the process does.
    void StartLevel() override;
    // The engine's reset of every creature of the level's regions, none spared.
    void ResetCreatures() override;

    // The camera behaviours, registered before the engine's own names; the game's debug-flag groups; the
    // camera views' debug flags.
    void LevelLoadHook() override;
    // The level's game view, added to the view manager, after the package of the game's camera scripts
    // ("camera") is loaded and compiled.
    void CreateCamView() override;
    // Lets the camera package go.
    void LevelTeardown() override;
    // The views' mode keys.
    void FrameCamera() override;
    void UpdateCamViews(float seconds) override;
    void DrawCamViews() override;
    // Removes the closed views (never the last).
    void ResetCamViews() override;
    void CamViewPositions(vyk::Array<vyk::Vec3>& out) const override;
    // With exactly one view that has a game camera: the camera's position and Euler angles.
    bool GetCameraFocus(vyk::Vec3& position, vyk::Vec3& angles) override;

private:
    vyk::RefCountPtr<vyk::Package> m_cameraPackage;
};
