// The melee behaviours' debug view: their state words with "COMBAT messages", their regions and circles
// with "COMBAT stuff".

#include "game/ai/melee/AttackBehavior.h"
#include "game/ai/melee/CombatBehavior.h"
#include "game/ai/melee/DefendBehavior.h"
#include "game/ai/melee/HitReactionBehaviors.h"
#include "game/ai/melee/MoveToAttackBehavior.h"
#include "game/ai/tests/melee/MeleeFixture.h"
#include "game/messages/GameDebugFlags.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/debug/Options.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace aitest {

namespace {

using T = MeleeCombatTune;
using Texts = std::vector<std::string>;

// Test bed for drawing the guard's behaviours into a recording device. The behaviours share the
// fixture's fight and state by pointer, so a test can change those after a start and see the
// change in the next Draw().
class MeleeDebugViewTest : public MeleeFixture {
protected:
    MeleeDebugViewTest()
    {
        // The old option store is kept so that the destructor can put it back. The members are
        // already built when this body runs, so the flag group registered next is complete.
        previousStore = Args::SetStore(&store);
        DebugFlags::Register(kDebugEnemy, &enemy);
        // The guard stands 60 from the target, within the 0 to 200 that both regions span. They
        // differ only in optimal range, 99 for the trigger and 10 for the single combo row. Rows
        // may move the image's bytes as it grows, which does no harm because Record() takes its
        // view of them later.
        image.Float(T::kOptimalRange, 50.0f)
            .Float(T::kRangeTolerance, 10.0f)
            .Float(T::kDefendTime, 2.0f)
            .Word(T::kComboLength, 3)
            .Region(T::kTriggerPos, Everywhere(99.0f))
            .Rows<AttackRegion>(T::kComboHitPos, T::kComboHitPosCount, {Everywhere(10.0f)})
            .Triple(T::kCounterAfterBlock, 100.0f, 0.0f, 0.0f);
    }
    ~MeleeDebugViewTest() override
    {
        // The behaviour goes first, while the flags, the store and the base fixture's fight are
        // all still alive. Members are destroyed only after this body, and the base destructor
        // runs after that.
        guard->SetTopBehavior(nullptr);
        const DebugFlagGroup empty;
        DebugFlags::Register(kDebugEnemy, &empty);
        Args::SetStore(previousStore);
    }

    // "attack" as a counter after a block, in reach: it runs its swing without walking in first.
    AttackBehavior* CounterAttack()
    {
        // Both fields are written before the start because the record hands the behaviour a
        // pointer to this same fight.
        fight.counterPending = true;
        fight.defence.type = DefenceChoice::kBlock;
        return StartOnGuard<AttackBehavior>();
    }
    // The guard's behaviour chain drawn once: what the device was asked to draw.
    void Draw()
    {
        // Old calls are dropped so that the counts and texts read afterwards belong to this one
        // draw.
        device.ClearCalls();
        vyk::DrawMsg msg(&device);
        guard->HandleMsg(msg);
    }
    // The texts are copied into strings of their own, so they outlast the ClearCalls() of the next
    // Draw().
    Texts WorldTexts() const
    {
        Texts texts;
        for (const vyk::RenderCall* call : device.CallsOf(vyk::RenderOp::PrintAtWorld))
            texts.emplace_back(call->text.CText());
        return texts;
    }
    // Counts draw calls, not regions or circles, and leaves printed text out. One shape may take
    // several calls, so tests mostly ask for zero or more than zero.
    int32_t Shapes() const
    {
        return device.CallsOf(vyk::RenderOp::DrawLine).Count() + device.CallsOf(vyk::RenderOp::DrawLineStrip).Count();
    }

