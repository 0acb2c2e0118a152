/*
 * Takes the player from a blow to its end: standing again, falling, lying on the ground or dying.
 * A plain hit plays out into b_ready; a throw leads to b_onground, then b_getup, then b_ready;
 * empty health leads to b_death, and a blow taken in the air to b_fall. The behaviors share what
 * the next one needs through MalrekState: the FaceDown flag picks the lying and rising animations,
 * and getUpPresses picks how fast the player rises. Both must be written before the change of
 * behavior. The destructors release the action lock and the suspended combat checks that Init set.
 */
#include "game/player/behaviors/harm/HitReactBehaviors.h"

#include "game/player/behaviors/harm/DeathBehaviors.h"

#include "game/messages/GameDebugFlags.h"
#include "game/messages/ZR2Msg.h"
#include "game/player/camera/PlayerCameraLink.h"
#include "game/player/lore/MalrekHealth.h"
#include "game/player/motion/PlayerMotion.h"
#include "game/player/root/MalrekTopLevelBehavior.h"
#include "game/player/state/MalrekState.h"
#include "game/player/state/MalrekTuning.h"
#include "vykAnim/runtime/AnimMachineInstance.h"
#include "vykInput/channels/ChannelSource.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/math/MathUtil.h"
#include "vykSys/memory/Allocator.h"
#include "vykSys/text/Symbol.h"

#include <cmath>
#include <cstring>

