/*
 * Runs the player's crossbow fight as a loop of aiming, shooting and reloading. Aiming leaves its
 * pick in m_state->rangedTarget and the line from the muzzle in m_state->aimVector; shooting reads
 * both, so it relies on an aim having run before it. The count in m_state->boltsLoaded decides
 * whether a finished shot goes back to aiming or on to reloading, which ends in b_combatmove. The
 * pitch travels between them in a RangedCombatInitData record, while the player's moves come from
 * the crossbow creature, asked for by key.
 */
#include "game/player/behaviors/combat/RangedCombatBehaviors.h"

#include "game/ai/actor/Actor.h"
#include "game/player/behaviors/scripted/CinematicBehaviors.h"
#include "game/player/camera/PlayerCameraLink.h"
#include "game/player/state/MalrekState.h"
#include "game/player/state/MalrekTuning.h"
#include "game/world/missiles/MissileLauncher.h"
#include "vykRender/debug/DebugDraw.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/collision/ProbeResult.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykScene/query/CreatureQueries.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/memory/Allocator.h"

#include <bit>
#include <cmath>

namespace malrek {

namespace {

// The aim's line meets every kind of collision.
constexpr uint32_t kAimMask = 0xFFFFFFFFu;
constexpr uint32_t kAimProbeOptions = 2;
// The aimed point's cross, its half-size, and its colours.
constexpr float kMarkHalfSize = 36.0f;
const vyk::Vec4 kAimedColour{1.0f, 0.5f, 0.0f, 1.0f};
const vyk::Vec4 kTargetColour{1.0f, 0.5f, 0.5f, 1.0f};

} // namespace

vyk::Behavior* CreateRangedCombatAimBehavior()
{
    return new (vyk::AllocKind::Behaviors) RangedCombatAimBehavior;
}

vyk::Behavior* CreateRangedCombatShootBehavior()
{
    return new (vyk::AllocKind::Behaviors) RangedCombatShootBehavior;
}

vyk::Behavior* CreateRangedCombatReloadBehavior()
{
    return new (vyk::AllocKind::Behaviors) RangedCombatReloadBehavior;
}

// ---------------------------------------------------------------------------------------------------------
// The shared base

void RangedCombatBaseBehavior::Init(const void* initData)
{
    MalrekBehavior::Init(initData);
    // The size is the only test made of the record, so one this long must have the layout of
    // RangedCombatInitData up to aimPitch. A shorter one leaves the pitch at its default of 0.
    if (PlayerInitDataSize(initData) >= sizeof(RangedCombatInitData))
        aimPitch = static_cast<const RangedCombatInitData*>(initData)->aimPitch;
}

void* RangedCombatBaseBehavior::ReactRecord()
{
    return NewPlayerRecord<RangedCombatInitData>(m_state, 0, aimPitch);
}

void RangedCombatBaseBehavior::ChangeRanged(const char* name)
{
    ChangeBehaviorNow(GetBehaviorCreator(name), NewPlayerRecord<RangedCombatInitData>(m_state, 0, aimPitch));
}

bool RangedCombatBaseBehavior::HandleAttackState(AttackStateMsg& msg)
{
    MalrekBehavior::HandleAttackState(msg);
    msg.target = m_state->rangedTarget.Get();
    return true;
}

void RangedCombatBaseBehavior::PlayCrossbow(const char* key, const char* missing, const char* crossbowState)
{
    Creature* crossbow = m_state->weapon.Get();
    // The request goes out with the key and comes back with the sequence the crossbow filled in,
    // which the player then plays; the moves therefore belong to the weapon and not to the player.
    vyk::RequestAnimSeqMsg request(key);
    if (crossbow)
        crossbow->HandleMsg(request);
    if (!PlayAnsweredSequence(GetPlayer(), request.sequence.Get()))
        DebugPrint(missing, key);
    if (crossbow && crossbowState)
        Actor::PlayAnimation(crossbowState, crossbow, nullptr);
}

vyk::Vec3 RangedCombatBaseBehavior::Muzzle() const
{
    Creature* crossbow = m_state->weapon.Get();
    if (crossbow)
        return crossbow->GetBonePosition(kMuzzleBone, false);
    Creature* player = GetPlayer();
    return player ? player->Position() : vyk::Vec3();
}

// ---------------------------------------------------------------------------------------------------------
// b_rangedcombataim

vyk::BehaviorCreator RangedCombatAimBehavior::Kind()
{
    return &CreateRangedCombatAimBehavior;
}

void RangedCombatAimBehavior::Init(const void* initData)
{
    RangedCombatBaseBehavior::Init(initData);
    Creature* player = GetPlayer();
    if (!m_state || !player)
        return;
    Creature* target = m_state->engageTarget.Get();
    m_state->rangedTarget.Set(target);
    if (target) {
        // Only the elevation is taken from the target here: with the bone 100 above the muzzle and
        // 100 away on the ground, aimPitch is -atan2(100, 100), about -0.785. The aim vector stays
        // level, as long as the horizontal distance, until HandleProcess calls Aim.
        const vyk::Vec3 v = target->GetBonePosition(kAimBone, false) - Muzzle();
        const float x = v.LengthXY();
        aimPitch = -std::atan2(v.z, x);
        m_state->aimVector = {x, 0.0f, 0.0f};
    } else {
        aimPitch = 0.0f;
        m_state->aimVector = {kAimReach, 0.0f, 0.0f};
    }
    m_state->aimVector.RotateZ(player->Rotation().z);
    m_state->animState = -1;
    if (vyk::AnimationInst* animation = player->GetAnimationInst())
        animation->RequestState(-1, static_cast<vyk::AnimOwner*>(player), MalrekState::kWeaponInHandLayer);
    PlayCrossbow(kAimKey, "Malrek's Current ranged weapon doesn't have aim animation '%s'\n", nullptr);
}

void RangedCombatAimBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    Creature* player = GetPlayer();
    if (!m_state || !player) {
        msg.dt = 0.0f;
        return;
    }
    if (RunReaction(kAimReaction))
        return;
    float consumed = 0.0f;
    Animate(msg, &consumed, true);
    msg.dt -= consumed;
    UpdateLockTarget();
    float stickX = 0.0f, stickY = 0.0f;
    ReadLeftStick(&stickX, &stickY);
    vyk::Vec3 rotation = player->Rotation();
    // The turn uses the time the animation consumed, not the whole step: full stick over half a
    // second gives 0.5235988 * 0.5, about 0.26 radians. It has to come before PickTarget and Aim,
    // which both read the player's rotation.
    rotation.z -= stickX * kTurnRate * consumed;
    player->SetRotation(rotation);
    Creature* target = PickTarget();
    m_state->rangedTarget.Set(target);
    Aim(target);
}

