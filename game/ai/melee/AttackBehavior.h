#pragma once

#include "game/ai/combat/MeleeCombatBase.h"

#include <cstdint>

class Creature;

// "attack": the creature's run of melee blows at its target. It rolls the first attack from the tune's
// chance tables, walks into the attack's trigger region ("move_to_attack") unless a counter-attack is
// already in reach, plays each blow, announces it and delivers its hit, and chains follow-ups rolled from
// what became of the last blow. A grab is handed to "unstoppable". The run ends when an animation ends with
// nothing pending; the tired roll and the release of the target happen when the behaviour goes.
class AttackBehavior : public MeleeCombatBaseBehavior {
public:
    static constexpr const char* kBehaviorName = "attack";

    ~AttackBehavior() override;
    vyk::String Name() override;
    void Init(const void* initData) override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    bool HandleAttackState(AttackStateMsg& msg) override;
    bool HandleNotifyEnemyOfAttack(NotifyEnemyOfAttackMsg& msg) override;
    bool HandleNotifyEnemyThatAttackHit(NotifyEnemyThatAttackHitMsg& msg) override;

    // The rolls. Each writes the attack it picks into out and answers whether it picked one (index -1
    // otherwise); r is GameRand's next value modulo 100 unless said otherwise.
    // {combo, special, unstoppable}: the chances are taken off r in turn; beyond the three, nothing.
    bool RollBranch(const ChanceTriple& triple, AttackChoice& out);
    // Whether the creature stands within pi/4 either side of the target's heading, seen from the target.
    bool IsInFrontOfTarget() const;
    // The next swing of the combo; after its end swing the combo starts again at "swing1" as a linker.
    bool ContinueCombo(AttackChoice& out);
    bool ChooseSpecial(AttackChoice& out);
    bool ChooseUnstoppable(AttackChoice& out);
    // An unstoppable attack that is not a grab, rolled over their chances alone; no message when none.
    bool ChooseNonGrabUnstoppable(AttackChoice& out);
    // The first attack of a run: a counter-attack after a defence, else by what the target is doing.
    bool ChooseAttack(AttackChoice& out);
    // The next attack after a blow of the current attack with the result (1 blocked, 2 hit reaction);
    // other results leave out as it was.
    bool ChooseFollowUp(AttackChoice& out, int32_t result);

    AttackChoice choice;
    // choice is to start when the current animation ends.
    bool choicePending = false;
    // The serial number of the current attack; the swings of one combo share it.
    int32_t attackId = -1;
    // How much farther forward the current attack animation is still expected to carry the creature.
    float lunge = 0.0f;
    bool lungeWarned = false;
    // This creature's blocked swings feed the game's blocked-attack hint.
    bool hintCreature = false;

protected:
    const char* DebugLabel() const override;
    void DrawDebugShapes(vyk::RenderDevice& device) const override;

private:
    void StartPendingAttack();
    void StepLunge(const vyk::Vec3& before, const vyk::Vec3& forward);
    // Whether the creature becomes tired as the run ends.
    bool RollTired() const;
};
