#pragma once

#include "vykInput/devices/InputSystem.h"

namespace vyk {

class VirtualGamepad;

// The PC's input system: it owns the one virtual gamepad, over the platform's input backend, and offers
// it as the only device. Instance makes it on first use and installs it as the input system; Destroy
// ends it (the game's shutdown does).
class PCInputSystem : public InputSystem {
public:
    ~PCInputSystem() override;

    static PCInputSystem* Instance();
    // Deletes the instance, if any, and with it the virtual gamepad and the devices.
    static void Destroy();

    // Nothing to do on the PC: the virtual gamepad polls in its channel update.
    void FrameHook() override {}
    // Calls the callback once, with the virtual gamepad.
    void ForEachDevice(DeviceCallback callback) override;

    VirtualGamepad* Gamepad() const { return m_gamepad; }

private:
    PCInputSystem();

    VirtualGamepad* m_gamepad;
};

} // namespace vyk
