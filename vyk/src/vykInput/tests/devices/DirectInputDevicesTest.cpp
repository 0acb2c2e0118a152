/*
 * Runs DirectInputDevices against a fake backend, so keys, pads, mouse motion and window focus can
 * be set by hand. A test calls Start() to create the device layer and list the records, looks up
 * an id by kind, acquires it, changes the fake and checks the events a poll returns. Two kinds of
 * poll are compared: the buffered form, which hands out changes, and the flush form, which reports
 * the whole state. The device layer is reached through static calls and so outlives a test unless
 * released, which the fixture does in TearDown().
 */
#include "vykInput/devices/DirectInputDevices.h"

#include "tests/support/FakeInputBackend.h"
#include "tests/support/ScopedService.h"
#include "vykApp/system/PcSettings.h"
#include "vykInput/devices/KeyNames.h"
#include "vykInput/tests/InputTestCodes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vyk::DirectInputDevices;
using vyk::InputDeviceRecord;
using vyk::InputEvent;

// Key codes the name table leaves out. The tests press them to show that a key without a name
// produces no event.
constexpr int32_t kLeftBracket = 0x1A; // no name
constexpr int32_t kBackslash = 0x2B;   // no name
// Size of a whole keyboard read: a flush gives one event for each named key. Adding or removing a
// name changes this count and the totals derived from it below.
constexpr int32_t kNamedKeys = 133;

// Holds the fake machine and the last device listing. One pad is plugged in before each test body,
// while Start() is left to the test so that it can add or refuse devices first.
class DirectInputDevicesTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The polls read settings such as MouseFactor and GamepadCamera, so each test starts from
        // the defaults.
        settings->SetDefaults();
        pad = backend.AddPad();
    }
    // Runs before the members are destroyed, so the devices are released while the fake backend
    // they were created on still exists.
    void TearDown() override { vyk::ReleaseInputDevices(); }

    vyktest::ScopedService<PcSettings> settings;

    // Must return void because the ASSERT macro leaves the function by a plain return. Create()
    // has to succeed before Enumerate() can list anything.
    void Start()
    {
        ASSERT_TRUE(DirectInputDevices::Create(&backend));
        count = DirectInputDevices::Enumerate(records, DirectInputDevices::kMaxDevices);
    }
    // Gives the first record of a kind, or -1 if there is none. With several pads this is the one
    // listed first.
    int32_t IdOf(int32_t kind) const
    {
        for (int32_t i = 0; i < count; ++i)
            if (records[i].kind == kind)
                return records[i].id;
        return -1;
    }
    // Offers a buffer of the given capacity and then cuts it to the number of events written. The
    // default of 256 leaves room for a full pad read of 6 axes, 16 buttons and 133 keys, which is
    // 155 events.
    std::vector<InputEvent> Poll(int32_t id, bool flush, int32_t capacity = 256)
    {
        std::vector<InputEvent> events(capacity);
        events.resize(DirectInputDevices::Poll(id, events.data(), capacity, flush));
        return events;
    }
    // Keeps the order of the events, which lets tests compare the result by position.
    static std::vector<InputEvent> OfKind(const std::vector<InputEvent>& events, int32_t kind)
    {
        std::vector<InputEvent> found;
        for (const InputEvent& event : events)
            if (event.kind == kind)
                found.push_back(event);
        return found;
    }

    FakeInputBackend backend;
    int32_t pad = 0;
    InputDeviceRecord records[DirectInputDevices::kMaxDevices] = {};
    int32_t count = 0;
};

TEST(KeyNamesTest, NamesTheKeysBindingsAndTheControlsPageUse)
{
    int32_t named = 0;
    // Walks the whole code range, so a name added or lost anywhere shows up in the count, even if
    // none of the spot checks below covers it.
    for (int32_t code = 0; code < vyk::KeyNames::kKeyCount; ++code)
        named += vyk::KeyNames::Name(code) != nullptr;
    EXPECT_EQ(named, kNamedKeys);
    EXPECT_STREQ(vyk::KeyNames::Name(kX), "x");
    EXPECT_STREQ(vyk::KeyNames::Name(kUp), "up");
    EXPECT_STREQ(vyk::KeyNames::Name(0x9D), "right control");
    EXPECT_STREQ(vyk::KeyNames::Name(0xED), "media select");
    // Besides codes inside the table, 256 and -1 lie outside it and must give null as well.
    for (int32_t unnamed : {0x00, 0x0D, kLeftBracket, 0x1B, 0x27, 0x28, 0x29, kBackslash, 0x37, 0x56, 0xFF, 256, -1})
        EXPECT_EQ(vyk::KeyNames::Name(unnamed), nullptr) << unnamed;
}

