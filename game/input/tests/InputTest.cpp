/*
 * Checks how logical input channels are wired to keyboard, mouse and pad, how the channel groups
 * are switched, and how an input-map text rebinds gameplay channels. The InputTest cases press
 * inputs by hand on TestDevice objects in a fake input system: Build creates the Input over them,
 * Frame carries a press through the channel sources, and DigitalWiring turns the result into a map
 * that is compared whole. The InputOnThePadTest cases press keys through PadInput and look at
 * press, hold and release. A channel shows its input only while its group is on, so tests switch
 * groups on before reading them.
 */
#include "game/input/Input.h"

#include "tests/support/DebugFlagScope.h"
#include "tests/support/FakeInput.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PadInput.h"
#include "tests/support/ScopedService.h"
#include "vykInput/tests/InputTestCodes.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// A device whose inputs a test presses by hand. Its analog channel ch reads analogBase + ch, so that a
// logical analog channel shows which device feeds it; a keyboard's analog base is 0 (its axes come from
// keys).
class TestDevice : public vyk::Gamepad {
public:
    TestDevice(int32_t kind, char letter, float analogBase = 0.0f) : kind(kind), letter(letter), analogBase(analogBase) {}

    int32_t DeviceType() const override { return kind; }
    // The kind picks which of these casts answers, so one class can stand for a mouse, a keyboard
    // or a pad although it derives from Gamepad in each case.
    vyk::InputDevice* AsType1() override { return kind == kType1 ? this : nullptr; }
    vyk::InputDevice* AsType2() override { return kind == kType2 ? this : nullptr; }
    vyk::Gamepad* AsGamepad() override { return kind == kGamepadType ? this : nullptr; }
    int32_t Digital(int32_t channel) const override
    {
        return down.count(channel) ? vyk::DigitalDown : vyk::DigitalUp;
    }
    // A base of 0 means no analog inputs at all, so channel 2 reads 0 and not 2; with the pad's
    // base of 3000 it reads 3002.
    float Analog(int32_t channel) const override { return analogBase == 0.0f ? 0.0f : analogBase + channel; }
    // There is nothing to poll: the set of held inputs is the state itself, and a test changes it
    // between frames.
    void Update() override {}

    int32_t kind;
    char letter;
    float analogBase;
    // The numbers of the inputs held now. Assigning a new set also releases whatever was held
    // before.
    std::set<int32_t> down;
};

// The highest key number the game names, and the highest pad button.
constexpr int32_t kLastKey = 180;
constexpr int32_t kLastButton = 20;

class InputTest : public testing::Test {
protected:
    // Starts each test with the flag off, because with it on the pad's bindings give way to the
    // keyboard's.
    InputTest() { DebugFlags::Clear(kDebugCommon, CommonDebugFlag::ForceKeyboardControls); }
    ~InputTest() override
    {
        // A test may have destroyed its last Input itself, so there can be none left. This runs in
        // the destructor's body, before the members go, so a remaining Input is destroyed while
        // the system and the devices still exist.
        if (vyk::InstanceSlot<Input>::Instance())
            Input::Destroy();
    }

    // Lists the devices before Input::Create, since the tests expect bindings that fit the devices
    // present, then runs one frame. Play and skip are still off afterwards, so a caller switches
    // on what it wants to read. Callers destroy the Input of an earlier call first.
    Input* Build(const std::vector<TestDevice*>& devices)
    {
        system->devices.assign(devices.begin(), devices.end());
        Input* input = Input::Create();
        Frame();
        return input;
    }
    static void Frame() { vyk::ChannelSource::UpdateAll(); }

