#pragma once

#include "tests/support/ScopedService.h"
#include "vykScene/collision/CollisionManager.h"

#include <vector>

namespace scenetest {

using vyk::Vec3;

// A collision system of level ground at a height, or none, with at most one thing standing on it; every
// probe and every resolution is kept. Its manager is the collision manager for the fake's life.
class FakeCollision {
public:
    struct ProbeCall {
        Vec3 start;
        Vec3 end;
        const vyk::Collideable* ignore;
        uint32_t mask;
        uint32_t options;
    };

    FakeCollision() : m_manager(*this) {}

    bool hasGround = true;
    float groundZ = 0.0f;
    Vec3 normal{0.0f, 0.0f, 1.0f};
    vyk::Collideable* standing = nullptr; // hit first, standingHeight above the ground
    float standingHeight = 0.0f;
    uint32_t lookThroughMask = 0;
    std::vector<ProbeCall> probes;
    std::vector<float> resolved;

private:
    class Manager final : public vyk::CollisionManager {
    public:
        explicit Manager(FakeCollision& fake) : m_fake(fake) {}

        void Resolve(float dt) override { m_fake.resolved.push_back(dt); }
        bool Probe(const Vec3& start, const Vec3&, Vec3* end, float, const vyk::Collideable* ignore,
                   vyk::ProbeResult* result, uint32_t mask, const vyk::ProbeOptions& options) override
        {
            m_fake.probes.push_back({start, *end, ignore, mask, options.flags});
            // A mask may look through whatever stands on the ground.
            vyk::Collideable* hit = mask == m_fake.lookThroughMask ? nullptr : m_fake.standing;
            float top = hit ? m_fake.groundZ + m_fake.standingHeight : m_fake.groundZ;
            if (!m_fake.hasGround || start.z < top || end->z > top)
                return false;
            end->z = top;
            result->collideable = hit;
            result->normal = m_fake.normal;
            return true;
        }

    private:
        FakeCollision& m_fake;
    };

    vyktest::ScopedService<vyk::CollisionManager, Manager> m_manager;
};

} // namespace scenetest
