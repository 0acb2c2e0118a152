#include "game/input/Input.h"

#include "vykInput/bindings/InputBindings.h"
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

// The HUD group's analog channels read the pad's stick.
constexpr int32_t kHudFirstAnalog = 8;
constexpr int32_t kHudAnalogCount = 2;

} // namespace

// The game's keyboard numbering leaves 13, 14 and 134 unnamed; they are the keys a menu needs beside the
// arrows: Enter chooses, Escape goes back, Backspace pauses (Escape pauses through the pad's own binding).
const HudKeysAndButtons::Binding HudKeysAndButtons::kBindings[kChannelCount] = {
    {115, 9, 166, 0x4C},  // numpad 5
    {116, 14, 14, 0x0E},  // backspace
    {117, 2, 153, 0xCB},  // left
    {118, 3, 154, 0xCD},  // right
    {119, 0, 151, 0xC8},  // up
    {120, 1, 152, 0xD0},  // down
    {121, 5, 134, 0x01},  // escape
    {122, 4, 13, 0x1C},   // enter
};

HudKeysAndButtons::HudKeysAndButtons(vyk::ChannelSource* gamepad, const vyk::VirtualGamepad* keyboard)
    : m_gamepad(vyk::NullChannelSource::OrNull(gamepad)), m_keyboard(keyboard)
{
}

int32_t HudKeysAndButtons::Digital(int32_t channel) const
{
    if (channel < 0 || channel >= kChannelCount)
        return vyk::DigitalUp;
    const Binding& binding = kBindings[channel];
    const bool key = m_keyboard && (m_keyboard->BindingState(vyk::BindingWord::Key(binding.scanCode)) &
                                    vyk::VirtualGamepad::kDown) != 0;
    const bool button = (m_gamepad->Digital(binding.button) & vyk::DigitalDown) != 0;
    return key || button ? vyk::DigitalDown : vyk::DigitalUp;
}

void HudKeysAndButtons::Visit(vyk::Array<vyk::ChannelSource*>& sources) const
{
    AppendOnce(sources, m_gamepad);
}

Input::Input(vyk::ChannelSource* gamepad)
    : vyk::ChannelMap(kDigitalCount, kAnalogCount),
      m_hudInputs(gamepad, dynamic_cast<const vyk::VirtualGamepad*>(gamepad))
{
    m_gamepadGame.SetSource(gamepad);
    m_playSwitch.SetSource(1, &m_gamepadGame);
    m_playSwitch.Select(0);
    m_secondSwitch.SetSource(1, &m_gamepadGame);
    m_secondSwitch.Select(0);
    for (const PlayBinding& binding : kPlayPadDefaults)
        SetDigital(binding.channel, &m_playSwitch, binding.button);
    for (int32_t channel = 0; channel < kPlayAnalogCount; ++channel)
        SetAnalog(channel, &m_playSwitch, channel);

    m_hudGame.SetSource(&m_hudInputs);
    m_hudSwitch.SetSource(1, &m_hudGame);
    m_hudSwitch.Select(1);
    for (int32_t i = 0; i < HudKeysAndButtons::kChannelCount; ++i)
        SetDigital(HudKeysAndButtons::kBindings[i].channel, &m_hudSwitch, i);
    for (int32_t i = 0; i < kHudAnalogCount; ++i)
        SetAnalog(kHudFirstAnalog + i, &m_hudSwitch, i);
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

void Input::SetHudEnabled(bool on)
{
    Input* input = Instance();
    input->m_hudSwitch.Select(on ? 1 : 0);
    input->m_hudEnabled = on;
}
