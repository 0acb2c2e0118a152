/*
 * Keeps the unowned pointer to the installed effect manager, null until SetInstance is called.
 */
#include "vykRender/fx/EffectManager.h"

namespace vyk {

namespace {
EffectManager* g_manager = nullptr;
}

EffectManager* EffectManager::Instance()
{
    return g_manager;
}

void EffectManager::SetInstance(EffectManager* manager)
{
    g_manager = manager;
}

} // namespace vyk
