/*
 * Carries out the charge, speed and super-jump attacks of the gifts. The first two share a
 * pattern: starting takes the locked target, plays the move, uses the gift, pauses the attackers
 * and locks the player, and the destructor gives this back. In between, checkpoints and hit
 * notifications arrive as messages, while the per-frame step advances the animation and readies
 * the player at its end. The speed attack adds a world time scale whose goal the checkpoints set
 * and the frame step approaches. The super jump takes its victim from the start record and manages
 * only the player's height and the camera.
 */
#include "game/player/behaviors/gifts/GiftAttackBehaviors.h"

#include "game/messages/RumbleManager.h"
#include "game/player/camera/PlayerCameraLink.h"
#include "game/player/root/MalrekTopLevelBehavior.h"
#include "game/player/state/MalrekState.h"
#include "game/player/state/MalrekTuning.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/collision/ProbeResult.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykSound/core/Sound.h"
#include "vykSound/core/SoundManager.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/math/MathUtil.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/memory/Allocator.h"
#include "vykSys/text/Symbol.h"

#include <algorithm>
#include <cmath>

namespace malrek {

namespace {

// The answers of a hit: blocked, and the three hits.
constexpr int32_t kHitBlocked = 1;
constexpr int32_t kHitFirst = 2;
constexpr int32_t kHitLast = 4;

// Answers 2 to 4 are hits; 0, 1 and anything above 4 are not, so a blocked blow fails this test.
bool IsHit(int32_t result)
{
    return result >= kHitFirst && result <= kHitLast;
}

bool HoldsWeapon(const MalrekState& state)
{
    return (state.flags & MalrekState::WeaponHeld) && state.weapon.Get();
}

// The locked target, unless it lies on the ground.
Creature* LockedStandingTarget(const MalrekState& state)
{
    Creature* locked = state.engageTarget.Get();
    return locked && !IsGroundTarget(locked) ? locked : nullptr;
}

// What the gift attacks do as they start: the locked target taken as the main target unless it lies on the
// ground, the gift's move played (the weapon's sequence of the key, or the bare-handed state), the gift
// used, the attackers paused and the player's actions locked.
void BeginGiftAttack(BaseAttackBehavior& attack, MalrekState& state, int32_t gift, const char* weaponKey,
                     int32_t bareHandedAnim)
{
    // A missing or grounded target does not stop the attack: the move still plays and the gift is
    // still used.
    if (Creature* locked = LockedStandingTarget(state)) {
        attack.target.Set(locked);
        AddTarget(locked, attack.hitList);
    }
    if (HoldsWeapon(state))
        state.PlayWeaponSequence(weaponKey, 0, false);
    else
        attack.RequestAnimState(bareHandedAnim);
    state.GetGift(gift)->Use();
    state.SetMobEnabled(0);
    state.flags |= MalrekState::ActionLock;
}

// What the gift attacks undo when they end: the lock, the attackers' pause and the warning to the target.
void EndGiftAttack(MalrekState* state, Creature* target)
{
    state->flags &= ~uint32_t(MalrekState::ActionLock);
    state->SetMobEnabled(1);
    if (target) {
        AttackStoppingMsg stopping;
        target->HandleMsg(stopping);
    }
}

// An empty name or a sound that is not found plays nothing, so a tuning entry may be left blank.
void PlayNamedSound(const vyk::String& name)
{
    vyk::SoundManager* sounds = vyk::SoundManager::Instance();
    if (!sounds || name.IsEmpty())
        return;
    if (vyk::RefCountPtr<vyk::Sound> sound = sounds->GetSound(vyk::Symbol::FromString(name)))
        sound->PlayWithVolume(1.0f);
}

void SetAllTimeScales(float scale)
{
    if (vyk::CreatureTick* tick = vyk::CreatureTick::Instance())
        tick->SetAllTimeScales(scale);
}

} // namespace

FuryBehavior::~FuryBehavior()
{
    if (!m_state)
        return;
    EndGiftAttack(m_state, Target());
    if (MalrekTopLevelBehavior* root = m_state->TopLevelBehavior())
        root->FinishScriptedEffect();
    m_state->GetGift(kDarkGiftFury)->Finish();
}

void FuryBehavior::Init(const void* initData)
{
    BaseAttackBehavior::Init(initData);
    Creature* player = GetPlayer();
    if (!m_state || !player)
        return;
    BeginGiftAttack(*this, *m_state, kDarkGiftFury, kWeaponKey, kBareHandedAnim);
    m_state->walkers[0].StartWithFlags(player, player->Position(), kWalkerMask, kWalkerMask);
}

vyk::BehaviorCreator FuryBehavior::Kind()
{
    return &CreateFuryBehavior;
}

vyk::BehaviorCreator FuryBehavior::ClassKind()
{
    return &CreateFuryBehavior;
}

void FuryBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (FrameWithoutPlayer(msg))
        return;
    if (RunReaction(kChargeReaction))
        return;
    float consumed = 0.0f;
    const int32_t result = Animate(msg, &consumed, false, nullptr, nullptr, &m_state->walkers[0]);
    msg.dt -= consumed;
    if (result & kAnimStateFinished)
        ChangeBehaviorNow(GetBehaviorCreator("b_ready"), nullptr);
}

