/*
 * Drives the telekinesis power through its whole course against one recorded target, 200 units
 * along x. A power begins with its carry effect made but idle; signal 1 starts the flight, frames
 * use up the carry time, and arrival strikes the target, whose recorded impacts and interactions
 * the tests read. Tuning, gift, target and the registered effect type are shared through the
 * fixture, so a test that begins a power more than once has to reset what it changes.
 */
#include "game/player/behaviors/gifts/TelekinesisBehavior.h"

#include "game/player/tests/behaviors/gifts/GiftFixture.h"
#include "tests/support/TestEffects.h"
#include "vykRender/effect/EffectManager.h"
#include "vykRender/effect/ParticleEffect.h"
#include "vykRender/effect/ParticleManager.h"

#include <gtest/gtest.h>

#include <vector>

namespace telekinesistest {

using malrek::TelekinesisBehavior;

class TelekinesisTest : public GiftFixture {
protected:
    TelekinesisTest()
    {
        vyk::CreateParticleManager();
        vyk::ParticleManager::Instance()->SetDatabase(lines);
        carry = lines->MakeType();
        // The tuning below names the effect by this same text, so a mismatch would give the
        // unknown-effect case, where nothing flies and the power applies at once.
        effects->AddType(vyk::Symbol::FromText("carry"), carry.Get());
        MalrekTuning& tune = *state->Tune();
        tune.telekinesisCarryEffectAttack = vyk::String::FromText("carry");
        tune.telekinesisCarryEffectObject = vyk::String::FromText("carry");
        tune.telekinesisCarryTime = 0.3f;
        tune.telekinesisDamage = 25.0f;
        gift = SelectGift(kDarkGiftTelekinesis);
        victim = TargetAt({200.0f, 0.0f, 0.0f}, &creature);
        state->selectedCreature.Set(creature);
    }
    ~TelekinesisTest() override
    {
        // The behavior goes first because it holds an effect made from the carry type, which is
        // unregistered and released next, before the manager itself is destroyed.
        player->SetTopBehavior(nullptr);
        effects->RemoveType(carry.Get());
        carry = nullptr;
        vyk::DestroyParticleManager();
    }
    // The cast is not checked, so a TelekinesisBehavior must be on top of the player: call Begin
    // first.
    void Signal(int32_t value)
    {
        vyk::AniEventSignalMsg signal(value);
        dynamic_cast<TelekinesisBehavior*>(player->TopBehavior())->HandleAniEventSignal(signal);
    }

