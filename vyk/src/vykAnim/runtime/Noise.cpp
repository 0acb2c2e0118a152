/*
 * Draws scaled random values from one shared generator, either fresh at every sample or once into
 * a table of gradients from which a smooth curve is interpolated.
 */
#include "vykAnim/runtime/Noise.h"

#include "vykSys/math/Random.h"

#include <cmath>

namespace vyk {

int32_t NoiseRandom()
{
    return int32_t(GlobalRandom.Next() >> 17);
}

const float* NoiseGradients()
{
    static const struct Table {
        Table()
        {
            for (float& g : gradients)
                g = float(NoiseRandom()) * Noise::kUnitScale - 1.0f;
        }
        float gradients[kNoiseGradientCount];
    } table;
    return table.gradients;
}

float noise1(float t)
{
    const float* g = NoiseGradients();
    // Beyond 2^62 the curve has no fraction left to vary by; there, and for what is no number, it is 0.
    constexpr float kWholeRange = 4.6116860e18f;
    if (!(std::fabs(t) < kWholeRange))
        return 0.0f;
    const float whole = std::floor(t);
    const int64_t i = int64_t(whole);
    const float f = t - whole;
    // At t = 2.5, f and s are both 0.5, giving 0.25 * (g[2] - g[3]); the masks make the curve
    // repeat every 256.
    const float a = f * g[i & 255];
    const float b = (f - 1.0f) * g[(i + 1) & 255];
    const float s = f * f * (3.0f - 2.0f * f);
    return a + (b - a) * s;
}

void Noise::Sample(float, Vec3* out)
{
    // Separate statements fix the draw order as x, y, z; within one call's argument list the order
    // would be unspecified.
    const float x = (float(NoiseRandom()) * kUnitScale - 1.0f) * amplitude.x + centre.x;
    const float y = (float(NoiseRandom()) * kUnitScale - 1.0f) * amplitude.y + centre.y;
    const float z = (float(NoiseRandom()) * kUnitScale - 1.0f) * amplitude.z + centre.z;
    out->Set(RaiseThenLower(x, minimum.x, maximum.x), RaiseThenLower(y, minimum.y, maximum.y), RaiseThenLower(z, minimum.z, maximum.z));
}

void GNoise::Sample(float input, Vec3* out)
{
    const float v = noise1(input * frequency);
    out->Set(v, v, v);
}

} // namespace vyk
