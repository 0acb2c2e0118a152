#pragma once

#include "vykSys/memory/Service.h"

namespace vyk {

class InputDevice;

// The platform's owner of the input devices. Channel maps ask it for the devices to attach to; the main
// layer calls its frame hook every frame before the channel sources update. The platform makes its
// system; without one there are no devices and every map reads its null source.
class InputSystem : public Service<InputSystem, AllocKind::VykInput, "InputSystem"> {
public:
    using DeviceCallback = void (*)(InputDevice* device);

    virtual ~InputSystem() = default;

    // Called every frame before ChannelSource::UpdateAll.
    virtual void FrameHook() {}
    // Calls the callback once for every device it offers.
    virtual void ForEachDevice(DeviceCallback callback) = 0;
};

} // namespace vyk