bool FuryBehavior::HandleNotifyEnemyThatAttackHit(NotifyEnemyThatAttackHitMsg& msg)
{
    // The charge's blow reaches its target as a combo's blow does.
    msg.hit.source = kChargeSource;
    GetHitMsg hit;
    if (!LandOnTargetAlone(msg, hit))
        return true;
    if (hit.result == kHitBlocked)
        RumbleManager::PlayEffect(vyk::String::FromText("CM_attack_fury_blocked"));
    else if (IsHit(hit.result))
        RumbleManager::PlayEffect(vyk::String::FromText("CM_attack_fury"));
    return true;
}

bool FuryBehavior::HandleAnimCheckpoint(vyk::AnimCheckpointMsg& msg)
{
    if (m_state && msg.checkpoint == "shake camera" && InReach()) {
        const MalrekTuning& tune = *m_state->Tune();
        ShakeCamera(tune.furyShakeA, tune.furyShakeB, tune.furyShakeC);
    }
    return true;
}

SpeedAttackBehavior::~SpeedAttackBehavior()
{
    if (!m_state)
        return;
    EndGiftAttack(m_state, Target());
    // Set at once, without a ramp, because StepTimeScale no longer runs once the behaviour is
    // gone.
    SetAllTimeScales(1.0f);
    // A freeze that no "normal speed" undid would leave the player slowed.
    if (savedAnimInput != 0.0f)
        if (vyk::AnimationInst* animation = GetPlayer() ? GetPlayer()->GetAnimationInst() : nullptr)
            animation->SetFuncInputValue(kInputMachine, kInput, savedAnimInput);
    m_state->GetGift(kDarkGiftSpeed)->Finish();
}

void SpeedAttackBehavior::Init(const void* initData)
{
    BaseAttackBehavior::Init(initData);
    Creature* player = GetPlayer();
    m_alignTest = nullptr;
    lastAnnouncement.attackId = -1;
    connected = 0;
    if (!m_state || !player)
        return;
    BeginGiftAttack(*this, *m_state, kDarkGiftSpeed, kWeaponKey, kBareHandedAnim);
    savedAnimInput = 0.0f;
    // With both values equal, StepTimeScale returns at once and leaves the world alone until a
    // checkpoint moves the goal; the first ramp then begins from this start scale.
    timeScale = timeScaleGoal = m_state->Tune()->speedStartScale;
    m_state->walkers[0].StartWithFlags(player, player->Position(), kClearanceMask, kGroundMask);
}

vyk::BehaviorCreator SpeedAttackBehavior::Kind()
{
    return &CreateSpeedAttackBehavior;
}

vyk::BehaviorCreator SpeedAttackBehavior::ClassKind()
{
    return &CreateSpeedAttackBehavior;
}

void SpeedAttackBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (FrameWithoutPlayer(msg))
        return;
    if (RunReaction(kSpeedReaction))
        return;
    StepTimeScale(msg.dt);
    // Kept before the animation's share is taken off msg.dt, so the alignment works with the whole
    // frame.
    const float dt = msg.dt;
    float consumed = 0.0f;
    const int32_t result = Animate(msg, &consumed, false, nullptr, nullptr, &m_state->walkers[0]);
    msg.dt -= consumed;
    AlignToTarget(dt);
    if (result & kAnimStateFinished)
        ChangeBehaviorNow(GetBehaviorCreator("b_ready"), nullptr);
}

// Moves by a fixed amount per second and clamps to the goal. With a rate of 4 and a dt of 0.05 the
// step is 0.2: going from 1 to 0.3 gives 0.8, 0.6, 0.4 and then 0.3, not 0.2.
void SpeedAttackBehavior::StepTimeScale(float dt)
{
    // An exact comparison works because the clamp returns the goal itself. The frame that reaches
    // the goal still applies it below; only later frames stop here.
    if (timeScale == timeScaleGoal)
        return;
    const float step = dt * m_state->Tune()->speedScaleRate;
    timeScale = timeScale < timeScaleGoal ? std::min(timeScale + step, timeScaleGoal)
                                          : std::max(timeScale - step, timeScaleGoal);
    vyk::CreatureTick* tick = vyk::CreatureTick::Instance();
    if (!tick)
        return;
    // The order matters: this call covers the player's classes too, and the loop then puts those
    // back to 1.
    tick->SetAllTimeScales(timeScale);
    for (int32_t timeClass : kPlayerTimeClasses)
        tick->SetTimeScale(timeClass, 1.0f);
}

