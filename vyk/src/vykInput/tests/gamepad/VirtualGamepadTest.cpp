/*
 * Checks how VirtualGamepad picks a device, turns its events and the keyboard's into virtual
 * buttons, and presents them as digital and analog channels. The fixtures build the gamepad over a
 * fake backend, and a test then changes the fake and calls Update() once per simulated frame.
 * Press and release edges last for one Update(), so the number of updates between two checks
 * matters. The selected device is also written to the shared settings, which Start() therefore
 * resets before it builds a gamepad.
 */
#include "vykInput/gamepad/VirtualGamepad.h"

#include "tests/support/FakeInputBackend.h"
#include "tests/support/ScopedService.h"
#include "tests/support/ScratchFolder.h"
#include "vykApp/frame/GameBase.h"
#include "vykApp/system/PcSettings.h"
#include "vykInput/tests/InputTestCodes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using vyk::InputDeviceRecord;
using vyk::VirtualGamepad;

// Base fixture with a keyboard and mouse but no pad. Tests add pads before Start(), as devices are
// chosen when the gamepad is built.
class VirtualGamepadTest : public testing::Test {
protected:
    void SetUp() override
    {
        settings->SetDefaults();
        // The look values advance by frame time, so a fixed 0.1 s makes their steps predictable.
        // It is a global, hence the reset in TearDown().
        SmoothedFrameTime = 0.1f;
    }
    void TearDown() override
    {
        // Destroyed while the backend it points to and the settings are still there.
        gamepad.reset();
        SmoothedFrameTime = 0.01f;
    }

    vyktest::ScopedService<PcSettings> settings;

    // The gamepad over the backend's devices, the remembered device that of the model given.
    VirtualGamepad& Start(uint8_t remembered = 0)
    {
        // Choosing a device stores its id here, so without clearing it an earlier Start() in the
        // same test would influence the next choice.
        memset(PcSettings::Instance()->InputDevice, 0, sizeof(PcSettings::Instance()->InputDevice));
        PcSettings::Instance()->InputDevice[0] = remembered;
        gamepad = std::make_unique<VirtualGamepad>(&backend, vyk::String());
        gamepad->Update();
        return *gamepad;
    }
    // Returns 0 when no device is selected, which keeps the index -1 from reaching DeviceRecord().
    int32_t SelectedKind() const
    {
        const int32_t index = gamepad->CurrentDeviceIndex();
        return index < 0 ? 0 : gamepad->DeviceRecord(index).kind;
    }
    // Ids change whenever the devices are listed again, so tests look them up at the moment they
    // need them.
    int32_t IdOf(int32_t kind) const
    {
        for (int32_t i = 0; i < gamepad->DeviceCount(); ++i)
            if (gamepad->DeviceRecord(i).kind == kind)
                return gamepad->DeviceRecord(i).id;
        return -1;
    }
    // Applies all the changes and then runs a single update, so they land in the same frame. An
    // empty list is a frame in which nothing changes.
    void Keys(std::initializer_list<std::pair<int32_t, bool>> changes)
    {
        for (const auto& [code, down] : changes)
            backend.Key(code, down);
        gamepad->Update();
    }

    FakeInputBackend backend;
    // Declared after the backend and so destroyed before it.
    std::unique_ptr<VirtualGamepad> gamepad;
};

// Just the keyboard (and a mouse that cannot be set up, so that the keyboard is chosen).
class KeyboardGamepadTest : public VirtualGamepadTest {
protected:
    void SetUp() override
    {
        VirtualGamepadTest::SetUp();
        // Refused before Start(), because otherwise the mouse would be preferred to the keyboard.
        backend.refused.insert({vyk::kMouseDevice, 0});
        Start();
        ASSERT_EQ(SelectedKind(), InputDeviceRecord::kKeyboard);
    }
};

