#pragma once

#include "vykInput/channels/ChannelGame.h"
#include "vykInput/channels/ChannelMap.h"
#include "vykInput/channels/ChannelSwitch.h"
#include "vykSys/memory/Service.h"

#include <cstdint>

// The game's one logical input device: 124 digital and 10 analog channels, numbered by the game, over the
// PC's one device, the virtual gamepad. The play group (digital 88 to 112, analog 0 to 3) reads the pad
// through a game source, which keeps press and release edges, and a switch that turns the whole group off;
// it is off until SetEnabled(true). Channels no group binds read as released and 0.0.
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
    // The off-play group (what the game reads while the player does not steer: the debug cameras' views)
    // and the HUD group, switched like the play group; both start off.
    static void SetSecondGroupEnabled(bool on);
    static void SetThirdGroupEnabled(bool on);
    bool IsSecondGroupEnabled() const { return m_secondEnabled; }
    bool IsThirdGroupEnabled() const { return m_thirdEnabled; }

private:
    vyk::ChannelGame m_gamepadGame{kDigitalCount};
    // Slot 0 is the null source (the group off), slot 1 the gamepad's game source.
    vyk::ChannelSwitch<2> m_playSwitch{true};
    bool m_playEnabled = false;
    vyk::ChannelSwitch<2> m_secondSwitch{true};
    vyk::ChannelSwitch<2> m_thirdSwitch{true};
    bool m_secondEnabled = false;
    bool m_thirdEnabled = false;
};
