/*
 * Tests the SDL input backend through SDL's own event queue. Input is pushed as events, which
 * reach the backend's event watch during the push itself, so a test can read the result at once
 * without taking events out. The checks compare two views of a device: the buffered changes, which
 * reading uses up, and the held keys and buttons, which reading leaves alone. The fixture opens
 * the backend with keyboard and mouse before each test and empties the queue afterwards. The
 * controller test moves a virtual joystick instead, and has to pump SDL's events before a change
 * arrives.
 */
#include "platform/input/SdlInputBackend.h"

#include "platform/input/InputInjection.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <utility>
#include <vector>

namespace {

using vyk::InputBackend;
using vyk::InputInjection::PushFocus;
using vyk::InputInjection::PushKey;
using vyk::RawInputItem;
using vyk::SdlInputBackend;

// Engine key codes, not SDL scancodes: PushKey takes them and the buffered items carry them as
// their index.
constexpr int32_t kX = 0x2D;
constexpr int32_t kUp = 0xC8;

TEST(SdlKeyCodesTest, ScancodesMapToTheEngineKeyCodesBothWays)
{
    // Pairs of scancode and engine code. F24 is a key SDL knows but the engine has no code for, so
    // it gives -1 just as the unknown scancode does.
    const std::pair<int32_t, int32_t> cases[] = {
        {SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_1, 0x02},    {SDL_SCANCODE_X, kX},
        {SDL_SCANCODE_UP, kUp},      {SDL_SCANCODE_RCTRL, 0x9D}, {SDL_SCANCODE_KP_ENTER, 0x9C},
        {SDL_SCANCODE_LEFTBRACKET, 0x1A}, {SDL_SCANCODE_F24, -1}, {SDL_SCANCODE_UNKNOWN, -1},
    };
    for (const auto& [scancode, code] : cases) {
        EXPECT_EQ(SdlInputBackend::KeyCodeOf(scancode), code) << scancode;
        if (code >= 0) {
            EXPECT_EQ(SdlInputBackend::ScancodeOf(code), scancode) << code;
        }
    }
    // Every code a scancode gives is a key code and goes back to a scancode with that code.
    for (int32_t scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode) {
        const int32_t code = SdlInputBackend::KeyCodeOf(scancode);
        if (code < 0)
            continue;
        ASSERT_LT(code, InputBackend::kKeyCount);
        // Compares codes, not scancodes: where several scancodes share a code, ScancodeOf gives
        // the first of them, which need not be the one the loop is at.
        EXPECT_EQ(SdlInputBackend::KeyCodeOf(SdlInputBackend::ScancodeOf(code)), code) << scancode;
    }
}

// The backend over SDL's event queue, input pushed as the window system would queue it.
class SdlInputBackendTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion here makes gtest skip the test body, so no test runs against a
        // backend that did not open.
        ASSERT_TRUE(backend.Open());
        ASSERT_TRUE(backend.OpenDevice(vyk::kKeyboardDevice, 0));
        ASSERT_TRUE(backend.OpenDevice(vyk::kMouseDevice, 0));
    }
    void TearDown() override
    {
        // The event watch only looks at events, so whatever a test pushed is still queued and is
        // thrown away here.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        backend.Close();
    }
    std::vector<RawInputItem> KeyItems()
    {
        RawInputItem items[8];
        const int32_t n = backend.ReadItems(vyk::kKeyboardDevice, 0, items, 8);
        // ReadItems gives -1 for a device that is not open; max turns that into an empty range, so
        // through this helper a closed keyboard looks like one without changes.
        return std::vector<RawInputItem>(items, items + std::max(n, 0));
    }
    bool KeyDown(int32_t code)
    {
        uint8_t down[InputBackend::kKeyCount];
        // The array is filled by ReadKeys, so it is looked at only when that call succeeds; a
        // closed keyboard reads as key up.
        return backend.ReadKeys(down) && down[code] != 0;
    }

    SdlInputBackend backend;
};

TEST_F(SdlInputBackendTest, ListsTheKeyboardAndTheMouseFirstWithFixedProductIds)
{
    vyk::AttachedDevice devices[16];
    const int32_t count = backend.ListDevices(devices, 16);
    // Attached controllers may raise the count, but the entries checked below need at least two.
    ASSERT_GE(count, 2);
    EXPECT_EQ(devices[0].kind, vyk::kKeyboardDevice);
    EXPECT_EQ(devices[0].buttonCount, InputBackend::kKeyCount);
    EXPECT_EQ(devices[1].kind, vyk::kMouseDevice);
    EXPECT_EQ(devices[1].axisCount, InputBackend::kMouseAxisCount);
    using ProductId = std::array<uint8_t, 16>;
    std::set<ProductId> ids;
    for (int32_t i = 0; i < count; ++i) {
        ProductId id;
        std::copy_n(devices[i].productId, id.size(), id.begin());
        ids.insert(id);
    }
    // The set merges equal ids, so its size matches count only when no two listed devices share
    // one.
    EXPECT_EQ(static_cast<int32_t>(ids.size()), count);
    EXPECT_EQ(ids.count(ProductId{}), 0u);
    // With room for one device the answer is 1, the number written, though at least two exist.
    EXPECT_EQ(backend.ListDevices(devices, 1), 1);
}

