/*
 * Checks, with exact numbers, how lore raises the level, how the level sets the maximum health,
 * and how the shown values trail the true ones. A class image is built in memory and handed to the
 * player state, through which the lore and health objects read their rates and level rows. Tests
 * then call those objects directly, step time by hand and compare the values and the listener's
 * log. A change to the image has no effect until it is applied again. The orb tests add a running
 * effect engine, which has to start before the first orb is queued and may end only after the
 * queue is empty.
 */
#include "game/input/Input.h"
#include "game/particles/GameParticleDatabase.h"
#include "game/player/lore/MalrekHealth.h"
#include "game/player/lore/MalrekLore.h"
#include "game/player/state/MalrekState.h"
#include "game/player/state/MalrekTuning.h"
#include "game/player/tests/MalrekClassImage.h"
#include "tests/support/EngineScope.h"
#include "tests/support/LogCapture.h"
#include "vykFile/tables/KeywordTable.h"
#include "vykRender/effect/EffectManager.h"
#include "vykRender/effect/ParticleEffect.h"
#include "vykRender/effect/ParticleManager.h"
#include "vykRender/effect/ParticleType.h"
#include "vykSys/text/Symbol.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Writes every call it is told into the shared log, under its own name.
class RecordingListener final : public MalrekHealthListener {
public:
    RecordingListener(std::string name, std::vector<std::string>* log) : m_name(std::move(name)), m_log(log) {}

    void OnLevelSet(int32_t level) override { Note("level set " + std::to_string(level)); }
    void OnLevelRestored(int32_t level) override { Note("level restored " + std::to_string(level)); }
    void OnReset() override { Note("reset"); }
    // Amounts are cut to whole numbers so the log can be compared as exact text; 12.7 would be
    // logged as 12.
    void OnDamage(float amount) override { Note("damage " + std::to_string(int(amount))); }
    void OnDrain(float amount) override { Note("drain " + std::to_string(int(amount))); }
    void OnHeal(float amount) override { Note("heal " + std::to_string(int(amount))); }
    void OnLevelUp() override { Note("level up"); }

private:
    void Note(const std::string& call) { m_log->push_back(m_name + ": " + call); }

    std::string m_name;
    // Borrowed, so the log has to outlive the listener. The fixture declares its log before its
    // listener for that reason.
    std::vector<std::string>* m_log;
};

// Lore levels {10, 100}, {25, 150}, {50, 200}; health rises at 10 and falls at 20 a second, lore rises at 5;
// the drain stops at 25 percent; an orb is worth 5 lore.
class LoreHealthTest : public ::testing::Test {
protected:
    LoreHealthTest()
    {
        // A row holds the lore needed to leave a level and the maximum health at that level. Three
        // rows therefore give levels 0 to 3, the last being reached by filling the third row.
        image.levels = {{10.0f, 100.0f}, {25.0f, 150.0f}, {50.0f, 200.0f}};
        image.record.healthRiseRate = 10.0f;
        image.record.healthFallRate = 20.0f;
        image.record.loreRiseRate = 5.0f;
        image.record.drainFloor = 25.0f;
        image.record.lorePerOrb = 5.0f;
        Apply();
        // The lore object is built with the state alone, so this link is how its level changes
        // reach the health object.
        state.SetHealthAndLore(&health, &lore);
        health.AddListener(&listener);
    }

    ~LoreHealthTest() override { Input::Destroy(); }

    // Rebuilds the bytes from the image and gives the state new class data over them. The bytes
    // live in a member because the class data is made from a pointer to them.
    void Apply()
    {
        bytes = image.Build();
        state.SetClassData(MalrekClassData(bytes.data(), int32_t(bytes.size()), vyk::String::FromText("malrek")));
    }
    // Lore is updated before health, so a level gained in a frame already moves the shown maximum
    // in that same frame. With the default step, one frame is one second and moves a value by its
    // whole rate.
    void Frames(int32_t count, float dt = 1.0f)
    {
        for (int32_t i = 0; i < count; ++i) {
            lore.Update(dt);
            health.Update(dt);
        }
    }

