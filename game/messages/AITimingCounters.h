#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>

// The creature AI's measurements of the current frame: microseconds spent in its parts, and the number of
// enemies in the enemy data bases. The AI adds to them while it runs; the game's timing page sums and
// averages them once a frame, and the front end's step clears them for the next frame.
enum class AITimingCounter : uint32_t {
    SimulationTotal,
    SightChecks,
    // Part of the sight checks.
    ListUpdates,
    // Part of the list updates.
    GetList,
    // Part of the sight checks.
    EnemyUpdates,
    // Summed and averaged, never shown.
    Sensing,
    ScriptCalls,
    PathPlanning,
    EnemyCount,
};
constexpr uint32_t kAITimingCounterCount = 9;

// The nine counters of this frame, by AITimingCounter.
struct AITimingFrame {
    static void Add(AITimingCounter counter, uint32_t amount) { counters[uint32_t(counter)] += amount; }
    static void Clear() { std::fill(std::begin(counters), std::end(counters), 0u); }

    static inline uint32_t counters[kAITimingCounterCount] = {};
};
