#include "vykScene/region/RegionManager.h"

namespace vyk {

namespace {
RegionManager* g_manager = nullptr;
}

RegionManager* RegionManager::Instance()
{
    return g_manager;
}

void RegionManager::SetInstance(RegionManager* manager)
{
    g_manager = manager;
}

} // namespace vyk