    MalrekClassImage image;
    std::vector<uint8_t> bytes;
    // The state comes before the health and lore objects, which take its address when they are
    // built and are destroyed before it.
    malrek::MalrekState state{new MalrekTuning};
    MalrekHealth health{&state};
    MalrekLore lore{nullptr, &state};
    std::vector<std::string> calls;
    RecordingListener listener{"vial", &calls};
};

// The level waits for the shown lore, not the true one: 12 lore is past the threshold of 10 at
// once, but the shown lore is 5 after one second and reaches 10 after two. Then 12 - 10 = 2 is
// carried over, the shown lore restarts at 0 and health is filled to the new maximum.
TEST_F(LoreHealthTest, ShownLoreReachingTheThresholdRaisesTheLevelKeepingTheExcess)
{
    lore.SetLevel(0, 0.0f);
    lore.AddLore(12.0f);
    Frames(1);
    EXPECT_EQ(lore.Level(), 0);
    EXPECT_EQ(lore.ShownLore(), 5.0f);
    Frames(1);
    EXPECT_EQ(lore.Level(), 1);
    EXPECT_EQ(lore.Lore(), 2.0f);
    EXPECT_EQ(lore.ShownLore(), 0.0f);
    EXPECT_EQ(lore.Threshold(), 25.0f);
    EXPECT_EQ(health.Health(), 150.0f);
    EXPECT_EQ(health.Max(), 150.0f);
    EXPECT_EQ(calls, (std::vector<std::string>{"vial: level set 0", "vial: level up"}));
    // The shown threshold climbs from the old one to the new one at the lore rate.
    EXPECT_EQ(lore.ShownThreshold(), 10.0f);
    Frames(1);
    EXPECT_EQ(lore.ShownThreshold(), 15.0f);
    // The shown maximum has had two updates since the level rose, 100 to 110 to 120, while the
    // shown threshold has had one, because lore updates ahead of health.
    EXPECT_EQ(health.ShownMax(), 120.0f);
}

// Ten seconds at 5 lore a second bring the shown lore to 50, and the level goes from 2 to 3. No
// row follows, so the excess 20 is dropped, later lore is dropped too, and listeners hear of no
// level up.
TEST_F(LoreHealthTest, TheLastLevelPinsLoreAtItsThresholdAndGivesNoMoreHealth)
{
    lore.SetLevel(2, 0.0f);
    lore.AddLore(70.0f);
    Frames(10);
    EXPECT_EQ(lore.Level(), 3);
    EXPECT_EQ(lore.Lore(), 50.0f);
    EXPECT_EQ(lore.ShownLore(), 50.0f);
    lore.AddLore(30.0f);
    Frames(3);
    EXPECT_EQ(lore.Level(), 3);
    EXPECT_EQ(lore.Lore(), 50.0f);
    EXPECT_EQ(health.Max(), 200.0f);
    EXPECT_EQ(calls, (std::vector<std::string>{"vial: level set 2"}));
    EXPECT_EQ(lore.LevelAfterQueuedLore(), 3);
}

// The level is clamped to 0 through 3, so -2 becomes 0 and 9 becomes 3, and level 3 reads the
// third row again. Each call overwrites both true and shown values, so no case depends on the one
// before it.
TEST_F(LoreHealthTest, SetLevelCutsLoreToTheThresholdAndReadsTheLastRowForTheLevelCount)
{
    struct Case {
        int32_t level;
        float lore;
        float threshold;
        float expectedLore;
        float maxHealth;
        int32_t expectedLevel;
    };
    for (const Case& c : {Case{1, 40.0f, 25.0f, 25.0f, 150.0f, 1}, Case{0, 4.0f, 10.0f, 4.0f, 100.0f, 0},
                          Case{3, 5.0f, 50.0f, 5.0f, 200.0f, 3}, Case{-2, 30.0f, 10.0f, 10.0f, 100.0f, 0},
                          Case{INT32_MIN, 30.0f, 10.0f, 10.0f, 100.0f, 0}, Case{9, 60.0f, 50.0f, 50.0f, 200.0f, 3}}) {
        lore.SetLevel(c.level, c.lore);
        EXPECT_EQ(lore.Level(), c.expectedLevel);
        EXPECT_EQ(lore.Threshold(), c.threshold) << c.level;
        EXPECT_EQ(lore.ShownThreshold(), c.threshold) << c.level;
        EXPECT_EQ(lore.Lore(), c.expectedLore) << c.level;
        EXPECT_EQ(lore.ShownLore(), c.expectedLore) << c.level;
        EXPECT_EQ(health.Health(), c.maxHealth) << c.level;
        EXPECT_EQ(health.ShownHealth(), c.maxHealth) << c.level;
    }
    EXPECT_EQ(lore.GetFinalThreshold(), 50.0f);
    EXPECT_EQ(health.GetFinalMaxHealth(), 200.0f);
    EXPECT_EQ(lore.GetLevelCount(), 3);
}

