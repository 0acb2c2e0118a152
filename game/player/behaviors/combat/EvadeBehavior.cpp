/*
 * Runs the player's guard as a small state machine driven by three inputs: announced blows, landed
 * hits and the frame step. An announcement picks a pose and may set the weapon's tracker following
 * the blow. The hit that follows is either absorbed with a recoil or handed to the base class, and
 * the frame step decides from fresh block presses whether the guard is ready again. Poses and
 * tracking read the attack kept in the shared player state, so that record must be current before
 * a pose is chosen. A blocked hit only marks its spark as pending; the end of the tick works out
 * the point and strikes the weapons.
 */
#include "game/player/behaviors/combat/EvadeBehavior.h"

#include "game/ai/combat/CombatGeometry.h"
#include "game/ai/combat/MeleeCombatBase.h"
#include "game/messages/RumbleManager.h"
#include "game/player/react/ReactRuleSet.h"
#include "game/player/root/MalrekTopLevelBehavior.h"
#include "game/player/state/MalrekState.h"
#include "game/player/state/MalrekTuning.h"
#include "vykAnim/runtime/AnimMachineInstance.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykScene/query/CreatureQueries.h"
#include "vykSound/core/SoundManager.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/memory/Allocator.h"
#include "vykSys/text/Symbol.h"

#include <cmath>
#include <cstring>

