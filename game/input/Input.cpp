/*
 * Turns the mouse, the keyboard and the pad into the game's numbered logical channels. The
 * constructor collects the devices into g_devices, binds the default tables for each device
 * present and then lets the input-map file rebind gameplay channels by name. Most channels read a
 * device through a switch whose slot 0 is silent and whose slot 1 is live, so turning a group on
 * or off selects a slot and leaves the bindings alone. Since g_devices is shared by the whole file
 * and not held by the Input, the devices have to be taken before anything is bound, and the
 * destructor clears them.
 */
#include "game/input/Input.h"

#include "vykApp/system/GameOptions.h"
#include "vykFile/resource/StreamedFileLoader.h"
#include "vykInput/bindings/InputBindings.h"
#include "vykInput/common/FirstInputDevices.h"
#include "vykInput/devices/InputDevice.h"
#include "vykInput/devices/InputSystem.h"
#include "vykInput/gamepad/VirtualGamepad.h"
#include "vykSys/log/DebugLog.h"

#include <cstring>
#include <iterator>

namespace {

// The devices the input system offered while the Input was built.
vyk::FirstInputDevices g_devices;

vyk::ChannelSource* Mouse()
{
    return g_devices.type1;
}

vyk::ChannelSource* Keyboard()
{
    return g_devices.type2;
}

vyk::ChannelSource* Pad()
{
    return g_devices.gamepad;
}

// Where a default binding reads: a group's switch for the device, or the device itself.
enum class Group { Play, OffPlay, Hud, Skip, Direct };

// One default: the logical channel, the source it reads and the channel number within that source.
// {88, Group::Play, 165} makes logical channel 88 read channel 165 of the play switch, which is
// numeric pad 4 on the keyboard.
struct Binding {
    int32_t channel;
    Group group;
    int32_t number;
};

// Keys in the keyboard's channel numbering.
constexpr Binding kKeyboardDigital[] = {
    {74, Group::Direct, 87},   {75, Group::Direct, 90},   {76, Group::OffPlay, 153}, {77, Group::OffPlay, 154},
    {78, Group::OffPlay, 152}, {79, Group::OffPlay, 151}, {80, Group::OffPlay, 45},  {81, Group::OffPlay, 54},
    {82, Group::OffPlay, 96},  {83, Group::OffPlay, 60},  {84, Group::OffPlay, 111}, {85, Group::OffPlay, 99},
    {86, Group::OffPlay, 41},  {87, Group::Direct, 35},   {88, Group::Play, 165},    {89, Group::Play, 167},
    {90, Group::Play, 169},    {91, Group::Play, 163},    {92, Group::Play, 112},    {93, Group::Play, 49},
    {94, Group::Play, 52},     {95, Group::Play, 128},    {96, Group::Play, 156},    {97, Group::Play, 161},
    {98, Group::Play, 97},     {99, Group::Play, 118},    {101, Group::Play, 162},   {102, Group::Play, 164},
    {103, Group::Play, 168},   {104, Group::Play, 170},   {106, Group::Play, 134},   {107, Group::Play, 166},
    {108, Group::Play, 157},   {109, Group::Play, 147},   {110, Group::Play, 150},   {115, Group::Hud, 166},
    {116, Group::Hud, 14},     {117, Group::Hud, 153},    {118, Group::Hud, 154},    {119, Group::Hud, 151},
    {120, Group::Hud, 152},    {121, Group::Hud, 134},    {122, Group::Hud, 13},     {123, Group::Skip, 156},
};

// The converter's analog channels 0 to 3, each from a key giving -1.0 and one giving +1.0: the arrows move,
// the numeric pad's 4, 6, 8 and 2 look.
constexpr vyk::ChannelAcDc::Axis kKeyboardAxes[] = {
    {0, 153, 154},
    {1, 151, 152},
    {2, 165, 167},
    {3, 169, 163},
};

// The converter's four axes serve twice, as channels 0 to 3 in play and 4 to 7 off play. The HUD's
// analog channels 8 and 9 have no row here, so without a pad they stay at 0.0.
constexpr Binding kKeyboardAnalog[] = {
    {0, Group::Play, 0},    {1, Group::Play, 1},    {2, Group::Play, 2},    {3, Group::Play, 3},
    {4, Group::OffPlay, 0}, {5, Group::OffPlay, 1}, {6, Group::OffPlay, 2}, {7, Group::OffPlay, 3},
};

// Mouse buttons.
constexpr Binding kMouseDigital[] = {
    {113, Group::Direct, 0},
    {71, Group::Direct, 0},
    {114, Group::Direct, 2},
    {72, Group::Direct, 2},
};

// Pad buttons.
constexpr Binding kGamepadDigital[] = {
    {76, Group::OffPlay, 2}, {77, Group::OffPlay, 3}, {78, Group::OffPlay, 1}, {79, Group::OffPlay, 0},
    {80, Group::OffPlay, 6}, {81, Group::OffPlay, 7}, {82, Group::OffPlay, 8}, {83, Group::OffPlay, 9},
    {84, Group::OffPlay, 4}, {85, Group::OffPlay, 5}, {88, Group::Play, 2},    {89, Group::Play, 3},
    {90, Group::Play, 0},    {91, Group::Play, 1},    {92, Group::Play, 5},    {93, Group::Play, 6},
    {94, Group::Play, 10},   {95, Group::Play, 8},    {96, Group::Play, 4},    {99, Group::Play, 7},
    {100, Group::Play, 13},  {107, Group::Play, 9},   {108, Group::Play, 11},  {111, Group::Play, 15},
    {112, Group::Play, 0},   {115, Group::Hud, 9},    {116, Group::Hud, 14},   {117, Group::Hud, 2},
    {118, Group::Hud, 3},    {119, Group::Hud, 0},    {120, Group::Hud, 1},    {121, Group::Hud, 5},
    {122, Group::Hud, 4},    {123, Group::Skip, 5},
};

// The pad's analog channels 0 and 1 are read by three groups: as 0 and 1 in play, 4 and 5 off
// play, 8 and 9 in the HUD.
constexpr Binding kGamepadAnalog[] = {
    {0, Group::Play, 0},    {1, Group::Play, 1},    {2, Group::Play, 2},    {3, Group::Play, 3},
    {4, Group::OffPlay, 0}, {5, Group::OffPlay, 1}, {6, Group::OffPlay, 2}, {7, Group::OffPlay, 3},
    {8, Group::Hud, 0},     {9, Group::Hud, 1},
};

// A word of the input-map file and its number: a logical channel in kDestinations, a channel of
// the device in kPadButtons and kKeys.
struct Name {
    const char* name;
    int32_t number;
};

// The gameplay channels the input-map file may rebind.
constexpr Name kDestinations[] = {
    {"dleft", 88},  {"dright", 89}, {"dforward", 90}, {"dbackward", 91}, {"jump", 92},   {"activate", 99},
    {"action", 96}, {"attack", 93}, {"evade", 94},    {"charge", 98},    {"combat", 95}, {"lookaround", 97},
};

constexpr Name kPadButtons[] = {
    {"left_dpad", 2}, {"right_dpad", 3}, {"up_dpad", 0},       {"down_dpad", 1},
    {"left_ctrl", 6}, {"right_ctrl", 7}, {"up_ctrl", 4},       {"down_ctrl", 5},
    {"lefttop_shld", 8}, {"leftbottom_shld", 9}, {"righttop_shld", 10}, {"rightbottom_shld", 11},
};

// Names are matched with their case: letters are lower case, the other keys upper case, so "f1"
// names no key.
constexpr Name kKeys[] = {
    {"a", 43},       {"b", 46},       {"c", 49},       {"d", 52},       {"e", 55},       {"f", 58},
    {"g", 61},       {"h", 64},       {"i", 67},       {"j", 70},       {"k", 73},       {"l", 76},
    {"m", 79},       {"n", 82},       {"o", 85},       {"p", 88},       {"q", 91},       {"r", 94},
    {"s", 97},       {"t", 100},      {"u", 103},      {"v", 106},      {"w", 109},      {"x", 112},
    {"y", 115},      {"z", 118},      {"0", 39},       {"1", 30},       {"2", 31},       {"3", 32},
    {"4", 33},       {"5", 34},       {"6", 35},       {"7", 36},       {"8", 37},       {"9", 38},
    {"F1", 1},       {"F2", 2},       {"F3", 3},       {"F4", 4},       {"F5", 5},       {"F6", 6},
    {"F7", 7},       {"F8", 8},       {"F9", 9},       {"F10", 10},     {"F11", 11},     {"F12", 12},
    {"LEFT", 153},   {"RIGHT", 154},  {"UP", 151},     {"DOWN", 152},   {"SPACE", 156},  {"NUMPAD0", 161},
    {"NUMPAD1", 162}, {"NUMPAD2", 163}, {"NUMPAD3", 164}, {"NUMPAD4", 165}, {"NUMPAD5", 166},
    {"NUMPAD6", 167}, {"NUMPAD7", 168}, {"NUMPAD8", 169}, {"NUMPAD9", 170}, {"LSHIFT", 128},
};
static_assert(std::size(kKeys) == 64);

// Gives null for a word that is not in the table, an empty word included, since no table holds an
// empty name.
template <size_t N>
const Name* Find(const Name (&names)[N], const char* word)
{
    for (const Name& name : names)
        if (strcmp(name.name, word) == 0)
            return &name;
    return nullptr;
}

bool IsBlank(uint8_t c) { return c == ' ' || c == '\t'; }
bool IsLineEnd(uint8_t c) { return c == '\n' || c == '\r'; }

// Copies the word at text[*at] (up to a blank or the line's end) into word and moves past it and the blanks
// after it. The caller's line is shorter than the buffer, so the word fits.
void TakeWord(const uint8_t* text, int32_t length, int32_t* at, char (&word)[Input::kMaxLineLength + 1])
{
    // At the end of the line the word comes out empty, which is how a missing second word shows.
    // For "jump  SPACE" the first call gives "jump" and leaves *at on 6, the second gives "SPACE".
    int32_t n = 0;
    while (*at < length && !IsBlank(text[*at]))
        word[n++] = static_cast<char>(text[(*at)++]);
    word[n] = '\0';
    while (*at < length && IsBlank(text[*at]))
        ++*at;
}

} // namespace

