/*
 * Turns the events of the selected device configuration into the channels of one gamepad. Update
 * drains the device layer into arrays of button, key and axis states, where HandleEvent marks
 * changes with edge bits that last until the next Update. Digital and Analog work out a channel on
 * demand from those arrays, the digital ones through the binding table. SelectDevice is where a
 * configuration becomes current: it clears the input states and asks for a full read. Reading the
 * look channels changes them, so the number of reads per frame matters.
 */
#include "vykInput/gamepad/VirtualGamepad.h"

#include "vykApp/frame/GameBase.h"
#include "vykApp/system/PcSettings.h"
#include "vykInput/devices/KeyNames.h"
#include "vykSys/log/DebugLog.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace vyk {

namespace {

constexpr int32_t kNoButton = -1;

// The virtual button behind each digital channel. Virtual button 11, the look modifier, has no channel.
constexpr int32_t kChannelButtons[VirtualGamepad::kDigitalCount] = {
    7, 8, 9, 10, 1, 0, 3, 2, 6, 4, 5, 14, kNoButton, kNoButton, 12, 13,
};

// Digital states of a channel.
constexpr int32_t kReadsUp = DigitalUp;
constexpr int32_t kReadsDown = DigitalDown;
constexpr int32_t kReadsPressed = DigitalDown | DigitalPressed;
constexpr int32_t kReadsReleased = DigitalUp | DigitalReleased;

// The number keys 1 to 7 select the seven dark gifts; a gift's icon turns 2 pi / 7 per gift.
constexpr int32_t kFirstGiftKey = 0x02;
constexpr int32_t kGiftCount = 7;
constexpr float kGiftAngle = 3.14159265f * 0.2857143f;

// The mouse's vertical axis is a position the motion moves; its other axes are this many times a
// poll's motion.
constexpr int32_t kMouseLookAxis = 3;
constexpr float kMouseAxisGain = 15.0f;
// Look values move at most this much per second of a held key or a full stick.
constexpr float kLookRate = 2.0f;

bool Has(int32_t state, int32_t bits)
{
    return (state & bits) != 0;
}

} // namespace

VirtualGamepad::VirtualGamepad(InputBackend* backend, const String& bindingsPath) : m_bindingsPath(bindingsPath)
{
    for (int32_t i = 0; i < kButtonCount; ++i)
        m_bindings[i] = {i, 0, 0};
    if (DirectInputDevices::Create(backend))
        m_deviceCount = std::max(DirectInputDevices::Enumerate(m_devices, DirectInputDevices::kMaxDevices), 0);
    ChooseDevice();
}

VirtualGamepad::~VirtualGamepad()
{
    ReleaseInputDevices();
}

void VirtualGamepad::ChooseDevice()
{
    // Without the PC settings no device is remembered.
    uint8_t remembered[InputDeviceRecord::kProductIdSize] = {};
    if (const PcSettings* settings = PcSettings::Instance())
        memcpy(remembered, settings->InputDevice, sizeof(remembered));
    for (int32_t i = 0; i < m_deviceCount; ++i)
        if (memcmp(m_devices[i].guidProductCopy, remembered, InputDeviceRecord::kProductIdSize) == 0 &&
            SelectDevice(m_devices[i].id))
            return;
    // Tries every pad before any mouse and every mouse before the keyboard; a failed SelectDevice
    // leaves none selected, so the search goes on.
    for (int32_t kind : {InputDeviceRecord::kGamepad, InputDeviceRecord::kMouse, InputDeviceRecord::kKeyboard})
        for (int32_t i = 0; i < m_deviceCount; ++i)
            if (!m_devices[i].active && m_devices[i].kind == kind && SelectDevice(m_devices[i].id))
                return;
}

void VirtualGamepad::Rescan()
{
    // Release needs the id from the old list, so it comes before Enumerate refills m_devices; the
    // index is dropped for the same reason.
    if (m_currentDevice >= 0)
        DirectInputDevices::Release(m_devices[m_currentDevice].id);
    m_currentDevice = -1;
    PcSettings* settings = PcSettings::Instance();
    uint8_t remembered[InputDeviceRecord::kProductIdSize] = {};
    // SelectDevice writes its choice into the settings, so the remembered id is saved here and put
    // back below; otherwise unplugging a pad would replace it with the fallback.
    if (settings)
        memcpy(remembered, settings->InputDevice, sizeof(remembered));
    m_deviceCount = std::max(DirectInputDevices::Enumerate(m_devices, DirectInputDevices::kMaxDevices), 0);
    ChooseDevice();
    if (settings)
        memcpy(settings->InputDevice, remembered, sizeof(remembered));
}

