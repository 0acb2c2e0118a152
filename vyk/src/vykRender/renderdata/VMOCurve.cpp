/*
 * Moves a looping phase and samples a periodic function at 16 points from it. Advance spends loops
 * and wraps the phase, then calls the sampler that Init was given or ChooseFunction took from the
 * table. Init leaves loops at 0, so the phase stands still until the owner sets them.
 */
#include "vykRender/renderdata/VMOCurve.h"

#include <cmath>

namespace vyk {

namespace {

// The fractional part, taken into [0, 1) for negative values too (a tiny negative part would round up to 1).
float Wrap(float value)
{
    float wrapped = value - std::trunc(value);
    if (wrapped < 0.0f)
        wrapped += 1.0f;
    // Adding 1 to a value like -1e-9 rounds to exactly 1.0f; this test turns that, and NaN, into
    // 0.
    return wrapped < 1.0f ? wrapped : 0.0f;
}

float Zero(float)
{
    return 0.0f;
}

float One(float)
{
    return 1.0f;
}

float Cosine(float x)
{
    return (std::cos(6.2831855f * x) + 1.0f) * 0.5f;
}

float Falling(float x)
{
    return 1.0f - x;
}

float Rising(float x)
{
    return x;
}

float StepUp(float x)
{
    return x <= 0.5f ? 0.0f : 1.0f;
}

float StepDown(float x)
{
    return x <= 0.5f ? 1.0f : 0.0f;
}

float Triangle(float x)
{
    return x <= 0.5f ? 2.0f * x : 2.0f - x - x;
}

constexpr VMOCurve::SampleFunction kFunctions[VMOCurve::kFunctionCount] = {
    Zero, One, Cosine, Falling, Rising, StepUp, StepDown, Triangle,
};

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
            // One call spends at most one loop, however many cycles dt spans. Phase 0.9 moved by
            // 0.2 wraps to about 0.1.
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
    // From phase 0 a negative rate would leave [0, 1) on the next advance and spend a loop at
    // once.
    if (phase < 0.001f && newRate < 0.0f)
        phase = 0.999f;
    else if (phase > 0.999f && newRate > 0.0f)
        phase = 0.0f;
    rate = newRate;
}

void VMOCurve::ChooseFunction(int32_t type)
{
    if (type < 0 || type >= kFunctionCount)
        return;
    sample = kFunctions[type];
    phase = 0.0f;
}

} // namespace vyk