namespace malrek {

namespace {

constexpr const char* kBlockIdlePose = "block_idle";
constexpr const char* kBlockKeySuffix = "::malrek";
constexpr const char* kRecoilPoseSuffix = "_recoil";
// Beyond this cosine of the angle off the facing the attacker stands in front, and behind below its negation.
constexpr float kBlockFrontCosine = 0.707f;
constexpr int32_t kBlockedAnswer = 1;
constexpr int32_t kHeavyBlowClass = 4;

vyk::String LowerCaseKey(const char* text)
{
    vyk::String lower = vyk::String::FromText(text);
    lower.ToLower();
    return lower;
}

// The weapon's sequence of the key played on the player's machine 0; false when the weapon has none.
bool PlayWeaponBlockPose(Creature* weapon, Creature* player, const vyk::String& key)
{
    // The message carries the key out and the answer back; without a weapon its sequence stays
    // unset and the caller falls back to a named state.
    vyk::RequestAnimSeqMsg request(key.CText());
    if (weapon)
        weapon->HandleMsg(request);
    if (!request.sequence || !request.sequence->sequence)
        return false;
    if (auto* machines = dynamic_cast<vyk::AnimMachineInstance*>(player->GetAnimationInst()))
        machines->PlayMachineSequence(0, request.sequence->sequence, nullptr, static_cast<vyk::AnimOwner*>(player));
    // True means the weapon had the sequence, even when the player's animation has no machines to
    // play it on, so the caller then requests no fallback state.
    return true;
}

void RequestBlockState(Creature* player, const char* name)
{
    if (vyk::AnimationInst* animation = player->GetAnimationInst())
        animation->RequestStateByName(vyk::Symbol::FromText(name), nullptr, 0);
}

} // namespace

// Splits the direction to the attacker into f along the facing and s towards the player's right.
// With heading 0 and the attacker at (3, -4) from the player, f is 0.6 and s is 0.8, giving 1; at
// (-3, -4), f is -0.6 and the answer is 2.
int32_t EvadeBehavior::AttackerSide(Creature* player, Creature* attacker)
{
    if (!player || !attacker)
        return 0;
    vyk::Vec3 toAttacker = attacker->Position() - player->Position();
    const float length = toAttacker.Length();
    // Skips the division when both stand on the same point; f and s are then 0 and the answer is
    // 1. The length includes height, so a large difference in height makes f smaller.
    if (length > 0.0f)
        toAttacker = toAttacker * (1.0f / length);
    const float heading = player->Rotation().z;
    const float f = toAttacker.x * std::cos(heading) + toAttacker.y * std::sin(heading);
    const float s = toAttacker.x * std::sin(heading) - toAttacker.y * std::cos(heading);
    if (f > kBlockFrontCosine)
        return 0;
    if (f >= 0.0f)
        return s >= 0.0f ? 1 : -1;
    if (f < -kBlockFrontCosine)
        return 3;
    return s >= 0.0f ? 2 : -2;
}

// Locations count from 1, so location 5 reads entry 4, "block_right_low" with side 0.5. Anything
// outside 1 to 6, kNoBlockLocation included, gives the idle pose.
EvadeBehavior::Pose EvadeBehavior::PoseFor(int32_t location)
{
    static constexpr Pose kPoses[] = {
        {"block_center", 1.0f},   {"block_right", 0.5f},     {"block_left", -0.5f},
        {"block_center", 1.0f},   {"block_right_low", 0.5f}, {"block_left_low", -0.5f},
    };
    if (location < 1 || location > 6)
        return {kBlockIdlePose, 0.0f};
    return kPoses[location - 1];
}

vyk::Behavior* CreateEvadeBehavior()
{
    return new (vyk::AllocKind::Behaviors) EvadeBehavior;
}

vyk::BehaviorCreator EvadeBehavior::Kind()
{
    return &CreateEvadeBehavior;
}

EvadeBehavior::~EvadeBehavior()
{
    if (!m_state)
        return;
    m_state->flags &= ~uint32_t(MalrekState::CombatTurn);
    m_state->flags |= MalrekState::BlockTurn;
    // BlockRecoil raises this counter for each blocked blow; clearing it here keeps the count from
    // outliving the guard.
    m_state->attackCounter = 0;
    if (Creature* weapon = (m_state->flags & MalrekState::WeaponHeld) ? m_state->weapon.Get() : nullptr) {
        BlurControlMsg trailOff;
        trailOff.enable = 0;
        trailOff.queryOnly = 0;
        trailOff.trail = 0;
        trailOff.colour = -1;
        trailOff.boneIndex = -1;
        trailOff.otherBone = -1;
        weapon->HandleMsg(trailOff);
        StopTracking();
    }
    SetRecoilMarker(false);
}

void EvadeBehavior::StopTracking()
{
    m_state->weaponTracker.Stop();
    m_state->trackingAttacker = false;
}

// Does nothing for a negative blockTrack, a location no block covers or an empty hand. Such an
// early return leaves a tracker that is already running as it was; the idle pose is what stops it.
void EvadeBehavior::TrackAttacker()
{
    const GameMsgFields<8>& attack = m_state->incomingAttack;
    if (attack.blockTrack < 0.0f || attack.param == kNoBlockLocation || !(m_state->flags & MalrekState::WeaponHeld) ||
        !m_state->weapon.Get())
        return;
    // The tracker is started with a message, so the stored fields are copied into a local one.
    AttackStartingMsg blow;
    static_cast<GameMsgFields<8>&>(blow) = attack;
    // An armed attacker is followed by the weapon's segment and its own pivot bone; an unarmed one
    // by the announced pair of bones, the first serving as pivot too.
    if (attack.weapon)
        m_state->weaponTracker.Start(blow, kWeaponBones[0], kWeaponBones[1], kWeaponPivotBone);
    else
        m_state->weaponTracker.Start(blow, attack.boneA, attack.boneB, attack.boneA);
    m_state->trackingAttacker = true;
}

void EvadeBehavior::SetRecoilMarker(bool on)
{
    if (m_state && m_state->topLevel)
        m_state->topLevel->blocked = on;
}

void EvadeBehavior::Init(const void* initData)
{
    MalrekBehavior::Init(initData);
    Creature* player = GetPlayer();
    if (!m_state || !player)
        return;
    easyDefend = m_state->assistedBlockingOff == 0;
    sparkPending = 0;
    recoiling = 0;
    StopTracking();
    const MalrekTuning& tune = *m_state->Tune();
    // Each timer starts full and keeps its reset value beside it. Until readyTimer runs down to 0,
    // hits go through to the base class even from the front.
    readyTimer = readyTimerReset = tune.blockReadyTime;
    holdTimer = holdTimerReset = tune.blockHoldTime;
    pressTimer = pressTimerReset = tune.blockPressInterval;
    recoilTimerReset = tune.blockRecoilTime;
    // A press already held as the guard goes up is the one that raised it.
    pressHeld = 1;
    pressesQueued = 0;
    inCombatAtEnter = m_state->IsInCombatMode();
    // Takes up a blow announced before the guard was raised: the forced update shows its pose and
    // answers whether it comes from the front at a location that can be blocked. The mode and the
    // tracking follow from that answer.
    attackIncoming = UpdateBlockPose(true);
    mode = attackIncoming ? kBlocking : kHolding;
    if (attackIncoming)
        TrackAttacker();
    SetRecoilMarker(false);
    // Walker 0 is the one HandleProcess passes to the animation step while a knock-back plays.
    m_state->walkers[0].StartWithFlags(player, player->Position(), kWalkerMask, kWalkerMask);
}

bool EvadeBehavior::ShowPose(const char* name)
{
    Creature* player = GetPlayer();
    if (m_state->flags & MalrekState::WeaponHeld) {
        // At rest there is no blow to follow, so the idle pose also ends the tracking.
        if (std::strcmp(name, kBlockIdlePose) == 0)
            StopTracking();
        // The weapon is asked for the lower-case name with the suffix, for example
        // "block_left::malrek"; the fallback state below uses the name as given.
        vyk::String key = LowerCaseKey(name);
        key.AppendCText(kBlockKeySuffix);
        if (PlayWeaponBlockPose(m_state->weapon.Get(), player, key))
            return false;
        DebugPrint("Malrek's Current weapon doesn't have block animation %s\n", key.CText());
    }
    RequestBlockState(player, name);
    return true;
}

// Without force, only kBlocking shows a blow's pose and the other modes return to idle. Callers
// that want the pose must therefore set the mode first.
bool EvadeBehavior::UpdateBlockPose(bool force)
{
    const GameMsgFields<8>& attack = m_state->incomingAttack;
    attackLocation = attack.param;
    attacker.Set(attack.attacker);
    recoiling = 0;
    const bool inFront = AttackerSide(GetPlayer(), attacker.Get()) == 0;
    if (!force && mode != kBlocking) {
        // Comparing with the pose already shown keeps the idle animation from restarting on
        // repeated calls.
        if (blockAnim != kBlockIdlePose) {
            blockAnim = vyk::String::FromText(kBlockIdlePose);
            ShowPose(kBlockIdlePose);
        }
        return true;
    }
    if (!inFront) {
        if (!force)
            return false;
        blockAnim = vyk::String::FromText(kBlockIdlePose);
        ShowPose(kBlockIdlePose);
    }
    const Pose pose = PoseFor(attackLocation);
    // A blow at a location that can't be blocked uses up the guard, so without easy defence its
    // hit goes to the base class.
    if (attackLocation == kNoBlockLocation && mode == kBlocking && inFront)
        mode = kUsedUp;
    blockAnim = vyk::String::FromText(pose.name);
    // The side is updated only when the player's own state was used, since SparkPoint needs it
    // just to pick a hand when no weapon is held.
    if (ShowPose(pose.name))
        blockSide = pose.side;
    return inFront && attackLocation >= 1 && attackLocation <= 6;
}

// The press timer stands still during a knock-back, so that time doesn't count towards the
// interval between presses.
void EvadeBehavior::RunTimers(float used, bool press)
{
    holdTimer -= used;
    readyTimer -= used;
    if (press)
        pressTimer -= used;
}

void EvadeBehavior::UsePress(bool resetHold)
{
    --pressesQueued;
    pressTimer = pressTimerReset;
    if (resetHold)
        holdTimer = holdTimerReset;
}

// Queues a press only on the change from released to held, so holding the control down adds one
// press, not one a frame.
void EvadeBehavior::CountPress()
{
    const ReactRuleSet* rules = ReactRuleSet::Instance();
    const bool held = rules && ReactTest::EvaluateNow(rules->Action(kBlockPressedAction), *m_state, this);
    if (held && !pressHeld)
        ++pressesQueued;
    pressHeld = held;
}

// The pose comes first because switching to idle stops the tracker; started earlier, the tracking
// could be cancelled at once.
void EvadeBehavior::ChoosePoseAndTrack()
{
    UpdateBlockPose(false);
    TrackAttacker();
}

void EvadeBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (!m_state || !GetPlayer()) {
        msg.dt = 0.0f;
        return;
    }
    // Runs on the whole frame time and before any return below, so the blocked marker also expires
    // during a knock-back.
    recoilTimer -= msg.dt;
    if (recoilTimer <= 0.0f)
        SetRecoilMarker(false);
    float used = 0.0f;
    // A knock-back takes over the frame: presses aren't counted, reactions aren't tested and the
    // guard can't time out until its animation ends.
    if (recoiling) {
        const int32_t result = Animate(msg, &used, false, nullptr, nullptr, &m_state->walkers[0]);
        msg.dt -= used;
        RunTimers(used, false);
        if (result & kAnimStateFinished) {
            recoiling = 0;
            UpdateBlockPose(true);
        }
        return;
    }
    // The guard belongs to the combat mode it was raised in; a change either way ends it.
    if (uint8_t(m_state->IsInCombatMode()) != inCombatAtEnter) {
        ChangeBehaviorNow(GetBehaviorCreator("b_ready"), nullptr);
        return;
    }
    int32_t result = 0;
    // Easy defence needs no timed presses: it counts none, never times out on holdTimer and
    // returns to holding by itself after a recoil.
    if (easyDefend) {
        if (RunReaction(kEasyDefendReaction))
            return;
        result = Animate(msg, &used, false);
        msg.dt -= used;
        RunTimers(used, true);
        if (mode == kRecoiling && (result & kAnimStateFinished)) {
            mode = kHolding;
            UpdateBlockPose(true);
        }
        return;
    }
    if (RunReaction(kDefendReaction))
        return;
    // Announced blows, except after a fumble, and presses that renew the guard refill this timer,
    // so it runs out only when neither has come for the whole hold time.
    if (holdTimer <= 0.0f) {
        ChangeBehaviorNow(GetBehaviorCreator("b_ready"), nullptr);
        return;
    }
    CountPress();
    result = Animate(msg, &used, false);
    msg.dt -= used;
    RunTimers(used, true);
    // The animation's share was already taken off dt, so adding it back gives the turn the full
    // frame time.
    FaceLockTarget(msg.dt + used);

