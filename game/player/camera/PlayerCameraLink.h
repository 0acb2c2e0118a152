#pragma once

#include "vykSys/text/String.h"

#include <cstdint>

class Creature;
namespace vyk {
class Matrix;
struct Vec3;
}

// What the player needs of the game's views: the single view's game camera, spawned at the player's start
// and following the player. Without exactly one view there is no game camera to steer, and the player's
// camera steps are skipped.
class PlayerCameraLink {
public:
    virtual ~PlayerCameraLink() = default;

    // What the player's animations and resets ask of the game camera; nothing without one.
    // The camera follows the creature: placed behind it at once when snap is set, else growing out from its
    // focus point.
    virtual void Follow(Creature* /*creature*/, bool /*snap*/) {}
    // The camera shows the creature's bone camera of the index.
    virtual void PlayBoneCamera(Creature* /*creature*/, int32_t /*index*/) {}
    // The camera plays its bone camera set of the name.
    virtual void PlayBoneCameraSet(const vyk::String& /*name*/) {}
    // The camera follows its focus creature again.
    virtual void Refollow() {}
    // The camera ends any shot or flight and follows the creature it already follows.
    virtual void ResumeFollow() {}
    // The camera shakes with the kind and the three words of a shake, taken as they stand.
    virtual void SetShake(int32_t /*kind*/, const int32_t /*words*/[3]) {}
    // Whether the camera shakes now: its amplitude or second parameter is not 0.
    virtual bool IsShaking() const { return false; }

    // Whether exactly one view exists.
    virtual bool HasSingleView() const = 0;
    // The single view spawns its game camera creature.
    virtual void SpawnGameCamera() = 0;
    // The game camera takes its "normal" setup, follows the player at once, the view is switched on and
    // the camera updated once with no time passing.
    virtual void FollowPlayer(Creature* player) = 0;
    // The view forgets what it ran for the player.
    virtual void ForgetPlayer() = 0;
    // The single view's game camera creature, which the player's end of tick goes on to; null without one.
    virtual Creature* GameCameraCreature() const { return nullptr; }
    // The game camera takes the named setup; nothing without a game camera.
    virtual void SelectCameraSetup(const char* /*name*/) {}
    // The game camera keeps the creature (an aiming reticle) in view as well as the one it follows, until
    // the target is cleared.
    virtual void SetCursorTarget(Creature* /*cursor*/) {}
    virtual void ClearCursorTarget() {}
    // The game camera's transform; false without a game camera.
    virtual bool GetCameraTransform(vyk::Matrix* /*out*/) const { return false; }
    // The game camera's super-jump mode toward the landing point, with an authored camera when one links
    // the player's place with it; the landing returns to following unless an authored camera plays.
    virtual void BeginSuperJumpCamera(const vyk::Vec3& /*target*/) {}
    virtual void LandSuperJumpCamera() {}
    // Ends the authored camera the game camera plays (the super jump's), back to following.
    virtual void EndSuperJumpCamera() {}
    // The creature the game camera follows; null without a camera or while it follows nobody.
    virtual Creature* FocusCreature() const { return nullptr; }
    // The camera follows the creature again, flying there over a runway of that many units.
    virtual void FollowWithRunway(Creature* /*creature*/, float /*runway*/) {}
    // The camera follows nobody and holds the transform.
    virtual void HoldTransform(const vyk::Matrix& /*transform*/) {}
    // Whether the game camera runs a transition between two of its setups.
    virtual bool HasTransition() const { return false; }

    // The link in use: the installed one, else one with a single view but no game camera, which gives
    // the player the play input as a running view would.
    static PlayerCameraLink* Get();
    // Null goes back to the stand-in.
    static void Set(PlayerCameraLink* link);
};

// The link while the game has no game camera: one view, no camera, the play input on when the camera
// would follow the player.
class StandInCameraLink final : public PlayerCameraLink {
public:
    bool HasSingleView() const override { return true; }
    void SpawnGameCamera() override {}
    void FollowPlayer(Creature* player) override;
    void ForgetPlayer() override {}
};
