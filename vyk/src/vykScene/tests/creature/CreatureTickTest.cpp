/*
 * Drives the creature tick through whole frames and checks what it leaves behind: message logs,
 * creature flags, queues, lists and printed lines. Small doubles stand in for a creature, a
 * behaviour and a shadow, so that a test can see destructions, run its own code in the middle of a
 * walk, or answer a ground probe. A test arranges creatures, calls ProcessCreatures for the step
 * and its queues or EndOfTickProcessCreatures for shadows and late messages, then compares.
 * Creatures can outlive the test's locals unless ClearAllCreatures runs first, which matters
 * wherever a creature or behaviour points at a local.
 */
#include "vykScene/creature/CreatureTick.h"

#include "vykRender/fx/CreatureShadow.h"
#include "vykScene/creature/RegionDBase.h"
#include "vykScene/tests/collision/CollisionFixtures.h"
#include "vykScene/tests/creature/CreatureFixtures.h"
#include "vykScene/tests/hook/RecordingSceneHook.h"
#include "vykSys/time/Timer.h"
#include "tests/support/TestText.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using creaturetest::Log;
using creaturetest::RecordingBehavior;
using vyk::CreatureTick;
using vyk::String;
using vyk::Vec3;

// Notes its destruction in the log.
class CountedCreature final : public Creature {
public:
    // The log is borrowed: the destructor writes through this pointer, so the log must outlive the
    // creature.
    CountedCreature(const CreatureCreateInfo& info, Log* log) : Creature(info), m_log(log) {}
    // The label is still intact here, because members are destroyed only after the destructor's
    // body has run.
    ~CountedCreature() override { m_log->push_back(std::string("destroyed ") + m_label); }

    // Set after construction; a creature destroyed before that would log "destroyed " with nothing
    // behind it.
    std::string m_label;

private:
    Log* m_log;
};

// A behaviour that runs the test's code for each ProcessMsg or EndOfTickProcessMsg it is asked.
class ActingBehavior final : public vyk::CreatureBehavior {
public:
    // Either callback may be empty. The handlers test for that before calling, since calling an
    // empty std::function throws.
    explicit ActingBehavior(std::function<void()> onProcess, std::function<void()> onEndOfTick = nullptr)
        : m_onProcess(std::move(onProcess)), m_onEndOfTick(std::move(onEndOfTick))
    {
    }
    // Whatever onDelete captures by reference must still exist when the behaviour is deleted,
    // which can be as late as the creature's teardown.
    ~ActingBehavior() override
    {
        if (onDelete)
            onDelete();
    }
    void HandleProcess(vyk::ProcessMsg&) override
    {
        if (m_onProcess)
            m_onProcess();
    }
    void HandleEndOfTickProcess(vyk::EndOfTickProcessMsg&) override
    {
        if (m_onEndOfTick)
            m_onEndOfTick();
    }

    std::function<void()> onDelete;

private:
    std::function<void()> m_onProcess;
    std::function<void()> m_onEndOfTick;
};

// A shadow that keeps what the tick did with it, and asks for the probe the test gives it.
class RecordingShadow final : public vyk::CreatureShadow {
public:
    explicit RecordingShadow(bool drawsWithCreature) : CreatureShadow(ModelShadow), m_drawsWithCreature(drawsWithCreature) {}

    bool DrawsWithCreature() const override { return m_drawsWithCreature; }
    // Leaves the probe untouched when none is wanted, so the caller may read it only after a true
    // result.
    bool GroundProbeWanted(const vyk::CreatureRenderState&, vyk::GroundProbe* probe) const override
    {
        if (!wantsProbe)
            return false;
        *probe = wanted;
        return true;
    }
    // Keeps a copy, so the test can read the answer after the tick has returned.
    void SetProbedGround(const vyk::GroundProbe& answered) override { answers.push_back(answered); }
    void Update(vyk::CreatureRenderState&) override
    {
        ++updates;
        // Puts the test's number into the shadow's timing record, from which the tick prints its
        // counter line.
        Timing().build = build;
    }

    bool wantsProbe = false;
    vyk::GroundProbe wanted;
    std::vector<vyk::GroundProbe> answers;
    int updates = 0;
    uint32_t build = 0;

private:
    bool m_drawsWithCreature;
};