// The button numbers are those the Hud rows of kGamepadDigital read, and have to change with them:
// channel 115 reads button 9, so numpad 5 works it as well as the pad does.
const MenuKeysAndButtons::MenuKey MenuKeysAndButtons::kMenuKeys[kMenuKeyCount] = {
    {9, 0x4C},  // numpad 5: the dark-gift selector
    {14, 0x0E}, // backspace: pause (Escape pauses through the pad's own binding)
    {2, 0xCB},  // left
    {3, 0xCD},  // right
    {0, 0xC8},  // up
    {1, 0xD0},  // down
    {5, 0x01},  // escape: back
    {4, 0x1C},  // enter: choose
};

int32_t ConsoleKeyboardKey::Digital(int32_t channel) const
{
    if (!m_gamepad || (channel != kKeyOnly && channel != kKeyOrPadBack))
        return vyk::DigitalUp;
    const int32_t key = m_gamepad->BindingState(vyk::BindingWord::Key(kScanCode));
    bool down = (key & vyk::VirtualGamepad::kDown) != 0;
    bool pressed = (key & vyk::VirtualGamepad::kWentDown) != 0;
    bool released = (key & vyk::VirtualGamepad::kWentUp) != 0;
    if (channel == kKeyOrPadBack) {
        const int32_t pad = m_gamepad->Digital(kPadBackChannel);
        down = down || (pad & vyk::DigitalDown) != 0;
        pressed = pressed || (pad & vyk::DigitalPressed) != 0;
        released = released || (pad & vyk::DigitalReleased) != 0;
    }
    // The press is reported only with down and the release only with up. If the pad's button is
    // released while the key is still held, the pair reads down with no release, so one hold does
    // not end early.
    if (down)
        return vyk::DigitalDown | (pressed ? vyk::DigitalPressed : 0);
    return vyk::DigitalUp | (released ? vyk::DigitalReleased : 0);
}

