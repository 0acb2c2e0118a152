#pragma once

#include "game/planning/path/RoutePoint.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>

namespace vyk {
class Collideable;
} // namespace vyk

// The passes that straighten a list of route points with walker searches: shortcuts over detours,
// smoothing of random stretches and rounding of sharp corners. A pass whose walk fails or is not shorter
// leaves the points as they were.

enum RefineFlags : uint32_t {
    kRefineRestricted = 0x01,
    kRefineShortcutForward = 0x02,
    kRefineSmooth = 0x04,
    kRefineShortcutBackward = 0x08,
};

// The refinement of a new path: the clean-up, five forward shortcuts from the first point, five backward
// ones from the last, kSmoothTries random smoothings within kSmoothBudgetMicroseconds on the engine clock
// and five rounded corners, as the flags ask; then the clean-up again, for the points the walks added.
void RefinePoints(RoutePoints& points, uint32_t flags, vyk::Collideable* mover, uint32_t clearanceMask);

// A random stretch of 24 to 180 units along the points, from the engine's random generator: s0 < s1 in
// distance along the polyline. False after 100 picks that did not fit.
bool RandomStretch(const RoutePoints& points, float& s0, float& s1);

// The position at distance s along the segments that start at a plain point (others are skipped and not
// counted), and in index the segment's start. Past the end: the last point, and s becomes the summed
// length. False for an empty list.
bool PointAtDistance(const RoutePoints& points, float& s, vyk::Vec3& position, int32_t& index);

// Replaces the points between distances s0 and s1 by a walk when the walk is shorter and the stretch holds
// no named, fixed or kept-corner point. True when it replaced them.
bool SmoothRandomStretch(float s0, float s1, RoutePoints& points, bool restricted, vyk::Collideable* mover,
                         uint32_t clearanceMask);

// The index of the sharpest corner sharper than 30 degrees between legs of 18 units or more, the first of
// equals; -1 for none.
int32_t FindSharpestCorner(const RoutePoints& points);

// Replaces the corner by a walk between the points 17 units along each leg when that walk is shorter than
// the legs it cuts; else marks the corner as kept. True when it replaced it.
bool RoundCorner(int32_t corner, RoutePoints& points, bool restricted, vyk::Collideable* mover,
                 uint32_t clearanceMask);

// While one lives, the random smoothing makes all its tries whatever the time they take: graph generation,
// whose result must not depend on the machine's speed, refines under one.
class UntimedRefinement {
public:
    UntimedRefinement();
    ~UntimedRefinement();
    UntimedRefinement(const UntimedRefinement&) = delete;
    UntimedRefinement& operator=(const UntimedRefinement&) = delete;

    static bool Active();
};

constexpr int32_t kSmoothTries = 20;
constexpr uint32_t kSmoothBudgetMicroseconds = 10000;