class CreatureTickTest : public creaturetest::CreatureFixture {
protected:
    // A creature stepped every frame by dt, with one recording behaviour.
    Creature* Stepped(const char* name, float dt = 0.1f)
    {
        auto* top = new RecordingBehavior(name, &log);
        Creature* creature = MakeWithChain({top}, name);
        // The step length is what Processed later compares with: at scale 1 one step of 0.1 adds
        // 0.1, at scale 0.5 it adds 0.05.
        creature->RenderState().sim.simStepDt = dt;
        return creature;
    }
    // The cast is unchecked, so this may be called only for a creature whose top behaviour is a
    // RecordingBehavior, as Stepped makes it.
    float Processed(Creature* creature) const { return static_cast<RecordingBehavior*>(creature->TopBehavior())->processed; }
    std::vector<std::string> Printed() const
    {
        // The text is copied out of the recorded calls, so the lines stay valid after
        // device.ClearCalls().
        std::vector<std::string> lines;
        for (const vyk::RenderCall* call : device.CallsOf(vyk::RenderOp::PrintLine))
            lines.push_back(call->text.CText());
        return lines;
    }
    // The frame after this one.
    void NextFrame() { ++FrameNumber; }

    vyktest::DebugFlagScope flags;
};

TEST_F(CreatureTickTest, TheStepSendsScaledProcessMsgsRebuildsAndWorksOffTheQueuesAsThePartSays)
{
    // One row: what to change before the step, the time the behaviour should have received, and
    // whether the transform should have followed the new position.
    struct Case {
        const char* name;
        std::function<void(CreatureTick&, Creature*)> arrange;
        float processed;
        bool rebuilt;
    };
    // Messages and rebuilding are decided separately. A static creature still gets its 0.1 but
    // keeps its old transform, while a zero time scale or a skipped frame stops both.
    const Case cases[] = {
        {"plain", [](CreatureTick&, Creature*) {}, 0.1f, true},
        {"frozen time scales", [](CreatureTick& t, Creature*) { t.SetAllTimeScales(0.0f); }, 0.0f, false},
        {"static class", [](CreatureTick&, Creature* c) { c->SetFlags(Creature::kStaticClass); }, 0.1f, false},
        {"skipped by the scheduler", [](CreatureTick&, Creature* c) { c->SetFlags(Creature::kSkipFrame); }, 0.0f,
         false},
        {"scale 3 at a half", [](CreatureTick& t, Creature* c) {
             t.SetTimeScale(3, 0.5f);
             c->timeScaleIndex = 3;
         }, 0.05f, true},
        {"scale 3 at a half, creature on 2", [](CreatureTick& t, Creature* c) {
             t.SetTimeScale(3, 0.5f);
             c->timeScaleIndex = 2;
         }, 0.1f, true},
        {"a scale beyond the table reads 1", [](CreatureTick& t, Creature* c) {
             // Two out-of-range paths at once: writing scale 10 is refused with a message, which
             // is checked after the loop, and reading scale 12 gives 1, so the creature still
             // receives 0.1 * 1.
             t.SetTimeScale(10, 0.0f);
             c->timeScaleIndex = 12;
         }, 0.1f, true},
    };
    for (const Case& test : cases) {
        Creature* creature = Stepped("walker");
        Creature* doomed = Make({}, "doomed");
        test.arrange(Tick(), creature);
        // Changes the position without touching the transform, so the transform reads 7, 8, 9
        // afterwards only if the step rebuilt it.
        creature->SetPosition({7, 8, 9});
        Tick().ScheduleCreatureForDeletion(doomed);
        // Queued twice on purpose: the queue must keep one entry, or the same creature would be
        // worked off twice.
        Tick().ScheduleCreatureForDeletion(doomed);
        EXPECT_EQ(Tick().DeletionQueue().Count(), 1) << test.name;

        Tick().ProcessCreatures();
        EXPECT_FLOAT_EQ(Processed(creature), test.processed) << test.name;
        Vec3 placed;
        creature->GetTransform()->GetTranslation(&placed);
        EXPECT_EQ(placed == (Vec3{7, 8, 9}), test.rebuilt) << test.name;
        // The queue is emptied in each case, even with time frozen or the walker skipped, so
        // deletion must not depend on whether anything was stepped.
        EXPECT_EQ(Tick().FindCreatureByName(String::FromText("doomed")), nullptr) << test.name << ": deleted anyway";
        EXPECT_TRUE(Tick().DeletionQueue().IsEmpty()) << test.name;

        Tick().ClearAllCreatures();
        // Time scales belong to the tick and not to the creature, so without this the 0 of the
        // frozen case would carry over into the next ones.
        Tick().ResetTimeScales();
        NextFrame();
    }
    EXPECT_TRUE(messages.Has({"SetTimeScale: time scale 10 is not one of 0 to 9"}));
}

