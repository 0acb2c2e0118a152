/*
 * Keeps one program-wide list of sensable creatures and lets each sensor poll it on its own timer.
 * Update counts down to Sense, which sets the last tracked list aside, builds a new one by kind
 * and range, and compares the two to fill the change sets. Creatures are held weakly throughout,
 * so a reader must expect null from an entry. A new range or mark takes effect with the next pass.
 * The drawing function at the end works from the settings alone and needs no sensor.
 */
#include "game/ai/sense/CreatureSensor.h"

#include "game/messages/AITimingCounters.h"
#include "vykRender/device/RenderDevice.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/query/CreatureQueries.h"
#include "vykSys/time/Timer.h"

#include <cmath>
#include <utility>

namespace {

// The list is built on first use, so a registration made while other static objects are being set
// up still finds it ready.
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
    // Removing first makes a second registration replace the old kind, and it also sweeps out
    // entries whose creature is gone.
    Unregister(creature);
    Entry entry;
    entry.creature.Set(creature);
    entry.kind = kind;
    Registered().Add(entry);
}

void SensedCreatures::Unregister(Creature* creature)
{
    vyk::Array<Entry>& entries = Registered();
    // Walked from the end, so that removing an entry does not shift those still to be visited. A
    // null argument removes just the entries of deleted creatures.
    for (int32_t i = entries.Count() - 1; i >= 0; --i)
        if (!entries[i].creature.Get() || entries[i].creature.Get() == creature)
            entries.RemoveAt(i);
}

int32_t SensedCreatures::KindOf(const Creature* creature)
{
    // The null test matters because the entry of a deleted creature also reads as null and would
    // otherwise match.
    for (const Entry& entry : Registered())
        if (creature && entry.creature.Get() == creature)
            return entry.kind;
    return 16;
}

const vyk::Array<SensedCreatures::Entry>& SensedCreatures::Entries()
{
    return Registered();
}

// The countdown starts at zero, so the first Update makes a pass whatever the period is.
CreatureSensor::CreatureSensor(Creature* owner, const vyk::SenseSettings& settings, float range, uint32_t typeMask,
                               int32_t modes, float period)
    : m_owner(owner), m_settings(settings), m_range(range), m_typeMask(typeMask), m_modes(modes), m_period(period)
{
}

void CreatureSensor::Update(float dt)
{
    m_countdown -= dt;
    if (m_countdown > 0.0f)
        return;
    // The overshoot is dropped. With a period of 0.5 and steps of 0.2 a pass comes after 0.6
    // seconds, and one long step makes a single pass.
    m_countdown = m_period;
    Sense();
}

void CreatureSensor::ResetEvents()
{
    // The tracked list and the sets keep their old contents until that next update.
    m_reportAnew = true;
    m_countdown = 0.0f;
}

// The result points into the tracked list, so it must not be kept beyond the next pass.
const CreatureSensor::Sensed* CreatureSensor::Find(const vyk::String& name) const
{
    for (const Sensed& sensed : m_inRange)
        if (const Creature* creature = sensed.creature.Get(); creature && creature->Name() == name)
            return &sensed;
    return nullptr;
}

const CreatureSensor::Sensed* CreatureSensor::Find(const Creature* creature) const
{
    for (const Sensed& sensed : m_inRange)
        if (creature && sensed.creature.Get() == creature)
            return &sensed;
    return nullptr;
}

void CreatureSensor::AddMark(float distance)
{
    // With marks 5, 10 and 20, adding 15 inserts it at index 2, while adding 10 stops at index 1
    // and changes nothing.
    int32_t at = 0;
    while (at < m_marks.Count() && m_marks[at] < distance)
        ++at;
    if (at < m_marks.Count() && m_marks[at] == distance)
        return;
    m_marks.Insert(at, distance);
}

int32_t CreatureSensor::BandOf(float distance) const
{
    // With marks 5, 10 and 20, a distance of 4 is band 0, exactly 10 is band 2 and 25 is band 3.
    int32_t band = 0;
    for (float mark : m_marks)
        band += mark <= distance ? 1 : 0;
    return band;
}

