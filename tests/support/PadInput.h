#pragma once

#include "game/input/Input.h"
#include "tests/support/FakeInput.h"
#include "tests/support/FakeInputBackend.h"
#include "tests/support/ScopedService.h"
#include "vykApp/frame/GameBase.h"
#include "vykApp/system/PcSettings.h"
#include "vykInput/gamepad/VirtualGamepad.h"

#include <cstring>
#include <memory>

// The game's Input over a virtual gamepad whose keyboard a test drives by hand (the mouse cannot be set up,
// so the keyboard is the device chosen), offered as the input system's one device as on the PC, with PC
// settings of its own. Frame runs one frame of every input source.
class PadInput {
public:
    PadInput()
    {
        settings->SetDefaults();
        memset(settings->InputDevice, 0, sizeof(settings->InputDevice));
        backend.refused.insert({vyk::kMouseDevice, 0});
        gamepad = std::make_unique<vyk::VirtualGamepad>(&backend, vyk::String());
        system->devices = {gamepad.get()};
        Input::Create();
    }
    ~PadInput()
    {
        Input::Destroy();
        gamepad.reset();
    }
    PadInput(const PadInput&) = delete;
    PadInput& operator=(const PadInput&) = delete;

    void Key(int32_t code, bool down) { backend.Key(code, down); }
    void Frame() { vyk::ChannelSource::UpdateAll(); }

    vyktest::ScopedService<PcSettings> settings;
    vyktest::ScopedService<vyk::InputSystem, FakeInputSystem> system;
    FakeInputBackend backend;
    std::unique_ptr<vyk::VirtualGamepad> gamepad;
};
