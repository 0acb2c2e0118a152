#pragma once

#include "game/camera/transition/_Scameratransition.h"
#include "game/camera/transition/CameraTransition.h"
#include "vykSys/containers/RefCountPtr.h"

// The engine side of "cameratransition": a script object that stands for a camera transition. Its script
// runs from the moment it is given its transition; an object given none stands for a cut.
class Scameratransition : public _Scameratransition {
public:
    explicit Scameratransition(vyk::ScriptType* type) : _Scameratransition(type) {}

    // Holds the transition (null: none) in place of the one held, then starts the object.
    virtual void SetTransition(CameraTransition* transition);
    CameraTransition* GetTransition() const { return m_transition.Get(); }

private:
    vyk::RefCountPtr<CameraTransition> m_transition;
};