namespace malrek {

namespace {

// Without a weapon in hand a player thrown down leaves combat mode.
void LeaveCombatUnarmed(MalrekState* state)
{
    if (state->topLevel && !state->weapon.Get())
        state->topLevel->LeaveCombat();
}

bool IsDead(const MalrekState* state)
{
    // A player without a health object counts as alive.
    const MalrekHealth* health = state->GetHealth();
    return health && health->IsEmpty();
}

void SetFaceDown(MalrekState* state, bool faceDown)
{
    if (faceDown)
        state->flags |= MalrekState::FaceDown;
    else
        state->flags &= ~uint32_t(MalrekState::FaceDown);
}

// The sequence played on the player's body machine; false when it cannot be.
bool PlayOnPlayer(Creature* player, const vyk::AnimSeq* sequence)
{
    // The cast gives null both for a missing animation and for one that is not a machine instance,
    // so either ends in false and the caller can fall back.
    auto* machines = dynamic_cast<vyk::AnimMachineInstance*>(player->GetAnimationInst());
    if (!machines || !sequence)
        return false;
    machines->PlayMachineSequence(0, sequence, nullptr, static_cast<vyk::AnimOwner*>(player));
    return true;
}

void RequestNamedState(Creature* player, const char* name)
{
    if (vyk::AnimationInst* animation = player->GetAnimationInst())
        animation->RequestStateByName(vyk::Symbol::FromText(name), nullptr, 0);
}

} // namespace

HitReactBaseBehavior::~HitReactBaseBehavior()
{
    if (!m_state)
        return;
    // The setup is chosen by the mode the player is in now, not the one it had when hit, because
    // combat may have been left during the reaction.
    PlayerCameraLink::Get()->SelectCameraSetup(m_state->IsInCombatMode() ? "combat" : "normal");
    m_state->flags &= ~uint32_t(MalrekState::ActionLock);
}

void HitReactBaseBehavior::Init(const void* initData)
{
    MalrekBehavior::Init(initData);
    Creature* player = GetPlayer();
    if (!m_state || !player)
        return;
    // The size is checked before the cast, so a missing or shorter record is not read past its
    // end. The reaction is then a light one without a named animation.
    const auto* record = PlayerInitDataSize(initData) >= sizeof(HitReactInitData)
                             ? static_cast<const HitReactInitData*>(initData)
                             : nullptr;
    heavy = record && record->heavy;
    animName = record ? record->animName : nullptr;
    m_state->flags |= MalrekState::ActionLock;
    fromFront = 1;
    // The sign of the dot product tells the side: positive means the attacker stands ahead of the
    // player. One exactly abreast gives 0 and counts as behind; with no known attacker the blow
    // counts as frontal.
    if (Creature* attacker = m_state->lastHit.attacker.Get())
        fromFront = (attacker->Position() - player->Position()).Dot(HeadingForward(player->Rotation().z)) > 0.0f;
    // Taken once, here. The subclasses test this copy on their first frame and go to death before
    // they animate.
    dead = IsDead(m_state);
    m_state->HitWalker().StartWithFlags(player, player->Position(), kHitWalkerFilter, kHitWalkerFilter);
    // This outlasts the behavior: its destructor leaves the flag set, and ~OnGroundBehavior is
    // where it is cleared.
    if (m_state->topLevel)
        m_state->topLevel->noAirControl = 1;
}

void HitReactBaseBehavior::Die(int32_t kind)
{
    ChangeBehaviorNow(GetBehaviorCreator("b_death"), NewPlayerRecord<DeathInitData>(m_state, 0, kind, uint8_t(1)));
}

void HitReactBaseBehavior::FallLying(bool landLying)
{
    if (landLying && m_state->topLevel)
        m_state->topLevel->landLying = 1;
    // Written before the change, so that the pose is known once the player lies: struck from
    // behind it falls on its face, from the front on its back. The landLying flag is only ever
    // raised here, so passing false leaves it as it was.
    SetFaceDown(m_state, !fromFront);
    ChangeBehaviorNow(GetBehaviorCreator("b_fall"), nullptr);
}

int32_t HitReactBaseBehavior::AttackKind() const
{
    return m_state->incomingAttack.attackClass;
}

int32_t HitReactBaseBehavior::AttackLevel() const
{
    return m_state->incomingAttack.strength;
}

void HitReactBehavior::Init(const void* initData)
{
    HitReactBaseBehavior::Init(initData);
    Creature* player = GetPlayer();
    if (!m_state || !player)
        return;
    PlayerCameraLink::Get()->ResumeFollow();
    reactTimer = m_state->Tune()->hitReactHoldOff;
    // A named animation overrides the choice by weight, side and weapon below.
    if (animName) {
        RequestNamedState(player, animName);
        return;
    }
    int32_t state = 0;
    if (heavy) {
        state = fromFront ? kHeavyFrontAnim : kHeavyBehindAnim;
    } else {
        const int32_t kind = AttackKind();
        const int32_t lower = kind >= kLowerKindFirst && kind <= kLowerKindLast ? 1 : 0;
        // The light animations come in neighbouring pairs: an attack kind within the lower range
        // takes the state one below the usual one for that side.
        state = (fromFront ? kFrontAnim : kBehindAnim) - lower;
        if (m_state->flags & MalrekState::WeaponCarried) {
            // The weapon is asked to fill in its own sequence. If there is no weapon, no answer or
            // no machine to play it on, control drops through to the state chosen above, so the
            // player still reacts.
            vyk::RequestAnimSeqMsg request(kWeaponSequence);
            if (Creature* weapon = m_state->weapon.Get())
                weapon->HandleMsg(request);
            if (request.sequence && PlayOnPlayer(player, request.sequence->sequence))
                return;
            DebugPrint("Malrek's Current weapon doesn't have a hit react animation %s\n", kWeaponSequence);
        }
    }
    RequestAnimState(state);
}

vyk::BehaviorCreator HitReactBehavior::Kind()
{
    return CreateHitReactBehavior;
}

// Picks the death animation and sets the matching pose. A heavy blow lays the player on its back
// from the front (128) and on its face from behind (127); a light one ends face down from either
// side (123 or 122).
int32_t HitReactBehavior::DeathKind()
{
    if (heavy) {
        SetFaceDown(m_state, !fromFront);
        return fromFront ? 128 : 127;
    }
    SetFaceDown(m_state, true);
    return fromFront ? 123 : 122;
}

void HitReactBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (FrameWithoutPlayer(msg))
        return;
    // Death is tested before the air, so a player killed in mid-air goes to b_death and not to
    // b_fall.
    if (dead) {
        Die(DeathKind());
        return;
    }
    if (m_state->movementState == MalrekTopLevelBehavior::kInAir) {
        // A heavy blow, or a light one above the level, makes the player land lying; a weaker one
        // still causes the fall but does not ask for that.
        FallLying(heavy || AttackLevel() > kLyingLevel);
        return;
    }
    // Reactions are held off until the timer runs out. With a hold-off of 0.5 and frames of 0.25,
    // the first two frames skip RunReaction and the third tries it.
    if (reactTimer <= 0.0f && RunReaction(kReaction))
        return;
    // Kept before the animation's share is subtracted, so the hold-off counts whole frames.
    const float dt = msg.dt;
    float consumed = 0.0f;
    const int32_t flags = Animate(msg, &consumed, true, nullptr, nullptr, &m_state->HitWalker());
    msg.dt -= consumed;
    reactTimer -= dt;
    if (!(flags & kAnimStateFinished))
        return;
    if (dead)
        Die(DeathKind());
    else
        ChangeBehaviorNow(GetBehaviorCreator("b_ready"), nullptr);
}

