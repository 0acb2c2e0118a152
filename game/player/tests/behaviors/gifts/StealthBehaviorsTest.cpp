/*
 * Takes the stealth behaviours through entering, steering, answering and leaving, and checks what
 * reaches the state, the gift, a nearby creature and the sounds. The stealth mode lives in the
 * player's state and not in the behaviour, so a test can drop one behaviour and begin another with
 * the mode still on. The watcher records the events sent out, while the sounds write their starts
 * and stops into one list, so their order is checked too.
 */
#include "game/player/behaviors/gifts/StealthBehaviors.h"

#include "game/player/tests/LoggedSound.h"
#include "game/player/tests/behaviors/gifts/GiftFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace stealthtest {

using malrek::MalrekState;
using malrek::StealthBehavior;
using malrek::StealthExitBehavior;

class StealthTest : public GiftFixture {
protected:
    StealthTest()
    {
        stealth = SelectGift(kDarkGiftStealth);
        watcher = TargetAt({200.0f, 0.0f, 0.0f}, &watcherCreature);
        for (int32_t i = 0; i < 3; ++i)
            state->sounds[i].reset(new LoggedSound(i, &cues));
    }
    // The cues write to the log as they go: they go first.
    ~StealthTest() override
    {
        // The log is a member of this class and is destroyed before the base's state, so sounds
        // left there would outlive the list they write to.
        for (auto& sound : state->sounds)
            sound.reset();
    }
    DarkGift* stealth = nullptr;
    GiftTarget* watcher = nullptr;
    Creature* watcherCreature = nullptr;
    std::vector<std::string> cues;
};

TEST_F(StealthTest, EnteringHidesThePlayerOnceAndReenteringOnlyRefreshes)
{
    Begin<StealthBehavior>();
    EXPECT_EQ(state->stealthState, 1);
    EXPECT_TRUE(stealth->IsInUse());
    EXPECT_EQ(watcher->events, (std::vector<int32_t>{StealthBehavior::kEnteredStealthEvent}));
    EXPECT_EQ(cues, (std::vector<std::string>{"start 0", "start 1"}));
    EXPECT_EQ(state->StealthColour(), (vyk::Vec4{0.0f, 0.0f, 0.0f, 1.0f})) << "black in stealth";
    player->SetTopBehavior(nullptr);

    state->stickDirection = MalrekState::kStickBackward;
    Begin<StealthBehavior>();
    EXPECT_EQ(watcher->events.size(), 1u) << "no second event";
    EXPECT_EQ(cues.size(), 2u) << "no cue starts again";
    EXPECT_EQ(animation->States().back().first, 173);
}

TEST_F(StealthTest, TheStickChoosesTheAnimationWhenItChangesOrTheStateEnds)
{
    Begin<StealthBehavior>();
    // Indexed by stick direction; 2 is kStickBackward, which gave 173 in the test above.
    const int32_t expected[5] = {171, 172, 173, 171, 171};
    for (int32_t direction = 0; direction < 5; ++direction) {
        state->stickDirection = direction;
        state->stickDirectionChanged = true;
        Frame();
        EXPECT_EQ(animation->States().back().first, expected[direction]) << direction;
    }
    state->stickDirectionChanged = false;
    // Requests are counted because asking again for the same animation would leave the last entry
    // looking unchanged.
    const size_t requests = animation->States().size();
    Frame();
    EXPECT_EQ(animation->States().size(), requests) << "nothing changed: nothing asked";
    EndAnimation();
    EXPECT_EQ(animation->States().size(), requests + 1) << "the state's end asks again";
}

TEST_F(StealthTest, WhileHiddenThePlayerAnswersTheHiddenState)
{
    Begin<StealthBehavior>();
    CreatureStateMsg ask;
    EXPECT_TRUE(player->HandleMsg(ask));
    EXPECT_EQ(ask.state, StealthBehavior::kHiddenState);
    EXPECT_EQ(ask.param, 1.0f);
}

TEST_F(StealthTest, LeavingTellsTheCreaturesAndEndsTheGift)
{
    Begin<StealthBehavior>();
    player->SetTopBehavior(nullptr);
    Begin<StealthExitBehavior>();
    EXPECT_EQ(state->stealthState, 0);
    // 11 is the value of kEnteredStealthEvent, still in the list from the entry.
    EXPECT_EQ(watcher->events, (std::vector<int32_t>{11, MalrekState::kLeftStealthEvent}));
    // Cue 1 sounds on through stealth, so it is the one to be stopped, after cue 2 has started.
    EXPECT_EQ(cues, (std::vector<std::string>{"start 0", "start 1", "start 2", "stop 1"}));
    EXPECT_FALSE(stealth->IsInUse());
    EXPECT_EQ(Pending(), "b_ready");
}

TEST_F(StealthTest, LeavingAnotherStealthModeOnlyEndsTheGift)
{
    stealth->Use();
    // Set by hand: the exit leaves mode 2 as it is and sends nothing, yet still ends the gift.
    state->stealthState = 2;
    Begin<StealthExitBehavior>();
    EXPECT_EQ(state->stealthState, 2);
    EXPECT_TRUE(watcher->events.empty());
    EXPECT_TRUE(cues.empty());
    EXPECT_FALSE(stealth->IsInUse());
    EXPECT_EQ(Pending(), "b_ready");
}

} // namespace stealthtest
