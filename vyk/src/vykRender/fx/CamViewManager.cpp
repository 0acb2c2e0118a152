/*
 * Holds the one installed view manager in an unowned pointer, null until SetInstance runs.
 */
#include "vykRender/fx/CamViewManager.h"

namespace vyk {

namespace {
CamViewManager* g_manager = nullptr;
}

CamViewManager* CamViewManager::Instance()
{
    return g_manager;
}

void CamViewManager::SetInstance(CamViewManager* manager)
{
    g_manager = manager;
}

} // namespace vyk
