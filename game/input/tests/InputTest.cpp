#include "game/input/Input.h"

#include "tests/support/PadInput.h"
#include "vykInput/tests/InputTestCodes.h"

#include <gtest/gtest.h>

namespace {

TEST(InputTest, ThePlayGroupIsOffUntilEnabledThenReadsThePadInTheSameFrame)
{
    PadInput pad;
    Input* input = Input::Instance();
    ASSERT_EQ(input, vyk::InstanceSlot<Input>::Instance());
    EXPECT_FALSE(input->IsEnabled());
    pad.Key(kUp, true);
    pad.Key(kX, true);
    pad.Frame();
    EXPECT_EQ(pad.gamepad->Analog(1), -1.0f);
    EXPECT_EQ(input->Analog(1), 0.0f);
    for (int32_t channel = 0; channel < Input::kDigitalCount; ++channel)
        EXPECT_EQ(input->Digital(channel) & vyk::DigitalDown, 0) << channel;

    Input::SetEnabled(true);
    EXPECT_TRUE(input->IsEnabled());
    EXPECT_EQ(input->Analog(1), -1.0f);
    EXPECT_EQ(input->Analog(0), 0.0f);
    // x drives the pad's channel 5, which the play group reads as jump.
    EXPECT_EQ(input->Digital(92), vyk::DigitalDown | vyk::DigitalPressed);
    EXPECT_EQ(input->Digital(93) & vyk::DigitalDown, 0);

    Input::SetEnabled(false);
    EXPECT_EQ(input->Analog(1), 0.0f);
    EXPECT_EQ(input->Digital(92) & vyk::DigitalDown, 0);
}

} // namespace
