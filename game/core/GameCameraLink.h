#pragma once

#include "game/player/camera/PlayerCameraLink.h"

// The player's link to the game's single view and its game camera.
class GameCameraLink final : public PlayerCameraLink {
public:
    bool HasSingleView() const override;
    // Nothing when the view already has its game camera.
    void SpawnGameCamera() override;
    void FollowPlayer(Creature* player) override;
    void ForgetPlayer() override {}
    Creature* GameCameraCreature() const override;
};
