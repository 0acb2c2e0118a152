#pragma once

#include <cstddef>
#include <cstdint>

namespace vyk {

// The float pi and its multiples; 2pi is exactly twice the float pi.
inline constexpr float kPi = 3.14159265358979f;
inline constexpr float kTwoPi = 2.0f * kPi;
inline constexpr float kHalfPi = kPi / 2.0f;

// 1 / sqrt(FLT_MAX), that is 2^-64: a length not above it is taken as zero instead of being divided by.
inline constexpr float MinNormalizableLength = 0x1p-64f;
// The starting maximum of bounds computations.
inline constexpr float NegativeFloatMax = -3.4028235e38f;

// The angle wrapped into [0, 2pi); angles within about 2^-23 turns of a whole turn become exactly 0.
float WrapTwoPi(float angle);
inline void WrapAngleTwoPi(float* angle) { *angle = WrapTwoPi(*angle); }
// Into (-pi, pi].
void WrapAnglePi(float* angle);
// The angle equal to a modulo 2pi that lies nearest to reference, within [-pi, pi) of it.
float AngleNearest(float a, float reference);

inline void ClampFloat(float* value, float lo, float hi)
{
    if (*value < lo)
        *value = lo;
    else if (*value > hi)
        *value = hi;
}
inline void ClampFloatAbs(float* value, float limit)
{
    if (*value > limit)
        *value = limit;
    else if (*value < -limit)
        *value = -limit;
}

// Constant-acceleration motion: distance s, start speed v, acceleration a, time t. A time of 0 (or a
// denormal one) gives 0 rather than a division by zero.
inline float KinematicDistance(float v, float a, float t) { return v * t + a * t * t / 2.0f; }
float KinematicStartSpeed(float s, float a, float t);
float KinematicAcceleration(float s, float v, float t);
// The time to cover s from rest; 0 for an acceleration below the smallest normal float.
float KinematicTime(float s, float v, float a);

// The smallest n with 2^n >= a; 0 for a <= 1.
int CeilLog2(int32_t a);
// a*b - c*d, but 0 when both |b| and |d| are below the smallest normal float.
float DifferenceOfProducts(float a, float b, float c, float d);

// value rounded up to a multiple of alignment, which is a power of two.
constexpr size_t RoundUp(size_t value, size_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}

}  // namespace vyk
