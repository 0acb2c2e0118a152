/*
 * Holds the process-wide pointer to the current input system, null until one is set.
 */
#include "vykInput/devices/InputSystem.h"

namespace vyk {

namespace {

InputSystem* g_system = nullptr;

} // namespace

InputSystem* InputSystem::Instance()
{
    return g_system;
}

void InputSystem::SetInstance(InputSystem* system)
{
    g_system = system;
}

} // namespace vyk
