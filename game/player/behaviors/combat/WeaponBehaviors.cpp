/*
 * Moves the player's weapon between sheath, hand and ground, each step a behaviour that plays a
 * sequence supplied by the weapon and then changes to the next. They steer one another through
 * bits in m_state->flags: a drop asked of a sheathed weapon sets DropRequested and goes to the
 * draw, which comes back to the drop when its animation ends. Several can be cut short, so their
 * destructors finish or undo what was begun. In combat, drawing and putting away also keep the
 * player turned to its lock target.
 */
#include "game/player/behaviors/combat/WeaponBehaviors.h"

#include "game/player/behaviors/combat/RangedCombatBehaviors.h"
#include "game/player/behaviors/scripted/CinematicBehaviors.h"
#include "game/player/state/MalrekState.h"
#include "vykScene/creature/Creature.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/math/Quat.h"
#include "vykSys/memory/Allocator.h"

namespace malrek {

namespace {

// While in combat the player keeps turning toward its lock target.
void FaceTargetInCombat(MalrekBehavior& behavior)
{
    MalrekState* state = behavior.GetState();
    if (!state->IsInCombatMode())
        return;
    behavior.FaceLockTarget(1.0f);
}

// The weapon's interaction with the player: the sequence it answers played on the player; false, with a
// message, when it does not handle the interaction or has no sequence for it.
bool StartWeaponInteraction(Creature* weapon, Creature* player)
{
    StartInteractMsg interact;
    interact.interactor = player;
    interact.name = vyk::String::FromText(kInteractorName);
    if (!weapon || !weapon->HandleMsg(interact)) {
        DebugPrint("Malrek's weapon to interact with doesn't handle StartInteractMsg\n");
        return false;
    }
    if (PlayAnsweredSequence(player, interact.sequence.Get()))
        return true;
    DebugPrint("Malrek's weapon to interact with doesn't have animation for ::%s\n", kInteractorName);
    return true;
}

void SetTimeClass(Creature* weapon, int32_t timeClass)
{
    SetTimeClassMsg message;
    message.timeClass = timeClass;
    if (weapon)
        weapon->HandleMsg(message);
}

} // namespace

vyk::Behavior* CreateCombatDrawWeaponBehavior()
{
    return new (vyk::AllocKind::Behaviors) CombatDrawWeaponBehavior;
}

vyk::Behavior* CreateCombatAwayWeaponBehavior()
{
    return new (vyk::AllocKind::Behaviors) CombatAwayWeaponBehavior;
}

vyk::Behavior* CreatePickupWeaponBehavior()
{
    return new (vyk::AllocKind::Behaviors) PickupWeaponBehavior;
}

vyk::Behavior* CreateDropWeaponBehavior()
{
    return new (vyk::AllocKind::Behaviors) DropWeaponBehavior;
}

vyk::BehaviorCreator CombatDrawWeaponBehavior::Kind()
{
    return &CreateCombatDrawWeaponBehavior;
}

vyk::BehaviorCreator CombatAwayWeaponBehavior::Kind()
{
    return &CreateCombatAwayWeaponBehavior;
}

vyk::BehaviorCreator PickupWeaponBehavior::Kind()
{
    return &CreatePickupWeaponBehavior;
}

vyk::BehaviorCreator DropWeaponBehavior::Kind()
{
    return &CreateDropWeaponBehavior;
}

CombatDrawWeaponBehavior::~CombatDrawWeaponBehavior()
{
    if (!m_state)
        return;
    SettleWeapon();
    // A request left standing would send the next draw on to a pick-up or a drop. A drop that
    // follows this draw relies on the clearing too: its destructor lets go of the weapon only when
    // DropRequested is clear.
    m_state->flags &= ~uint32_t(MalrekState::PickupRequested | MalrekState::DropRequested);
}

void CombatDrawWeaponBehavior::SettleWeapon()
{
    if (finished || !(m_state->flags & MalrekState::WeaponCarried))
        return;
    // Marked first, because HandleProcess and the destructor both come here and the second call
    // must do nothing.
    finished = 1;
    m_state->PlayWeaponSequence(kInHandKey, MalrekState::kWeaponInHandLayer, false);
}

void CombatDrawWeaponBehavior::Init(const void* initData)
{
    MalrekBehavior::Init(initData);
    if (!m_state || !GetPlayer())
        return;
    finished = 0;
    if (m_state->flags & MalrekState::WeaponHeld) {
        // The weapon is in hand already, so the destructor must not play the pose again.
        finished = 1;
        ChangeBehaviorNow(GetBehaviorCreator("b_combatmove"), nullptr);
        return;
    }
    if (m_state->flags & MalrekState::WeaponCarried)
        m_state->PlayWeaponSequence(m_state->stealthState == 1 ? kSilentDrawKey : kDrawKey, 0, true);
    // A draw made only on the way to a pick-up or a drop does not raise the weapon attack event.
    if (!(m_state->flags & (MalrekState::PickupRequested | MalrekState::DropRequested)))
        AnnounceEvent(MalrekState::kWeaponAttackEvent);
}

void CombatDrawWeaponBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (!m_state || !GetPlayer()) {
        msg.dt = 0.0f;
        return;
    }
    const bool ended = StepAnimationEnded(*this, msg);
    FaceTargetInCombat(*this);
    if (!ended)
        return;
    SettleWeapon();
    m_state->incomingAttack.param = kNoBlockLocation;
    // With both requests set the pick-up wins, and the destructor then clears the drop request
    // along with it.
    if (m_state->flags & MalrekState::PickupRequested) {
        ChangeBehaviorNow(GetBehaviorCreator("b_pickupweapon"), nullptr);
        return;
    }
    if (m_state->flags & MalrekState::DropRequested) {
        ChangeBehaviorNow(GetBehaviorCreator("b_dropweapon"), nullptr);
        return;
    }
    CreatureTypeMsg type;
    if (Creature* weapon = m_state->weapon.Get())
        weapon->HandleMsg(type);
    // The pitch of 0 in the record is only a start: the aim's Init works out its own from the
    // target.
    if (type.type == kRangedWeaponType)
        ChangeBehaviorNow(GetBehaviorCreator("b_rangedcombataim"),
                          NewPlayerRecord<RangedCombatInitData>(m_state, 0, 0.0f));
    else
        ChangeBehaviorNow(GetBehaviorCreator("b_combatmove"), nullptr);
}

