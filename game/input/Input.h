#pragma once

#include "vykInput/channels/ChannelAcDc.h"
#include "vykInput/channels/ChannelGame.h"
#include "vykInput/channels/ChannelMap.h"
#include "vykInput/channels/ChannelSwitch.h"
#include "vykSys/containers/GenericNotifier.h"
#include "vykSys/memory/Service.h"
#include "vykSys/text/String.h"

#include <cstdint>

namespace vyk {
class InputDevice;
class VirtualGamepad;
} // namespace vyk

// What the HUD registers with the Input to hear of it; the Input itself never notifies its listeners.
class InputListener {
public:
    virtual ~InputListener() = default;
};

// The pad's buttons with the keyboard's menu keys folded in: a button reads down while the pad's button or
// the key that stands for it in the menus is down. The keys are read from the virtual gamepad, which sees
// the whole keyboard although it offers only the keys its buttons are bound to, so that a player whose pad
// is a real gamepad still works the menus with Enter, Escape and the arrows.
class MenuKeysAndButtons : public vyk::ChannelSource {
public:
    // A pad button of the HUD group and the keyboard's scan code for the same menu action.
    struct MenuKey {
        int32_t button;
        int32_t scanCode;
    };
    static constexpr int32_t kMenuKeyCount = 8;
    static const MenuKey kMenuKeys[kMenuKeyCount];

    // Either may be null: its inputs then stay up. Both are null until set.
    void SetSources(vyk::ChannelSource* gamepad, const vyk::VirtualGamepad* keyboard);

    // Down or up, without edges.
    int32_t Digital(int32_t button) const override;
    float Analog(int32_t channel) const override { return m_gamepad->Analog(channel); }
    void Update() override {}
    void Visit(vyk::Array<vyk::ChannelSource*>& sources) const override;

private:
    vyk::ChannelSource* m_gamepad = vyk::NullChannelSource::Instance();
    const vyk::VirtualGamepad* m_keyboard = nullptr;
};

// The debug console's key on the keyboard, F1, read from the virtual gamepad (which sees the whole
// keyboard) with its press and release: a keyboard-only configuration binds no button to
// the console's open and back channels of the common keys, and the game's wiring of them reads it.
// Channel kKeyOnly reads the key; kKeyOrPadBack the key or the pad's back button (its channel 11).
class ConsoleKeyboardKey : public vyk::ChannelSource {
public:
    enum Channel : int32_t { kKeyOnly = 0, kKeyOrPadBack = 1 };
    static constexpr int32_t kScanCode = 0x3B;
    static constexpr int32_t kPadBackChannel = 11;

    explicit ConsoleKeyboardKey(vyk::VirtualGamepad* gamepad) : m_gamepad(gamepad) {}

    int32_t Digital(int32_t channel) const override;
    float Analog(int32_t) const override { return 0.0f; }
    // The gamepad polls in its own update.
    void Update() override {}
    void Visit(vyk::Array<vyk::ChannelSource*>& sources) const override;

private:
    vyk::VirtualGamepad* m_gamepad;
};