TEST_F(CreatureTickTest, DemolitionIsAnnouncedAtOnceAndDoneAtTheNextStep)
{
    // A log of its own, so that it holds nothing but what this behaviour was sent.
    Log announced;
    auto* top = new RecordingBehavior("top", &announced);
    Creature* creature = MakeWithChain({top}, "wall");
    Tick().ScheduleCreatureForDemolition(creature);
    EXPECT_EQ(announced, Log{"top"}) << "the ScheduleForDemolitionMsg went out at once";
    EXPECT_FALSE(creature->HasFlags(Creature::kDemolished));
    Tick().ProcessCreatures();
    EXPECT_TRUE(creature->HasFlags(Creature::kDemolished));
    // Demolition moves the creature to another list without destroying it, so the pointer may
    // still be read here.
    EXPECT_TRUE(Tick().DemolishedCreatures().Contains(creature));
    EXPECT_TRUE(Tick().DemolitionQueue().IsEmpty());
}

TEST_F(CreatureTickTest, LookupsByNameFindLiveThenHibernatingCreaturesOfTheRegionOrOfNone)
{
    RegionDBase home;
    RegionDBase other;
    CreatureCreateInfo inOther;
    inOther.region = &other;
    Creature* sleeper = Make({}, "sleeper");
    // Made without a region. A lookup limited to a region accepts creatures of that region and
    // creatures of none, but not those of another region.
    Creature* homeless = Make({}, "homeless");
    Creature* stranger = Make(inOther, "stranger");
    Tick().HibernateCreature(sleeper);
    const String sleeperName = String::FromText("sleeper");
    EXPECT_EQ(Tick().FindCreatureByName(sleeperName), sleeper);
    EXPECT_EQ(Tick().FindCreatureByName(String::FromText("homeless"), &home), homeless);
    EXPECT_EQ(Tick().FindCreatureByName(String::FromText("stranger"), &home), nullptr);
    EXPECT_EQ(Tick().FindCreatureByName(String::FromText("stranger"), &other), stranger);
    EXPECT_EQ(Tick().FindCreatureByName(String()), nullptr);
    EXPECT_EQ(Tick().FindCreatureByName(String::FromText("Sleeper")), nullptr) << "names compare exactly";

    // A second creature of the same name is allowed; the live one now hides the hibernating one
    // from lookups.
    Creature* awake = Make({}, "sleeper");
    EXPECT_EQ(Tick().FindCreatureByName(sleeperName), awake) << "the live list first";
    vyk::Array<Creature*> all;
    Tick().GetAllCreatures(all);
    // Three live creatures, homeless, stranger and awake, plus the one hibernating, which takes
    // index 3.
    ASSERT_EQ(all.Count(), 4);
    EXPECT_EQ(all[3], sleeper) << "hibernating creatures last";
    // Done here because the regions are locals and the creature made in one of them should go
    // first.
    Tick().ClearAllCreatures();
}

TEST_F(CreatureTickTest, ACreatureWhoseScriptEndedLeavesTheFrameListOnTheNextSixtiethFrame)
{
    Creature* actor = Stepped("actor");
    creaturetest::TestCreatureScript script(nullptr);
    // The script is a local object, so the test keeps a reference of its own and the creature's
    // release is not the last one.
    script.AddRef();
    actor->AssignScript(&script);
    actor->SetFlags(Creature::kLeaveProcessListWhenScriptEnds);
    // The ended script is looked at only on multiples of 60: 119 leaves a remainder of 59 and
    // changes nothing, 120 leaves 0 and takes the creature off the list.
    FrameNumber = 119;
    Tick().ProcessCreatures();
    EXPECT_TRUE(actor->HasFlags(Creature::kProcessMsgSubscriber));
    FrameNumber = 120;
    Tick().ProcessCreatures();
    EXPECT_FALSE(actor->HasFlags(Creature::kProcessMsgSubscriber));
    // Taken after the creature has left the list; an unchanged total on frame 121 shows that no
    // further message reached it.
    const float processed = Processed(actor);
    FrameNumber = 121;
    Tick().ProcessCreatures();
    EXPECT_FLOAT_EQ(Processed(actor), processed);
    // The script goes out of scope at the end of this test, so the creature must let go of it
    // before then.
    actor->DetachScript();
    EXPECT_EQ(script.owner, nullptr);
}