TEST_F(DirectInputDevicesTest, EnumerateTakesOneKeyboardOneMouseAndEverySetUpPadWithIdsNeverReused)
{
    backend.AddKeyboardAndMouse(); // a second keyboard and mouse are skipped
    const int32_t refused = backend.AddPad('r');
    // The refusal has to be in place before Start(), since listing a pad includes trying to set it
    // up.
    backend.refused.insert({vyk::kPadDevice, refused});
    backend.AddPad('q');
    Start();
    // Keyboard, mouse, pad "p" from SetUp() and pad "q". The refused pad "r" gets no record.
    ASSERT_EQ(count, 4);
    const char* names[] = {"keyboard", "mouse + keyboard", "gamepad + keyboard", "gamepad + keyboard"};
    const int32_t kinds[] = {InputDeviceRecord::kKeyboard, InputDeviceRecord::kMouse, InputDeviceRecord::kGamepad,
                             InputDeviceRecord::kGamepad};
    for (int32_t i = 0; i < count; ++i) {
        EXPECT_STREQ(records[i].configName, names[i]);
        EXPECT_EQ(records[i].kind, kinds[i]);
    }
    EXPECT_EQ(records[2].guidProductCopy[0], 'p');
    EXPECT_EQ(records[3].guidProductCopy[0], 'q');
    EXPECT_STREQ(records[3].productNameCopy, "fake q");
    EXPECT_EQ(records[0].buttonCount, 256);
    // The refused pad used up an id of its own.
    EXPECT_EQ(records[3].id - records[2].id, 2);
    // Listing only tests the devices: none stays open.
    EXPECT_TRUE(backend.open.empty());

    // Listing again hands out new ids even for unchanged devices, so an id kept from an earlier
    // listing no longer matches a record in the new one.
    const int32_t lastId = records[3].id;
    EXPECT_EQ(DirectInputDevices::Enumerate(records, DirectInputDevices::kMaxDevices), 4);
    EXPECT_STREQ(records[0].configName, "keyboard");
    EXPECT_GT(records[0].id, lastId);
}

TEST_F(DirectInputDevicesTest, EnumerateFillsAtMostTheTable)
{
    // With the pad from SetUp() this makes 21 pads, more than the table has room for beside the
    // keyboard and mouse.
    for (int i = 0; i < 20; ++i)
        backend.AddPad();
    Start();
    EXPECT_EQ(count, DirectInputDevices::kMaxDevices);
    // The keyboard comes first, so a crowd of pads cannot push it out of the table.
    EXPECT_EQ(records[0].kind, InputDeviceRecord::kKeyboard);
}

TEST_F(DirectInputDevicesTest, WithoutABackendThereAreNoDevices)
{
    backend.opens = false;
    EXPECT_FALSE(DirectInputDevices::Create(&backend));
    // -1 tells a missing backend apart from a listing that found no devices, which would be 0.
    EXPECT_EQ(DirectInputDevices::Enumerate(records, DirectInputDevices::kMaxDevices), -1);
    EXPECT_FALSE(DirectInputDevices::Acquire(0));
}

TEST_F(DirectInputDevicesTest, AcquireSetsUpTheConfigurationWithTheKeyboardAndReleaseEndsBoth)
{
    Start();
    const int32_t padId = IdOf(InputDeviceRecord::kGamepad);
    EXPECT_TRUE(DirectInputDevices::Acquire(padId));
    EXPECT_TRUE(backend.IsOpen(vyk::kPadDevice, pad));
    // Acquiring a pad opens the keyboard too, because each configuration is a device plus
    // keyboard.
    EXPECT_TRUE(backend.IsOpen(vyk::kKeyboardDevice, 0));
    EXPECT_TRUE(DirectInputDevices::Release(padId));
    EXPECT_TRUE(backend.open.empty());
    // An unknown id is an ordinary failure for Acquire() and Release(), while Poll() treats it as
    // fatal.
    EXPECT_FALSE(DirectInputDevices::Acquire(999));
    EXPECT_FALSE(DirectInputDevices::Release(999));
}

