#pragma once

#include "game/ai/combat/MeleeCombatBase.h"
#include "game/world/missiles/MissileLauncher.h"
#include "vykSys/containers/RefCountPtr.h"

#include <cstdint>
#include <memory>

class BoneOrientHandle;
class CreatureFactory;

// What the behaviours of one ranged fight share: the shots left in the load and the seconds until the
// next shot may start.
struct RangeCombatState {
    uint8_t shotsLeft = 0;
    float shotTimer = 0.0f;
};

// The record of the ranged fight's sub-behaviours: the combat records and the shared ranged state.
struct RangeCombatSubInitData : MeleeCombatSubInitData {
    using MeleeCombatSubInitData::MeleeCombatSubInitData;
    RangeCombatState* rangeState = nullptr;
};

// What starts a ranged fight: the state, the creature to shoot and the combat tune block, which holds the
// ranged part.
struct RangeCombatInitData : CombatActorInitData {
    explicit RangeCombatInitData(CombatActorStateData* state = nullptr) : CombatActorInitData(state) {}
    Creature* target = nullptr;
    const MeleeCombatTune* tune = nullptr;
};

// The base of the ranged family: the combat base and the fight's ranged state, which the behaviour whose
// ResetCombatState made it frees when it goes.
class RangeCombatBaseBehavior : public CombatBaseBehavior {
public:
    // The ranged weapon kind of a weapon set.
    static constexpr int32_t kRangedWeaponKind = 2;

    ~RangeCombatBaseBehavior() override;
    void Init(const void* initData) override;
    // A new steering record and a full load; warns when the tune asks for a ranged weapon and none is drawn.
    void ResetCombatState() override;
    // Changes to the sub-behaviour with this behaviour's records.
    virtual void StartSub(vyk::BehaviorCreator creator);
    // The drawn weapon when it is a ranged one, else null.
    Creature* DrawnRangedWeapon() const;

    RangeCombatState* rangeState = nullptr;

private:
    bool m_ownsRangeState = false;
};

// "range_combat": stands off from the target in the "bow_ready" pose, keeps its aim on it and shoots every
// shot interval while it may attack and sees it, reloading when the load is used up. It ends with a result:
// 1 the target is dead (or gone), 2 too noticeable, 3 out of reach, 4 too close.
class RangeCombatBehavior : public RangeCombatBaseBehavior {
public:
    static constexpr const char* kBehaviorName = "range_combat";
    enum Result : int32_t { kNone = 0, kTargetDead = 1, kTooNoticeable = 2, kOutOfReach = 3, kTooClose = 4 };
    // How much nearer than at the start the target must come before closeness ends the fight.
    static constexpr float kCloseMargin = 36.0f;
    // The bone set and machine the aim turns, and the bone it aims at.
    static constexpr int32_t kAimBoneSet = 201;
    static constexpr int32_t kAimMachine = 4;
    static constexpr int32_t kTargetBone = 14;

    ~RangeCombatBehavior() override;
    vyk::String Name() override;
    void Init(const void* initData) override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    bool HandleDraw(vyk::DrawMsg& msg) override;
    bool HandleCreatureState(CreatureStateMsg& msg) override;
    bool HandleQueryAwareness(QueryAwarenessMsg& msg) override;

    int32_t Result() const { return m_result; }
    float StartDistance() const { return m_startDistance; }
    BoneOrientHandle* AimHandle() const { return m_aimHandle.get(); }

private:
    // Whether a shot may start now.
    bool MayShoot();
    // Tracks the target with the weapon's aim when the weapon and the feature switch ask for it; otherwise
    // stops the aim.
    void SetUpAim();
    void StopAim();
    void End(int32_t result);

    vyk::RefCountPtr<CreatureFactory> m_missileType;
    float m_startDistance = 0.0f;
    std::unique_ptr<BoneOrientHandle> m_aimHandle;
    int32_t m_result = kNone;
};

// "shoot": plays "bow_shot" (and the weapon's "shoot"), launches the missile at the animation's launch
// event and takes a shot from the load when the animation ends.
class ShootBehavior : public RangeCombatBaseBehavior, public MissileLauncher {
public:
    static constexpr const char* kBehaviorName = "shoot";

    vyk::String Name() override;
    void Init(const void* initData) override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    bool HandleMissileLaunch(MissileLaunchMsg& msg) override;
    bool HandleDraw(vyk::DrawMsg& msg) override;

private:
    WeakCreature m_weapon;
};

// "reload": plays "bow_reload", has the weapon play its "reload" at the animation's "reload" checkpoint and
// fills the load when the animation ends.
class ReloadBehavior : public RangeCombatBaseBehavior {
public:
    static constexpr const char* kBehaviorName = "reload";

    vyk::String Name() override;
    void Init(const void* initData) override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    bool HandleAnimCheckpoint(vyk::AnimCheckpointMsg& msg) override;
    bool HandleDraw(vyk::DrawMsg& msg) override;
};

// The result of a range-combat behaviour; 0 for any other behaviour or none.
int32_t GetRangeCombatResult(vyk::Behavior* behavior);

// Registers "range_combat", "shoot", "reload", "range_hunt_lite" and "range_hunt"; nothing without a behaviour manager.
void RegisterRangedBehaviors();