bool HitReactBehavior::HandleGetHit(GetHitMsg& msg)
{
    const HitParts hit = ReadHit(msg);
    // A follow-up blow from the same attacker finds the action lock already released when the base
    // class handles it. The null test keeps two unknown attackers from passing for the same one.
    if (m_state && hit.attacker && hit.attacker == m_state->lastHit.attacker.Get())
        m_state->flags &= ~uint32_t(MalrekState::ActionLock);
    return MalrekBehavior::HandleGetHit(msg);
}

FallDownHitReactBehavior::~FallDownHitReactBehavior()
{
    SetCombatChecksSuspended(m_state, false);
}

void FallDownHitReactBehavior::Init(const void* initData)
{
    HitReactBaseBehavior::Init(initData);
    Creature* player = GetPlayer();
    if (!m_state || !player)
        return;
    // A light blow of the in-place kind skips the turn and requests no animation here; it just
    // marks the player as face up.
    if (heavy || AttackKind() != kInPlaceKind) {
        if (Creature* attacker = m_state->lastHit.attacker.Get()) {
            const vyk::Vec3 toward = attacker->Position() - player->Position();
            vyk::Vec3 rotation = player->Rotation();
            // Lines the body up with the blow: facing the attacker if hit from the front, its back
            // to them if hit from behind. With the attacker at offset (0, 2) the yaw is pi/2, or
            // 3pi/2 from behind. fromFront was measured before this turn and stays as it was.
            rotation.z = std::atan2(toward.y, toward.x) + (fromFront ? 0.0f : vyk::kPi);
            player->SetPosRot(player->Position(), rotation);
        }
        // A dead player gets its animation from the death kind on the first frame instead.
        if (!dead) {
            SetFaceDown(m_state, !fromFront);
            // Four states in a row, counted down from the heavy frontal one: heavy from behind is
            // 1 below, light from the front 2, light from behind 3.
            RequestAnimState(kHeavyFrontAnim - (heavy ? 0 : 2) - (fromFront ? 0 : 1));
        }
    } else {
        SetFaceDown(m_state, false);
    }
    PlayerCameraLink* camera = PlayerCameraLink::Get();
    camera->ResumeFollow();
    camera->SelectCameraSetup("hit_react");
    LeaveCombatUnarmed(m_state);
    SetCombatChecksSuspended(m_state, true);
}

vyk::BehaviorCreator FallDownHitReactBehavior::Kind()
{
    return CreateFallDownHitReactBehavior;
}

void FallDownHitReactBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (FrameWithoutPlayer(msg))
        return;
    if (dead) {
        SetFaceDown(m_state, !fromFront);
        // The spacing differs from the throw animations: below the heavy frontal death, heavy from
        // behind is 1, light from the front 3 and light from behind 4.
        Die(kHeavyFrontDeath - (fromFront ? 0 : 1) - (heavy ? 0 : 3));
        return;
    }
    if (m_state->movementState == MalrekTopLevelBehavior::kInAir) {
        // Unlike the plain hit, a throw in the air asks for a lying landing whatever its strength.
        FallLying(true);
        return;
    }
    float consumed = 0.0f;
    // A heavy blow throws the player as it will: only a light one is kept on the walkable faces.
    const int32_t flags = Animate(msg, &consumed, true, nullptr, nullptr, heavy ? nullptr : &m_state->HitWalker());
    msg.dt -= consumed;
    if (flags & kAnimStateFinished)
        ChangeBehaviorNow(GetBehaviorCreator("b_onground"), nullptr);
}

bool FallDownHitReactBehavior::HandleCreatureState(CreatureStateMsg& msg)
{
    // The dying state is reported from the start when the blow was fatal, even before the first
    // frame changes to b_death.
    msg.state = dead ? kDyingState : kLyingState;
    msg.param = m_state ? m_state->GetStealthFactor() : msg.param;
    return true;
}