// Unlike a plain level set, restoring leaves the shown values at 0 to climb: half a second at 10
// gives 5. The refill is told as a heal before the restore itself is told.
TEST_F(LoreHealthTest, RestoringALevelRefillsHealthThatTheShownHealthClimbsTo)
{
    lore.SetLevelRestoring(1, 3.0f);
    EXPECT_EQ(lore.Lore(), 3.0f);
    EXPECT_EQ(lore.ShownLore(), 0.0f);
    EXPECT_EQ(health.Health(), 150.0f);
    EXPECT_EQ(health.ShownHealth(), 0.0f);
    Frames(1, 0.5f);
    EXPECT_EQ(health.ShownHealth(), 5.0f);
    EXPECT_EQ(calls, (std::vector<std::string>{"vial: heal 150", "vial: level restored 1"}));
    // Negative lore counts back from the threshold.
    lore.SetLevelRestoring(1, -5.0f);
    EXPECT_EQ(lore.Lore(), 20.0f);
}

// The floor is 25 percent of 200, which is 50, so draining 20 from 60 takes only 10. Listeners are
// still told the 20 asked for, and a drain that starts at the floor is not told at all.
TEST_F(LoreHealthTest, TheDrainStopsAtItsFloorOfTheShownMaximum)
{
    lore.SetLevel(2, 0.0f);
    health.TakeDamage(140.0f);
    ASSERT_EQ(health.Health(), 60.0f);
    health.Drain(20.0f);
    EXPECT_EQ(health.Health(), 50.0f);
    health.Drain(20.0f);
    EXPECT_EQ(health.Health(), 50.0f);
    EXPECT_EQ(calls, (std::vector<std::string>{"vial: level set 2", "vial: damage 140", "vial: drain 20"}));
    // The shown health falls to it at the fall rate.
    Frames(1, 0.25f);
    EXPECT_EQ(health.ShownHealth(), 55.0f);
    Frames(1);
    // A full second at 20 would take 55 down to 35, but the shown health stops at the true value.
    EXPECT_EQ(health.ShownHealth(), 50.0f);
}

// Damage is taken from both the true and the shown health, each stopping at 0. Whether the player
// is empty follows the shown value: with 60 true and 100 shown, 70 damage leaves 0 and 30, which
// is not yet empty.
TEST_F(LoreHealthTest, DamageIsJudgedOnTheShownHealthAndNeverLeavesHealthBelowZero)
{
    lore.SetLevel(0, 0.0f);
    health.TakeDamage(80.0f);
    health.TakeDamage(30.0f);
    EXPECT_EQ(health.Health(), 0.0f);
    EXPECT_EQ(health.ShownHealth(), 0.0f);
    EXPECT_TRUE(health.IsEmpty());

    // After a drain the shown health lies above the true one: damage between the two empties the true one.
    lore.SetLevel(0, 0.0f);
    health.Drain(40.0f);
    ASSERT_EQ(health.Health(), 60.0f);
    ASSERT_EQ(health.ShownHealth(), 100.0f);
    health.TakeDamage(70.0f);
    EXPECT_EQ(health.Health(), 0.0f);
    EXPECT_EQ(health.ShownHealth(), 30.0f);
    EXPECT_FALSE(health.IsEmpty());
    // The remaining 30 falls by 20 a second, to 10 and then to 0.
    Frames(2);
    EXPECT_EQ(health.ShownHealth(), 0.0f);
    EXPECT_TRUE(health.IsEmpty());
}