void CombatDrawWeaponBehavior::HandleEndOfTickProcess(vyk::EndOfTickProcessMsg&)
{
    // The lock target is refreshed after the tick's processing, and the turn in a later
    // HandleProcess goes by it.
    UpdateLockTarget();
}

void CombatAwayWeaponBehavior::Init(const void* initData)
{
    MalrekBehavior::Init(initData);
    if (!m_state || !GetPlayer())
        return;
    if (!(m_state->flags & MalrekState::WeaponHeld)) {
        ChangeBehaviorNow(GetBehaviorCreator("b_ready"), nullptr);
        return;
    }
    m_state->PlayWeaponSequence(m_state->stealthState == 1 ? kSilentAwayKey : kAwayKey, 0, true);
}

void CombatAwayWeaponBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (!m_state || !GetPlayer()) {
        msg.dt = 0.0f;
        return;
    }
    const bool ended = StepAnimationEnded(*this, msg);
    FaceTargetInCombat(*this);
    if (ended)
        ChangeBehaviorNow(GetBehaviorCreator("b_ready"), nullptr);
}

void CombatAwayWeaponBehavior::HandleEndOfTickProcess(vyk::EndOfTickProcessMsg&)
{
    UpdateLockTarget();
}

PickupWeaponBehavior::~PickupWeaponBehavior()
{
    if (!m_state)
        return;
    // Undoes the last steps of Init however the pick-up ends, so that a change forced from outside
    // does not leave the creatures held back or the player locked.
    m_state->SetMobEnabled(1);
    m_state->flags &= ~uint32_t(MalrekState::ActionLock);
}

