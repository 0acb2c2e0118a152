#pragma once

#include "vykSys/containers/Map.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>

class Creature;

namespace vyk {

class RenderDevice;

// One cached line-of-sight result: whether the target was seen, when (seconds of the simulation clock),
// from where to where, and where the probe stopped (the target point when nothing was hit).
struct LosEntry {
    bool visible = false;
    float testTime = 0.0f;
    Vec3 eye;
    Vec3 target;
    Vec3 stop;
};

// The probe results of ordered creature pairs: (A, B) and (B, A) are probed and kept apart. An entry lives
// until one of its creatures is destroyed; a result older than a quarter second is probed again.
class LosDatabase {
public:
    static constexpr float kRetestAge = 0.25f;
    // The debug view draws the entries tested within this many seconds.
    static constexpr float kDebugAge = 0.5f;


    // The one database of the process.
    static LosDatabase& Global();

    // Whether the viewer saw the target at its last probe; probes first when the pair is new or its result
    // is older than kRetestAge.
    bool Query(Creature* viewer, Creature* target);
    // Removes every entry in which the creature is viewer or target.
    void Forget(const Creature* creature);
    void Clear() { m_viewers.Clear(); }
    // The number of entries over all viewers.
    uint32_t Count() const;
    const LosEntry* Find(const Creature* viewer, const Creature* target) const;
    // Lines of the entries tested lately: green where seen, yellow to the stop and red beyond where blocked.
    void DrawDebug(RenderDevice* device) const;

    // The simulation clock the ages are measured on, which the main layer keeps; 0 without one.
    static void SetClock(const float* clock) { s_clock = clock; }
    static const float* Clock() { return s_clock; }
    static float Now() { return s_clock ? *s_clock : 0.0f; }

private:
    using Targets = Map<const Creature*, LosEntry>;

    Map<const Creature*, Targets> m_viewers;
    static inline const float* s_clock = nullptr;
};

// The cached answer of the global database.
bool HasLineOfSight(Creature* viewer, Creature* target);
// The uncached probe from 60 units above the eye to 50 units above the target point, ignoring the viewer:
// true when nothing is hit or the first thing hit is the target. stop takes where the probe stopped.
bool ProbeLineOfSight(Creature* viewer, Creature* target, const Vec3& eye, const Vec3& targetPoint, Vec3* stop);
// Called when the creature goes: its entries leave the global database.
void ForgetCreatureLineOfSight(const Creature* creature);
// The global database's debug view while "Draw lines of sight" is set.
void DrawLineOfSightDebug(RenderDevice* device);

} // namespace vyk
