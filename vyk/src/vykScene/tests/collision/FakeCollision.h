#pragma once

#include "vykScene/collision/CollisionManager.h"

#include <vector>

namespace scenetest {

using vyk::Vec3;

// A collision system of level ground at a height, or none, with at most one thing standing on it; every
// probe and every resolution is kept. Installed for its life.
class FakeCollision final : public vyk::CollisionManager {
public:
    struct ProbeCall {
        Vec3 start;
        Vec3 end;
        const vyk::Collideable* ignore;
        uint32_t mask;
        uint32_t options;
    };

    FakeCollision() { SetInstance(this); }
    ~FakeCollision() { SetInstance(nullptr); }

    void Resolve(float dt) override { resolved.push_back(dt); }
    bool Probe(const Vec3& start, Vec3* end, const vyk::Collideable* ignore, vyk::ProbeResult* result,
               uint32_t mask, uint32_t options) override
    {
        probes.push_back({start, *end, ignore, mask, options});
        // A mask may look through whatever stands on the ground.
        vyk::Collideable* hit = mask == lookThroughMask ? nullptr : standing;
        float top = hit ? groundZ + standingHeight : groundZ;
        if (!hasGround || start.z < top || end->z > top)
            return false;
        end->z = top;
        result->entity = hit;
        result->normal = normal;
        return true;
    }

    bool hasGround = true;
    float groundZ = 0.0f;
    Vec3 normal{0.0f, 0.0f, 1.0f};
    vyk::Collideable* standing = nullptr; // hit first, standingHeight above the ground
    float standingHeight = 0.0f;
    uint32_t lookThroughMask = 0;
    std::vector<ProbeCall> probes;
    std::vector<float> resolved;
};

} // namespace scenetest
