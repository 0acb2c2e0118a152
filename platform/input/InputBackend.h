#pragma once

#include <cstdint>
#include <memory>

namespace vyk {

// The kinds of physical device, numbered as the engine's device records number their configurations.
enum InputDeviceKind : int32_t {
    kKeyboardDevice = 1,
    kMouseDevice = 2,
    kPadDevice = 3,
};

// One attached device as the backend lists it.
struct AttachedDevice {
    static constexpr int kNameSize = 256;
    static constexpr int kProductIdSize = 16;

    int32_t kind;   // InputDeviceKind
    int32_t handle; // names the device to the backend; fixed for the keyboard and the mouse
    int32_t buttonCount;
    int32_t axisCount;
    char name[kNameSize];
    // Equal for every device of one model; fixed for the keyboard and the mouse.
    uint8_t productId[kProductIdSize];
};

// One buffered change of a key, a button or an axis.
struct RawInputItem {
    enum Kind : int32_t {
        kKey = 1,    // index: the engine's key code (the number bindings store), value 1 down, 0 up
        kButton = 2, // index: button, value 1 down, 0 up
        kAxis = 3,   // index: axis, value: -32768 .. 32767 (triggers 0 .. 32767)
    };
    int32_t kind;
    int32_t index;
    int32_t value;
    uint32_t time; // milliseconds
};

// The mouse since the last read: motion in pixels, the wheel in 120ths of a notch (so that a notch
// weighs what it does on the machines the mouse factor was tuned on), and the buttons held.
struct MouseReading {
    int32_t dx;
    int32_t dy;
    int32_t wheel;
    uint32_t buttons; // bit n: button n is down
};

// What stands between the input devices and the engine: the devices attached, the changes each has
// buffered since it was last read, and the state of each now. Devices deliver input only while the
// program's window has the input focus; when it loses it every held key and button is let go.
// Main thread only.
class InputBackend {
public:
    static constexpr int kKeyCount = 256;
    static constexpr int kMouseButtonCount = 5;
    // Mouse axes: x, y and the wheel. Axes 0 and 1 of the mouse report nothing, so that its x, y and
    // wheel are axes 2, 3 and 4 as the bindings and the virtual gamepad expect them.
    static constexpr int kMouseAxisCount = 5;
    static constexpr int kMaxPadAxes = 16;
    static constexpr int kMaxPadButtons = 32;

    virtual ~InputBackend() = default;

    // Starts the input system; false, with a message, when it cannot be started.
    virtual bool Open() = 0;
    // Closes every device and stops the input system.
    virtual void Close() = 0;

    // Lists up to capacity attached devices: the keyboard, the mouse, then every game controller.
    virtual int32_t ListDevices(AttachedDevice* devices, int32_t capacity) = 0;
    // True once after a game controller was plugged in or out.
    virtual bool TakeDevicesChanged() = 0;
    // Opens a listed device for reading; false when it cannot be opened (a controller unplugged since).
    virtual bool OpenDevice(int32_t kind, int32_t handle) = 0;
    virtual void CloseDevice(int32_t kind, int32_t handle) = 0;

    // Whether the program's window has the input focus.
    virtual bool HasFocus() const = 0;

    // Takes up to capacity of the changes the open device buffered, oldest first; the rest stay for
    // the next read. -1 when the device is not open.
    virtual int32_t ReadItems(int32_t kind, int32_t handle, RawInputItem* items, int32_t capacity) = 0;
    // Drops what the device buffered.
    virtual void DropItems(int32_t kind, int32_t handle) = 0;
    // The state now. Keys: kKeyCount entries, 1 while down. False when the device is not open.
    virtual bool ReadKeys(uint8_t* down) = 0;
    // Motion and wheel since the last read.
    virtual bool ReadMouse(MouseReading* reading) = 0;
    // axes: kMaxPadAxes values as items give them, buttons: kMaxPadButtons entries, 1 while down.
    virtual bool ReadPad(int32_t handle, int32_t* axes, uint8_t* buttons) = 0;

    // A millisecond clock, for the times of state readings.
    virtual uint32_t Milliseconds() const = 0;

    // A backend over the machine's devices (SDL), for the input system that owns it.
    static std::unique_ptr<InputBackend> MakePlatform();
};

} // namespace vyk
