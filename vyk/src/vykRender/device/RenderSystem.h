#pragma once

namespace vyk {

class RenderDevice;
class ResourceLoader;

// The render system: the program's render device and the lighting manager (the loader of light
// settings) that is made right after it. Both come from the layers that build them, which hand their
// makers over at start-up, before CreateRenderSystem: the device from the platform's graphics, the
// lighting manager from the world layer. Without a maker that part is not made.
using RenderDeviceMaker = RenderDevice* (*)();
using LightingManagerMaker = ResourceLoader* (*)();

void SetRenderSystemMakers(RenderDeviceMaker deviceMaker, LightingManagerMaker lightingMaker);

// Makes the device and installs it (RenderDevice::SetInstance), then makes the lighting manager. Called
// once by the game's start-up.
void CreateRenderSystem();
// Deletes the lighting manager; then, when there is a device, shuts it down, uninstalls and deletes it.
// Called by the game's shutdown.
void DestroyRenderSystem();

// The lighting manager made by CreateRenderSystem; null before and after.
ResourceLoader* GetLightingManager();

} // namespace vyk
