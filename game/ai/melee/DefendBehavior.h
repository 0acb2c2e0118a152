#pragma once

#include "game/ai/combat/MeleeCombatBase.h"
#include "vykScene/creature/WeakCreature.h"

#include <cstdint>

// "defend": the creature's answer to its target's announced blows. Each announcement rolls a block (by
// where the blow lands), a duck or a dodge from the tune's defence tables, which depend on the kind of blow
// and on the creature's last defence of the same attack; the blow's hit is then answered blocked (1) or
// missed (0). A block recoils and sparks where the two weapons meet at the end of the tick. When the attack
// stops a counter-attack is left pending for the fight; a run of blocked heavy blows may end in a taunt.
class DefendBehavior : public MeleeCombatBaseBehavior {
public:
    static constexpr const char* kBehaviorName = "defend";

    ~DefendBehavior() override;
    vyk::String Name() override;
    void Init(const void* initData) override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    void HandleEndOfTickProcess(vyk::EndOfTickProcessMsg& msg) override;
    bool HandleAttackStarting(AttackStartingMsg& msg) override;
    bool HandleGetHit(GetHitMsg& msg) override;
    bool HandleAttackStopping(AttackStoppingMsg& msg) override;
    bool HandleHandToHandInfo(HandToHandInfoMsg& msg) override;

    // Writes the defence against the announcement into the fight's defence record (attackId -1: none);
    // whether one was chosen. An inactive announcement leaves the record alone.
    bool ChooseDefence(AttackStartingMsg& msg);
    // {block, duck, dodge} chances rolled against the announcement.
    bool RollDefence(const ChanceTriple& triple, const AttackStartingMsg& msg);
    // The block for where the blow lands; none for a place no block covers.
    bool GetBlockDefense(const AttackStartingMsg& msg);
    bool ChooseDodge(const AttackStartingMsg& msg);
    // Where the blocking limb or weapon meets the attacker's weapon (or, without one, the attacker's
    // bones of the blow): the spark's point.
    vyk::Vec3 BlockContactPoint();

    // Seconds left before the defence gives up.
    float timer = 0.0f;
    WeakCreature attackerWeapon;
    WeakCreature attacker;
    // The attack is over.
    bool ending = false;
    // A blow was blocked: the spark is made at the end of the tick.
    bool blockedThisTick = false;
    bool haveHandInfo = false;
    // The attacker's bones its blow runs between, for an attacker without a weapon.
    int32_t boneA = 2;
    int32_t boneB = 3;
    // The bones of the creature's blocking limb, from its block animation.
    int32_t handA = 0;
    int32_t handB = 0;
    // Wear for the attacker's weapon when a blow of the player's combo is blocked.
    int32_t weaponDamage = 0;

protected:
    const char* DebugLabel() const override { return "DEFEND"; }
    // While the blow last announced is being blocked: a red upright line just in front of the creature.
    void DrawDebugShapes(vyk::RenderDevice& device) const override;

private:
    void MakeBlockSpark();
    // The missing hand information was reported for the block now waiting.
    bool m_reportedNoHandInfo = false;
};
