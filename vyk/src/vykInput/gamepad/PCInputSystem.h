#pragma once

#include "platform/input/InputBackend.h"
#include "vykInput/devices/InputSystem.h"

#include <memory>

namespace vyk {

class VirtualGamepad;

// The PC's input system: it owns the platform's input backend and the one virtual gamepad over it, and
// offers the gamepad as the only device. Create makes it as the input system; Destroy ends it.
class PCInputSystem : public InputSystem {
public:
    PCInputSystem();
    ~PCInputSystem() override;

    static PCInputSystem* Create() { return InputSystem::Create<PCInputSystem>(); }
    // Deletes the input system and with it the virtual gamepad and the devices.
    static void Destroy();
    // The input system when it is the PC's; null otherwise.
    static PCInputSystem* Instance() { return dynamic_cast<PCInputSystem*>(InputSystem::Instance()); }

    // Nothing to do on the PC: the virtual gamepad polls in its channel update.
    void FrameHook() override {}
    // Calls the callback once, with the virtual gamepad.
    void ForEachDevice(DeviceCallback callback) override;

    VirtualGamepad* Gamepad() const { return m_gamepad; }

private:
    // The machine's devices, read by the gamepad: made before it and ended after it.
    std::unique_ptr<InputBackend> m_backend;
    VirtualGamepad* m_gamepad;
};

} // namespace vyk
