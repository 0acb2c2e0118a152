#pragma once

#include "platform/input/InputBackend.h"

union SDL_Event;

namespace vyk {

// The input backend over SDL. It follows every input event through an event watch, so that it sees
// them as they enter SDL's queue, whoever takes them out (the main window does), and events pushed
// with SDL_PushEvent count like real ones: held keys, buttons and axes are kept here rather than read
// from SDL's own state, which pushed events do not change.
//
// Keys are given in the engine's key codes (KeyCodeOf); game controllers through SDL's controller
// layout, with the buttons numbered as kPadButtons lists them and the axes in SDL's order (left x, left
// y, right x, right y, left trigger, right trigger). A controller's product id is its joystick GUID.
class SdlInputBackend : public InputBackend {
public:
    static constexpr int kMaxPads = 16;
    // Changes a device buffers between reads; further changes are dropped until it is read.
    static constexpr int kBufferSize = 256;

    SdlInputBackend() = default;
    ~SdlInputBackend() override { Close(); }
    SdlInputBackend(const SdlInputBackend&) = delete;
    SdlInputBackend& operator=(const SdlInputBackend&) = delete;

    bool Open() override;
    void Close() override;
    int32_t ListDevices(AttachedDevice* devices, int32_t capacity) override;
    bool TakeDevicesChanged() override;
    bool OpenDevice(int32_t kind, int32_t handle) override;
    void CloseDevice(int32_t kind, int32_t handle) override;
    bool HasFocus() const override { return m_focus; }
    int32_t ReadItems(int32_t kind, int32_t handle, RawInputItem* items, int32_t capacity) override;
    void DropItems(int32_t kind, int32_t handle) override;
    bool ReadKeys(uint8_t* down) override;
    bool ReadMouse(MouseReading* reading) override;
    bool ReadPad(int32_t handle, int32_t* axes, uint8_t* buttons) override;
    uint32_t Milliseconds() const override;

    // The engine's key code of an SDL scancode; -1 for a key it has no code for.
    static int32_t KeyCodeOf(int32_t scancode);
    // The first SDL scancode with that key code; 0 (SDL's unknown key) when there is none.
    static int32_t ScancodeOf(int32_t keyCode);

private:
    struct Buffer {
        RawInputItem items[kBufferSize];
        int32_t first = 0;
        int32_t count = 0;

        void Push(const RawInputItem& item);
        int32_t Take(RawInputItem* out, int32_t capacity);
        void Clear() { first = count = 0; }
    };
    struct Pad {
        void* controller = nullptr; // the open SDL controller; null for a free slot
        int32_t instance = -1;
        int32_t axes[kMaxPadAxes] = {};
        uint8_t buttons[kMaxPadButtons] = {};
        Buffer buffer;
    };

    static int Watch(void* backend, SDL_Event* event);
    void Follow(const SDL_Event& event);
    void FollowInput(const SDL_Event& event);
    void LetGo();
    void RefreshPad(Pad& pad);
    // A change of a button's state, buffered; the same state again is no change.
    static void SetPadButton(Pad& pad, int32_t index, uint8_t down, uint32_t timestamp);
    Pad* FindPad(int32_t instance);

    bool m_open = false;
    bool m_controllers = false; // the controller subsystem started
    bool m_focus = true;        // the window is shown on top at start; a window system that never
                                // reports focus (the dummy video driver) keeps it
    bool m_devicesChanged = false;
    bool m_keyboardOpen = false;
    bool m_mouseOpen = false;
    uint8_t m_keys[kKeyCount] = {};
    Buffer m_keyBuffer;
    MouseReading m_mouse = {};
    Pad m_pads[kMaxPads];
};

} // namespace vyk