TEST_F(CreatureTickTest, MovedCreaturesArePlacedAgainBeyondThirtySixUnits)
{
    // The limit is exclusive: a move of exactly 36 stays where it was placed, 36.5 is placed
    // again. Either skip condition wins over any distance, as the two rows at 100 show.
    const struct {
        float moved;
        uint32_t flags;
        uint32_t entityFlags;
        bool placed;
    } cases[] = {
        {36.0f, 0, 0, false},
        {36.5f, 0, 0, true},
        {100.0f, Creature::kStaticClass, 0, false},
        {100.0f, 0, vyk::EntityFlag::SkipFrame, false},
    };
    for (const auto& test : cases) {
        Creature* creature = Make();
        creature->SetFlags(test.flags);
        creature->RenderState().entityFlags = test.entityFlags;
        creature->SetPosition({test.moved, 0, 0});
        Tick().RefreshMovedCreatures();
        EXPECT_EQ(creature->LastPlacedPosition() == (Vec3{test.moved, 0, 0}), test.placed) << test.moved;
        Tick().ClearAllCreatures();
    }
}

TEST_F(CreatureTickTest, ACreatureLeavingTheListDuringTheWalkIsNotVisitedAfter)
{
    Creature* second = nullptr;
    Creature* third = nullptr;
    Log visits;
    // Captures the pointers by reference because second and third are still null here; they are
    // filled in before the walk runs this code.
    auto* first = new ActingBehavior([&] {
        visits.push_back("first");
        // Two different ways out of the list, unsubscribing and demolition, both used while the
        // walk stands on the first creature. Neither later creature may be visited in this same
        // walk.
        Tick().UnsubscribeCreatureFromMsg(CreatureTick::ProcessMsgName(), second);
        Tick().DemolishCreature(third);
    });
    MakeWithChain({}, "first")->SetTopBehavior(first);
    Tick().LiveCreatures().Entries().Front()->RenderState().sim.simStepDt = 0.1f;
    // Loops over the addresses of the two pointers, so that each new creature is stored in the
    // variable the first behaviour reads.
    for (Creature** made : {&second, &third}) {
        *made = Make({}, "later");
        (*made)->SetTopBehavior(new ActingBehavior([&] { visits.push_back("later"); }));
        (*made)->RenderState().sim.simStepDt = 0.1f;
    }
    first->SetCreature(Tick().LiveCreatures().Entries().Front());

    // The result counts the creatures actually processed, so it is 1 although three were on the
    // list when the walk began.
    EXPECT_EQ(Tick().ProcessCreatures(), 1);
    EXPECT_EQ(visits, Log{"first"});
}

TEST_F(CreatureTickTest, ACreatureDemolishedAndQueuedForDeletionIsDestroyedOnce)
{
    Log destroyed;
    const struct {
        const char* name;
        bool demolishFirst;
    } cases[] = {{"demolished, then queued", true}, {"queued, then demolished", false}};
    for (const auto& test : cases) {
        const String name = String::FromText("twice");
        CreatureCreateInfo info;
        info.name = &name;
        auto* creature = ::new (vyk::AllocKind::Creature) CountedCreature(info, &destroyed);
        creature->m_label = test.name;
        if (test.demolishFirst) {
            Tick().DemolishCreature(creature);
            // A repeated demolition must change nothing; a second entry in the demolished list
            // would mean a second destruction.
            Tick().DemolishCreature(creature);
            Tick().ScheduleCreatureForDeletion(creature);
        } else {
            Tick().ScheduleCreatureForDeletion(creature);
            Tick().DemolishCreature(creature);
        }
        // Three calls that can each destroy creatures run in a row. Whichever gets there first
        // must leave nothing for the others, so each case adds exactly one line to the log.
        Tick().ProcessCreatures();
        Tick().DeleteDemolishedCreatures();
        Tick().ClearAllCreatures();
    }
    EXPECT_EQ(destroyed, (Log{"destroyed demolished, then queued", "destroyed queued, then demolished"}));
}

