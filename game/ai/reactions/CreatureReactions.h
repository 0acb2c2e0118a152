#pragma once

#include "game/ai/combat/MeleeCombatBase.h"
#include "vykScene/creature/WeakCreature.h"
#include "vykSys/text/String.h"

#include <cstdint>

class Creature;

// The reactions a creature's script starts when the player strikes it outside a running melee fight.

// "gethit": who struck, and the creature's melee combat tune block (the third of its state's tune blocks).
struct GetHitInitData : CombatActorInitData {
    explicit GetHitInitData(CombatActorStateData* state = nullptr) : CombatActorInitData(state) {}
    Creature* target = nullptr;
    const MeleeCombatTune* tune = nullptr;
};

// Runs the fight's hit reaction ("combat_gethit") for a creature that has no fight of its own, lending it
// a steering request and a melee state of its own in their reset values. The head stops looking for the
// reaction and takes up its look mode again afterwards.
class GetHitBehavior : public CombatActorBehavior {
public:
    static constexpr const char* kBehaviorName = "gethit";

    ~GetHitBehavior() override;
    vyk::String Name() override;
    void Init(const void* initData) override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    // The last attacker learns that the creature is aware of it (2).
    bool HandleQueryAwareness(QueryAwarenessMsg& msg) override;

    CombatSteering steering;
    MeleeCombatState melee;
    int32_t savedLookMode = 0;
};

// "jumpattack_gethit": the attacker and the chance (percent, in the creature's tune data) of a hop aside.
struct JumpAttackGetHitInitData : CombatActorInitData {
    explicit JumpAttackGetHitInitData(CombatActorStateData* state = nullptr) : CombatActorInitData(state) {}
    Creature* attacker = nullptr;
    const float* hopChance = nullptr;
};

// The answer to the player's jumping attack: the creature cowers and turns to face an attacker in front of
// it (then sometimes hops aside) or turns its back squarely on one behind it. Without a hop it cowers until
// a blow or the end of the attack ends it. The attacker is held weakly: once it is gone the reaction ends.
class JumpAttackGetHitBehavior : public CombatActorBehavior {
public:
    static constexpr const char* kBehaviorName = "jumpattack_gethit";
    enum Phase : int32_t { kFacing = 0, kHopping = 1 };
    // An attacker nearer the heading than this is in front.
    static constexpr float kFrontAngle = 1.5707964f;
    // The seconds of the turn before a hop, and of one without.
    static constexpr float kHopTurnTime = 0.25f;
    static constexpr float kCowerTurnTime = 1.0f;
    // The dark gift the creature may take on itself when the attack starts.
    static constexpr int32_t kSuperJumpGift = 2;

    ~JumpAttackGetHitBehavior() override;
    vyk::String Name() override;
    void Init(const void* initData) override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    bool HandleAttackStarting(AttackStartingMsg& msg) override;
    bool HandleGetHit(GetHitMsg& msg) override;
    bool HandleAttackStopping(AttackStoppingMsg& msg) override;
    bool HandleQueryAwareness(QueryAwarenessMsg& msg) override;

    int32_t phase = kFacing;
    WeakCreature attacker;
    bool hitWhileHopping = false;
    bool willHop = false;
    vyk::String hopAnim;
    bool giftAccepted = false;
};

// "death_lite": the death animation, empty for none.
struct DeathLiteInitData : CombatActorInitData {
    explicit DeathLiteInitData(CombatActorStateData* state = nullptr) : CombatActorInitData(state) {}
    vyk::String deathAnim;
};

// A light death: the creature plays its death animation, lets its weapons go (at once for a death that
// begins on the ground) and is dead when the animation ends. It never finishes: a dead creature keeps its
// last pose. It answers CreatureStateMsg with 24 while dying and 25 once dead.
class DeathLiteBehavior : public CombatActorBehavior {
public:
    static constexpr const char* kBehaviorName = "death_lite";
    static constexpr int32_t kDyingState = 24;
    static constexpr int32_t kDeadState = 25;

    vyk::String Name() override;
    void Init(const void* initData) override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    bool HandleCreatureState(CreatureStateMsg& msg) override;
    bool HandleDraw(vyk::DrawMsg&) override { return false; }

    vyk::String deathAnim;
};

// Registers the three reactions under their names; nothing without a behaviour manager.
void RegisterReactionBehaviors();