bool VirtualGamepad::SelectDevice(int32_t id)
{
    if (m_currentDevice >= 0 && m_devices[m_currentDevice].id == id)
        return true;
    if (m_currentDevice >= 0) {
        // Release lets the keyboard go too, so it must precede the Acquire that sets the keyboard
        // up for the new configuration.
        DirectInputDevices::Release(m_devices[m_currentDevice].id);
        m_devices[m_currentDevice].active = 0;
        m_currentDevice = -1;
    }
    int32_t index = 0;
    while (index < m_deviceCount && m_devices[index].id != id)
        ++index;
    if (index == m_deviceCount)
        return false;
    InputDeviceRecord& device = m_devices[index];
    // A configuration that cannot be set up is not selected: polling it would read nothing forever.
    if (!DirectInputDevices::Acquire(id)) {
        // Acquire covers a device and the keyboard; this drops whichever of the two was set up
        // before it failed.
        DirectInputDevices::Release(id);
        DebugPrint("VirtualGamepad::SelectDevice: cannot set up '%s' (%s)\n", device.productNameCopy,
                   device.configName);
        return false;
    }
    ResetState();
    m_currentDevice = index;
    device.active = 1;
    if (PcSettings* settings = PcSettings::Instance())
        memcpy(settings->InputDevice, device.guidProductCopy, InputDeviceRecord::kProductIdSize);
    InputBindings::SetDefaults(m_bindingsPath, &device, m_bindings);
    return true;
}

void VirtualGamepad::ResetState()
{
    memset(m_events, 0, sizeof(m_events));
    // Zero would mean neither up nor down: HandleEvent needs kUp in the old state to mark a press,
    // and a capture needs exactly kUp.
    std::fill(std::begin(m_buttonState), std::end(m_buttonState), kUp);
    std::fill(std::begin(m_keyState), std::end(m_keyState), kUp);
    std::fill(std::begin(m_axisValue), std::end(m_axisValue), 0.0f);
    m_flush = true;
}

void VirtualGamepad::Update()
{
    if (DirectInputDevices::DevicesChanged())
        Rescan();
    if (m_currentDevice < 0)
        return;
    const InputDeviceRecord& device = m_devices[m_currentDevice];
    const int32_t buttons = std::clamp(device.buttonCount, 0, kStateCount);
    // Edge bits describe one frame, so they go before new events arrive: a button at 0x14 (down,
    // went down) becomes 4 and stays held.
    for (int32_t i = 0; i < buttons; ++i)
        m_buttonState[i] &= ~(kWentDown | kWentUp);
    for (int32_t& state : m_keyState)
        state &= ~(kWentDown | kWentUp);
    int32_t n = 0;
    do {
        // A full buffer may mean that more is waiting, so the loop ends only on a shorter read;
        // 300 events take two rounds, 256 and 44.
        n = DirectInputDevices::Poll(device.id, m_events, kEventCount, m_flush);
        for (int32_t i = 0; i < n; ++i)
            HandleEvent(m_events[i]);
    } while (n == kEventCount);
    HandleDarkGiftKeys();
    m_flush = false;
}

void VirtualGamepad::HandleEvent(const InputEvent& event)
{
    if (event.index < 0 || event.index >= kStateCount)
        return;
    if (event.kind == InputEvent::kAxis) {
        if (event.index >= kAxisCount)
            return;
        float& value = m_axisValue[event.index];
        // A pad reports a position, which replaces the old one. Mouse motion on axis 3 is summed
        // within -1 to 1, so 0.9 plus 0.3 gives 1.0; the other mouse axes keep just the latest
        // motion, multiplied.
        if (m_devices[m_currentDevice].kind != InputDeviceRecord::kMouse)
            value = event.value;
        else if (event.index == kMouseLookAxis)
            value = std::clamp(value + event.value, -1.0f, 1.0f);
        else
            value = event.value * kMouseAxisGain;
        return;
    }
    const bool key = event.kind == InputEvent::kKey;
    if (!key && event.kind != InputEvent::kButton)
        return;
    int32_t& stored = key ? m_keyState[event.index] : m_buttonState[event.index];
    // An armed capture takes a press only from an input that is fully up. Returning before the
    // state is stored hides the press from the channels, and the matching release later finds no
    // kDown and marks no edge.
    if (m_capture == -1 && Has(event.state, kDown) && stored == kUp) {
        m_capture = event.index | (key ? BindingWord::kKeyWord : BindingWord::kButtonWord);
        return;
    }
    const int32_t old = stored;
    stored = event.state;
    // An edge needs a real change: down after up gives 0x14, up after down gives 0x28, and a down
    // repeated by a full read of a held key stays plain 4.
    if (event.state == kDown && Has(old, kUp))
        stored |= kWentDown;
    else if (event.state == kUp && Has(old, kDown))
        stored |= kWentUp;
}

