#pragma once

#include <cstdint>

namespace vyk {

// A looping phase in [0, 1) that drives a 16-sample curve of vertex/material overrides: each advance moves
// the phase by time x rate and samples the curve's function at 16 evenly spaced phases from it. The owner
// gives the curve its loop count: 0 stands still, a positive count runs that many cycles, a negative one
// runs for ever.
struct VMOCurve {
    static constexpr int32_t kSampleCount = 16;
    static constexpr int32_t kFunctionCount = 8;
    // Maps a phase in [0, 1) to a sample; null samples as 0.
    using SampleFunction = float (*)(float phase);

    // Stopped, phase 0, the rate and function given.
    void Init(float newRate, SampleFunction function);
    // Moves the phase by dt x rate; a phase that leaves [0, 1) ends a cycle: the last one stops the curve at
    // phase 0, any other wraps the phase back in. Then writes the 16 samples into out unless it is null.
    void Advance(float dt, float* out);
    // A rate that runs the curve backwards from phase 0 starts it at 0.999, one that runs it forwards from
    // the end starts it at 0.
    void SetRate(float newRate);
    // Picks a sampling function by its number, as scripts name them, and restarts the phase: 0 flat 0,
    // 1 flat 1, 2 a cosine wave from 1 down to 0 and back, 3 falling, 4 rising, 5 a step up at 0.5, 6 a
    // step down at 0.5, 7 a triangle peaking at 0.5. Any other number changes nothing.
    void ChooseFunction(int32_t type);

    int32_t loops = 0;
    float phase = 0.0f;
    float rate = 0.0f; // phase units per second
    SampleFunction sample = nullptr;
};

} // namespace vyk
