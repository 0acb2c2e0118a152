#pragma once

#include "vykSys/containers/Array.h"

#include <cstdint>

class RegionMotion;

namespace vyk {
class PackageSource;
} // namespace vyk

// The waypoint lists written as initial values of "waypoints" members in a package's scripts: each is
// moved by the motion, and each script changed is to be compiled again.
void TransformScriptWaypoints(vyk::PackageSource& source, const RegionMotion& motion);
// A written waypoint list: an int32 count, then that many points of three floats, moved in place. Points
// the bytes do not hold whole are left alone.
void TransformWaypointList(vyk::Array<uint8_t>& list, const RegionMotion& motion);
