#pragma once

#include "vykSys/math/Vec3.h"

#include <cstdint>

namespace vyk {

// A probe for the ground under a point that a render-side service needs answered: the line from start
// down to end against the collision mask, with the collision's probe options. The renderer never probes:
// the scene runs the probe against its collision, passing by the creature's own collideable, and writes
// the answer into the record before it hands it back.
struct GroundProbe {
    Vec3 start;
    // Moved by the scene to where the line stopped, on a hit.
    Vec3 end;
    uint32_t mask = 0;
    uint32_t options = 0;
    // The answer: whether the line hit, and the surface normal there.
    bool hit = false;
    Vec3 normal;
};

} // namespace vyk
