#pragma once

#include "game/planning/path/RoutePoint.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>

namespace vyk {
class Collideable;
} // namespace vyk

class Polywalker;

// Walks over the static ground from one point toward another with a polywalker and lists the walk in
// points: at most kWalkerSearchSteps straight steps, each aimed afresh at the goal from where the last one
// came closest to it. True when the walk ends within kWalkerSearchReach of to. restricted adds the
// mover-avoidance mask 0x800 to clearanceMask; mover is what the probes ignore (may be null); walker, when
// given and walking, is continued from (a copy of it, with clearanceMask), else the walk starts at from.
bool WalkerSearch(const vyk::Vec3& from, const vyk::Vec3& to, RoutePoints& points, bool restricted,
                  vyk::Collideable* mover, uint32_t clearanceMask, const Polywalker* walker);

// True when one straight walk from from reaches to, within kWalkerSearchReach and without a bend.
bool StraightWalk(const vyk::Vec3& from, const vyk::Vec3& to, uint32_t clearanceMask);

// Cuts a walk of two or more points at its point closest to target, found on the segments that start at a
// plain point (from the end backward, the later one winning ties), and writes that point to closest. The
// cut walk ends with it as a goal point unless it lies on the segment's start. True when the walk went
// past it: it lies more than 0.01 from the walk's last point. A walk with no such segment is left as it is
// and closest becomes its last point.
bool TrimWalkToClosest(RoutePoints& points, const vyk::Vec3& target, vyk::Vec3& closest);

constexpr int32_t kWalkerSearchSteps = 3;
constexpr float kWalkerSearchReach = 3.0f;
// Added to the clearance mask of a restricted walk: the obstacles a mover plans around.
constexpr uint32_t kMoverAvoidMask = 0x800;