    const bool ended = (result & kAnimStateFinished) != 0;
    switch (mode) {
    case kHolding:
    case kBlocking:
        if (pressesQueued > 0) {
            // A press that comes too soon after the last one fumbles the guard. With an interval
            // of 0.5 seconds, a press after 0.3 leaves 0.2 on the timer and fumbles, while one
            // after 0.6 is accepted and starts the interval again.
            if (pressTimer > 0.0f)
                mode = kFumbled;
            else
                UsePress(false);
        }
        break;
    // A used-up guard needs a new press, whatever pressTimer says. If a blow was announced
    // meanwhile, the press goes straight to blocking it.
    case kUsedUp:
        if (pressesQueued > 0) {
            UsePress(true);
            mode = attackIncoming ? kBlocking : kHolding;
            if (attackIncoming)
                ChoosePoseAndTrack();
        }
        break;
    case kRecoiling:
        // A press queued during the recoil can meet the next announced blow before the animation
        // ends.
        if (attackIncoming && pressesQueued > 0) {
            UsePress(true);
            mode = kBlocking;
            ChoosePoseAndTrack();
        } else if (ended) {
            if (pressesQueued > 0) {
                UsePress(true);
                mode = kHolding;
            } else {
                mode = kUsedUp;
            }
            UpdateBlockPose(false);
        }
        break;
    // kFumbled lands here and stays: no press leaves it, and the guard ends through a reaction, a
    // change of combat mode or the hold timer.
    default:
        break;
    }
}

