/*
 * Strikes the guard and follows CombatGetHitBehavior from the choice of a reaction to recovery or
 * death, including FallDownBehavior and CrawlAwayBehavior, which run nested below it. A blow is
 * first written to state.lastAttack and then delivered as a GetHitMsg; the reaction plays out over
 * the frames that follow. A fatal blow does not take the last health at once: a remainder stays
 * until the reaction is over, so health is checked both before and after those frames.
 */
#include "game/ai/melee/HitReactionBehaviors.h"

#include "game/ai/tests/melee/MeleeFixture.h"
#include "vykSys/math/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace aitest {

namespace {

using T = MeleeCombatTune;

// The guard's animation has to know these names, or the reactions count as missing; the last test
// empties the list to get just that.
const std::vector<std::string> kReactionStates = {
    "gethit_small_high_front", "gethit_small_mid_front", "gethit_small_high_back", "gethit_small_mid_back",
    "gethit_large_high_front", "gethit_large_mid_front", "gethit_large_high_back", "gethit_large_mid_back",
    "gethit_chained",          "knockdown_small_front",  "knockdown_small_back",   "knockdown_large_front",
    "knockdown_large_back",    "knockdown_corkscrew",    "lay_on_back",            "lay_on_front",
    "get_up_off_back",         "get_up_off_front",       "crawl",                  "crawl_hit_react"};

class HitReactionTest : public MeleeFixture {
protected:
    HitReactionTest()
    {
        auto& more = Animation(guard).moreStates;
        more.insert(more.end(), kReactionStates.begin(), kReactionStates.end());
        // A spread of 0 takes the random part out of the lying time, so it can be compared
        // exactly.
        reactions[kLieTimeWord] = 2.0f;
        reactions[kLieSpreadWord] = 0.0f;
        // The blocks point at the fixture's own members, so a test changes the tune by writing to
        // reactions or chained before it starts the behaviour.
        state.tuneBlocks[1] = reactions;
        state.tuneBlocks[3] = &chained;
        state.maxHealth = 1.0f;
        state.health = 1.0f;
        image.Float(T::kCrawlHealthPercent, 50.0f).Float(T::kCrawlHealth, 0.3f).Float(T::kCrawlTime, 3.0f);
        // Starts each test from the same generator state, so random draws do not depend on which
        // tests ran before.
        vyk::GlobalRandom = vyk::Random();
    }
    // The target's blow of the strength landing at the location, announced and then delivered.
    int32_t Blow(float damage, int32_t strength, int32_t location = 1, bool* handled = nullptr)
    {
        // Each blow gets a new id, so that it is not taken for a repeat of the last one. Strength
        // and location travel in lastAttack, which must be filled before the hit is sent.
        state.lastAttack.attackId = ++lastId;
        state.lastAttack.strength = strength;
        state.lastAttack.param = location;
        state.lastAttack.attacker = target;
        GetHitMsg hit;
        hit.damage = damage;
        hit.attacker = target;
        const bool taken = guard->HandleMsg(hit);
        if (handled)
            *handled = taken;
        // In these tests 2 is a hit taken standing, 3 a knockdown and 4 a blow that takes the last
        // health.
        return hit.result;
    }
    CombatGetHitBehavior* GetHit() { return StartOnGuard<CombatGetHitBehavior>(); }
    // Frames of 0.5 s until the top behaviour finishes, at most n.
    void Frames(int32_t n)
    {
        // Running out of frames is not a failure here, so callers check IsFinished themselves. A
        // finished behaviour stays on the guard and can still be inspected.
        for (int32_t i = 0; i < n && !guard->TopBehavior()->IsFinished(); ++i)
            Frame(guard, 0.5f);
    }
    // Null when the reaction has no fall below it, which tests use to tell a standing hit from a
    // knockdown. The guard must have a top behaviour.
    FallDownBehavior* Fall() { return dynamic_cast<FallDownBehavior*>(guard->TopBehavior()->SubBehavior()); }

