#include "vykInput/gamepad/PCInputSystem.h"

#include "vykInput/bindings/InputBindings.h"
#include "vykInput/common/CommonInput.h"
#include "vykInput/gamepad/VirtualGamepad.h"

namespace vyk {

PCInputSystem::PCInputSystem()
    : m_backend(InputBackend::MakePlatform()),
      m_gamepad(new (AllocKind::VykInput) VirtualGamepad(m_backend.get(), InputBindings::FilePath()))
{
}

PCInputSystem::~PCInputSystem()
{
    delete m_gamepad;
}

void PCInputSystem::Destroy()
{
    // The common keys must not keep reading a gamepad that is gone.
    CommonInput::ForgetDevices();
    InputSystem::Destroy();
}

void PCInputSystem::ForEachDevice(DeviceCallback callback)
{
    callback(m_gamepad);
}

} // namespace vyk
