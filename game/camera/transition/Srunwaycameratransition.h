#pragma once

#include "game/camera/transition/RunwayCameraTransition.h"
#include "game/camera/transition/_Srunwaycameratransition.h"
#include "vykSys/containers/RefCountPtr.h"

// The engine side of "runwaycameratransition". It holds a runway transition with its defaults from the
// moment it is made, so that its setters always have one to write into, whoever made the object.
class Srunwaycameratransition : public _Srunwaycameratransition {
public:
    explicit Srunwaycameratransition(vyk::ScriptType* type);
    // Lets the runway transition go before the transition slot does.
    ~Srunwaycameratransition() override;

    using Scameratransition::SetTransition;
    // Holds the runway transition, which also becomes the object's transition, then starts the object.
    virtual void SetRunwayTransition(RunwayCameraTransition* runway);
    RunwayCameraTransition* GetRunwayTransition() const { return m_runway.Get(); }

    void SetAcceleration(float value) { m_runway->acceleration = value; }
    void SetMaxSpeed(float value) { m_runway->maxSpeed = value; }
    void SetMaxDistance(float value) { m_runway->maxDistance = value; }
    void SetRunway(float value) { m_runway->runway = value; }

private:
    vyk::RefCountPtr<RunwayCameraTransition> m_runway;
};
