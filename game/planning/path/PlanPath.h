#pragma once

#include "game/planning/path/RoutePoint.h"

#include <cstdint>

namespace vyk {
class Collideable;
} // namespace vyk

// A path the planner made for a mover: the route it follows and the passes that keep the route clean.
class PlanPath {
public:
    // Removes a point that repeats the previous kept one (closer than kMinSpacing, same tag), then a
    // point that lies on the line between its neighbours (not fixed, same tag as the one before). Every
    // producer of a point list runs it.
    static void Simplify(RoutePoints& points);

    // Replaces a detour that ends at the point at position, found scanning back over plain and step points
    // to a point where the way along the points is more than 5% longer than the straight line, by a walker
    // search when that is shorter. A fixed point ends the scan and stays fixed. True when it replaced one.
    static bool Shortcut(RoutePoints& points, int32_t position, bool restricted, vyk::Collideable* mover,
                         uint32_t clearanceMask);
    // The same from the point at position toward the end: the detour ends at the first point past which
    // the way is 5% longer than the straight line, at the first fixed point, or at the first point after
    // one that is neither plain nor a step.
    static bool ShortcutForward(RoutePoints& points, int32_t position, bool restricted, vyk::Collideable* mover,
                                uint32_t clearanceMask);

    static constexpr float kMinSpacing = 0.01f;
};