    // Every logical digital channel that goes down when one input of a device is pressed alone: channel ->
    // the device's letter and the input's number ("k153": key 153 of device k). A channel that two inputs
    // drive lists both.
    std::map<int32_t, std::string> DigitalWiring(const std::vector<TestDevice*>& devices)
    {
        std::map<int32_t, std::string> wiring;
        for (TestDevice* device : devices)
            for (int32_t number = 0; number <= (device->kind == vyk::InputDevice::kType2 ? kLastKey : kLastButton); ++number) {
                // Replaces the whole set, so exactly one input of this device is down when the
                // channels are read.
                device->down = {number};
                Frame();
                // Only the down bit is tested, because a channel that has just gone down carries
                // the pressed bit as well.
                for (int32_t channel = 0; channel < Input::kDigitalCount; ++channel)
                    if (Input::Instance()->Digital(channel) & vyk::DigitalDown) {
                        std::string& entry = wiring[channel];
                        // Two inputs of one channel join as in "k13+p4". That differs from a plain
                        // "p4", so a keyboard binding that survives beside the pad's fails the
                        // comparison.
                        entry += (entry.empty() ? "" : "+") + std::string(1, device->letter) + std::to_string(number);
                    }
                // Lets go and runs a frame, so that this input's channels are up again before the
                // next number is tried.
                device->down.clear();
                Frame();
            }
        // A channel that nothing drove has no entry, so comparing whole maps catches missing and
        // extra bindings alike.
        return wiring;
    }

    vyktest::DebugFlagScope flags;
    vyktest::ScopedService<vyk::InputSystem, FakeInputSystem> system;
    TestDevice mouse{vyk::InputDevice::kType1, 'm'};
    TestDevice keyboard{vyk::InputDevice::kType2, 'k'};
    TestDevice pad{vyk::InputDevice::kGamepadType, 'p', 3000.0f};
    // Has a letter and a base of its own, so that anything read from it shows as q, or as 4000 and
    // up, and cannot pass for the first pad.
    TestDevice secondPad{vyk::InputDevice::kGamepadType, 'q', 4000.0f};
};

using Wiring = std::map<int32_t, std::string>;

// The keyboard's and the mouse's defaults; the skip group's keyboard switch has no source, so 123 reads
// nothing from the keyboard.
const Wiring kKeyboardAndMouse = {
    {71, "m0"},   {72, "m2"},   {74, "k87"},   {75, "k90"},   {76, "k153"},  {77, "k154"},  {78, "k152"},
    {79, "k151"}, {80, "k45"},  {81, "k54"},   {82, "k96"},   {83, "k60"},   {84, "k111"},  {85, "k99"},
    {86, "k41"},  {87, "k35"},  {88, "k165"},  {89, "k167"},  {90, "k169"},  {91, "k163"},  {92, "k112"},
    {93, "k49"},  {94, "k52"},  {95, "k128"},  {96, "k156"},  {97, "k161"},  {98, "k97"},   {99, "k118"},
    {101, "k162"}, {102, "k164"}, {103, "k168"}, {104, "k170"}, {106, "k134"}, {107, "k166"}, {108, "k157"},
    {109, "k147"}, {110, "k150"}, {113, "m0"},  {114, "m2"},  {115, "k166"}, {116, "k14"},  {117, "k153"},
    {118, "k154"}, {119, "k151"}, {120, "k152"}, {121, "k134"}, {122, "k13"},
};

// One button can serve several groups: p5 drives 85, 92, 121 and 123. Channels 71 to 75 are
// absent, so they keep their mouse and keyboard inputs when a pad is present.
const Wiring kPad = {
    {76, "p2"},  {77, "p3"},  {78, "p1"},   {79, "p0"},   {80, "p6"},   {81, "p7"},   {82, "p8"},
    {83, "p9"},  {84, "p4"},  {85, "p5"},   {88, "p2"},   {89, "p3"},   {90, "p0"},   {91, "p1"},
    {92, "p5"},  {93, "p6"},  {94, "p10"},  {95, "p8"},   {96, "p4"},   {99, "p7"},   {100, "p13"},
    {107, "p9"}, {108, "p11"}, {111, "p15"}, {112, "p0"},  {115, "p9"},  {116, "p14"}, {117, "p2"},
    {118, "p3"}, {119, "p0"}, {120, "p1"},  {121, "p5"},  {122, "p4"},  {123, "p5"},
};

