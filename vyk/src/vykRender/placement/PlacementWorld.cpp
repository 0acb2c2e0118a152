/*
 * Holds the process-wide backend for lightmap geometry builds; a builder only keeps its arguments
 * and hands itself to the backend for each pass.
 */
#include "vykRender/placement/PlacementWorld.h"

namespace vyk {

namespace {

LightMapGeomBuilder::Backend* g_lightmapBackend = nullptr;

} // namespace

LightMapGeomBuilder::Backend* LightMapGeomBuilder::GetBackend()
{
    return g_lightmapBackend;
}

void LightMapGeomBuilder::SetBackend(Backend* backend)
{
    g_lightmapBackend = backend;
}

LightMapGeomBuilder::LightMapGeomBuilder(int32_t argument, const Symbol& terrainName, const Symbol& modelName,
                                         int32_t lightingMode, RenderModelData* data)
    : m_argument(argument), m_terrainName(terrainName), m_modelName(modelName), m_lightingMode(lightingMode),
      m_data(data)
{
}

int32_t LightMapGeomBuilder::Build(int32_t pass)
{
    // The backend is looked up on each call; while none is set, a build answers 1.
    return g_lightmapBackend ? g_lightmapBackend->Build(*this, pass) : 1;
}

} // namespace vyk
