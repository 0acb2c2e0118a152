#pragma once

#include "vykScene/behavior/CreatureBehavior.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>

namespace vyk {

// A test mover that falls and spins for ever: its velocity gains 784 units a second downwards each
// frame before it moves the creature, and the heading turns by the signed 16-bit spin rate (radians a
// second) at the start of the init record, read through the record every frame.
class TeapotBehavior final : public CreatureBehavior {
public:
    static constexpr float kGravity = 784.0f;

    String Name() override;
    // Keeps the record, which must outlive the behaviour (it is the creature's own); a record too short
    // for the spin rate is refused and the teapot does not spin.
    void Init(const void* initData) override;
    void HandleProcess(ProcessMsg& msg) override;

    const Vec3& Velocity() const { return m_velocity; }

private:
    Vec3 m_velocity;
    const void* m_initData = nullptr;
};

// What a TestCollisionBehavior drives with: units a second along the heading, radians a second.
struct TestCollisionInitData {
    float speed = 0.0f;
    float turnRate = 0.0f;
};

// A test mover that drives forward along its heading while it turns, and takes every detector contact
// as handled.
class TestCollisionBehavior final : public CreatureBehavior {
public:
    // A missing or short record leaves it standing.
    void Init(const void* initData) override;
    void HandleProcess(ProcessMsg& msg) override;
    bool HandleDetectorResults(DetectorResultsMsg&) override { return true; }

private:
    TestCollisionInitData m_record;
};

} // namespace vyk
