#pragma once

#include "game/ai/combat/MeleeCombatBase.h"

#include <cstdint>

// "combat": one creature's melee fight against one target. It owns the fight's shared records, counts the
// creature as an attacker of the target and runs one melee sub-behaviour at a time: it opens with a
// running attack, an attack or a maneuver, turns to "defend" or "combat_gethit" when the target attacks,
// and picks the next sub-behaviour whenever one ends. The fight ends when the target dies or is deleted,
// leaves the creature's region, or a maneuver ends without deciding to attack.
class CombatBehavior : public MeleeCombatBaseBehavior {
public:
    static constexpr const char* kBehaviorName = "combat";
    // The creature state a fighting creature answers.
    static constexpr int32_t kFightingState = 16;

    ~CombatBehavior() override;
    vyk::String Name() override;
    void Init(const void* initData) override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    bool HandleCreatureState(CreatureStateMsg& msg) override;
    bool HandleAttackState(AttackStateMsg& msg) override;
    bool HandleQueryAwareness(QueryAwarenessMsg& msg) override;
    bool HandleStealthKillQuery(StealthKillQueryMsg& msg) override;
    bool HandleAttackStarting(AttackStartingMsg& msg) override;
    bool HandleGetHit(GetHitMsg& msg) override;
    bool HandleMissileImpact(MissileImpactMsg& msg) override;
    bool HandleAttackStopping(AttackStoppingMsg& msg) override;
    bool HandleInterestingEvent(InterestingEventMsg& msg) override;
    bool HandleSuspend(SuspendMsg& msg) override;
    bool HandleResume(ResumeMsg& msg) override;

    // Whether the behaviour is a fight that has ended; false for any other behaviour.
    static bool HasEnded(vyk::Behavior* behavior);
    void StartFight();
    // Starts the sub-behaviour that follows the one that has just finished.
    void ChooseNextSub();
    // Sparks where the last announced blow meets an invulnerable creature.
    void ShowInvulnerableBlock();
    // Where the target will be now, from the two oldest samples.
    vyk::Vec3 PredictedTargetPosition() const;

    float sampleTimer = 0.0f;
    bool mayRun = false;
    int32_t ignoredAttack = -1;
    bool ended = false;

protected:
    // The creature, the target's circle, its oldest sample and where it is predicted, and "DEFENSE" in the
    // colour of the creature's readiness to defend.
    void DrawDebugShapes(vyk::RenderDevice& device) const override;

private:
    bool SubIs(const char* name);
    void Ignore(AttackStartingMsg& msg);
    void SampleTarget(float dt);
};

// "maneuver": keeps the creature in its preferred band around the target, circling, hopping or standing
// its ground, until it decides to attack (its timer runs out, the target comes into the band, or the
// target holds a weapon it may strike at), it is blocked closing in, or the target is lost.
class ManeuverBehavior : public MeleeCombatBaseBehavior {
public:
    static constexpr const char* kBehaviorName = "maneuver";

    ~ManeuverBehavior() override;
    vyk::String Name() override;
    void Init(const void* initData) override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    bool HandleAttackStarting(AttackStartingMsg& msg) override;
    bool HandleCombatMove(CombatMoveMsg& msg) override;
    bool HandleSetHitLevel(SetHitLevelMsg& msg) override;

    // The animation wanted at the distance d from the target (rolls the hop chance).
    const char* ChooseAnimation(float distance);
    static bool CanSwitchAnimation(const vyk::String& current, const vyk::String& wanted);
    static bool CanSwitchAnimation(const char* current, const char* wanted);
    void UpdateCircling(float dt);
    // The chance in [0, 1] of circling in direction 2 for the circle memory.
    static float CircleTwoChance(int32_t memory);
    // A circling step of the creature with the target at toTarget from it, pulled toward the target so
    // that a step across the line to it keeps the distance.
    static vyk::Vec3 CirclingStep(const vyk::Vec3& step, const vyk::Vec3& toTarget);
    // The circle memory after a change to the direction.
    static int32_t NextCircleMemory(int32_t memory, int32_t direction);

    float maneuverTimer = 0.0f;
    float hopCooldown = 0.0f;
    float lastDistance = -1.0f;
    int32_t circle = 0;
    float circleTimer = 0.0f;
    bool standing = false;
    int32_t externalCommitment = 0;
    int32_t ownCommitment = 0;

protected:
    const char* DebugLabel() const override { return melee && melee->tired ? "MANEUVER (TIRED)" : "MANEUVER"; }
    // The band the creature keeps about the target: its inner edge, its middle and its outer edge.
    void DrawDebugShapes(vyk::RenderDevice& device) const override;

private:
    bool RollHop();
    void Play(const char* name);
    bool MayEndNow() const;
    void ApproachRoll(float distance);
    void Move(float dt);
};

// "running attack": runs at the target with the running-attack animation playing over the run on
// animation machine 3, closing in no nearer than 54 units, until the animation's end flag.
class RunningAttackBehavior : public MeleeCombatBaseBehavior {
public:
    static constexpr const char* kBehaviorName = "running attack";
    static constexpr int32_t kOverlayMachine = 3;
    static constexpr float kClosest = 54.0f;
    static constexpr float kTurnRate = 6.0f;

    ~RunningAttackBehavior() override;
    vyk::String Name() override;
    void Init(const void* initData) override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    bool HandleNotifyEnemyOfAttack(NotifyEnemyOfAttackMsg& msg) override;
    bool HandleNotifyEnemyThatAttackHit(NotifyEnemyThatAttackHitMsg& msg) override;

private:
    void StopOverlay();
    bool m_started = false;
};
