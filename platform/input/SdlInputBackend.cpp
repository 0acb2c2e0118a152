/*
 * Turns SDL's events into the engine's key, mouse and pad input. Open registers an event watch,
 * through which SDL hands over each event as it is queued; from there the event updates the state
 * of its device and, for keys and pads, adds an item to a ring buffer. The engine then either
 * drains the buffered items or copies the current state, and both come from the same events.
 * Window focus gates it all: without it, input events are ignored. Devices must be opened after
 * Open and before they are read, and Close undoes both.
 */
#include "platform/input/SdlInputBackend.h"

#include "vykSys/log/DebugLog.h"
#include "vykSys/memory/Allocator.h"

#include <SDL.h>

#include <cstring>

namespace vyk {

namespace {

// One pair of the table that is searched in both directions. The key code also indexes the array
// of held keys, so it must stay below kKeyCount (256); the highest in the table is 0xED, or 237.
struct KeyCodeEntry {
    SDL_Scancode scancode;
    int32_t keyCode;
};

// SDL scancodes and the engine's key codes, the numbers bindings and settings.cfg store. Keys the
// engine has no name for keep their codes too, so that the name table alone decides what is a key.
constexpr KeyCodeEntry kKeyCodes[] = {
    {SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_1, 0x02}, {SDL_SCANCODE_2, 0x03}, {SDL_SCANCODE_3, 0x04},
    {SDL_SCANCODE_4, 0x05}, {SDL_SCANCODE_5, 0x06}, {SDL_SCANCODE_6, 0x07}, {SDL_SCANCODE_7, 0x08},
    {SDL_SCANCODE_8, 0x09}, {SDL_SCANCODE_9, 0x0A}, {SDL_SCANCODE_0, 0x0B}, {SDL_SCANCODE_MINUS, 0x0C},
    {SDL_SCANCODE_EQUALS, 0x0D}, {SDL_SCANCODE_BACKSPACE, 0x0E}, {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, 0x10}, {SDL_SCANCODE_W, 0x11}, {SDL_SCANCODE_E, 0x12}, {SDL_SCANCODE_R, 0x13},
    {SDL_SCANCODE_T, 0x14}, {SDL_SCANCODE_Y, 0x15}, {SDL_SCANCODE_U, 0x16}, {SDL_SCANCODE_I, 0x17},
    {SDL_SCANCODE_O, 0x18}, {SDL_SCANCODE_P, 0x19}, {SDL_SCANCODE_LEFTBRACKET, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B}, {SDL_SCANCODE_RETURN, 0x1C}, {SDL_SCANCODE_LCTRL, 0x1D},
    {SDL_SCANCODE_A, 0x1E}, {SDL_SCANCODE_S, 0x1F}, {SDL_SCANCODE_D, 0x20}, {SDL_SCANCODE_F, 0x21},
    {SDL_SCANCODE_G, 0x22}, {SDL_SCANCODE_H, 0x23}, {SDL_SCANCODE_J, 0x24}, {SDL_SCANCODE_K, 0x25},
    {SDL_SCANCODE_L, 0x26}, {SDL_SCANCODE_SEMICOLON, 0x27}, {SDL_SCANCODE_APOSTROPHE, 0x28},
    {SDL_SCANCODE_GRAVE, 0x29}, {SDL_SCANCODE_LSHIFT, 0x2A}, {SDL_SCANCODE_BACKSLASH, 0x2B},
    {SDL_SCANCODE_Z, 0x2C}, {SDL_SCANCODE_X, 0x2D}, {SDL_SCANCODE_C, 0x2E}, {SDL_SCANCODE_V, 0x2F},
    {SDL_SCANCODE_B, 0x30}, {SDL_SCANCODE_N, 0x31}, {SDL_SCANCODE_M, 0x32}, {SDL_SCANCODE_COMMA, 0x33},
    {SDL_SCANCODE_PERIOD, 0x34}, {SDL_SCANCODE_SLASH, 0x35}, {SDL_SCANCODE_RSHIFT, 0x36},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37}, {SDL_SCANCODE_LALT, 0x38}, {SDL_SCANCODE_SPACE, 0x39},
    {SDL_SCANCODE_CAPSLOCK, 0x3A}, {SDL_SCANCODE_F1, 0x3B}, {SDL_SCANCODE_F2, 0x3C}, {SDL_SCANCODE_F3, 0x3D},
    {SDL_SCANCODE_F4, 0x3E}, {SDL_SCANCODE_F5, 0x3F}, {SDL_SCANCODE_F6, 0x40}, {SDL_SCANCODE_F7, 0x41},
    {SDL_SCANCODE_F8, 0x42}, {SDL_SCANCODE_F9, 0x43}, {SDL_SCANCODE_F10, 0x44},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45}, {SDL_SCANCODE_SCROLLLOCK, 0x46}, {SDL_SCANCODE_KP_7, 0x47},
    {SDL_SCANCODE_KP_8, 0x48}, {SDL_SCANCODE_KP_9, 0x49}, {SDL_SCANCODE_KP_MINUS, 0x4A},
    {SDL_SCANCODE_KP_4, 0x4B}, {SDL_SCANCODE_KP_5, 0x4C}, {SDL_SCANCODE_KP_6, 0x4D},
    {SDL_SCANCODE_KP_PLUS, 0x4E}, {SDL_SCANCODE_KP_1, 0x4F}, {SDL_SCANCODE_KP_2, 0x50},
    {SDL_SCANCODE_KP_3, 0x51}, {SDL_SCANCODE_KP_0, 0x52}, {SDL_SCANCODE_KP_PERIOD, 0x53},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56}, {SDL_SCANCODE_F11, 0x57}, {SDL_SCANCODE_F12, 0x58},
    {SDL_SCANCODE_F13, 0x64}, {SDL_SCANCODE_F14, 0x65}, {SDL_SCANCODE_F15, 0x66},
    {SDL_SCANCODE_INTERNATIONAL2, 0x70}, {SDL_SCANCODE_INTERNATIONAL4, 0x79},
    {SDL_SCANCODE_INTERNATIONAL5, 0x7B}, {SDL_SCANCODE_INTERNATIONAL3, 0x7D}, {SDL_SCANCODE_KP_EQUALS, 0x8D},
    {SDL_SCANCODE_AUDIOPREV, 0x90}, {SDL_SCANCODE_LANG2, 0x94}, {SDL_SCANCODE_STOP, 0x95},
    {SDL_SCANCODE_AUDIONEXT, 0x99}, {SDL_SCANCODE_KP_ENTER, 0x9C}, {SDL_SCANCODE_RCTRL, 0x9D},
    {SDL_SCANCODE_AUDIOMUTE, 0xA0}, {SDL_SCANCODE_MUTE, 0xA0}, {SDL_SCANCODE_CALCULATOR, 0xA1},
    {SDL_SCANCODE_AUDIOPLAY, 0xA2}, {SDL_SCANCODE_AUDIOSTOP, 0xA4}, {SDL_SCANCODE_VOLUMEDOWN, 0xAE},
    {SDL_SCANCODE_VOLUMEUP, 0xB0}, {SDL_SCANCODE_AC_HOME, 0xB2}, {SDL_SCANCODE_KP_COMMA, 0xB3},
    {SDL_SCANCODE_KP_DIVIDE, 0xB5}, {SDL_SCANCODE_PRINTSCREEN, 0xB7}, {SDL_SCANCODE_RALT, 0xB8},
    {SDL_SCANCODE_PAUSE, 0xC5}, {SDL_SCANCODE_HOME, 0xC7}, {SDL_SCANCODE_UP, 0xC8},
    {SDL_SCANCODE_PAGEUP, 0xC9}, {SDL_SCANCODE_LEFT, 0xCB}, {SDL_SCANCODE_RIGHT, 0xCD},
    {SDL_SCANCODE_END, 0xCF}, {SDL_SCANCODE_DOWN, 0xD0}, {SDL_SCANCODE_PAGEDOWN, 0xD1},
    {SDL_SCANCODE_INSERT, 0xD2}, {SDL_SCANCODE_DELETE, 0xD3}, {SDL_SCANCODE_LGUI, 0xDB},
    {SDL_SCANCODE_RGUI, 0xDC}, {SDL_SCANCODE_APPLICATION, 0xDD}, {SDL_SCANCODE_POWER, 0xDE},
    {SDL_SCANCODE_SLEEP, 0xDF}, {SDL_SCANCODE_AC_SEARCH, 0xE5}, {SDL_SCANCODE_AC_BOOKMARKS, 0xE6},
    {SDL_SCANCODE_AC_REFRESH, 0xE7}, {SDL_SCANCODE_AC_STOP, 0xE8}, {SDL_SCANCODE_AC_FORWARD, 0xE9},
    {SDL_SCANCODE_AC_BACK, 0xEA}, {SDL_SCANCODE_COMPUTER, 0xEB}, {SDL_SCANCODE_MAIL, 0xEC},
    {SDL_SCANCODE_MEDIASELECT, 0xED},
};