Creature* RangedCombatAimBehavior::PickTarget() const
{
    Creature* player = GetPlayer();
    vyk::CreatureTick* tick = vyk::CreatureTick::Instance();
    if (!player || !tick)
        return nullptr;
    const vyk::Vec3 at = player->Position();
    const float heading = player->Rotation().z;
    const vyk::Vec3 ahead{std::cos(heading), std::sin(heading), 0.0f};
    Creature* best = nullptr;
    float bestDot = 0.0f;
    tick->LiveCreatures().ForEach([&](Creature* other) {
        if (other == player || !vyk::CreatureTypeIsCategory1(other))
            return;
        const vyk::Vec3 d = other->Position() - at;
        const float horizontal = d.LengthXY();
        if (std::fabs(d.z) > kPickHeight || horizontal > kAimReach)
            return;
        // The score is the cosine of the angle between the heading and the horizontal direction to
        // the creature. At heading 0, one that is 30 ahead and 40 aside is 50 away and scores 30 /
        // 50 = 0.6; one behind scores below 0 and is refused.
        const float dot = horizontal > 0.0f ? (d.x * ahead.x + d.y * ahead.y) / horizontal : 0.0f;
        // A tie keeps the creature met first. The test on best lets a first candidate in with a
        // score of exactly 0, as when it stands square to the side.
        if (dot >= 0.0f && (!best || dot > bestDot)) {
            best = other;
            bestDot = dot;
        }
    });
    return best;
}