bool SpeedAttackBehavior::HandleNotifyEnemyOfAttack(NotifyEnemyOfAttackMsg& msg)
{
    // Each announced attack starts as a miss, so a freeze cannot act on the hit of an earlier
    // blow.
    connected = 0;
    return KeepsAnnouncementAttackBehavior::HandleNotifyEnemyOfAttack(msg);
}

// Both strength tests split at the same point: strength 2 gives the combo effect and 3 the
// knockdown effect, blocked or not.
const char* SpeedAttackBehavior::RumbleKey(int32_t result, int32_t strength)
{
    if (result == kHitBlocked)
        return strength < 3 ? "CM_attack_speed_combo_blocked" : "CM_attack_speed_knockdown_blocked";
    if (IsHit(result))
        return strength <= 2 ? "CM_attack_speed_combo" : "CM_attack_speed_knockdown";
    return nullptr;
}

bool SpeedAttackBehavior::HandleNotifyEnemyThatAttackHit(NotifyEnemyThatAttackHitMsg& msg)
{
    GetHitMsg hit;
    if (!LandOnTargetAlone(msg, hit))
        return true;
    // A blocked blow counts as not connected, so a freeze that follows it slows the player and not
    // the world.
    connected = IsHit(hit.result) ? 1 : 0;
    if (const char* rumble = RumbleKey(hit.result, lastAnnouncement.strength))
        RumbleManager::PlayEffect(vyk::String::FromText(rumble));
    lastAnnouncement.attackId = -1;
    return true;
}

bool SpeedAttackBehavior::HandleAnimCheckpoint(vyk::AnimCheckpointMsg& msg)
{
    if (!m_state)
        return true;
    if (msg.checkpoint == "use bone camera") {
        if (Target() && anyInReach && anyUnblocked)
            PlayerCameraLink::Get()->PlayBoneCameraSet(vyk::String::FromText("speed_attack"));
    } else if (msg.checkpoint == "freeze world") {
        FreezeWorld();
    } else if (msg.checkpoint == "normal speed") {
        NormalSpeed();
    }
    return true;
}

// Splits on the last blow's outcome. A hit only sets the goal, and StepTimeScale brings the world
// there over the next frames; a miss changes the player's animation input at once.
void SpeedAttackBehavior::FreezeWorld()
{
    const MalrekTuning& tune = *m_state->Tune();
    if (connected) {
        timeScaleGoal = tune.speedFreezeScale;
        PlayNamedSound(tune.speedFreezeSound);
        return;
    }
    // The blow missed: the player slows instead. A scale that divides nothing sensibly leaves the input
    // alone, and a second freeze keeps the first one's saved input.
    if (!(tune.speedFreezeScale > 0.0f)) {
        // Zero, negative and NaN scales all end here, since none of them compares greater than
        // zero.
        DebugPrint("SpeedAttackBehavior: freeze scale %g slows nothing\n", double(tune.speedFreezeScale));
        return;
    }
    if (savedAnimInput != 0.0f)
        return;
    vyk::AnimationInst* animation = GetPlayer()->GetAnimationInst();
    float input = 0.0f;
    if (!animation || !animation->GetFuncInputValue(kInputMachine, kInput, &input))
        return;
    // An input of 0 would read as nothing saved, but dividing 0 leaves it at 0, so there is
    // nothing to restore in that case.
    savedAnimInput = input;
    // Dividing by a scale below 1 raises the input: 1 with a scale of 0.25 becomes 4 until
    // NormalSpeed puts the 1 back.
    animation->SetFuncInputValue(kInputMachine, kInput, input / tune.speedFreezeScale);
}

// Serves both kinds of freeze: the world ramps back to 1, a saved input is restored at once, and
// the sound is asked for in either case.
void SpeedAttackBehavior::NormalSpeed()
{
    timeScaleGoal = 1.0f;
    if (savedAnimInput != 0.0f) {
        if (vyk::AnimationInst* animation = GetPlayer()->GetAnimationInst())
            animation->SetFuncInputValue(kInputMachine, kInput, savedAnimInput);
        savedAnimInput = 0.0f;
    }
    PlayNamedSound(m_state->Tune()->speedNormalSound);
}

bool SpeedAttackBehavior::HandleAlignMe(AlignMeMsg& msg)
{
    switch (msg.alignType) {
    case AlignMeMsg::ALIGN_STOP:
        m_alignTest = nullptr;
        return true;
    case AlignMeMsg::ALIGN_FOR_SPEED_ATTACK:
        if (!m_state || !Target())
            return true;
        // A number missing from the table changes nothing: an alignment already running carries
        // on, and the message is still accepted.
        for (const MalrekSpeedAlign& entry : m_state->Tune()->speedAlignTable)
            if (entry.number == msg.value) {
                m_align.Reset();
                m_align.SetFromTune(entry.align);
                m_alignTest = &m_align;
                break;
            }
        return true;
    default:
        DebugPrint("Malrek got invalid AlignMeMsg::AlignType in SpeedAttackBehavior.\n");
        return false;
    }
}

