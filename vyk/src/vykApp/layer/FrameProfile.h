#pragma once

#include <cstdint>

namespace vyk {

// Microseconds each phase of the simulation and of the drawing took in one frame, averaged over
// averageFrames frames and printed in the debug text lines while "Debug Timing" flag 0 ("Subsystem
// Times") is set. The phases add their times into Frame() as they run; once per drawn frame the main
// layer's draw calls Print, which folds the frame into the average, prints, and clears the frame.
// Integer arithmetic only, and nothing is allocated.
struct FrameProfile {
    uint32_t simulate = 0;
    uint32_t inputs = 0;
    uint32_t calcSimCull = 0;
    uint32_t gamespecSim = 0;
    uint32_t process = 0;
    uint32_t collision = 0;
    uint32_t cells = 0;
    uint32_t effects = 0;
    uint32_t script = 0;
    uint32_t eotProcess = 0;
    uint32_t vmoManagers = 0;
    uint32_t sound = 0;
    uint32_t processRender = 0;
    uint32_t viewport = 0;
    uint32_t ui = 0;
    uint32_t renderEffects = 0;
    uint32_t terrain = 0;
    uint32_t portal = 0;
    uint32_t entity = 0;
    uint32_t flush = 0;

    static constexpr int32_t averageFrames = 30;

    // The render parts' own per-frame times and counts, which Print copies or reads and then clears.
    struct RenderCounters {
        uint32_t renderEffects = 0;
        uint32_t terrain = 0;
        int32_t terrainCount = 0;
        uint32_t portal = 0;
        uint32_t entity = 0;
        int32_t entityCount = 0;
        uint32_t flush = 0;
        int32_t culledCount = 0;
        uint32_t culledTime = 0;
        int32_t drawableCount = 0;
        uint32_t drawableTime = 0;
        int32_t lightCount = 0;
        uint32_t lightTime = 0;
    };

    // This frame's record, the averages of the last complete averageFrames frames, and the render
    // parts' counters.
    static FrameProfile& Frame();
    static const FrameProfile& Averages();
    static RenderCounters& Render();

    // Folds this frame into the averages.
    static void Accumulate();
    // Copies the render times, accumulates, prints when the flag is set, then clears the frame and
    // the render counters.
    static void Print();
    // Back to the start: everything zero, not yet initialised.
    static void Reset();
};

} // namespace vyk
