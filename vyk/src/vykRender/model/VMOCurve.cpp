/*
 * Steps a looping phase and samples a function at points 1/16 apart from it. Init leaves loops at
 * 0, which holds the phase still; a positive count runs down at each wrap, and a negative one runs
 * on without end.
 */
#include "vykRender/model/VMOCurve.h"

#include <cmath>

namespace vyk {

namespace {

// The fractional part, taken into [0, 1) for negative values too (a tiny negative part would round up to 1).
float Wrap(float value)
{
    float wrapped = value - std::trunc(value);
    if (wrapped < 0.0f)
        wrapped += 1.0f;
    return wrapped < 1.0f ? wrapped : 0.0f;
}

} // namespace

void VMOCurve::Init(float newRate, SampleFunction function)
{
    loops = 0;
    phase = 0.0f;
    rate = newRate;
    sample = function;
}

void VMOCurve::Advance(float dt, float* out)
{
    if (loops != 0) {
        phase += dt * rate;
        if (phase >= 1.0f || phase < 0.0f) {
            if (loops > 0)
                --loops;
            phase = loops == 0 ? 0.0f : Wrap(phase);
        }
    }
    if (!out)
        return;
    for (int32_t i = 0; i < kSampleCount; ++i)
        out[i] = sample ? sample(Wrap(phase + static_cast<float>(i) * 0.0625f)) : 0.0f;
}

void VMOCurve::SetRate(float newRate)
{
    // Starting just inside the far end keeps the first step in the new direction from wrapping at
    // once and using up a loop.
    if (phase < 0.001f && newRate < 0.0f)
        phase = 0.999f;
    else if (phase > 0.999f && newRate > 0.0f)
        phase = 0.0f;
    rate = newRate;
}

} // namespace vyk
