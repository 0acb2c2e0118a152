/*
 * Carries an attack from its start to the hit. Init clears the target, takes a new attack id and
 * suspends the root's combat test until the destructor resumes it. An attack is first announced,
 * so that receivers can respond by changing the message, and then landed on the target, after
 * which the result goes to the music. Attacks that can miss announce to the whole hit list with
 * reach and cone tests, and need that announcement before LandOnTargetAlone will succeed; attacks
 * that must hit deal with the main target alone and test nothing. The free functions at the end
 * choose targets and maintain the hit list.
 */
#include "game/player/behaviors/combat/BaseAttackBehavior.h"

#include "game/ai/combat/MeleeCombatBase.h"
#include "game/messages/ClipAndBoneID.h"
#include "game/messages/GameBehaviorHelpers.h"
#include "game/messages/GameDebugFlags.h"
#include "game/player/camera/PlayerCameraLink.h"
#include "game/player/motion/PlayerMotion.h"
#include "game/player/root/MalrekTopLevelBehavior.h"
#include "game/player/state/MalrekState.h"
#include "game/player/state/MalrekTuning.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/collision/ProbeResult.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykScene/query/ViewVolume.h"
#include "vykSys/math/MathUtil.h"

#include <cmath>
#include <cstring>

namespace malrek {

namespace {

// An announcement whose reach is at most this takes three quarters of the player's attack reach.
constexpr float kUnsetReach = 0.1f;
constexpr float kDefaultReachShare = 0.75f;
// Being warned takes less than being hit: with an attack reach of 200, creatures up to 250 away
// get an active announcement, while landing the hit needs 200.
constexpr float kExtendedReach = 1.25f;
// Announcements of this strength and more are strong hits.
constexpr int32_t kStrongHitStrength = 3;
// The creature states and type of a target lying hurt.
constexpr int32_t kCrawlingState = 20;
constexpr int32_t kDyingState = 24;
constexpr int32_t kDownedCreatureType = 7;
// The clear-line sweep of target selection: radius and height above the feet.
constexpr float kSweepRadius = 10.0f;
constexpr float kSweepHeight = 60.0f;
constexpr uint32_t kSweepOption = 2;

} // namespace

BaseAttackBehavior::~BaseAttackBehavior()
{
    if (m_state) {
        BlurControlMsg off;
        off.colour = -1;
        Creature* weapon = m_state->weapon.Get();
        // A held weapon that still exists gets two messages, the second for trail 1. Otherwise the
        // spawned creature gets one, which also covers a WeaponHeld flag whose weapon is gone.
        if ((m_state->flags & MalrekState::WeaponHeld) && weapon) {
            weapon->HandleMsg(off);
            BlurControlMsg second;
            second.colour = -1;
            second.trail = 1;
            weapon->HandleMsg(second);
        } else if (Creature* hands = m_state->spawnedCreature.Get()) {
            hands->HandleMsg(off);
        }
        if (MalrekTopLevelBehavior* root = m_state->TopLevelBehavior())
            root->SetCombatTestSuspended(false);
    }
    hitList.Clear();
}

void BaseAttackBehavior::Init(const void* initData)
{
    MalrekBehavior::Init(initData);
    target.Set(nullptr);
    // One id lasts for the whole behavior, so all announcements of this attack carry the same one.
    attackId = NextAttackId();
    strongHit = 0;
    if (m_state)
        if (MalrekTopLevelBehavior* root = m_state->TopLevelBehavior())
            root->SetCombatTestSuspended(true);
}

bool BaseAttackBehavior::HandleDraw(vyk::DrawMsg&)
{
    if (m_state && m_state->IsInCombatMode())
        m_state->CanStealthKill(m_state->engageTarget.Get());
    return false;
}

bool BaseAttackBehavior::HandleAttackState(AttackStateMsg& msg)
{
    // The base handler runs first, so the values set below are the ones that stand.
    MalrekBehavior::HandleAttackState(msg);
    msg.attacking = 1;
    msg.target = Target();
    return true;
}

bool BaseAttackBehavior::HandleNotifyEnemyWhichAttackHit(NotifyEnemyWhichAttackHitMsg& msg)
{
    float damage = 0.0f;
    // A weapon and attack pair without a damage entry is refused here, before a hit is built.
    if (!m_state || !LookupAttackDamage(msg.weaponName, msg.attackName, &damage))
        return false;
    NotifyEnemyThatAttackHitMsg hit;
    hit.hit.damage = damage;
    hit.hit.attacker = GetPlayer();
    // A weapon that is not held counts as none, so the class is then looked up for a null weapon.
    hit.hit.weaponType =
        WeaponClassOf((m_state->flags & MalrekState::WeaponHeld) ? m_state->weapon.Get() : nullptr);
    return HandleNotifyEnemyThatAttackHit(hit);
}

void BaseAttackBehavior::FillAnnouncement(AttackStartingMsg& attack) const
{
    attack.attackId = attackId;
    attack.attacker = GetPlayer();
    const uint32_t inHand = MalrekState::WeaponCarried | MalrekState::WeaponHeld;
    // Both bits are needed: a weapon that is only carried, or only marked held, is announced as
    // null.
    attack.weapon = m_state && (m_state->flags & inHand) == inHand ? m_state->weapon.Get() : nullptr;
}

// Fills the transform only when the playing animation's state has a clip and bone record as its
// user data. Without one hasTransform is not set here, which tells receivers not to count on the
// transform.
void BaseAttackBehavior::FillAttackTransform(AttackStartingMsg& attack) const
{
    Creature* player = GetPlayer();
    vyk::AnimationInst* animation = player ? player->GetAnimationInst() : nullptr;
    // The record works its transform out once and keeps it, which is why it is changed here.
    auto* bone = animation ? const_cast<ClipAndBoneID*>(dynamic_cast<const ClipAndBoneID*>(
                                 animation->GetStateUserData(0)))
                           : nullptr;
    if (!bone)
        return;
    bone->GetCreatureBoneTransform(&attack.transform, player);
    attack.hasTransform = 1;
}

void BaseAttackBehavior::BroadcastAttackEvent(int32_t kind, Creature* other) const
{
    InterestingEventMsg event;
    event.source = GetPlayer();
    event.kind = kind;
    // Without a state the loudness falls back to 0.5.
    event.loudness = m_state ? m_state->GetStealthFactor() : 0.5f;
    event.other = other;
    vyk::BroadcastMsgToCreatures(event, GetPlayer());
}

void BaseAttackBehavior::ReportHitToMusic(const GetHitMsg& hit)
{
    // Reads the result from the message itself, so call this after the target has handled the hit.
    SetAttackMusicCue(hit.result);
}

void BaseAttackBehavior::AlignToTarget(float dt)
{
    Creature* player = GetPlayer();
    Creature* main = Target();
    if (!m_alignTest || !player || !main)
        return;
    // AlignToMatrix works on these copies, and position and rotation are then written back
    // together.
    vyk::Vec3 position = player->Position();
    vyk::Vec3 rotation = player->Rotation();
    m_alignTest->AlignToMatrix(&position, &rotation, *main->GetTransform(), dt);
    player->SetPosRot(position, rotation);
}

Creature* CanHitMultipleBehavior::FindTarget()
{
    vyk::CreatureListOut candidates;
    // The order of the candidates decides: the first one with a clear line wins, and near ones are
    // listed first.
    CollectCandidates(GetPlayer(), candidates);
    return PickVisibleTarget(GetPlayer(), candidates);
}

// Tests height, then horizontal distance, then the cone in front of the player, cheapest first. A
// null creature stands for the main target; extended widens only the horizontal distance, not the
// height or the cone.
bool CanMissAttackBehavior::InReach(Creature* creature, bool extended) const
{
    if (!creature)
        creature = Target();
    const Creature* player = GetPlayer();
    if (!creature || !player || !m_state)
        return false;
    const MalrekTuning& tune = *m_state->Tune();
    const vyk::Vec3 d = creature->Position() - player->Position();
    if (std::fabs(d.z) > tune.attackHeightReach)
        return false;
    const float horizontal = d.LengthXY();
    if (horizontal > tune.attackReach * (extended ? kExtendedReach : 1.0f))
        return false;
    // Straight above or below: no direction to test the cone with.
    if (!(horizontal > 0.0f))
        return false;
    const float heading = player->Rotation().z;
    // The cosine of the angle between heading and creature. With heading 0 and an offset of (60,
    // 80), horizontal is 100 and the cosine 0.6, which passes a cone cosine of 0.5 but not one of
    // 0.7.
    const float ahead = (d.x * std::cos(heading) + d.y * std::sin(heading)) / horizontal;
    return ahead >= tune.attackConeCos;
}

bool CanMissAttackBehavior::HandleNotifyEnemyOfAttack(NotifyEnemyOfAttackMsg& msg)
{
    Creature* main = Target();
    if (!main) {
        BroadcastAttackEvent(kUntargetedAttackEvent, nullptr);
        return true;
    }
    AttackStartingMsg& attack = msg.attack;
    FillAnnouncement(attack);
    // An attack reach of 200 gives an announced reach of 150 here.
    if (attack.reach <= kUnsetReach)
        attack.reach = m_state->Tune()->attackReach * kDefaultReachShare;
    FillAttackTransform(attack);
    anyInReach = 0;
    anyUnblocked = 0;
    // What the receivers cleared goes on to the later ones; the out-of-reach clearing is for one creature.
    uint8_t active = attack.active;
    uint8_t unblocked = attack.unblocked;
    for (int32_t i = 0; i < hitList.Count(); ++i) {
        Creature* creature = hitList[i].Get();
        if (!creature)
            continue;
        const bool inReach = InReach(creature, true);
        // A creature out of reach still gets the message, but with both flags cleared.
        attack.active = inReach ? active : 0;
        attack.unblocked = inReach ? unblocked : 0;
        // What was sent is remembered so that a flag cleared by the receiver can be told from one
        // cleared for distance. Say A, in reach, clears unblocked; B is out of reach and gets 0
        // and 0, which changes nothing; C, in reach, then gets active 1 and unblocked 0.
        const uint8_t sentActive = attack.active;
        const uint8_t sentUnblocked = attack.unblocked;
        // Taken before the receiver answers, whereas anyUnblocked is taken after: the first
        // records reach, the second what the receivers left standing.
        anyInReach |= attack.active;
        creature->HandleMsg(attack);
        anyUnblocked |= attack.unblocked;
        if (sentActive && !attack.active)
            active = 0;
        if (sentUnblocked && !attack.unblocked)
            unblocked = 0;
        // Read after the main target has handled the message, so a strength it changed counts. If
        // the main target is not in the list, strongHit keeps its value.
        if (creature == main)
            strongHit = attack.strength >= kStrongHitStrength ? 1 : 0;
    }
    // Puts back the carried flags, or the message would leave with the zeros of a last creature
    // that was out of reach.
    attack.active = active;
    attack.unblocked = unblocked;
    BroadcastAttackEvent(kTargetedAttackEvent, main);
    return true;
}

bool CanMissAttackBehavior::LandOnTargetAlone(const NotifyEnemyThatAttackHitMsg& msg, GetHitMsg& hit)
{
    // Reach is tested twice: some creature must have been in reach at the announcement, and the
    // main target must be within the normal reach now. On false the hit message is untouched.
    Creature* main = Target();
    if (!m_state || !main || !anyInReach || !InReach(main, false))
        return false;
    // Copies just the shared hit fields; the rest of the caller's message stays as it was.
    static_cast<GameMsgFields<0>&>(hit) = msg.hit;
    main->HandleMsg(hit);
    ReportHitToMusic(hit);
    return true;
}

bool KeepsAnnouncementAttackBehavior::HandleNotifyEnemyOfAttack(NotifyEnemyOfAttackMsg& msg)
{
    if (!m_state)
        return true;
    CanMissAttackBehavior::HandleNotifyEnemyOfAttack(msg);
    // Copied after the base call, so what is kept includes the filled fields and the flags as the
    // receivers left them.
    static_cast<GameMsgFields<8>&>(lastAnnouncement) = msg.attack;
    return true;
}

bool MustHitAttackBehavior::HandleNotifyEnemyOfAttack(NotifyEnemyOfAttackMsg& msg)
{
    Creature* main = Target();
    if (!main)
        return true;
    AttackStartingMsg& attack = msg.attack;
    FillAnnouncement(attack);
    // The reach is overwritten whatever the clip asked for, and no distance or cone is tested.
    attack.reach = kMustHitReach;
    FillAttackTransform(attack);
    main->HandleMsg(attack);
    BroadcastAttackEvent(kTargetedAttackEvent, main);
    return true;
}

bool MustHitAttackBehavior::HandleNotifyEnemyThatAttackHit(NotifyEnemyThatAttackHitMsg& msg)
{
    if (Creature* main = Target()) {
        // The target handles the sender's own message, so any result it writes is there for the
        // music and for the sender.
        main->HandleMsg(msg.hit);
        ReportHitToMusic(msg.hit);
    }
    return true;
}

void ShakeCamAttackBehavior::ShakeCamera(float a, float b, float c)
{
    PlayerCameraLink* link = PlayerCameraLink::Get();
    // Checked once, before both calls, so that a shake already running is left alone but the first
    // call cannot block the second.
    if (!link || link->IsShaking())
        return;
    // SetShake takes integers, so the floats are passed bit for bit, not converted: 1.0f arrives
    // as 0x3F800000, not as 1.
    const auto words = [](float x, float y, float z, int32_t out[3]) {
        std::memcpy(&out[0], &x, sizeof x);
        std::memcpy(&out[1], &y, sizeof y);
        std::memcpy(&out[2], &z, sizeof z);
    };
    int32_t shake[3];
    words(a, b, 0.0f, shake);
    link->SetShake(1, shake);
    words(0.0f, 0.0f, c, shake);
    // The three values travel in two calls, (a, b, 0) and then (0, 0, c).
    link->SetShake(1, shake);
}

// Asks the creature by message, first for its state; the type is only asked for when the state
// does not settle it. A null creature is not a ground target.
bool IsGroundTarget(Creature* creature)
{
    if (!creature)
        return false;
    CreatureStateMsg state;
    creature->HandleMsg(state);
    if (state.state == kCrawlingState || state.state == kDyingState)
        return true;
    CreatureTypeMsg type;
    creature->HandleMsg(type);
    return type.type == kDownedCreatureType;
}

void RemoveGroundTargets(AttackHitList& list)
{
    // Walks backward so that removing an entry does not make the loop skip the next one. Entries
    // whose creature is gone count as no ground target and stay.
    for (int32_t i = list.Count() - 1; i >= 0; --i)
        if (IsGroundTarget(list[i].Get()))
            list.RemoveAt(i);
}

void AddTarget(Creature* creature, AttackHitList& list)
{
    if (!creature)
        return;
    // Keeps each creature in the list once. Adding it again moves it to the end: A, B plus A
    // becomes B, A.
    for (int32_t i = list.Count() - 1; i >= 0; --i)
        if (list[i].Get() == creature)
            list.RemoveAt(i);
    list.Add(WeakCreature(creature));
}

// Appends near creatures in any direction first, then those ahead out to the longer range. A
// creature in both groups may be listed twice, which does no harm to PickVisibleTarget, as it
// stops at the first that passes.
void CollectCandidates(Creature* player, vyk::CreatureListOut& candidates)
{
    if (!player)
        return;
    const vyk::ViewVolume around(0.0f, 96.0f, vyk::kPi, vyk::kPi, vyk::kHalfPi, vyk::kHalfPi);
    const vyk::ViewVolume near(0.0f, 36.0f, vyk::kPi, vyk::kPi, vyk::kHalfPi, vyk::kHalfPi);
    // An eighth of a full turn, 45 degrees; given to both sides it makes the view ahead 90 degrees
    // wide.
    const float eighth = vyk::kPi / 4.0f;
    const vyk::ViewVolume ahead(0.0f, 96.0f, eighth, eighth, eighth, eighth);
    vyk::CreatureListOut visible;
    vyk::CollectVisibleTargets(&visible, player, &around);
    // The player is taken out before the filters run, so it cannot become its own target. Erase
    // returns the next position, so only the other branch advances.
    for (auto at = visible.begin(); at != visible.end();)
        at = *at == player ? visible.Erase(at) : ++at;
    vyk::CreatureListOut inNear;
    vyk::CreatureListOut inAhead;
    vyk::FilterInViewVolume(&inNear, player, &near, visible);
    vyk::FilterInViewVolume(&inAhead, player, &ahead, visible);
    for (Creature* creature : inNear)
        candidates.PushBack(creature);
    for (Creature* creature : inAhead)
        candidates.PushBack(creature);
}

Creature* PickVisibleTarget(Creature* player, const vyk::CreatureListOut& candidates)
{
    if (!player || candidates.begin() == candidates.end())
        return nullptr;
    // With this debug flag the first candidate is taken without a sweep.
    if (DebugFlags::IsSet(kDebugFeature, FeatureDebugFlag::AllowAttackThruWalls))
        return *candidates.begin();
    const vyk::Vec3 raise{0.0f, 0.0f, kSweepHeight};
    // Both ends are raised by the same height: feet at 0 and 20 give a sweep from 60 to 80.
    const vyk::Vec3 from = player->Position() + raise;
    for (Creature* candidate : candidates) {
        vyk::Vec3 end = candidate->Position() + raise;
        vyk::ProbeResult result;
        // The line is clear when nothing is hit or when what is hit is the candidate itself.
        // Anything else in between moves the search on to the next candidate.
        if (!vyk::ProbeSweptSphere(from, &end, kSweepRadius, nullptr, &result, ~0u, kSweepOption) ||
            result.collideable == static_cast<vyk::Collideable*>(candidate))
            return candidate;
    }
    return nullptr;
}

// Asks the weapon for the sequence under the key. A null weapon, no answer, or a handle without a
// loaded sequence all give an empty pointer, so callers have a single case to test.
vyk::RefCountPtr<vyk::AnimSeqHandle> WeaponSequence(Creature* weapon, const char* key)
{
    vyk::RequestAnimSeqMsg request(key);
    if (weapon)
        weapon->HandleMsg(request);
    if (!request.sequence || !request.sequence->sequence)
        return {};
    return request.sequence;
}

} // namespace malrek
