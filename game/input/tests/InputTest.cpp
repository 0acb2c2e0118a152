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
    // Only the HUD group reads the keys before the play group is enabled: up is its channel 119.
    for (int32_t channel = 0; channel < Input::kDigitalCount; ++channel)
        EXPECT_EQ((input->Digital(channel) & vyk::DigitalDown) != 0, channel == 119 || channel == 121) << channel;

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

// Keys a menu player uses beside the arrows.
constexpr int32_t kEnter = 0x1C;
constexpr int32_t kBackspace = 0x0E;
constexpr int32_t kLeftControl = 0x1D;

TEST(InputTest, TheHudGroupIsOnAfterConstructionThoughItsFlagReadsFalse)
{
    PadInput pad;
    Input* input = Input::Instance();
    EXPECT_FALSE(input->IsHudEnabled());
    // Both the keyboard's own key and the key behind the pad's button drive a channel; the pad's
    // configuration here is the keyboard's, whose buttons are keys too.
    // Escape is also the pad's pause button: it goes back in a menu and pauses the game.
    const struct {
        int32_t key;
        int32_t channel;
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

TEST(InputTest, AKeyAndAButtonOfOneChannelMakeOnePress)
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

TEST(InputTest, SetHudEnabledTakesEffectAtTheNextUpdateOfTheSources)
{
    PadInput pad;
    Input* input = Input::Instance();
    pad.Key(kEnter, true);
    pad.Frame();
    ASSERT_EQ(input->Digital(122), kPressed);

    Input::SetHudEnabled(false);
    EXPECT_FALSE(input->IsHudEnabled());
    EXPECT_EQ(input->Digital(122), kPressed) << "not before the next update";
    pad.Frame();
    EXPECT_EQ(input->Digital(122) & vyk::DigitalDown, 0);
    EXPECT_FALSE(input->Digital(120) & vyk::DigitalDown);

    Input::SetHudEnabled(true);
    EXPECT_TRUE(input->IsHudEnabled());
    pad.Frame();
    EXPECT_EQ(input->Digital(122), kPressed) << "the key held across the switch reads as pressed again";
}

} // namespace
