#pragma once

#include "vykScene/creature/WeakCreature.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCount.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/MathUtil.h"

#include <cstdint>

class Creature;

// The creatures that fight one target: their angles around it, how many are engaged in a blow now, and
// whether the target lets itself be attacked at all. One per attacked creature, found through a global
// registry; the last release unregisters and deletes it. The target and the attackers are held weakly: an
// attacker deleted elsewhere is dropped at the next query, and a record whose target is gone matches no
// creature any more.
class MobMgr : public vyk::TaggedRefCount<vyk::AllocKind::Game> {
public:
    struct Attacker {
        WeakCreature creature;
        float angle = 0.0f;
        bool engaged = false;
    };
    // The circling directions GetCircleDirection answers.
    static constexpr int32_t kStay = 0;
    static constexpr int32_t kCircleLeft = 1;
    static constexpr int32_t kCircleRight = 2;

    // The target's registered record, or a new one appended to the registry; null for no creature. Without
    // a registry the new record is the caller's alone.
    static vyk::RefCountPtr<MobMgr> ForTarget(Creature* target);

    // Made at start-up, deleted when the game goes; records still held then live on unregistered.
    static void CreateRegistry();
    static void DestroyRegistry();
    static bool HasRegistry();
    // Records registered now.
    static int32_t RegisteredCount();
    // Seconds of front-end frames since the registry was made; 0 without one.
    static void AdvanceClock(float seconds);
    static float Clock();

    ~MobMgr() override;
    // The last release: out of the registry, then deleted.
    void Destroy() override;

    void AddAttacker(Creature* creature);
    void RemoveAttacker(Creature* creature);
    bool HasAttacker(Creature* creature);
    void SetEngaged(Creature* creature);
    void ClearEngaged(Creature* creature);
    // kStay, kCircleLeft or kCircleRight: which way the creature should circle so that the attackers
    // spread at least pi / count apart around the target.
    int32_t GetCircleDirection(Creature* creature);

    Creature* Target() const { return target.Get(); }
    const vyk::Array<Attacker>& Attackers() const { return attackers; }

    WeakCreature target;
    uint32_t attackerCount = 0;
    uint32_t engagedCount = 0;
    bool attacksAllowed = true;
    vyk::Array<Attacker> attackers{vyk::AllocKind::Game};
    float lastSortTime = vyk::NegativeFloatMax;

private:
    MobMgr() = default;
    // Drops the entries whose creature is gone, with their counts.
    void DropVanished();
    int32_t IndexOf(Creature* creature);
    // Sorts the attackers by angle and rebuilds the lookup from creature to place.
    void SortByAngle(float clock);
    // The attacker's place by the lookup of the last sort; -1 when the lookup does not know it.
    int32_t SortedIndexOf(Creature* creature) const;

    // Each attacker's creature and place after the last sort, ordered by creature, so that a frame of
    // circling questions from every attacker finds each in a few steps rather than a walk of the list.
    struct SortedPlace {
        Creature* creature;
        int32_t index;
    };
    vyk::Array<SortedPlace> m_sorted{vyk::AllocKind::Game};
};