TEST_F(CreatureTickTest, TheDeletionQueueLeavesAHeldCreatureToItsLastRelease)
{
    Log destroyed;
    const String name = String::FromText("held");
    CreatureCreateInfo info;
    info.name = &name;
    auto* creature = ::new (vyk::AllocKind::Creature) CountedCreature(info, &destroyed);
    creature->m_label = "held";
    // This reference keeps the creature alive through the queue, which makes the reads of its
    // flags below valid.
    vyk::RefCountPtr<Creature> holder(creature);
    Tick().ScheduleCreatureForDeletion(creature);
    Tick().ProcessCreatures();
    EXPECT_TRUE(destroyed.empty());
    // The queue still demolishes a held creature and takes it off the lists; only the destruction
    // is left to the holder.
    EXPECT_TRUE(creature->HasFlags(Creature::kDemolished));
    EXPECT_FALSE(Tick().LiveCreatures().Contains(creature));
    EXPECT_FALSE(Tick().DemolishedCreatures().Contains(creature)) << "no list destroys it again";
    Tick().DeleteDemolishedCreatures();
    EXPECT_TRUE(destroyed.empty());
    // Dropping the last reference destroys the creature on the spot, with no further tick. It must
    // not be touched after this.
    holder = vyk::RefCountPtr<Creature>();
    EXPECT_EQ(destroyed, Log{"destroyed held"});
}

TEST_F(CreatureTickTest, TeardownDeletesEveryChainBeforeDestroyingAnyCreature)
{
    Log order;
    for (const char* label : {"a", "b"}) {
        const String name = String::FromText(label);
        CreatureCreateInfo info;
        info.name = &name;
        auto* creature = ::new (vyk::AllocKind::Creature) CountedCreature(info, &order);
        creature->m_label = label;
        auto* top = new ActingBehavior(nullptr);
        // The label is captured by value because the loop variable is gone when the chain is
        // deleted; the log is captured by reference and outlives both creatures.
        top->onDelete = [&order, label] { order.push_back(std::string("chain ") + label); };
        creature->SetTopBehavior(top);
        top->SetCreature(creature);
    }
    // Puts "b" on the hibernating list, so the order is checked across both lists and not just
    // within one.
    Tick().HibernateCreature(Tick().LiveCreatures().Entries().Back());
    Tick().ClearAllCreatures();
    // Teardown makes two passes. Handling one creature at a time would give "chain a", "destroyed
    // a", "chain b", and b's chain would be deleted when a was already gone.
    EXPECT_EQ(order, (Log{"chain a", "chain b", "destroyed a", "destroyed b"}));
    EXPECT_TRUE(Tick().LiveCreatures().IsEmpty());
    EXPECT_TRUE(Tick().HibernatingCreatures().IsEmpty());
}

TEST_F(CreatureTickTest, TheEndOfTickUpdatesShadowsOnTheirAnsweredGroundAndPrintsTheirCounters)
{
    collision.normal = {0, 0.6f, 0.8f};
    Creature* walker = Make({}, "a walker of the long name");
    Creature* volumed = Make({}, "volumed");
    auto* shadow = new RecordingShadow(false);
    auto* volume = new RecordingShadow(true);
    walker->SetShadow(shadow);
    volumed->SetShadow(volume);
    // SetShadow has subscribed the creature by itself; without that the end of tick would not
    // reach its shadow.
    EXPECT_TRUE(walker->HasFlags(Creature::kEndOfTickSubscriber));

    shadow->wantsProbe = true;
    // The probe runs straight down from z = 40 to z = -60. The answer comes back in the same
    // structure with its end moved to the hit, here z = 0.
    shadow->wanted.start = {5, 5, 40};
    shadow->wanted.end = {5, 5, -60};
    shadow->wanted.mask = 0x400;
    shadow->wanted.options = 2;
    shadow->build = 7;
    Tick().EndOfTickProcessCreatures();
    EXPECT_EQ(shadow->updates, 1);
    EXPECT_EQ(volume->updates, 0) << "drawn with its creature instead";
    ASSERT_EQ(collision.probes.size(), 1u);
    EXPECT_EQ(collision.probes[0].ignore, walker) << "the creature does not stand on itself";
    ASSERT_EQ(shadow->answers.size(), 1u);
    EXPECT_TRUE(shadow->answers[0].hit);
    EXPECT_EQ(shadow->answers[0].end, (Vec3{5, 5, 0}));
    EXPECT_EQ(shadow->answers[0].normal, (Vec3{0, 0.6f, 0.8f}));
    EXPECT_TRUE(Printed().empty()) << "the counters print under their flag only";

    DebugFlags::Set(kDebugCommon, CommonDebugFlag::DebugCreatureShadows);
    Tick().EndOfTickProcessCreatures();
    // The name is cut after "a walker of the". The 7 is what Update stored as build, the other
    // counters stay 0, and the volumed creature has no line since its shadow was not updated here.
    EXPECT_EQ(Printed(), std::vector<std::string>{"SHADOW:a walker of the build    7 RB    0 X    0 W    0\n"});
    device.ClearCalls();
    walker->SetFlags(Creature::kSkipFrame);
    Tick().EndOfTickProcessCreatures();
    // Still the two updates of the earlier ticks; the third tick passed the creature by.
    EXPECT_EQ(shadow->updates, 2) << "a skipped creature's shadow waits";
    DebugFlags::Clear(kDebugCommon, CommonDebugFlag::DebugCreatureShadows);
}

