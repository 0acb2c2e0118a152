/*
 * Checks how the common input map wires devices to its own channels, who may override that wiring,
 * and how long devices and consumed keys are remembered. Tests put fake devices into the fake
 * input system, create the map, run one update and read back which device channel each own channel
 * reports. The game hook is asked before the default gamepad wiring, and a debug flag can keep the
 * gamepad out altogether. Chosen devices outlive the map, so the fixture forgets them around every
 * test. The last test covers the debug flag that ends the program.
 */
#include "vykInput/common/CommonInput.h"

#include "tests/support/FakeInput.h"
#include "tests/support/ScopedService.h"
#include "tests/support/TestGameHook.h"
#include "vykApp/frame/PosixSystem.h"
#include "vykSys/debug/CommonDebugFlags.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/debug/Options.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

using vyk::ChannelSource;

// A fake device reports its base plus the channel number, so a reading names its origin: 2045 is
// channel 45 of the type-2 device. The bases are not 0, so even channel 0 of a device differs from
// an unwired analog channel.
constexpr int32_t kType1Base = 1000;
constexpr int32_t kType2Base = 2000;
constexpr int32_t kPadBase = 3000;

// A game hook whose common-input answer a test chooses; it may wire the map too.
class TestHook : public TestGameHook {
public:
    bool SetupInputMap(vyk::ChannelMap& map, vyk::Gamepad& gamepad) override
    {
        // Counted before anything else, so a test can tell a hook that declined from one that was
        // never asked.
        ++calls;
        // Calling an empty std::function would throw, so the wiring step is optional.
        if (wire)
            wire(map, gamepad);
        // True means the hook has taken the gamepad over and no default rows are added; false
        // leaves the default wiring in force.
        return answer;
    }

    bool answer = false;
    std::function<void(vyk::ChannelMap&, vyk::Gamepad&)> wire;
    int calls = 0;
};

class CommonInputTest : public testing::Test {
protected:
    CommonInputTest()
    {
        // Debug flags and the kept devices are global state, so each test begins by resetting what
        // an earlier one may have left.
        RegisterCommonDebugFlags(&CommonInput::OnExitGame);
        DebugFlags::Clear(kDebugCommon, CommonDebugFlag::ForceKeyboardControls);
        CommonInput::ForgetDevices();
    }
    ~CommonInputTest() override
    {
        // This body runs before the members are destroyed, so the map goes away while the gamepad,
        // the hook and the input system it worked with still exist.
        CommonInput::Destroy();
        CommonInput::ForgetDevices();
    }

    // Every own channel that reads something other than the null source after a frame: channel -> what
    // it reads (a fake device's base plus the device channel).
    static std::map<int32_t, int32_t> DigitalWiring(const CommonInput& input)
    {
        // Unwired channels are left out, so comparing the result with an expected map also proves
        // that no further channel was wired.
        std::map<int32_t, int32_t> wiring;
        for (int32_t channel = 0; channel < CommonInput::kDigitalCount; ++channel)
            if (input.Digital(channel) != vyk::DigitalUp)
                wiring[channel] = input.Digital(channel);
        return wiring;
    }
    static std::map<int32_t, float> AnalogWiring(const CommonInput& input)
    {
        std::map<int32_t, float> wiring;
        for (int32_t channel = 0; channel < CommonInput::kAnalogCount; ++channel)
            if (input.Analog(channel) != 0.0f)
                wiring[channel] = input.Analog(channel);
        return wiring;
    }

    CommonInput* CreateAndUpdate()
    {
        // A new map has taken nothing from its devices yet; its readings mean something only after
        // the update.
        CommonInput* input = CommonInput::Create();
        ChannelSource::UpdateAll();
        return input;
    }

    vyktest::ScopedService<vyk::InputSystem, FakeInputSystem> system;
    FakeGamepad gamepad{kPadBase};
    vyktest::ScopedService<GameSpecificBase, TestHook> hook;
};

