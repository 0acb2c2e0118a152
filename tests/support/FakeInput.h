#pragma once

// Channel sources and input devices for tests, whose channels a test sets by hand: the sources a
// channel map, a switch or the common keys read in place of the real devices.

#include "vykInput/channels/ChannelSource.h"
#include "vykInput/devices/InputDevice.h"
#include "vykInput/devices/InputSystem.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A channel source whose channels a test sets by hand, frame by frame. It reads the inputs it is given
// (for the update order) and notes its name in a log at every update.
class FakeChannelSource : public vyk::ChannelSource {
public:
    explicit FakeChannelSource(std::string name = "", std::vector<std::string>* log = nullptr)
        : m_name(std::move(name)), m_log(log)
    {
    }

    int32_t Digital(int32_t channel) const override
    {
        auto found = digital.find(channel);
        return found != digital.end() ? found->second : vyk::DigitalUp;
    }
    float Analog(int32_t channel) const override
    {
        auto found = analog.find(channel);
        return found != analog.end() ? found->second : 0.0f;
    }
    void Update() override
    {
        ++updates;
        if (m_log)
            m_log->push_back(m_name);
    }
    void Visit(vyk::Array<vyk::ChannelSource*>& sources) const override
    {
        for (vyk::ChannelSource* input : inputs)
            AppendOnce(sources, input);
    }

    std::map<int32_t, int32_t> digital;
    std::map<int32_t, float> analog;
    std::vector<vyk::ChannelSource*> inputs;
    int updates = 0;

private:
    std::string m_name;
    std::vector<std::string>* m_log;
};

// A device of any type whose channel ch reads base + ch (digital) and base + ch (analog) unless a test
// sets it, so that a map's wiring shows in what its channels read.
template <typename Base>
class FakeDeviceOf : public Base {
public:
    FakeDeviceOf(int32_t type, int32_t base) : m_type(type), m_base(base) {}

    int32_t DeviceType() const override { return m_type; }
    vyk::InputDevice* AsType1() override { return m_type == vyk::InputDevice::kType1 ? this : nullptr; }
    vyk::InputDevice* AsType2() override { return m_type == vyk::InputDevice::kType2 ? this : nullptr; }

    int32_t Digital(int32_t channel) const override
    {
        auto found = digital.find(channel);
        return found != digital.end() ? found->second : m_base + channel;
    }
    float Analog(int32_t channel) const override { return static_cast<float>(m_base + channel); }
    void Update() override {}
    void Visit(vyk::Array<vyk::ChannelSource*>& sources) const override
    {
        for (vyk::ChannelSource* input : inputs)
            vyk::ChannelSource::AppendOnce(sources, input);
    }

    std::map<int32_t, int32_t> digital;
    std::vector<vyk::ChannelSource*> inputs;

private:
    int32_t m_type;
    int32_t m_base;
};

using FakeDevice = FakeDeviceOf<vyk::InputDevice>;

class FakeGamepad : public FakeDeviceOf<vyk::Gamepad> {
public:
    explicit FakeGamepad(int32_t base) : FakeDeviceOf(vyk::InputDevice::kGamepadType, base) {}
};

// Offers its devices in order; a test makes it as the input system.
class FakeInputSystem : public vyk::InputSystem {
public:
    void ForEachDevice(DeviceCallback callback) override
    {
        for (vyk::InputDevice* device : devices)
            callback(device);
    }

    std::vector<vyk::InputDevice*> devices;
};
