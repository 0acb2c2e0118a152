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

// The cosine and sine of half an angle in (-pi, pi] from the angle's cosine c and sine s, taken from
// whichever half-angle formula stays exact there.
inline void GetHalfAngle(float c, float s, float* halfCos, float* halfSin)
{
    if (c >= 0.0f) {
        *halfCos = std::sqrt(0.5f * (1.0f + c));
        *halfSin = s / (2.0f * *halfCos);
        return;
    }
    *halfSin = std::sqrt(0.5f * (1.0f - c));
    if (s < 0.0f)
        *halfSin = -*halfSin;
    *halfCos = s / (2.0f * *halfSin);
}

// The orientation of Vec3::BuildHeadingPitchMatrix's matrix, made without the matrix and without the
// angles: the heading's cosine and sine are the direction's across the xy plane, the pitch's those of
// its rise over its length. It differs only where the matrix leaves out a turn below 0.0001 radians.
inline Quat HeadingPitchQuat(const Vec3& direction)
{
    // A direction with nothing across the plane (straight up or down, or none) has a heading of a
    // quarter turn, and no length a pitch of a quarter turn down, as the angles give them.
    const float acrossSquared = direction.LengthSquaredXY();
    const float across = acrossSquared > 0.0f ? std::sqrt(acrossSquared) : 0.0f;
    const float headingCos = across > 0.0f ? direction.x / across : 0.0f;
    const float headingSin = across > 0.0f ? direction.y / across : 1.0f;
    const float squared = acrossSquared + direction.z * direction.z;
    const float length = squared > 0.0f ? std::sqrt(squared) : 0.0f;
    const float pitchCos = length > 0.0f ? across / length : 0.0f;
    const float pitchSin = length > 0.0f ? -direction.z / length : 1.0f;
    float hc, hs, pc, ps;
    GetHalfAngle(headingCos, headingSin, &hc, &hs);
    GetHalfAngle(pitchCos, pitchSin, &pc, &ps);
    const Quat turn{0.0f, 0.0f, hs, hc};
    const Quat tilt{0.0f, ps, 0.0f, pc};
    Quat q;
    q.Product(turn, tilt);
    return q;
}

}  // namespace vyk