OnGroundBehavior::~OnGroundBehavior()
{
    if (!m_state)
        return;
    m_state->flags &= ~uint32_t(MalrekState::ActionLock);
    SetCombatChecksSuspended(m_state, false);
    if (m_state->topLevel)
        m_state->topLevel->noAirControl = 0;
}

void OnGroundBehavior::Init(const void* initData)
{
    MalrekBehavior::Init(initData);
    if (!m_state || !GetPlayer())
        return;
    m_state->flags |= MalrekState::ActionLock;
    // Presses left over from an earlier knockdown must not count towards this one.
    m_state->getUpPresses = 0;
    RequestAnimState((m_state->flags & MalrekState::FaceDown) ? kFaceDownAnim : kFaceUpAnim);
    LeaveCombatUnarmed(m_state);
    SetCombatChecksSuspended(m_state, true);
}

vyk::BehaviorCreator OnGroundBehavior::Kind()
{
    return CreateOnGroundBehavior;
}

void OnGroundBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (FrameWithoutPlayer(msg))
        return;
    // The animation advances first, so presses made on its last frame are still counted before the
    // change.
    const int32_t flags = AnimateStep(msg);
    if (m_state->input)
        for (int32_t button : kGetUpButtons)
            if (m_state->InputChannels().Digital(button) & vyk::DigitalPressed)
                ++m_state->getUpPresses;
    // Enough presses cut the lying short, otherwise it lasts as long as its animation. The count
    // stays in the state for GetupBehavior to read.
    if ((flags & kAnimStateFinished) || m_state->getUpPresses >= m_state->Tune()->getUpPresses)
        ChangeBehaviorNow(GetBehaviorCreator("b_getup"), nullptr);
}

bool OnGroundBehavior::HandleCreatureState(CreatureStateMsg& msg)
{
    msg.state = kLyingState;
    msg.param = m_state ? m_state->GetStealthFactor() : msg.param;
    return true;
}

GetupBehavior::~GetupBehavior()
{
    if (!m_state)
        return;
    m_state->flags &= ~uint32_t(MalrekState::ActionLock);
    SetCombatChecksSuspended(m_state, false);
}

void GetupBehavior::Init(const void* initData)
{
    MalrekBehavior::Init(initData);
    if (!m_state || !GetPlayer())
        return;
    m_state->flags |= MalrekState::ActionLock;
    const bool faceDown = m_state->flags & MalrekState::FaceDown;
    // The presses gathered on the ground decide the speed. With 5 required, 3 give the slow rise
    // and 5 the quick one. The count can be cleared only after this test.
    if (m_state->getUpPresses < m_state->Tune()->getUpPresses)
        RequestAnimState(faceDown ? kSlowFaceDownAnim : kSlowFaceUpAnim);
    else
        RequestAnimState(faceDown ? kQuickFaceDownAnim : kQuickFaceUpAnim);
    m_state->getUpPresses = 0;
    LeaveCombatUnarmed(m_state);
    SetCombatChecksSuspended(m_state, true);
}

vyk::BehaviorCreator GetupBehavior::Kind()
{
    return CreateGetupBehavior;
}

void GetupBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    PlayOutThen(msg, "b_ready");
}

bool GetupBehavior::HandleCreatureState(CreatureStateMsg& msg)
{
    // A rising player still answers as lying, until the behavior ends.
    msg.state = OnGroundBehavior::kLyingState;
    msg.param = m_state ? m_state->GetStealthFactor() : msg.param;
    return true;
}

ReactionBehavior::~ReactionBehavior()
{
    SetCombatChecksSuspended(m_state, false);
}