    vyk::MemoryOptionStore store;
    vyk::OptionStore* previousStore = nullptr;
    DebugFlag enemyFlags[EnemyDebugFlag::Count] = {};
    // Must stay declared after enemyFlags, since members are initialised in order and the group is
    // made from that array.
    const DebugFlagGroup enemy = DebugFlagGroup::Make("Enemy", enemyFlags, EnemyDebugFlag::Count);
};

// Each behaviour's state word, as its state has it, shown while "COMBAT messages" is on.
TEST_F(MeleeDebugViewTest, EachMeleeBehaviourShowsItsStateWordUnderTheCombatMessagesFlag)
{
    // Each start is a function and not a ready behaviour, because it has to run after the loop has
    // reset fight for its case.
    const struct {
        const char* label;
        std::function<vyk::Behavior*()> start;
    } cases[] = {
        {"ATTACK - IDLE", [&] { return CounterAttack(); }},
        {"COMBO ATTACK - LINKER",
         [&] {
             // Set before the start, on top of the loop's reset. The first case leaves the flavour
             // at its default and so gets the plain "ATTACK" word.
             fight.attack.flavor = AttackChoice::kComboLinker;
             return CounterAttack();
         }},
        {"SPECIAL ATTACK",
         [&] {
             fight.attack.flavor = AttackChoice::kSpecial;
             return CounterAttack();
         }},
        {"DEFEND", [&] { return StartOnGuard<DefendBehavior>(); }},
        {"GETHIT", [&] { return StartOnGuard<CombatGetHitBehavior>(); }},
        {"FALLDOWN(LAYING)",
         [&] {
             FalldownInitData record;
             // Only the shared base part is filled from Record(); what the fall's own record adds
             // keeps its defaults.
             static_cast<MeleeCombatSubInitData&>(record) = Record();
             auto* fall = Start<FallDownBehavior>(guard, &record);
             // The phase is forced after the start, so the word checked does not depend on the
             // phase a fresh fall begins in.
             fall->phase = FallDownBehavior::kLying;
             return fall;
         }},
        {"CRAWLAWAY(HIT_REACT)",
         [&] {
             auto* crawl = StartOnGuard<CrawlAwayBehavior>();
             crawl->phase = CrawlAwayBehavior::kHitReact;
             return crawl;
         }},
        {"MANEUVER (TIRED)",
         [&] {
             fight.tired = true;
             return StartOnGuard<ManeuverBehavior>();
         }},
        {"ATTACK - APPROACH",
         [&] {
             // Record() also points state.tuneBlocks[2] at the image, so it runs before approach
             // is built from that state.
             const MeleeCombatSubInitData shared = Record();
             MoveToAttackInitData approach(&state);
             static_cast<MeleeCombatSubInitData&>(approach) = shared;
             const AttackRegion region = Everywhere();
             approach.region = &region;
             return Start<MoveToAttackBehavior>(guard, &approach);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // All cases share one fight. Without the reset, kSpecial from the third case would still
        // be set when the later ones start.
        fight.attack = AttackChoice();
        fight.tired = false;
        fight.counterPending = false;
        vyk::Behavior* behavior = c.start();
        ASSERT_NE(behavior, nullptr);
        guard->SetTopBehavior(behavior);
        // The round before left the flag on, so it has to be cleared for the silent half of the
        // check.
        DebugFlags::Clear(kDebugEnemy, EnemyDebugFlag::CombatMessages);
        Draw();
        EXPECT_TRUE(WorldTexts().empty());
        DebugFlags::Set(kDebugEnemy, EnemyDebugFlag::CombatMessages);
        Draw();
        // Comparing the whole list also fails on a second text or a missing one, not just on a
        // wrong word.
        EXPECT_EQ(WorldTexts(), Texts{c.label});
        guard->SetTopBehavior(nullptr);
    }
}

// "COMBAT stuff": the attack's hit region only while it has an attack, and the block's upright line 84
// units high, 12 units in front of the guard (which faces -x), only while it blocks the last blow.
TEST_F(MeleeDebugViewTest, TheAttackDrawsItsHitRegionAndTheDefenceItsBlockUnderTheCombatStuffFlag)
{
    DebugFlags::Set(kDebugEnemy, EnemyDebugFlag::CombatStuff);
    guard->SetTopBehavior(CounterAttack());
    Draw();
    EXPECT_EQ(Shapes(), 0) << "no attack, no region";
    // Written into the running attack's fight without a restart; the next draw has to pick it up.
    fight.attack.flavor = AttackChoice::kComboStart;
    fight.attack.hitPos = Everywhere();
    Draw();
    EXPECT_GT(Shapes(), 0);
    // The attack and its region stay as they are, so the flag alone accounts for the empty draw.
    DebugFlags::Clear(kDebugEnemy, EnemyDebugFlag::CombatStuff);
    Draw();
    EXPECT_EQ(Shapes(), 0) << "the flag off";

    DebugFlags::Set(kDebugEnemy, EnemyDebugFlag::CombatStuff);
    // fight.attack still holds its flavour and region here, so the zero below also shows that the
    // defence does not draw them.
    guard->SetTopBehavior(StartOnGuard<DefendBehavior>());
    Draw();
    EXPECT_EQ(Shapes(), 0) << "nothing blocked";
    // The last blow and the defence both carry id 7, which ties the block to that blow.
    state.lastAttack.attackId = 7;
    fight.defence = {7, vyk::String::FromText("block_high_center"), DefenceChoice::kBlock};
    Draw();
    const vyk::Array<const vyk::RenderCall*> lines = device.CallsOf(vyk::RenderOp::DrawLine);
    ASSERT_EQ(lines.Count(), 1);
    const vyk::Vec3 foot = lines[0]->PointAt(0);
    const vyk::Vec3 top = lines[0]->PointAt(3);
    // The guard is at x = 60 with heading pi, so 12 units forward gives 60 - 12 = 48. The sine of
    // pi is not exactly zero in floats, hence the tolerance on y.
    EXPECT_NEAR(foot.x, 48.0f, 1e-3f);
    EXPECT_NEAR(foot.y, 0.0f, 1e-3f);
    EXPECT_NEAR(foot.z, 0.0f, 1e-3f);
    EXPECT_NEAR(top.z - foot.z, 84.0f, 1e-3f);
    EXPECT_NEAR(top.x, foot.x, 1e-3f);
    // The ids still match, so only the type of the defence has changed.
    fight.defence.type = DefenceChoice::kDuck;
    Draw();
    EXPECT_EQ(Shapes(), 0) << "a duck is no block";
}

// "COMBAT stuff" on a fight: "DEFENSE" at the guard, red while committed (2 and up), green while it may
// defend, yellow otherwise.
TEST_F(MeleeDebugViewTest, TheFightShowsHowReadyTheGuardIsToDefend)
{
    guard->ForgetRegion(&crypt);
    DebugFlags::Set(kDebugEnemy, EnemyDebugFlag::CombatStuff);
    // Does by hand the part of Record() that this start needs, as CombatBehavior takes a different
    // record. No melee state is passed in, so the test works on combat->melee and not on the
    // fixture's fight.
    tune = image.View();
    state.tuneBlocks[2] = image.bytes.data();
    CombatInitData record(&state);
    record.target = target;
    record.tune = &tune;
    auto* combat = Start<CombatBehavior>(guard, &record);
    ASSERT_NE(combat, nullptr);
    ASSERT_NE(combat->melee, nullptr);
    guard->SetTopBehavior(combat);
    // Draws afresh on each call and returns the colour of the "DEFENSE" text. If that text is
    // absent it returns a plain Vec4{} without failing, leaving the colour comparison to catch it.
    const auto defence = [&] {
        Draw();
        for (const vyk::RenderCall* call : device.CallsOf(vyk::RenderOp::PrintAtWorld))
            if (call->text == "DEFENSE")
                return call->ColorAt(3);
        return vyk::Vec4{};
    };
    combat->melee->canDefend = true;
    combat->melee->commitment = 0;
    EXPECT_EQ(defence(), (vyk::Vec4{0.0f, 1.0f, 0.0f, 1.0f}));
    // canDefend is still true here, so red shows that commitment outranks it.
    combat->melee->commitment = 2;
    EXPECT_EQ(defence(), (vyk::Vec4{1.0f, 0.0f, 0.0f, 1.0f}));
    // One below the red threshold of 2 and not able to defend, which leaves yellow.
    combat->melee->commitment = 1;
    combat->melee->canDefend = false;
    EXPECT_EQ(defence(), (vyk::Vec4{1.0f, 1.0f, 0.0f, 1.0f}));
    // Counts the shapes from the draw made by the last defence() call.
    EXPECT_GT(Shapes(), 0) << "the guard's marker and the target's circle";
}

} // namespace

} // namespace aitest
