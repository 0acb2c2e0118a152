#pragma once

#include "vykSys/math/Vec3.h"

#include <cstdint>

namespace vyk {

// v raised to the minimum, then lowered to the maximum: where the two cross, the maximum wins.
inline float RaiseThenLower(float v, float minimum, float maximum)
{
    if (v < minimum)
        v = minimum;
    if (v > maximum)
        v = maximum;
    return v;
}

// The random values the procedural function states draw on: a value of 0..32767, as the animation
// language's chance test also draws it from the engine's shared generator.
int32_t NoiseRandom();

// One-dimensional gradient noise: a smooth random curve through 0 at every whole t. Its 256 gradients,
// each in [-1, 1], are drawn once on first use and shared for the rest of the run.
float noise1(float t);
// The gradient table, made on first use.
const float* NoiseGradients();
constexpr int32_t kNoiseGradientCount = 256;

// White noise: every sample draws a fresh uniform value per axis, scaled by the amplitude around the
// centre and kept within [minimum, maximum] (the minimum applied first, so the maximum wins where the
// two cross).
class Noise {
public:
    // rand()·K - 1 spans [-1, 1]; K is held as a float, as the values it scales are.
    static constexpr float kUnitScale = 2.0f / 32767.0f;

    virtual ~Noise() = default;
    // The input is not used: each call is new random data, axis x first.
    virtual void Sample(float input, Vec3* out);

    Vec3 amplitude;
    Vec3 centre;
    Vec3 minimum;
    Vec3 maximum;
};

// Gradient noise sampled at input · frequency; the three axes read the one curve and so are equal.
class GNoise : public Noise {
public:
    void Sample(float input, Vec3* out) override;

    float frequency = 0.0f;
};

} // namespace vyk
