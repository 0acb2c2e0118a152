/*
 * Keeps the ring of attackers around a target and answers which way one of them should circle to
 * spread the ring out. Records are found through a registry, which also holds the clock that
 * limits sorting to once per clock value while the ring stays the same. Queries by creature go
 * through IndexOf, which first drops attackers that no longer exist, so an index is good only
 * until the next change to the list. A change of membership empties m_sorted, which makes the next
 * circling question sort the ring again.
 */
#include "game/ai/combat/MobMgr.h"

#include "vykSys/math/MathUtil.h"

#include <algorithm>
#include <functional>
#include <cmath>
#include <utility>

namespace {

struct MobRegistry {
    static void* operator new(size_t size) { return vyk::Alloc(size, vyk::AllocKind::Game); }
    static void operator delete(void* block) { vyk::Free(block); }

    // Plain pointers that hold no reference, so a listed record can still reach its last release;
    // Destroy must take it out before the delete.
    vyk::Array<MobMgr*> mobs{vyk::AllocKind::Game};
    float clock = 0.0f;
};

MobRegistry* s_registry = nullptr;

// The places after and before index among count, round the ring; tested rather than divided, as a
// division costs more than the rest of a circling question.
int32_t NextPlace(int32_t index, int32_t count)
{
    return index + 1 == count ? 0 : index + 1;
}

int32_t PreviousPlace(int32_t index, int32_t count)
{
    return index == 0 ? count - 1 : index - 1;
}

} // namespace

vyk::RefCountPtr<MobMgr> MobMgr::ForTarget(Creature* target)
{
    // A record whose target is gone answers null from Get, so a null argument would match it in
    // the search below.
    if (!target)
        return nullptr;
    if (s_registry)
        for (MobMgr* mob : s_registry->mobs)
            if (mob->target.Get() == target)
                return vyk::RefCountPtr<MobMgr>(mob);
    vyk::RefCountPtr<MobMgr> mob(new MobMgr);
    mob->target.Set(target);
    if (s_registry)
        s_registry->mobs.Add(mob.Get());
    return mob;
}

void MobMgr::CreateRegistry()
{
    if (!s_registry)
        s_registry = new MobRegistry;
}

void MobMgr::DestroyRegistry()
{
    delete s_registry;
    s_registry = nullptr;
}

bool MobMgr::HasRegistry()
{
    return s_registry != nullptr;
}

int32_t MobMgr::RegisteredCount()
{
    return s_registry ? s_registry->mobs.Count() : 0;
}

void MobMgr::AdvanceClock(float seconds)
{
    if (s_registry)
        s_registry->clock += seconds;
}

float MobMgr::Clock()
{
    return s_registry ? s_registry->clock : 0.0f;
}

MobMgr::~MobMgr()
{
    attackers.Clear();
}

void MobMgr::Destroy()
{
    if (s_registry)
        s_registry->mobs.RemoveEvery(this);
    delete this;
}

void MobMgr::DropVanished()
{
    // Runs backwards so that a removal does not make the loop skip an entry it has still to visit.
    for (int32_t i = attackers.Count() - 1; i >= 0; --i) {
        if (attackers[i].creature.Get())
            continue;
        if (attackers[i].engaged && engagedCount > 0)
            --engagedCount;
        attackers.RemoveAt(i);
        if (attackerCount > 0)
            --attackerCount;
        m_sorted.Clear();
    }
}

int32_t MobMgr::IndexOf(Creature* creature)
{
    DropVanished();
    if (!creature)
        return -1;
    for (int32_t i = 0; i < attackers.Count(); ++i)
        if (attackers[i].creature.Get() == creature)
            return i;
    return -1;
}

void MobMgr::AddAttacker(Creature* creature)
{
    if (!creature || IndexOf(creature) >= 0)
        return;
    Attacker entry;
    entry.creature.Set(creature);
    attackers.Add(entry);
    ++attackerCount;
    // The lowest time forces a sort at the next circling question, even at an unchanged clock;
    // until then the new entry's angle is a meaningless 0.
    lastSortTime = vyk::NegativeFloatMax;
    m_sorted.Clear();
}

void MobMgr::RemoveAttacker(Creature* creature)
{
    const int32_t index = IndexOf(creature);
    if (index < 0)
        return;
    // An engaged attacker that goes must take its mark along, or nobody may attack the target again.
    if (attackers[index].engaged && engagedCount > 0)
        --engagedCount;
    attackers.RemoveAt(index);
    if (attackerCount > 0)
        --attackerCount;
    m_sorted.Clear();
}

bool MobMgr::HasAttacker(Creature* creature)
{
    return IndexOf(creature) >= 0;
}

