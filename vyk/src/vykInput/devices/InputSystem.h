#pragma once

namespace vyk {

class InputDevice;

// The platform's owner of the input devices. Channel maps ask it for the devices to attach to; the main
// layer calls its frame hook every frame before the channel sources update. The platform installs its
// system; without one there are no devices and every map reads its null source.
class InputSystem {
public:
    using DeviceCallback = void (*)(InputDevice* device);

    virtual ~InputSystem() = default;

    // Called every frame before ChannelSource::UpdateAll.
    virtual void FrameHook() {}
    // Calls the callback once for every device it offers.
    virtual void ForEachDevice(DeviceCallback callback) = 0;

    // The installed system; null while there is none. Not owned.
    static InputSystem* Instance();
    static void SetInstance(InputSystem* system);
};

} // namespace vyk