// The controller's buttons in the engine's numbering, the layout of the pads the default bindings were
// made for: the face buttons top, right, bottom, left; the triggers, which such pads have as buttons; the
// shoulders; back and start; the sticks; the directions as up, right, down, left; then the rest. The
// triggers have no SDL button: they are buttons 4 and 5 through their axes.
constexpr SDL_GameControllerButton kTriggerButton = SDL_CONTROLLER_BUTTON_INVALID;
// The position in this table is the engine's button number, so reordering entries changes what
// stored bindings mean. SDL_CONTROLLER_BUTTON_A, for example, stands third and is button 2.
constexpr SDL_GameControllerButton kPadButtons[] = {
    SDL_CONTROLLER_BUTTON_Y, SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_X,
    kTriggerButton, kTriggerButton, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    SDL_CONTROLLER_BUTTON_BACK, SDL_CONTROLLER_BUTTON_START, SDL_CONTROLLER_BUTTON_LEFTSTICK,
    SDL_CONTROLLER_BUTTON_RIGHTSTICK, SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
    SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_CONTROLLER_BUTTON_GUIDE,
    SDL_CONTROLLER_BUTTON_MISC1, SDL_CONTROLLER_BUTTON_PADDLE1, SDL_CONTROLLER_BUTTON_PADDLE2,
    SDL_CONTROLLER_BUTTON_PADDLE3, SDL_CONTROLLER_BUTTON_PADDLE4, SDL_CONTROLLER_BUTTON_TOUCHPAD,
};
// These two numbers must match the places that hold kTriggerButton in kPadButtons, since
// SetPadButton and RefreshPad write the trigger state there.
constexpr int32_t kLeftTriggerButton = 4;
constexpr int32_t kRightTriggerButton = 5;
// A trigger pulled past half way is down.
constexpr int32_t kTriggerDown = 16384;
constexpr int kPadButtonCount = sizeof(kPadButtons) / sizeof(kPadButtons[0]);
constexpr int kPadAxisCount = SDL_CONTROLLER_AXIS_MAX;
// Pad readings are exchanged in arrays of kMaxPadButtons and kMaxPadAxes entries, which the table
// positions and SDL's axis numbers index directly. The 23 buttons listed fit into 32; a longer
// table must fail here and not write past an array.
static_assert(kPadButtonCount <= InputBackend::kMaxPadButtons);
static_assert(kPadAxisCount <= InputBackend::kMaxPadAxes);

