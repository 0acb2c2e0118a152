#include "game/ui/frontend/FrontEndCheatCodeListener.h"

#include "game/input/Input.h"
#include "game/save/CheatFlag.h"
#include "tests/support/FakeInput.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int32_t kLeft = 117;
constexpr int32_t kRight = 118;
constexpr int32_t kUp = 119;
constexpr int32_t kDown = 120;
constexpr int32_t kChoose = 122;
constexpr int32_t kPause = 116;

// The game's Input with its HUD channels read from a fake source: a press is one frame of the channel
// pressed, then a frame with it released.
class CheatCodeTest : public testing::Test {
protected:
    CheatCodeTest()
    {
        Input::Create(nullptr);
        for (int32_t channel = FrontEndCheatCodeListener::kFirstWatchedChannel;
             channel <= FrontEndCheatCodeListener::kLastWatchedChannel; ++channel)
            Input::Instance()->SetDigital(channel, &pad, channel);
        CheatFlag() = 0;
    }
    ~CheatCodeTest() override
    {
        Input::Destroy();
        CheatFlag() = 0;
    }

    void Enter(const std::vector<int32_t>& channels)
    {
        for (int32_t channel : channels) {
            pad.digital[channel] = vyk::DigitalDown | vyk::DigitalPressed;
            Frame();
            pad.digital[channel] = vyk::DigitalUp | vyk::DigitalReleased;
            Frame();
            pad.digital.clear();
        }
    }
    void Frame()
    {
        vyk::ChannelSource::UpdateAll();
        listener.Run(0);
    }

    FakeChannelSource pad;
    FrontEndCheatCodeListener listener;
};

TEST_F(CheatCodeTest, TheSequenceSetsTheFlagAndAWrongButtonStartsItAgain)
{
    struct Case {
        const char* name;
        std::vector<int32_t> presses;
        uint8_t flag;
    } cases[] = {
        {"the sequence", {kLeft, kLeft, kRight, kRight, kUp, kDown, kLeft, kRight}, 1},
        {"one short", {kLeft, kLeft, kRight, kRight, kUp, kDown, kLeft}, 0},
        {"a wrong button in it", {kLeft, kLeft, kRight, kChoose, kRight, kUp, kDown, kLeft, kRight}, 0},
        {"the pause button before its end", {kLeft, kLeft, kRight, kRight, kUp, kDown, kLeft, kPause, kRight}, 0},
        {"a wrong start, then the sequence",
         {kUp, kLeft, kRight, kLeft, kLeft, kRight, kRight, kUp, kDown, kLeft, kRight}, 1},
        {"a wrong press that starts the sequence again",
         {kLeft, kLeft, kRight, kLeft, kLeft, kRight, kRight, kUp, kDown, kLeft, kRight}, 1},
    };
    for (const Case& c : cases) {
        CheatFlag() = 0;
        listener = FrontEndCheatCodeListener();
        Enter(c.presses);
        EXPECT_EQ(CheatFlag(), c.flag) << c.name;
    }
}

TEST_F(CheatCodeTest, AHeldButtonCountsOnce)
{
    pad.digital[kLeft] = vyk::DigitalDown | vyk::DigitalPressed;
    Frame();
    pad.digital[kLeft] = vyk::DigitalDown;
    Frame();
    Frame();
    EXPECT_EQ(listener.Progress(), 1);
    Enter({kLeft, kRight, kRight, kUp, kDown, kLeft, kRight});
    EXPECT_EQ(CheatFlag(), 1);
}

} // namespace