// Negative table values must not leak into health. The second row's maximum of -50 fills health to
// 0 when the level rises, and healing by a negative amount cannot push it lower.
TEST_F(LoreHealthTest, RowsAndFloorsBelowZeroLeaveHealthAtZero)
{
    image.levels = {{10.0f, 100.0f}, {25.0f, -50.0f}};
    image.record.drainFloor = -50.0f;
    Apply();
    lore.SetLevel(0, 0.0f);
    health.Drain(500.0f);
    EXPECT_EQ(health.Health(), 0.0f) << "a floor below 0 stops the drain at 0";
    lore.SetLevel(0, 0.0f);
    lore.AddLore(10.0f);
    Frames(2);
    ASSERT_EQ(lore.Level(), 1);
    EXPECT_EQ(health.Health(), 0.0f) << "a level whose row lowers the maximum";
    lore.SetLevel(1, 0.0f);
    EXPECT_EQ(health.Health(), 0.0f);
    health.Heal(-20.0f);
    EXPECT_EQ(health.Health(), 0.0f);
}

// Damage of 100 leaves both values at 50. The heal lifts only the true one to 80, and one second
// at 10 brings the shown one to 60. Reset clears both, as the empty check shows.
TEST_F(LoreHealthTest, HealIsCappedAtTheMaximumAndShownHealthClimbsAtTheRiseRate)
{
    lore.SetLevel(1, 0.0f);
    health.TakeDamage(100.0f);
    health.Heal(30.0f);
    EXPECT_EQ(health.Health(), 80.0f);
    Frames(1);
    EXPECT_EQ(health.ShownHealth(), 60.0f);
    health.Heal(500.0f);
    EXPECT_EQ(health.Health(), 150.0f);
    health.Reset();
    EXPECT_EQ(health.Health(), 0.0f);
    EXPECT_TRUE(health.IsEmpty());
}

// Both listeners write to one log, so the expected list also proves the order between them for
// each call. After the first is removed, only the second hears the last heal.
TEST_F(LoreHealthTest, EveryListenerIsToldEveryCallInRegistrationOrder)
{
    RecordingListener second("bar", &calls);
    health.AddListener(&second);
    lore.SetLevel(0, 0.0f);
    health.TakeDamage(10.0f);
    health.Drain(10.0f);
    health.Heal(5.0f);
    health.LevelUp();
    lore.SetLevelRestoring(0, 0.0f);
    health.Reset();
    health.RemoveListener(&listener);
    health.Heal(1.0f);
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "vial: level set 0", "bar: level set 0", "vial: damage 10", "bar: damage 10",
                         "vial: drain 10", "bar: drain 10", "vial: heal 5", "bar: heal 5", "vial: level up",
                         "bar: level up", "vial: heal 100", "bar: heal 100", "vial: level restored 0",
                         "bar: level restored 0", "vial: reset", "bar: reset", "bar: heal 1"}));
}

TEST_F(LoreHealthTest, AClassWithoutLevelsGivesZeroThresholdsAndHealthWithOneMessage)
{
    // The capture has to exist before the image is applied, because the message is written while
    // the class data is set.
    LogCapture log;
    image.levels.clear();
    Apply();
    EXPECT_EQ(log.Count("class 'malrek' has no lore levels"), 1);
    // With no rows the threshold is 0, so the 7 lore is cut to 0. Level 0 already counts as the
    // last level, which keeps a threshold of 0 from raising the level every frame.
    lore.SetLevel(0, 7.0f);
    EXPECT_EQ(lore.Threshold(), 0.0f);
    EXPECT_EQ(lore.Lore(), 0.0f);
    EXPECT_EQ(health.Health(), 0.0f);
    lore.AddLore(5.0f);
    Frames(3);
    EXPECT_EQ(lore.Level(), 0);
    EXPECT_EQ(lore.Lore(), 0.0f);
    EXPECT_EQ(log.Count("lore levels"), 1);
}

