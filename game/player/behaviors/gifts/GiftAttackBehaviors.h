#pragma once

#include "game/player/behaviors/combat/BaseAttackBehavior.h"
#include "vykScene/collision/TargetTest.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>

namespace vyk {
class AnimCheckpointMsg;
}

namespace malrek {

// The blows of the gifts land on their target alone, never on the rest of the hit list; those of the
// charge move and the speed attack only when it stands in reach (not the extended reach). Each holds its
// gift, the player's action lock and the attackers' pause for as long as it runs.

// The fury gift's charge move ("b_chargemove"): a rush on the walker that strikes the locked target.
class FuryBehavior final : public CanHitMultipleBehavior,
                           public CanMissAttackBehavior,
                           public ShakeCamAttackBehavior {
public:
    static constexpr int32_t kChargeReaction = 1;
    static constexpr int32_t kBareHandedAnim = 34;
    static constexpr const char* kWeaponKey = "CHARGE_MOVE::MALREK";
    // The walker's clearance and ground masks.
    static constexpr uint32_t kWalkerMask = 0x200000;
    // Where the charge's hit comes from, as the receivers read it.
    static constexpr int32_t kChargeSource = -3;

    ~FuryBehavior() override;
    void Init(const void* initData) override;
    vyk::BehaviorCreator Kind() override;
    vyk::BehaviorCreator ClassKind() override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    bool HandleAnimCheckpoint(vyk::AnimCheckpointMsg& msg) override;
    bool HandleNotifyEnemyThatAttackHit(NotifyEnemyThatAttackHitMsg& msg) override;
};

// The speed gift's attack ("b_speedattack"): its animation's checkpoints slow the world around the player
// after a connected blow (the player's own time classes stay at 1), or slow the player's animation when
// the blow missed, and bring everything back to normal speed; it can show a bone camera and line the
// player up with the victim. Every time scale is 1 again when it ends.
class SpeedAttackBehavior final : public CanHitMultipleBehavior, public KeepsAnnouncementAttackBehavior {
public:
    static constexpr int32_t kSpeedReaction = 25;
    static constexpr int32_t kBareHandedAnim = 33;
    static constexpr const char* kWeaponKey = "SPEED_ATTACK::MALREK";
    static constexpr uint32_t kClearanceMask = 0x20;
    static constexpr uint32_t kGroundMask = 0x200000;
    // The time classes that keep normal speed while the world slows: the player's.
    static constexpr int32_t kPlayerTimeClasses[] = {4, 1, 2};
    // The animation input the freeze divides when the blow missed: machine 0's first.
    static constexpr int32_t kInputMachine = 0;
    static constexpr int32_t kInput = 0;

    ~SpeedAttackBehavior() override;
    void Init(const void* initData) override;
    vyk::BehaviorCreator Kind() override;
    vyk::BehaviorCreator ClassKind() override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    bool HandleAnimCheckpoint(vyk::AnimCheckpointMsg& msg) override;
    bool HandleNotifyEnemyOfAttack(NotifyEnemyOfAttackMsg& msg) override;
    bool HandleNotifyEnemyThatAttackHit(NotifyEnemyThatAttackHitMsg& msg) override;
    // -1 stops aligning; 1 lines the player up with the target by the alignment table's entry of the
    // value; others are reported and refused.
    bool HandleAlignMe(AlignMeMsg& msg) override;
    // The rumble effect of a hit's answer for a blow of the strength; null for an answer of 0.
    static const char* RumbleKey(int32_t result, int32_t strength);
    // Moves timeScale toward its goal by the rate over dt and applies it to the world; nothing while it
    // is at its goal.
    void StepTimeScale(float dt);

    uint8_t connected = 0;
    float timeScale = 1.0f;
    float timeScaleGoal = 1.0f;
    // The animation input the freeze replaced; 0 when none is saved.
    float savedAnimInput = 0.0f;

private:
    void FreezeWorld();
    void NormalSpeed();
    vyk::TargetTest m_align;
};

// The record a super-jump attack starts with: the creature it lands on.
struct SuperJumpAttackInitData {
    MalrekState* state;
    int32_t word;
    Creature* victim;
};

// The blow that ends a super jump on its victim ("b_superjumpattack"): it must hit, it keeps the player
// from sinking below where the victim stood, and a fixed camera beside the victim watches it when its
// line to the victim is clear. Started without a victim, the player is readied.
class SuperJumpAttackBehavior final : public MustHitAttackBehavior {
public:
    static constexpr int32_t kAttackAnim = 112;
    // The camera's line to the victim: static geometry only.
    static constexpr uint32_t kCameraProbeMask = 32;
    static constexpr uint32_t kCameraProbeOption = 2;
    // The camera's flight back to the player afterwards.
    static constexpr float kCameraRunway = 150.0f;

    ~SuperJumpAttackBehavior() override;
    void Init(const void* initData) override;
    vyk::BehaviorCreator Kind() override;
    vyk::BehaviorCreator ClassKind() override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    bool HandleNotifyEnemyThatAttackHit(NotifyEnemyThatAttackHitMsg& msg) override;

    vyk::Vec3 startPos;
    bool cameraHeld = false;
};

vyk::Behavior* CreateFuryBehavior();
vyk::Behavior* CreateSpeedAttackBehavior();
vyk::Behavior* CreateSuperJumpAttackBehavior();

} // namespace malrek