// The shadow's probe against a real collision world: a floor of static geometry at z = 0.
TEST(CreatureShadowProbeTest, ShadowProbesMeetTheCollisionWorld)
{
    collisiontest::CollisionWorld world(collisiontest::CollisionWorld::kStaticGroup);
    // This test does without the fixture, so the message types must be registered by hand before
    // the tick and the creature are made.
    MsgTypeScope msgTypes;
    vyk::RegisterCommonMsgTypes();
    vyktest::ScopedService<CreatureTick> tick;
    const String name = String::FromText("walker");
    CreatureCreateInfo info;
    info.name = &name;
    Creature* walker = ::new (vyk::AllocKind::Creature) Creature(info);
    auto* shadow = new RecordingShadow(false);
    walker->SetShadow(shadow);
    shadow->wantsProbe = true;
    shadow->wanted.start = {5, 5, 40};
    shadow->wanted.end = {5, 5, -60};
    shadow->wanted.mask = vyk::kCategoryStaticGeometry;
    shadow->wanted.options = vyk::kProbeSolid;
    tick->EndOfTickProcessCreatures();
    ASSERT_EQ(shadow->answers.size(), 1u);
    EXPECT_TRUE(shadow->answers[0].hit);
    EXPECT_EQ(shadow->answers[0].end, (Vec3{5, 5, 0})) << "on the floor";
    EXPECT_EQ(shadow->answers[0].normal, (Vec3{0, 0, 1}));
    // Clears the creatures while the tick, the message types and the world still exist; those
    // locals are destroyed in reverse order afterwards.
    tick->ClearAllCreatures();
}

TEST_F(CreatureTickTest, TimingLinesNameTheCreaturesAndTheEndOfTickListsTheTwentyOneSlowest)
{
    // Time moves only when a behaviour advances it, so measured durations are exact and the
    // printed lines can be compared as text.
    vyk::ManualClock clock;
    vyk::ScopedClock scoped(clock);
    for (int32_t i = 0; i < 25; ++i) {
        const std::string name = Cat("c", i);
        Creature* creature = Make({}, name.c_str());
        creature->RenderState().sim.simStepDt = 0.1f;
        // Creature i costs i in the step and 2 * i at the end of the tick. The index is captured
        // by value, as each behaviour needs its own.
        auto* top = new ActingBehavior([&clock, i] { clock.Advance(uint64_t(i)); },
                                       [&clock, i] { clock.Advance(uint64_t(i) * 2); });
        creature->SetTopBehavior(top);
        top->SetCreature(creature);
        // These creatures have no shadow to subscribe them, so the end-of-tick message has to be
        // asked for explicitly.
        Tick().SubscribeCreatureToMsg(CreatureTick::EndOfTickProcessMsgName(), creature);
    }

    DebugFlags::Set(kDebugTiming, DebugTimingFlag::CreatureTimes);
    DebugFlags::Set(kDebugTiming, DebugTimingFlag::OnlyCreatureTimesAbove10Microsec);
    Tick().ProcessCreatures();
    std::vector<std::string> lines = Printed();
    // Two heading lines, then c11 to c24, which makes 14. The limit is exclusive, so c10 with
    // exactly 10 is left out, while the heading still counts all 25.
    ASSERT_EQ(lines.size(), 2u + 14u);
    EXPECT_EQ(lines[0], "-------- process times --------\n");
    EXPECT_EQ(lines[1], "num creatures = 25\n");
    EXPECT_EQ(lines[2], "SIM, c11, 11, 0, 0, 0\n");
    EXPECT_EQ(lines[15], "SIM, c24, 24, 0, 0, 0\n");
    DebugFlags::Clear(kDebugTiming, DebugTimingFlag::CreatureTimes);
    DebugFlags::Clear(kDebugTiming, DebugTimingFlag::OnlyCreatureTimesAbove10Microsec);

    device.ClearCalls();
    DebugFlags::Set(kDebugTiming, DebugTimingFlag::CreatureEndOfTickTimes);
    Tick().EndOfTickProcessCreatures();
    DebugFlags::Clear(kDebugTiming, DebugTimingFlag::CreatureEndOfTickTimes);
    lines = Printed();
    ASSERT_EQ(lines.size(), 21u);
    // Sorted with the slowest first and cut at 21 lines: c24 with 2 * 24 = 48 down to c4 with 2 *
    // 4 = 8. The four cheapest, c3 to c0, drop out.
    EXPECT_EQ(lines[0], "c24     48\n");
    EXPECT_EQ(lines[20], "c4      8\n");
}