void PickupWeaponBehavior::Init(const void* initData)
{
    MalrekBehavior::Init(initData);
    Creature* player = GetPlayer();
    if (!m_state || !player)
        return;
    Creature* taken = m_state->nearbyWeapon.Get();
    if (!taken) {
        DebugPrint("Malrek got null nearby weapon in PickupWeaponBehavior\n");
        ChangeBehaviorNow(GetBehaviorCreator("b_ready"), nullptr);
        return;
    }
    newWeapon.Set(taken);
    finished = 0;
    SetTimeClass(taken, kCarriedTimeClass);
    // Read before the region is cleared, because the old weapon is put into it below.
    RegionDBase* lyingIn = taken->CurrentRegion();
    taken->SetCurrentRegion(nullptr);

    Creature* old = m_state->weapon.Get();
    if ((m_state->flags & MalrekState::WeaponCarried) && old) {
        old->SetCurrentRegion(lyingIn);
        // The old weapon stops following the player's animation where it is left.
        if (vyk::AnimationInst* animation = old->GetAnimationInst())
            animation->Unlink();
        ItemAttractMsg place;
        // The place is copied from the new weapon while it still lies there. The message further
        // down sends that weapon off to the hand, so the old one has to be set down first.
        place.position = taken->Position();
        vyk::Matrix transform;
        transform.SetEulerTranslation(taken->Rotation(), taken->Position());
        place.orientation.SetFromMatrix(transform);
        place.mode = 2;
        old->HandleMsg(place);
    }
    // Kept apart from the block above, since the flag can be set while the handle is already
    // empty. HandleProcess waits for WeaponCarried to be set again, and nothing in this class sets
    // it.
    if (m_state->flags & MalrekState::WeaponCarried) {
        m_state->weapon.Set(nullptr);
        m_state->flags &= ~uint32_t(MalrekState::WeaponCarried);
    }
    m_state->pickupCandidate.Set(taken);
    const bool answered = StartWeaponInteraction(taken, player);
    if (m_state->stealthState == 1)
        m_state->FadeToStealthColour(taken);
    // A weapon that did not handle the interaction is not sent to the hand.
    if (answered) {
        ItemAttractMsg fly;
        fly.target = player;
        fly.bone = kHandBone;
        fly.mode = 1;
        taken->HandleMsg(fly);
    }
    if (!taken->HomeRegion())
        m_state->flags |= MalrekState::WeaponRegionless;
    else
        m_state->flags &= ~uint32_t(MalrekState::WeaponRegionless);
    // What feeding gave the old weapon does not pass to the new one.
    m_state->flags &= ~uint32_t(MalrekState::WeaponEmpowered);
    m_state->SetMobEnabled(0);
    m_state->flags |= MalrekState::ActionLock;
}

void PickupWeaponBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    Creature* player = GetPlayer();
    if (!m_state || !player) {
        msg.dt = 0.0f;
        return;
    }
    float used = 0.0f;
    const int32_t result = Animate(msg, &used, true);
    msg.dt -= used;
    if (m_alignTest)
        UpdateAlignTarget(used);
    // The end of the clip is remembered, because WeaponCarried may come back on another step than
    // the one that reports it. The behaviour leaves only when both hold, in whichever order they
    // came.
    if (result & kClipEnded)
        finished = 1;
    if (!finished || !(m_state->flags & MalrekState::WeaponCarried))
        return;
    Creature* taken = newWeapon.Get();
    // The new weapon may be gone by now; then the pose and the message are skipped, but the stance
    // is still taken up. Out of combat the weapon is put away before b_ready.
    if (m_state->IsInCombatMode()) {
        if (taken) {
            m_state->PlayWeaponSequence(CombatDrawWeaponBehavior::kInHandKey, MalrekState::kWeaponInHandLayer, false);
            WeaponStateMsg drawn;
            drawn.state = 1;
            taken->HandleMsg(drawn);
        }
        ChangeBehaviorNow(GetBehaviorCreator("b_combatmove"), nullptr);
        return;
    }
    m_state->PutWeaponAway(true);
    ChangeBehaviorNow(GetBehaviorCreator("b_ready"), nullptr);
}

DropWeaponBehavior::~DropWeaponBehavior()
{
    // Covers a drop cut short. With DropRequested set, Init has only gone off to have the weapon
    // drawn first, so it must stay with the player.
    if (m_state && !(m_state->flags & MalrekState::DropRequested) && m_state->weapon.Get())
        m_state->DropWeapon();
}

void DropWeaponBehavior::Init(const void* initData)
{
    MalrekBehavior::Init(initData);
    Creature* player = GetPlayer();
    if (!m_state || !player)
        return;
    const uint32_t flags = m_state->flags;
    if ((flags & MalrekState::WeaponCarried) && !(flags & MalrekState::WeaponHeld)) {
        // Set before the change, because the draw reads it to come back here and to leave out its
        // attack event, and this behaviour's destructor reads it to keep hold of the weapon.
        m_state->flags |= MalrekState::DropRequested;
        ChangeBehaviorNow(GetBehaviorCreator("b_combatdrawweapon"), nullptr);
        return;
    }
    Creature* weapon = m_state->weapon.Get();
    SetTimeClass(weapon, kDroppedTimeClass);
    StartWeaponInteraction(weapon, player);
}

void DropWeaponBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (!m_state || !GetPlayer()) {
        msg.dt = 0.0f;
        return;
    }
    if (StepAnimationEnded(*this, msg))
        ChangeBehaviorNow(GetBehaviorCreator("b_ready"), nullptr);
}

bool DropWeaponBehavior::HandleWeaponLink(WeaponLinkMsg&)
{
    if (m_state && m_state->weapon.Get())
        m_state->DropWeapon();
    return true;
}

} // namespace malrek
