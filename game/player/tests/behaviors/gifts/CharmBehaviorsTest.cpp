/*
 * Follows a charm from the cast through the attempt to its end, by reading which behaviour is
 * pending for the player and what the target was told. CharmSelectFinishBehavior plays the cast
 * and hands over to b_charm, or goes back to aiming when no creature is selected. CharmBehavior
 * then offers the gift, tracks how far the charmed creature strays, and releases it when the charm
 * ends. The tests share one creature that starts at x 100.
 */
#include "game/player/behaviors/gifts/CharmBehaviors.h"

#include "game/player/tests/behaviors/gifts/GiftFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace charmtest {

using malrek::CharmBehavior;
using malrek::CharmSelectFinishBehavior;

class CharmTest : public GiftFixture {
protected:
    CharmTest()
    {
        MalrekTuning& tune = *state->Tune();
        // With a range of 400 and a near fraction of 0.5, the near band ends at 200 and the far
        // one at 400; the distances in the tests are built on this.
        tune.charmRange = 400.0f;
        tune.charmNearFraction = 0.5f;
        charm = SelectGift(kDarkGiftCharm);
        victim = TargetAt({100.0f, 0.0f, 0.0f}, &creature);
        state->selectedCreature.Set(creature);
    }

    DarkGift* charm = nullptr;
    GiftTarget* victim = nullptr;
    Creature* creature = nullptr;
};

TEST_F(CharmTest, TheAttemptEitherCharmsOrGoesBackToAimingOrToReady)
{
    struct Case {
        const char* what;
        bool takesGift;
        int32_t state;
        bool accepts;
        int32_t type;
        std::string next;
        std::vector<int32_t> reactions;
        bool charmed;
    };
    // State 20, a refusal and type 0 each send the player back to aiming; only the last row keeps
    // the charm running, seen as an empty next behaviour. Reaction 2 is recorded for a refusal and
    // for a creature that cannot be charmed too, but not for one that is busy or takes the gift
    // itself.
    const Case cases[] = {
        {"the creature charms itself", true, 16, true, 2, "b_ready", {}, false},
        {"a crawling creature is too busy", false, 20, true, 2, "b_selectcreature", {}, false},
        {"a refusal", false, 16, false, 2, "b_selectcreature", {2}, false},
        {"accepted but not charmable", false, 16, true, 0, "b_selectcreature", {2}, false},
        {"accepted and charmable", false, 16, true, 2, "", {2}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        victim->takesGift = c.takesGift;
        victim->state = c.state;
        victim->accepts = c.accepts;
        victim->type = c.type;
        victim->reactions.clear();
        state->selectedCreature.Set(creature);
        // The cases share one gift, so it is put back before the next attempt.
        charm->Finish();
        Begin<CharmBehavior>();
        EXPECT_EQ(victim->actions.back(), kDarkGiftCharm);
        EXPECT_EQ(victim->reactions, c.reactions);
        EXPECT_EQ(charm->IsInUse(), c.charmed);
        Frame();
        EXPECT_EQ(Pending(), c.next);
        player->SetTopBehavior(nullptr);
        EXPECT_FALSE(charm->IsInUse()) << "the charm's end finishes the gift, a refused one too";
    }
}

TEST_F(CharmTest, CastingAtNothingAimsAgain)
{
    state->selectedCreature.Set(nullptr);
    Begin<CharmSelectFinishBehavior>();
    // No frame has been stepped: a missing creature is dealt with as the behaviour begins.
    EXPECT_EQ(Pending(), "b_selectcreature");
}

TEST_F(CharmTest, TheCastPlaysThenCharms)
{
    Begin<CharmSelectFinishBehavior>();
    EXPECT_EQ(animation->States().back().first, CharmSelectFinishBehavior::kCastAnim);
    Frame();
    EXPECT_EQ(Pending(), "");
    EndAnimation();
    EXPECT_EQ(Pending(), "b_charm");
}

TEST_F(CharmTest, TheBandAndHazeFollowTheDistanceFromWhereTheCreatureStood)
{
    Begin<CharmBehavior>();
    ASSERT_TRUE(charm->IsInUse());
    // The player's own place does not count: only the creature's way from its origin.
    player->SetPosition({-1000.0f, 0.0f, 0.0f});
    struct Step {
        float x;
        int32_t band;
        float haze;
    };
    // The creature began at x 100, so x 150 is 50 away and in the near band, while x 400 is 300
    // away, halfway between 200 and 400, hence a haze of 0.5. The last step goes back to the start
    // and shows that both values fall again.
    for (const Step& step : {Step{150.0f, 1, 0.0f}, Step{400.0f, 2, 0.5f}, Step{100.0f, 1, 0.0f}}) {
        creature->SetPosition({step.x, 0.0f, 0.0f});
        Frame();
        EXPECT_EQ(state->charmBand, step.band) << step.x;
        EXPECT_FLOAT_EQ(state->charmHaze, step.haze) << step.x;
    }
    // A cinematic sets the band to 0 but does not end the charm, as no next behaviour is pending.
    CinematicStartingMsg starting;
    player->HandleMsg(starting);
    Frame();
    EXPECT_EQ(state->charmBand, 0) << "in a cinematic";
    EXPECT_EQ(Pending(), "");
}

TEST_F(CharmTest, EachEndReleasesTheCreatureIntoRecovery)
{
    struct Case {
        const char* what;
        std::function<void()> end;
        std::string next;
    };
    // For the first row, x 600 is 500 from the start and so beyond the range of 400. In the last
    // row the hit reaction is pending in place of the recovery, yet the creature still gets
    // reaction 3, its release.
    const Case cases[] = {
        {"out of range", [this] {
             creature->SetPosition({600.0f, 0.0f, 0.0f});
             Frame();
         }, "b_postcharm"},
        {"the creature dies",
         [this] {
             InterestingEventMsg dying;
             dying.source = creature;
             dying.kind = CharmBehavior::kDyingEvent;
             player->HandleMsg(dying);
         },
         "b_postcharm"},
        {"another gift chosen",
         [this] {
             HudSelectionChangedMsg changed;
             player->HandleMsg(changed);
         },
         "b_postcharm"},
        {"the player is hit: the charm ends before the hit reaction",
         [this] {
             GetHitMsg hit;
             hit.damage = 1.0f;
             hit.attacker = creature;
             player->HandleMsg(hit);
         },
         "b_hitreact"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each end clears the selection, and the range is measured from where the creature stands
        // when the charm begins, so both are set again before Begin.
        state->selectedCreature.Set(creature);
        creature->SetPosition({100.0f, 0.0f, 0.0f});
        victim->reactions.clear();
        Begin<CharmBehavior>();
        c.end();
        EXPECT_EQ(victim->reactions, (std::vector<int32_t>{2, 3}));
        EXPECT_EQ(state->selectedCreature.Get(), nullptr);
        EXPECT_EQ(Pending(), c.next);
        player->SetTopBehavior(nullptr);
    }
}

TEST_F(CharmTest, AnImmediateEndIsPassedToTheRecovery)
{
    auto* behavior = Begin<CharmBehavior>();
    EndCharmMsg end;
    end.endImmediate = true;
    player->HandleMsg(end);
    EXPECT_TRUE(behavior->endImmediate);
    EXPECT_EQ(Pending(), "b_postcharm");
    // The cast relies on b_postcharm being the pending behaviour, as checked just above, because
    // the record's type goes with the replacement.
    const auto* record = static_cast<const malrek::PostCharmInitData*>(behavior->ReplacementInitData());
    EXPECT_TRUE(record->endImmediate);
}

} // namespace charmtest