TEST_F(DirectInputDevicesTest, BufferedPollsReportChangesAndTheFlushFormEveryNamedKey)
{
    Start();
    const int32_t keyboardId = IdOf(InputDeviceRecord::kKeyboard);
    ASSERT_TRUE(DirectInputDevices::Acquire(keyboardId));
    backend.Key(kX, true);
    backend.Key(kLeftBracket, true); // no name: no event, either form
    backend.Key(kUp, true);
    backend.Key(kX, false);

    const std::vector<InputEvent> changes = Poll(keyboardId, false);
    ASSERT_EQ(changes.size(), 3u);
    // Code, state and value in the order the keys changed. "x" appears twice: a press and release
    // between two polls stay two events and are not merged into the final state.
    const int32_t expected[][3] = {{kX, InputEvent::kDown, 1}, {kUp, InputEvent::kDown, 1}, {kX, InputEvent::kUp, 0}};
    for (size_t i = 0; i < changes.size(); ++i) {
        EXPECT_EQ(changes[i].kind, InputEvent::kKey);
        EXPECT_EQ(changes[i].index, expected[i][0]);
        EXPECT_EQ(changes[i].state, expected[i][1]);
        EXPECT_EQ(changes[i].value, static_cast<float>(expected[i][2]));
    }
    // A buffered poll consumes what it reports.
    EXPECT_TRUE(Poll(keyboardId, false).empty());

    // Queued but not polled yet, so the flush below meets both a pending change and a held key
    // without a name.
    backend.Key(kBackslash, true);
    const std::vector<InputEvent> whole = Poll(keyboardId, true);
    ASSERT_EQ(static_cast<int32_t>(whole.size()), kNamedKeys);
    for (const InputEvent& event : whole) {
        ASSERT_NE(vyk::KeyNames::Name(event.index), nullptr) << event.index;
        // "up" is the one named key still held, as "x" was let go. The bracket and backslash are
        // held too but do not appear.
        EXPECT_EQ(event.state, event.index == kUp ? InputEvent::kDown : InputEvent::kUp) << event.index;
    }
    // The flush form drops the buffered changes it reads past.
    EXPECT_TRUE(Poll(keyboardId, false).empty());
}

TEST_F(DirectInputDevicesTest, TheMouseReportsEveryAxisAndButtonEveryPollScaledByTheMouseFactor)
{
    Start();
    const int32_t mouseId = IdOf(InputDeviceRecord::kMouse);
    ASSERT_TRUE(DirectInputDevices::Acquire(mouseId));
    // Set after Acquire(), which shows that the factor is read while polling and not stored at
    // set-up.
    PcSettings::Instance()->MouseFactor = 1.5f;
    // The fake's motion values followed by the button mask, where 0b10 holds button 1.
    backend.mouse = {30, -60, 120, 0b10};
    for (int poll = 0; poll < 2; ++poll) {
        const std::vector<InputEvent> events = Poll(mouseId, false);
        const std::vector<InputEvent> axes = OfKind(events, InputEvent::kAxis);
        const std::vector<InputEvent> buttons = OfKind(events, InputEvent::kButton);
        ASSERT_EQ(axes.size(), 3u) << poll;
        // Each value is motion times factor over 300: 30 * 1.5 / 300 = 0.15, -60 gives -0.3 and
        // 120 gives 0.6.
        const float moved[] = {0.15f, -0.3f, 0.6f};
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(axes[j].index, j + 2);
            // Motion is relative and used up by the first poll, so the second reads 0. The axis
            // events are still sent, as they are what brings the value back to rest.
            EXPECT_NEAR(axes[j].value, poll == 0 ? moved[j] : 0.0f, 1e-6f) << poll;
        }
        ASSERT_EQ(buttons.size(), static_cast<size_t>(vyk::InputBackend::kMouseButtonCount));
        EXPECT_EQ(buttons[0].state, InputEvent::kUp);
        // Unlike the motion, the button mask persists and reads down in both polls.
        EXPECT_EQ(buttons[1].state, InputEvent::kDown);
    }
}

