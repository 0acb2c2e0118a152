/*
 * Holds the one System pointer, null until SetInstance stores an object.
 */
#include "vykApp/system/System.h"

namespace vyk {

namespace {

System* g_system = nullptr;

} // namespace

System* System::Instance()
{
    return g_system;
}

void System::SetInstance(System* system)
{
    g_system = system;
}

} // namespace vyk
