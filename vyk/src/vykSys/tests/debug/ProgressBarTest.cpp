/*
 * Drives vyk::LogProgressBar and checks both the count it reports and the exact lines it writes to
 * the debug log. The fixture's capture exists before a test body creates its bar, so the line
 * printed on construction is caught too and comes first.
 */
#include "vykSys/debug/ProgressBar.h"

#include "tests/support/LogCapture.h"
#include "vykSys/log/DebugLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Takes the debug log's lines for the length of a test.
class ProgressBarTest : public ::testing::Test {
protected:
    LogCapture log;
};

TEST_F(ProgressBarTest, TenStepsReachTheEndOfTenAndNoFurther)
{
    vyk::LogProgressBar bar(10, vyk::String::FromText("Loading"));
    for (int i = 0; i < 9; ++i)
        bar.Step();
    EXPECT_FALSE(bar.IsComplete());
    bar.Step();
    EXPECT_TRUE(bar.IsComplete());
    bar.Step();
    EXPECT_EQ(bar.Done(), 10u);

    ASSERT_EQ(log.lines.size(), 11u); // the start and one line per step
    EXPECT_EQ(log.lines.front(), "Progress: Loading 0/10 (0%)\n");
    EXPECT_EQ(log.lines.back(), "Progress: Loading 10/10 (100%)\n");
}

TEST_F(ProgressBarTest, LongBarsPrintOnlyWhenThePercentageChanges)
{
    vyk::LogProgressBar bar(1000, vyk::String::FromText("Cooking"));
    for (int i = 0; i < 1000; ++i)
        bar.Step();
    EXPECT_TRUE(bar.IsComplete());
    // The start line plus one line for each percentage from 1 to 100. Steps 1 to 9 of 1000 still
    // count as 0% and print nothing, so the second line comes at step 10.
    EXPECT_EQ(log.lines.size(), 101u);
    EXPECT_EQ(log.lines[1], "Progress: Cooking 10/1000 (1%)\n");
}

TEST_F(ProgressBarTest, NewTextIsPrintedAtOnce)
{
    vyk::LogProgressBar bar(4, vyk::String::FromText("Start"));
    bar.Step();
    bar.SetText(vyk::String::FromText("100% of 'cells'"));
    EXPECT_EQ(bar.Text(), "100% of 'cells'");
    EXPECT_EQ(log.lines.back(), "Progress: 100% of 'cells' 1/4 (25%)\n");
}

TEST_F(ProgressBarTest, BarWithoutStepsIsCompleteFromTheStart)
{
    vyk::LogProgressBar bar(0, vyk::String());
    EXPECT_TRUE(bar.IsComplete());
    // With a total of 0 the step must not be counted, and the percentage is given as 100 rather
    // than worked out by dividing by zero.
    bar.Step();
    EXPECT_EQ(bar.Done(), 0u);
    EXPECT_EQ(log.lines.back(), "Progress:  0/0 (100%)\n");
}

} // namespace