TEST_F(VirtualGamepadTest, ChoosesTheRememberedDeviceElseAPadAMouseOrTheKeyboardThatCanBeSetUp)
{
    // One machine and the device expected to be chosen. "remembered" is the first byte of the
    // stored id, or 0 for none.
    struct Case {
        const char* name;
        bool pad;
        bool padRefused;
        bool mouseRefused;
        uint8_t remembered;
        int32_t kind;
    };
    const Case cases[] = {
        {"a pad first", true, false, false, 0, InputDeviceRecord::kGamepad},
        {"the remembered mouse", true, false, false, 'm', InputDeviceRecord::kMouse},
        {"no pad", false, false, false, 0, InputDeviceRecord::kMouse},
        {"a pad that cannot be set up", true, true, false, 'p', InputDeviceRecord::kMouse},
        {"the keyboard last", true, true, true, 0, InputDeviceRecord::kKeyboard},
    };
    for (const Case& c : cases) {
        // The gamepad holds a pointer to the backend, so it goes before the backend is replaced.
        gamepad.reset();
        backend = FakeInputBackend();
        if (c.pad) {
            const int32_t pad = backend.AddPad();
            if (c.padRefused)
                backend.refused.insert({vyk::kPadDevice, pad});
        }
        if (c.mouseRefused)
            backend.refused.insert({vyk::kMouseDevice, 0});
        Start(c.remembered);
        // A remembered device wins over a pad, but just if it can be set up: the refused pad "p"
        // gives way to the mouse.
        EXPECT_EQ(SelectedKind(), c.kind) << c.name;
        const InputDeviceRecord& selected = gamepad->DeviceRecord(gamepad->CurrentDeviceIndex());
        EXPECT_EQ(selected.active, 1) << c.name;
        // The choice made at start is remembered in the settings, all 16 bytes of its id.
        EXPECT_EQ(memcmp(PcSettings::Instance()->InputDevice, selected.guidProductCopy, 16), 0) << c.name;
    }
}

TEST_F(VirtualGamepadTest, ADeviceThatCannotBeSetUpIsNotSelectedAndNothingIsPolled)
{
    const int32_t pad = backend.AddPad();
    VirtualGamepad& g = Start();
    ASSERT_EQ(SelectedKind(), InputDeviceRecord::kGamepad);
    // Refused after it was selected, so the working selection stays until something asks for a new
    // set-up.
    backend.refused.insert({vyk::kPadDevice, pad});
    const int32_t padId = IdOf(InputDeviceRecord::kGamepad);
    EXPECT_TRUE(g.SelectDevice(padId)); // already selected: nothing to do
    EXPECT_FALSE(g.SelectDevice(IdOf(InputDeviceRecord::kKeyboard) + 100));
    // A failed selection does not fall back to the earlier device: the pad was selected before the
    // call and nothing is afterwards.
    EXPECT_EQ(g.CurrentDeviceIndex(), -1);
    EXPECT_FALSE(g.SelectDevice(padId));
    EXPECT_EQ(g.CurrentDeviceIndex(), -1);

    backend.Key(kX, true);
    // Counts the opens so far, to show that Update() does not quietly try to open a device again
    // while none is selected.
    const int opened = backend.opened;
    g.Update();
    EXPECT_EQ(backend.opened, opened);
    // "x" is held in the backend, but with nothing polled no channel may see it.
    for (int32_t channel = 0; channel < VirtualGamepad::kDigitalCount; ++channel)
        EXPECT_EQ(g.Digital(channel), kIdle);
    for (int32_t channel = 0; channel < VirtualGamepad::kAnalogCount; ++channel)
        EXPECT_EQ(g.Analog(channel), 0.0f);
}

TEST_F(KeyboardGamepadTest, ChannelsReadPressHoldAndReleaseOfTheBoundKeys)
{
    struct Frame {
        std::vector<std::pair<int32_t, bool>> keys;
        int32_t x;     // channel 5
        int32_t space; // channel 6
    };
    // Each row is one update. The fourth releases "x" and presses space together, so one channel's
    // release and another's press must both be seen in the same frame.
    const Frame frames[] = {
        {{}, kIdle, kIdle},
        {{{kX, true}}, kPressed, kIdle},
        {{}, kHeld, kIdle},
        {{{kSpace, true}, {kX, false}}, kReleased, kPressed},
        {{}, kIdle, kHeld},
        {{{kSpace, false}}, kIdle, kReleased},
    };
    for (size_t i = 0; i < std::size(frames); ++i) {
        for (const auto& [code, down] : frames[i].keys)
            backend.Key(code, down);
        gamepad->Update();
        EXPECT_EQ(gamepad->Digital(5), frames[i].x) << "frame " << i;
        EXPECT_EQ(gamepad->Digital(6), frames[i].space) << "frame " << i;
        // Idle whatever is pressed, and -1 shows that a channel index below the range is answered
        // too.
        for (int32_t channel : {12, 13, 16, -1})
            EXPECT_EQ(gamepad->Digital(channel), kIdle) << channel;
    }
}