bool EvadeBehavior::HandleAttackStarting(AttackStartingMsg& msg)
{
    // The base handler goes first, because the poses chosen below read the attack from the player
    // state and not from this message.
    MalrekBehavior::HandleAttackStarting(msg);
    attackIncoming = 1;
    if (easyDefend) {
        holdTimer = holdTimerReset;
        mode = kBlocking;
        ChoosePoseAndTrack();
        return true;
    }
    switch (mode) {
    case kHolding:
        holdTimer = holdTimerReset;
        mode = kBlocking;
        ChoosePoseAndTrack();
        break;
    case kUsedUp:
        // The guard stays down, but attackIncoming is set, so the next press in HandleProcess can
        // still raise it against this blow.
        holdTimer = holdTimerReset;
        break;
    case kBlocking:
        holdTimer = holdTimerReset;
        ChoosePoseAndTrack();
        break;
    case kRecoiling:
        holdTimer = holdTimerReset;
        // An early press kept in the queue is spent here to cut the recoil short and meet the new
        // blow.
        if (pressesQueued > 0) {
            UsePress(false);
            mode = kBlocking;
            ChoosePoseAndTrack();
        }
        break;
    case kFumbled:
        RequestAnimState(0);
        blockAnim = vyk::String::FromText("ready");
        break;
    default:
        break;
    }
    return true;
}

