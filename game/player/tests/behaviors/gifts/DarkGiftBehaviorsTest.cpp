/*
 * Checks how a selected gift is turned into its power and how the rupture runs from cast to end.
 * DarkGiftBehavior hands over to the behaviour that belongs to the selected kind, or readies the
 * player when there is none. RuptureBehavior spends its charge and locks actions at the start,
 * waits for an animation signal, then flashes the targets and damages the engaged one. The tests
 * therefore go through Begin, Signal and Frame in this order, and end the behaviour by clearing
 * the player's top behaviour.
 */
#include "game/player/behaviors/gifts/DarkGiftBehaviors.h"

#include "game/player/root/MalrekTopLevelBehavior.h"
#include "game/player/tests/behaviors/gifts/GiftFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include <string>
#include <vector>

namespace darkgifttest {

using malrek::DarkGiftBehavior;
using malrek::RuptureBehavior;

class GiftDispatchTest : public GiftFixture {};

TEST_F(GiftDispatchTest, TheSelectedGiftHandsOverToItsPower)
{
    // The index is the gift's kind, so the entries have to stay in the order of the kinds. Two
    // kinds share b_selectcreature.
    const std::string next[kDarkGiftCount] = {"b_stealth",       "b_rupture",    "b_superjump",     "b_speedattack",
                                              "b_selectcreature", "b_chargemove", "b_selectcreature"};
    for (int32_t kind = 0; kind < kDarkGiftCount; ++kind) {
        SCOPED_TRACE(kind);
        SelectGift(kind);
        Begin<DarkGiftBehavior>();
        Frame();
        EXPECT_EQ(Pending(), next[kind]);
        player->SetTopBehavior(nullptr);
    }
}

TEST_F(GiftDispatchTest, WithoutASelectedGiftThePlayerIsReadied)
{
    state->Select(-1);
    Begin<DarkGiftBehavior>();
    Frame();
    EXPECT_EQ(Pending(), "b_ready");
}

class RuptureTest : public GiftFixture {
protected:
    RuptureTest()
    {
        MalrekTuning& tune = *state->Tune();
        tune.ruptureDamage = 40.0f;
        tune.ruptureFlashColour = {1.0f, 0.0f, 0.0f, 0.5f};
        // Entry 0 is left alone, as the flash is expected to start at time 0.
        tune.ruptureFlashTimes[1] = 0.1f;
        tune.ruptureFlashTimes[2] = 0.3f;
        tune.ruptureFlashTimes[3] = 0.6f;
        rupture = dynamic_cast<PointBasedDarkGift*>(SelectGift(kDarkGiftRupture));
        rupture->SetCost(10.0f);
        // 25 points at a cost of 10 leave 15 after one cast and still pay for a second, which the
        // emitter test needs.
        state->AddChargePoints(25.0f);
        victim = TargetAt({30.0f, 0.0f, 0.0f}, &creature);
        bystander = TargetAt({-200.0f, 0.0f, 0.0f});
        state->engageTarget.Set(creature);
    }
    // Sends the event that the cast waits for. The tests step a frame afterwards before they look
    // at the effects.
    void Signal()
    {
        vyk::AniEventSignalMsg signal(0);
        player->HandleMsg(signal);
    }

