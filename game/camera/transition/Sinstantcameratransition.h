#pragma once

#include "game/camera/transition/_Sinstantcameratransition.h"

// The engine side of "instantcameratransition": a transition object that holds no transition, a cut.
class Sinstantcameratransition : public _Sinstantcameratransition {
public:
    explicit Sinstantcameratransition(vyk::ScriptType* type) : _Sinstantcameratransition(type) {}
};
