/*
 * Out-of-line parts of the vector type: turns about one axis, transforms by a matrix, and
 * conversions from matrices and quaternions to Euler angles. The quaternion conversion goes
 * through a rotation matrix, so the gimbal case is settled in one place.
 */
#include "vykSys/math/Vec3.h"

#include <algorithm>
#include <initializer_list>

#include "vykSys/math/HeadingPitch.h"
#include "vykSys/math/MathUtil.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/math/Quat.h"

namespace vyk {

void Vec3::RotateX(float angle)
{
    float c = std::cos(angle), s = std::sin(angle);
    // z needs the old y after y has been overwritten.
    float oldY = y;
    y = oldY * c - z * s;
    z = z * c + oldY * s;
}

void Vec3::RotateY(float angle)
{
    float c = std::cos(angle), s = std::sin(angle);
    float oldX = x;
    x = oldX * c + z * s;
    z = z * c - oldX * s;
}

void Vec3::RotateZ(float angle)
{
    float c = std::cos(angle), s = std::sin(angle);
    float oldX = x;
    x = oldX * c - y * s;
    y = y * c + oldX * s;
}

// Input and output are the same vector here, so Transform must read all components before it
// writes.
void Vec3::TransformBy(const Matrix& m) { m.Transform(this, *this); }

void Vec3::SetTransformed(const Vec3& v, const Matrix& m) { m.Transform(this, v); }

void Vec3::SetEulerFromMatrix(const Matrix& matrix)
{
    // Below this the pitch is +-pi/2 and x and z turn about the same axis, so z is taken as 0.
    constexpr float kGimbal = 1.9073486e-6f;  // 2^-19
    Matrix e = matrix.Expanded();
    const float(*m)[4] = e.m;
    // The length of the cosine of the pitch, never negative, which keeps the pitch within +-pi/2.
    float h = std::sqrt(m[0][0] * m[0][0] + m[0][1] * m[0][1]);
    if (h > kGimbal) {
        Set(std::atan2(m[1][2], m[2][2]), std::atan2(-m[0][2], h), std::atan2(m[0][1], m[0][0]));
    } else {
        Set(std::atan2(-m[2][1], m[1][1]), std::atan2(-m[0][2], h), 0.0f);
    }
}

void Vec3::SetEulerFromQuat(const Quat& q)
{
    Matrix m;
    m.SetRotation(q);
    SetEulerFromMatrix(m);
}

void Vec3::WrapAngles()
{
    for (float* c : {&x, &y, &z}) {
        *c = std::fmod(*c, kTwoPi);
        // fmod keeps the sign of its input: -pi/2 stays -pi/2 and becomes 3pi/2 here.
        if (*c < 0.0f)
            *c += kTwoPi;
    }
}

void Vec3::BuildHeadingPitchMatrix(Matrix* m, bool keep) const
{
    float heading, pitch;
    GetHeadingPitch(*this, &heading, &pitch);
    if (!keep)
        m->SetIdentity();
    m->RotateY(pitch);
    m->RotateZ(heading);
}

}  // namespace vyk
