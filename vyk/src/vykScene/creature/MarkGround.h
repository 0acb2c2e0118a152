#pragma once

#include "vykSys/math/Vec3.h"

namespace vyk {

class Collideable;

// The ground under a terrain mark's position, for TerrainMarkManager::AddMark: where the collision's ground
// surface lies within depth below the position, passing ignore by, and the surface normal there. A creature
// drawn neither in this frame nor in the previous one is no ground: the probe looks through it. False when
// no surface was found.
bool FindMarkGround(const Vec3& position, float depth, const Collideable* ignore, Vec3* ground, Vec3* normal);

} // namespace vyk