// SDL's mouse buttons (left 1, middle 2, right 3, x1 4, x2 5) in the engine's numbering: left 0,
// right 1, middle 2, then the side buttons.
constexpr int32_t kMouseButtons[] = {-1, 0, 2, 1, 3, 4};

// One notch of the wheel.
constexpr int32_t kWheelNotch = 120;

// Shorter than 16 bytes, so the language fills the rest with zeros; Describe copies all 16.
constexpr uint8_t kKeyboardProductId[AttachedDevice::kProductIdSize] = {'v', 'y', 'k', ' ', 'k', 'e', 'y', 'b',
                                                                        'o', 'a', 'r', 'd'};
constexpr uint8_t kMouseProductId[AttachedDevice::kProductIdSize] = {'v', 'y', 'k', ' ', 'm', 'o', 'u', 's', 'e'};

// Maps an SDL button to its place in kPadButtons, or -1 when the engine has no number for it. The
// trigger places are skipped, so an invalid SDL button can't be taken for a trigger.
int32_t PadButtonIndex(int sdlButton)
{
    for (int i = 0; i < kPadButtonCount; ++i)
        if (kPadButtons[i] != kTriggerButton && kPadButtons[i] == sdlButton)
            return i;
    return -1;
}

// The button a trigger axis works; -1 for the other axes.
int32_t TriggerButtonIndex(int axis)
{
    if (axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT)
        return kLeftTriggerButton;
    if (axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT)
        return kRightTriggerButton;
    return -1;
}