    static constexpr int32_t kLieTimeWord = 42;
    static constexpr int32_t kLieSpreadWord = 43;
    float reactions[64] = {};
    int32_t chained = 0;
    int32_t lastId = 0;
};

// Strengths 0 and 1 are small, 2 is large, and from 3 on the creature falls. Locations 4 to 6 are
// mid, the others high. A knockdown is named for the side it lands on, so a blow from the front
// gives "back". The corkscrew exists just for the front, and chained overrides the rest.
TEST(HitReactionKeys, ChooseReactionByStrengthLocationAndSide)
{
    struct Case {
        int32_t strength;
        int32_t location;
        bool front;
        bool chained;
        const char* key;
    };
    const Case cases[] = {
        {0, 1, true, false, "gethit_small_high_front"},   {1, 3, false, false, "gethit_small_high_back"},
        {1, 4, true, false, "gethit_small_mid_front"},    {0, 6, false, false, "gethit_small_mid_back"},
        {1, 7, true, false, "gethit_small_high_front"},   {2, 5, true, false, "gethit_large_mid_front"},
        {2, 2, false, false, "gethit_large_high_back"},   {3, 4, true, false, "knockdown_small_back"},
        {3, 1, false, false, "knockdown_small_front"},    {4, 5, true, false, "knockdown_large_back"},
        {4, 7, false, false, "knockdown_large_front"},    {5, 1, true, false, "knockdown_corkscrew"},
        {5, 4, false, false, "knockdown_large_front"},    {6, 1, true, false, "back"},
        {6, 1, false, false, "front"},                    {5, 1, true, true, "gethit_chained"},
        {0, 4, false, true, "gethit_chained"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(CombatGetHitBehavior::ChooseReaction(c.strength, c.location, c.front, c.chained).CText(), c.key)
            << "strength " << c.strength << " location " << c.location << (c.front ? " front" : " behind");
}

TEST_F(HitReactionTest, PlainAndFatalPlainHits)
{
    CombatGetHitBehavior* hit = GetHit();
    EXPECT_FALSE(fight.canDefend);
    EXPECT_EQ(Blow(0.25f, 1, 4), 2);
    EXPECT_EQ(GuardAnim(), "gethit_small_mid_front");
    EXPECT_FLOAT_EQ(state.health, 0.75f);
    EXPECT_TRUE(fight.wasHit);
    // Starts as true so that the false expected below must come from the call.
    bool handled = true;
    Blow(0.25f, 1, 4, &handled);
    EXPECT_FALSE(handled) << "a second hit while reacting is passed on";
    EXPECT_FLOAT_EQ(state.health, 0.75f);
    Frames(4);
    EXPECT_TRUE(hit->IsFinished());

    // Struck from behind for more than it has: 0.01 health until the reaction ends, then none.
    guard->SetRotation({0.0f, 0.0f, 0.0f});
    hit = GetHit();
    EXPECT_EQ(Blow(2.0f, 2, 1), 4);
    EXPECT_EQ(GuardAnim(), "gethit_large_high_back");
    EXPECT_FLOAT_EQ(state.health, 0.01f);
    EXPECT_EQ(state.deathKind, "death_fall_to_knees");
    Frame(guard, 0.5f);
    EXPECT_FLOAT_EQ(state.health, 0.01f);
    Frames(4);
    EXPECT_TRUE(hit->IsFinished());
    EXPECT_EQ(state.health, 0.0f);
}

TEST_F(HitReactionTest, KnockdownsChainedAndFatal)
{
    chained = 1;
    GetHit();
    EXPECT_EQ(Blow(0.2f, 4), 2) << "a chained creature never falls";
    EXPECT_EQ(GuardAnim(), "gethit_chained");
    EXPECT_EQ(Fall(), nullptr);

    chained = 0;
    state.health = 1.0f;
    GetHit();
    EXPECT_EQ(Blow(0.2f, 3), 3);
    EXPECT_EQ(GuardAnim(), "knockdown_small_back");
    ASSERT_NE(Fall(), nullptr);
    EXPECT_FALSE(fight.mob->HasAttacker(guard)) << "down, it no longer counts as an attacker";

    state.health = 0.1f;
    // Replacing the old reaction ends its fall, and that end has to enter the guard as an attacker
    // again.
    CombatGetHitBehavior* hit = GetHit();
    EXPECT_TRUE(fight.mob->HasAttacker(guard)) << "the finished fall gave the attacker back";
    EXPECT_EQ(Blow(0.2f, 5), 4);
    EXPECT_EQ(GuardAnim(), "knockdown_corkscrew");
    ASSERT_NE(Fall(), nullptr);
    EXPECT_TRUE(Fall()->dying);
    EXPECT_FLOAT_EQ(state.health, 0.01f);
    Frames(4);
    EXPECT_TRUE(hit->IsFinished());
    EXPECT_EQ(state.health, 0.0f);
    EXPECT_EQ(state.deathKind, "death_writhing_on_back");
}

// lastAttack is not filled here: a missile brings its own damage and source and is treated as a
// small knockdown. Damage of 0.2 reports 1 at full health and 2 when just 0.1 is left.
TEST_F(HitReactionTest, MissilesReportHitOrKilled)
{
    Creature* archer = MakeCreature("archer", {-50.0f, 0.0f, 0.0f});
    struct Case {
        float health;
        int32_t report;
    };
    for (const Case c : {Case{1.0f, 1}, Case{0.1f, 2}}) {
        state.health = c.health;
        GetHit();
        MissileImpactMsg missile;
        missile.source = archer;
        missile.damage = 0.2f;
        missile.target = guard;
        EXPECT_TRUE(guard->HandleMsg(missile));
        EXPECT_EQ(missile.result, c.report);
        EXPECT_EQ(GuardAnim(), "knockdown_small_back") << "a missile is a small knockdown";
        EXPECT_EQ(state.hitReactSound.weaponClass, 7);
        EXPECT_EQ(state.hitReactSound.attacker.Get(), archer);
        EXPECT_FALSE(fight.wasHit);
    }
}

TEST_F(HitReactionTest, HardHitsCrawlSoftOnesLie)
{
    struct Case {
        float damage;
        bool crawls;
    };
    // The two damages bracket the limit: from 0.405 the first leaves 0.4 and the guard lies, the
    // second leaves 0.399 and it crawls. Once the crawl begins, health drops to the tuned 0.3.
    for (const Case c : {Case{0.005f, false}, Case{0.006f, true}}) {
        state.health = 0.405f;
        GetHit();
        EXPECT_EQ(Blow(c.damage, 3), 3);
        ASSERT_NE(Fall(), nullptr);
        EXPECT_EQ(Fall()->crawl, c.crawls) << c.damage;
        Frame(guard, 0.5f);
        Frame(guard, 0.5f);
        if (c.crawls) {
            EXPECT_FLOAT_EQ(state.health, 0.3f);
            EXPECT_EQ(GuardAnim(), "crawl");
        } else {
            EXPECT_EQ(GuardAnim(), "lay_on_back");
            EXPECT_FLOAT_EQ(Fall()->lieTimer, 2.0f);
        }
    }
}

TEST_F(HitReactionTest, LyingSwallowsHitsGettingUpPassesThem)
{
    // The time is the base plus spread times the random part, but at least 0.1: 0.05 - 1.0 is
    // raised to 0.1, while 1.0 + 0.5 * 0.5 gives 1.25.
    EXPECT_FLOAT_EQ(FallDownBehavior::LieTime(0.05f, 1.0f, -1.0f), 0.1f);
    EXPECT_FLOAT_EQ(FallDownBehavior::LieTime(1.0f, 0.5f, 0.5f), 1.25f);
    // With no spread, -3 is raised to 0.1 as well, so a single frame of 0.5 ends the lying.
    reactions[kLieTimeWord] = -3.0f;
    GetHit();
    guard->SetRotation({0.0f, 0.0f, 0.0f});
    EXPECT_EQ(Blow(0.2f, 4), 3);
    EXPECT_EQ(GuardAnim(), "knockdown_large_front");
    FallDownBehavior* fall = Fall();
    ASSERT_NE(fall, nullptr);
    bool handled = false;
    Blow(0.2f, 1, 1, &handled);
    EXPECT_TRUE(handled) << "falling swallows the hit";
    Frame(guard, 0.5f);
    Frame(guard, 0.5f);
    ASSERT_EQ(fall->phase, FallDownBehavior::kLying);
    EXPECT_EQ(GuardAnim(), "lay_on_front");
    EXPECT_FLOAT_EQ(fall->lieTimer, 0.1f) << "never below a tenth of a second";
    CreatureStateMsg asked;
    guard->HandleMsg(asked);
    EXPECT_EQ(asked.state, kLyingOnGroundState);
    Blow(0.2f, 1, 1, &handled);
    EXPECT_TRUE(handled);
    // 1.0 less the 0.2 of the blow that knocked it down; the two hits swallowed since then took
    // nothing.
    EXPECT_FLOAT_EQ(state.health, 0.8f) << "lying, hits do not hurt";
    Frame(guard, 0.5f);
    EXPECT_EQ(fall->phase, FallDownBehavior::kGettingUp);
    EXPECT_EQ(GuardAnim(), "get_up_off_front");
    EXPECT_TRUE(fight.canDefend);
    Blow(0.2f, 1, 1, &handled);
    EXPECT_FALSE(handled) << "getting up, the hit is passed on";
}

TEST_F(HitReactionTest, CrawlPastZeroHealthDiesWhenItsTimeIsOver)
{
    state.health = 0.2f;
    CombatGetHitBehavior* hit = GetHit();
    EXPECT_EQ(Blow(0.1f, 3), 3);
    Frame(guard, 0.5f);
    Frame(guard, 0.5f);
    // The crawl sits two levels down, below the fall, which itself is below the hit reaction.
    auto* crawl = dynamic_cast<CrawlAwayBehavior*>(Fall()->SubBehavior());
    ASSERT_NE(crawl, nullptr);
    EXPECT_LE(std::fabs(crawl->crawlHeading), 1.5707964f) << "away from the target at 180 degrees";
    CreatureStateMsg asked;
    guard->HandleMsg(asked);
    EXPECT_EQ(asked.state, kCrawlingState);
    EXPECT_EQ(Blow(0.5f, 1), 4) << "the kick takes its last health";
    // The kick is fatal, but health stays at 0.1 until its reaction has played; only then does it
    // read 0.
    EXPECT_FLOAT_EQ(state.health, 0.1f);
    EXPECT_EQ(GuardAnim(), "crawl_hit_react");
    Frame(guard, 0.5f);
    Frame(guard, 0.5f);
    EXPECT_EQ(state.health, 0.0f);
    EXPECT_EQ(state.deathKind, "death_during_crawl");
    EXPECT_EQ(GuardAnim(), "crawl");
    EXPECT_FALSE(hit->IsFinished()) << "it crawls on with no health";
    // Eight frames are 4 seconds, enough for the tuned crawl time of 3.
    Frames(8);
    EXPECT_TRUE(hit->IsFinished());
    EXPECT_GE(crawl->crawlClock, 3.0f);
}

TEST_F(HitReactionTest, MissingReactionEndsOnTheNextFrame)
{
    Animation(guard).moreStates.clear();
    CombatGetHitBehavior* hit = GetHit();
    EXPECT_EQ(Blow(2.0f, 1), 4);
    EXPECT_NE(log.All().find("gethit_small_high_front"), std::string::npos);
    // With no animation to wait for, the next frame must finish the reaction and also carry out
    // the postponed death.
    Frame(guard, 0.1f);
    EXPECT_TRUE(hit->IsFinished());
    EXPECT_EQ(state.health, 0.0f) << "a dying creature does not keep its sliver for ever";

    state.health = 1.0f;
    // The second round covers the fall, where the knockdown, the lying and the getting up are all
    // missing in turn.
    reactions[kLieTimeWord] = 0.0f;
    hit = GetHit();
    EXPECT_EQ(Blow(0.2f, 4), 3);
    Frame(guard, 0.1f);
    EXPECT_NE(log.All().find("laying state after unknown falldown state"), std::string::npos);
    Frames(4);
    EXPECT_TRUE(hit->IsFinished()) << "every missing phase ends on its next frame";
}

} // namespace

} // namespace aitest
