/*
 * Answers whether one creature sees another by probing a line through the collision world, and
 * reuses each answer for a short while so that repeated questions cost only map lookups.
 * HasLineOfSight goes through Query, which calls ProbeLineOfSight for a new or aged pair and keeps
 * the positions, stop and time in the pair's entry; the debug view draws from the same entries.
 * Creatures are keyed by address, so ForgetCreatureLineOfSight has to run before an address can
 * serve another creature.
 */
#include "vykScene/creature/LineOfSight.h"

#include "vykRender/device/RenderDevice.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/collision/ProbeResult.h"
#include "vykScene/creature/Creature.h"
#include "vykSys/debug/CommonDebugFlags.h"
#include "vykSys/math/Vec4.h"

#include <cfloat>

namespace vyk {

namespace {

// The eye looks from this high above the viewer's position, at this high above the target's.
constexpr float kEyeHeight = 60.0f;
constexpr float kTargetHeight = 50.0f;
// Collision category of what blocks sight, and the probe's options.
constexpr uint32_t kSightMask = 8;
constexpr uint32_t kSightProbeOptions = 2;

Vec3 LiftedBy(const Vec3& point, float height)
{
    return {point.x, point.y, point.z + height};
}

} // namespace

LosDatabase& LosDatabase::Global()
{
    static LosDatabase database;
    return database;
}

bool LosDatabase::Query(Creature* viewer, Creature* target)
{
    Targets& targets = m_viewers[viewer];
    // The time of -FLT_MAX makes a new pair pass the age test below, so it is probed within this
    // same call.
    auto [found, added] = targets.Insert(target, LosEntry{false, -FLT_MAX, {}, {}, {}});
    LosEntry& entry = found->second;
    const float now = Now();
    // Strictly older: with a result from 10.0, a query at 10.25 compares 10.0 > 10.0 and reuses
    // it, while one at 10.5 compares 10.25 > 10.0 and probes.
    if (now - kRetestAge > entry.testTime) {
        entry.eye = viewer ? viewer->Position() : Vec3();
        entry.target = target ? target->Position() : Vec3();
        // With either creature null this answers false and leaves stop as it was; that answer is
        // cached like any other.
        entry.visible = ProbeLineOfSight(viewer, target, entry.eye, entry.target, &entry.stop);
        entry.testTime = now;
    }
    return entry.visible;
}

void LosDatabase::Forget(const Creature* creature)
{
    m_viewers.Erase(creature);
    // The creature can still be a target in the other viewers' maps. A map emptied here stays and
    // adds 0 to Count.
    for (auto& viewer : m_viewers)
        viewer.second.Erase(creature);
}

uint32_t LosDatabase::Count() const
{
    uint32_t count = 0;
    for (const auto& viewer : m_viewers)
        count += uint32_t(viewer.second.Count());
    return count;
}

const LosEntry* LosDatabase::Find(const Creature* viewer, const Creature* target) const
{
    auto targets = m_viewers.Find(viewer);
    if (targets == m_viewers.end())
        return nullptr;
    auto entry = targets->second.Find(target);
    return entry == targets->second.end() ? nullptr : &entry->second;
}

void LosDatabase::DrawDebug(RenderDevice* device) const
{
    if (!device || !DebugFlags::IsSet(kDebugCommon, CommonDebugFlag::DrawLinesOfSight))
        return;
    const float now = Now();
    const Vec4 green{0, 1, 0, 1};
    const Vec4 yellow{1, 1, 0, 1};
    const Vec4 red{1, 0, 0, 1};
    for (const auto& viewer : m_viewers) {
        for (const auto& target : viewer.second) {
            const LosEntry& entry = target.second;
            if (!(now - kDebugAge < entry.testTime))
                continue;
            // The entry holds bare positions, so they are lifted here as the probe lifts them;
            // stop was stored already lifted.
            const Vec3 from = LiftedBy(entry.eye, kEyeHeight);
            const Vec3 to = LiftedBy(entry.target, kTargetHeight);
            if (entry.visible) {
                device->DrawLine(from, to, green);
            } else {
                device->DrawLine(from, entry.stop, yellow);
                device->DrawLine(entry.stop, to, red);
            }
        }
    }
    device->PrintLine("num entries in LOS database = %u\n", Count());
}

bool HasLineOfSight(Creature* viewer, Creature* target)
{
    return LosDatabase::Global().Query(viewer, target);
}

bool ProbeLineOfSight(Creature* viewer, Creature* target, const Vec3& eye, const Vec3& targetPoint, Vec3* stop)
{
    if (!viewer || !target)
        return false;
    const Vec3 start = LiftedBy(eye, kEyeHeight);
    *stop = LiftedBy(targetPoint, kTargetHeight);
    ProbeResult result;
    result.Clear();
    if (!ProbeLine(start, stop, viewer, &result, kSightMask, kSightProbeOptions))
        return true;
    // The target is not null here, so a hit that yields no creature counts as blocked.
    return Creature::AsCreature(result.collideable) == target;
}

void ForgetCreatureLineOfSight(const Creature* creature)
{
    LosDatabase::Global().Forget(creature);
}

void DrawLineOfSightDebug(RenderDevice* device)
{
    LosDatabase::Global().DrawDebug(device);
}

} // namespace vyk
