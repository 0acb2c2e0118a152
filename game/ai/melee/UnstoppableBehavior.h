#pragma once

#include "game/ai/combat/MeleeCombatBase.h"
#include "vykScene/collision/TargetTest.h"

#include <cstdint>

// "unstoppable": one unstoppable attack of the tune, the current attack of the fight. The creature is
// aligned to the target while the blow comes; when the blow reaches a target inside the attack's hit region
// the target is asked to play its reaction, may be linked to the creature and thrown, and otherwise the
// creature plays the attack's "_missed" animation. Whatever linked the target is released when it goes.
class UnstoppableBehavior : public MeleeCombatBaseBehavior {
public:
    static constexpr const char* kBehaviorName = "unstoppable";

    ~UnstoppableBehavior() override;
    vyk::String Name() override;
    void Init(const void* initData) override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    bool HandleNotifyEnemyOfAttack(NotifyEnemyOfAttackMsg& msg) override;
    bool HandleNotifyEnemyOfUnstoppable(NotifyEnemyOfUnstoppableMsg& msg) override;
    bool HandleNotifyEnemyThatAttackHit(NotifyEnemyThatAttackHitMsg& msg) override;
    bool HandleAniEventWhatToLink(vyk::AniEventWhatToLinkMsg& msg) override;
    bool HandleThrowEnemy(ThrowEnemyMsg& msg) override;

    // The attack's entry, copied from the tune (all zero when the tune has no such entry).
    UnstoppableAttackEntry entry{};
    vyk::TargetTest alignment;
    // The alignment steers the animation until the blow resolves.
    bool aligning = false;
    bool missed = false;
    bool linked = false;

protected:
    const char* DebugLabel() const override { return "UNSTOPPABLE"; }

private:
    // Asks the target to play the reaction the message names; whether it took it.
    bool SendReaction(const NotifyEnemyOfUnstoppableMsg& msg);
};
