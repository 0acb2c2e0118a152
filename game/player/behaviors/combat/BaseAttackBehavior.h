#pragma once

#include "game/player/behaviors/PlayerBehavior.h"
#include "vykScene/creature/WeakCreature.h"
#include "vykScene/query/CreatureQueries.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCountPtr.h"

#include <cstdint>

class Creature;
namespace vyk {
class AnimSeqHandle;
}

namespace malrek {

// The creatures an attack may touch, in the order they were added; held weakly.
using AttackHitList = vyk::Array<WeakCreature>;

// The base of the player's melee attacks: the attack's main target, the creatures it may touch and the
// serial number every announcement of it carries. The attack runs on the player's animation, whose events
// raise the announce and contact messages this base and its mixins answer. Only the concrete attacks,
// which combine the mixins below, have creators.
class BaseAttackBehavior : public MalrekBehavior {
public:
    // The interesting events of an attack: without a target, and aimed at one.
    static constexpr int32_t kUntargetedAttackEvent = 3;
    static constexpr int32_t kTargetedAttackEvent = 16;

    // The trails of the weapon (or of the bare hands) go off, and the root's combat check runs again.
    ~BaseAttackBehavior() override;
    // Enters: no target yet, a new attack id, the root's combat check suspended.
    void Init(const void* initData) override;
    vyk::BehaviorCreator ClassKind() override = 0;

    // In combat, the lock target is asked whether it may be stealth-killed now; answers false.
    bool HandleDraw(vyk::DrawMsg& msg) override;
    // The common answer, attacking the target.
    bool HandleAttackState(AttackStateMsg& msg) override;
    // Looks the damage up by the weapon and attack names and hands the hit to the concrete attack's
    // delivery; false when the damage is unknown.
    bool HandleNotifyEnemyWhichAttackHit(NotifyEnemyWhichAttackHitMsg& msg) override;

    // The announcement's attack id, attacker and weapon (the weapon in hand while carried and held).
    void FillAnnouncement(AttackStartingMsg& attack) const;
    // The transform of the player's current attack bone (its animation's clip-and-bone record), when the
    // animation has one.
    void FillAttackTransform(AttackStartingMsg& attack) const;
    // The interesting event of the attack, from the player, to every other creature.
    void BroadcastAttackEvent(int32_t kind, Creature* other) const;
    // The music's answer to a delivered hit: registers 21, 22, 24 and 26 for results 1 to 4.
    static void ReportHitToMusic(const GetHitMsg& hit);
    // While an align test is set, moves the player toward the main target's transform over dt.
    void AlignToTarget(float dt);

    Creature* Target() const { return target.Get(); }

    WeakCreature target;
    AttackHitList hitList{vyk::AllocKind::Player};
    int32_t attackId = 0;
    uint8_t strongHit = 0;
};

// An attack that picks a main target and may hit every creature of its hit list.
class CanHitMultipleBehavior : public virtual BaseAttackBehavior {
public:
    // The target of a fresh candidate list (see PickVisibleTarget); null when none.
    virtual Creature* FindTarget();
};

// An attack announced to every creature of its hit list; those out of reach are told it cannot touch them.
class CanMissAttackBehavior : public virtual BaseAttackBehavior {
public:
    // The relay: the announcement to the hit list in order, then the event creatures notice. Answers true.
    bool HandleNotifyEnemyOfAttack(NotifyEnemyOfAttackMsg& msg) override;
    // Whether the creature (the target when null) is within the attack's height, reach (1.25 times with
    // extended) and cone. A creature right above or below the player is out of reach.
    bool InReach(Creature* creature = nullptr, bool extended = false) const;

    // Delivers the blow to the main target alone, when it stands in reach (not the extended reach) of an
    // attack that reached anyone; the target's answer is in hit. False when nothing was delivered.
    bool LandOnTargetAlone(const NotifyEnemyThatAttackHitMsg& msg, GetHitMsg& hit);

    uint8_t anyInReach = 0;
    uint8_t anyUnblocked = 0;
};

// An announced attack that keeps a copy of its announcement: the strength it announced picks the rumble of
// each hit it lands.
class KeepsAnnouncementAttackBehavior : public CanMissAttackBehavior {
public:
    // The relay, then a copy of the announcement kept; nothing without the player's state.
    bool HandleNotifyEnemyOfAttack(NotifyEnemyOfAttackMsg& msg) override;

    AttackStartingMsg lastAnnouncement;
};

// An attack announced to, and landing on, its main target alone, whatever the distance.
class MustHitAttackBehavior : public virtual BaseAttackBehavior {
public:
    static constexpr float kMustHitReach = 10000.0f;

    bool HandleNotifyEnemyOfAttack(NotifyEnemyOfAttackMsg& msg) override;
    bool HandleNotifyEnemyThatAttackHit(NotifyEnemyThatAttackHitMsg& msg) override;
};

// An attack that can shake the game camera.
class ShakeCamAttackBehavior : public virtual BaseAttackBehavior {
public:
    // The shake {1, a, b, 0} at once, then dying away to {1, 0, 0, c} over c seconds; dropped while the
    // camera still shakes.
    static void ShakeCamera(float a, float b, float c);
};

// A creature lying hurt: one that answers crawling (20) or dying (24), or is of type 7. False for null.
bool IsGroundTarget(Creature* creature);
void RemoveGroundTargets(AttackHitList& list);
// The creature once, at the end of the list.
void AddTarget(Creature* creature, AttackHitList& list);
// The live targets around the player within 36 units, then those in its 45-degree cone within 96 units,
// each seen within 96 units and in line of sight; a creature in both is listed twice.
void CollectCandidates(Creature* player, vyk::CreatureListOut& candidates);
// The first candidate a sphere swept at chest height from the player reaches unhindered (or hits itself);
// the first at once with the debug flag of group 10, bit 6. Null for none.
Creature* PickVisibleTarget(Creature* player, const vyk::CreatureListOut& candidates);
// The weapon's animation sequence of the key; null without a weapon or when it has none of the key.
vyk::RefCountPtr<vyk::AnimSeqHandle> WeaponSequence(Creature* weapon, const char* key);

} // namespace malrek
