#pragma once

#include <cstdint>

// The planner's debug-flag group, "Planner Flags": switches of the graph's drawing, the plan helpers, the
// waypoint drawing and the planning file.
constexpr uint32_t kDebugPlanner = 6;

namespace PlannerDebugFlag {
enum : uint32_t {
    DrawPlanNodeGraph, DrawPlanHelpers, DrawAllWaypoints, DrawPlanningDebugStuff, ForcePlanDatabaseBuild,
    DynamicGraphColors,
    Count
};
}

class PlannerFlags {
public:
    // Registers the group, each flag starting from its option, and installs the camera views' drawing of
    // the planner; the game's hook calls it at start-up.
    static void Register();
};

// Whether the planner's flag is on; false while the group is not registered.
bool PlannerFlag(uint32_t bit);
