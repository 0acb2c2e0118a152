#pragma once

#include "vykApp/frame/GameSpecificBase.h"
#include "vykSys/containers/Array.h"
#include "vykSys/text/String.h"

#include <cstdint>

class Creature;

namespace vyk {
struct Vec3;
struct Vec4;
} // namespace vyk

// The scene's side of the engine's one hook into the game: the engine's bodies of the operations that
// need the scene (the level start, the region load, leaving the level, the creature reset), and, after the
// hook's own operations, what the scene and the main layer ask of the game's camera views, of its 2D UI
// stack and of its creatures' game data, and the game's level changes. The game's hook derives from this
// class, so that one object answers both sides. Each of the added operations does nothing by default, as
// for a game without views or UI.
class GameSpecificSceneBase : public GameSpecificBase {
public:
    // The hook seen from the scene; null while there is none or while it is a hook of the engine alone.
    static GameSpecificSceneBase* Instance();

    // Closes the open bigfile, then loads the level of the option "Level".
    void StartLevel() override;
    // Sets the player up for the level, forgets the last missing model, loads the region now and makes it
    // current; in a build-only run reads the vertex lighting of what is loaded; then the region-load calls
    // in their order around the refresh of every live creature's placement.
    void LoadRegion(const vyk::String& name) override;
    // Queues a dump of every loaded region of the common space.
    void LeaveLevel() override;
    // The engine's reset of every creature of the common space's regions, none spared.
    void ResetCreatures() override;

    // The camera views: their per-frame update with the frame time (they follow their targets), their
    // drawing of the world, and a text drawn at a world point in every view whose camera projects the point
    // onto the screen.
    virtual void UpdateCamViews(float /*seconds*/) {}
    virtual void DrawCamViews() {}
    virtual void DrawTextInCamViews(const vyk::Vec3& /*point*/, const vyk::Vec4& /*colour*/, const char* /*text*/)
    {
    }
    // From the top of the view stack down, the temporary views go while more than one view remains; then
    // the default view and every remaining view are reset. The creature reset calls it.
    virtual void ResetCamViews() {}
    // Appends the camera position of every view, in stack order; the region listings ask for it.
    virtual void CamViewPositions(vyk::Array<vyk::Vec3>& /*out*/) const {}
    // The 2D UI stack: its per-frame update, its drawing, and emptying it (its entries are deleted).
    virtual void UpdateUIStack() {}
    virtual void DrawUIStack() {}
    virtual void EmptyUIStack() {}

    // The game's level changes, which the scene and the game's lower modules ask for. Starting a restore:
    // the regions of the saved game replace the loaded ones (the whole set when all is on), and the hook
    // runs the callback once at its next restore step, before the saved game is applied. A level change:
    // the target regions replace the loaded ones, worked off by the region manager's next update.
    // Returning to the main menu and playing the ending leave the level first. The base has no levels of
    // its own and does nothing.
    using RestoreCallback = void (*)(GameSpecificSceneBase* hook, int32_t value);
    using RegionNames = vyk::Array<vyk::String>;
    virtual void StartRestore(const RegionNames& /*target*/, RestoreCallback /*callback*/, bool /*all*/,
                              bool /*keepHud*/)
    {
    }
    virtual void ChangeLevel(const RegionNames& /*target*/, bool /*all*/, bool /*levelChange*/, bool /*keepHud*/,
                             bool /*useMarker*/)
    {
    }
    virtual void ReturnToMainMenu() {}
    virtual void PlayEnding() {}
    // The game's own object of a new creature, or null; and its end, when the creature is demolished.
    virtual void* CreateCreatureGameData(Creature* /*creature*/) { return nullptr; }
    virtual void DeleteCreatureGameData(Creature* /*creature*/, void* /*data*/) {}
    // Leaves the game's front-end state (the menus, the movies, the game itself) and enters the given one.
    // The base has no front end.
    virtual void SetFrontEndState(int32_t /*state*/) {}

protected:
    // The region load without the player's set-up: the named region loaded now and made current, the
    // vertex lighting of a build-only run, and the region-load calls around the refresh of every live
    // creature's placement.
    void LoadRegionNow(const vyk::String& name);
};
