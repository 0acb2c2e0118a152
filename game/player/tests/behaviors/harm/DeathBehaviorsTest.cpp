#include "game/player/tests/behaviors/harm/HarmFixture.h"
#include "tests/support/LogCapture.h"
#include "vykScene/creature/RegionDBase.h"
#include "vykRender/effect/ParticleEffectImpl.h"
#include "vykSys/math/Random.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using malrek::DeathBehavior;
using malrek::MalrekState;
using malrek::ResurrectBehavior;

class DeathBehaviorsTest : public HarmFixture {
protected:
    DeathBehavior* Death() { return dynamic_cast<DeathBehavior*>(Current()); }
    ResurrectBehavior* Rebirth() { return dynamic_cast<ResurrectBehavior*>(Current()); }
    // The player's answers to the creature state and type questions.
    int32_t StateAnswer()
    {
        CreatureStateMsg msg;
        Current()->HandleMsg(msg);
        return msg.state;
    }
    int32_t TypeAnswer()
    {
        CreatureTypeMsg msg;
        Current()->HandleMsg(msg);
        return msg.type;
    }
    // Enters b_resurrect and delivers the restore as the root does after placing the player.
    void Reborn()
    {
        Become("b_resurrect");
        RestoreGameMsg restored;
        Current()->HandleMsg(restored);
    }
};

// A fall's death plays no animation: the health drains from the first frame and, with no dust to wait
// for, the cut to black starts at once; limbo follows once the cut and its margin have passed.
TEST_F(DeathBehaviorsTest, AFallsDeathDrainsAtOnceCutsToBlackAndGoesToLimbo)
{
    const float full = Health();
    Die(182, false);
    ASSERT_EQ(Running(), "b_death");
    EXPECT_TRUE(animation->requests.empty()) << "no death animation for kind 182";
    EXPECT_TRUE(State().flags & MalrekState::ActionLock);
    EXPECT_EQ(StateAnswer(), DeathBehavior::kDyingState);
    EXPECT_EQ(TypeAnswer(), 0);
    GameFrame();
    ASSERT_EQ(FallListener::cuts.size(), 1u);
    EXPECT_EQ(FallListener::cuts[0].durations, std::vector<float>{1.0f});
    EXPECT_EQ(FallListener::cuts[0].colours[0], (vyk::Vec4{0.0f, 0.0f, 0.0f, 1.0f}));
    Run(0.5f);
    EXPECT_LT(Health(), full);
    EXPECT_GT(Health(), 0.0f);
    Run(0.5f);
    EXPECT_EQ(Running(), "b_death") << "the cut's 1 s and its margin";
    LogCapture log;
    Run(0.15f);
    EXPECT_TRUE(log.Has({"Malrek : trying to restore non-existent game"})) << "limbo";
    EXPECT_EQ(Running(), "b_ready") << "a rebirth without dust is over at once";
    EXPECT_EQ(FallListener::cuts.size(), 1u) << "one cut";
    EXPECT_EQ(FallListener::events[0], DeathBehavior::kDeathEvent);
}

// With a death animation the drain waits for its end; the health is 0 at the dust time, the answers turn
// to dead, and the model fades over max(0.5, fade end - dust time) before the accessory goes.
TEST_F(DeathBehaviorsTest, TheDrainFollowsTheAnimationAndTheFadeTakesHalfASecondAtLeast)
{
    animation->clips[122] = {{}, 0.5f};
    Die(122, true);
    EXPECT_EQ(animation->state, 122);
    const float full = Health();
    Run(0.45f);
    EXPECT_EQ(Health(), full) << "no drain while the animation plays";
    Run(1.95f);
    EXPECT_GT(Health(), 0.0f);
    EXPECT_EQ(StateAnswer(), DeathBehavior::kDyingState);
    Run(0.2f);
    EXPECT_EQ(Health(), 0.0f);
    EXPECT_EQ(StateAnswer(), DeathBehavior::kDeadState);
    EXPECT_EQ(TypeAnswer(), DeathBehavior::kDeadType);
    EXPECT_TRUE(player->IsFading());
    Run(0.4f);
    EXPECT_TRUE(player->IsFading()) << "0.5 s, not the 0.2 s the times give";
    EXPECT_EQ(Death()->bodyGone, 0);
    Run(0.2f);
    EXPECT_FALSE(player->IsFading());
    EXPECT_EQ(Death()->bodyGone, 1);
    EXPECT_EQ(animation->state, 0);
}