void CreatureSensor::Sense()
{
    const uint64_t passStamp = ReadCycleCounter64();
    // Stays empty after ResetEvents, which makes each creature below look newly found.
    vyk::Array<Sensed> previous(vyk::AllocKind::Game);
    // The last pass's list becomes the one to compare with; the new pass fills an empty list.
    if (!m_reportAnew)
        previous.Swap(m_inRange);
    m_reportAnew = false;
    m_inRange.Clear();
    m_intoSight.Clear();
    m_outOfSight.Clear();
    m_changed.Clear();
    // Tested after the clearing, so a sensor whose owner was deleted shows empty lists rather than
    // old ones.
    Creature* owner = m_owner.Get();
    if (!owner)
        return;

    const uint64_t listStamp = ReadCycleCounter64();
    const float rangeSquared = m_range * m_range;
    for (const SensedCreatures::Entry& entry : SensedCreatures::Entries()) {
        Creature* creature = entry.creature.Get();
        // The bounds come before the shift because shifting a 32-bit value by 32 or more is
        // undefined. Kind 3, for example, needs the bit of value 8.
        const bool inMask = entry.kind >= 0 && entry.kind < 32 && (m_typeMask & (1u << uint32_t(entry.kind))) != 0;
        if (!creature || creature == owner || !inMask)
            continue;
        const vyk::Vec3 d = creature->Position() - owner->Position();
        const float distanceSquared = d.x * d.x + d.y * d.y + d.z * d.z;
        // Comparing squares spares the root for creatures out of range; one exactly at the range
        // is kept.
        if (distanceSquared > rangeSquared)
            continue;
        Sensed sensed;
        sensed.creature.Set(creature);
        sensed.kind = entry.kind;
        sensed.distance = std::sqrt(distanceSquared);
        vyk::CreatureStateAnswer answer;
        vyk::AskCreatureState(creature, &answer);
        sensed.state = answer.state;
        m_inRange.Add(sensed);
    }
    AITimingFrame::Add(AITimingCounter::GetList, uint32_t(ElapsedMicroseconds64(listStamp)));
    AITimingFrame::Add(AITimingCounter::ListUpdates, uint32_t(ElapsedMicroseconds64(listStamp)));

    const uint64_t sightStamp = ReadCycleCounter64();
    for (Sensed& sensed : m_inRange) {
        Creature* creature = sensed.creature.Get();
        // The mode bit is tested first, so a sensor without sight skips the visibility query and
        // fills neither sight set.
        sensed.inSight = (m_modes & kSight) != 0 && vyk::CreatureCanSeeCreature(owner, creature, m_settings, 0);
        sensed.band = (m_modes & kBands) != 0 ? BandOf(sensed.distance) : 0;
        const Sensed* before = nullptr;
        for (const Sensed& old : previous)
            if (old.creature.Get() == creature)
                before = &old;
        if (sensed.inSight && (!before || !before->inSight))
            m_intoSight.Add(sensed);
        else if (!sensed.inSight && before && before->inSight)
            m_outOfSight.Add(sensed);
        // With marks 5 and 10, moving from 9 to 11 goes from band 1 to 2 and is reported, while
        // moving from 6 to 9 is not unless the state differs.
        if (!before || before->band != sensed.band || before->state != sensed.state)
            m_changed.Add(sensed);
    }
    // A creature that went out of range while seen has left sight too, at the distance last kept for it.
    for (const Sensed& old : previous)
        if (old.inSight && old.creature.Get() && !Find(old.creature.Get()))
            m_outOfSight.Add(old);
    AITimingFrame::Add(AITimingCounter::EnemyUpdates, uint32_t(ElapsedMicroseconds64(sightStamp)));
    AITimingFrame::Add(AITimingCounter::EnemyCount, uint32_t(m_inRange.Count()));
    // Measured from the start of the pass, so it includes building the list.
    AITimingFrame::Add(AITimingCounter::SightChecks, uint32_t(ElapsedMicroseconds64(passStamp)));
}

void CreatureSensor::CollectInRadius(vyk::Array<Creature*>& list, uint32_t kindMask, const vyk::Vec3& centre,
                                     float radius, int32_t includeKind) const
{
    // The candidates come from the last pass, but their distance is measured from where they stand
    // now. The list is not cleared first.
    for (const Sensed& sensed : m_inRange) {
        Creature* creature = sensed.creature.Get();
        if (!creature)
            continue;
        const bool inMask = sensed.kind >= 0 && sensed.kind < 32 && (kindMask & (1u << uint32_t(sensed.kind))) != 0;
        // includeKind can admit a kind that the mask has no bit for, such as 40.
        if (!inMask && sensed.kind != includeKind)
            continue;
        if ((creature->Position() - centre).Length() <= radius)
            list.Add(creature);
    }
}

void DrawSenseView(vyk::RenderDevice& device, const Creature& creature, const vyk::SenseSettings& settings)
{
    constexpr int32_t kArcSteps = 16;
    constexpr float kDegrees = 3.14159265f / 180.0f;
    const vyk::Vec4 color{1.0f, 1.0f, 0.0f, 1.0f};
    const vyk::Vec3 centre = creature.Position();
    const float heading = creature.Rotation().z;
    // The points lie level with the creature's position, with angles counted from its heading.
    const auto at = [&](float radius, float angle) {
        return centre + vyk::Vec3{radius * std::cos(heading + angle), radius * std::sin(heading + angle), 0.0f};
    };
    const float nearRadius = settings.lowLevel.range;
    const float nearYaw = settings.lowLevel.yaw * kDegrees;
    const float farRadius = settings.normal.range;
    const float farYaw = settings.normal.yaw * kDegrees;
    // From the centre out along one edge of the near arc, round it, back; then the far arc.
    vyk::Vec3 points[kArcSteps + 3];
    for (const auto& [radius, yaw] : {std::pair{nearRadius, nearYaw}, std::pair{farRadius, farYaw}}) {
        points[0] = centre;
        // Seventeen points run from one edge to the other: for a yaw of 60 degrees, i = 0 gives
        // -60, 8 gives 0 and 16 gives +60. The centre at both ends closes the outline.
        for (int32_t i = 0; i <= kArcSteps; ++i)
            points[i + 1] = at(radius, -yaw + 2.0f * yaw * float(i) / float(kArcSteps));
        points[kArcSteps + 2] = centre;
        device.DrawLineStrip(points, kArcSteps + 3, color);
    }
}
