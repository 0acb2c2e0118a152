#include "tests/support/FakeInput.h"
#include "tests/support/LogCapture.h"
#include "vykInput/channels/ChannelAcDc.h"
#include "vykInput/channels/ChannelGame.h"
#include "vykInput/channels/ChannelMap.h"
#include "vykInput/channels/ChannelSwitch.h"
#include "vykInput/tests/InputTestCodes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using vyk::ChannelSource;

TEST(ChannelMapTest, EntriesFollowTheirInputsAndReadTheDefaultsPastTheCounts)
{
    FakeChannelSource device;
    vyk::ChannelMap map(3, 2);
    map.SetDigital(1, &device, 7);
    map.SetAnalog(0, &device, 4);
    EXPECT_EQ(map.Digital(1), 0); // nothing taken before the first update

    device.digital[7] = kPressed;
    device.analog[4] = -0.25f;
    ChannelSource::UpdateAll();
    EXPECT_EQ(map.Digital(1), kPressed);
    EXPECT_EQ(map.Digital(0), kIdle); // never set: the null source
    EXPECT_FLOAT_EQ(map.Analog(0), -0.25f);
    EXPECT_EQ(map.Analog(1), 0.0f);
    EXPECT_EQ(map.Digital(3), kIdle);
    EXPECT_EQ(map.Analog(2), 0.0f);

    LogCapture log;
    map.SetDigital(3, &device, 7);
    map.SetAnalog(-1, &device, 7);
    EXPECT_TRUE(log.Has({"ChannelMap::SetDigital", "index 3"}));
    EXPECT_TRUE(log.Has({"ChannelMap::SetAnalog", "index -1"}));
}

TEST(ChannelMapTest, ALatchHidesAHeldInputUntilItHasBeenLetGoOnce)
{
    FakeChannelSource device;
    vyk::ChannelMap map(2, 0);
    map.SetDigital(0, &device, 0);
    map.SetDigital(1, &device, 1);
    device.digital[0] = kPressed;
    device.digital[1] = kPressed;
    ChannelSource::UpdateAll();
    map.LatchAll();
    EXPECT_EQ(map.Digital(0), kIdle);

    // Input 0 per frame, and what the latched entry reads.
    const std::vector<std::pair<int32_t, int32_t>> frames = {
        {kHeld, kIdle}, {kHeld, kIdle}, {kHeld, kIdle}, {kReleased, kIdle}, {kPressed, kPressed}, {kHeld, kHeld},
    };
    for (size_t frame = 0; frame < frames.size(); ++frame) {
        device.digital[0] = frames[frame].first;
        ChannelSource::UpdateAll();
        EXPECT_EQ(map.Digital(0), frames[frame].second) << "frame " << frame;
    }
    EXPECT_EQ(map.Digital(1), kIdle); // its input never went up: still latched
}

struct SwitchCase {
    bool edgeFix;
    int32_t oldState;
    int32_t newState;
    int32_t inSwitchFrame;
};

TEST(ChannelSwitchTest, TheSwitchFrameReportsEdgesAgainstTheOldSourceWithEdgeFix)
{
    const SwitchCase cases[] = {
        {true, kIdle, kHeld, kPressed},       // down on the new source, up on the old: a fresh press
        {true, kIdle, kIdle, kIdle},
        {true, kPressed, kHeld, kPressed},
        {true, kReleased, kHeld, kPressed},
        {true, kReleased, kIdle, kIdle},
        {true, kHeld, kIdle, kReleased},      // held on the old source, up on the new: a fresh release
        {true, kHeld, kHeld, kHeld},        // held on both: no new press
        {true, kHeld, kPressed, kHeld},     // the new source's own edge gives way to the old source's
        {true, kHeld | 12, kHeld, kHeld | 12},
        {false, kIdle, kHeld, kHeld},         // without edgeFix the new source reads as it is
        {false, kHeld, kReleased, kReleased},
    };
    for (const SwitchCase& c : cases) {
        FakeChannelSource oldSource;
        FakeChannelSource newSource;
        vyk::ChannelSwitch<2> channelSwitch(c.edgeFix);
        channelSwitch.SetSource(0, &oldSource);
        channelSwitch.SetSource(1, &newSource);
        oldSource.digital[5] = c.oldState;
        newSource.digital[5] = c.newState;
        newSource.analog[5] = 0.75f;
        ChannelSource::UpdateAll();
        EXPECT_EQ(channelSwitch.Digital(5), c.oldState);
        channelSwitch.Select(1);
        EXPECT_EQ(channelSwitch.Digital(5), c.oldState); // the switch waits for the update
        ChannelSource::UpdateAll();
        EXPECT_EQ(channelSwitch.Current(), 1);
        EXPECT_EQ(channelSwitch.Digital(5), c.inSwitchFrame) << c.oldState << " -> " << c.newState;
        EXPECT_EQ(channelSwitch.Analog(5), 0.75f);
        ChannelSource::UpdateAll();
        EXPECT_EQ(channelSwitch.Digital(5), c.newState); // the next frame reads the new source alone
    }
}

