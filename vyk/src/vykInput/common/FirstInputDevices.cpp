/*
 * Puts an offered device into the slot of its type if that slot is empty; the result tells whether
 * the type is known, not whether the device was kept.
 */
#include "vykInput/common/FirstInputDevices.h"

#include "vykInput/devices/InputDevice.h"
#include "vykSys/debug/CommonDebugFlags.h"
#include "vykSys/debug/DebugFlags.h"

namespace vyk {

bool FirstInputDevices::Take(InputDevice* device)
{
    switch (device->DeviceType()) {
    case InputDevice::kType1:
        if (!type1)
            type1 = device->AsType1();
        return true;
    case InputDevice::kType2:
        if (!type2)
            type2 = device->AsType2();
        return true;
    case InputDevice::kGamepadType:
        // Tested only when a gamepad is offered: one already kept stays.
        if (!gamepad && !DebugFlags::IsSet(kDebugCommon, CommonDebugFlag::ForceKeyboardControls))
            gamepad = device->AsGamepad();
        return true;
    default:
        return false;
    }
}

} // namespace vyk
