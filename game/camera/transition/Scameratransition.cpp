/*
 * Ties script objects to camera transitions: taking a transition starts the object, and
 * SetRunwayTransition puts the same one into both slots of a runway object.
 */
#include "game/camera/transition/Scameratransition.h"

#include "game/camera/transition/Srunwaycameratransition.h"

void Scameratransition::SetTransition(CameraTransition* transition)
{
    m_transition = vyk::RefCountPtr<CameraTransition>(transition);
    StartObject();
}

Srunwaycameratransition::Srunwaycameratransition(vyk::ScriptType* type)
    : _Srunwaycameratransition(type), m_runway(new RunwayCameraTransition)
{
}

Srunwaycameratransition::~Srunwaycameratransition()
{
    m_runway.Release();
}

void Srunwaycameratransition::SetRunwayTransition(RunwayCameraTransition* runway)
{
    // An object without a runway transition would leave its setters nothing to write into.
    if (!runway)
        return;
    // Filled before SetTransition starts the object, so its setters already write into this
    // runway.
    m_runway = vyk::RefCountPtr<RunwayCameraTransition>(runway);
    SetTransition(runway);
}