bool EvadeBehavior::HandleGetHit(GetHitMsg& msg)
{
    Creature* player = GetPlayer();
    if (!m_state || !player)
        return false;
    if (m_state->stealthState)
        m_state->LeaveStealth(nullptr, false);
    const GameMsgFields<8>& attack = m_state->incomingAttack;
    Creature* hitter = ReadHit(msg).attacker;
    bool frontHalf = true;
    if (hitter) {
        const vyk::Vec3 to = hitter->Position() - player->Position();
        const float heading = player->Rotation().z;
        // Only the sign matters, so the vector isn't normalised. This accepts 90 degrees to either
        // side, wider than the cone UpdateBlockPose uses, and a hit without an attacker counts as
        // frontal.
        frontHalf = to.x * std::cos(heading) + to.y * std::sin(heading) >= 0.0f;
    }
    const bool blockable = frontHalf && readyTimer <= 0.0f && attack.attackClass != kUnblockableClass;
    // The announced blow has now landed, so later presses must not treat it as still on its way.
    attackIncoming = 0;
    if (!blockable)
        return MalrekBehavior::HandleGetHit(msg);
    // Easy defence blocks in whatever mode it is in, even with the guard used up; otherwise the
    // mode must be kBlocking.
    if (easyDefend || mode == kBlocking)
        BlockRecoil(msg);
    else if (mode == kUsedUp || mode == kRecoiling || mode == kFumbled)
        return MalrekBehavior::HandleGetHit(msg);
    if (msg.result == kBlockedAnswer)
        if (vyk::SoundManager* sounds = vyk::SoundManager::Instance())
            sounds->SetMusicRegister(kBlockMusicRegister, 1);
    return true;
}

void EvadeBehavior::ShowRecoil()
{
    // The idle pose has no recoil of its own, so nothing new is played. Others add the suffix, as
    // in "block_left_recoil".
    if (blockAnim == kBlockIdlePose)
        return;
    vyk::String name = LowerCaseKey(blockAnim.CText());
    name.AppendCText(kRecoilPoseSuffix);
    if (m_state->flags & MalrekState::WeaponHeld) {
        vyk::String key = name;
        key.AppendCText(kBlockKeySuffix);
        if (PlayWeaponBlockPose(m_state->weapon.Get(), GetPlayer(), key))
            return;
        DebugPrint("Malrek's Current weapon doesn't have block_recoil animation %s\n", key.CText());
    }
    RequestBlockState(GetPlayer(), name.CText());
}

