/*
 * Follows a push block from taking hold, through holding, pushing or pulling, to letting go. The
 * player state carries the block between the behaviours: pushTarget is the block in reach,
 * pushEngaged the one held, and pushObject the one the current behaviour works with. The tests set
 * these fields by hand, so each behaviour can be entered without playing the ones before it, and
 * then read from Pending() which behaviour follows.
 */
#include "game/player/behaviors/scripted/PushBehaviors.h"

#include "game/player/tests/behaviors/ActionFixture.h"
#include "tests/support/LogCapture.h"

#include <string>
#include <vector>

namespace {

using malrek::MalrekState;
using vyk::Vec3;

// A foe plays the block here, since it can answer the interact message and logs the push messages
// it gets.
class PushBehaviorsTest : public ActionFixture {
protected:
    // Puts a block 30 units ahead and makes it the one in reach. The creature pointer is also an
    // output and must not be null.
    Foe* Block(Creature** creature)
    {
        Foe* block = FoeAt({30.0f, 0.0f, 0.0f}, creature);
        state->pushTarget.Set(*creature);
        return block;
    }
};

// Taking hold goes on to b_readytopush whether or not a block answers; only the animation, the
// align test and the log message differ.
TEST_F(PushBehaviorsTest, TakingHoldPlaysTheBlocksAnimationOrTheHoldPoseThenHoldsIt)
{
    struct Case {
        const char* name;
        bool present;
        bool answers;
        bool sequence;
        int32_t played;
        std::vector<std::pair<int32_t, int32_t>> states;
        int32_t messages;
    };
    // A block that answers without a sequence gets the hold pose 130 silently. One that does not
    // answer has its sequence ignored and the message logged, just as when there is no block.
    const std::vector<Case> cases = {
        {"its sequence", true, true, true, 1, {}, 0},
        {"no sequence", true, true, false, 0, {{130, 0}}, 0},
        {"a block that does not answer", true, false, true, 0, {{130, 0}}, 1},
        {"no block in reach", false, false, false, 0, {{130, 0}}, 1},
    };
    vyk::TargetTest test;
    test.Reset();
    test.maxDistance = 21.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Creature* creature = nullptr;
        Foe* block = Block(&creature);
        block->answersInteract = c.answers;
        // Given to the block in every case, so a missing align test below comes from the missing
        // answer.
        block->interactTest = &test;
        if (c.sequence)
            block->interactSequence = SequenceHandle();
        if (!c.present)
            state->pushTarget.Set(nullptr);
        animation->requests.clear();
        animation->calls.clear();
        LogCapture log;
        auto* prepare = Begin<malrek::PrepareToPushBehavior>();
        EXPECT_EQ(log.Count("Malrek's object to interact with doesn't handle StartInteractMsg"), c.messages);
        EXPECT_EQ(animation->Played(0), c.played);
        EXPECT_EQ(animation->States(), c.states);
        EXPECT_EQ(state->pushing, 1);
        // With no block in reach both sides are null, and the hold still goes ahead.
        EXPECT_EQ(state->pushObject.Get(), state->pushTarget.Get());
        EXPECT_EQ(prepare->AlignTest() != nullptr, c.answers);
        if (c.answers) {
            EXPECT_EQ(state->targetTest.maxDistance, 21.0f);
        }
        EndAnimation();
        EXPECT_EQ(Pending(), "b_readytopush");
        // The block counts as engaged only once the animation has ended, and the next behaviour
        // reads it from there.
        EXPECT_EQ(state->pushEngaged.Get(), state->pushTarget.Get());
        player->SetTopBehavior(nullptr);
        EXPECT_EQ(state->pushing, 0);
    }
}

// The hold compares the block in reach with the one it took, and asks for b_cancelpush on any
// difference, including none in reach.
TEST_F(PushBehaviorsTest, TheHoldLetsGoWhenTheBlockInReachIsGoneOrAnother)
{
    Creature* held = nullptr;
    Creature* other = nullptr;
    Block(&held);
    FoeAt({-30.0f, 0.0f, 0.0f}, &other);
    struct Case {
        const char* name;
        Creature* inReach;
        const char* pending;
    };
    const Case cases[] = {
        {"still the held block", held, ""},
        {"another block", other, "b_cancelpush"},
        {"none", nullptr, "b_cancelpush"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state->pushEngaged.Set(held);
        state->pushTarget.Set(held);
        animation->requests.clear();
        auto* ready = Begin<malrek::ReadyToPushBehavior>();
        EXPECT_EQ(ready->Block(), held);
        EXPECT_EQ(animation->States(), (std::vector<std::pair<int32_t, int32_t>>{{131, 0}}));
        // Changed after the behaviour began, so it has to notice the difference in its frame, not
        // on entry.
        state->pushTarget.Set(c.inReach);
        Frame();
        EXPECT_EQ(Pending(), c.pending);
        player->SetTopBehavior(nullptr);
    }
    // Letting go forgets the block once the animation has played.
    state->pushEngaged.Set(held);
    animation->requests.clear();
    Begin<malrek::CancelPushBehavior>();
    EXPECT_EQ(animation->States(), (std::vector<std::pair<int32_t, int32_t>>{{132, 0}}));
    EndAnimation();
    EXPECT_EQ(Pending(), "b_ready");
    player->SetTopBehavior(nullptr);
    EXPECT_EQ(state->pushEngaged.Get(), nullptr);
}

// Push and pull share a base and differ here in their animation state and reaction value. Both
// lock actions while they run and return to the hold, not to b_ready.
TEST_F(PushBehaviorsTest, APushOrPullTellsTheBlockEachMoveAndKeepsCreaturesOffUntilItEnds)
{
    struct Case {
        const char* name;
        bool push;
        int32_t state;
        int32_t reaction;
    };
    const Case cases[] = {
        {"push", true, 133, 17},
        {"pull", false, 134, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Creature* held = nullptr;
        Foe* block = Block(&held);
        state->pushEngaged.Set(held);
        state->interaction = 0;
        animation->requests.clear();
        // The two branches have unrelated pointer types; casting one to the base lets the other
        // convert to it.
        malrek::PushPullBaseBehavior* move = c.push ? static_cast<malrek::PushPullBaseBehavior*>(
                                                           Begin<malrek::PushBehavior>())
                                                     : Begin<malrek::PullBehavior>();
        EXPECT_EQ(move->reaction, c.reaction);
        EXPECT_EQ(animation->States(), (std::vector<std::pair<int32_t, int32_t>>{{c.state, 0}}));
        EXPECT_EQ(state->interaction, 1);
        EXPECT_EQ(state->pushObject.Get(), held);
        EXPECT_NE(state->flags & MalrekState::ActionLock, 0u);
        EXPECT_FALSE(AttacksAllowed());
        // Each value is passed on to the block unchanged and in the order received, 0 then 2.
        for (int32_t value : {0, 2}) {
            PushPullObjectMsg object;
            object.value = value;
            EXPECT_TRUE(player->HandleMsg(object));
        }
        EXPECT_EQ(block->pushes, (std::vector<int32_t>{0, 2}));
        // A frame alone must not end the move; only the end of the animation does.
        Frame();
        EXPECT_EQ(Pending(), "");
        EndAnimation();
        EXPECT_EQ(Pending(), "b_readytopush");
        player->SetTopBehavior(nullptr);
        EXPECT_EQ(state->flags & MalrekState::ActionLock, 0u);
        EXPECT_TRUE(AttacksAllowed());
        EXPECT_EQ(state->pushing, 0);
    }
}

} // namespace
