#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/math/Vec3.h"

#include <cfloat>

namespace vyk {

class Space;

// The shortest route between two points of a space that passes from cell to cell only through open
// portals, as sound travels: the start point, one crossing point per portal passed, the goal point. Two
// points outside every cell are joined by the straight line. Belongs to the caller.
class CellRoute {
public:
    // Searches with the nodes on the engine's stack allocator, released together before it returns. True
    // when a route no longer than maximumLength was found; otherwise the length stays FLT_MAX and there
    // are no points.
    bool Find(const Space* space, const Vec3& from, const Vec3& to, float maximumLength);

    float length = FLT_MAX;
    Array<Vec3> points{AllocKind::VykScene};
};

// The best-first search over the portals of the space's cells, estimating with the straight distance to
// the goal: writes the length and the points of the route found. Its nodes come from the engine's stack
// allocator, which the caller marks and releases.
bool CellRouteSearch(float& length, Array<Vec3>& points, const Space* space, const Vec3& from, const Vec3& to,
                     float maximumLength);

} // namespace vyk
