#pragma once

#include "vykSys/containers/List.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>

class Creature;

namespace vyk {

// A range and four angle limits placed at a viewer: at its position, turned by its heading. Angles are
// radians; the negative-side and downward limits are stored as positive numbers.
struct ViewVolume {
    ViewVolume() = default;
    ViewVolume(float minRange, float maxRange, float yawLimitPositive, float yawLimitNegative, float pitchLimitUp,
               float pitchLimitDown)
        : minRange(minRange), maxRange(maxRange), yawLimitPositive(yawLimitPositive),
          yawLimitNegative(yawLimitNegative), pitchLimitUp(pitchLimitUp), pitchLimitDown(pitchLimitDown)
    {
    }

    // {0, range, yaw, yaw, up, down}, the angles given in degrees.
    static ViewVolume FromSightEntry(const struct SightEntry& entry);

    float minRange = 0.0f;
    float maxRange = 0.0f;
    float yawLimitPositive = 0.0f;
    float yawLimitNegative = 0.0f;
    float pitchLimitUp = 0.0f;
    float pitchLimitDown = 0.0f;
};
static_assert(sizeof(ViewVolume) == 24);

using ViewVolumeList = List<ViewVolume>;

// One view of a creature's tune data: range, yaw limit (both sides) and the pitch limits, in degrees.
struct SightEntry {
    float range;
    float yaw;
    float pitchUp;
    float pitchDown;
};

// The sensing block of a creature's tune data, as its first fifteen floats lie.
struct SenseSettings {
    // The normal view.
    SightEntry normal;
    // Added while the target's level is below 0.75.
    SightEntry lowLevel;
    // Used alone while the target's level is above 0.75.
    SightEntry highLevel;
    float hearingRange;
    float hearingFactor;
    float proximityRange;
};
static_assert(sizeof(SenseSettings) == 60);

// Whether the target point lies in the volume placed at the eye with the heading (radians). The pitch is
// measured against the full distance, so it never exceeds pi/4. False while characters are blind.
bool IsInViewVolume(const Vec3& eye, float heading, const Vec3& target, const ViewVolume& volume);
// Whether the first volume of the list contains it; false for an empty list.
bool IsInAnyViewVolume(const Vec3& eye, float heading, const Vec3& target, const ViewVolumeList& volumes);

// Appends the volumes of a sight test at the level: above 0.75 the high-level entry alone; otherwise the
// normal entry widened by the mode (1: at least a forward hemisphere, 2: a whole sphere 5 % farther), and
// below 0.75 the low-level entry besides. The creature is not read.
void BuildSightVolumes(ViewVolumeList* volumes, const Creature* creature, const SenseSettings& settings,
                       int32_t mode, float level);

} // namespace vyk
