/*
 * Checks that the front end's cheat listener sets the cheat flag after eight presses in the right
 * order. Buttons are pressed and released frame by frame, and the listener runs after the buttons
 * in each frame. The flag is shared by the whole program, so the fixture clears it before and
 * after every test.
 */
#include "game/ui/frontend/FrontEndCheatCodeListener.h"

#include "game/save/CheatFlag.h"
#include "tests/support/HudButtons.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A press is one frame of the button pressed, then one of it released.
class CheatCodeTest : public testing::Test {
protected:
    CheatCodeTest() { CheatFlag() = 0; }
    ~CheatCodeTest() override { CheatFlag() = 0; }

    void Enter(const std::vector<int32_t>& channels)
    {
        // The released frame makes two equal channels in a row count as two presses.
        for (int32_t channel : channels) {
            buttons.Press(channel);
            Frame();
            buttons.Release(channel);
            Frame();
        }
    }
    void Frame()
    {
        // The buttons must advance first so that the listener sees this frame's state.
        buttons.Frame();
        listener.Run(0);
    }

    HudButtons buttons;
    FrontEndCheatCodeListener listener;
};

TEST_F(CheatCodeTest, TheSequenceSetsTheFlagAndAWrongButtonStartsItAgain)
{
    constexpr int32_t L = HudButtons::kLeft;
    constexpr int32_t R = HudButtons::kRight;
    constexpr int32_t U = HudButtons::kUp;
    constexpr int32_t D = HudButtons::kDown;
    // A wrong press drops the progress, but if it is the first button of the sequence it already
    // counts as a new start. In the last case the fourth press, left, breaks the run and sets the
    // progress to 1, so the seven presses after it complete the sequence.
    struct Case {
        const char* name;
        std::vector<int32_t> presses;
        uint8_t flag;
    } cases[] = {
        {"the sequence", {L, L, R, R, U, D, L, R}, 1},
        {"one short", {L, L, R, R, U, D, L}, 0},
        {"a wrong button in it", {L, L, R, HudButtons::kChoose, R, U, D, L, R}, 0},
        {"the pause button before its end", {L, L, R, R, U, D, L, HudButtons::kPause, R}, 0},
        {"a wrong start, then the sequence", {U, L, R, L, L, R, R, U, D, L, R}, 1},
        {"a wrong press that starts the sequence again", {L, L, R, L, L, R, R, U, D, L, R}, 1},
    };
    for (const Case& c : cases) {
        CheatFlag() = 0;
        // A fresh listener, so that progress from one case cannot help the next.
        listener = FrontEndCheatCodeListener();
        Enter(c.presses);
        EXPECT_EQ(CheatFlag(), c.flag) << c.name;
    }
}

TEST_F(CheatCodeTest, AHeldButtonCountsOnce)
{
    buttons.Press(HudButtons::kLeft);
    Frame();
    Frame();
    Frame();
    buttons.Release(HudButtons::kLeft);
    Frame();
    // Three frames held add one step, not three.
    EXPECT_EQ(listener.Progress(), 1);
    // The remaining seven presses finish the sequence, which shows that the held press was a valid
    // first step.
    Enter({HudButtons::kLeft, HudButtons::kRight, HudButtons::kRight, HudButtons::kUp, HudButtons::kDown,
           HudButtons::kLeft, HudButtons::kRight});
    EXPECT_EQ(CheatFlag(), 1);
}

} // namespace
