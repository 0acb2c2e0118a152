#include "vykMain/layer/FrameProfile.h"

#include "vykMain/tests/layer/LayerTestSupport.h"

#include <string>

namespace {

using vyk::FrameProfile;

// The profile prints through the render device and reads its render counters.
class FrameProfileTest : public LayerTest {
protected:
    void Print(int32_t processedCreatureCount = 0) { profile.Print(&device, processedCreatureCount); }

    CallLog calls;
    LayerDevice device{calls};
    vyk::RenderCounters& render = device.Counters();
    FrameProfile profile;
};

TEST_F(FrameProfileTest, AveragesAreTheIntegerMeanOfEachCompleteRunOf30Frames)
{
    for (int frame = 0; frame < 29; ++frame) {
        profile.Frame().simulate = 100 + frame;
        render.flush = 7;
        Print();
        EXPECT_EQ(profile.Averages().simulate, 0u) << frame;
    }
    profile.Frame().simulate = 129;
    render.flush = 8;
    Print();
    // (100 + ... + 129) / 30 = 114.5, cut; the render times were copied into each frame.
    EXPECT_EQ(profile.Averages().simulate, 114u);
    EXPECT_EQ(profile.Averages().flush, 7u);
    // The next 30 start from zero sums.
    for (int frame = 0; frame < 30; ++frame) {
        profile.Frame().simulate = 10;
        Print();
    }
    EXPECT_EQ(profile.Averages().simulate, 10u);
    EXPECT_EQ(profile.Averages().flush, 0u);
}

TEST_F(FrameProfileTest, PrintsTheTableWhileTheFlagIsSetAndAlwaysClearsTheCounters)
{
    render.drawableCount = 12;
    render.drawableTime = 34;
    Print();
    EXPECT_TRUE(device.Lines().empty());
    EXPECT_EQ(render.drawableCount, 0);
    EXPECT_EQ(render.drawableTime, 0u);

    // Averages where the phases add up to more than the whole: "other" prints negative. The 30th
    // frame is the printed one.
    FrameProfile fresh;
    for (int frame = 0; frame < 30; ++frame) {
        fresh.Frame().simulate = 50;
        fresh.Frame().inputs = 40;
        fresh.Frame().collision = 20;
        if (frame == 29) {
            DebugFlags::Set(kDebugTiming, DebugTimingFlag::SubsystemTimes);
            render.drawableCount = 12;
            render.drawableTime = 34;
        }
        fresh.Print(&device, 3);
    }
    const std::vector<std::string> lines = device.Lines();
    ASSERT_EQ(lines.size(), 26u);
    EXPECT_EQ(lines[0], "simulate           50\n");
    EXPECT_EQ(lines[4], "    process             0 count   3\n");
    EXPECT_EQ(lines[12], "    other             -10\n");
    EXPECT_EQ(lines[13], "\n");
    EXPECT_EQ(lines[19], "    drawables (  12)   34\n");
    EXPECT_EQ(lines[25], "\n");
    EXPECT_EQ(fresh.Frame().simulate, 0u);
    EXPECT_EQ(render.drawableCount, 0);
    DebugFlags::Clear(kDebugTiming, DebugTimingFlag::SubsystemTimes);
}

} // namespace
