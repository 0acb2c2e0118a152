#pragma once

#include "vykInput/channels/ChannelSource.h"

#include <cstdint>

namespace vyk {

class Gamepad;

// A channel source that is a device itself rather than a reader of other sources. Channel maps attach
// to devices by type and take the device's view of that type.
class InputDevice : public ChannelSource {
public:
    enum Type : int32_t {
        kType1 = 1,
        kType2 = 2,
        kGamepadType = 3,
    };

    // One of Type; other answers are devices no map knows.
    virtual int32_t DeviceType() const = 0;
    // The device as a device of each type; null when it is not one.
    virtual InputDevice* AsType1() { return nullptr; }
    virtual InputDevice* AsType2() { return nullptr; }
    virtual Gamepad* AsGamepad() { return nullptr; }
};

// A device of type 3, which the game is written for.
class Gamepad : public InputDevice {
public:
    int32_t DeviceType() const override { return kGamepadType; }
    Gamepad* AsGamepad() override { return this; }
};

} // namespace vyk
