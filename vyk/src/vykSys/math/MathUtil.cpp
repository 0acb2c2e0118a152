/*
 * Wraps angles, solves constant-acceleration motion for one unknown, and holds small numeric
 * helpers that return 0 where a division would break down.
 */
#include "vykSys/math/MathUtil.h"

#include <cfloat>
#include <cmath>

namespace vyk {

float WrapTwoPi(float angle)
{
    constexpr float kEpsilon = 1.1920929e-7f;  // 2^-23
    float turns = angle / kTwoPi;
    if (std::fabs(turns) <= kEpsilon)
        return 0.0f;
    // floor rounds down for negative angles too: -0.25 turns becomes 0.75, so the result is never
    // negative.
    float fraction = turns - std::floor(turns);
    if (std::fabs(fraction) <= kEpsilon)
        return 0.0f;
    return fraction * kTwoPi;
}

void WrapAnglePi(float* angle)
{
    WrapAngleTwoPi(angle);
    if (*angle > kPi)
        *angle -= kTwoPi;
}

float AngleNearest(float a, float reference)
{
    // For a = 0.1 and reference = 6.2, e is -6.1, which becomes about 0.183, and the result is
    // 6.383.
    float e = WrapTwoPi(a) - WrapTwoPi(reference);
    if (e < -kPi)
        e += kTwoPi;
    if (e >= kPi)
        e -= kTwoPi;
    return reference + e;
}

float KinematicStartSpeed(float s, float a, float t)
{
    if (std::fabs(t) < FLT_MIN)
        return 0.0f;
    return s / t - a * t / 2.0f;
}

float KinematicAcceleration(float s, float v, float t)
{
    if (std::fabs(t) < FLT_MIN)
        return 0.0f;
    return 2.0f * (s / t - v) / t;
}

float KinematicTime(float s, float /*v*/, float a)
{
    if (a < FLT_MIN)
        return 0.0f;
    return std::sqrt(2.0f * std::fabs(s) / a);
}

int CeilLog2(int32_t a)
{
    int n = 0;
    // The 64-bit shift lets 2^31 be compared without overflow; a = 5 stops at n = 3.
    while (n < 31 && (int64_t{1} << n) < a)
        ++n;
    return n;
}

float DifferenceOfProducts(float a, float b, float c, float d)
{
    if (std::fabs(b) < FLT_MIN && std::fabs(d) < FLT_MIN)
        return 0.0f;
    return a * b - c * d;
}

}  // namespace vyk
