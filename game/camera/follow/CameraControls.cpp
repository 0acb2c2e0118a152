#include "game/camera/follow/CameraControls.h"

#include "game/input/Input.h"
#include "game/ui/GameUI.h"
#include "vykInput/devices/InputDeviceRecord.h"
#include "vykInput/gamepad/PCInputSystem.h"
#include "vykInput/gamepad/VirtualGamepad.h"

namespace {

const vyk::VirtualGamepad* Gamepad()
{
    const vyk::PCInputSystem* system = vyk::PCInputSystem::Instance();
    return system ? system->Gamepad() : nullptr;
}

} // namespace

bool CameraControls::PlayEnabled() const
{
    return Input::Instance()->IsEnabled();
}

float CameraControls::LookAxis(int32_t channel) const
{
    return Input::Instance()->Analog(channel);
}

bool CameraControls::UsingMouse() const
{
    const vyk::VirtualGamepad* pad = Gamepad();
    return pad && pad->CurrentDeviceIndex() >= 0 &&
           pad->DeviceRecord(pad->CurrentDeviceIndex()).kind == vyk::InputDeviceRecord::kMouse;
}

bool CameraControls::LookButtonDown() const
{
    const vyk::VirtualGamepad* pad = Gamepad();
    return pad && (pad->ButtonState(kLookButton) & vyk::VirtualGamepad::kDown) != 0;
}

bool CameraControls::HudHoldsLook() const
{
    const GameUI* ui = GetGameUI();
    return ui && ui->HudHoldsLookInput();
}

CameraControls& CameraControls::Game()
{
    static CameraControls game;
    return game;
}
