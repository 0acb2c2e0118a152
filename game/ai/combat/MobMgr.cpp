#include "game/ai/combat/MobMgr.h"

#include "vykSys/math/MathUtil.h"

#include <algorithm>
#include <cmath>

namespace {

struct MobRegistry {
    static void* operator new(size_t size) { return vyk::Alloc(size, vyk::AllocKind::Game); }
    static void operator delete(void* block) { vyk::Free(block); }

    vyk::Array<MobMgr*> mobs{vyk::AllocKind::Game};
    float clock = 0.0f;
};

MobRegistry* s_registry = nullptr;

} // namespace

vyk::RefCountPtr<MobMgr> MobMgr::ForTarget(Creature* target)
{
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
    for (int32_t i = attackers.Count() - 1; i >= 0; --i) {
        if (attackers[i].creature.Get())
            continue;
        if (attackers[i].engaged && engagedCount > 0)
            --engagedCount;
        attackers.RemoveAt(i);
        if (attackerCount > 0)
            --attackerCount;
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
    lastSortTime = vyk::NegativeFloatMax;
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
}

bool MobMgr::HasAttacker(Creature* creature)
{
    return IndexOf(creature) >= 0;
}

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

int32_t MobMgr::GetCircleDirection(Creature* creature)
{
    int32_t index = IndexOf(creature);
    Creature* center = target.Get();
    if (attackers.Count() < 2 || index < 0 || !center)
        return kStay;
    const float clock = Clock();
    if (clock > lastSortTime) {
        const vyk::Vec3 at = center->Position();
        for (Attacker& entry : attackers) {
            const vyk::Vec3 offset = entry.creature.Get()->Position() - at;
            entry.angle = std::atan2(offset.y, offset.x);
        }
        std::stable_sort(attackers.begin(), attackers.end(),
                         [](const Attacker& a, const Attacker& b) { return a.angle < b.angle; });
        lastSortTime = clock;
        index = IndexOf(creature);
    }
    const int32_t count = attackers.Count();
    const float share = 3.1415927f / float(attackerCount);
    const Attacker& self = attackers[index];
    const Attacker& next = attackers[(index + 1) % count];
    const Attacker& previous = attackers[(index + count - 1) % count];
    const float gapNext = vyk::WrapTwoPi(next.angle - self.angle);
    const float gapPrevious = vyk::WrapTwoPi(self.angle - previous.angle);
    int32_t result = kStay;
    if (gapNext < share)
        result = kCircleLeft;
    if (gapPrevious < share && gapPrevious < gapNext)
        result = kCircleRight;
    return result;
}
