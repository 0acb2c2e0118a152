#include "game/ai/sense/CreatureSensor.h"

#include "vykScene/creature/Creature.h"
#include "vykScene/creature/LineOfSight.h"
#include "vykScene/query/CreatureQueries.h"

namespace {

vyk::Array<SensedCreatures::Entry>& Registered()
{
    static vyk::Array<SensedCreatures::Entry> entries(vyk::AllocKind::Game);
    return entries;
}

} // namespace

void SensedCreatures::Register(Creature* creature, int32_t kind)
{
    if (!creature)
        return;
    Unregister(creature);
    Entry entry;
    entry.creature.Set(creature);
    entry.kind = kind;
    Registered().Add(entry);
}

void SensedCreatures::Unregister(Creature* creature)
{
    vyk::Array<Entry>& entries = Registered();
    for (int32_t i = entries.Count() - 1; i >= 0; --i)
        if (!entries[i].creature.Get() || entries[i].creature.Get() == creature)
            entries.RemoveAt(i);
}

int32_t SensedCreatures::KindOf(const Creature* creature)
{
    for (const Entry& entry : Registered())
        if (creature && entry.creature.Get() == creature)
            return entry.kind;
    return 16;
}

const vyk::Array<SensedCreatures::Entry>& SensedCreatures::Entries()
{
    return Registered();
}

CreatureSensor::CreatureSensor(Creature* owner, const float senseBlock[4], float range, int32_t checks, float period)
    : m_owner(owner), m_range(range), m_checks(checks), m_period(period)
{
    for (int32_t i = 0; i < 4; ++i)
        m_senseBlock[i] = senseBlock[i];
}

void CreatureSensor::Update(float dt)
{
    m_countdown -= dt;
    if (m_countdown > 0.0f)
        return;
    m_countdown = m_period;
    Sense();
}

void CreatureSensor::Sense()
{
    m_inRange.Clear();
    Creature* owner = m_owner.Get();
    if (!owner)
        return;
    const float rangeSquared = m_range * m_range;
    for (const SensedCreatures::Entry& entry : SensedCreatures::Entries()) {
        Creature* creature = entry.creature.Get();
        if (!creature || creature == owner)
            continue;
        const vyk::Vec3& a = owner->Position();
        const vyk::Vec3& b = creature->Position();
        const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
        if (dx * dx + dy * dy + dz * dz > rangeSquared)
            continue;
        Sensed sensed;
        sensed.creature.Set(creature);
        sensed.inSight = vyk::HasLineOfSight(owner, creature);
        vyk::CreatureStateAnswer answer;
        vyk::AskCreatureState(creature, &answer);
        sensed.state = answer.state;
        sensed.kind = entry.kind;
        m_inRange.Add(sensed);
    }
}

void CreatureSensor::CollectInRadius(vyk::Array<Creature*>& list, uint32_t kindMask, const vyk::Vec3& centre,
                                     float radius, int32_t includeKind) const
{
    for (const Sensed& sensed : m_inRange) {
        Creature* creature = sensed.creature.Get();
        if (!creature)
            continue;
        const bool inMask = sensed.kind >= 0 && sensed.kind < 32 && (kindMask & (1u << uint32_t(sensed.kind))) != 0;
        if (!inMask && sensed.kind != includeKind)
            continue;
        if ((creature->Position() - centre).Length() <= radius)
            list.Add(creature);
    }
}
