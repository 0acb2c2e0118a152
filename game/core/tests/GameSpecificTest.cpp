#include "game/core/GameSpecific.h"

#include "tests/support/FakeInput.h"
#include "vykInput/channels/ChannelMap.h"

#include <gtest/gtest.h>

#include <map>

namespace {

TEST(GameSpecificTest, TheCommonKeysReadTheVirtualGamepadsChannels)
{
    constexpr int32_t kPadBase = 3000;
    FakeGamepad gamepad(kPadBase);
    vyk::ChannelMap common(71, 8);
    GameSpecific hook;
    EXPECT_TRUE(hook.MapCommonInput(common, gamepad));
    vyk::ChannelSource::UpdateAll();

    // Common channel -> the pad channel it reads.
    const std::map<int32_t, int32_t> expected = {
        {47, 10}, {48, 0}, {49, 1}, {51, 2}, {50, 3}, {52, 11}, {2, 2}, {28, 6}, {29, 7}, {32, 10},
        {33, 11}, {34, 4}, {35, 5}, {38, 8}, {12, 3}, {0, 15}, {1, 1}, {3, 0},
    };
    std::map<int32_t, int32_t> wired;
    for (int32_t channel = 0; channel < common.DigitalCount(); ++channel)
        if (common.Digital(channel) != vyk::DigitalUp)
            wired[channel] = common.Digital(channel) - kPadBase;
    EXPECT_EQ(wired, expected);
    EXPECT_EQ(common.Analog(4), kPadBase + 0.0f);
    EXPECT_EQ(common.Analog(5), kPadBase + 1.0f);
    for (int32_t channel : {0, 1, 2, 3, 6, 7})
        EXPECT_EQ(common.Analog(channel), 0.0f) << channel;
}

} // namespace