// The count stored in the image is not taken at its word: it is cut to the rows that fit in the
// bytes, here from 1000 to 3.
TEST_F(LoreHealthTest, ALevelTableReachingPastTheImageReadsOnlyTheRowsInside)
{
    LogCapture log;
    image.record.levelCount = 1000;
    Apply();
    EXPECT_EQ(state.ClassData().LevelCount(), 3);
    EXPECT_TRUE(log.Has({"lists 1000 lore levels but holds 3"}));
    // A cut image: the table is gone and so is everything after the rates.
    state.SetClassData(MalrekClassData(bytes.data(), 24, vyk::String::FromText("short")));
    EXPECT_EQ(state.ClassData().LevelCount(), 0);
    EXPECT_EQ(state.ClassData().HealthRiseRate(), 10.0f);
    // A field beyond the 24 bytes answers a default instead of being read; the full image holds 25
    // here.
    EXPECT_EQ(state.ClassData().DrainFloor(), 0.0f);
    EXPECT_STREQ(state.ClassData().LoreOrbEffect(), "");
}

// Lore orbs over the effect services, with the orb effect registered under its name.
class LoreOrbTest : public LoreHealthTest {
protected:
    // The engine starts first because the particle and effect managers are used right after it.
    // The type is registered under the same name that the image carries, and applying comes last
    // so the class data sees that name.
    void SetUp() override
    {
        engine.emplace(std::initializer_list<EngineService>{EngineService::Effects, EngineService::CreatureSimLod,
                                                            EngineService::CommonSpace, EngineService::CreatureTick});
        database = new GameParticleDatabase();
        vyk::ParticleManager::Instance()->SetDatabase(database);
        orbType = vyk::ParticleType::Create(*database);
        orbType->simOnDraw = false;
        orbType->Finalise();
        vyk::EffectManager::Instance()->AddType(vyk::Symbol::FromText("lore_orb"), orbType.Get());
        image.Name(offsetof(MalrekClassRecord, loreOrbEffect), "lore_orb");
        Apply();
    }
    // The lore object outlives the engine, so its orbs are let go here. One update absorbs one
    // stopped orb, hence the loop of stop and update until none is left. The type reference is
    // dropped before the engine ends.
    void TearDown() override
    {
        lore.SetLevel(0, 0.0f);
        while (vyk::ParticleEffect* orb = lore.OldestOrb()) {
            orb->Stop();
            lore.Update(0.0f);
        }
        vyk::EffectManager::Instance()->Update(0.0f);
        orbType = nullptr;
        engine.reset();
    }

    GameParticleDatabase* database = nullptr;
    vyk::RefCountPtr<vyk::ParticleType> orbType;
    std::optional<EngineScope> engine;
};

// The count is the truncated to * total / lorePerOrb minus the truncated from * total /
// lorePerOrb. From 0.5 to 0.75 of 20 at 5 each gives 3 - 2 = 1. Adjoining ranges thus add up to
// the same number as one call over the whole range. A worth of zero or less queues nothing, and a
// huge quotient is capped.
TEST_F(LoreOrbTest, QueuedOrbsAreTheDifferenceOfTheTruncatedCounts)
{
    LogCapture log;
    struct Case {
        float from, to, total, lorePerOrb;
        int32_t orbs;
    };
    for (const Case& c : {Case{0.5f, 0.75f, 20.0f, 5.0f, 1}, Case{0.0f, 1.0f, 20.0f, 5.0f, 4},
                          Case{0.0f, 1.0f, 19.0f, 5.0f, 3}, Case{0.1f, 0.2f, 20.0f, 5.0f, 0},
                          Case{0.0f, 1.0f, 20.0f, 0.0f, 0}, Case{0.0f, 1.0f, 20.0f, -5.0f, 0},
                          Case{0.0f, 1.0f, 1e30f, 1e-30f, MalrekLore::kMaxOrbsQueued}}) {
        image.record.lorePerOrb = c.lorePerOrb;
        Apply();
        // The queue is not emptied between cases, so only the growth is compared.
        const int32_t before = lore.QueuedOrbCount();
        lore.QueueLoreOrbs(c.from, c.to, c.total, nullptr);
        EXPECT_EQ(lore.QueuedOrbCount() - before, c.orbs) << c.total << " / " << c.lorePerOrb << " from " << c.from;
    }
    EXPECT_TRUE(log.Has({"MalrekLore::QueueLoreOrbs: 1e+60 lore orbs asked for; 1024 queued"}));
}

