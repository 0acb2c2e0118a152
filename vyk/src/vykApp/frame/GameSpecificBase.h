#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/memory/Service.h"

#include <cstdint>

namespace vyk {
class ChannelMap;
class Gamepad;
class Package;
class String;
struct Vec3;
} // namespace vyk

// The engine's one hook into the game. The engine reaches the game through the object that implements
// it (and through the registries), never through the game's own code. The game object makes its hook
// when it is made and destroys it when it goes. It holds the operations the engine uses.
class GameSpecificBase : public vyk::Service<GameSpecificBase, vyk::AllocKind::Game, "GameSpecificBase"> {
public:
    GameSpecificBase() = default;
    virtual ~GameSpecificBase() = default;
    GameSpecificBase(const GameSpecificBase&) = delete;
    GameSpecificBase& operator=(const GameSpecificBase&) = delete;

    // The locales the game ships with (LocaleCount texts), used when the options name no locale set,
    // and the one it starts in when the options name no locale.
    virtual const char* const* Locales() const = 0;
    virtual int32_t LocaleCount() const = 0;
    virtual const char* DefaultLocale() const = 0;
    // Called by the game object's start-up once the resource manager exists: where the game's assets are
    // and the extensions of its files.
    virtual void AddAssetPaths() = 0;
    // Called by the game object's start-up once the asynchronous reader exists: what the game registers
    // with the core and file services.
    virtual void RegisterStartup() = 0;
    // Called when the common key map is made and a gamepad is attached: the game may wire the map's
    // channels to the gamepad itself. True when it did; false (the default) installs the engine's own
    // gamepad table.
    virtual bool MapCommonInput(vyk::ChannelMap& map, vyk::Gamepad& gamepad);
    // The game's detail level, 1 (the lowest) to 4; the engine's answer is 1.
    virtual int32_t DetailLevel() const { return 1; }

    // The main layer's calls into the game. Each default does nothing.
    // Start of the layer, in order: before the creature registries, after the debug behaviours are
    // registered, once the packages are compiled (the camera view), and last.
    virtual void LevelLoadHook() {}
    virtual void RegisterDebugBehaviors() {}
    virtual void CreateCamView() {}
    virtual void StartLevel() {}
    // When the layer goes, before the creatures are deleted.
    virtual void LevelTeardown() {}
    // The creature reset: puts every creature of the level's regions back as its region made it. The
    // engine's own reset lives above this layer; the game's hook runs it.
    virtual void ResetCreatures() {}
    // Each frame: restores a pending saved game; then the frame's first hook; the frame time, which the
    // game may change in place; the camera keys; the front end; after the creatures moved.
    virtual void RestoreGame() {}
    virtual void FrameStartHook() {}
    virtual void AdjustFrameTime(float* /*seconds*/) {}
    virtual void FrameCamera() {}
    virtual void UpdateFrontEnd(float /*seconds*/) {}
    virtual void AfterFrame(float /*seconds*/) {}
    // The game's own input channels are off while paused is true.
    virtual void SetPausedInput(bool /*paused*/) {}
    // The game's camera focus, where the free-fly debug camera jumps to: a position and Euler angles. The
    // engine has none: false, and both are left as they are.
    virtual bool GetCameraFocus(vyk::Vec3& /*position*/, vyk::Vec3& /*angles*/) { return false; }

    // The two pause flags: they outlive the main layer. Paused while either is set.
    bool GetPause1() const { return m_pause1; }
    void SetPause1(bool value) { m_pause1 = value; }
    bool GetPause2() const { return m_pause2; }
    void SetPause2(bool value) { m_pause2 = value; }
    bool IsPaused() const { return m_pause1 || m_pause2; }
    // The region manager's calls into the game. LoadRegion starts the level of the name (its regions, its
    // front-end state, its creature placement); LoadSavedGame restores the chosen saved game;
    // SetUpLoadScreen shows the loading picture of a non-empty name and installs the manager's progress and
    // done hooks. BuildSoundResourceDB writes the sound declarations of a region's scripts while a bigfile
    // is recorded. Each default does nothing.
    virtual void LoadRegion(const vyk::String& /*levelName*/) {}
    virtual void LoadSavedGame() {}
    virtual void SetUpLoadScreen(const vyk::String& /*name*/) {}
    virtual void BuildSoundResourceDB(const vyk::Array<vyk::RefCountPtr<vyk::Package>>& /*packages*/) {}

    // The game's request to end the main loop.
    virtual bool ExitRequested() const { return m_exitRequested; }
    virtual void RequestExit() { m_exitRequested = true; }

private:
    bool m_pause1 = false;
    bool m_pause2 = false;
    bool m_exitRequested = false;
};
