#pragma once

#include "vykInput/devices/InputDeviceRecord.h"

#include <cstdint>

namespace vyk {

class InputBackend;
struct AttachedDevice;

// One change of a key, a button or an axis, as the device layer hands it to the virtual gamepad.
struct InputEvent {
    enum Kind : int32_t {
        kButton = 1,
        kAxis = 2,
        kKey = 3,
    };
    enum State : int32_t {
        kDown = 4,
        kUp = 8,
    };

    int32_t kind;
    int32_t index; // button, axis or key code
    int32_t time;  // milliseconds
    int32_t state; // kDown or kUp; 0 for an axis
    float value;   // 1.0 down, 0.0 up, or the axis value
};

// One slot of the device table.
struct DirectInputDeviceRecord {
    int32_t inUse;  // 1 while the slot holds a device
    int32_t handle; // the backend's name for the device
    bool open;      // set up for reading, between Acquire and Release
    // The window lost the focus while the device was set up: the next read takes its whole state, so
    // that what was let go meanwhile does not stay held.
    bool lost;
    char productName[256];
    InputDeviceRecord info; // what the virtual gamepad keeps of the device
};

// The device layer: the attached keyboard, mouse and game controllers in one table of kMaxDevices
// records, each offered as an input configuration ("keyboard", "mouse + keyboard", "gamepad +
// keyboard"), set up for the configuration the virtual gamepad selects, and read as a flat list of
// events. Ids are never reused within a run, so an id names one device for good. Devices deliver input
// only while the program's window has the focus; meanwhile they count as lost and report nothing.
//
// A poll reads either the buffered changes (keys and pad changes as they came, at most kBufferedItems
// per device) or, in its flush form, the complete state of every named key, button and axis. The mouse
// is read whole every poll. Main thread only.
class DirectInputDevices {
public:
    static constexpr int32_t kMaxDevices = 16;
    static constexpr int32_t kBufferedItems = 64;
    // Pad axes are scaled to -kAxisRange .. kAxisRange; within kDeadZone of the middle they read 0 and
    // beyond it the rest of the range is spread over the whole of it again.
    static constexpr int32_t kAxisRange = 1000;
    static constexpr int32_t kDeadZone = 200;
    // Mouse axes are MouseFactor x raw motion x kMouseScale (1/300).
    static constexpr float kMouseScale = 0.0033333334f;

    // Starts the backend with an empty table; the backend is not owned and must outlive the devices.
    // False without a backend or when it cannot start; the table then stays empty and Enumerate
    // answers -1.
    static bool Create(InputBackend* backend);
    // Releases every device, empties the table and lists the attached devices again: one keyboard, one
    // mouse, every game controller that can be set up, up to kMaxDevices. Copies the public part of
    // every record in use to out (clearing the first capacity entries first); answers how many, or -1
    // without a backend.
    static int32_t Enumerate(InputDeviceRecord* out, int32_t capacity);
    // Sets up the devices of the configuration with that id: its device and the keyboard. False when
    // the id or the keyboard is missing or a device cannot be set up.
    static bool Acquire(int32_t id);
    // Releases the configuration's devices (its device, and the keyboard with it). False for an unknown id.
    static bool Release(int32_t id);
    // Fills events (at most capacity) with the changes of the configuration with that id and answers
    // how many; what does not fit waits for the next call, which reads nothing new until it is out.
    // Polling an id no record has is fatal.
    static int32_t Poll(int32_t id, InputEvent* events, int32_t capacity, bool flush);
    // True once after a game controller was plugged in or out: time to Enumerate again.
    static bool DevicesChanged();

    // A pad axis as the backend reports it (-32768 .. 32767), in -kAxisRange .. kAxisRange after the
    // dead zone.
    static int32_t PadAxis(int32_t raw);
    // The dead zone of a value in -kAxisRange .. kAxisRange.
    static int32_t DeadZone(int32_t value);

private:
    static void Configure(const AttachedDevice& device);
};

// Releases every device and stops the backend. Always true.
bool ReleaseInputDevices();

} // namespace vyk