// Three orbs of 5 are 15 lore, short of the 25 needed, so the predicted level stays 1. Adding 10
// makes exactly 25, which is enough for level 2. The update with a step of 0 absorbs an orb
// without moving the shown lore.
TEST_F(LoreOrbTest, OneFinishedOrbIsAbsorbedAFrameInTheOrderTheyCame)
{
    lore.SetLevel(1, 0.0f);
    lore.QueueLoreOrbs(0.0f, 1.0f, 15.0f, nullptr);
    ASSERT_EQ(lore.QueuedOrbCount(), 3);
    EXPECT_TRUE(lore.OldestOrb()->IsPlaying());
    EXPECT_EQ(lore.LevelAfterQueuedLore(), 1);
    lore.AddLore(10.0f);
    EXPECT_EQ(lore.LevelAfterQueuedLore(), 2);
    lore.Update(0.0f);
    EXPECT_EQ(lore.QueuedOrbCount(), 3) << "orbs still playing stay queued";
    vyk::ParticleEffect* first = lore.OldestOrb();
    first->Stop();
    lore.Update(0.0f);
    EXPECT_EQ(lore.QueuedOrbCount(), 2);
    EXPECT_EQ(lore.Lore(), 15.0f);
    EXPECT_NE(lore.OldestOrb(), first);
}

// An orb whose effect would wait to be drawn still plays out unseen: it is absorbed once its one short-lived
// particle has died, with nothing drawing it.
TEST_F(LoreOrbTest, AnOrbOfASimOnDrawEffectEndsWithoutBeingDrawn)
{
    vyk::KeywordTable table;
    table.SetInt8(vyk::Symbol::FromText("effect.EmitStart"), 1);
    table.SetInt32(vyk::Symbol::FromText("effect.EmitStart.TInitEmissions"), 1);
    table.SetInt8(vyk::Symbol::FromText("effect.StopWhenEmpty"), 1);
    table.SetInt8(vyk::Symbol::FromText("particle.Lifetime"), 1);
    const float lifetime[] = {0.1f, 0.1f};
    table.SetFloats(vyk::Symbol::FromText("particle.Lifetime.TLifetime"), lifetime, lifetime + 2);
    vyk::RefCountPtr<vyk::ParticleType> unseen(vyk::ParticleType::Create(*database));
    unseen->Read(table);
    unseen->Finalise();
    // Without this the test would prove nothing, since an effect that simulates without drawing
    // would end anyway.
    ASSERT_TRUE(unseen->simOnDraw);
    vyk::EffectManager::Instance()->AddType(vyk::Symbol::FromText("unseen_orb"), unseen.Get());
    image.Name(offsetof(MalrekClassRecord, loreOrbEffect), "unseen_orb");
    Apply();

    lore.SetLevel(1, 0.0f);
    lore.QueueLoreOrbs(0.0f, 1.0f, 5.0f, nullptr);
    ASSERT_EQ(lore.QueuedOrbCount(), 1);
    // Effects are updated before lore, as the orb must have ended before it can be absorbed.
    // Thirty frames are half a second, ample for a particle that lives 0.1 s, and the limit keeps
    // a stuck orb from hanging the test.
    for (int32_t frame = 0; frame < 30 && lore.QueuedOrbCount() > 0; ++frame) {
        vyk::EffectManager::Instance()->Update(1.0f / 60.0f);
        lore.Update(1.0f / 60.0f);
    }
    EXPECT_EQ(lore.QueuedOrbCount(), 0);
    EXPECT_EQ(lore.Lore(), 5.0f);
}

} // namespace