TEST(ChannelSwitchTest, ASlotOutsideTheSwitchIsReportedAndChangesNothing)
{
    LogCapture log;
    vyk::ChannelSwitch<2> channelSwitch(true);
    channelSwitch.Select(2);
    channelSwitch.SetSource(-1, nullptr);
    ChannelSource::UpdateAll();
    EXPECT_EQ(channelSwitch.Current(), 0);
    EXPECT_TRUE(log.Has({"ChannelSwitchBase::Select", "slot 2"}));
    EXPECT_TRUE(log.Has({"ChannelSwitchBase::SetSource", "slot -1"}));
}

class ChannelAcDcTest : public testing::Test {
protected:
    ChannelAcDcTest()
    {
        acdc.SetSource(&device);
        acdc.AddAxis({0, 10, 11});
    }

    FakeChannelSource device;
    vyk::ChannelAcDc acdc;
};

TEST_F(ChannelAcDcTest, TheAxisDrivesTheDigitalPairPastStrictThresholds)
{
    EXPECT_EQ(acdc.Digital(10), kIdle);
    EXPECT_EQ(acdc.Analog(0), 0.0f);
    struct Frame {
        float axis;
        int32_t low;
        int32_t high;
    };
    const Frame frames[] = {
        {0.0f, kIdle, kIdle},       {-0.5f, kIdle, kIdle},      {-0.51f, kPressed, kIdle}, {-0.51f, kHeld, kIdle},
        {-1.0f, kHeld, kIdle},    {0.0f, kReleased, kIdle}, {0.5f, kIdle, kIdle},        {0.5001f, kIdle, kPressed},
        {-0.75f, kPressed, kReleased},
    };
    for (const Frame& frame : frames) {
        device.analog[0] = frame.axis;
        ChannelSource::UpdateAll();
        EXPECT_EQ(acdc.Digital(10), frame.low) << frame.axis;
        EXPECT_EQ(acdc.Digital(11), frame.high) << frame.axis;
        EXPECT_EQ(acdc.Analog(0), frame.axis);
    }
}

TEST_F(ChannelAcDcTest, TheDigitalPairDrivesTheAxisAndPassesAsItIs)
{
    device.analog[0] = -0.9f; // overridden while a digital input is down
    struct Frame {
        int32_t low;
        int32_t high;
        float axis;
    };
    const Frame frames[] = {
        {kPressed, kIdle, -1.0f}, {kHeld, kPressed, 1.0f}, {kReleased, kHeld, 1.0f}, {kIdle, kReleased, -0.9f},
    };
    for (const Frame& frame : frames) {
        device.digital[10] = frame.low;
        device.digital[11] = frame.high;
        ChannelSource::UpdateAll();
        EXPECT_EQ(acdc.Analog(0), frame.axis);
        if (frame.axis != -0.9f) {
            EXPECT_EQ(acdc.Digital(10), frame.low);
            EXPECT_EQ(acdc.Digital(11), frame.high);
        }
    }
    // The last frame read the axis: its edges are against the states the digital inputs left, so -0.9
    // presses the low channel (it was up) and lets the high one go (it was held).
    EXPECT_EQ(acdc.Digital(10), kPressed);
    EXPECT_EQ(acdc.Digital(11), kReleased);
}

TEST_F(ChannelAcDcTest, ChannelsThatNoAxisNamesPassThrough)
{
    device.digital[3] = kPressed;
    device.analog[1] = 0.3f;
    ChannelSource::UpdateAll();
    EXPECT_EQ(acdc.Digital(3), kPressed);
    EXPECT_EQ(acdc.Analog(1), 0.3f);
}

TEST(ChannelGameTest, EdgesComeFromItsOwnMemoryOfTheLastFrame)
{
    FakeChannelSource device;
    vyk::ChannelGame game(4);
    game.SetSource(&device);
    EXPECT_EQ(game.Digital(2), kIdle);
    // The source's own edge bits do not count: a press reported twice is one press.
    const std::vector<std::pair<int32_t, int32_t>> frames = {
        {kHeld, kPressed}, {kPressed, kHeld}, {kIdle, kReleased}, {kReleased, kIdle}, {kPressed, kPressed},
    };
    for (size_t frame = 0; frame < frames.size(); ++frame) {
        device.digital[2] = frames[frame].first;
        ChannelSource::UpdateAll();
        EXPECT_EQ(game.Digital(2), frames[frame].second) << "frame " << frame;
    }

    game.SetEnabled(false);
    device.digital[2] = kIdle;
    ChannelSource::UpdateAll();
    EXPECT_EQ(game.Digital(2), kPressed); // disabled: nothing changes
    game.SetEnabled(true);
    ChannelSource::UpdateAll();
    EXPECT_EQ(game.Digital(2), kReleased);
}

TEST(ChannelGameTest, AnUnknownChannelReadsZeroOnceWithAMessageAndIsTrackedAfterwards)
{
    FakeChannelSource device;
    vyk::ChannelGame game(2);
    game.SetSource(&device);
    device.digital[9] = kHeld;
    device.analog[9] = 0.5f;

    LogCapture log;
    EXPECT_EQ(game.Digital(9), 0);
    EXPECT_EQ(game.Digital(9), 0); // not updated yet
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(log.Has({"ChannelGame::Digital", "channel 9"}));
    ChannelSource::UpdateAll();
    EXPECT_EQ(game.Digital(9), kHeld); // from 0: neither up before, so no press edge
    EXPECT_EQ(game.Analog(9), 0.5f);
    EXPECT_EQ(log.lines.size(), 1u);
}

} // namespace
