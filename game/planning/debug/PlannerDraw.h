#pragma once

#include "game/planning/path/PlanPath.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/List.h"
#include "vykSys/containers/Map.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/math/Vec4.h"

class Creature;

// The planner's debug shapes on the render device's debug lines; nothing without a device.
namespace PlannerDraw {

// What the graph and the markers are raised by, so that they stand clear of the floor they lie on.
inline constexpr vyk::Vec3 kRaise{0.0f, 0.0f, 3.0f};
// Half the extents of the box around each camera in which the graph is drawn.
inline constexpr vyk::Vec3 kGraphRange{1500.0f, 1500.0f, 1000.0f};
// The link colours by bin: plain, step, named, open named or cleared, blocked, blocking-prone.
inline constexpr vyk::Vec4 kBinColors[6] = {{0, 1, 0, 1},     {1, 1, 0, 1},       {1, 0, 0, 1},
                                            {0, 0, 1, 1},     {0.3f, 0.4f, 0.3f, 1}, {0, 0.8f, 0.6f, 1}};

// The twelve edges of the box centre +/- (hx, hy, hz), as one line strip.
void Box(const vyk::Vec3& centre, const vyk::Vec4& color, float hx, float hy, float hz);
// A square pyramid marker: its base, 10 x size a side, 3 above position, its apex 10 x size above that.
void Pyramid(const vyk::Vec3& position, const vyk::Vec4& color, float size);
// A small pyramid at every point and a line between each two, raised; nothing for fewer than two points.
void Polyline(const vyk::Array<vyk::Vec3>& points, const vyk::Vec4& color);

} // namespace PlannerDraw

// The per-view drawing the camera view runs after the world: for each loaded region with planning data,
// the waypoint check with "draw all waypoints" and the graph with "draw plan node graph".
void PlannerDebugDrawView();
// Makes the camera views run PlannerDebugDrawView.
void InstallPlannerDebugDraw();

// One path between two waypoints of a creature, from the first of them.
struct WaypointPathEntry {
    vyk::Vec3 from;
    PlanPath path;
};
using WaypointPaths = vyk::Map<Creature*, vyk::List<WaypointPathEntry>>;

// Plans, the first time it runs, the paths between each creature's waypoints (a closed loop), planned
// routes where the creature asks for them and straight lines elsewhere; then draws what it planned, every
// time. Creatures made after the first run are never checked.
void WaypointPathCheck();
// The planned paths by creature.
const WaypointPaths& WaypointPathResults();
// Forgets the check's creatures and paths, so that the next check plans afresh; for a program (or test)
// that starts its world anew.
void ForgetWaypointPaths();
