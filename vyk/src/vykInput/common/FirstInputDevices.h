#pragma once

namespace vyk {

class Gamepad;
class InputDevice;

// The first device of each kind that the input system offers, as a channel map over them keeps them: later
// devices of a kind are passed over, and no gamepad is taken while the keyboard controls are forced (common
// debug flag "Force Keyboard Controls").
struct FirstInputDevices {
    InputDevice* type1 = nullptr;
    InputDevice* type2 = nullptr;
    Gamepad* gamepad = nullptr;

    // False for a device of no kind a map reads.
    bool Take(InputDevice* device);
    void Clear() { *this = FirstInputDevices(); }
};

} // namespace vyk