TEST_F(VirtualGamepadTest, TwoInputsOfOneVirtualButtonGiveOnePressUnlessOneWasHeld)
{
    const int32_t pad = backend.AddPad();
    VirtualGamepad& g = Start();
    ASSERT_EQ(SelectedKind(), InputDeviceRecord::kGamepad);
    // Virtual button 0 (channel 5) is pad button 2 and "x".
    backend.PadButton(pad, 2, true);
    g.Update();
    EXPECT_EQ(g.Digital(5), kPressed);
    backend.Key(kX, true);
    g.Update();
    // A second input joining a held button makes no new press.
    EXPECT_EQ(g.Digital(5), kHeld);
    backend.PadButton(pad, 2, false);
    g.Update();
    // The pad button is up but "x" still holds the virtual button, so its release waits for the
    // last input.
    EXPECT_EQ(g.Digital(5), kHeld);
    backend.Key(kX, false);
    g.Update();
    EXPECT_EQ(g.Digital(5), kReleased);

    backend.PadButton(pad, 2, true);
    backend.Key(kX, true);
    g.Update();
    // Two inputs going down in one update count as one press.
    EXPECT_EQ(g.Digital(5), kPressed);
    // Seen by button instead of by channel: virtual button 0 is what channel 5 reports.
    EXPECT_EQ(g.ButtonState(0), VirtualGamepad::kDown | VirtualGamepad::kWentDown);
}

