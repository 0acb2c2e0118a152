#pragma once

#include "vykSys/time/Timer.h"

#include <cstdint>

namespace vyk {

class RenderDevice;

// The collision system's counters: the time spent in each phase of the frame's resolution and in the
// probes, and counts of the work done. Times add up in cycles of the cycle counter and are shown in
// microseconds. The counters add up from frame to frame until a report takes them; while the collision
// timing display is off nothing takes them.
enum class CollisionCounter : int32_t {
    GetVelocities,
    InitialNbodyUpdate,
    CollideDetectors,
    MarkPairs,
    CheckCollisions,      // of the detector phase
    CollideSolidGeometry, // the solid phase and the reports after it
    CheckCollisionsSolid,
    CollidePrims, // the triangle sweeps of the solid phase
    AdvanceCds,
    PostmortemCallbacks,
    ProbeTime,
    CoreSphere,
    NbodyUpdateExtents,
    NbodyCloneAndDelete,
    Broadphase, // every change of the broadphase; kept, never shown
    // Counts from here on.
    PairChecks,
    Prims,
    TimeSteps,
    Probes,
    Count
};

// The raw counters, the running sums of the report and the averages it shows.
class CollisionTiming {
public:
    // The report averages this many calls at a time.
    static constexpr int32_t kAveragedCalls = 30;

    static CollisionTiming& Global();

    // Cycles for a time, an amount for a count.
    void Add(CollisionCounter counter, uint64_t amount) { m_raw[Index(counter)] += amount; }
    void Count(CollisionCounter counter) { ++m_raw[Index(counter)]; }
    uint64_t Raw(CollisionCounter counter) const { return m_raw[Index(counter)]; }
    // Microseconds for a time.
    uint32_t Shown(CollisionCounter counter) const { return m_shown[Index(counter)]; }

    // Adds the raw counters to the sums; every kAveragedCalls calls the averages replace the shown values.
    // Then prints the shown values, with the record counts given, and clears the raw counters.
    void Report(RenderDevice& device, int32_t dynamicRecords, int32_t records);
    // Back to nothing counted or shown.
    void Reset();

private:
    static int32_t Index(CollisionCounter counter) { return static_cast<int32_t>(counter); }

    static constexpr int32_t kCount = static_cast<int32_t>(CollisionCounter::Count);

    static bool IsTime(int32_t counter) { return counter < Index(CollisionCounter::PairChecks); }

    uint64_t m_raw[kCount] = {};
    uint64_t m_sums[kCount] = {};
    uint32_t m_shown[kCount] = {};
    int32_t m_calls = 0;
};

// Adds the cycles of its life to a counter of the global timing.
class CollisionTimer {
public:
    explicit CollisionTimer(CollisionCounter counter) : m_counter(counter), m_stamp(ReadCycleCounter()) {}
    ~CollisionTimer() { CollisionTiming::Global().Add(m_counter, ReadCycleCounter() - m_stamp); }
    CollisionTimer(const CollisionTimer&) = delete;
    CollisionTimer& operator=(const CollisionTimer&) = delete;

private:
    CollisionCounter m_counter;
    uint32_t m_stamp;
};

} // namespace vyk