TEST_F(SdlInputBackendTest, PushedKeysAreBufferedOnceAndKeptAsState)
{
    ASSERT_TRUE(PushKey(kX, true));
    ASSERT_TRUE(PushKey(kX, true)); // a second down without an up is no change
    ASSERT_TRUE(PushKey(kUp, true));
    ASSERT_TRUE(PushKey(kX, false));
    const std::vector<RawInputItem> items = KeyItems();
    ASSERT_EQ(items.size(), 3u);
    // Code and value, 1 for down and 0 for up, in the order pushed. Four pushes give three items
    // because the repeated down of kX adds none.
    const int32_t expected[][2] = {{kX, 1}, {kUp, 1}, {kX, 0}};
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].kind, RawInputItem::kKey);
        EXPECT_EQ(items[i].index, expected[i][0]);
        EXPECT_EQ(items[i].value, expected[i][1]);
    }
    // The first read took the items out, yet the held state below still shows kUp down.
    EXPECT_TRUE(KeyItems().empty());
    EXPECT_TRUE(KeyDown(kUp));
    EXPECT_FALSE(KeyDown(kX));

    backend.CloseDevice(vyk::kKeyboardDevice, 0);
    // A closed device answers -1, which sets it apart from an open one with nothing buffered,
    // which answers 0.
    EXPECT_EQ(backend.ReadItems(vyk::kKeyboardDevice, 0, nullptr, 0), -1);
    uint8_t down[InputBackend::kKeyCount];
    EXPECT_FALSE(backend.ReadKeys(down));
}

TEST_F(SdlInputBackendTest, TheMouseAddsUpUntilItIsRead)
{
    using namespace vyk::InputInjection;
    ASSERT_TRUE(PushMouseMotion(3, -4));
    ASSERT_TRUE(PushMouseMotion(2, 10));
    ASSERT_TRUE(PushWheel(-2));
    ASSERT_TRUE(PushMouseButton(1, true));
    ASSERT_TRUE(PushMouseButton(2, true));
    ASSERT_TRUE(PushMouseButton(2, false));
    vyk::MouseReading reading;
    ASSERT_TRUE(backend.ReadMouse(&reading));
    // The two motions are summed: 3 + 2 = 5 across and -4 + 10 = 6 down.
    EXPECT_EQ(reading.dx, 5);
    EXPECT_EQ(reading.dy, 6);
    // A wheel step counts 120, so -2 steps read as -240.
    EXPECT_EQ(reading.wheel, -240);
    // Button n is bit n: button 1 is still held and gives 0b10, while button 2 was released before
    // the read and leaves no trace.
    EXPECT_EQ(reading.buttons, 0b10u);
    ASSERT_TRUE(backend.ReadMouse(&reading));
    // Reading resets motion and wheel to zero but keeps the held buttons.
    EXPECT_EQ(reading.dx, 0);
    EXPECT_EQ(reading.wheel, 0);
    EXPECT_EQ(reading.buttons, 0b10u);
}

TEST_F(SdlInputBackendTest, LosingTheFocusLetsGoOfEverythingAndIgnoresInputUntilItReturns)
{
    ASSERT_TRUE(PushKey(kX, true));
    ASSERT_TRUE(vyk::InputInjection::PushMouseButton(0, true));
    ASSERT_TRUE(PushFocus(false));
    EXPECT_FALSE(backend.HasFocus());
    EXPECT_FALSE(KeyDown(kX));
    // The press buffered before the focus went is dropped too, and letting go of the key adds no
    // release item.
    EXPECT_TRUE(KeyItems().empty());
    vyk::MouseReading reading;
    // The read itself still succeeds without focus; it just reports nothing held.
    ASSERT_TRUE(backend.ReadMouse(&reading));
    EXPECT_EQ(reading.buttons, 0u);

    ASSERT_TRUE(PushKey(kUp, true));
    EXPECT_FALSE(KeyDown(kUp));
    ASSERT_TRUE(PushFocus(true));
    EXPECT_TRUE(backend.HasFocus());
    ASSERT_TRUE(PushKey(kUp, true));
    EXPECT_TRUE(KeyDown(kUp));
    // Only the press after the focus returned is buffered; the one made without it left nothing
    // behind.
    EXPECT_EQ(KeyItems().size(), 1u);
}

TEST_F(SdlInputBackendTest, AControllerPluggedInOrOutIsReportedOnce)
{
    for (uint32_t type : {SDL_CONTROLLERDEVICEADDED, SDL_CONTROLLERDEVICEREMOVED}) {
        SDL_Event event = {};
        event.type = type;
        // An arbitrary number, with no controller behind it: SDL reads it as a device index when
        // one is added and as an instance id when one is removed.
        event.cdevice.which = 7;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
        EXPECT_TRUE(backend.TakeDevicesChanged()) << type;
        // Asking clears the flag, so a second call without a new event gives false.
        EXPECT_FALSE(backend.TakeDevicesChanged()) << type;
    }
}

