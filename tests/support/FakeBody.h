#pragma once

#include "vykScene/collision/Collideable.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>

namespace vyktest {

// A collideable that stands where its transform puts it and moves at its velocity without turning: by
// default still at the origin, as static geometry is.
class FakeBody final : public vyk::Collideable {
public:
    FakeBody() = default;
    explicit FakeBody(const vyk::Vec3& position) { transform.SetTranslation(position); }

    void GetTransform(vyk::Matrix* out, int16_t) override { *out = transform; }
    void GetVelocities(uint32_t, vyk::Vec3* velocityOut, vyk::Vec3* angularVelocity, const vyk::Matrix&,
                       float) override
    {
        *velocityOut = velocity;
        angularVelocity->Zero();
    }

    vyk::Matrix transform;
    vyk::Vec3 velocity;
};

} // namespace vyktest
