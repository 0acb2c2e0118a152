#pragma once

#include "game/player/camera/PlayerCameraLink.h"

// The player's link to the game's single view and its game camera.
class GameCameraLink final : public PlayerCameraLink {
public:
    // What the player's animations and resets ask of the game camera.
    void Follow(Creature* creature, bool snap) override;
    void PlayBoneCamera(Creature* creature, int32_t index) override;
    void PlayBoneCameraSet(const vyk::String& name) override;
    void Refollow() override;
    void ResumeFollow() override;
    void SetShake(int32_t kind, const int32_t words[3]) override;
    bool IsShaking() const override;

    bool HasSingleView() const override;
    // Nothing when the view already has its game camera.
    void SpawnGameCamera() override;
    void FollowPlayer(Creature* player) override;
    void ForgetPlayer() override {}
    Creature* GameCameraCreature() const override;
    void SelectCameraSetup(const char* name) override;
    void SetCursorTarget(Creature* cursor) override;
    void ClearCursorTarget() override;
    bool GetCameraTransform(vyk::Matrix* out) const override;
    void BeginSuperJumpCamera(const vyk::Vec3& target) override;
    void LandSuperJumpCamera() override;
    void EndSuperJumpCamera() override;
    bool HasTransition() const override;
    Creature* FocusCreature() const override;
    void FollowWithRunway(Creature* creature, float runway) override;
    void HoldTransform(const vyk::Matrix& transform) override;
};