// The pad's input replaces the one beneath and does not join it: channel 76 goes from k153 to p2,
// 71 stays m0, and 100, which only the pad binds, is added.
Wiring PadOver(Wiring under)
{
    for (const auto& [channel, input] : kPad)
        under[channel] = input;
    return under;
}

TEST_F(InputTest, EachDeviceSetBindsItsDefaultsAndThePadWinsWhereBothBind)
{
    // The mouse feeds just these four channels, so taking them out leaves the wiring of a keyboard
    // alone.
    const Wiring keyboardOnly = [] {
        Wiring w = kKeyboardAndMouse;
        for (int32_t channel : {71, 72, 113, 114})
            w.erase(channel);
        return w;
    }();
    const struct {
        const char* name;
        std::vector<TestDevice*> devices;
        bool forceKeyboard;
        Wiring expected;
    } cases[] = {
        {"keyboard", {&keyboard}, false, keyboardOnly},
        {"pad", {&pad}, false, kPad},
        {"all, a second pad ignored", {&mouse, &pad, &keyboard, &secondPad}, false, PadOver(kKeyboardAndMouse)},
        {"none", {}, false, {}},
        {"forced keyboard", {&pad, &keyboard, &mouse}, true, kKeyboardAndMouse},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The flag is set before Build and cleared right after it. The wiring read later must
        // still be the keyboard's, so the choice has to be made while the Input is built and not
        // again in each frame.
        if (c.forceKeyboard)
            DebugFlags::Set(kDebugCommon, CommonDebugFlag::ForceKeyboardControls);
        Build(c.devices);
        DebugFlags::Clear(kDebugCommon, CommonDebugFlag::ForceKeyboardControls);
        // The wiring shows only groups that are on. Off-play needs no call, as it starts on.
        Input::SetEnabled(true);
        Input::SetSkipEnabled(true);
        Input::SetHudEnabled(true);
        EXPECT_EQ(DigitalWiring(c.devices), c.expected);
        // Ends this Input before the next round creates its own.
        Input::Destroy();
    }
}

// One key of a pair gives -1 or 1 on its play channel and on the off-play channel four higher, and
// 0 elsewhere: key 153 gives -1 on channels 0 and 4. The pad's values carry its base of 3000, so
// each one tells which of its channels was read.
TEST_F(InputTest, TheKeyboardsAxesComeFromKeyPairsAndThePadsFromItsSticks)
{
    Build({&keyboard});
    Input* input = Input::Instance();
    Input::SetEnabled(true);
    // Play channels 0 to 3 through the game source, off-play 4 to 7 from the converter itself.
    const struct {
        int32_t key;
        int32_t axis;
        float value;
    } keys[] = {{153, 0, -1.0f}, {154, 0, 1.0f}, {151, 1, -1.0f}, {152, 1, 1.0f},
                {165, 2, -1.0f}, {167, 2, 1.0f}, {169, 3, -1.0f}, {163, 3, 1.0f}};
    for (const auto& k : keys) {
        // Assigning the set drops the previous key in the same step, so opposite keys such as 153
        // and 154 are never down together.
        keyboard.down = {k.key};
        Frame();
        for (int32_t channel = 0; channel < Input::kAnalogCount; ++channel) {
            const bool fed = channel == k.axis || channel == k.axis + 4;
            EXPECT_EQ(input->Analog(channel), fed ? k.value : 0.0f) << k.key << " " << channel;
        }
    }
    // The local pointer is stale from here on, so the second half asks for the instance again.
    Input::Destroy();

    Build({&pad});
    Input::SetEnabled(true);
    // Channels 0 to 3 and 4 to 7 both read the pad's channels 0 to 3, while 8 and 9 read its 0 and
    // 1 again: 3000 + 1 = 3001 stands at 1, 5 and 9.
    const float expected[Input::kAnalogCount] = {3000, 3001, 3002, 3003, 3000, 3001, 3002, 3003, 3000, 3001};
    for (int32_t channel = 0; channel < Input::kAnalogCount; ++channel)
        EXPECT_EQ(Input::Instance()->Analog(channel), expected[channel]) << channel;
}