    vyktest::ScopedService<vyk::EffectManager> effects;
    vyk::LineDatabase* lines = new vyk::LineDatabase;
    vyk::RefCountPtr<vyk::ParticleType> carry;
    DarkGift* gift = nullptr;
    GiftTarget* victim = nullptr;
    Creature* creature = nullptr;
};

TEST_F(TelekinesisTest, TheSignalSendsTheCarryEffectWhichStrikesOnArrival)
{
    TelekinesisBehavior* power = Begin<TelekinesisBehavior>();
    ASSERT_TRUE(power->carryEffect);
    EXPECT_FALSE(power->carryEffect->IsPlaying()) << "made, not started";
    EXPECT_TRUE(gift->IsInUse());
    Frame(0.1f);
    EXPECT_FALSE(power->applied) << "nothing flies before the signal";
    Signal(1);
    EXPECT_TRUE(power->carryEffect->IsPlaying());
    // The whole carry time counts from the signal, not from the 0.1 frame before it: 200 units in
    // 0.3 s is about 667 a second.
    EXPECT_NEAR(power->carryVelocity.x, 200.0f / 0.3f, 1e-2f);
    Frame(0.2f);
    EXPECT_TRUE(victim->impacts.empty());
    // 0.2 s of flight left 0.1 s to go; this frame brings it to 0.35 s, past the 0.3 s carry time,
    // so the strike falls here.
    Frame(0.15f);
    EXPECT_TRUE(power->applied);
    EXPECT_EQ(victim->impacts, std::vector<float>{25.0f});
    EXPECT_EQ(victim->strengths, std::vector<int32_t>{1});
    EXPECT_EQ(victim->actions, std::vector<int32_t>{kDarkGiftTelekinesis});
    // The strike alone ends nothing; the ready behavior is asked for only once the animation ends.
    EXPECT_EQ(Pending(), "");
    EndAnimation();
    EXPECT_EQ(Pending(), "b_ready");
    player->SetTopBehavior(nullptr);
    EXPECT_FALSE(gift->IsInUse());
}

TEST_F(TelekinesisTest, EdgeCasesOfTheCarryAndTheCreature)
{
    struct Case {
        const char* what;
        const char* effect;
        float carryTime;
        bool selected;
        bool takesGift;
        int32_t throwKind;
        // A negative value sends no signal at all, for the rows in which the power must apply
        // without one.
        int32_t signal;
        size_t impacts;
        size_t interactions;
    };
    const Case cases[] = {
        {"no carry effect: applied at once, signal 0 interacts", "", 0.3f, true, false, 0, -1, 0, 1},
        {"an unknown carry effect likewise", "nothing", 0.3f, true, false, 0, -1, 0, 1},
        {"a carry time of 0 arrives at once", "carry", 0.0f, true, false, 0, 1, 1, 0},
        {"no selected creature: not attackable, nothing acted on", "carry", 0.0f, false, false, 0, 1, 0, 0},
        {"a creature that takes the gift itself", "carry", 0.0f, true, true, 0, 1, 0, 0},
        {"a creature to be thrown without its animations", "carry", 0.0f, true, false, 1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MalrekTuning& tune = *state->Tune();
        tune.telekinesisCarryEffectAttack = tune.telekinesisCarryEffectObject = vyk::String::FromText(c.effect);
        tune.telekinesisCarryTime = c.carryTime;
        victim->takesGift = c.takesGift;
        victim->throwKind = c.throwKind;
        // The rows share one target, so the lists counted below are emptied or an earlier row's
        // strike would be counted again.
        victim->impacts.clear();
        victim->interactors.clear();
        state->selectedCreature.Set(c.selected ? creature : nullptr);
        TelekinesisBehavior* power = Begin<TelekinesisBehavior>();
        EXPECT_EQ(power->targetIsAttackable, c.selected && vyk::IsAttackableCreature(creature));
        if (c.signal >= 0)
            Signal(c.signal);
        // A hundredth of a second is enough, since every row either has a carry time of 0 or no
        // effect to wait for.
        Frame(0.01f);
        EXPECT_TRUE(power->applied);
        EXPECT_EQ(victim->impacts.size(), c.impacts);
        EXPECT_EQ(victim->interactors.size(), c.interactions);
        // This count is not reset between rows, so it also shows that no earlier row made the
        // creature fall, the one to be thrown included.
        EXPECT_EQ(victim->falls, 0);
        player->SetTopBehavior(nullptr);
    }
}

TEST_F(TelekinesisTest, ASecondSignalRestartsTheCarryAtTheHandWithTheTimeLeft)
{
    TelekinesisBehavior* power = Begin<TelekinesisBehavior>();
    Signal(1);
    Frame(0.1f);
    Signal(1);
    EXPECT_NEAR(power->carryTimeLeft, 0.2f, 1e-5f);
    // The effect was a third of the way there, yet the full 200 units are flown again in the 0.2 s
    // left, giving 1000 a second.
    EXPECT_NEAR(power->carryVelocity.x, 200.0f / 0.2f, 1e-2f) << "from the hand, in the time left";
    Frame(0.25f);
    // One impact, not two: the second signal replaces the first flight instead of adding another.
    EXPECT_EQ(victim->impacts.size(), 1u);
}

TEST_F(TelekinesisTest, ACarryEffectThatStopsByItselfLeavesThePowerUnapplied)
{
    TelekinesisBehavior* power = Begin<TelekinesisBehavior>();
    Signal(1);
    power->carryEffect->Stop();
    // Longer than the 0.3 s carry time, so a flight still playing would have struck; time running
    // out is not enough without the effect.
    Frame(0.5f);
    EndAnimation();
    EXPECT_FALSE(power->applied);
    EXPECT_TRUE(victim->impacts.empty());
    EXPECT_EQ(Pending(), "") << "only the react rules end it now";
}

} // namespace telekinesistest