// Marking a creature twice counts it once, which keeps engagedCount in step with the marks that
// the removals subtract.
void MobMgr::SetEngaged(Creature* creature)
{
    const int32_t index = IndexOf(creature);
    if (index < 0 || attackers[index].engaged)
        return;
    attackers[index].engaged = true;
    ++engagedCount;
}

void MobMgr::ClearEngaged(Creature* creature)
{
    const int32_t index = IndexOf(creature);
    if (index < 0 || !attackers[index].engaged)
        return;
    attackers[index].engaged = false;
    if (engagedCount > 0)
        --engagedCount;
}

void MobMgr::SortByAngle(float clock)
{
    const vyk::Vec3 at = target.Get()->Position();
    for (Attacker& entry : attackers) {
        const vyk::Vec3 offset = entry.creature.Get()->Position() - at;
        entry.angle = std::atan2(offset.y, offset.x);
    }
    // Stable, and all but free on the order of the last frame, which attackers seldom change.
    bool moved = m_sorted.Count() != attackers.Count();
    for (int32_t i = 1; i < attackers.Count(); ++i) {
        if (!(attackers[i].angle < attackers[i - 1].angle))
            continue;
        moved = true;
        Attacker moving = std::move(attackers[i]);
        int32_t j = i;
        for (; j > 0 && moving.angle < attackers[j - 1].angle; --j)
            attackers[j] = std::move(attackers[j - 1]);
        attackers[j] = std::move(moving);
    }
    // The angles are fresh even when no entry moved, so the time is noted before the early return;
    // the lookup still fits then, as the places are the same.
    lastSortTime = clock;
    if (!moved)
        return;
    m_sorted.Clear();
    for (int32_t i = 0; i < attackers.Count(); ++i)
        m_sorted.Add(SortedPlace{attackers[i].creature.Get(), i});
    // std::less gives a total order for pointers to unrelated objects, which the built-in
    // comparison does not promise. SortedIndexOf must search by the same order.
    std::sort(m_sorted.begin(), m_sorted.end(),
              [](const SortedPlace& a, const SortedPlace& b) { return std::less<Creature*>()(a.creature, b.creature); });
}

int32_t MobMgr::SortedIndexOf(Creature* creature) const
{
    if (m_sorted.Count() != attackers.Count())
        return -1;
    const auto found =
        std::lower_bound(m_sorted.begin(), m_sorted.end(), creature, [](const SortedPlace& a, Creature* b) {
            return std::less<Creature*>()(a.creature, b);
        });
    if (found == m_sorted.end() || found->creature != creature)
        return -1;
    const int32_t index = found->index;
    // The lookup is trusted only while the entry and its neighbours still hold live creatures.
    const int32_t count = attackers.Count();
    if (attackers[index].creature.Get() != creature || !attackers[NextPlace(index, count)].creature.Get() ||
        !attackers[PreviousPlace(index, count)].creature.Get())
        return -1;
    return index;
}

int32_t MobMgr::GetCircleDirection(Creature* creature)
{
    Creature* center = target.Get();
    if (!creature || !center)
        return kStay;
    const float clock = Clock();
    // At a later clock the stored angles are out of date, so the lookup is skipped and the path
    // through the sort is taken.
    int32_t index = clock > lastSortTime ? -1 : SortedIndexOf(creature);
    if (index < 0) {
        index = IndexOf(creature);
        if (attackers.Count() < 2 || index < 0)
            return kStay;
        if (clock > lastSortTime || m_sorted.Count() != attackers.Count())
            SortByAngle(clock);
        // The sort may have moved the creature to another place.
        index = IndexOf(creature);
    }
    // A lone attacker would be its own neighbour on both sides, with a gap of 0, and would be told
    // to circle.
    if (attackers.Count() < 2)
        return kStay;
    const int32_t count = attackers.Count();
    const float share = 3.1415927f / float(attackerCount);
    const Attacker& self = attackers[index];
    const Attacker& next = attackers[NextPlace(index, count)];
    const Attacker& previous = attackers[PreviousPlace(index, count)];
    // Angles from atan2 jump from pi to -pi, hence the wrap: self at 3.0 and next at -3.0 differ
    // by -6.0, which becomes about 0.28.
    const float gapNext = vyk::WrapTwoPi(next.angle - self.angle);
    const float gapPrevious = vyk::WrapTwoPi(self.angle - previous.angle);
    int32_t result = kStay;
    // The nearer neighbour decides. Four attackers have a share of about 0.785; gaps of 0.5 to the
    // next and 0.3 to the previous first give left, then right. Equal gaps stay with left.
    if (gapNext < share)
        result = kCircleLeft;
    if (gapPrevious < share && gapPrevious < gapNext)
        result = kCircleRight;
    return result;
}
