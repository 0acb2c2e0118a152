#pragma once

#include "game/camera/transition/CameraTransition.h"
#include "vykSys/math/Quat.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>

// The camera accelerates along the straight line from the start position and decelerates into the end
// position, turning its orientation by quaternion interpolation on the way. A flight longer than
// maxDistance accelerates over the runway only, cuts across the middle and decelerates over the last
// runway. A heading change above flipAngle is flown facing the other way until the middle, where the
// orientation turns half round. A scalar value rides along with the orientation's fraction.
//
// A flight that cannot arrive (no acceleration and no positive maximum speed, a negative acceleration, or
// tunings and positions whose motion is not a finite number) ends at once at the end transform.
class RunwayCameraTransition : public CameraTransition {
public:
    enum State : int32_t { kIdle = 0, kAccelerating = 1, kDecelerating = 2, kDone = 3 };

    // Start's warnings, printed for each unsupported tuning before the flight goes on as computed.
    static constexpr const char* kConstantSpeedWarning = "camera: feature unsupported: constant speed";
    static constexpr const char* kDeducedRunwayWarning = "camera: feature unsupported: runways deduced from max distance";
    static constexpr const char* kDeducedSpeedWarning = "camera: feature unsupported: max speed deduced from runways";
    static constexpr const char* kMaxSpeedWarning = "camera: feature unsupported: limited max speed";
    static constexpr const char* kEarlyMaxSpeedWarning =
        "camera: feature unsupported: reaches max speed before runway exceeded";

    void Start(const vyk::Matrix& fromTransform, float fromValue, const vyk::Matrix& toTransform,
               float toValue) override;
    bool IsDone() const override { return state == kDone; }
    // A step that is not a positive number of seconds moves nothing.
    void Step(float dt) override;

    float fromValue = 0.0f;
    float toValue = 0.0f;
    float value = 0.0f;
    // The tunings, which the script class and the transition's makers write: units/s^2; units/s (negative:
    // no limit; 0 is flown only with an acceleration); units; units of each stretch of a long flight
    // (negative: half of maxDistance); radians.
    float acceleration = 8000.0f;
    float maxSpeed = -1.0f;
    float maxDistance = 400.0f;
    float runway = 150.0f;
    float flipAngle = 2.3561945f;
    int32_t state = kIdle;
    float speed = 0.0f;
    float distance = 0.0f;
    // The length of each stretch actually flown.
    float accelDistance = 0.0f;
    // The change of horizontal heading from the start to the end orientation.
    float headingAngle = 0.0f;
    // The ends of the orientation interpolation of the current stretch.
    vyk::Quat rotationA;
    vyk::Quat rotationB;
    vyk::Quat startRotation;
    vyk::Quat endRotation;
    vyk::Vec3 startPosition;
    vyk::Vec3 endPosition;
    vyk::Vec3 position;

private:
    // Leaves the state for the new one, with the exit and entry work of each.
    void SetState(int32_t newState);
    void StepAccelerating(float dt);
    void StepDecelerating(float dt);
    // current and value at the fraction of the distance flown.
    void Place();
    // The stretch to fly: false when the flight cannot arrive.
    bool ChooseStretch();
    // The orientation turned half round about the world z axis.
    static vyk::Quat Reversed(const vyk::Quat& rotation);
    void SetOrientationEnds(const vyk::Quat& a, const vyk::Quat& b);

    // The unit vector from the start to the end position.
    vyk::Vec3 m_direction;
    // The interpolation's cached arc between rotationA and rotationB.
    vyk::Vec3 m_slerpCache;
};
