#pragma once

#include "game/messages/Trajectory.h"
#include "vykSys/math/Vec3.h"

class Creature;

// A throw from the start at the launch velocity, swept with a sphere of the radius: null when it starts
// inside something, flies 8 seconds without touching anything, ends on a steep surface or on a platform or
// pressure plate. A throw into a wall drops straight down from where it touched.
Trajectory* CheckThrowTrajectory(const vyk::Vec3& start, const vyk::Vec3& velocity, float radius);
// A straight drop from the start, the creature's own collision ignored; refused as a throw is.
Trajectory* CheckDropTrajectory(const vyk::Vec3& start, float radius, Creature* creature);
// A straight timed move; it takes as long as a fall of its height, but at least 0.1 s.
Trajectory* MakeLinearTrajectory(const vyk::Vec3& from, const vyk::Vec3& to);