void ConsoleKeyboardKey::Visit(vyk::Array<vyk::ChannelSource*>& sources) const
{
    if (m_gamepad)
        AppendOnce(sources, m_gamepad);
}

void MenuKeysAndButtons::SetSources(vyk::ChannelSource* gamepad, const vyk::VirtualGamepad* keyboard)
{
    // OrNull puts the null source in place of a null pad, so Digital, Analog and Visit use
    // m_gamepad without a check. m_keyboard stays a plain pointer and is tested before use.
    m_gamepad = vyk::NullChannelSource::OrNull(gamepad);
    m_keyboard = keyboard;
}

int32_t MenuKeysAndButtons::Digital(int32_t button) const
{
    bool down = (m_gamepad->Digital(button) & vyk::DigitalDown) != 0;
    if (m_keyboard)
        for (const MenuKey& key : kMenuKeys)
            if (key.button == button)
                down = down || (m_keyboard->BindingState(vyk::BindingWord::Key(key.scanCode)) &
                                vyk::VirtualGamepad::kDown) != 0;
    return down ? vyk::DigitalDown : vyk::DigitalUp;
}

void MenuKeysAndButtons::Visit(vyk::Array<vyk::ChannelSource*>& sources) const
{
    AppendOnce(sources, m_gamepad);
}

