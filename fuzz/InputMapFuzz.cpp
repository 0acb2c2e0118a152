// Feeds arbitrary bytes to the game's reader of input-map files, with a keyboard and a pad present so that
// every kind of line binds. Whatever the text, the reader must stay inside it and its own buffers, and the
// channels no line may rebind must keep their defaults.

#include "fuzz/FuzzSupport.h"
#include "game/input/Input.h"
#include "vykInput/devices/InputDevice.h"
#include "vykInput/devices/InputSystem.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace InputMapFuzz {

namespace {

// A device whose inputs are all down, so that every logical channel bound to it reads down.
class HeldDevice : public vyk::Gamepad {
public:
    explicit HeldDevice(int32_t kind) : m_kind(kind) {}
    int32_t DeviceType() const override { return m_kind; }
    vyk::InputDevice* AsType2() override { return m_kind == kType2 ? this : nullptr; }
    vyk::Gamepad* AsGamepad() override { return m_kind == kGamepadType ? this : nullptr; }
    int32_t Digital(int32_t) const override { return vyk::DigitalDown; }
    float Analog(int32_t) const override { return 0.0f; }
    void Update() override {}

private:
    int32_t m_kind;
};

class Devices : public vyk::InputSystem {
public:
    void ForEachDevice(DeviceCallback callback) override
    {
        callback(&keyboard);
        callback(&pad);
    }
    HeldDevice keyboard{vyk::InputDevice::kType2};
    HeldDevice pad{vyk::InputDevice::kGamepadType};
};

} // namespace

int TestOneInput(const uint8_t* data, size_t size)
{
    fuzz::SilenceDebugLog();
    vyk::InputSystem::Create<Devices>();
    Input* input = Input::Create();
    input->ReadInputMap(data, static_cast<int32_t>(size), "fuzz.imp");
    Input::SetEnabled(true);
    vyk::ChannelSource::UpdateAll();
    // Off-play and HUD channels read the pad's held buttons; the map touches none of them.
    for (int32_t channel : {76, 85, 115, 122})
        if (!(input->Digital(channel) & vyk::DigitalDown))
            abort();
    Input::Destroy();
    vyk::InputSystem::Destroy();
    return 0;
}

} // namespace InputMapFuzz
