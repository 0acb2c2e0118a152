#pragma once

#include "game/camera/transition/CameraTransition.h"
#include "vykSys/math/Matrix.h"

namespace cameratest {

// Arrives after length seconds: until then it shows its start, then its end.
class StepTransition final : public CameraTransition {
public:
    explicit StepTransition(float length) : m_length(length) {}
    void Start(const vyk::Matrix& fromTransform, float, const vyk::Matrix& toTransform, float) override
    {
        from = current = fromTransform;
        to = toTransform;
        running = true;
        elapsed = 0.0f;
    }
    bool IsDone() const override { return elapsed >= m_length; }
    void Step(float dt) override
    {
        elapsed += dt;
        if (IsDone()) {
            finishTime = m_length;
            current = to;
        }
    }

private:
    float m_length;
};

} // namespace cameratest