TEST_F(CommonInputTest, WithoutTheHooksWiringTheGamepadDrivesTheDefaultChannels)
{
    system->devices = {&gamepad};
    CommonInput* input = CreateAndUpdate();
    EXPECT_EQ(CommonInput::Get(), input);
    EXPECT_EQ(hook->calls, 1);
    // Own channel on the left, gamepad channel on the right: own channel 8 reads gamepad channel
    // 15, which is 3015.
    const std::map<int32_t, int32_t> expected = {
        {24, kPadBase + 2}, {25, kPadBase + 3}, {27, kPadBase + 0}, {26, kPadBase + 1}, {39, kPadBase + 9},
        {8, kPadBase + 15}, {28, kPadBase + 6}, {29, kPadBase + 7}, {32, kPadBase + 10}, {33, kPadBase + 11},
        {34, kPadBase + 4}, {35, kPadBase + 5}, {38, kPadBase + 8},
    };
    EXPECT_EQ(DigitalWiring(*input), expected);
    EXPECT_EQ(AnalogWiring(*input), (std::map<int32_t, float>{{4, kPadBase + 0.0f}, {5, kPadBase + 1.0f}}));
    EXPECT_EQ(input->Digital(0), vyk::DigitalUp);
    // One past the last channel reads as up, so an index out of range looks like an idle key.
    EXPECT_EQ(input->Digital(CommonInput::kDigitalCount), vyk::DigitalUp);
}

TEST_F(CommonInputTest, AHookThatTakesTheGamepadOverWiresTheMapAlone)
{
    system->devices = {&gamepad};
    hook->answer = true;
    CommonInput* input = CreateAndUpdate();
    EXPECT_EQ(hook->calls, 1);
    EXPECT_TRUE(DigitalWiring(*input).empty());
    EXPECT_TRUE(AnalogWiring(*input).empty());

    // The next Create has to build a new map and ask the hook again, this time with a wiring
    // function set.
    CommonInput::Destroy();
    EXPECT_EQ(CommonInput::Get(), nullptr);
    hook->wire = [](vyk::ChannelMap& map, vyk::Gamepad& pad) { map.SetDigital(0, &pad, 15); };
    input = CreateAndUpdate();
    EXPECT_EQ(DigitalWiring(*input), (std::map<int32_t, int32_t>{{0, kPadBase + 15}}));
}

TEST_F(CommonInputTest, ForceKeyboardControlsKeepsTheGamepadOut)
{
    DebugFlags::Set(kDebugCommon, CommonDebugFlag::ForceKeyboardControls);
    system->devices = {&gamepad};
    CommonInput* input = CreateAndUpdate();
    // Cleared before the checks, because the flag is global and matters only while the map is
    // being created.
    DebugFlags::Clear(kDebugCommon, CommonDebugFlag::ForceKeyboardControls);
    // The hook is not even asked, so a game cannot wire the gamepad past this flag.
    EXPECT_EQ(hook->calls, 0);
    EXPECT_TRUE(DigitalWiring(*input).empty());
    EXPECT_TRUE(AnalogWiring(*input).empty());
}

TEST_F(CommonInputTest, TheGamepadTableReplacesTheType2TableAndTheType1TableComesLast)
{
    FakeDevice type1(vyk::InputDevice::kType1, kType1Base);
    FakeDevice type2(vyk::InputDevice::kType2, kType2Base);
    // The gamepad is listed first and its rows still win, so devices later in the list do not
    // simply overwrite it.
    system->devices = {&gamepad, &type1, &type2};
    CommonInput* input = CreateAndUpdate();
    const std::map<int32_t, int32_t> wiring = DigitalWiring(*input);
    // The gamepad's 13 rows add nothing to this total: each falls on an own channel that the
    // type-2 table fills too.
    EXPECT_EQ(wiring.size(), 38u); // the type-2 device's 36 digital rows and the type-1 device's 2
    EXPECT_EQ(wiring.at(24), kPadBase + 2);    // the gamepad's row replaces the type-2 device's 153
    EXPECT_EQ(wiring.at(8), kPadBase + 15);    // ... and its 39
    EXPECT_EQ(wiring.at(30), kType2Base + 45); // no gamepad row
    EXPECT_EQ(wiring.at(43), kType2Base + 5);
    EXPECT_EQ(wiring.at(20), kType1Base + 0);
    EXPECT_EQ(wiring.at(21), kType1Base + 2);
    EXPECT_EQ(input->Analog(4), kPadBase + 0.0f);
}