    PointBasedDarkGift* rupture = nullptr;
    GiftTarget* victim = nullptr;
    GiftTarget* bystander = nullptr;
    Creature* creature = nullptr;
};

TEST_F(RuptureTest, TheSignalFlashesEveryScreenAndDamagesTheTarget)
{
    Begin<RuptureBehavior>();
    EXPECT_EQ(state->GetChargePoints(), 15.0f) << "the charge is spent at the start";
    EXPECT_TRUE(state->flags & malrek::MalrekState::ActionLock);
    EXPECT_FALSE(AttacksAllowed());
    EXPECT_EQ(animation->States().back().first, RuptureBehavior::kCastAnim);
    EXPECT_EQ(victim->triggers, (std::vector<int32_t>{kDarkGiftRupture}));
    Frame();
    EXPECT_TRUE(victim->impacts.empty()) << "nothing before the signal";
    Signal();
    Frame();
    const vyk::Vec4 clear{0.0f, 0.0f, 0.0f, 0.0f};
    const vyk::Vec4 red{1.0f, 0.0f, 0.0f, 0.5f};
    // Both targets get the same flash, the bystander 200 units away too. Times and colours pair up
    // by index: clear at 0, full colour from 0.1 to 0.3, clear again at 0.6.
    for (GiftTarget* seen : {victim, bystander}) {
        ASSERT_EQ(seen->flashes.size(), 1u);
        EXPECT_EQ(seen->flashes[0].times, (std::vector<float>{0.0f, 0.1f, 0.3f, 0.6f}));
        EXPECT_EQ(seen->flashes[0].colours, (std::vector<vyk::Vec4>{clear, red, red, clear}));
    }
    EXPECT_EQ(victim->actions, (std::vector<int32_t>{kDarkGiftRupture}));
    EXPECT_EQ(victim->reactions, (std::vector<int32_t>{RuptureBehavior::kRupturedReaction}));
    EXPECT_EQ(victim->impacts, (std::vector<float>{40.0f}));
    Frame();
    EXPECT_EQ(victim->impacts.size(), 1u) << "the rupture strikes once";
    EXPECT_EQ(Pending(), "");
    EndAnimation();
    EXPECT_EQ(Pending(), "b_ready");
    // The action lock, the ban on attacks and the gift are checked after the behaviour is cleared,
    // since its end is what has to release them.
    player->SetTopBehavior(nullptr);
    EXPECT_FALSE(state->flags & malrek::MalrekState::ActionLock);
    EXPECT_TRUE(AttacksAllowed());
    EXPECT_FALSE(rupture->IsInUse());
}

TEST_F(RuptureTest, ATargetThatTakesTheGiftIsNeitherFlashedNorDamaged)
{
    // The target deals with the gift itself here, so the later signal must bring it no flash,
    // impact or action.
    victim->takesGift = true;
    Begin<RuptureBehavior>();
    Signal();
    Frame();
    EXPECT_TRUE(victim->flashes.empty());
    EXPECT_TRUE(victim->impacts.empty());
    EXPECT_TRUE(victim->actions.empty());
}

TEST_F(RuptureTest, WithoutASignalNothingIsDamaged)
{
    Begin<RuptureBehavior>();
    // The end of the clip alone does not finish the cast, however often it comes; in the test
    // above, the same call after a signal leads to b_ready.
    for (int32_t i = 0; i < 3; ++i)
        EndAnimation();
    EXPECT_EQ(Pending(), "") << "the cast waits for its signal";
    EXPECT_TRUE(victim->impacts.empty());
    EXPECT_TRUE(bystander->flashes.empty());
}

TEST_F(RuptureTest, OnlyOneEmitterIsHeldAtATime)
{
    state->Tune()->ruptureEmitterClass = vyk::String::FromText("gifttarget");
    std::unique_ptr<vyk::Behavior> root(malrek::CreateMalrekTopLevelBehavior());
    auto& top = static_cast<malrek::MalrekTopLevelBehavior&>(*root);
    state->topLevel = &top;
    // The top-level behaviour holds the emitter, not the rupture, so it outlasts the end of the
    // first cast and the second cast can find it.
    for (int32_t cast = 0; cast < 2; ++cast) {
        Begin<RuptureBehavior>();
        Signal();
        Frame();
        player->SetTopBehavior(nullptr);
    }
    Creature* emitter = top.ruptureEmitter.Get();
    ASSERT_NE(emitter, nullptr);
    EXPECT_EQ(emitter->Position(), creature->Position());
    EXPECT_STREQ(emitter->Name().CText(), RuptureBehavior::kEmitterName);
    int32_t emitters = 0;
    // Emitters are told from other live creatures by name; each match adds 1.
    for (Creature* live : tick->LiveCreatures().Entries())
        emitters += std::strcmp(live->Name().CText(), RuptureBehavior::kEmitterName) == 0;
    EXPECT_EQ(emitters, 1) << "the second rupture spawns none while the first is held";
    EXPECT_EQ(victim->impacts.size(), 2u);
    // The state would otherwise keep a pointer to the local root, which is destroyed when this
    // test returns.
    state->topLevel = nullptr;
}

} // namespace darkgifttest
