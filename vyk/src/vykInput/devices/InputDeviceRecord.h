#pragma once

#include <cstdint>

namespace vyk {

// What the input layer tells of one attached device: its kind, its size and the product it is. A
// device's bindings are stored by its product id (guidProductCopy), so that every device of one model
// shares them.
struct InputDeviceRecord {
    enum Kind : int32_t {
        kKeyboard = 1, // the configuration "keyboard"
        kMouse = 2,    // "mouse + keyboard"
        kGamepad = 3,  // "gamepad + keyboard"
    };
    static constexpr int kProductIdSize = 16;

    int32_t id;
    int32_t kind;
    int32_t buttonCount; // 256 for the keyboard
    int32_t axisCount;
    int32_t active; // 1 while it is the selected configuration
    char configName[32];
    char productNameCopy[256];
    uint8_t guidProductCopy[kProductIdSize];
};

} // namespace vyk
