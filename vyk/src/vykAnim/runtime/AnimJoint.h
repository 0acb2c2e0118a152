#pragma once

#include "vykSys/math/Vec3.h"

#include <cstdint>

namespace vyk {

// A joint of the skeleton an animation poses, as the pose queries read it: its parent (null for the
// root), its key (joint index << 16 | joint id; the id names the joint's channels in reels) and its bind
// translation relative to its parent.
struct AnimJoint {
    const AnimJoint* parent = nullptr;
    uint32_t key = 0;
    Vec3 pivot;
};

} // namespace vyk
