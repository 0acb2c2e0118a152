#pragma once

#include "game/planning/path/RoutePoint.h"

// A path the planner made for a mover: the route it follows and the passes that keep the route clean.
class PlanPath {
public:
    // Removes a point that repeats the previous kept one (closer than kMinSpacing, same tag), then a
    // point that lies on the line between its neighbours (not fixed, same tag as the one before). Every
    // producer of a point list runs it.
    static void Simplify(RoutePoints& points);

    static constexpr float kMinSpacing = 0.01f;
};
