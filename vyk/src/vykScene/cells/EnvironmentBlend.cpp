/*
 * Keeps one global pointer to the installed blend, null until one is set.
 */
#include "vykScene/cells/EnvironmentBlend.h"

namespace vyk {

namespace {
EnvironmentBlend* g_blend = nullptr;
}

EnvironmentBlend* EnvironmentBlend::Instance()
{
    return g_blend;
}

void EnvironmentBlend::SetInstance(EnvironmentBlend* blend)
{
    g_blend = blend;
}

} // namespace vyk
