/*
 * Drives the frame profiler by writing times and counts into its current records, closing each
 * frame with Print(), and reading back the averages and the printed table. Averages appear only
 * after a full run of 30 frames. The fixture makes recording services the current ones, so that
 * printed lines are caught, and puts the earlier ones back.
 */
#include "vykApp/layer/FrameProfile.h"

#include "vykApp/tests/layer/LayerTestSupport.h"

#include <string>

namespace {

using vyk::FrameProfile;

class FrameProfileTest : public LayerTest {
protected:
    void SetUp() override
    {
        LayerTest::SetUp();
        previous = vyk::MainLayerServices::SetCurrent(&services);
    }
    void TearDown() override
    {
        // Undone before the services member is destroyed, or the process-wide pointer would be
        // left on a dead object.
        vyk::MainLayerServices::SetCurrent(previous);
        LayerTest::TearDown();
    }

    CallLog calls;
    // Holds a reference to calls, which is therefore declared first and destroyed last.
    RecordingServices services{calls};
    vyk::MainLayerServices* previous = nullptr;
};

TEST_F(FrameProfileTest, AveragesAreTheIntegerMeanOfEachCompleteRunOf30Frames)
{
    for (int frame = 0; frame < 29; ++frame) {
        FrameProfile::Frame().simulate = 100 + frame;
        FrameProfile::Render().flush = 7;
        FrameProfile::Print();
        EXPECT_EQ(FrameProfile::Averages().simulate, 0u) << frame;
    }
    FrameProfile::Frame().simulate = 129;
    FrameProfile::Render().flush = 8;
    FrameProfile::Print();
    // (100 + ... + 129) / 30 = 114.5, cut; the render times were copied into each frame.
    EXPECT_EQ(FrameProfile::Averages().simulate, 114u);
    // (29 * 7 + 8) / 30 = 211 / 30 = 7.03, cut to 7.
    EXPECT_EQ(FrameProfile::Averages().flush, 7u);
    // The next 30 start from zero sums.
    for (int frame = 0; frame < 30; ++frame) {
        FrameProfile::Frame().simulate = 10;
        FrameProfile::Print();
    }
    EXPECT_EQ(FrameProfile::Averages().simulate, 10u);
    // No flush time was set in this run, and Print() had cleared the render times, so the earlier
    // 7 does not linger.
    EXPECT_EQ(FrameProfile::Averages().flush, 0u);
}

TEST_F(FrameProfileTest, PrintsTheTableWhileTheFlagIsSetAndAlwaysClearsTheCounters)
{
    FrameProfile::Render().drawableCount = 12;
    FrameProfile::Render().drawableTime = 34;
    FrameProfile::Print();
    EXPECT_TRUE(services.lines.empty());
    EXPECT_EQ(FrameProfile::Render().drawableCount, 0);
    EXPECT_EQ(FrameProfile::Render().drawableTime, 0u);

    // Averages where the phases add up to more than the whole: "other" prints negative. The 30th
    // frame is the printed one.
    FrameProfile::Reset();
    for (int frame = 0; frame < 30; ++frame) {
        FrameProfile::Frame().simulate = 50;
        FrameProfile::Frame().inputs = 40;
        FrameProfile::Frame().collision = 20;
        // The flag goes on for the last frame only, so all 26 lines come from one Print().
        if (frame == 29) {
            DebugFlags::Set(kDebugTiming, DebugTimingFlag::SubsystemTimes);
            vyk::ProcessedCreatureCount = 3;
            FrameProfile::Render().drawableCount = 12;
            FrameProfile::Render().drawableTime = 34;
        }
        FrameProfile::Print();
    }
    ASSERT_EQ(services.lines.size(), 26u);
    EXPECT_EQ(services.lines[0], "simulate           50\n");
    EXPECT_EQ(services.lines[4], "    process             0 count   3\n");
    // 50 - (40 + 20) = -10. The times are unsigned, so the difference has to be taken as signed to
    // print like this.
    EXPECT_EQ(services.lines[12], "    other             -10\n");
    EXPECT_EQ(services.lines[13], "\n");
    // Printed as they stand, not averaged: 34 spread over 30 frames would give 1.
    EXPECT_EQ(services.lines[19], "    drawables (  12)   34\n");
    EXPECT_EQ(services.lines[25], "\n");
    EXPECT_EQ(FrameProfile::Frame().simulate, 0u);
    EXPECT_EQ(FrameProfile::Render().drawableCount, 0);
}

} // namespace