void Describe(AttachedDevice& device, int32_t kind, int32_t handle, int32_t buttons, int32_t axes,
              const char* name, const uint8_t* productId)
{
    // Starting from an empty record leaves no bytes of an earlier listing behind the new name.
    device = AttachedDevice();
    device.kind = kind;
    device.handle = handle;
    device.buttonCount = buttons;
    device.axisCount = axes;
    // SDL may have no name for a controller, which becomes an empty one. A name over 255 bytes is
    // cut and still ends in a zero.
    SDL_strlcpy(device.name, name ? name : "", sizeof(device.name));
    memcpy(device.productId, productId, AttachedDevice::kProductIdSize);
}

} // namespace

// The caller owns the result, which is destroyed through InputBackend's virtual destructor. SDL's
// subsystems are started by Open, not here.
std::unique_ptr<InputBackend> InputBackend::MakePlatform()
{
    return std::unique_ptr<InputBackend>(new (AllocKind::VykInput) SdlInputBackend);
}

// Several scancodes may share a key code: both mute keys give 0xA0. A scancode missing from the
// table gives -1, which callers must check before using the result as an index.
int32_t SdlInputBackend::KeyCodeOf(int32_t scancode)
{
    for (const KeyCodeEntry& entry : kKeyCodes)
        if (entry.scancode == scancode)
            return entry.keyCode;
    return -1;
}

// The first match wins where a code has two scancodes, so 0xA0 gives SDL_SCANCODE_AUDIOMUTE.
// KeyCodeOf leads back to the same code from there.
int32_t SdlInputBackend::ScancodeOf(int32_t keyCode)
{
    for (const KeyCodeEntry& entry : kKeyCodes)
        if (entry.keyCode == keyCode)
            return entry.scancode;
    return SDL_SCANCODE_UNKNOWN;
}

void SdlInputBackend::Buffer::Push(const RawInputItem& item)
{
    // A full buffer keeps its older items and drops the new one. The held state is kept apart from
    // the buffer, so a state reading still shows the change.
    if (count == kBufferSize)
        return;
    // The write position is derived from the oldest item and the count, and wraps round: with
    // first on the last slot and two items held, the new one goes into slot 1.
    items[(first + count) % kBufferSize] = item;
    ++count;
}

// Removes what it hands out, oldest first. Fewer than capacity means the buffer is now empty, and
// 0 means that nothing was waiting.
int32_t SdlInputBackend::Buffer::Take(RawInputItem* out, int32_t capacity)
{
    int32_t taken = 0;
    while (taken < capacity && count > 0) {
        out[taken++] = items[first];
        first = (first + 1) % kBufferSize;
        --count;
    }
    return taken;
}

bool SdlInputBackend::Open()
{
    if (m_open)
        return true;
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
        DebugPrint("SdlInputBackend::Open: cannot start the event system: %s\n", SDL_GetError());
        return false;
    }
    // Only the event system is essential. Without controller support the keyboard and the mouse
    // still work, and m_controllers makes ListDevices and OpenDevice leave pads alone and Close
    // stop only what was started.
    m_controllers = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!m_controllers)
        DebugPrint("SdlInputBackend::Open: going on without game controllers: %s\n", SDL_GetError());
    m_open = true;
    // Focus is assumed until SDL reports it lost; input would otherwise be ignored until the first
    // focus event.
    m_focus = true;
    m_devicesChanged = false;
    memset(m_keys, 0, sizeof(m_keys));
    m_keyBuffer.Clear();
    m_mouse = MouseReading();
    // The watch goes in last, when the state is reset, so that no event is followed first and
    // wiped afterwards.
    SDL_AddEventWatch(&SdlInputBackend::Watch, this);
    return true;
}

void SdlInputBackend::Close()
{
    if (!m_open)
        return;
    // The reverse of Open: the watch goes first, so that nothing SDL queues during the shutdown
    // reaches this object, and the controllers are closed while their subsystem still runs.
    SDL_DelEventWatch(&SdlInputBackend::Watch, this);
    for (Pad& pad : m_pads)
        if (pad.controller)
            CloseDevice(kPadDevice, pad.instance);
    m_keyboardOpen = m_mouseOpen = false;
    if (m_controllers)
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
    m_controllers = false;
    m_open = false;
}

