#pragma once

#include "vykSys/math/Vec3.h"

#include <cstdint>

namespace vyk {

class Creature;

// Something collision probes can hit or ignore.
class Collideable {
public:
    // The creature that owns it, or null.
    virtual Creature* AsCreature() { return nullptr; }

protected:
    ~Collideable() = default;
};

// What a probe hit: the collideable and the surface normal there.
struct ProbeResult {
    Collideable* entity = nullptr;
    Vec3 normal;
    uint16_t extra[2] = {};

    void Clear() { *this = ProbeResult(); }
};

// The collision manager's line probes. The collision layer implements it and installs itself; while none is
// installed every probe misses.
class CollisionProbe {
public:
    static CollisionProbe* Instance();
    // Not owned; null uninstalls.
    static void SetInstance(CollisionProbe* probe);

    // Probes the segment from start to *end against what mask selects, passing ignore by. On a hit *end is
    // moved to where the segment stopped and result holds what was hit.
    virtual bool ProbeLine(const Vec3& start, Vec3* end, const Collideable* ignore, ProbeResult* result,
                           uint32_t mask, uint32_t options) = 0;

protected:
    ~CollisionProbe() = default;
};

// The installed probe's answer; false without one.
bool ProbeLine(const Vec3& start, Vec3* end, const Collideable* ignore, ProbeResult* result, uint32_t mask,
               uint32_t options);

} // namespace vyk
