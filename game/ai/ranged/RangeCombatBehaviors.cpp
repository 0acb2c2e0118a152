/*
 * Runs a ranged fight as a loop of shooting and reloading. RangeCombatBehavior checks on each
 * update whether the fight must end, then uses the kind of its current sub-behaviour as its state:
 * none means ready, otherwise a shot or a reload is under way. The sub-behaviours share one
 * RangeCombatState with it through a pointer that StartSub hands over, so a shot they take or a
 * load they fill is seen by the parent directly. The behaviour that made the state in
 * ResetCombatState frees it; the others borrow it.
 */
#include "game/ai/ranged/RangeCombatBehaviors.h"

#include "game/ai/actor/Actor.h"
#include "game/ai/ranged/RangeHuntLiteBehavior.h"
#include "game/ai/weapons/CreatureWeaponSet.h"
#include "game/messages/GameDebugFlags.h"
#include "game/world/weapons/WeaponBehavior.h"
#include "vykRender/debug/DebugDraw.h"
#include "vykRender/device/RenderDevice.h"
#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/bone/BoneOrientHandle.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/creature/LineOfSight.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykScene/query/CreatureQueries.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/math/MathUtil.h"

namespace {

// The first value is what a fighting creature answers when asked for its state; the second is
// looked for in the target's answer and ends the fight.
constexpr int32_t kFightingState = 16;
constexpr int32_t kDyingState = 24;
// A creature that answers this state is out of reach of a ranged fight.
constexpr int32_t kOutOfReachState = 7;
// From this noticeability on the target is too conspicuous to shoot at.
constexpr float kNoticeableLimit = 0.75f;
constexpr int32_t kRangedAwareness = 4;

const char* NameOf(const Creature* creature)
{
    return creature ? creature->Name().CText() : "";
}

bool RangeCombatStuffOn()
{
    return DebugFlags::IsSet(kDebugEnemy, EnemyDebugFlag::RangeCombatStuff);
}

// "SHOOT" and "RELOAD" over the creature while the combat messages are on.
void DrawLabel(vyk::DrawMsg& msg, Creature* creature, const char* label, const vyk::Vec4& colour)
{
    if (msg.device && creature && DebugFlags::IsSet(kDebugEnemy, EnemyDebugFlag::CombatMessages))
        msg.device->PrintAtWorld(creature->Position(), colour, "%s\n", label);
}

// The weapon's class record, as the weapon reads it.
WeaponTune WeaponTuneOf(Creature* weapon)
{
    // Without a weapon or a class the default tune is returned, so callers have to test the weapon
    // themselves.
    const CreatureFactory* factory = weapon ? weapon->GetClass() : nullptr;
    return factory ? WeaponTune(factory->GetTuneData(), factory->TuneDataSize()) : WeaponTune();
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// The family's base

RangeCombatBaseBehavior::~RangeCombatBaseBehavior()
{
    // Sub-behaviours hold the same pointer, so deleting it without this test would free the state
    // under the fight that made it.
    if (m_ownsRangeState)
        delete rangeState;
}

void RangeCombatBaseBehavior::Init(const void* initData)
{
    if (!initData)
        return;
    const auto& record = *static_cast<const RangeCombatSubInitData*>(initData);
    InitCombat(record);
    // Borrowed from the parent; m_ownsRangeState stays false.
    rangeState = record.rangeState;
}

void RangeCombatBaseBehavior::ResetCombatState()
{
    CombatBaseBehavior::ResetCombatState();
    // A repeated reset frees the state an earlier one made, while a borrowed one is merely
    // replaced. The tune must be set before this call because the load is read from it. The timer
    // starts at 0, so the first shot need not wait for an interval.
    if (m_ownsRangeState)
        delete rangeState;
    rangeState = new RangeCombatState{tune ? tune->ShotsPerLoad() : uint8_t(0), 0.0f};
    m_ownsRangeState = true;
    if (tune && tune->RangeWeaponRequired() && !DrawnRangedWeapon())
        DebugPrint("creature '%s' in range combat but does not have a range weapon drawn\n",
                   NameOf(GetActorCreature()));
}

void RangeCombatBaseBehavior::StartSub(vyk::BehaviorCreator creator)
{
    RangeCombatSubInitData record(combatState);
    record.target = Target();
    record.tune = tune;
    record.steering = steering;
    // The pointer is passed, not a copy: shotsLeft as changed by the sub-behaviour is what
    // HandleProcess tests when it ends.
    record.rangeState = rangeState;
    ChangeSubBehavior(creator, &record);
}

Creature* RangeCombatBaseBehavior::DrawnRangedWeapon() const
{
    const CreatureWeaponSet* weapons = combatState ? combatState->weaponSet.get() : nullptr;
    // A drawn weapon of another kind counts as none here.
    return weapons && weapons->IsWeaponDrawnOfKind(kRangedWeaponKind) ? weapons->GetDrawnWeapon() : nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// range_combat

RangeCombatBehavior::~RangeCombatBehavior()
{
    StopAim();
}

vyk::String RangeCombatBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void RangeCombatBehavior::Init(const void* initData)
{
    Creature* creature = GetActorCreature();
    if (!initData || !creature) {
        Finish();
        return;
    }
    const auto& record = *static_cast<const RangeCombatInitData*>(initData);
    InitCombatActor(record);
    target.Set(record.target);
    tune = record.tune;
    // Kept for the closeness test in HandleProcess, which compares later distances with it; 0 when
    // there is no target.
    m_startDistance = record.target ? (record.target->Position() - creature->Position()).Length() : 0.0f;
    // Comes after the tune is stored, since the reset fills the load from it.
    ResetCombatState();
    m_result = kNone;

    const char* missileName = tune ? tune->Launch().MissileClass() : nullptr;
    // Ends with the result still kNone, so the caller sees none of the four reasons.
    if (!missileName) {
        DebugPrint("%s : 'missileName' must exist to use range combat mode\n", NameOf(creature));
        Finish();
        return;
    }
    m_missileType = FindCreatureFactory(vyk::String::FromText(missileName));
    // Only logged: unlike a missing name, a class that is not found does not end the fight.
    if (!m_missileType)
        DebugPrint("%s : failed to load missile entity type '%s', which must exist to use range combat mode\n",
                   NameOf(creature), missileName);
    PlayAnimation("bow_ready");
    SetUpAim();
}

void RangeCombatBehavior::End(int32_t result)
{
    m_result = result;
    Finish();
}

void RangeCombatBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (IsFinished() || !rangeState || !tune)
        return;
    Creature* fought = Target();
    // A target deleted mid-fight ends it as its death does.
    if (!fought) {
        End(kTargetDead);
        return;
    }
    const float distance = DistanceXYTo(fought->Position());
    // One answer serves the tests below: its state tells death and reach, its param the
    // noticeability.
    CreatureStateMsg asked;
    fought->HandleMsg(asked);
    if (asked.state == kDyingState || asked.state == vyk::kDeadCreatureState) {
        End(kTargetDead);
        return;
    }
    if (asked.param >= kNoticeableLimit) {
        End(kTooNoticeable);
        return;
    }
    if (asked.state == kOutOfReachState || distance > tune->MaxRange()) {
        End(kOutOfReach);
        return;
    }
    // Both limits must be passed. With a start distance of 100 the target has to come nearer than
    // 64 and inside the minimum range; with a start distance of 30 the second limit is -6, so
    // closeness cannot end the fight.
    if (distance < tune->MinRange() && distance < m_startDistance - kCloseMargin) {
        End(kTooClose);
        return;
    }

    // Runs on during shots and reloads, so the interval counts from the start of one shot to the
    // start of the next. If it expires while a shot is not allowed it goes on below 0, and the
    // shot starts as soon as MayShoot agrees.
    rangeState->shotTimer -= msg.dt;
    if (rangeState->shotTimer <= 0.0f && MayShoot()) {
        rangeState->shotTimer = tune->ShotInterval();
        StartSub(vyk::CreateBehaviorOf<ShootBehavior>);
    } else if (IsSubBehaviorOfKind(vyk::CreateBehaviorOf<ShootBehavior>) && IsSubBehaviorFinished()) {
        // ShootBehavior has already taken its shot from the load. From a load of 2 the first shot
        // leaves 1 and returns to the ready pose; the second leaves 0 and starts a reload.
        if (rangeState->shotsLeft >= 1) {
            SetSubBehavior(nullptr, nullptr);
            PlayAnimation("bow_ready");
        } else {
            StartSub(vyk::CreateBehaviorOf<ReloadBehavior>);
            // The aim is dropped for the reload and set up again when it ends.
            StopAim();
        }
    } else if (IsSubBehaviorOfKind(vyk::CreateBehaviorOf<ReloadBehavior>) && IsSubBehaviorFinished()) {
        SetSubBehavior(nullptr, nullptr);
        PlayAnimation("bow_ready");
        SetUpAim();
    }
    AdvanceFacingTarget(msg.dt, false);
}

bool RangeCombatBehavior::MayShoot()
{
    // A finished shot or reload still counts until HandleProcess has replaced it. Refusing here is
    // what lets its other branches run when the timer has already expired.
    if (IsSubBehaviorOfKind(vyk::CreateBehaviorOf<ShootBehavior>) ||
        IsSubBehaviorOfKind(vyk::CreateBehaviorOf<ReloadBehavior>) || rangeState->shotsLeft < 1)
        return false;
    Creature* fought = Target();
    const vyk::RefCountPtr<MobMgr> mob = MobMgr::ForTarget(fought);
    // Without a mob manager for the target no shot starts. The line of sight is tested last, only
    // when the other conditions hold.
    return mob && mob->attacksAllowed && vyk::HasLineOfSight(GetActorCreature(), fought);
}

void RangeCombatBehavior::SetUpAim()
{
    Creature* creature = GetActorCreature();
    Creature* weapon = DrawnRangedWeapon();
    const WeaponTune weaponTune = WeaponTuneOf(weapon);
    vyk::AnimationInst* animation = creature ? creature->GetAnimationInst() : nullptr;
    // Whatever is lacking, an aim from before is stopped too, so a call never leaves an outdated
    // one running.
    if (!weapon || !animation || !Target() ||
        !DebugFlags::IsSet(kDebugFeature, FeatureDebugFlag::TrackRangedCombatTarget) || weaponTune.AimMode() != 1) {
        StopAim();
        return;
    }
    // Assigning over the pointer would destroy the old handle without the Stop call that StopAim
    // makes first.
    StopAim();
    m_aimHandle = std::make_unique<BoneOrientHandle>(creature, kAimBoneSet, kAimMachine, animation, nullptr);
    vyk::Map<uint16_t, float> weights;
    weights[uint16_t(kAimBoneSet)] = 1.0f;
    m_aimHandle->SetBoneWeights(weights);
    // The weapon's aim angles are in degrees; 90 becomes about 1.571.
    const float toRadians = 0.017453292f;
    m_aimHandle->offsetRotation.SetEuler(vyk::Vec3{weaponTune.AimAngle(0) * toRadians,
                                                   weaponTune.AimAngle(1) * toRadians,
                                                   weaponTune.AimAngle(2) * toRadians});
    m_aimHandle->flags |= BoneOrientHandle::kApplyOffsetRotation;
    m_aimHandle->TrackCreature(Target(), kTargetBone);
}

void RangeCombatBehavior::StopAim()
{
    // May be called with no aim running, as the destructor and SetUpAim do.
    if (!m_aimHandle)
        return;
    m_aimHandle->Stop();
    m_aimHandle.reset();
}

bool RangeCombatBehavior::HandleDraw(vyk::DrawMsg&)
{
    Creature* creature = GetActorCreature();
    if (!creature || !tune || !RangeCombatStuffOn())
        return false;
    vyk::DebugDraw::Circle(creature->Position(), tune->MinRange(), vyk::Vec4{1.0f, 0.0f, 0.0f, 1.0f});
    vyk::DebugDraw::Circle(creature->Position(), tune->MaxRange(), vyk::Vec4{0.0f, 0.0f, 1.0f, 1.0f});
    return false;
}

bool RangeCombatBehavior::HandleCreatureState(CreatureStateMsg& msg)
{
    msg.state = kFightingState;
    return true;
}

bool RangeCombatBehavior::HandleQueryAwareness(QueryAwarenessMsg& msg)
{
    msg.awareness = kRangedAwareness;
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// shoot

vyk::String ShootBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void ShootBehavior::Init(const void* initData)
{
    // Must come first: the weapon lookup and the launch description below read the combat state
    // and tune it stores.
    RangeCombatBaseBehavior::Init(initData);
    Creature* weapon = DrawnRangedWeapon();
    m_weapon.Set(weapon);
    const LaunchDescription launch = tune ? tune->Launch() : LaunchDescription();
    MissileLauncher::Init(GetActorCreature(), CombatBaseBehavior::Target(), weapon, launch);
    PlayAnimation("bow_shot");
    // The weapon is a creature with its own animation, started together with the shooter's;
    // without a drawn ranged weapon just the shooter's plays.
    if (weapon)
        Actor::PlayAnimation("shoot", weapon, nullptr);
}

void ShootBehavior::HandleProcess(vyk::ProcessMsg&)
{
    if (IsFinished() || !state || !(state->animFlags & ActorStateData::kAnimEnded))
        return;
    // Taken at the animation's end, whether or not a launch event came. The test for 0 keeps the
    // unsigned 8-bit count from wrapping to 255.
    if (rangeState && rangeState->shotsLeft > 0)
        --rangeState->shotsLeft;
    Finish();
}

bool ShootBehavior::HandleMissileLaunch(MissileLaunchMsg&)
{
    // Uses the target, weapon and launch description given to the launcher in Init.
    Launch();
    return true;
}

bool ShootBehavior::HandleDraw(vyk::DrawMsg& msg)
{
    DrawDebug();
    DrawLabel(msg, GetActorCreature(), "SHOOT", vyk::Vec4{1.0f, 0.0f, 0.0f, 1.0f});
    return false;
}

// ---------------------------------------------------------------------------------------------------------
// reload

vyk::String ReloadBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void ReloadBehavior::Init(const void* initData)
{
    RangeCombatBaseBehavior::Init(initData);
    PlayAnimation("bow_reload");
}

void ReloadBehavior::HandleProcess(vyk::ProcessMsg&)
{
    if (IsFinished() || !state || !(state->animFlags & ActorStateData::kAnimEnded))
        return;
    // The load is set, not added to, and only at the end, so a reload cut short leaves the count
    // as it was.
    if (rangeState && tune)
        rangeState->shotsLeft = tune->ShotsPerLoad();
    Finish();
}

bool ReloadBehavior::HandleAnimCheckpoint(vyk::AnimCheckpointMsg& msg)
{
    if (msg.checkpoint != "reload")
        return false;
    // The checkpoint counts as handled even when no ranged weapon is drawn to play its part.
    if (Creature* weapon = DrawnRangedWeapon())
        Actor::PlayAnimation("reload", weapon, nullptr);
    return true;
}

bool ReloadBehavior::HandleDraw(vyk::DrawMsg& msg)
{
    DrawLabel(msg, GetActorCreature(), "RELOAD", vyk::Vec4{0.0f, 1.0f, 1.0f, 1.0f});
    return false;
}

int32_t GetRangeCombatResult(vyk::Behavior* behavior)
{
    const auto* combat = dynamic_cast<RangeCombatBehavior*>(behavior);
    // 0 is also kNone, so a fight still running or one that could not start looks the same as no
    // fight.
    return combat ? combat->Result() : 0;
}

void RegisterRangedBehaviors()
{
    vyk::BehaviorManager* behaviors = vyk::BehaviorManager::Instance();
    if (!behaviors)
        return;
    behaviors->Register(RangeCombatBehavior::kBehaviorName, vyk::CreateBehaviorOf<RangeCombatBehavior>);
    behaviors->Register(ShootBehavior::kBehaviorName, vyk::CreateBehaviorOf<ShootBehavior>);
    behaviors->Register(ReloadBehavior::kBehaviorName, vyk::CreateBehaviorOf<ReloadBehavior>);
    behaviors->Register(RangeHuntLiteBehavior::kBehaviorName, vyk::CreateBehaviorOf<RangeHuntLiteBehavior>);
    behaviors->Register(RangeHuntBehavior::kBehaviorName, vyk::CreateBehaviorOf<RangeHuntBehavior>);
}