int32_t SdlInputBackend::ListDevices(AttachedDevice* devices, int32_t capacity)
{
    if (!m_open)
        return 0;
    int32_t count = 0;
    if (count < capacity)
        Describe(devices[count++], kKeyboardDevice, 0, kKeyCount, 0, "Keyboard", kKeyboardProductId);
    if (count < capacity)
        Describe(devices[count++], kMouseDevice, 0, kMouseButtonCount, kMouseAxisCount, "Mouse", kMouseProductId);
    if (!m_controllers)
        return count;
    const int joysticks = SDL_NumJoysticks();
    for (int i = 0; i < joysticks && count < capacity; ++i) {
        if (!SDL_IsGameController(i))
            continue;
        const SDL_JoystickGUID guid = SDL_JoystickGetDeviceGUID(i);
        static_assert(sizeof(guid.data) == AttachedDevice::kProductIdSize);
        // The handle is SDL's instance id and not the index i, because indexes shift when a
        // controller is plugged in or out while the id stays with the device.
        Describe(devices[count++], kPadDevice, SDL_JoystickGetDeviceInstanceID(i), kPadButtonCount, kPadAxisCount,
                 SDL_GameControllerNameForIndex(i), guid.data);
    }
    return count;
}

bool SdlInputBackend::TakeDevicesChanged()
{
    // Reading the flag clears it, so any number of changes between two calls is reported once, and
    // the caller should list the devices anew.
    const bool changed = m_devicesChanged;
    m_devicesChanged = false;
    return changed;
}

bool SdlInputBackend::OpenDevice(int32_t kind, int32_t handle)
{
    if (!m_open)
        return false;
    switch (kind) {
    case kKeyboardDevice:
        // Changes left unread when the keyboard was last closed are stale and go. Opening it while
        // it is already open must not lose what is waiting, hence the test.
        if (!m_keyboardOpen)
            m_keyBuffer.Clear();
        m_keyboardOpen = true;
        return true;
    case kMouseDevice:
        // Motion adds up even while the mouse is closed, and would otherwise arrive as one jump on
        // the first read. The held buttons are current state and stay.
        if (!m_mouseOpen)
            m_mouse.dx = m_mouse.dy = m_mouse.wheel = 0;
        m_mouseOpen = true;
        return true;
    case kPadDevice:
        break;
    default:
        return false;
    }
    // A pad that is already open keeps its slot, its state and its unread items.
    if (FindPad(handle))
        return true;
    // A negative instance asks FindPad for a slot without a controller; when all are taken, no
    // further pad can be opened.
    Pad* slot = FindPad(-1);
    if (!slot || !m_controllers)
        return false;
    const int joysticks = SDL_NumJoysticks();
    // SDL opens by index, so the instance id has to be matched against the devices present now. A
    // controller unplugged since it was listed matches none, and the call fails.
    for (int i = 0; i < joysticks; ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) != handle || !SDL_IsGameController(i))
            continue;
        SDL_GameController* controller = SDL_GameControllerOpen(i);
        if (!controller) {
            DebugPrint("SdlInputBackend::OpenDevice: cannot open controller %d: %s\n", handle, SDL_GetError());
            return false;
        }
        slot->controller = controller;
        slot->instance = handle;
        slot->buffer.Clear();
        // Picks up what is already held or tilted. This queues no items, so the caller learns of
        // it through ReadPad.
        RefreshPad(*slot);
        return true;
    }
    return false;
}

void SdlInputBackend::CloseDevice(int32_t kind, int32_t handle)
{
    if (kind == kKeyboardDevice)
        m_keyboardOpen = false;
    else if (kind == kMouseDevice)
        m_mouseOpen = false;
    else if (Pad* pad = kind == kPadDevice ? FindPad(handle) : nullptr) {
        // The controller is closed before the slot is reset, since the reset forgets the pointer.
        // The empty slot can then serve another pad.
        SDL_GameControllerClose(static_cast<SDL_GameController*>(pad->controller));
        *pad = Pad();
    }
}

