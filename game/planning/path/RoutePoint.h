#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/text/Symbol.h"

#include <cstdint>

// One point of a route: where it lies, what it is and the name a named point carries. Every route the
// planner makes, from the graph, a walk or a refinement, is an ordered list of them.
struct RoutePoint {
    enum Kind : uint8_t {
        kPlain = 0,
        // The point after which a walker stepped up or down a ledge; also a flee route's own first point.
        kStep = 1,
        // The first point of a named link; it carries the link's name.
        kNamed = 2,
        kGoal = 3,
        kStart = 4,
    };
    enum Flag : uint8_t {
        // Never removed by the clean-up passes.
        kFixed = 0x01,
        // A corner that could not be rounded; never tried again.
        kCornerKept = 0x02,
        // The step-wise refinement's marks.
        kRefineMarkA = 0x04,
        kRefineMarkB = 0x08,
    };

    vyk::Vec3 position;
    uint8_t kind = kPlain;
    uint8_t pointFlags = 0;
    // The empty symbol unless the point is named.
    vyk::Symbol name;

    // Kinds equal and name texts equal byte for byte; the flags are not compared.
    static bool SameTag(const RoutePoint& a, const RoutePoint& b);
};

using RoutePoints = vyk::Array<RoutePoint>;

// The sum of the distances between consecutive points.
float PolylineLength(const RoutePoints& points);