// A dust effect over the skinned points delays the cut until it stops; the directions point away from the
// centroid, a point on it getting none. Without points the dust is dropped and the cut comes at once.
TEST_F(DeathBehaviorsTest, TheDustDelaysTheCutUntilItStopsAndWithoutPointsIsDropped)
{
    State().Tune()->deathDustEffect = vyk::String::FromText("dust");
    animation->skinnedPoints = {{0.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};
    Die(182, true);
    Run(2.1f);
    ASSERT_NE(Death()->duster, nullptr);
    vyk::ParticleEffect* effect = Death()->duster->Effect();
    ASSERT_TRUE(effect && effect->IsPlaying());
    const vyk::ParticleEffectImpl& data = *effect->impl;
    EXPECT_EQ(data.pointsFilled, 1);
    ASSERT_EQ(data.directions.Count(), 3);
    EXPECT_EQ(data.directions[0], (vyk::Vec3{-1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(data.directions[1], (vyk::Vec3{1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(data.directions[2], vyk::Vec3()) << "the centroid's point";
    EXPECT_TRUE(FallListener::cuts.empty());
    effect->Stop();
    GameFrame();
    EXPECT_EQ(FallListener::cuts.size(), 1u);
    EXPECT_EQ(Death()->duster, nullptr);

    FallListener::cuts.clear();
    animation->skinnedPoints.clear();
    Die(182, true);
    Run(2.1f);
    EXPECT_EQ(Death()->duster, nullptr);
    EXPECT_EQ(FallListener::cuts.size(), 1u) << "no points: no dust to wait for";
}

// The dying player ignores hits and reactions.
TEST_F(DeathBehaviorsTest, HitsAndReactionsPassTheDyingPlayerBy)
{
    Die(182, false);
    GetHitMsg hit;
    hit.damage = 50.0f;
    const float before = Health();
    EXPECT_TRUE(Current()->HandleMsg(hit));
    EXPECT_EQ(hit.result, 0);
    EXPECT_EQ(Health(), before);
    ReactionMsg reaction;
    reaction.accepted = true;
    EXPECT_TRUE(Current()->HandleMsg(reaction));
    EXPECT_FALSE(reaction.accepted);
}

// A weapon still in a region when the player leaves for limbo is reported by name, and deleted.
TEST_F(DeathBehaviorsTest, AWeaponLeftInARegionIsReported)
{
    RegionDBase region;
    region.SetName(vyk::String::FromText("nave"));
    Creature* weapon = SpawnAt("listener", {10.0f, 0.0f, 0.0f}, "sword");
    weapon->SetCurrentRegion(&region);
    Die(182, false);
    Death()->droppedWeapon.Set(weapon);
    LogCapture log;
    Run(1.2f);
    EXPECT_TRUE(log.Has({"Malrek's weapon 'sword' should not be in a region", "It is in 'nave'"}));
    weapon->SetCurrentRegion(nullptr);
}

// A weapon deleted before the player leaves for limbo is skipped: nothing is reported or deleted twice.
TEST_F(DeathBehaviorsTest, ADeletedWeaponIsSkipped)
{
    Creature* weapon = SpawnAt("listener", {10.0f, 0.0f, 0.0f}, "sword");
    Die(182, false);
    Death()->droppedWeapon.Set(weapon);
    tick->ScheduleCreatureForDeletion(weapon);
    tick->DeleteScheduledCreatures();
    LogCapture log;
    Run(1.2f);
    EXPECT_FALSE(log.Has({"should not be in a region"}));
    EXPECT_NE(Running(), "b_death");
}

// Limbo without a saved game says so and starts the rebirth in place, its frames spent.
TEST_F(DeathBehaviorsTest, LimboWithoutAGameStartsTheRebirth)
{
    LogCapture log;
    PlayerInitData* record = NewPlayerInitData(&State());
    root->ChangeSubBehavior(CreateLimboBehavior, record);
    FreePlayerInitData(record);
    EXPECT_TRUE(log.Has({"Malrek : trying to restore non-existent game"}));
    EXPECT_EQ(Pending(), "b_resurrect");
}

// The rebirth: black at once and clearing, everything shown but transparent, then visible and tinted from
// the tint start, the tint fading to none by the end.
TEST_F(DeathBehaviorsTest, TheRebirthShowsThePlayerAndFadesItsTint)
{
    Reborn();
    ASSERT_EQ(FallListener::cuts.size(), 1u);
    EXPECT_EQ(FallListener::cuts[0].durations, (std::vector<float>{0.0f, 0.75f}));
    EXPECT_EQ(FallListener::cuts[0].colours[1], (vyk::Vec4{0.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(State().flags & MalrekState::ActionLock);
    EXPECT_EQ(TypeAnswer(), ResurrectBehavior::kRebornType);
    // A dust that plays keeps the rebirth going to its end.
    State().Tune()->rebirthEffect = vyk::String::FromText("dust");
    animation->skinnedPoints = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 4.0f}};
    Run(0.75f);
    EXPECT_EQ(Rebirth()->visibleRestored, 1);
    EXPECT_NEAR(player->FadeAmount(), 0.75f, 0.02f);
    EXPECT_EQ(player->FadeColor(), (vyk::Vec4{0.5f, 0.25f, 1.0f, 1.0f}));
    Run(0.8f);
    EXPECT_EQ(player->FadeAmount(), 0.0f);
    EXPECT_FALSE(State().flags & MalrekState::ActionLock);
    EXPECT_EQ(Running(), "b_ready");
}

// The rebirth's dust starts outside the body and travels inward at speeds within the tuned range.
TEST_F(DeathBehaviorsTest, TheRebirthDustGathersInward)
{
    vyk::GlobalRandom.Seed(7);
    State().Tune()->rebirthEffect = vyk::String::FromText("dust");
    animation->skinnedPoints = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 4.0f}};
    Reborn();
    GameFrame();
    ASSERT_NE(Rebirth()->duster, nullptr);
    const vyk::ParticleEffectImpl& data = *Rebirth()->duster->Effect()->impl;
    ASSERT_EQ(data.points.Count(), 2);
    const float speed = data.directions[1].Length();
    EXPECT_GE(speed, 20.0f);
    EXPECT_LE(speed, 40.0f);
    EXPECT_LT(data.directions[1].z, 0.0f) << "the top point's dust moves down, inward";
    EXPECT_FLOAT_EQ(data.points[1].z, 4.0f + 10.0f * speed);
}

// Leaving a rebirth early restores full visibility and clears the tint; a cinematic replaces b_ready.
TEST_F(DeathBehaviorsTest, AnEarlyEndOrACinematicLeavesThePlayerVisibleAndUntinted)
{
    Reborn();
    State().Tune()->rebirthEffect = vyk::String::FromText("dust");
    animation->skinnedPoints = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 4.0f}};
    Run(0.6f);
    CinematicStartingMsg cinematic;
    EXPECT_TRUE(Current()->HandleMsg(cinematic));
    EXPECT_EQ(Pending(), "b_incinematic");
    EXPECT_EQ(Rebirth()->readyAfter, 0);
    Become("b_ready");
    EXPECT_EQ(player->FadeAmount(), 0.0f);
    EXPECT_FALSE(State().flags & MalrekState::ActionLock);
}

// A rebirth of no duration ends at once, without a tint and without dividing by it.
TEST_F(DeathBehaviorsTest, ARebirthOfNoDurationEndsAtOnce)
{
    State().Tune()->rebirthDuration = 0.0f;
    Reborn();
    GameFrame();
    EXPECT_EQ(Running(), "b_ready");
    EXPECT_EQ(player->FadeAmount(), 0.0f);
    EXPECT_FALSE(std::isnan(player->FadeAmount()));
}

// Drowning drains toward 1.0, never below, cuts to black at the drown time, and takes the rest at the end.
// A drown time of 0 drains at once to the floor instead of dividing by 0.
TEST_F(DeathBehaviorsTest, DrowningKeepsAFloorOfOneUntilTheEnd)
{
    Become("b_waterdeath");
    EXPECT_EQ(animation->state, malrek::WaterDeathBehavior::kDrownAnim);
    Run(1.9f);
    EXPECT_GT(Health(), 1.0f);
    Run(0.2f);
    EXPECT_EQ(Health(), 1.0f);
    EXPECT_EQ(FallListener::cuts.size(), 1u);
    EXPECT_EQ(animation->state, malrek::WaterDeathBehavior::kDrownedAnim);
    LogCapture log;
    Run(0.5f);
    EXPECT_EQ(Health(), 0.0f);
    EXPECT_TRUE(log.Has({"Malrek : trying to restore non-existent game"}));

    root->Health()->SetLevel(0);
    root->Health()->Heal(1000.0f);
    State().Tune()->drownTime = 0.0f;
    Become("b_waterdeath");
    GameFrame();
    EXPECT_EQ(Health(), 1.0f) << "the whole drain at once, down to the floor";
    Run(0.5f);
    EXPECT_EQ(Health(), 0.0f);
}

} // namespace