// Without a target the pitch keeps its last value, so the aim runs on along the heading at the old
// elevation for the whole of kAimReach.
void RangedCombatAimBehavior::Aim(Creature* target)
{
    Creature* player = GetPlayer();
    const vyk::Vec3 muzzle = Muzzle();
    float length = kAimReach;
    if (target) {
        targetPoint = target->GetBonePosition(kAimBone, false);
        const vyk::Vec3 d = targetPoint - muzzle;
        aimPitch = -std::atan2(d.z, d.LengthXY());
        length = d.Length();
    }
    vyk::Vec3 reach{length, 0.0f, 0.0f};
    // The pitch is applied while the vector still lies along x, and the heading after it. In the
    // other order the tilt would be about the world's y axis and come out wrong for a player not
    // facing along x.
    reach.RotateY(aimPitch);
    reach.RotateZ(player->Rotation().z);
    vyk::Vec3 end = muzzle + reach;
    vyk::ProbeResult hit;
    hit.Clear();
    vyk::ProbeLine(muzzle, &end, player, &hit, kAimMask, kAimProbeOptions);
    // ProbeLine takes end by address and can pull it in, so the vector is measured from end
    // afterwards and not copied from reach.
    m_state->aimVector = end - muzzle;
}

bool RangedCombatAimBehavior::HandleCreatureState(CreatureStateMsg& msg)
{
    msg.state = kAimState;
    msg.param = m_state->GetStealthFactor();
    return true;
}

bool RangedCombatAimBehavior::HandleDraw(vyk::DrawMsg&)
{
    const vyk::Vec3 aimed = Muzzle() + m_state->aimVector;
    vyk::DebugDraw::Marker(aimed, kMarkHalfSize, kAimedColour, 0.0f, false);
    vyk::DebugDraw::Marker(targetPoint, kMarkHalfSize, kTargetColour, 0.0f, false);
    return false;
}

// ---------------------------------------------------------------------------------------------------------
// b_rangedcombatshoot

vyk::BehaviorCreator RangedCombatShootBehavior::Kind()
{
    return &CreateRangedCombatShootBehavior;
}

// Settles which kind of shot this is before anything plays. A target open to a stealth kill and
// near enough on the ground goes to b_combo, and no fire sequence starts. Farther off the target
// is asked by message, and a refusal turns stealthShot back to false, so that HandleMissileLaunch
// sends an ordinary bolt.
void RangedCombatShootBehavior::Init(const void* initData)
{
    RangedCombatBaseBehavior::Init(initData);
    Creature* player = GetPlayer();
    if (!m_state || !player)
        return;
    Creature* target = m_state->rangedTarget.Get();
    stealthShot = target && m_state->CanStealthKill(target);
    if (stealthShot) {
        const vyk::Vec3 apart = target->Position() - player->Position();
        if (apart.LengthXY() <= m_state->ClassData().RangedStealthKillDistance()) {
            ChangeBehaviorNow(GetBehaviorCreator("b_combo"), nullptr);
            return;
        }
        StealthKillStartMsg start;
        start.killer = player;
        start.accepted = 0;
        stealthShot = target->HandleMsg(start) && start.accepted;
    }
    PlayCrossbow(kFireKey, "Malrek's Current ranged weapon doesn't have shoot animation '%s'\n", "shoot");
}

void RangedCombatShootBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (!m_state || !GetPlayer()) {
        msg.dt = 0.0f;
        return;
    }
    if (!StepAnimationEnded(*this, msg))
        return;
    const float attackTime = m_state->Tune()->crossbowTime;
    m_state->timers[MalrekState::kReAttackTimer] = attackTime;
    m_state->lastTimes[MalrekState::kReAttackTimer] = attackTime;
    // The bolt is counted off when the fire animation ends, not at its launch. From a load of 3
    // the first two shots leave 2 and 1 and return to aiming; the third leaves 0 and goes to
    // reloading.
    --m_state->boltsLoaded;
    ChangeRanged(m_state->boltsLoaded > 0 ? "b_rangedcombataim" : "b_rangedcombatreload");
    if (PlayerCameraLink* camera = PlayerCameraLink::Get())
        camera->SelectCameraSetup("combat");
}

bool RangedCombatShootBehavior::HandleMissileLaunch(MissileLaunchMsg&)
{
    Creature* player = GetPlayer();
    if (stealthShot || !m_state || !player)
        return true;
    float damage = 1.0f;
    LookupAttackDamage("Crossbow", "1stattack", &damage);
    // Only the direction is kept, so the bolt leaves at boltSpeed whether the aim was cut short at
    // 50 or ran its full 1024.
    const vyk::Vec3 direction = m_state->aimVector.Normalized();
    // The damage is stored as the bits of the float in an integer, 1.0 being 1065353216, so
    // whoever reads it must cast the bits back and not convert the number. The memory comes from
    // plain operator new, and the failed spawn below frees it with the operator delete that
    // matches.
    auto* record = static_cast<MissileSpawnRecord*>(operator new(sizeof(MissileSpawnRecord)));
    *record = {player, m_state->weapon.Get(), {std::bit_cast<int32_t>(damage), 0}, m_state->rangedTarget.Get(),
               direction * m_state->Tune()->boltSpeed};
    if (!SpawnCreatureScaled(vyk::String::FromText(kBoltClass), Muzzle(), RotationAlong(direction),
                             vyk::Vec3{1.0f, 1.0f, 1.0f}, record, vyk::String())) {
        operator delete(record);
        DebugPrint("%s: failed to spawn missile of etype '%s'\n", player->Name().CText(), kBoltClass);
    }
    return true;
}

bool RangedCombatShootBehavior::HandleNotifyEnemyOfStealthKillFinish(NotifyEnemyOfStealthKillFinishMsg&)
{
    return true;
}

bool RangedCombatShootBehavior::HandleCreatureState(CreatureStateMsg& msg)
{
    msg.state = kShootState;
    msg.param = m_state->GetStealthFactor();
    return true;
}

bool RangedCombatShootBehavior::HandleAttackState(AttackStateMsg& msg)
{
    RangedCombatBaseBehavior::HandleAttackState(msg);
    msg.attacking = 1;
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// b_rangedcombatreload

vyk::BehaviorCreator RangedCombatReloadBehavior::Kind()
{
    return &CreateRangedCombatReloadBehavior;
}

void RangedCombatReloadBehavior::Init(const void* initData)
{
    RangedCombatBaseBehavior::Init(initData);
    if (!m_state || !GetPlayer())
        return;
    // Filled at the start and not at the animation's end, so a reload cut short still leaves a
    // full load.
    m_state->boltsLoaded = kBoltsPerLoad;
    PlayCrossbow(kReloadKey, "Malrek's Current ranged weapon doesn't have reload animation '%s'\n", "reload");
}

void RangedCombatReloadBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    Creature* player = GetPlayer();
    if (!m_state || !player) {
        msg.dt = 0.0f;
        return;
    }
    const bool ended = StepAnimationEnded(*this, msg);
    // At the tuned rate: the player core's turn takes a scale of it, not a rate of its own.
    FaceLockTarget(1.0f);
    if (ended)
        ChangeRanged("b_combatmove");
}

} // namespace malrek