// Holds one button that feeds a channel in each of four groups, then flips the group switches one
// by one and reads the channels before and after a frame. A change of the play group shows before
// the frame, a change of another group only after it.
TEST_F(InputTest, PlayChangesAtOnceTheOtherGroupsAtTheNextUpdate)
{
    Input* input = Build({&pad});
    EXPECT_FALSE(input->IsEnabled());
    EXPECT_TRUE(input->IsOffPlayEnabled());
    EXPECT_FALSE(input->IsHudEnabled()) << "on, though its flag reads false";
    EXPECT_FALSE(input->IsSkipEnabled());
    // Button 5 drives jump (play), 85 (off-play), back (HUD) and skip.
    pad.down = {5};
    Frame();
    Frame();
    // The pad's own channel 0 reads 3000, so a 0 here can only come from the group.
    EXPECT_EQ(input->Analog(0), 0.0f) << "the play group is off";
    // Gives one digit for each group in the order play, off-play, HUD, skip.
    const auto downs = [&] {
        std::string s;
        for (int32_t channel : {92, 85, 121, 123})
            s += (input->Digital(channel) & vyk::DigitalDown) ? '1' : '0';
        return s;
    };
    // The HUD digit is 1 although IsHudEnabled returned false above: the flag's first value does
    // not tell whether the group works.
    EXPECT_EQ(downs(), "0110");

    // Each step starts from the state the last one left, so their order matters. Switching the HUD
    // off leaves 1110 until the frame and gives 1100 after it, while switching play off turns 1001
    // into 0001 at once.
    const struct {
        void (*set)(bool);
        bool on;
        const char* now;
        const char* next;
    } steps[] = {
        {&Input::SetEnabled, true, "1110", "1110"},
        {&Input::SetHudEnabled, false, "1110", "1100"},
        {&Input::SetSkipEnabled, true, "1100", "1101"},
        {&Input::SetOffPlayEnabled, false, "1101", "1001"},
        {&Input::SetEnabled, false, "0001", "0001"},
    };
    for (const auto& step : steps) {
        step.set(step.on);
        EXPECT_EQ(downs(), step.now);
        Frame();
        EXPECT_EQ(downs(), step.next);
    }
    EXPECT_FALSE(input->IsEnabled());
    EXPECT_FALSE(input->IsOffPlayEnabled());
    EXPECT_FALSE(input->IsHudEnabled());
    EXPECT_TRUE(input->IsSkipEnabled());
}

// The first three entries are the keyboard switches. The devices follow with the mouse before the
// pad, although Build was given the pad first, so the order does not come from the device list.
TEST_F(InputTest, VisitListsTheKeyboardSwitchesThenTheDevicesPresent)
{
    Input* input = Build({&pad, &mouse});
    vyk::Array<vyk::ChannelSource*> sources(vyk::AllocKind::Game);
    input->Visit(sources);
    // Ends the test on a short list, because the checks below index entries 3 and 4.
    ASSERT_GE(sources.Count(), 5);
    EXPECT_EQ(sources[3], static_cast<vyk::ChannelSource*>(&mouse));
    EXPECT_EQ(sources[4], static_cast<vyk::ChannelSource*>(&pad));
    EXPECT_GT(input->Level(), pad.Level()) << "the map updates after the switches it reads";
}