TEST_F(SdlInputBackendTest, AControllerThatIsNotAttachedCannotBeOpened)
{
    EXPECT_FALSE(backend.OpenDevice(vyk::kPadDevice, 12345));
    EXPECT_EQ(backend.ReadItems(vyk::kPadDevice, 12345, nullptr, 0), -1);
    int32_t axes[InputBackend::kMaxPadAxes];
    uint8_t buttons[InputBackend::kMaxPadButtons];
    EXPECT_FALSE(backend.ReadPad(12345, axes, buttons));
    EXPECT_FALSE(backend.TakeDevicesChanged());
}

// A controller of SDL's standard layout, attached as a virtual joystick, reads in the numbering the default
// bindings were made for: the face buttons top, right, bottom, left; the triggers as buttons 4 and 5 once
// pulled half way; the shoulders 6 and 7; back and start 8 and 9; the directions from 12.
TEST_F(SdlInputBackendTest, AControllersButtonsAndTriggersReadInTheDefaultBindingsLayout)
{
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    // One bit for each axis from 0 up: six axes give 0x3F. The button mask is built the same way.
    desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
    desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
    desc.name = "test pad";
    // Gives a device index, or a negative number when SDL cannot make virtual joysticks; the test
    // is then skipped, not failed.
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0)
        GTEST_SKIP() << "no virtual joysticks: " << SDL_GetError();
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    ASSERT_NE(joystick, nullptr) << SDL_GetError();
    // The backend's handle is the joystick's instance id, not the device index used to open and
    // detach it.
    const int32_t handle = SDL_JoystickInstanceID(joystick);
    ASSERT_TRUE(backend.OpenDevice(vyk::kPadDevice, handle));
    RawInputItem items[16];
    // Empties the buffer, so that changes from opening the pad are not counted in the first case.
    backend.ReadItems(vyk::kPadDevice, handle, items, 16);

    // The buttons down after a press, or a pull of a trigger axis to the joystick value given (SDL turns the
    // joystick's -32768 .. 32767 into the trigger's 0 .. 32767, so -16000 is a quarter pull).
    struct Case {
        // A case uses either a button or an axis; -1 marks the one it leaves out.
        int button;
        int axis;
        int16_t value;
        std::vector<int32_t> down;
    };
    const Case cases[] = {
        {SDL_CONTROLLER_BUTTON_Y, -1, 0, {0}},
        {SDL_CONTROLLER_BUTTON_B, -1, 0, {1}},
        {SDL_CONTROLLER_BUTTON_A, -1, 0, {2}},
        {SDL_CONTROLLER_BUTTON_X, -1, 0, {3}},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, -1, 0, {6}},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, -1, 0, {7}},
        {SDL_CONTROLLER_BUTTON_BACK, -1, 0, {8}},
        {SDL_CONTROLLER_BUTTON_START, -1, 0, {9}},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, -1, 0, {12}},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, -1, 0, {15}},
        {-1, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767, {4}},
        {-1, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767, {5}},
        {-1, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -16000, {}},
    };
    // Presses or pulls when on is true, otherwise puts the control back. A trigger rests at
    // -32768, since 0 would be half pulled.
    const auto set = [&](const Case& c, bool on) {
        if (c.button >= 0)
            SDL_JoystickSetVirtualButton(joystick, c.button, on);
        else
            SDL_JoystickSetVirtualAxis(joystick, c.axis, on ? c.value : -32768);
        // SDL applies virtual values when it next updates its joysticks, which pumping does;
        // without it the backend would see no change.
        SDL_PumpEvents();
    };
    for (const Case& c : cases) {
        set(c, true);
        int32_t axes[InputBackend::kMaxPadAxes];
        uint8_t buttons[InputBackend::kMaxPadButtons];
        ASSERT_TRUE(backend.ReadPad(handle, axes, buttons));
        std::vector<int32_t> down;
        for (int32_t i = 0; i < InputBackend::kMaxPadButtons; ++i)
            if (buttons[i])
                down.push_back(i);
        EXPECT_EQ(down, c.down) << c.button << " " << c.axis;
        std::vector<int32_t> pressed;
        const int32_t n = backend.ReadItems(vyk::kPadDevice, handle, items, 16);
        // A trigger pull may also buffer axis changes, so only button presses are collected. The
        // quarter pull must give none.
        for (int32_t i = 0; i < n; ++i)
            if (items[i].kind == RawInputItem::kButton && items[i].value == 1)
                pressed.push_back(items[i].index);
        EXPECT_EQ(pressed, c.down) << c.button << " " << c.axis;
        set(c, false);
        // Takes out the releases so the next case starts with an empty buffer.
        backend.ReadItems(vyk::kPadDevice, handle, items, 16);
    }
    backend.CloseDevice(vyk::kPadDevice, handle);
    SDL_JoystickClose(joystick);
    SDL_JoystickDetachVirtual(index);
}

} // namespace
