#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/containers/GenericNotifier.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/memory/Service.h"
#include "vykSys/text/String.h"
#include "vykSys/text/Symbol.h"
#include "vykSys/time/Runnable.h"

#include <cstdint>

class PlanningGraph;
class RegionDBase;

namespace vyk {
class ChannelMap;
class Gamepad;
class Matrix;
class OptionStore;
class Package;
class ParticleEffect;
class PhysAnimEntity;
struct Vec3;
} // namespace vyk

// Told by the hook of the storage card's changes and of level changes. Both are empty by default; a
// listener adds and removes itself through the hook's notifier.
class GameSpecificListener {
public:
    virtual ~GameSpecificListener() = default;
    // The storage card of that unit changed.
    virtual void MemoryCardChanged(int32_t /*unit*/) {}
    // Sent before the world's regions are switched or torn down.
    virtual void OnLevelChange() {}
};

// The engine's one hook into the game: the operations the game object, the main layer, the region manager,
// the planner, the cameras and the effects call at fixed times, in a fixed order. Every operation has a
// body that does what an engine without a game needs, so that such an engine still starts, loads the level
// of the option "Level" and runs; the game's hook overrides what it does itself. The bodies that need the
// scene are the scene side's (GameSpecificSceneBase), which the game's hook derives from.
//
// The one hook is installed by SetGameSpecific, which the game's hook calls as the last step of its
// construction and with null as the first step of its destruction; callers read it anew at every call.
// Its runnables are run by the front-end step with a pointer to the frame time (a float); its listeners
// hear of card and level changes.
class GameSpecificBase : public vyk::RunnableContainer,
                         public vyk::GenericNotifier<GameSpecificListener>,
                         public vyk::Service<GameSpecificBase, vyk::AllocKind::Game, "GameSpecificBase"> {
public:
    GameSpecificBase() = default;
    GameSpecificBase(const GameSpecificBase&) = delete;
    GameSpecificBase& operator=(const GameSpecificBase&) = delete;

    // The front end's runnables, run once a frame (Run, inherited, is the first operation), then:
    ~GameSpecificBase() override;
    // Start-up, in the game object's order: the game's locale table; the locales when the options name
    // none ({"english"}); the locale to select when the options name none: the resource manager's locale
    // after its "default" entry; the language choice; the last registrations.
    virtual void InitLocales() {}
    virtual vyk::Array<vyk::Symbol> DefaultLocaleSet() const;
    virtual vyk::Symbol DefaultLocale() const;
    virtual void ChooseLanguage() {}
    virtual void RegisterStartup() {}
    // The main layer's start, once: the engine's body closes the open bigfile and loads the level of the
    // option "Level" (the scene side).
    virtual void StartLevel() {}
    // Loads the level's region of that name and makes it current (the scene side's five steps).
    virtual void LoadRegion(const vyk::String& /*name*/) {}
    // The region manager's restore of the chosen saved game.
    virtual void LoadSavedGame() {}
    // Dumps every loaded region of the common space (the scene side).
    virtual void LeaveLevel() {}
    // The player's classes for the level of that name, before its region loads.
    virtual void SetupPlayerActor(const vyk::String& /*name*/) {}
    // The engine side of the game's script types, registered before any package is linked.
    virtual void RegisterScriptTypes() {}
    // Kept so that the operations keep their order; nothing calls it.
    virtual void Reserved13() {}
    // The game's own input channels are frozen while paused is true.
    virtual void SetInputPaused(bool /*paused*/) {}
    // Puts every creature of the loaded regions back as its region made it (the scene side).
    virtual void ResetCreatures() {}
    // The game's request to end the main loop, and the request itself.
    virtual bool IsQuitRequested() const { return false; }
    virtual void RequestQuit() {}
    // When the main layer goes, before its creatures are deleted.
    virtual void LevelTeardown() {}
    // The game object's shutdown: what the game's start-up made goes.
    virtual void GameDestroy() {}
    // Each frame: the camera views' own step (their mode keys).
    virtual void UpdateViews() {}
    // Around the refresh of the creatures' placements after a region load.
    virtual void BeforeCreaturePlacement() {}
    // The main layer's start: the test behaviours, then the level's camera view.
    virtual void RegisterDebugBehaviors() {}
    virtual void CreateCamView() {}
    // The last of the game object's option defaults.
    virtual void AddConfigDefaults(vyk::OptionStore& /*options*/) {}
    // The game's title, asked while the game object's name is empty.
    virtual void Title(vyk::String& /*title*/) {}
    // The font the font manager uses when none is named.
    virtual vyk::Symbol DefaultFontName() const;
    // The main layer's start: the game's debug-flag groups.
    virtual void RegisterDebugFlags() {}
    // The game object's start-up, once the loaders exist: where the game's assets are, the extensions of
    // its files, its script package loaders.
    virtual void AddAssetPaths() {}
    // Each frame: the front end's step; the engine's body runs the runnables.
    virtual void UpdateFrontEnd(float seconds);
    // Each frame, after the creatures moved and the environment blended.
    virtual void AfterFrame(float /*seconds*/) {}
    // The game camera's position and Euler angles, where the free-fly debug camera jumps to; false (both
    // left as they are) while there is none.
    virtual bool GetCameraFocus(vyk::Vec3& /*position*/, vyk::Vec3& /*angles*/) { return false; }
    // After a region of that name loaded and became current.
    virtual void RegionLoaded(const vyk::String& /*name*/) {}
    // The planning graph's builder asks whether ground lies under the node.
    virtual void ProbeGround(PlanningGraph& /*graph*/, int32_t /*node*/) {}
    // Places the effect on the entity, following it at the bone, the offset and the rotation.
    virtual void PlaceEffect(vyk::ParticleEffect* /*effect*/, uint32_t /*bone*/, const vyk::Vec3& /*offset*/,
                             const vyk::Matrix& /*rotation*/, vyk::PhysAnimEntity* /*entity*/)
    {
    }
    // Each frame: its first call into the game, after a pending restore; then the frame time, which the
    // game may change in place.
    virtual void BeginFrame() {}
    virtual void AdjustFrameTime(float& /*seconds*/) {}
    // The common key map is made over the gamepad: true when the game wired its channels itself, false (the
    // engine's answer) for the engine's own defaults.
    virtual bool SetupInputMap(vyk::ChannelMap& /*map*/, vyk::Gamepad& /*source*/) { return false; }
    // Last of a region load.
    virtual void AfterCreaturePlacement() {}
    // The region manager's loading screen of that name.
    virtual void BeginLoadingScreen(const vyk::String& /*name*/) {}
    // The two pause flags: paused (A) and frozen (B). The engine has neither.
    virtual bool IsPaused() const { return false; }
    virtual void SetPaused(bool /*paused*/) {}
    virtual bool IsFrozen() const { return false; }
    virtual void SetFrozen(bool /*frozen*/) {}
    // Either flag, read through the two operations above.
    virtual bool IsHalted() const { return IsPaused() || IsFrozen(); }
    // Each frame, right after the region manager's work: completes a pending saved-game restore.
    virtual void RestoreGame(float /*seconds*/) {}
    // A region load, right after the region became current.
    virtual void AfterRegionLoad() {}
    // While a bigfile is recorded: the sound declarations of a new region's script packages.
    virtual void BuildSoundResourceDB(const vyk::Array<vyk::RefCountPtr<vyk::Package>>& /*packages*/) {}
    // The game's detail level, 1 (the lowest) to 4.
    virtual int32_t DetailLevel() const { return 1; }
    // True leaves actors of the entity type out of a region's creature lists (they are made first, apart).
    virtual bool ExcludeEntityType(const vyk::String& /*type*/) const { return false; }
    // False skips the creature class of that class data (its tune data) for a region's actors.
    virtual bool IncludeFactoryClass(const void* /*classData*/) const { return true; }
    // Whether the debug creature controller refuses objects with collision geometry.
    virtual bool ControllerChecksEnabled() const { return false; }

    // Tells every listener, in list order.
    void NotifyCardEvent(int32_t unit);
    void NotifyLevelChange();

    // The region the last LoadRegion made current; null before the first.
    RegionDBase* CurrentRegion() const { return m_currentRegion; }

protected:
    void SetCurrentRegion(RegionDBase* region) { m_currentRegion = region; }

private:
    friend void SetGameSpecific(GameSpecificBase* hook);

    RegionDBase* m_currentRegion = nullptr;
};

// Installs the one hook (null: none). The game's hook installs itself when made and uninstalls itself when
// it goes.
void SetGameSpecific(GameSpecificBase* hook);
