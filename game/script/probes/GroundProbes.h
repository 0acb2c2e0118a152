#pragma once

#include "vykSys/math/Vec3.h"

#include <cstdint>

namespace vyk {
class Collideable;
} // namespace vyk

// Small questions about the collision world that scripts and the planner share: where the ground is under
// a point, whether a creature fits standing there, and whether a route is free. Distances are in world
// units, z up.

// The mask of the ground that points are put on.
constexpr uint32_t kGroundProbeMask = 0x200000;
// The mask of what blocks the way along a route.
constexpr uint32_t kPathProbeMask = 1024;

// Puts point onto the ground: a probe from 24 above down to 72 below it, and when that misses one from 72
// above down to 24 above (for a point just under a ledge's top). On a hit point.z becomes the ground's and
// the answer is true; otherwise point is unchanged.
bool SnapToGround(vyk::Vec3& point, const vyk::Collideable* ignore);

// True when nothing of mask lies just above the point (from 20 down to 0.1) and a creature's body, a
// sphere of radius 20 at 40 above it, touches nothing of mask.
bool IsStandClear(const vyk::Vec3& point, const vyk::Collideable* ignore, uint32_t mask);

// One point of a route as the path probe sees it: where it is and whether the way on from it is walked
// (kinds 0 and 1) or taken some other way (a jump, a door), which the probe does not test.
struct PathProbePoint {
    vyk::Vec3 position;
    uint8_t kind = 0;
};

// True when every walked segment, swept from its end back to its start 25 units above the ground, meets
// nothing of kPathProbeMask; false for fewer than two points.
bool IsPathClear(const PathProbePoint* points, int32_t count);