TEST_F(CreatureTickTest, TheDebugTableTakesTheInstalledRoutines)
{
    vyk::Array<vyk::Debug::TableColumn> columns;
    vyk::Array<vyk::Debug::TableCell> cells;
    Tick().AddTableColumns(columns);
    // With no routines installed both calls must leave the arrays as they were. The null creature
    // is fine here because the routine installed below ignores it.
    Tick().AddTableRow(nullptr, cells);
    EXPECT_TRUE(columns.IsEmpty());
    EXPECT_TRUE(cells.IsEmpty());

    Tick().SetTableRoutines([](vyk::Array<vyk::Debug::TableColumn>& out) { out.Add({String::FromText("name"), 8}); },
                            [](Creature*, vyk::Array<vyk::Debug::TableCell>& out) {
                                out.Add(vyk::Debug::TableCell::FromInt(7));
                            });
    Tick().AddTableColumns(columns);
    Tick().AddTableRow(nullptr, cells);
    // Takes the routines out again before the checks, so a failing ASSERT cannot leave them
    // installed.
    Tick().SetTableRoutines(nullptr, nullptr);
    ASSERT_EQ(columns.Count(), 1);
    EXPECT_STREQ(columns[0].title.CText(), "name");
    ASSERT_EQ(cells.Count(), 1);
}

TEST_F(CreatureTickTest, DebugTextGoesToTheGamesCameraViewsAtTheCreatureCutAt255Characters)
{
    Creature* creature = Make({}, "speaker");
    creature->SetPosRot({1, 2, 3}, {});
    const vyk::Vec4 white{1, 1, 1, 1};
    // Without a hook there is nowhere to send the text, so the call must simply return; it is not
    // among the texts counted below.
    DrawCreatureDebugTextAtBone(creature, white, 0, "no hook, %s", "no views");

    vyktest::ScopedService<GameSpecificBase, scenetest::RecordingSceneHook> hook;
    DrawCreatureDebugTextAtBone(creature, white, 0, "hp %d", 12);
    // Formatting 600 characters must stop at 255 without failing. Bone 9 does no harm either,
    // although this creature has no animation.
    DrawCreatureDebugTextAtBone(creature, white, 9, "%s", std::string(600, 'x').c_str());
    DrawCreatureDebugTextAtBone(nullptr, white, 0, "nobody");
    // Four calls but two texts: the one before the hook existed and the one for a null creature
    // draw nothing.
    ASSERT_EQ(hook->viewTexts.size(), 2u);
    EXPECT_EQ(hook->viewTexts[0].point, (Vec3{1, 2, 3})) << "a creature without an animation: where it stands";
    EXPECT_EQ(hook->viewTexts[0].colour, white);
    EXPECT_EQ(hook->viewTexts[0].text, "hp 12");
    EXPECT_EQ(hook->viewTexts[1].text, std::string(255, 'x'));
}

} // namespace
