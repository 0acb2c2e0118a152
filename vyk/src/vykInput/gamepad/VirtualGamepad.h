#pragma once

#include "vykInput/bindings/InputBindings.h"
#include "vykInput/devices/DirectInputDevices.h"
#include "vykInput/devices/InputDevice.h"
#include "vykInput/devices/InputDeviceRecord.h"
#include "vykSys/text/String.h"

#include <cstdint>

namespace vyk {

class InputBackend;

// What the number keys 1 to 7 act on: the player's dark gifts and the HUD's gift icon. The game UI
// installs it while it holds a player; without one the keys do nothing.
class DarkGiftKeys {
public:
    virtual ~DarkGiftKeys() = default;

    // False while the HUD holds the keys back.
    virtual bool Accepting() = 0;
    virtual int32_t SelectedGift() = 0;
    virtual bool HasGift(int32_t gift) = 0;
    // Shows the gift on the HUD's icon, turned by -angle.
    virtual void ShowGift(int32_t gift, float angle) = 0;
    virtual void SelectGift(int32_t gift) = 0;
    // Plays a new instance of the scripted sound of that name once.
    virtual void PlaySound(const char* name) = 0;
};

// Makes whatever the player uses (a gamepad with the keyboard, the mouse with the keyboard, or the
// keyboard alone) look like one gamepad of kDigitalCount digital and kAnalogCount analog channels. Each
// of the kButtonCount virtual buttons is bound to up to two physical inputs (InputBindings); the device
// layer's events keep the state of every button, key and axis of the selected configuration.
//
// Input states: kUp or kDown, plus kWentDown / kWentUp in the frame of the change. After a device is
// selected the first poll reads the whole state; later polls read the changes. Main thread only; every
// buffer is part of the object, so polling allocates nothing.
class VirtualGamepad : public Gamepad {
public:
    static constexpr int32_t kDigitalCount = 16;
    static constexpr int32_t kAnalogCount = 5;
    static constexpr int32_t kButtonCount = InputBindings::kBindingCount;
    static constexpr int32_t kEventCount = 256;
    static constexpr int32_t kStateCount = 256;
    static constexpr int32_t kAxisCount = 16;
    // Input states.
    static constexpr int32_t kDown = InputEvent::kDown;
    static constexpr int32_t kUp = InputEvent::kUp;
    static constexpr int32_t kWentDown = 0x10;
    static constexpr int32_t kWentUp = 0x20;
    // The virtual buttons the analog rules read: up, down, left, right and the look modifier.
    static constexpr int32_t kUpButton = 7;
    static constexpr int32_t kDownButton = 8;
    static constexpr int32_t kLeftButton = 9;
    static constexpr int32_t kRightButton = 10;
    static constexpr int32_t kLookButton = 11;
    static constexpr const char* kDarkGiftSound = "sfx/ScriptedSND/General/MNU_darkgifthilite";

    // Starts the device layer over the backend (not owned), lists the devices and selects
    // one: the remembered one (the PC setting InputDevice), else the first pad, mouse or keyboard that
    // can be set up. Bindings come from the file at bindingsPath (empty: the defaults).
    VirtualGamepad(InputBackend* backend, const String& bindingsPath);
    // Releases every device.
    ~VirtualGamepad() override;

    int32_t Digital(int32_t channel) const override;
    float Analog(int32_t channel) const override;
    // The poll: once per frame.
    void Update() override;

    int32_t DeviceCount() const { return m_deviceCount; }
    // Index into the device list; -1 while none is selected.
    int32_t CurrentDeviceIndex() const { return m_currentDevice; }
    const InputDeviceRecord& DeviceRecord(int32_t index) const { return m_devices[index]; }
    // Selects the configuration with that id, releasing the one before. False, with none selected,
    // when no record has the id or its devices cannot be set up.
    bool SelectDevice(int32_t id);

    // The binding table, record i for virtual button i; the controls page edits it in place.
    InputBinding* Bindings() { return m_bindings; }
    // Every record {i, 0, 0}, then each given record into the slot its index names (others skipped).
    void SetBindings(const InputBinding* records, int32_t count);
    // The key's name for a key word, "button n" (counting from 1) for a button word, else "".
    static String BindingName(int32_t word);
    // The input state of a binding word; 0 for the empty word.
    int32_t BindingState(int32_t word) const;
    // The states of the virtual button's two inputs together; a button held leaves out kWentUp.
    int32_t ButtonState(int32_t button) const;
    // The next key or button pressed is not applied but kept as its binding word: TakeCapture answers
    // -1 until then, then the word once. A key held already when armed is not taken.
    void ArmCapture() { m_capture = -1; }
    int32_t TakeCapture();

    // The arrow buttons override the left stick: left/right on channel 0, up/down on channel 1.
    float KeyOverride(int32_t channel, float value) const;
    // While the look modifier is held the movement channels read 0 and the stick or the arrow keys
    // steer two integrated look values on channels 2 and 3, at most 1 either way; every read of
    // channel 2 or 3 integrates one frame, so each is read once per frame. Letting the modifier go
    // zeroes them.
    float LookMode(int32_t channel, float value) const;

    // Not owned; null while there is no player (the keys do nothing then).
    void SetDarkGiftKeys(DarkGiftKeys* keys) { m_darkGiftKeys = keys; }
    DarkGiftKeys* GetDarkGiftKeys() const { return m_darkGiftKeys; }

private:
    // Lists the devices again and selects one as at start-up; the remembered device stays as it was,
    // so that a pad unplugged and plugged in again takes over again.
    void Rescan();
    void ChooseDevice();
    void ResetState();
    void HandleEvent(const InputEvent& event);
    void HandleDarkGiftKeys();
    bool ButtonDown(int32_t button) const;
    bool ButtonKeyDown(int32_t button) const;

    InputDeviceRecord m_devices[DirectInputDevices::kMaxDevices] = {};
    int32_t m_deviceCount = 0;
    InputEvent m_events[kEventCount] = {};
    int32_t m_currentDevice = -1;
    InputBinding m_bindings[kButtonCount] = {};
    bool m_flush = false;
    int32_t m_capture = 0; // 0 idle, -1 armed, else the captured binding word
    int32_t m_buttonState[kStateCount] = {};
    int32_t m_keyState[kStateCount] = {};
    float m_axisValue[kAxisCount] = {};
    mutable float m_lookX = 0.0f;
    mutable float m_lookY = 0.0f;
    String m_bindingsPath;
    DarkGiftKeys* m_darkGiftKeys = nullptr;
};

} // namespace vyk
