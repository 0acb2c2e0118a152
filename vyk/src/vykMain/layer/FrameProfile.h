#pragma once

#include <cstdint>

namespace vyk {

class RenderDevice;

// Microseconds each phase of the simulation and of the drawing took in one frame, averaged over
// averageFrames frames and printed in the debug text lines while "Debug Timing" flag 0 ("Subsystem
// Times") is set. The phases add their times into Frame() as they run; once per drawn frame the main
// layer's draw calls Print, which folds the frame into the average, prints, and clears the frame. The
// render parts keep their own per-frame times and counts in the render device (RenderCounters), which
// Print reads and clears. Integer arithmetic only, and nothing is allocated.
class FrameProfile {
public:
    // One record of the phases' times.
    struct Times {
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
    };

    static constexpr int32_t averageFrames = 30;

    // This frame's record, and the averages of the last complete averageFrames frames.
    Times& Frame() { return m_frame; }
    const Times& Averages() const { return m_averages; }

    // Folds this frame into the averages.
    void Accumulate();
    // Copies the render times of the device (when there is one) into this frame, accumulates, prints
    // through the device when the flag is set, with the count of creatures the frame processed, then clears
    // the frame and the device's render counters.
    void Print(RenderDevice* device, int32_t processedCreatureCount);

private:
    Times m_frame;
    Times m_sums;
    Times m_averages;
    int32_t m_frameCounter = 0;
};

} // namespace vyk
