#pragma once

#include "vykSys/containers/RefCount.h"
#include "vykSys/math/Matrix.h"

// Carries the camera from one world transform to another over time. The owner starts it, steps it every
// frame and reads current; once it is done, elapsed - finishTime is the part of the last step left over
// after the arrival, which the owner spends on its own update in the same frame. Counted: the camera and
// the scripts hold transitions.
class CameraTransition : public vyk::TaggedRefCount<vyk::AllocKind::Camera> {
public:
    // Begins afresh, whatever ran before; current is valid on return.
    virtual void Start(const vyk::Matrix& fromTransform, float fromValue, const vyk::Matrix& toTransform,
                       float toValue) = 0;
    virtual bool IsDone() const = 0;
    // Advances by dt seconds and updates current.
    virtual void Step(float dt) = 0;

    // Set by Start; the owner clears it when it retires the transition.
    bool running = false;
    // Seconds since Start, and their value when the end was reached.
    float elapsed = 0.0f;
    float finishTime = 0.0f;
    vyk::Matrix from;
    vyk::Matrix to;
    // The transform the camera is to use now.
    vyk::Matrix current;
};