Input::Input() : vyk::ChannelMap(kDigitalCount, kAnalogCount)
{
    if (vyk::InputSystem* system = vyk::InputSystem::Instance())
        system->ForEachDevice(&Input::OnInputDevice);
    // The pad is bound last because a later binding replaces an earlier one: a channel that both
    // devices name ends up reading the pad.
    if (Keyboard())
        BindKeyboard();
    if (Mouse())
        BindMouse();
    if (Pad())
        BindGamepad();
    m_playEnabled = false;
    m_offPlayEnabled = true;
    m_hudEnabled = false;
    m_skipEnabled = false;
    // Comes after the defaults, which it overrides, and after the devices are taken, since
    // AddMapping looks a source up only for a device that is present.
    LoadInputMap(vyk::String::FromText("malrek"));
}

Input::~Input()
{
    g_devices.Clear();
}

void Input::BindKeyboard()
{
    m_keyboardConverter.SetSource(Keyboard());
    m_keyboardGame.SetSource(&m_keyboardConverter);
    m_playKeyboard.SetSource(1, &m_keyboardGame);
    // Off-play reads the converter itself, while play and HUD read it through m_keyboardGame.
    // SetGameSourcesUpdating(false) therefore freezes the keyboard's play and HUD channels but not
    // its off-play ones.
    m_offPlayKeyboard.SetSource(1, &m_keyboardConverter);
    m_hudKeyboard.SetSource(1, &m_keyboardGame);
    m_playKeyboard.Select(0);
    m_offPlayKeyboard.Select(1);
    m_hudKeyboard.Select(1);
    for (const vyk::ChannelAcDc::Axis& axis : kKeyboardAxes)
        m_keyboardConverter.AddAxis(axis);
    // Indexed by Group, so the order has to be that of the enumerators. {74, Group::Direct, 87}
    // picks entry 4, the keyboard itself, and no switch can silence it.
    vyk::ChannelSource* const switches[] = {&m_playKeyboard, &m_offPlayKeyboard, &m_hudKeyboard, &m_skipKeyboard,
                                            Keyboard()};
    for (const Binding& binding : kKeyboardAnalog)
        SetAnalog(binding.channel, switches[int(binding.group)], binding.number);
    for (const Binding& binding : kKeyboardDigital)
        SetDigital(binding.channel, switches[int(binding.group)], binding.number);
}

void Input::BindMouse()
{
    // The group is not looked at: every row of the table is Direct.
    for (const Binding& binding : kMouseDigital)
        SetDigital(binding.channel, Mouse(), binding.number);
}

void Input::BindGamepad()
{
    m_gamepadGame.SetSource(Pad());
    // The cast gives null for a pad that is no VirtualGamepad; the menu keys then stay up and only
    // the pad's own buttons count.
    m_menuInputs.SetSources(Pad(), dynamic_cast<const vyk::VirtualGamepad*>(Pad()));
    // m_menuInputs reports down or up alone, so the HUD's presses and releases have to come from
    // this game source.
    m_menuGame.SetSource(&m_menuInputs);
    m_playGamepad.SetSource(1, &m_gamepadGame);
    m_offPlayGamepad.SetSource(1, &m_gamepadGame);
    m_hudGamepad.SetSource(1, &m_menuGame);
    m_skipGamepad.SetSource(1, &m_gamepadGame);
    m_playGamepad.Select(0);
    m_offPlayGamepad.Select(1);
    m_hudGamepad.Select(1);
    m_skipGamepad.Select(0);
    vyk::ChannelSource* const switches[] = {&m_playGamepad, &m_offPlayGamepad, &m_hudGamepad, &m_skipGamepad,
                                            Pad()};
    for (const Binding& binding : kGamepadAnalog)
        SetAnalog(binding.channel, switches[int(binding.group)], binding.number);
    // Takes over the channels the keyboard also bound: 88 read key 165 and now reads pad button 2.
    // Channels 97 and 98 have no row in this table and stay on the keyboard.
    for (const Binding& binding : kGamepadDigital)
        SetDigital(binding.channel, switches[int(binding.group)], binding.number);
}

void Input::OnInputDevice(vyk::InputDevice* device)
{
    g_devices.Take(device);
}

Input* Input::Instance()
{
    if (Input* input = vyk::InstanceSlot<Input>::Instance())
        return input;
    return Create();
}

void Input::SetEnabled(bool on)
{
    Input* input = Instance();
    input->m_playKeyboard.Select(on ? 1 : 0);
    input->m_playGamepad.Select(on ? 1 : 0);
    // Has to follow both selections, or this update would still read the old slots. m_playEnabled
    // changes only afterwards, so IsEnabled gives the former value while the sources update.
    vyk::ChannelSource::UpdateAll();
    input->m_playEnabled = on;
}

