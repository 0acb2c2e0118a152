#pragma once

#include "vykSys/math/Vec3.h"
#include "vykSys/memory/Installed.h"

#include <cstdint>

namespace vyk {

class Creature;

// Something that takes part in collision: a probe can hit it or pass it by.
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

// The one collision system: it resolves the motion of what moves once per frame and answers line probes.
// The system is installed while it exists; while none is installed, nothing collides and every probe
// misses.
class CollisionManager : public Installed<CollisionManager> {
public:
    virtual void Resolve(float dt) = 0;
    // Probes the segment from start to *end against what mask selects, passing ignore by. On a hit *end is
    // moved to where the segment stopped and result holds what was hit.
    virtual bool Probe(const Vec3& start, Vec3* end, const Collideable* ignore, ProbeResult* result, uint32_t mask,
                       uint32_t options) = 0;

protected:
    ~CollisionManager() = default;
};

// The frame's resolution by the installed system; nothing without one.
void ResolveCollisions(float dt);
// The installed system's probe; false without one.
bool ProbeLine(const Vec3& start, Vec3* end, const Collideable* ignore, ProbeResult* result, uint32_t mask,
               uint32_t options);

} // namespace vyk
