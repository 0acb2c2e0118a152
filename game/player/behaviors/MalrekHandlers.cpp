#include "game/messages/GameBehaviorHelpers.h"
#include "game/messages/GameDebugFlags.h"
#include "game/player/behaviors/PlayerBehavior.h"
#include "game/player/lore/MalrekHealth.h"
#include "game/player/motion/PlayerMotion.h"
#include "game/player/state/MalrekState.h"
#include "game/save/SavedGameManager.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/query/CreatureQueries.h"
#include "vykSound/core/SoundManager.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/math/MathUtil.h"
#include "vykSys/math/Matrix.h"

#include <cmath>

namespace malrek {

namespace {

// The bit of the flags word that marks a cinematic also keeps hits and reactions off the player.
constexpr uint32_t kInvulnerable = MalrekState::ActionLock;
// The attack phase once the attack warned of is over or has struck.
constexpr int32_t kAttackOver = 7;
// An incoming attack of this kind, or of this level and more, knocks the player down.
constexpr int32_t kKnockDownKind = 5;
constexpr int32_t kKnockDownLevel = 3;
// The answers of a hit: a stagger, a knock-down, a kill; and the music registers they raise.
constexpr int32_t kHitStagger = 2;
constexpr int32_t kHitKnockDown = 3;
constexpr int32_t kHitKilled = 4;
constexpr int32_t kHitMusicRegisters[] = {23, 25, 27};
// Where a missile's hit comes from, in the last-hit record.
constexpr int32_t kMissileSource = 7;
// Creatures may notice that the player was hit.
constexpr int32_t kPlayerHitEvent = 21;
// The animation state a teleported player is put in.
constexpr int32_t kTeleportAnimState = 12;

// The attack warned of has struck or stopped: its phase is over and its timer no longer runs.
void EndWarnedAttack(MalrekState& state)
{
    state.attackPhase = kAttackOver;
    state.attackTimer = -1.0f;
}

} // namespace

bool MalrekBehavior::TakeHit(int32_t attackId, Creature* attacker, int32_t source, float damage,
                             vyk::BehaviorCreator reaction, void* record)
{
    m_state->lastHit.attackId = attackId;
    m_state->lastHit.attacker.Set(attacker);
    m_state->lastHit.source = source;
    MalrekHealth* health = m_state->GetHealth();
    if (health && !DebugFlags::IsSet(kDebugPlayer, PlayerDebugFlag::MalreksInvulnerable))
        health->TakeDamage(damage);
    const bool dead = health && health->Health() <= 0.0f;
    ChangeBehaviorNow(reaction, record);
    AnnounceEvent(kPlayerHitEvent);
    return dead;
}

void MalrekBehavior::AnnounceEvent(int32_t kind)
{
    InterestingEventMsg event;
    event.source = GetPlayer();
    event.kind = kind;
    event.loudness = m_state->GetStealthFactor();
    vyk::BroadcastMsgToCreatures(event, GetPlayer());
}

bool MalrekBehavior::RestoreGame()
{
    SavedGameManager* saves = SavedGameManager::Instance();
    if (saves && saves->HasGame()) {
        saves->RestoreGame(false);
        return true;
    }
    DebugPrint("Malrek : trying to restore non-existent game\n");
    ChangeBehaviorNow(GetBehaviorCreator("b_resurrect"), nullptr);
    return false;
}

HitParts ReadHit(const GetHitMsg& msg)
{
    return {msg.damage, msg.attacker, msg.weaponType, msg.source};
}

void SetHitResult(GetHitMsg& msg, int32_t result)
{
    msg.result = result;
}

bool MalrekBehavior::HandleGetHit(GetHitMsg& msg)
{
    EndWarnedAttack(*m_state);
    if (m_state->flags & kInvulnerable) {
        SetHitResult(msg, 0);
        return true;
    }
    const HitParts hit = ReadHit(msg);
    const GameMsgFields<8>& attack = m_state->incomingAttack;
    // A blow of a high level is a heavy one; a knock-down may be light.
    const bool heavy = attack.strength >= kKnockDownLevel;
    const bool knockDown = attack.attackClass == kKnockDownKind || heavy;
    // The hit's word is no animation name: the reactions play their numbered states.
    auto* record = NewPlayerRecord<HitReactInitData>(m_state, 0, heavy, hit.source, nullptr);
    const bool dead = TakeHit(attack.attackId, hit.attacker, hit.weaponType, hit.damage,
                              GetBehaviorCreator(knockDown ? "b_falldownhitreact" : "b_hitreact"), record);
    const int32_t result = dead ? kHitKilled : knockDown ? kHitKnockDown : kHitStagger;
    SetHitResult(msg, result);
    if (vyk::SoundManager* sounds = vyk::SoundManager::Instance())
        sounds->SetMusicRegister(kHitMusicRegisters[result - kHitStagger], 1);
    return true;
}

bool MalrekBehavior::HandleMissileImpact(MissileImpactMsg& msg)
{
    EndWarnedAttack(*m_state);
    if (m_state->flags & kInvulnerable) {
        msg.result = 0;
        return true;
    }
    const char* reaction = msg.strength < 1 ? "b_hitreact" : "b_falldownhitreact";
    const bool dead = TakeHit(NextAttackId(), msg.source, kMissileSource, msg.damage, GetBehaviorCreator(reaction),
                              NewPlayerInitData(m_state));
    msg.result = dead ? 2 : 1;
    return true;
}

bool MalrekBehavior::HandleAttackState(AttackStateMsg& msg)
{
    msg.attacking = 0;
    msg.target = m_state->engageTarget.Get();
    msg.weapon = (m_state->flags & MalrekState::WeaponHeld) ? m_state->weapon.Get() : nullptr;
    msg.blockCount = m_state->attackCounter;
    return true;
}

bool MalrekBehavior::HandleAttackStarting(AttackStartingMsg& msg)
{
    m_state->incomingAttack = msg;
    return true;
}

bool MalrekBehavior::HandleAttackStopping(AttackStoppingMsg&)
{
    EndWarnedAttack(*m_state);
    return true;
}

bool MalrekBehavior::HandleTeleport(TeleportMsg& msg)
{
    RequestAnimState(kTeleportAnimState);
    ChangeBehaviorNow(GetBehaviorCreator("b_ready"), nullptr);
    if (!m_state->cinematic.Get()) {
        DebugPrint("Attempt to teleport Malrek outside a cinematic.  Don't do that.\n");
        return true;
    }
    Creature* player = GetPlayer();
    vyk::Vec3 rotation = player->Rotation();
    rotation.z = msg.heading;
    player->SetPosRot(msg.position, rotation);
    m_state->Teleported();
    return true;
}

bool MalrekBehavior::HandleReaction(ReactionMsg& msg)
{
    if (m_state->flags & kInvulnerable) {
        msg.accepted = false;
        return true;
    }
    ChangeBehaviorNow(GetBehaviorCreator("b_reaction"), NewPlayerRecord<ReactionInitData>(m_state, 0, msg));
    msg.accepted = true;
    return true;
}

bool MalrekBehavior::HandleAlignMe(AlignMeMsg& msg)
{
    switch (msg.alignType) {
    case AlignMeMsg::ALIGN_STOP:
        m_alignTest = nullptr;
        return true;
    case AlignMeMsg::ALIGN_FOR_STEALTH_KILL:
        DebugPrint("Malrek got AlignMeMsg::ALIGN_FOR_STEALTH_KILL outside of stealth kill behavior\n");
        return false;
    case AlignMeMsg::ALIGN_FOR_SPEED_ATTACK:
        DebugPrint("Malrek got AlignMeMsg::ALIGN_FOR_SPEED_ATTACK outside of speed attack behavior\n");
        return false;
    default:
        DebugPrint("Malrek got invalid AlignMeMsg::AlignType.\n");
        return false;
    }
}

bool MalrekBehavior::HandleWeaponState(WeaponStateMsg& msg)
{
    if (Creature* weapon = m_state->weapon.Get())
        weapon->HandleMsg(msg);
    return true;
}

bool MalrekBehavior::HandleAttachMissile(AttachMissileMsg& msg)
{
    Creature* missile = msg.missile;
    if (!missile)
        return true;
    Creature* player = GetPlayer();
    vyk::Matrix turn;
    turn.SetEuler(missile->Rotation());
    vyk::Vec3 missileForward;
    turn.RotateVector(vyk::Vec3{1.0f, 0.0f, 0.0f}, &missileForward);
    // A missile that points back gets a half turn, so that it leaves the way the player faces.
    if (!(missileForward.Dot(HeadingForward(player->Rotation().z)) > 0.0f))
        msg.rotation.z += vyk::kPi;
    vyk::AnimationInst* own = missile->GetAnimationInst();
    vyk::AnimationInst* parent = player->GetAnimationInst();
    if (own && parent)
        own->Link(parent, msg.bone, 0, &msg.offset, &msg.rotation);
    return true;
}

bool MalrekBehavior::HandleHudSelectionChanged(HudSelectionChangedMsg&)
{
    m_state->LeaveStealth(nullptr, false);
    return true;
}

bool MalrekBehavior::HandleCinematicStarting(CinematicStartingMsg& msg)
{
    ChangeBehaviorNow(GetBehaviorCreator("b_incinematic"), NewPlayerRecord<CinematicInitData>(m_state, 0, msg.cinematic));
    return true;
}

} // namespace malrek