void VirtualGamepad::HandleDarkGiftKeys()
{
    if (!m_darkGiftKeys || !m_darkGiftKeys->Accepting())
        return;
    for (int32_t gift = 0; gift < kGiftCount; ++gift) {
        // Only a fresh press counts, read from the raw keys and not the bindings. Key 3 (code
        // 0x04) is gift 2, with an angle of about 1.80; if several keys go down in one frame, the
        // highest gift is selected last.
        if (!Has(m_keyState[kFirstGiftKey + gift], kWentDown) || m_darkGiftKeys->SelectedGift() == gift ||
            !m_darkGiftKeys->HasGift(gift))
            continue;
        m_darkGiftKeys->ShowGift(gift, static_cast<float>(gift) * kGiftAngle);
        m_darkGiftKeys->SelectGift(gift);
        m_darkGiftKeys->PlaySound(kDarkGiftSound);
    }
}

int32_t VirtualGamepad::BindingState(int32_t word) const
{
    if (BindingWord::IsButton(word))
        return m_buttonState[BindingWord::Number(word)];
    if (BindingWord::IsKey(word))
        return m_keyState[BindingWord::Number(word)];
    return 0;
}

int32_t VirtualGamepad::ButtonState(int32_t button) const
{
    if (button < 0 || button >= kButtonCount)
        return 0;
    int32_t state = BindingState(m_bindings[button].word1) | BindingState(m_bindings[button].word2);
    // One input held and the other just let go combine to 0x2C; dropping kWentUp leaves 0x0C, so
    // kUp can stand beside kDown and callers should test kDown first.
    if (Has(state, kDown))
        state &= ~kWentUp;
    return state;
}

bool VirtualGamepad::ButtonDown(int32_t button) const
{
    return Has(BindingState(m_bindings[button].word1) | BindingState(m_bindings[button].word2), kDown);
}

bool VirtualGamepad::ButtonKeyDown(int32_t button) const
{
    for (int32_t word : {m_bindings[button].word1, m_bindings[button].word2})
        if (BindingWord::IsKey(word) && Has(BindingState(word), kDown))
            return true;
    return false;
}

int32_t VirtualGamepad::Digital(int32_t channel) const
{
    if (m_currentDevice < 0 || channel < 0 || channel >= kDigitalCount)
        return kReadsUp;
    const int32_t button = kChannelButtons[channel];
    if (button == kNoButton)
        return kReadsUp;
    const InputBinding& binding = m_bindings[button];
    if (binding.word1 == BindingWord::kNone && binding.word2 == BindingWord::kNone)
        return kReadsUp;
    const int32_t s1 = BindingState(binding.word1) & 0xFF;
    const int32_t s2 = BindingState(binding.word2) & 0xFF;
    // With s1 at 4 and s2 at 0x14 the button was held already, so the channel reads down without a
    // new press.
    if (Has(s1 | s2, kWentDown)) {
        // A fresh press, unless the other input was held already; two inputs pressed in one frame
        // are one fresh press.
        const bool heldBefore = (Has(s1, kDown) && !Has(s1, kWentDown)) || (Has(s2, kDown) && !Has(s2, kWentDown));
        return heldBefore ? kReadsDown : kReadsPressed;
    }
    // A release counts only when neither input is down: 8 with 0x28 reads released, 4 with 0x28
    // still reads down.
    if (!Has(s1, kDown) && !Has(s2, kDown))
        return Has(s1 | s2, kWentUp) ? kReadsReleased : kReadsUp;
    return kReadsDown;
}

