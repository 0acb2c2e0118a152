/*
 * Takes the PC input system through its whole life: creation, pushed keyboard, mouse and focus
 * events, channel updates and destruction. Input enters through the platform's event queue and
 * comes out as digital and analog channels of the virtual gamepad after
 * ChannelSource::UpdateAll(). Everything sits in one test because each step builds on the state
 * left by the step before.
 */
#include "vykInput/gamepad/PCInputSystem.h"

#include "platform/input/InputInjection.h"
#include "tests/support/ScopedService.h"
#include "vykApp/system/PcSettings.h"
#include "vykInput/channels/ChannelSource.h"
#include "vykInput/gamepad/VirtualGamepad.h"
#include "vykInput/tests/InputTestCodes.h"

#include <gtest/gtest.h>

namespace {

using vyk::PCInputSystem;
using vyk::VirtualGamepad;
namespace Inject = vyk::InputInjection;

// ForEachDevice() takes a plain function, which cannot capture, so the device it offers is handed
// back through this variable.
vyk::InputDevice* g_offered = nullptr;

void Keep(vyk::InputDevice* device)
{
    g_offered = device;
}

// The machine's own backend: SDL, headless, with input pushed through its event queue.
TEST(PCInputSystemTest, PushedInputDrivesTheVirtualGamepadThroughTheChannelUpdate)
{
    // Declared before the system is created and destroyed after Destroy(), so the settings outlive
    // their user.
    vyktest::ScopedService<PcSettings> settings;
    settings->SetDefaults();
    settings->MouseFactor = 1.0f;
    PCInputSystem* system = PCInputSystem::Create();
    ASSERT_EQ(PCInputSystem::Instance(), system);
    EXPECT_EQ(vyk::InputSystem::Instance(), system);
    system->ForEachDevice(&Keep);
    VirtualGamepad* gamepad = system->Gamepad();
    ASSERT_EQ(g_offered, gamepad);
    EXPECT_EQ(gamepad->DeviceType(), vyk::InputDevice::kGamepadType);
    ASSERT_GE(gamepad->CurrentDeviceIndex(), 0);
    // Without a controller on the test machine the mouse is chosen; with one, the pad.
    const int32_t kind = gamepad->DeviceRecord(gamepad->CurrentDeviceIndex()).kind;
    vyk::ChannelSource::UpdateAll();

    ASSERT_TRUE(Inject::PushKey(kX, true));
    ASSERT_TRUE(Inject::PushKey(kLeftAlt, true));
    // The later steps leave this out and still see their pushed input through UpdateAll() alone.
    system->FrameHook();
    vyk::ChannelSource::UpdateAll();
    // Channel 5 is driven by "x" and channel 4 by left alt. The pressed flag marks the first
    // update only.
    EXPECT_EQ(gamepad->Digital(5), vyk::DigitalDown | vyk::DigitalPressed);
    EXPECT_EQ(gamepad->Digital(4), vyk::DigitalDown | vyk::DigitalPressed);
    ASSERT_TRUE(Inject::PushKey(kX, false));
    vyk::ChannelSource::UpdateAll();
    EXPECT_EQ(gamepad->Digital(5), vyk::DigitalUp | vyk::DigitalReleased);
    // Still held one update later, so the pressed flag is gone.
    EXPECT_EQ(gamepad->Digital(4), vyk::DigitalDown);

    // Motion feeds these channels just while the mouse is the selected device, so a machine with a
    // controller skips the block.
    if (kind == vyk::InputDeviceRecord::kMouse) {
        ASSERT_TRUE(Inject::PushMouseMotion(10, 30));
        ASSERT_TRUE(Inject::PushMouseButton(0, true)); // with space on virtual button 3, channel 6
        vyk::ChannelSource::UpdateAll();
        // At factor 1 sideways motion counts 0.05 per unit: 10 gives 0.5. Vertical motion counts
        // 1/300 with the sign turned: 30 gives -0.1.
        EXPECT_NEAR(gamepad->Analog(0), 0.5f, 1e-5f);
        EXPECT_NEAR(gamepad->Analog(3), -0.1f, 1e-5f);
        EXPECT_EQ(gamepad->Digital(6), vyk::DigitalDown | vyk::DigitalPressed);
        ASSERT_TRUE(Inject::PushKey(kD, true));
        vyk::ChannelSource::UpdateAll();
        // The held key drives the channel to its full value.
        EXPECT_EQ(gamepad->Analog(0), 1.0f);
    }

    // Without the focus the keys go; the gamepad reads them released once the focus is back.
    ASSERT_TRUE(Inject::PushFocus(false));
    vyk::ChannelSource::UpdateAll();
    // The channel keeps its last state while the focus is away.
    EXPECT_EQ(gamepad->Digital(4), vyk::DigitalDown);
    ASSERT_TRUE(Inject::PushFocus(true));
    vyk::ChannelSource::UpdateAll();
    EXPECT_EQ(gamepad->Digital(4), vyk::DigitalUp | vyk::DigitalReleased);

    // The system is reached through a static pointer, so it has to be taken down here or it would
    // live on into other tests.
    PCInputSystem::Destroy();
    EXPECT_EQ(vyk::InputSystem::Instance(), nullptr);
}

} // namespace