void Input::SetOffPlayEnabled(bool on)
{
    Input* input = Instance();
    input->m_offPlayKeyboard.Select(on ? 1 : 0);
    input->m_offPlayGamepad.Select(on ? 1 : 0);
    // The flag changes at once although the switches wait for their next update, so for a moment
    // IsOffPlayEnabled can run ahead of what the channels read.
    input->m_offPlayEnabled = on;
}

void Input::SetHudEnabled(bool on)
{
    Input* input = Instance();
    input->m_hudKeyboard.Select(on ? 1 : 0);
    input->m_hudGamepad.Select(on ? 1 : 0);
    input->m_hudEnabled = on;
}

void Input::SetSkipEnabled(bool on)
{
    Input* input = Instance();
    input->m_skipKeyboard.Select(on ? 1 : 0);
    input->m_skipGamepad.Select(on ? 1 : 0);
    input->m_skipEnabled = on;
}

void Input::LoadInputMap(const vyk::String& name)
{
    vyk::StreamedFileLoader* loader = vyk::StreamedFileLoader::Instance();
    if (!loader)
        return;
    // For "malrek" this ends in "assets/etypes/malrek/malrek.imp". When there is no such file the
    // default bindings simply stay.
    const vyk::String path = OptionDataPath() + "assets/etypes/" + name + "/" + name + ".imp";
    const vyk::FileBuffer* file = loader->GetFile(path);
    if (!file || file->Size() == 0)
        return;
    ReadInputMap(file->Data(), file->Size(), path.CText());
}

void Input::ReadInputMap(const uint8_t* data, int32_t size, const char* fileName)
{
    char destination[kMaxLineLength + 1];
    char source[kMaxLineLength + 1];
    // Lines as an editor counts them: a carriage return and line feed end one line together.
    int32_t lineNumber = 1;
    int32_t at = 0;
    while (at < size) {
        const int32_t start = at;
        while (at < size && !IsLineEnd(data[at]))
            ++at;
        const int32_t length = at - start;
        // Keeps TakeWord within its buffers: 255 characters and the closing zero fill the 256
        // bytes, so a line of 256 is refused.
        if (length > kMaxLineLength) {
            DebugPrint("%s line %d: longer than %d characters, ignored\n", fileName, lineNumber, kMaxLineLength);
        } else {
            int32_t word = 0;
            while (word < length && IsBlank(data[start + word]))
                ++word;
            // The first word is the channel and the second the button or key; anything after them
            // is ignored. A line of blanks alone gives two empty words, which AddMapping reports
            // as a bad destination.
            TakeWord(data + start, length, &word, destination);
            TakeWord(data + start, length, &word, source);
            AddMapping(destination, source);
        }
        // A run of line ends ends one line.
        while (at < size && IsLineEnd(data[at])) {
            if (data[at] == '\n' || at + 1 == size || data[at + 1] != '\n')
                ++lineNumber;
            ++at;
        }
    }
}

void Input::AddMapping(const char* destination, const char* source)
{
    const Name* channel = Find(kDestinations, destination);
    if (!channel) {
        DebugPrint("Bad Destination for InMap %s\n", destination);
        return;
    }
    // Pad names are tried first, but a key name still works with a pad present: "jump SPACE" moves
    // channel 92 from the pad to key 156. A source that matches nothing leaves the channel as it
    // was, without a message. Both bindings go through the play switches, so SetEnabled still
    // governs them.
    if (Pad()) {
        if (const Name* button = Find(kPadButtons, source)) {
            SetDigital(channel->number, &m_playGamepad, button->number);
            return;
        }
    }
    if (Keyboard()) {
        if (const Name* key = Find(kKeys, source))
            SetDigital(channel->number, &m_playKeyboard, key->number);
    }
}

void Input::Visit(vyk::Array<vyk::ChannelSource*>& sources) const
{
    // The list takes pointers to non-const sources, hence the cast. Absent devices are null and
    // are skipped below.
    Input& self = const_cast<Input&>(*this);
    for (vyk::ChannelSource* source :
         {static_cast<vyk::ChannelSource*>(&self.m_playKeyboard), static_cast<vyk::ChannelSource*>(&self.m_offPlayKeyboard),
          static_cast<vyk::ChannelSource*>(&self.m_hudKeyboard), Keyboard(), Mouse(), Pad()})
        if (source)
            AppendOnce(sources, source);
    // Adds what the bound channels read, which is how the pad's switches get into the list.
    vyk::ChannelMap::Visit(sources);
}
