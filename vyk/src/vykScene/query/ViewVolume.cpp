/*
 * Tests points against a viewer's range and angle limits and builds the volumes a sight test
 * tries. Tune entries in degrees become volumes in radians, BuildSightVolumes appends them to the
 * caller's list, and the list test accepts a point as soon as one volume holds it.
 */
#include "vykScene/query/ViewVolume.h"

#include "vykSys/debug/CommonDebugFlags.h"
#include "vykSys/math/MathUtil.h"

#include <algorithm>
#include <cmath>

namespace vyk {

namespace {

constexpr float kSightDegreesToRadians = 0.017453292f;

} // namespace

ViewVolume ViewVolume::FromSightEntry(const SightEntry& entry)
{
    return {0.0f,
            entry.range,
            entry.yaw * kSightDegreesToRadians,
            entry.yaw * kSightDegreesToRadians,
            entry.pitchUp * kSightDegreesToRadians,
            entry.pitchDown * kSightDegreesToRadians};
}

bool IsInViewVolume(const Vec3& eye, float heading, const Vec3& target, const ViewVolume& volume)
{
    if (DebugFlags::IsSet(kDebugCommon, CommonDebugFlag::CharactersAreBlind))
        return false;
    const Vec3 d = target - eye;
    // The raw difference can exceed half a turn: a bearing of -3 with a heading of 3 gives -6,
    // which wraps to about 0.28.
    float yaw = std::atan2(d.y, d.x) - heading;
    WrapAnglePi(&yaw);
    const float dist = d.Length();
    float pitch = std::atan2(d.z, dist);
    WrapAnglePi(&pitch);
    return dist >= volume.minRange && dist <= volume.maxRange && yaw <= volume.yawLimitPositive &&
           yaw >= -volume.yawLimitNegative && pitch >= -volume.pitchLimitDown && pitch <= volume.pitchLimitUp;
}

bool IsInAnyViewVolume(const Vec3& eye, float heading, const Vec3& target, const ViewVolumeList& volumes)
{
    for (const ViewVolume& volume : volumes) {
        if (IsInViewVolume(eye, heading, target, volume))
            return true;
    }
    return false;
}

void BuildSightVolumes(ViewVolumeList* volumes, const Creature*, const SenseSettings& settings, int32_t mode,
                       float level)
{
    if (level > 0.75f) {
        volumes->PushBack(ViewVolume::FromSightEntry(settings.highLevel));
        return;
    }
    ViewVolume v = ViewVolume::FromSightEntry(settings.normal);
    if (mode == 1) {
        const float half = kHalfPi;
        // The angle limits only grow here, so an entry already wider than a quarter turn keeps its
        // own.
        v = {std::min(v.minRange, 0.0f),
             v.maxRange,
             std::max(v.yawLimitPositive, half),
             std::max(v.yawLimitNegative, half),
             std::max(v.pitchLimitUp, half),
             std::max(v.pitchLimitDown, half)};
    } else if (mode == 2) {
        // Only the entry's range survives, so 20 becomes 21.
        v = {0.0f, 1.05f * v.maxRange, kPi, kPi, kHalfPi, kHalfPi};
    }
    volumes->PushBack(v);
    // A level of exactly 0.75 passes neither comparison and gets the normal volume alone.
    if (level < 0.75f)
        volumes->PushBack(ViewVolume::FromSightEntry(settings.lowLevel));
}

} // namespace vyk
