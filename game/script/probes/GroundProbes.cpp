/*
 * Answers three questions about the collision world with line, sphere and swept-sphere probes.
 * Each probe works on offsets from the given point, so callers pass points at ground level and the
 * lifts are added here.
 */
#include "game/script/probes/GroundProbes.h"

#include "vykScene/collision/CollisionManager.h"
#include "vykScene/collision/ProbeResult.h"

namespace {

constexpr float kSnapAbove = 24.0f;
constexpr float kSnapBelow = 72.0f;
constexpr float kSnapHigh = 72.0f;
constexpr float kStandTop = 20.0f;
constexpr float kStandBottom = 0.1f;
constexpr float kBodyRadius = 20.0f;
constexpr float kBodyHeight = 40.0f;
constexpr float kPathLift = 25.0f;

// A line probe from start to end; on a hit, contact holds the hit point.
bool ProbeInto(const vyk::Vec3& start, const vyk::Vec3& end, vyk::Vec3& contact, const vyk::Collideable* ignore,
               uint32_t mask)
{
    // ProbeLine takes the end of the line through contact and writes the hit point over it, so it
    // is set afresh for each probe.
    contact = end;
    vyk::ProbeResult result;
    return vyk::ProbeLine(start, &contact, ignore, &result, mask, vyk::kProbeSolid);
}

} // namespace

bool SnapToGround(vyk::Vec3& point, const vyk::Collideable* ignore)
{
    const float x = point.x;
    const float y = point.y;
    const float z = point.z;
    vyk::Vec3 contact;
    // The second probe runs when the first misses. For z = 100 the first covers 124 down to 28,
    // the second 172 down to 124.
    if (!ProbeInto({x, y, z + kSnapAbove}, {x, y, z - kSnapBelow}, contact, ignore, kGroundProbeMask) &&
        !ProbeInto({x, y, z + kSnapHigh}, {x, y, z + kSnapAbove}, contact, ignore, kGroundProbeMask))
        return false;
    point.z = contact.z;
    return true;
}

bool IsStandClear(const vyk::Vec3& point, const vyk::Collideable* ignore, uint32_t mask)
{
    vyk::Vec3 contact;
    if (ProbeInto({point.x, point.y, point.z + kStandTop}, {point.x, point.y, point.z + kStandBottom}, contact,
                  ignore, mask))
        return false;
    // The sphere spans 20 to 60 above the point and so takes over where the line probe began.
    return !vyk::ProbeSphere({point.x, point.y, point.z + kBodyHeight}, kBodyRadius, ignore, mask);
}

bool IsPathClear(const PathProbePoint* points, int32_t count)
{
    if (!points || count < 2)
        return false;
    const vyk::Vec3 lift{0.0f, 0.0f, kPathLift};
    for (int32_t i = 0; i + 1 < count; ++i) {
        // The kind belongs to the segment that leaves the point, so the last point's kind is not
        // read.
        if (points[i].kind > 1)
            continue;
        vyk::Vec3 end = points[i].position + lift;
        vyk::ProbeResult result;
        if (vyk::ProbeSweptSphere(points[i + 1].position + lift, &end, 0.0f, nullptr, &result, kPathProbeMask,
                                  vyk::kProbeSolid))
            return false;
    }
    return true;
}
