#include "vykInput/gamepad/PCInputSystem.h"

#include "vykInput/bindings/InputBindings.h"
#include "vykInput/common/CommonInput.h"
#include "vykInput/gamepad/VirtualGamepad.h"

namespace vyk {

namespace {

PCInputSystem* g_instance = nullptr;

} // namespace

PCInputSystem::PCInputSystem()
    : m_gamepad(new (AllocKind::VykInput) VirtualGamepad(nullptr, InputBindings::FilePath()))
{
}

PCInputSystem::~PCInputSystem()
{
    delete m_gamepad;
}

PCInputSystem* PCInputSystem::Instance()
{
    if (!g_instance) {
        g_instance = new (AllocKind::VykInput) PCInputSystem;
        InputSystem::SetInstance(g_instance);
    }
    return g_instance;
}

void PCInputSystem::Destroy()
{
    if (!g_instance)
        return;
    if (InputSystem::Instance() == g_instance)
        InputSystem::SetInstance(nullptr);
    // The common keys must not keep reading a gamepad that is gone.
    CommonInput::ForgetDevices();
    delete g_instance;
    g_instance = nullptr;
}

void PCInputSystem::ForEachDevice(DeviceCallback callback)
{
    callback(m_gamepad);
}

} // namespace vyk
