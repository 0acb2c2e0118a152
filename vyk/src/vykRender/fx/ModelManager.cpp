/*
 * Holds the one installed model manager, and answers null until one is installed.
 */
#include "vykRender/fx/ModelManager.h"

namespace vyk {

namespace {
ModelManager* g_manager = nullptr;
}

ModelManager* ModelManager::Instance()
{
    return g_manager;
}

void ModelManager::SetInstance(ModelManager* manager)
{
    g_manager = manager;
}

} // namespace vyk