// What an input-map text does to channel 92 (jump) with the devices present, and what it prints.
TEST_F(InputTest, TheInputMapRebindsTheGameplayChannelsByName)
{
    // 5 characters and 295 more make 300, over the limit of 255.
    const std::string longLine = "jump " + std::string(295, 'x');
    // Jump starts on p5 with a pad and on k112 without one, so a row that expects either shows
    // that its line changed nothing. The row with x is the exception: x is key 43 + 3 * 23 = 112
    // itself. In the refused-line row c is key 43 + 3 * 2 = 49, and the long line is number 3
    // because the empty line before it counts, though it prints nothing. In the row at the limit,
    // 12 characters and 243 blanks make 255.
    const struct {
        const char* name;
        std::vector<TestDevice*> devices;
        std::string text;
        std::string jump;
        std::vector<std::string> messages;
    } cases[] = {
        {"pad name with a pad", {&pad}, "jump up_ctrl", "p4", {}},
        {"pad name without a pad", {&keyboard}, "jump down_ctrl", "k112", {}},
        {"key name with a keyboard", {&keyboard}, "jump x", "k112", {}},
        {"key name, another key", {&keyboard}, "jump NUMPAD0", "k161", {}},
        {"key name takes the channel from the pad", {&pad, &keyboard}, "jump F3", "k3", {}},
        {"key name without a keyboard", {&pad}, "jump c", "p5", {}},
        {"capitalised destination", {&keyboard}, "Jump c", "k112", {"Bad Destination for InMap Jump\n"}},
        {"capitalised key", {&keyboard}, "jump lshift", "k112", {}},
        {"no second word", {&pad}, "jump", "p5", {}},
        {"later lines win, last line without an end", {&pad}, "jump up_ctrl\njump left_ctrl", "p6", {}},
        {"the rest of the line ignored", {&pad}, "jump up_ctrl down_ctrl # no comments", "p4", {}},
        {"tabs and blanks", {&pad}, " \t jump\t \tup_ctrl\t", "p4", {}},
        {"CR LF runs count once", {&pad}, "dleft up_ctrl\r\n\r\n\r\njump up_ctrl\r\n", "p4", {}},
        {"a lone CR ends a line", {&pad}, "dleft up_dpad\rjump up_ctrl", "p4", {}},
        {"a leading empty line", {&pad}, "\njump up_ctrl", "p4", {"Bad Destination for InMap \n"}},
        {"a line of blanks", {&pad}, "  \t\njump up_ctrl", "p4", {"Bad Destination for InMap \n"}},
        {"a 300-character line refused", {&keyboard}, "jump c\r\n\r\n" + longLine + "\n", "k49",
         {"test.imp line 3: longer than 255 characters, ignored\n"}},
        {"a 255-character line read", {&pad}, "jump up_ctrl" + std::string(243, ' '), "p4", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Input* input = Build(c.devices);
        // Jump's channel belongs to the play group, which is off after Build.
        Input::SetEnabled(true);
        {
            // The capture covers ReadInputMap alone, so messages from building the Input do not
            // enter the comparison.
            LogCapture log;
            // The text goes in with its length, which leaves out the ending zero; the name is the
            // one quoted in the message about a long line.
            input->ReadInputMap(reinterpret_cast<const uint8_t*>(c.text.data()), int32_t(c.text.size()), "test.imp");
            EXPECT_EQ(log.lines, c.messages);
        }
        // Indexing the map gives an empty string when nothing drives the channel, so a lost
        // binding fails here too. With both devices the F3 row expects k3 alone, so the pad's p5
        // must have let go.
        EXPECT_EQ(DigitalWiring(c.devices)[92], c.jump);
        Input::Destroy();
    }
}

// Works in two halves: twelve destination names, each bound to a different pad button, then 64 key
// names, each bound to jump in turn.
TEST_F(InputTest, EveryDestinationAndSourceNameBinds)
{
    Build({&pad, &keyboard});
    Input* input = Input::Instance();
    Input::SetEnabled(true);
    const char* destinations[] = {"dleft",  "dright", "dforward", "dbackward", "jump",   "activate",
                                  "action", "attack", "evade",    "charge",    "combat", "lookaround"};
    // Runs parallel to the destination names: jump, at index 4, is channel 92.
    const int32_t channels[] = {88, 89, 90, 91, 92, 99, 96, 93, 94, 98, 95, 97};
    const char* pads[] = {"left_dpad", "right_dpad", "up_dpad", "down_dpad", "left_ctrl", "right_ctrl",
                          "up_ctrl", "down_ctrl", "lefttop_shld", "leftbottom_shld", "righttop_shld",
                          "rightbottom_shld"};
    // Runs parallel to the pad names: left_ctrl, at index 4, is button 6.
    const int32_t buttons[] = {2, 3, 0, 1, 6, 7, 4, 5, 8, 9, 10, 11};
    // Pairs the lists in opposite order, so each button is used once and most destinations leave
    // their default: dleft moves from button 2 to rightbottom_shld, button 11.
    for (int32_t i = 0; i < 12; ++i)
        input->AddMapping(destinations[i], pads[11 - i]);
    // Only the pad's buttons are tried; the keyboard is present but none of its keys is down.
    Wiring wiring = DigitalWiring({&pad});
    for (int32_t i = 0; i < 12; ++i)
        EXPECT_EQ(wiring[channels[i]], "p" + std::to_string(buttons[11 - i])) << destinations[i];

    // Holds the names that follow no run. F1, F12 and NUMPAD9 are spelled out as well, and the
    // loops below write the same numbers over them.
    std::map<std::string, int32_t> keys = {{"0", 39}, {"F1", 1}, {"F12", 12}, {"LEFT", 153}, {"RIGHT", 154},
                                           {"UP", 151}, {"DOWN", 152}, {"SPACE", 156}, {"NUMPAD9", 170},
                                           {"LSHIFT", 128}};
    // Digits 1 to 9 are keys 30 to 38. 0 comes after 9, at 39, so it needs its own entry above.
    for (int32_t digit = 1; digit <= 9; ++digit)
        keys[std::to_string(digit)] = 29 + digit;
    // Letters lie three apart: a is 43, x is 112 and z is 118.
    for (int32_t letter = 0; letter < 26; ++letter)
        keys[std::string(1, char('a' + letter))] = 43 + 3 * letter;
    for (int32_t n = 0; n <= 9; ++n)
        keys["NUMPAD" + std::to_string(n)] = 161 + n;
    for (int32_t f = 1; f <= 12; ++f)
        keys["F" + std::to_string(f)] = f;
    // 7 names found only in the list, 9 digits, 26 letters, 10 keypad names and 12 function keys
    // make 64; a name written twice by mistake would leave fewer.
    ASSERT_EQ(keys.size(), 64u);
    for (const auto& [name, key] : keys) {
        input->AddMapping("jump", name.c_str());
        keyboard.down = {key};
        Frame();
        EXPECT_TRUE(input->Digital(92) & vyk::DigitalDown) << name;
        // Releases the key and runs a frame, so that the next name cannot pass on this key's
        // press.
        keyboard.down.clear();
        Frame();
    }
}

// The virtual gamepad's keyboard, as on the PC: the menu keys work the HUD group beside the pad's buttons.
TEST(InputOnThePadTest, ThePlayGroupIsOffUntilEnabledThenReadsThePadInTheSameFrame)
{
    PadInput pad;
    Input* input = Input::Instance();
    ASSERT_EQ(input, vyk::InstanceSlot<Input>::Instance());
    EXPECT_FALSE(input->IsEnabled());
    pad.Key(kUp, true);
    pad.Key(kX, true);
    pad.Frame();
    // Shows that the pad itself sees the key, so the zeros that follow come from the group being
    // off.
    EXPECT_EQ(pad.gamepad->Analog(1), -1.0f);
    EXPECT_EQ(input->Analog(1), 0.0f);
    for (int32_t channel = 88; channel <= 112; ++channel)
        EXPECT_EQ(input->Digital(channel) & vyk::DigitalDown, 0) << channel;

    // No frame runs between this call and the reads below. Channel 92 still carries the pressed
    // bit, so a key that went down in this frame while the group was off arrives as a new press.
    Input::SetEnabled(true);
    EXPECT_TRUE(input->IsEnabled());
    EXPECT_EQ(input->Analog(1), -1.0f);
    EXPECT_EQ(input->Analog(0), 0.0f);
    // x drives the pad's channel 5, which the play group reads as jump.
    EXPECT_EQ(input->Digital(92), vyk::DigitalDown | vyk::DigitalPressed);
    EXPECT_EQ(input->Digital(93) & vyk::DigitalDown, 0);

    // Switching off needs no frame either: both keys are still held, yet the channels read as up.
    Input::SetEnabled(false);
    EXPECT_EQ(input->Analog(1), 0.0f);
    EXPECT_EQ(input->Digital(92) & vyk::DigitalDown, 0);
}

// Keys a menu player uses beside the arrows.
constexpr int32_t kEnter = 0x1C;
constexpr int32_t kBackspace = 0x0E;
constexpr int32_t kLeftControl = 0x1D;

// Takes each key through three frames, pressed, held and released, and in the last one checks
// channels 115 to 122 together, so that a key which also drives a neighbour is noticed.
TEST(InputOnThePadTest, TheHudGroupReadsTheMenuKeysAndThePadsButtons)
{
    PadInput pad;
    Input* input = Input::Instance();
    // Both the keyboard's own key and the key behind the pad's button drive a channel; the pad's
    // configuration here is the keyboard's, whose buttons are keys too.
    // Escape is also the pad's pause button: it goes back in a menu and pauses the game.
    const struct {
        int32_t key;
        int32_t channel;
        // 0 stands for none, as the loop over 115 to 122 never reaches it. Escape is expected as
        // released on both 121 and 116.
        int32_t alsoChannel;
    } cases[] = {
        {kUp, 119, 0},     {kDown, 120, 0},  {kEscape, 121, 116}, {kEnter, 122, 0},     {kX, 121, 0},
        {kLeftAlt, 122, 0}, {kLeft, 117, 0}, {kRight, 118, 0},    {kBackspace, 116, 0}, {kLeftControl, 115, 0},
    };
    for (const auto& c : cases) {
        pad.Key(c.key, true);
        pad.Frame();
        EXPECT_EQ(input->Digital(c.channel), kPressed) << c.key;
        pad.Frame();
        EXPECT_EQ(input->Digital(c.channel), kHeld) << c.key;
        pad.Key(c.key, false);
        pad.Frame();
        EXPECT_EQ(input->Digital(c.channel), kReleased) << c.key;
        for (int32_t channel = 115; channel <= 122; ++channel)
            EXPECT_EQ(input->Digital(channel), channel == c.channel || channel == c.alsoChannel ? kReleased : kIdle)
                << c.key << " " << channel;
    }
}

// The channel is down while either key is, and only a change of that joint state counts. Enter
// down, Alt down, Enter up, Alt up therefore gives pressed, held, held, released.
TEST(InputOnThePadTest, AKeyAndAButtonOfOneChannelMakeOnePress)
{
    PadInput pad;
    Input* input = Input::Instance();
    pad.Key(kEnter, true);
    pad.Frame();
    EXPECT_EQ(input->Digital(122), kPressed);
    pad.Key(kLeftAlt, true);
    pad.Frame();
    EXPECT_EQ(input->Digital(122), kHeld) << "the second input of a held channel is no new press";
    pad.Key(kEnter, false);
    pad.Frame();
    EXPECT_EQ(input->Digital(122), kHeld) << "still held by the other";
    pad.Key(kLeftAlt, false);
    pad.Frame();
    EXPECT_EQ(input->Digital(122), kReleased);
}

// Enter stays down throughout. The HUD switch takes effect at the next update, so a frame follows
// each call, and turning the group back on reports the held key as a new press. Code that switches
// the group off and on has to expect that.
TEST(InputOnThePadTest, AMenuKeyHeldAcrossTheHudSwitchReadsAsPressedAgain)
{
    PadInput pad;
    Input* input = Input::Instance();
    pad.Key(kEnter, true);
    pad.Frame();
    ASSERT_EQ(input->Digital(122), kPressed);
    Input::SetHudEnabled(false);
    pad.Frame();
    EXPECT_EQ(input->Digital(122) & vyk::DigitalDown, 0);
    Input::SetHudEnabled(true);
    pad.Frame();
    EXPECT_EQ(input->Digital(122), kPressed);
}

} // namespace
