/*
 * Stores the level pointer that Instance returns, null until SetInstance is called.
 */
#include "vykRender/fx/CreatureLevel.h"

namespace vyk {

namespace {
CreatureLevel* g_level = nullptr;
}

CreatureLevel* CreatureLevel::Instance()
{
    return g_level;
}

void CreatureLevel::SetInstance(CreatureLevel* level)
{
    g_level = level;
}

} // namespace vyk