int32_t SdlInputBackend::ReadItems(int32_t kind, int32_t handle, RawInputItem* items, int32_t capacity)
{
    if (kind == kKeyboardDevice)
        return m_keyboardOpen ? m_keyBuffer.Take(items, capacity) : -1;
    // The mouse has no item buffer, so it gets -1 here; its motion and buttons come through
    // ReadMouse.
    Pad* pad = kind == kPadDevice ? FindPad(handle) : nullptr;
    return pad ? pad->buffer.Take(items, capacity) : -1;
}

void SdlInputBackend::DropItems(int32_t kind, int32_t handle)
{
    if (kind == kKeyboardDevice)
        m_keyBuffer.Clear();
    else if (Pad* pad = kind == kPadDevice ? FindPad(handle) : nullptr)
        pad->buffer.Clear();
}

bool SdlInputBackend::ReadKeys(uint8_t* down)
{
    if (!m_keyboardOpen)
        return false;
    memcpy(down, m_keys, sizeof(m_keys));
    return true;
}

bool SdlInputBackend::ReadMouse(MouseReading* reading)
{
    if (!m_mouseOpen)
        return false;
    *reading = m_mouse;
    // Motion and wheel count from the last read, so they restart at zero, while the button bits
    // stay until a release or a loss of focus.
    m_mouse.dx = m_mouse.dy = m_mouse.wheel = 0;
    return true;
}

bool SdlInputBackend::ReadPad(int32_t handle, int32_t* axes, uint8_t* buttons)
{
    const Pad* pad = FindPad(handle);
    if (!pad)
        return false;
    memcpy(axes, pad->axes, sizeof(pad->axes));
    memcpy(buttons, pad->buttons, sizeof(pad->buttons));
    return true;
}

// Events are stamped from this SDL clock too, so times of state readings and of buffered items can
// be compared.
uint32_t SdlInputBackend::Milliseconds() const
{
    return SDL_GetTicks();
}

// Does two jobs: a negative instance finds the first free slot, any other the open pad with that
// id. Null means there is none.
SdlInputBackend::Pad* SdlInputBackend::FindPad(int32_t instance)
{
    for (Pad& pad : m_pads)
        if ((instance < 0 ? !pad.controller : pad.controller && pad.instance == instance))
            return &pad;
    return nullptr;
}

// Asks SDL for the state of the pad as it is now and overwrites the recorded one without buffering
// any item.
void SdlInputBackend::RefreshPad(Pad& pad)
{
    auto* controller = static_cast<SDL_GameController*>(pad.controller);
    for (int axis = 0; axis < kPadAxisCount; ++axis)
        pad.axes[axis] = SDL_GameControllerGetAxis(controller, static_cast<SDL_GameControllerAxis>(axis));
    for (int i = 0; i < kPadButtonCount; ++i)
        if (kPadButtons[i] != kTriggerButton)
            pad.buttons[i] = SDL_GameControllerGetButton(controller, kPadButtons[i]);
    // Needs the axes read above: an axis at 16383 leaves its trigger button up, one at 16384 puts
    // it down.
    for (int axis = 0; axis < kPadAxisCount; ++axis)
        if (const int32_t button = TriggerButtonIndex(axis); button >= 0)
            pad.buttons[button] = pad.axes[axis] >= kTriggerDown;
}

// Buffers an item only on a real change. A trigger moving through 10000, 20000, 25000 and 5000
// gives many axis items, but only one press, at 20000, and one release, at 5000.
void SdlInputBackend::SetPadButton(Pad& pad, int32_t index, uint8_t down, uint32_t timestamp)
{
    if (pad.buttons[index] == down)
        return;
    pad.buttons[index] = down;
    pad.buffer.Push({RawInputItem::kButton, index, down, timestamp});
}

// Input that arrives while the window lacks the focus is not the player's: what was held is let go,
// what was buffered is dropped, and the engine reads the whole state again once the focus is back.
void SdlInputBackend::LetGo()
{
    memset(m_keys, 0, sizeof(m_keys));
    m_keyBuffer.Clear();
    m_mouse = MouseReading();
    for (Pad& pad : m_pads)
        pad.buffer.Clear();
}