TEST_F(KeyboardGamepadTest, ArrowKeysOverrideTheStickAndLookModeIntegratesThemInstead)
{
    struct Case {
        std::vector<int32_t> held;
        float x;
        float y;
    };
    // Opposite keys cancel out: up, down and left together leave just the -1 of left. Up is the
    // negative direction.
    const Case cases[] = {
        {{}, 0.0f, 0.0f},         {{kLeft}, -1.0f, 0.0f},   {{kLeft, kRight}, 0.0f, 0.0f},
        {{kRight}, 1.0f, 0.0f},   {{kUp}, 0.0f, -1.0f},     {{kDown}, 0.0f, 1.0f},
        {{kUp, kDown, kLeft}, -1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        for (int32_t key : c.held)
            backend.Key(key, true);
        gamepad->Update();
        EXPECT_EQ(gamepad->Analog(0), c.x);
        EXPECT_EQ(gamepad->Analog(1), c.y);
        // Let go and updated, so the next case starts from a centred stick.
        for (int32_t key : c.held)
            backend.Key(key, false);
        gamepad->Update();
    }

    // Holding the modifier and the right key: the look value ramps by 2 per second (0.1 s frames).
    Keys({{kRightControl, true}, {kRight, true}});
    // 2 per second times 0.1 s is 0.2 a frame, stopping at 1.0 after five frames. Keys() has
    // already run the first update.
    const float ramp[] = {0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.0f};
    for (float expected : ramp) {
        // While the modifier is held the arrows belong to the look value, so the stick channels
        // read 0.
        EXPECT_EQ(gamepad->Analog(0), 0.0f);
        EXPECT_EQ(gamepad->Analog(1), 0.0f);
        EXPECT_NEAR(gamepad->Analog(2), expected, 1e-5f);
        gamepad->Update();
    }
    Keys({{kRightControl, false}});
    // Letting the modifier go drops the look value to 0 at once, and the right key, still held,
    // steers channel 0 again.
    EXPECT_EQ(gamepad->Analog(2), 0.0f);
    EXPECT_EQ(gamepad->Analog(0), 1.0f);
    Keys({{kRightControl, true}});
    EXPECT_NEAR(gamepad->Analog(2), 0.2f, 1e-5f); // started again from 0
}

TEST_F(VirtualGamepadTest, ThePadsAxesFeedTheAnalogChannels)
{
    const int32_t pad = backend.AddPad();
    VirtualGamepad& g = Start();
    // Full right, full left, about 0.6, centre and about -0.6. After the dead zone of 0.2 the 0.6
    // becomes (0.6 - 0.2) / 0.8 = 0.5.
    const int32_t raw[] = {32767, -32768, 19661, 0, -19661};
    for (int32_t axis = 0; axis < 5; ++axis)
        backend.PadAxis(pad, axis, raw[axis]);
    g.Update();
    const float expected[] = {1.0f, -1.0f, 0.5f, 0.0f, -0.5f};
    for (int32_t channel = 0; channel < 5; ++channel)
        EXPECT_NEAR(g.Analog(channel), expected[channel], 0.002f) << channel;
    EXPECT_EQ(g.Analog(5), 0.0f);

    PcSettings::Instance()->GamepadCamera = 0;
    // No Update() in between: the setting takes effect when the channel is read. Channel 0 does
    // not depend on it.
    EXPECT_EQ(g.Analog(2), 0.0f);
    EXPECT_NEAR(g.Analog(0), 1.0f, 0.002f);

    // Look mode on the pad: the stick steers the look values.
    backend.Key(kRightControl, true);
    g.Update();
    EXPECT_EQ(g.Analog(0), 0.0f);
    // The stick at 1.0 moves channel 2 by 2 * 0.1 = 0.2, and the other axis at -1.0 moves channel
    // 3 by -0.2. The camera setting is still off, which does not stop look mode.
    EXPECT_NEAR(g.Analog(2), 0.2f, 1e-5f);
    EXPECT_NEAR(g.Analog(3), -0.2f, 1e-5f);
}

TEST_F(VirtualGamepadTest, TheMouseSteersChannelZeroPerPollAndAccumulatesChannelThree)
{
    // The pad is added and refused at once, so the mouse is the next choice.
    backend.refused.insert({vyk::kPadDevice, backend.AddPad()});
    VirtualGamepad& g = Start();
    ASSERT_EQ(SelectedKind(), InputDeviceRecord::kMouse);
    PcSettings::Instance()->MouseFactor = 1.0f;
    struct Frame {
        int32_t dx;
        int32_t dy;
        float x;
        float y;
    };
    // Channel 0 is motion of this update alone: 3 gives 0.15, then 0. Channel 3 sums -dy / 300: 90
    // gives -0.3, another 90 gives -0.6, and 600 would reach -2.6 but stops at -1. The -150 then
    // brings it to -0.5, counted from the limit and not from the unclamped sum.
    const Frame frames[] = {
        {3, 90, 0.15f, -0.3f}, {0, 0, 0.0f, -0.3f}, {0, 90, 0.0f, -0.6f}, {0, 600, 0.0f, -1.0f},
        {0, 0, 0.0f, -1.0f},   {0, -150, 0.0f, -0.5f},
    };
    for (const Frame& f : frames) {
        backend.mouse.dx = f.dx;
        backend.mouse.dy = f.dy;
        g.Update();
        EXPECT_NEAR(g.Analog(0), f.x, 1e-5f);
        EXPECT_NEAR(g.Analog(3), f.y, 1e-5f);
    }
    PcSettings::Instance()->InvertMouse = 1;
    // Read without an update: inversion turns the sign of the stored -0.5 on reading and leaves
    // the sum alone.
    EXPECT_NEAR(g.Analog(3), 0.5f, 1e-5f);

    // Mouse button 1 and "x" share virtual button 0.
    backend.mouse.buttons = 0b10;
    g.Update();
    EXPECT_EQ(g.Digital(5), kPressed);
}

TEST_F(KeyboardGamepadTest, AnArmedCaptureTakesTheNextPressInsteadOfApplyingIt)
{
    Keys({{kSpace, true}});
    gamepad->ArmCapture();
    // -1 means armed and still waiting. An input already held when the capture was armed does not
    // end the wait.
    EXPECT_EQ(gamepad->TakeCapture(), -1);
    Keys({});
    EXPECT_EQ(gamepad->TakeCapture(), -1);
    // Space was held before: letting it go and pressing x is what counts.
    Keys({{kSpace, false}, {kX, true}});
    // A key's binding word is 0x400 plus its key code, so "x" with code 0x2D is 0x42D.
    EXPECT_EQ(gamepad->TakeCapture(), 0x42D);
    // Taking the capture clears it, and 0 then means there is nothing to take.
    EXPECT_EQ(gamepad->TakeCapture(), 0);
    // The captured press is kept from its virtual button, so binding a key does not also trigger
    // its action. The release of space in the same update goes through as usual.
    EXPECT_EQ(gamepad->Digital(5), kIdle);
    EXPECT_EQ(gamepad->BindingState(0x42D), VirtualGamepad::kUp);
    EXPECT_EQ(gamepad->Digital(6), kReleased);

    // Escape is captured like any key: the controls page takes 0x401 as "cancel".
    gamepad->ArmCapture();
    Keys({{kEscape, true}});
    EXPECT_EQ(gamepad->TakeCapture(), 0x401);
}

TEST(VirtualGamepadNamesTest, BindingNamesAreKeyNamesOrNumberedButtons)
{
    // Words from 0x400 are keys, so 0x49D is key 0x9D. Words from 0x100 are buttons, named from 1:
    // 0x10F is index 15 and reads "button 16". Key 0x1A has no name, and it gives an empty text
    // just as 0 and 0x2000 do.
    const std::pair<int32_t, const char*> cases[] = {
        {0x42D, "x"},        {0x4C8, "up"}, {0x49D, "right control"}, {0x100, "button 1"},
        {0x10F, "button 16"}, {0, ""},      {0x41A, ""},              {0x2000, ""},
    };
    for (const auto& [word, name] : cases)
        EXPECT_STREQ(VirtualGamepad::BindingName(word).CText(), name) << std::hex << word;
}

TEST_F(KeyboardGamepadTest, SetBindingsPutsEachRecordInTheSlotItsIndexNames)
{
    // Slot index and two binding words each, out of order on purpose. Index 20 lies outside the
    // table and is dropped.
    const vyk::InputBinding records[] = {{3, 0x42D, 0}, {20, 0x401, 0}, {0, 0x439, 0x4C8}};
    gamepad->SetBindings(records, 3);
    const vyk::InputBinding* table = gamepad->Bindings();
    EXPECT_EQ(table[0], (vyk::InputBinding{0, 0x439, 0x4C8}));
    EXPECT_EQ(table[3], (vyk::InputBinding{3, 0x42D, 0}));
    // Slots without a record are emptied, so old bindings do not survive beside the new ones.
    for (int32_t i : {1, 2, 4, 14})
        EXPECT_EQ(table[i], (vyk::InputBinding{i, 0, 0}));
    Keys({{kX, true}});
    EXPECT_EQ(gamepad->Digital(6), kPressed); // channel 6 is virtual button 3
    // "x" was on virtual button 0 and has moved to button 3, so channel 5 no longer answers to it.
    EXPECT_EQ(gamepad->Digital(5), kIdle);
}

// Stands in for the game's side of the gift keys and records what the gamepad asks of it. Gift 4
// is reported as not available, to cover that refusal.
class RecordingGiftKeys : public vyk::DarkGiftKeys {
public:
    bool Accepting() override { return accepting; }
    int32_t SelectedGift() override { return selected; }
    bool HasGift(int32_t gift) override { return gift != 4; }
    void ShowGift(int32_t gift, float angle) override { shown.push_back({gift, angle}); }
    // Stored, so that SelectedGift() reports the new gift from then on, as the gamepad checks it
    // before selecting.
    void SelectGift(int32_t gift) override { selected = gift; }
    void PlaySound(const char* name) override { sounds.push_back(name); }

    bool accepting = true;
    int32_t selected = 0;
    std::vector<std::pair<int32_t, float>> shown;
    std::vector<std::string> sounds;
};

TEST_F(KeyboardGamepadTest, NumberKeysSelectAvailableDarkGifts)
{
    struct Case {
        int32_t key; // "1" is 0x02
        bool accepting;
        int32_t selected; // afterwards; -1: nothing shown or played
    };
    // The gift is the key code minus 2, for the seven keys from 0x02 to 0x08: 0x04 selects gift 2,
    // and 0x09 is past the last.
    const Case cases[] = {
        {0x04, true, 2},    // "3": gift 2
        {0x02, true, -1},   // gift 0 is selected already
        {0x06, true, -1},   // gift 4 is not available
        {0x08, true, 6},    // "7": the last gift
        {0x09, true, -1},   // "8" is no gift key
        {0x04, false, -1},  // the HUD holds the keys back
    };
    RecordingGiftKeys gifts;
    gamepad->SetDarkGiftKeys(&gifts);
    for (const Case& c : cases) {
        // Assigned in place, so the pointer given to the gamepad stays valid while the record
        // starts empty and gift 0 is selected again.
        gifts = RecordingGiftKeys();
        gifts.accepting = c.accepting;
        Keys({{c.key, true}});
        Keys({}); // held: no second selection
        Keys({{c.key, false}});
        if (c.selected < 0) {
            EXPECT_TRUE(gifts.shown.empty()) << c.key;
            EXPECT_TRUE(gifts.sounds.empty()) << c.key;
            continue;
        }
        EXPECT_EQ(gifts.selected, c.selected) << c.key;
        ASSERT_EQ(gifts.shown.size(), 1u) << c.key;
        EXPECT_EQ(gifts.shown[0].first, c.selected);
        // The gifts are spread evenly over a circle of seven: gift 2 stands at 2 * 2π / 7, about
        // 1.795 radians, and gift 6 at about 5.386.
        EXPECT_NEAR(gifts.shown[0].second, c.selected * 2.0f * 3.14159265f / 7.0f, 1e-4f);
        EXPECT_EQ(gifts.sounds, std::vector<std::string>{VirtualGamepad::kDarkGiftSound});
    }
    // "gifts" ends with this test body, but the gamepad lives on until TearDown(), so the pointer
    // is taken back first.
    gamepad->SetDarkGiftKeys(nullptr);
}

TEST_F(KeyboardGamepadTest, KeysLetGoWhileTheWindowLackedTheFocusReadAsReleasedWhenItReturns)
{
    Keys({{kX, true}});
    EXPECT_EQ(gamepad->Digital(5), kPressed);
    backend.focus = false;
    backend.keys[kX] = false; // what the backend does when the focus goes
    gamepad->Update();
    // An update without the focus brings no events, so the key still counts as down and its press
    // merely ages into a hold.
    EXPECT_EQ(gamepad->Digital(5), kHeld);
    backend.focus = true;
    gamepad->Update();
    // The release is found on return and shown as a normal edge, for one update, so code waiting
    // for it is not left hanging.
    EXPECT_EQ(gamepad->Digital(5), kReleased);
    gamepad->Update();
    EXPECT_EQ(gamepad->Digital(5), kIdle);
}

TEST_F(VirtualGamepadTest, APadPluggedOutFallsBackAndPluggedInAgainTakesOver)
{
    const int32_t pad = backend.AddPad();
    VirtualGamepad& g = Start();
    ASSERT_EQ(SelectedKind(), InputDeviceRecord::kGamepad);
    const int32_t oldId = IdOf(InputDeviceRecord::kGamepad);

    backend.RemovePad(pad);
    g.Update();
    // The update after the unplugging both notices the loss and selects the next best device.
    EXPECT_EQ(SelectedKind(), InputDeviceRecord::kMouse);
    // Just the keyboard and mouse are left.
    EXPECT_EQ(g.DeviceCount(), 2);
    EXPECT_EQ(PcSettings::Instance()->InputDevice[0], 'p'); // still remembered

    const int32_t again = backend.AddPad();
    // Reports a device change to the gamepad, whose next update lists the devices again and finds
    // the remembered model.
    backend.devicesChanged = true;
    g.Update();
    EXPECT_EQ(SelectedKind(), InputDeviceRecord::kGamepad);
    // The returning pad is a new device with a higher id, so the old id must not be kept.
    EXPECT_GT(IdOf(InputDeviceRecord::kGamepad), oldId);
    backend.PadButton(again, 2, true);
    g.Update();
    EXPECT_EQ(g.Digital(5), kPressed);
}

TEST_F(VirtualGamepadTest, BindingsComeFromTheFileOfTheSelectedModel)
{
    ScratchFolder folder;
    const std::string path = folder / "settings.cfg";
    backend.AddPad();
    InputDeviceRecord model = {};
    // The file's bindings are stored per device model, so the record given to Write() needs the id
    // of the pad that will be selected.
    model.guidProductCopy[0] = 'p';
    vyk::InputBinding table[VirtualGamepad::kButtonCount];
    for (int32_t i = 0; i < VirtualGamepad::kButtonCount; ++i)
        table[i] = {i, 0, 0};
    table[0] = {0, 0x439, 0}; // space on virtual button 0
    ASSERT_TRUE(vyk::InputBindings::Write(vyk::String::FromText(path.c_str()), &model, table));

    // Built directly because Start() passes no path. No Update() follows, so the constructor
    // itself selects the device and reads its bindings.
    gamepad = std::make_unique<VirtualGamepad>(&backend, vyk::String::FromText(path.c_str()));
    ASSERT_EQ(SelectedKind(), InputDeviceRecord::kGamepad);
    EXPECT_EQ(gamepad->Bindings()[0], (vyk::InputBinding{0, 0x439, 0}));
    // The empty slot of the file is kept empty.
    EXPECT_EQ(gamepad->Bindings()[1], (vyk::InputBinding{1, 0, 0}));
}

} // namespace