void ReactionBehavior::Init(const void* initData)
{
    MalrekBehavior::Init(initData);
    Creature* player = GetPlayer();
    if (!m_state || !player)
        return;
    const auto* record = PlayerInitDataSize(initData) >= sizeof(ReactionInitData)
                             ? static_cast<const ReactionInitData*>(initData)
                             : nullptr;
    reactionKind = record ? record->reaction.kind : 0;
    const char* name = record ? record->reaction.name : nullptr;
    // The record names either an animation state or a sequence. A missing name, or a handle that
    // is absent or of another type, starts nothing, and the behavior carries on with whatever is
    // playing.
    if (record && !record->reaction.playSequence) {
        if (name)
            RequestNamedState(player, name);
    } else if (record) {
        const auto* handle = dynamic_cast<const vyk::AnimSeqHandle*>(record->reaction.sequence.Get());
        PlayOnPlayer(player, handle ? handle->sequence : nullptr);
    }
    if (record && record->reaction.hasTargetTest) {
        // The test is copied into the state and the pointer aimed at the copy, so the alignment
        // does not depend on the record living past Init.
        m_state->targetTest = record->reaction.targetTest;
        m_alignTest = &m_state->targetTest;
    }
    if (reactionKind == kThrownDownKind)
        SetFaceDown(m_state, false);
    // For a zap the animation's name tells how the player ends up. Other names leave the FaceDown
    // flag as it was.
    if (reactionKind == kZapKind && name) {
        if (std::strcmp(name, "zapped_backwards") == 0)
            SetFaceDown(m_state, false);
        else if (std::strcmp(name, "zapped_forwards") == 0)
            SetFaceDown(m_state, true);
    }
    SetCombatChecksSuspended(m_state, true);
}

vyk::BehaviorCreator ReactionBehavior::Kind()
{
    return CreateReactionBehavior;
}

void ReactionBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (FrameWithoutPlayer(msg))
        return;
    if (m_state->topLevel) {
        // Repeated every frame so that no sideways speed builds up; the vertical speed is left
        // alone.
        m_state->topLevel->motion.velocity.x = 0.0f;
        m_state->topLevel->motion.velocity.y = 0.0f;
    }
    float consumed = 0.0f;
    const int32_t flags = Animate(msg, &consumed, false);
    msg.dt -= consumed;
    if (!(flags & kAnimStateFinished))
        return;
    // Only a throw or a zap leaves the player on the ground; the other kinds end on their feet.
    if (reactionKind != kThrownDownKind && reactionKind != kZapKind) {
        ChangeBehaviorNow(GetBehaviorCreator("b_ready"), nullptr);
        return;
    }
    // Health is read afresh here, not remembered from Init, because HandleGetHit can drain it
    // while the reaction plays.
    if (!IsDead(m_state)) {
        ChangeBehaviorNow(GetBehaviorCreator("b_onground"), nullptr);
        return;
    }
    const int32_t kind = (m_state->flags & MalrekState::FaceDown) ? kFaceDownDeath : kFaceUpDeath;
    ChangeBehaviorNow(GetBehaviorCreator("b_death"), NewPlayerRecord<DeathInitData>(m_state, 0, kind, uint8_t(1)));
}

// Takes the hit without starting another behavior: the attacker is recorded and the damage
// applied, and the running reaction plays on. Death from such a hit waits for the end of the
// animation.
bool ReactionBehavior::HandleGetHit(GetHitMsg& msg)
{
    if (!m_state)
        return true;
    const HitParts hit = ReadHit(msg);
    m_state->lastHit.attacker.Set(hit.attacker);
    m_state->lastHit.attackId = 0;
    m_state->lastHit.source = kReactionHitSource;
    MalrekHealth* health = m_state->GetHealth();
    if (health && !DebugFlags::IsSet(kDebugPlayer, PlayerDebugFlag::MalreksInvulnerable))
        health->TakeDamage(hit.damage);
    // Asked after the damage, so the blow that empties the health is the one answered as a kill.
    // With the invulnerable flag set the damage is skipped but the hit is still answered.
    SetHitResult(msg, IsDead(m_state) ? kKilled : kKnockedDown);
    AnnounceEvent(kHitEvent);
    return true;
}

bool ReactionBehavior::HandleReaction(ReactionMsg& msg)
{
    // A new reaction is turned down while this one runs; returning true marks the message as
    // handled.
    msg.accepted = false;
    return true;
}

vyk::Behavior* CreateHitReactBehavior()
{
    return new (vyk::AllocKind::Behaviors) HitReactBehavior;
}

vyk::Behavior* CreateFallDownHitReactBehavior()
{
    return new (vyk::AllocKind::Behaviors) FallDownHitReactBehavior;
}

vyk::Behavior* CreateOnGroundBehavior()
{
    return new (vyk::AllocKind::Behaviors) OnGroundBehavior;
}

vyk::Behavior* CreateGetupBehavior()
{
    return new (vyk::AllocKind::Behaviors) GetupBehavior;
}

vyk::Behavior* CreateReactionBehavior()
{
    return new (vyk::AllocKind::Behaviors) ReactionBehavior;
}

} // namespace malrek