SuperJumpAttackBehavior::~SuperJumpAttackBehavior()
{
    Creature* player = GetPlayer();
    if (!m_state || !player)
        return;
    m_state->flags &= ~uint32_t(MalrekState::HeightHeld);
    PlayerCameraLink::Get()->FollowWithRunway(player, kCameraRunway);
}

void SuperJumpAttackBehavior::Init(const void* initData)
{
    BaseAttackBehavior::Init(initData);
    Creature* player = GetPlayer();
    if (!m_state || !player)
        return;
    // The size is checked before the cast, so a shorter start record counts as having no victim
    // and is not read past its end.
    Creature* victim = PlayerInitDataSize(initData) >= sizeof(SuperJumpAttackInitData)
                           ? static_cast<const SuperJumpAttackInitData*>(initData)->victim
                           : nullptr;
    if (!victim) {
        ChangeBehaviorNow(GetBehaviorCreator("b_ready"), nullptr);
        return;
    }
    target.Set(victim);
    // Where the victim stands now. HandleProcess uses it as the floor for the player, and it does
    // not follow a victim that moves later.
    startPos = victim->Position();
    RequestAnimState(kAttackAnim);

    const MalrekTuning& tune = *m_state->Tune();
    const float heading = player->Rotation().z;
    // Turns the X offset to the player's heading and leaves Z upright. An X of 100 at a heading of
    // 90 degrees gives (0, 100, Z), which puts the camera ahead of the victim.
    const vyk::Vec3 offset{tune.superJumpCamOffsetX * std::cos(heading), tune.superJumpCamOffsetX * std::sin(heading),
                           tune.superJumpCamOffsetZ};
    const vyk::Vec3 camera = startPos + offset;
    vyk::Vec3 end = camera;
    vyk::ProbeResult hit;
    if (vyk::ProbeLine(startPos, &end, player, &hit, kCameraProbeMask, kCameraProbeOption))
        return;
    vyk::Matrix transform;
    // Adding pi faces the camera back against the player's heading, toward the victim when the X
    // offset is positive.
    transform.SetEulerTranslation({0.0f, tune.superJumpCamPitch, heading + vyk::kPi}, camera);
    PlayerCameraLink::Get()->HoldTransform(transform);
}

vyk::BehaviorCreator SuperJumpAttackBehavior::Kind()
{
    return &CreateSuperJumpAttackBehavior;
}

vyk::BehaviorCreator SuperJumpAttackBehavior::ClassKind()
{
    return &CreateSuperJumpAttackBehavior;
}

void SuperJumpAttackBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    Creature* player = GetPlayer();
    if (!m_state || !player || !Target()) {
        msg.dt = 0.0f;
        return;
    }
    float consumed = 0.0f;
    const int32_t result = Animate(msg, &consumed, false);
    msg.dt -= consumed;
    vyk::Vec3 position = player->Position();
    // With the victim at height 120, a player who sinks to 112 is put back at 120, and the flag
    // remembers it for the end of the animation.
    if (position.z < startPos.z) {
        position.z = startPos.z;
        player->SetPosition(position);
        m_state->flags |= MalrekState::HeightHeld;
    }
    if (!(result & kAnimStateFinished))
        return;
    if (m_state->flags & MalrekState::HeightHeld) {
        // Only a player who had to be held up is moved to the victim's spot, x and y included;
        // otherwise the player stays where the animation ended.
        player->SetPosition(startPos);
        m_state->movementState = 0;
    }
    ChangeBehaviorNow(GetBehaviorCreator("b_ready"), nullptr);
}

bool SuperJumpAttackBehavior::HandleNotifyEnemyThatAttackHit(NotifyEnemyThatAttackHitMsg& msg)
{
    // Plays before the base class handles the hit, so the rumble does not depend on the answer.
    RumbleManager::PlayEffect(vyk::String::FromText("CM_attack_superjump"));
    return MustHitAttackBehavior::HandleNotifyEnemyThatAttackHit(msg);
}

vyk::Behavior* CreateFuryBehavior()
{
    return new (vyk::AllocKind::Behaviors) FuryBehavior;
}

vyk::Behavior* CreateSpeedAttackBehavior()
{
    return new (vyk::AllocKind::Behaviors) SpeedAttackBehavior;
}

vyk::Behavior* CreateSuperJumpAttackBehavior()
{
    return new (vyk::AllocKind::Behaviors) SuperJumpAttackBehavior;
}

} // namespace malrek
