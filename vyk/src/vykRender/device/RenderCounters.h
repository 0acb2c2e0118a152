#pragma once

#include <cstdint>

namespace vyk {

// The render parts' own times (microseconds) and counts of one drawn frame, which the frame profile reads
// and clears once per drawn frame.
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
    // The camera views' drawing of the world and of their user interface.
    uint32_t worldView = 0;
    uint32_t userInterface = 0;
};

} // namespace vyk
