#pragma once

#include "game/player/behaviors/PlayerBehavior.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>

namespace malrek {

// The record the ranged behaviours hand one another, so that the next keeps the crossbow's pitch.
struct RangedCombatInitData {
    MalrekState* state;
    int32_t word;
    float aimPitch;
};

// What the three ranged behaviours share: the crossbow's pitch (radians, negative aiming up), handed on
// with every change they make, react-driven or direct, and the crossbow in hand's sequences played on the
// player.
class RangedCombatBaseBehavior : public MalrekBehavior {
public:
    // The crossbow's muzzle bone, the bone aimed at on a creature, and the aim's reaction.
    static constexpr int16_t kMuzzleBone = 9;
    static constexpr int16_t kAimBone = 14;
    static constexpr int32_t kAimReaction = 18;
    // The length of an aim that meets nothing.
    static constexpr float kAimReach = 1024.0f;

    // Also the pitch, from a record long enough to hold it.
    void Init(const void* initData) override;
    // As every player behaviour answers, the ranged target as the one attacked.
    bool HandleAttackState(AttackStateMsg& msg) override;

    float aimPitch = 0.0f;

protected:
    void* ReactRecord() override;
    // Changes to the named behaviour with the pitch.
    void ChangeRanged(const char* name);
    // Asks the crossbow for the sequence and plays it on the player, or prints the message (its %s the key);
    // the crossbow's own animation changes to its state of the name given.
    void PlayCrossbow(const char* key, const char* missing, const char* crossbowState);
    // Where bolts leave the crossbow; the player's position without one.
    vyk::Vec3 Muzzle() const;
};

// "b_rangedcombataim": turns the player with the stick, aims at the creature most nearly ahead (or along
// the heading) and keeps the aim from the muzzle to what the line meets, until the rules shoot.
class RangedCombatAimBehavior final : public RangedCombatBaseBehavior {
public:
    static constexpr const char* kAimKey = "AIM::MALREK";
    // The turn at full stick, radians a second; the pick's reach up or down.
    static constexpr float kTurnRate = 0.5235988f;
    static constexpr float kPickHeight = 256.0f;
    static constexpr int32_t kAimState = 15;

    void Init(const void* initData) override;
    vyk::BehaviorCreator Kind() override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    bool HandleCreatureState(CreatureStateMsg& msg) override;
    bool HandleDraw(vyk::DrawMsg& msg) override;

    // The live AI creature most nearly ahead of the player within reach, never behind it; null for none.
    Creature* PickTarget() const;
    // The aim from the muzzle toward the target (or along the heading at the pitch), cut by what it meets.
    void Aim(Creature* target);

    vyk::Vec3 targetPoint;
};

// "b_rangedcombatshoot": plays the crossbow's fire and, at its launch event, sends a bolt along the aim;
// a target that can be stealth-killed is told so instead, or, near, handed to the combo's stealth kill.
class RangedCombatShootBehavior final : public RangedCombatBaseBehavior {
public:
    static constexpr const char* kFireKey = "FIRE::MALREK";
    static constexpr const char* kBoltClass = "arrowa";
    static constexpr int32_t kShootState = 16;

    void Init(const void* initData) override;
    vyk::BehaviorCreator Kind() override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    bool HandleCreatureState(CreatureStateMsg& msg) override;
    bool HandleAttackState(AttackStateMsg& msg) override;
    bool HandleMissileLaunch(MissileLaunchMsg& msg) override;
    bool HandleNotifyEnemyOfStealthKillFinish(NotifyEnemyOfStealthKillFinishMsg& msg) override;

    bool stealthShot = false;
};

// "b_rangedcombatreload": fills the crossbow with three bolts while its reload plays, facing the locked
// target, then takes up the stance.
class RangedCombatReloadBehavior final : public RangedCombatBaseBehavior {
public:
    static constexpr const char* kReloadKey = "RELOAD::MALREK";
    static constexpr int32_t kBoltsPerLoad = 3;

    void Init(const void* initData) override;
    vyk::BehaviorCreator Kind() override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
};

vyk::Behavior* CreateRangedCombatAimBehavior();
vyk::Behavior* CreateRangedCombatShootBehavior();
vyk::Behavior* CreateRangedCombatReloadBehavior();

} // namespace malrek
