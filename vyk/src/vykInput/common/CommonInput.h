#pragma once

#include "vykInput/channels/ChannelMap.h"
#include "vykSys/debug/ConsoleKeys.h"
#include "vykSys/memory/Service.h"

#include <cstdint>

namespace vyk {
class Gamepad;
class InputDevice;
} // namespace vyk

// The common keys: the channel map that works in every state of the game (pause, single step, the
// debug console, the test behaviours), 71 digital and 8 analog channels wired at construction to the
// devices the input system offers. The console reads its keys through it: a consumed channel is
// latched, so that the key does not act again until it has been let go.
//
// Devices attach by type, the first of each type for the whole run: a type-2 device, a type-1 device
// and the gamepad, which stays out while "Force Keyboard Controls" is on. The gamepad's wiring is the
// game hook's when it takes it (SetupInputMap), else the default table.
class CommonInput : public vyk::ChannelMap,
                    public vyk::InputChannels,
                    public vyk::Service<CommonInput, vyk::AllocKind::VykInput, "CommonInput"> {
public:
    static constexpr int32_t kDigitalCount = 71;
    static constexpr int32_t kAnalogCount = 8;

    ~CommonInput() override;

    // The one instance; null before Create and after Destroy.
    static CommonInput* Get() { return Instance(); }

    // Keeps the device as the device of its type, unless one is kept already.
    static void AttachDevice(vyk::InputDevice* device);
    // Forgets the kept devices: for an input system whose devices go away.
    static void ForgetDevices();
    // The change function of the flag "Exit game": switching it on switches it off again and asks the
    // program to end through its normal shutdown. Switching it off does nothing.
    static void OnExitGame(int32_t value, uint32_t flag);

    // The attached devices: the type-2 device, the type-1 device and the gamepad, those that are kept.
    void Visit(vyk::Array<vyk::ChannelSource*>& sources) const override;

    uint32_t ChannelState(int32_t channel) const override { return static_cast<uint32_t>(Digital(channel)); }
    void ConsumeChannel(int32_t channel) override { Latch(channel); }

    // A map of its own over the kept devices, beside the one instance: each debug camera view reads its
    // keys through one.
    CommonInput();
};
