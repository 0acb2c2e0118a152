#pragma once

class Creature;

// What the player needs of the game's views: the single view's game camera, spawned at the player's start
// and following the player. Without exactly one view there is no game camera to steer, and the player's
// camera steps are skipped.
class PlayerCameraLink {
public:
    virtual ~PlayerCameraLink() = default;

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