// The game's one logical input device: 124 digital and 10 analog channels, numbered by the game, over the
// mouse, the keyboard and the gamepad. The channels form four groups, each switched on and off whole, once
// for the keyboard and once for the pad: play (digital 88 to 112, analog 0 to 3), off-play (76 to 86,
// analog 4 to 7), HUD (115 to 122, analog 8 and 9) and skip (123). A switch's slot 0 is the null source
// (the group off), slot 1 the group's reader of its device. Channels 71, 72, 74, 75, 87, 113 and 114 read
// the mouse or the keyboard straight and belong to no group. A channel bound for both devices reads the
// pad. Channels nothing binds read as released and 0.0. The input-map file rebinds the twelve gameplay
// channels by name.
class Input : public vyk::ChannelMap,
              public vyk::GenericNotifier<InputListener>,
              public vyk::Service<Input, vyk::AllocKind::Game, "Input"> {
public:
    static constexpr int32_t kDigitalCount = 124;
    static constexpr int32_t kAnalogCount = 10;
    // The reader's limit on a line of the input-map file, its end excluded.
    static constexpr int32_t kMaxLineLength = 255;
    // The keyboard's channels run past the logical ones: its numbered keys go up to 170.
    static constexpr int32_t kKeyboardChannelCount = 256;

    // Takes the devices the input system offers, binds the defaults and reads "malrek"'s input map.
    Input();
    // Lets the devices go with the map, so that a later Input takes the input system's devices afresh.
    ~Input() override;

    // The one Input, built on the first call.
    static Input* Instance();
    // Turns the play group on or off at once: the switches change, and every source updates so that the
    // change is read in the same frame.
    static void SetEnabled(bool on);
    bool IsEnabled() const { return m_playEnabled; }
    // The other groups change at the switches' next update.
    static void SetOffPlayEnabled(bool on);
    bool IsOffPlayEnabled() const { return m_offPlayEnabled; }
    static void SetHudEnabled(bool on);
    bool IsHudEnabled() const { return m_hudEnabled; }
    static void SetSkipEnabled(bool on);
    bool IsSkipEnabled() const { return m_skipEnabled; }
    // The game sources of the keyboard and the pad skip their updates while off, so that every channel read
    // through them keeps the state it had: the hook's pause.
    void SetGameSourcesUpdating(bool updating)
    {
        m_keyboardGame.SetEnabled(updating);
        m_gamepadGame.SetEnabled(updating);
    }
    bool GameSourcesUpdating() const { return m_keyboardGame.IsEnabled() && m_gamepadGame.IsEnabled(); }

    // Keeps the first device of each kind (1 mouse, 2 keyboard, 3 gamepad); no gamepad while the debug
    // flag "Force Keyboard Controls" is set.
    static void OnInputDevice(vyk::InputDevice* device);

    // Reads the input map of the character: "assets/etypes/<name>/<name>.imp" under the data path. Nothing
    // happens for a missing or empty file.
    void LoadInputMap(const vyk::String& name);
    // Hands every line of an input-map text to AddMapping. A line longer than kMaxLineLength is refused
    // with a message naming the file and the line.
    void ReadInputMap(const uint8_t* data, int32_t size, const char* fileName);
    // Rebinds a gameplay channel by its name to a pad button or a key by name.
    void AddMapping(const char* destination, const char* source);

    // The keyboard switches of the play, off-play and HUD groups, the devices present, then every input
    // the channels read, so that the map updates after all of its switches.
    void Visit(vyk::Array<vyk::ChannelSource*>& sources) const override;

private:
    void BindKeyboard();
    void BindMouse();
    void BindGamepad();

    // Tracks every key a binding or the input map may name, so that none reads untracked on its first frame.
    vyk::ChannelGame m_keyboardGame{kKeyboardChannelCount};
    vyk::ChannelGame m_gamepadGame{kDigitalCount};
    bool m_playEnabled = false;
    vyk::ChannelSwitch<2> m_playKeyboard{true};
    vyk::ChannelSwitch<2> m_playGamepad{true};
    bool m_offPlayEnabled = true;
    vyk::ChannelSwitch<2> m_offPlayKeyboard{true};
    vyk::ChannelSwitch<2> m_offPlayGamepad{true};
    bool m_hudEnabled = false;
    vyk::ChannelSwitch<2> m_hudKeyboard{true};
    vyk::ChannelSwitch<2> m_hudGamepad{true};
    bool m_skipEnabled = false;
    vyk::ChannelSwitch<2> m_skipKeyboard{true};
    vyk::ChannelSwitch<2> m_skipGamepad{true};
    vyk::ChannelAcDc m_keyboardConverter;
    // The HUD group's pad side: the pad with the menu keys, through a game source of its own for the edges.
    MenuKeysAndButtons m_menuInputs;
    vyk::ChannelGame m_menuGame{kDigitalCount};
};