TEST(DeadZoneTest, InsideReadsZeroAndOutsideIsSpreadOverTheWholeRange)
{
    // Input and result in thousandths. Up to 200 reads 0, and the remaining 800 steps stretch over
    // 0 to 1000: 600 gives (600 - 200) * 1000 / 800 = 500, and 201 gives 1.25, cut to 1.
    const int32_t cases[][2] = {
        {0, 0},     {199, 0},   {200, 0},       {201, 1},       {600, 500},   {1000, 1000},
        {-199, 0},  {-200, 0},  {-201, -1},     {-600, -500},   {-1000, -1000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DirectInputDevices::DeadZone(c[0]), c[1]) << c[0];
    // The backend's full range reaches the ends and no further.
    EXPECT_EQ(DirectInputDevices::PadAxis(32767), 1000);
    // The negative end is one step longer than the positive one, yet must not go below -1000.
    EXPECT_EQ(DirectInputDevices::PadAxis(-32768), -1000);
    // 6000 of 32767 is about 183 in thousandths, still inside the dead zone of 200.
    EXPECT_EQ(DirectInputDevices::PadAxis(6000), 0);
}

TEST_F(DirectInputDevicesTest, PadAxesReadTheSameInBufferedAndFlushPolls)
{
    Start();
    const int32_t padId = IdOf(InputDeviceRecord::kGamepad);
    ASSERT_TRUE(DirectInputDevices::Acquire(padId));
    // x at half way out of the dead zone (600 of 1000), y at the far end, the camera stick inside the dead zone.
    const int32_t raw[] = {19661, -32768, 3000};
    // 19661 / 32767 is about 0.6, and (0.6 - 0.2) / 0.8 = 0.5. The third, 3000, is about 0.09 and
    // falls in the dead zone.
    const float expected[] = {0.5f, -1.0f, 0.0f};
    for (int32_t axis = 0; axis < 3; ++axis)
        backend.PadAxis(pad, axis, raw[axis]);
    backend.PadButton(pad, 5, true);

    const std::vector<InputEvent> buffered = OfKind(Poll(padId, false), InputEvent::kAxis);
    // Just the three axes that were moved, including the one in the dead zone, which is sent with
    // value 0. The flush below reports all 6.
    ASSERT_EQ(buffered.size(), 3u);
    const std::vector<InputEvent> whole = OfKind(Poll(padId, true), InputEvent::kAxis);
    ASSERT_EQ(whole.size(), 6u);
    for (int32_t axis = 0; axis < 3; ++axis) {
        // Indexing by axis works because the axes were moved in index order.
        EXPECT_NEAR(buffered[axis].value, expected[axis], 0.002f) << axis;
        EXPECT_NEAR(whole[axis].value, expected[axis], 0.002f) << axis;
    }
    std::vector<InputEvent> buttons = OfKind(Poll(padId, true), InputEvent::kButton);
    ASSERT_EQ(buttons.size(), 16u);
    EXPECT_EQ(buttons[5].state, InputEvent::kDown);
    EXPECT_EQ(buttons[4].state, InputEvent::kUp);
}

TEST_F(DirectInputDevicesTest, WithoutTheGamepadCameraThePadsFurtherAxesReadZero)
{
    // Set before Start(), so it holds for the listing, the set-up and the polls alike.
    PcSettings::Instance()->GamepadCamera = 0;
    Start();
    const int32_t padId = IdOf(InputDeviceRecord::kGamepad);
    ASSERT_TRUE(DirectInputDevices::Acquire(padId));
    for (bool flush : {false, true}) {
        // Pushed again in each round because the buffered poll takes the changes of the first.
        for (int32_t axis = 0; axis < 4; ++axis)
            backend.PadAxis(pad, axis, 32767);
        const std::vector<InputEvent> axes = OfKind(Poll(padId, flush), InputEvent::kAxis);
        // The buffered read has the moved axes and the flush read has all of them, hence a lower
        // bound.
        ASSERT_GE(axes.size(), 4u);
        for (const InputEvent& event : axes)
            EXPECT_EQ(event.value, event.index < 2 ? 1.0f : 0.0f) << event.index << (flush ? " flush" : "");
    }
}

TEST_F(DirectInputDevicesTest, APollNeverWritesPastTheCallersArrayAndTheRestComesNext)
{
    Start();
    const int32_t padId = IdOf(InputDeviceRecord::kGamepad);
    ASSERT_TRUE(DirectInputDevices::Acquire(padId));
    backend.Key(kX, true);
    // One flush of a pad configuration: 6 axes, 16 buttons and the named keys, 155 events in all.
    const int32_t total = 6 + 16 + kNamedKeys;
    constexpr int32_t kCapacity = 10;
    // One element more than Poll() is told about, used as a guard against writing past the end.
    InputEvent events[kCapacity + 1];
    std::vector<InputEvent> all;
    for (int call = 0; call < 100; ++call) {
        events[kCapacity].kind = -7;
        // Just the first call asks for the whole state. The buffered calls after it must carry on
        // where the array ran out instead of starting afresh.
        const int32_t n = DirectInputDevices::Poll(padId, events, kCapacity, call == 0);
        ASSERT_LE(n, kCapacity);
        ASSERT_EQ(events[kCapacity].kind, -7);
        all.insert(all.end(), events, events + n);
        // A short count means nothing is left. Here fifteen calls return 10 events and the
        // sixteenth returns 5. The limit of 100 calls stops the loop if the count never falls.
        if (n < kCapacity)
            break;
    }
    EXPECT_EQ(static_cast<int32_t>(all.size()), total);
    EXPECT_EQ(OfKind(all, InputEvent::kKey).size(), static_cast<size_t>(kNamedKeys));
    EXPECT_TRUE(Poll(padId, false).empty());
}

TEST_F(DirectInputDevicesTest, ABufferedPollTakesAtMost64PadChangesAndLeavesTheRest)
{
    Start();
    const int32_t padId = IdOf(InputDeviceRecord::kGamepad);
    ASSERT_TRUE(DirectInputDevices::Acquire(padId));
    // Presses buttons 0 to 15 in turn, then releases them in turn, and so on. Each of the 100
    // steps changes a button's state, so each counts as one change.
    for (int i = 0; i < 100; ++i)
        backend.PadButton(pad, i % 16, i % 32 < 16);
    // The array holds 256, so the limit of 64 comes from the poll itself. The other 36 stay queued
    // for the next call.
    EXPECT_EQ(Poll(padId, false).size(), 64u);
    EXPECT_EQ(Poll(padId, false).size(), 36u);
}

TEST_F(DirectInputDevicesTest, WhileTheWindowLacksTheFocusDevicesAreLostAndAreReadWholeWhenItComesBack)
{
    Start();
    const int32_t padId = IdOf(InputDeviceRecord::kGamepad);
    ASSERT_TRUE(DirectInputDevices::Acquire(padId));
    backend.PadButton(pad, 2, true);
    backend.Key(kX, true);
    backend.focus = false;
    // Both changes are pending, yet a poll without focus gives nothing.
    EXPECT_TRUE(Poll(padId, false).empty());

    // Meanwhile the key was let go; the pad button is still held.
    backend.keys[kX] = false;
    backend.focus = true;
    const std::vector<InputEvent> back = Poll(padId, false);
    const std::vector<InputEvent> keys = OfKind(back, InputEvent::kKey);
    const std::vector<InputEvent> buttons = OfKind(back, InputEvent::kButton);
    // The buffered form was asked for, but the first poll after the focus returns gives
    // everything, so the caller can correct keys it still believes to be down.
    EXPECT_EQ(static_cast<int32_t>(keys.size()), kNamedKeys);
    ASSERT_EQ(buttons.size(), 16u);
    EXPECT_EQ(buttons[2].state, InputEvent::kDown);
    for (const InputEvent& key : keys)
        EXPECT_EQ(key.state, InputEvent::kUp);
    // The whole read happens once, then the polls go back to reporting changes.
    EXPECT_TRUE(Poll(padId, false).empty());
}

TEST_F(DirectInputDevicesTest, AnUnpluggedPadReadsNothing)
{
    Start();
    const int32_t padId = IdOf(InputDeviceRecord::kGamepad);
    ASSERT_TRUE(DirectInputDevices::Acquire(padId));
    backend.PadButton(pad, 1, true);
    backend.RemovePad(pad);
    // The press made before unplugging is lost with the pad.
    EXPECT_TRUE(OfKind(Poll(padId, false), InputEvent::kButton).empty());
    // Asking also clears the mark, so one change is reported once. A caller that drops the answer
    // misses the change.
    EXPECT_TRUE(DirectInputDevices::DevicesChanged());
    EXPECT_FALSE(DirectInputDevices::DevicesChanged());
}

using DirectInputDevicesDeathTest = DirectInputDevicesTest;

// GoogleTest runs suites whose names end in DeathTest first, which is what the alias is for. The
// statement runs in a child process, so the abort does not end the test run.
TEST_F(DirectInputDevicesDeathTest, PollingAnIdNoRecordHasIsFatal)
{
    Start();
    InputEvent events[4];
    EXPECT_DEATH(DirectInputDevices::Poll(999, events, 4, false), "INPSKU: Trying to poll a non-existing ID!");
}

} // namespace
