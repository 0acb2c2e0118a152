#include "game/input/Input.h"

#include "vykInput/gamepad/PCInputSystem.h"
#include "vykInput/gamepad/VirtualGamepad.h"

#include <iterator>

namespace {

// The play group's digital channels and the gamepad buttons they read by default.
struct PlayBinding {
    int32_t channel;
    int32_t button;
};

constexpr PlayBinding kPlayPadDefaults[] = {
    {88, 2},  {89, 3},  {90, 0},  {91, 1},  {92, 5},  {93, 6},  {94, 10}, {95, 8},
    {96, 4},  {99, 7},  {100, 13}, {107, 9}, {108, 11}, {111, 15}, {112, 0},
};

constexpr int32_t kPlayAnalogCount = 4;

} // namespace

Input::Input(vyk::ChannelSource* gamepad) : vyk::ChannelMap(kDigitalCount, kAnalogCount)
{
    m_gamepadGame.SetSource(gamepad);
    m_playSwitch.SetSource(1, &m_gamepadGame);
    m_playSwitch.Select(0);
    m_secondSwitch.SetSource(1, &m_gamepadGame);
    m_secondSwitch.Select(0);
    m_thirdSwitch.SetSource(1, &m_gamepadGame);
    m_thirdSwitch.Select(0);
    for (const PlayBinding& binding : kPlayPadDefaults)
        SetDigital(binding.channel, &m_playSwitch, binding.button);
    for (int32_t channel = 0; channel < kPlayAnalogCount; ++channel)
        SetAnalog(channel, &m_playSwitch, channel);
}

Input* Input::Instance()
{
    if (Input* input = vyk::InstanceSlot<Input>::Instance())
        return input;
    vyk::PCInputSystem* system = vyk::PCInputSystem::Instance();
    return Create(system ? system->Gamepad() : nullptr);
}

void Input::SetEnabled(bool on)
{
    Input* input = Instance();
    input->m_playSwitch.Select(on ? 1 : 0);
    vyk::ChannelSource::UpdateAll();
    input->m_playEnabled = on;
}

void Input::SetSecondGroupEnabled(bool on)
{
    Input* input = Instance();
    input->m_secondSwitch.Select(on ? 1 : 0);
    vyk::ChannelSource::UpdateAll();
    input->m_secondEnabled = on;
}

void Input::SetThirdGroupEnabled(bool on)
{
    Input* input = Instance();
    input->m_thirdSwitch.Select(on ? 1 : 0);
    vyk::ChannelSource::UpdateAll();
    input->m_thirdEnabled = on;
}