// SDL calls back with the pointer that Open registered, and Close must pass the same pair to take
// it out. SDL ignores what an event watch returns.
int SdlInputBackend::Watch(void* backend, SDL_Event* event)
{
    static_cast<SdlInputBackend*>(backend)->Follow(*event);
    return 1;
}

// Runs on the thread that queues the event: the main thread for every event handled here, which SDL
// makes while it pumps its queue and tests push there. Other threads queue only events of other types
// (timer ticks, audio devices), which return before any state is touched.
void SdlInputBackend::Follow(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_WINDOWEVENT:
        // Testing m_focus as well makes a repeated focus event do nothing, so held state is let go
        // or refreshed only when the focus really changes.
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && m_focus) {
            m_focus = false;
            LetGo();
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED && !m_focus) {
            m_focus = true;
            // Pad events were ignored while the focus was away, so the recorded axes and buttons
            // may be out of date.
            for (Pad& pad : m_pads)
                if (pad.controller)
                    RefreshPad(pad);
        }
        return;
    case SDL_CONTROLLERDEVICEADDED:
        m_devicesChanged = true;
        return;
    case SDL_CONTROLLERDEVICEREMOVED:
        m_devicesChanged = true;
        // For a removal, SDL gives the instance id, which is the handle pads are opened under.
        // Closing frees the slot at once, and later reads of that handle report it as not open.
        CloseDevice(kPadDevice, e.cdevice.which);
        return;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEWHEEL:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_CONTROLLERAXISMOTION:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        if (m_focus)
            FollowInput(e);
        return;
    default:
        return;
    }
}

void SdlInputBackend::FollowInput(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const int32_t code = KeyCodeOf(e.key.keysym.scancode);
        const uint8_t down = e.type == SDL_KEYDOWN;
        // Drops unknown keys, and also the repeated key-down events SDL sends while a key is held,
        // so one press gives one item.
        if (code < 0 || m_keys[code] == down)
            return;
        m_keys[code] = down;
        // The held state is followed even while the keyboard is closed, so ReadKeys is right as
        // soon as it opens; items are kept only for an open one.
        if (m_keyboardOpen)
            m_keyBuffer.Push({RawInputItem::kKey, code, down, e.key.timestamp});
        return;
    }
    case SDL_MOUSEMOTION:
        // Movements add up between reads: 3 and then -1 are read as 2.
        m_mouse.dx += e.motion.xrel;
        m_mouse.dy += e.motion.yrel;
        return;
    case SDL_MOUSEWHEEL:
        // A flipped wheel reports the opposite sign, which is turned back here. Two notches up
        // give 240, whether SDL sends 2 or a flipped -2.
        m_mouse.wheel += (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y) * kWheelNotch;
        return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        // The bound is the length of kMouseButtons, and entry 0 is -1 because SDL counts from 1.
        // SDL's right button, 3, becomes index 1 and so bit value 2.
        const int32_t index = e.button.button < 6 ? kMouseButtons[e.button.button] : -1;
        if (index < 0)
            return;
        if (e.type == SDL_MOUSEBUTTONDOWN)
            m_mouse.buttons |= 1u << index;
        else
            m_mouse.buttons &= ~(1u << index);
        return;
    }
    case SDL_CONTROLLERAXISMOTION:
        if (Pad* pad = FindPad(e.caxis.which); pad && e.caxis.axis < kPadAxisCount) {
            pad->axes[e.caxis.axis] = e.caxis.value;
            // The axis item goes in before the button item it may cause. Pulling the left trigger
            // to 20000 buffers the axis value first and then button 4 down, both with the same
            // time.
            pad->buffer.Push({RawInputItem::kAxis, e.caxis.axis, e.caxis.value, e.caxis.timestamp});
            if (const int32_t button = TriggerButtonIndex(e.caxis.axis); button >= 0)
                SetPadButton(*pad, button, e.caxis.value >= kTriggerDown, e.caxis.timestamp);
        }
        return;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        Pad* pad = FindPad(e.cbutton.which);
        const int32_t index = PadButtonIndex(e.cbutton.button);
        // Buttons that SDL knows but kPadButtons does not list are dropped here, as are events
        // from a pad that is not open.
        if (!pad || index < 0)
            return;
        SetPadButton(*pad, index, e.cbutton.state == SDL_PRESSED, e.cbutton.timestamp);
        return;
    }
    default:
        return;
    }
}

} // namespace vyk
