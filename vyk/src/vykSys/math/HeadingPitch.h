#pragma once

#include "vykSys/math/Quat.h"
#include "vykSys/math/Vec3.h"

#include <algorithm>
#include <cmath>

namespace vyk {

// How a direction points: its heading about z from the x axis and its pitch about y from the xy plane
// (negative upward), in radians; Vec3::BuildHeadingPitchMatrix turns the x axis onto the direction by
// the pitch, then the heading.
inline void GetHeadingPitch(const Vec3& direction, float* heading, float* pitch)
{
    Vec3 flat{direction.x, direction.y, 0.0f};
    flat.Normalize();
    *heading = std::acos(std::clamp(flat.x, -1.0f, 1.0f));
    if (flat.y < 0.0f)
        *heading = -*heading;

    Vec3 level = direction;
    level.RotateZ(-*heading);
    level.Normalize();
    *pitch = std::acos(std::clamp(level.x, -1.0f, 1.0f));
    if (level.z > 0.0f)
        *pitch = -*pitch;
}

// The orientation of Vec3::BuildHeadingPitchMatrix's matrix, made without the matrix; it differs only
// where the matrix leaves out a turn below 0.0001 radians.
inline Quat HeadingPitchQuat(const Vec3& direction)
{
    float heading, pitch;
    GetHeadingPitch(direction, &heading, &pitch);
    const Quat turn{0.0f, 0.0f, std::sin(0.5f * heading), std::cos(0.5f * heading)};
    const Quat tilt{0.0f, std::sin(0.5f * pitch), 0.0f, std::cos(0.5f * pitch)};
    Quat q;
    q.Product(turn, tilt);
    return q;
}

}  // namespace vyk