void EvadeBehavior::BlockRecoil(GetHitMsg& msg)
{
    const GameMsgFields<8>& attack = m_state->incomingAttack;
    SetHitResult(msg, kBlockedAnswer);
    mode = kRecoiling;
    if (attack.impact == kKnockBackImpact) {
        RequestAnimState(kKnockBackState);
        // Hands the coming frames to the knock-back branch of HandleProcess, which clears this
        // when the animation ends.
        recoiling = 1;
    } else {
        recoiling = 0;
        ShowRecoil();
    }
    const MalrekTuning& tune = *m_state->Tune();
    m_state->AddChargePoints(attack.attackClass == kHeavyBlowClass ? tune.blockChargePointsClass4 : tune.blockChargePoints);
    ++m_state->attackCounter;
    SetRecoilMarker(true);
    recoilTimer = recoilTimerReset;
    sparkSource = ReadHit(msg).source;
    // One flag and one source are kept, so several blocks within a tick give a single spark, with
    // the last hit's source.
    sparkPending = 1;
    // Paused rather than stopped, so trackingAttacker stays set until the idle pose or a new blow
    // changes the tracking.
    m_state->weaponTracker.Pause();
    if (attack.impact >= 0 && attack.impact <= kKnockBackImpact) {
        static const vyk::String normal = vyk::String::FromText("CM_block_normal");
        static const vyk::String knockedBack = vyk::String::FromText("CM_block_knocked_back");
        RumbleManager::PlayEffect(attack.impact == kKnockBackImpact ? knockedBack : normal);
    }
    InterestingEventMsg event;
    event.source = GetPlayer();
    event.kind = kBlockEvent;
    event.loudness = m_state->GetStealthFactor();
    event.other = attacker.Get();
    vyk::BroadcastMsgToCreatures(event, GetPlayer());
}

vyk::Vec3 EvadeBehavior::SparkPoint() const
{
    Creature* weapon = (m_state->flags & MalrekState::WeaponHeld) ? m_state->weapon.Get() : nullptr;
    Creature* blocking = weapon ? weapon : GetPlayer();
    // Only a negative side means the left hand; centre (1) and idle (0) use the right.
    const int32_t* bones = weapon ? kWeaponBones : blockSide < 0.0f ? kLeftHandBones : kRightHandBones;
    Creature* striker = attacker.Get();
    // The weapon is used only while the attacker's handle still resolves, so one deleted since the
    // hit brings no weapon either.
    Creature* strikerWeapon = striker ? m_state->incomingAttack.weapon : nullptr;
    if (strikerWeapon)
        return ClosestPointBetweenSegments(blocking, bones[0], bones[1], strikerWeapon, kWeaponBones[0],
                                           kWeaponBones[1]);
    return ClosestPointBetweenSegments(blocking, bones[0], bones[1], striker, m_state->incomingAttack.boneA,
                                       m_state->incomingAttack.boneB);
}

void EvadeBehavior::HandleEndOfTickProcess(vyk::EndOfTickProcessMsg&)
{
    if (!m_state || !sparkPending)
        return;
    // Cleared before the work so that each pending block is handled once.
    sparkPending = 0;
    const vyk::Vec3 point = SparkPoint();
    Creature* striker = attacker.Get();
    Creature* strikerWeapon = striker ? m_state->incomingAttack.weapon : nullptr;
    Creature* weapon = (m_state->flags & MalrekState::WeaponHeld) ? m_state->weapon.Get() : nullptr;
    DamageWeapons(strikerWeapon, sparkSource, weapon, sparkSource, point);
}

} // namespace malrek