TEST_F(CommonInputTest, TheFirstDeviceOfATypeIsKeptForTheWholeRun)
{
    FakeGamepad second(kPadBase + 100);
    FakeDevice unknown(7, 0);
    // A device of an unknown type is passed over, and of two gamepads the first is taken: channel
    // 27 reads 3000, not 3100.
    system->devices = {&unknown, &gamepad, &second};
    CommonInput* input = CreateAndUpdate();
    EXPECT_EQ(input->Digital(27), kPadBase + 0);

    // The kept gamepad is no longer listed, yet the new map must still use it and not pick up the
    // second one. Destroy alone does not forget devices.
    system->devices = {&second};
    CommonInput::Destroy();
    CommonInput::Create(); // a new map reuses the kept device
    ChannelSource::UpdateAll();
    EXPECT_EQ(CommonInput::Get()->Digital(27), kPadBase + 0);
}

TEST_F(CommonInputTest, TheMapUpdatesAfterItsDevicesEvenWhenNothingIsWired)
{
    FakeChannelSource upstream;
    // Gives the gamepad an input of its own, which lifts it to level 1. The hook wires nothing, so
    // the map reaches level 2 only if it counts the gamepad itself as an input.
    gamepad.inputs = {&upstream};
    system->devices = {&gamepad};
    hook->answer = true;
    CommonInput* input = CreateAndUpdate();
    EXPECT_EQ(gamepad.Level(), 1);
    EXPECT_EQ(input->Level(), 2);
}

TEST_F(CommonInputTest, AConsumedChannelReadsUpUntilItsKeyHasBeenLetGo)
{
    system->devices = {&gamepad};
    gamepad.digital[0] = vyk::DigitalDown | vyk::DigitalPressed; // common channel 27
    vyk::InputChannels* channels = CreateAndUpdate();
    EXPECT_EQ(channels->ChannelState(27), vyk::kChannelDown | vyk::kChannelPressed);
    // Takes effect at once, without waiting for the next update.
    channels->ConsumeChannel(27);
    EXPECT_EQ(channels->ChannelState(27), vyk::kChannelUp);
    gamepad.digital[0] = vyk::DigitalDown;
    ChannelSource::UpdateAll();
    EXPECT_EQ(channels->ChannelState(27), vyk::kChannelUp);
    // The frame of the release still reads plain up, without a released edge, so a consumed press
    // leaves no trace. Only the press after it comes through.
    gamepad.digital[0] = vyk::DigitalUp | vyk::DigitalReleased;
    ChannelSource::UpdateAll();
    EXPECT_EQ(channels->ChannelState(27), vyk::kChannelUp);
    gamepad.digital[0] = vyk::DigitalDown | vyk::DigitalPressed;
    ChannelSource::UpdateAll();
    EXPECT_EQ(channels->ChannelState(27), vyk::kChannelDown | vyk::kChannelPressed);
}

TEST(CommonDebugFlagsTest, SwitchingExitGameOnSwitchesItOffAgainAndEndsTheProgram)
{
    RegisterCommonDebugFlags(&CommonInput::OnExitGame);
    // This test does not use the fixture, so it needs a real system object to receive the quit
    // request.
    vyk::CreateSystem();
    vyk::PosixSystem* system = vyk::PosixSystem::Instance();
    ASSERT_NE(system, nullptr);
    // A direct call with 0 must not end the program; the quit comes only once the flag is set and
    // its registered handler runs.
    CommonInput::OnExitGame(0, CommonDebugFlag::ExitGame);
    EXPECT_FALSE(system->QuitRequested());
    DebugFlags::Set(kDebugCommon, CommonDebugFlag::ExitGame);
    EXPECT_FALSE(DebugFlags::IsSet(kDebugCommon, CommonDebugFlag::ExitGame));
    // The default of -1 tells a stored 0 from an option that was never written.
    EXPECT_EQ(Args::GetInt("Debug Common\\Exit game", -1), 0); // not switched on again at the next start
    EXPECT_TRUE(system->QuitRequested());
    vyk::System::Destroy();
}

} // namespace