float VirtualGamepad::Analog(int32_t channel) const
{
    if (m_currentDevice < 0 || channel < 0 || channel >= kAnalogCount)
        return 0.0f;
    float value = 0.0f;
    // Without the PC settings every setting reads as zero.
    const PcSettings* settings = PcSettings::Instance();
    switch (m_devices[m_currentDevice].kind) {
    case InputDeviceRecord::kMouse:
        if (channel == 0)
            value = m_axisValue[2];
        else if (channel == 3)
            value = settings && settings->InvertMouse != 0 ? m_axisValue[3] : -m_axisValue[3];
        break;
    case InputDeviceRecord::kGamepad:
        if (channel < 2 || (settings && settings->GamepadCamera != 0))
            value = m_axisValue[channel];
        break;
    default:
        break;
    }
    // LookMode comes last so that a held look modifier can zero the -1 or 1 the arrow buttons
    // gave.
    return LookMode(channel, KeyOverride(channel, value));
}

float VirtualGamepad::KeyOverride(int32_t channel, float value) const
{
    if (channel != 0 && channel != 1)
        return value;
    const bool low = ButtonDown(channel == 0 ? kLeftButton : kUpButton);
    const bool high = ButtonDown(channel == 0 ? kRightButton : kDownButton);
    // Opposite buttons cancel to 0 even when the stick is pushed; up and left are the negative
    // ends.
    if (low)
        return high ? 0.0f : -1.0f;
    return high ? 1.0f : value;
}

float VirtualGamepad::LookMode(int32_t channel, float value) const
{
    const int32_t modifier = BindingState(m_bindings[kLookButton].word1) | BindingState(m_bindings[kLookButton].word2);
    // Runs on a read of any channel in the frame of the release, but not while the modifier's
    // second input is still held.
    if (Has(modifier, kWentUp) && !Has(modifier, kDown))
        m_lookX = m_lookY = 0.0f;
    if (!Has(modifier, kDown))
        return value;
    // Steps scale with the frame time: a full stick for 0.1 s adds 0.1 x 1 x 2 = 0.2, so the limit
    // is reached from the middle in half a second.
    const float dt = SmoothedFrameTime;
    const bool pad = m_currentDevice >= 0 && m_devices[m_currentDevice].kind == InputDeviceRecord::kGamepad;
    switch (channel) {
    case 0:
    case 1:
        return 0.0f;
    case 2:
        if (pad)
            m_lookX += dt * m_axisValue[0] * kLookRate;
        if (ButtonKeyDown(kLeftButton))
            m_lookX -= kLookRate * dt;
        if (ButtonKeyDown(kRightButton))
            m_lookX += kLookRate * dt;
        break;
    case 3:
        if (pad)
            m_lookY += dt * m_axisValue[1] * kLookRate;
        if (ButtonKeyDown(kUpButton))
            m_lookY += kLookRate * dt;
        if (ButtonKeyDown(kDownButton))
            m_lookY -= kLookRate * dt;
        break;
    default:
        break;
    }
    m_lookX = std::clamp(m_lookX, -1.0f, 1.0f);
    m_lookY = std::clamp(m_lookY, -1.0f, 1.0f);
    return channel == 2 ? m_lookX : channel == 3 ? m_lookY : value;
}

void VirtualGamepad::SetBindings(const InputBinding* records, int32_t count)
{
    // Buttons absent from the records end up unbound, and of two records for one button the later
    // wins. The records must not point into m_bindings itself, as this loop would wipe them before
    // they are read.
    for (int32_t i = 0; i < kButtonCount; ++i)
        m_bindings[i] = {i, 0, 0};
    for (int32_t i = 0; i < count; ++i)
        if (records[i].index >= 0 && records[i].index < kButtonCount)
            m_bindings[records[i].index] = records[i];
}

String VirtualGamepad::BindingName(int32_t word)
{
    String name;
    if (BindingWord::IsKey(word)) {
        if (const char* key = KeyNames::Name(BindingWord::Number(word)))
            name = String::FromText(key);
    } else if (BindingWord::IsButton(word)) {
        name.Format(32, "%s %d", "button", BindingWord::Number(word) + 1);
    }
    return name;
}

int32_t VirtualGamepad::TakeCapture()
{
    const int32_t captured = m_capture;
    // Goes back to idle, so a second call answers 0; an armed capture is left waiting.
    if (captured != -1)
        m_capture = 0;
    return captured;
}

} // namespace vyk
