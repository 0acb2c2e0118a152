#pragma once

#include "vykInput/channels/ChannelGame.h"
#include "vykInput/channels/ChannelMap.h"
#include "vykInput/channels/ChannelSwitch.h"
#include "vykSys/memory/Service.h"

#include <cstdint>

namespace vyk {
class VirtualGamepad;
}

// The HUD group's input: each channel is down while its pad button or its keyboard key is down. A player
// without a pad works the menus with the keys, one with a pad with either. The keys are read from the
// virtual gamepad, which sees the whole keyboard although it offers only the keys its buttons are bound to.
class HudKeysAndButtons : public vyk::ChannelSource {
public:
    // A logical channel of the group with its defaults: the pad button, and the key in the game's keyboard
    // numbering (the input-map file's), with the scan code that key is on this keyboard.
    struct Binding {
        int32_t channel;
        int32_t button;
        int32_t key;
        int32_t scanCode;
    };
    static constexpr int32_t kChannelCount = 8;
    static const Binding kBindings[kChannelCount];

    // Either may be null: its inputs then stay up.
    HudKeysAndButtons(vyk::ChannelSource* gamepad, const vyk::VirtualGamepad* keyboard);

    // Own channel i is the group's channel kBindings[i].channel: down or up, without edges.
    int32_t Digital(int32_t channel) const override;
    // The pad's own analog channels.
    float Analog(int32_t channel) const override { return m_gamepad->Analog(channel); }
    void Update() override {}
    void Visit(vyk::Array<vyk::ChannelSource*>& sources) const override;

private:
    vyk::ChannelSource* m_gamepad;
    const vyk::VirtualGamepad* m_keyboard;
};

// The game's one logical input device: 124 digital and 10 analog channels, numbered by the game, over the
// PC's one device, the virtual gamepad. Each group of channels reads through a game source, which keeps
// press and release edges, and a switch that turns the whole group off. The play group (digital 88 to
// 112, analog 0 to 3) reads the pad and is off until SetEnabled(true). The HUD group (digital 115 to 122,
// analog 8 and 9), which the HUD and the menus read, is on after construction although its flag reads
// false; its digital channels follow both the pad's buttons and the keyboard's keys. Channels no group
// binds read as released and 0.0.
class Input : public vyk::ChannelMap, public vyk::Service<Input, vyk::AllocKind::Game, "Input"> {
public:
    static constexpr int32_t kDigitalCount = 124;
    static constexpr int32_t kAnalogCount = 10;

    // Builds the map over the gamepad (null: nothing is bound and every channel is at rest).
    explicit Input(vyk::ChannelSource* gamepad);

    // The one Input, built on the first call over the PC input system's gamepad.
    static Input* Instance();
    // Turns the play group on or off at once: the switch changes, and every source updates so that the
    // change is read in the same frame.
    static void SetEnabled(bool on);
    bool IsEnabled() const { return m_playEnabled; }
    // The off-play group (what the game reads while the player does not steer: the debug cameras' views),
    // switched like the play group; it starts off.
    static void SetSecondGroupEnabled(bool on);
    bool IsSecondGroupEnabled() const { return m_secondEnabled; }
    // The HUD group: the switch changes at once, the channels read the change from the sources' next
    // update.
    static void SetHudEnabled(bool on);
    bool IsHudEnabled() const { return m_hudEnabled; }

private:
    vyk::ChannelGame m_gamepadGame{kDigitalCount};
    // Slot 0 is the null source (the group off), slot 1 the group's game source.
    vyk::ChannelSwitch<2> m_playSwitch{true};
    bool m_playEnabled = false;
    vyk::ChannelSwitch<2> m_secondSwitch{true};
    bool m_secondEnabled = false;
    HudKeysAndButtons m_hudInputs;
    vyk::ChannelGame m_hudGame{HudKeysAndButtons::kChannelCount};
    vyk::ChannelSwitch<2> m_hudSwitch{true};
    bool m_hudEnabled = false;
};
