/*
 * Keeps the two makers and the lighting manager in file-level variables, while the device is held
 * by RenderDevice. SetRenderSystemMakers has to run first, because CreateRenderSystem skips a
 * maker that is still null.
 */
#include "vykRender/device/RenderSystem.h"

#include "vykFile/resource/ResourceLoader.h"
#include "vykRender/device/RenderDevice.h"

namespace vyk {

namespace {

RenderDeviceMaker g_deviceMaker = nullptr;
LightingManagerMaker g_lightingMaker = nullptr;
ResourceLoader* g_lightingManager = nullptr;

} // namespace

void SetRenderSystemMakers(RenderDeviceMaker deviceMaker, LightingManagerMaker lightingMaker)
{
    g_deviceMaker = deviceMaker;
    g_lightingMaker = lightingMaker;
}

void CreateRenderSystem()
{
    if (g_deviceMaker)
        RenderDevice::SetInstance(g_deviceMaker());
    if (g_lightingMaker)
        g_lightingManager = g_lightingMaker();
}

void DestroyRenderSystem()
{
    delete g_lightingManager;
    g_lightingManager = nullptr;
    RenderDevice* device = RenderDevice::Instance();
    if (!device)
        return;
    // RenderDevice::Instance() still answers with this device during Shutdown, as it is cleared
    // only afterwards.
    device->Shutdown();
    RenderDevice::SetInstance(nullptr);
    delete device;
}

ResourceLoader* GetLightingManager()
{
    return g_lightingManager;
}

} // namespace vyk
