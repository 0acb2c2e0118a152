/*
 * Checks a table of timing counters in which an instance, found by a pair of names, owns one cell
 * for each combination of timer and phase. The cell layout is fixed by the first frame or the
 * first instance, and adding a timer later lays it out anew. Instances are reference counted,
 * linked from newest to oldest and addressed by 16-bit indices that are reused once freed. While
 * the database is enabled, a frame runs from BeginFrame, which clears the counters, to EndFrame,
 * which tells the listeners.
 */
#include "vykSys/time/TimeDatabase.h"

#include "tests/support/TestText.h"
#include "vykSys/time/Timer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Debug::TimeDatabase;
using vyk::String;

TEST(TimeDatabaseTest, FirstFrameAddsThePhaseOtherWhenThereIsNone)
{
    TimeDatabase database;
    // The first added timer gets index 1, because timer 0 is Other. There are no cells until the
    // layout is fixed.
    EXPECT_EQ(database.AddTimer(S("Creature")), 1);
    EXPECT_EQ(database.CellsPerInstance(), 0u);

    database.BeginFrame();
    ASSERT_EQ(database.PhaseCount(), 1);
    EXPECT_EQ(database.PhaseName(0), "Other");
    EXPECT_EQ(database.TimerName(0), "Other");
    EXPECT_EQ(database.CellsPerInstance(), 2u);
}

TEST(TimeDatabaseTest, AddingAfterTheLayoutIsFixedLaysItOutAgain)
{
    TimeDatabase database;
    EXPECT_EQ(database.AddPhase(S("Simulation")), 0);
    EXPECT_EQ(database.AddPhase(S("Render")), 1);
    const uint16_t first = database.GetInstance(S("Update"), S("Creature"));
    EXPECT_EQ(database.CellsPerInstance(), 2u);
    database.Cells(first)[database.CellIndex(0, 1)] = 77;

    EXPECT_EQ(database.AddTimer(S("Script")), 1);
    // Two phases by two timers, Other and Script. The 77 written under the old layout is gone:
    // both instances start again from zero.
    ASSERT_EQ(database.CellsPerInstance(), 4u);
    const uint16_t second = database.GetInstance(S("Draw"), S("Creature"));
    for (uint16_t index : {first, second})
        for (uint32_t i = 0; i < 4; ++i)
            EXPECT_EQ(database.Cells(index)[i], 0u) << index << ", " << i;
}

TEST(TimeDatabaseTest, SameNamesShareOneCountedInstance)
{
    TimeDatabase database;
    const uint16_t index = database.GetInstance(S("Tick"), S("Creature"));
    EXPECT_EQ(database.GetInstance(S("Tick"), S("Creature")), index);
    EXPECT_NE(database.GetInstance(S("Creature"), S("Tick")), index); // the order of the names counts
    EXPECT_EQ(database.LiveInstanceCount(), 2);

    database.ReleaseInstance(index);
    EXPECT_NE(database.Cells(index), nullptr); // one reference left
    // The second GetInstance raised the count to 2, so only this second release frees the record.
    database.ReleaseInstance(index);
    EXPECT_EQ(database.Cells(index), nullptr);
    database.ReleaseInstance(index); // no longer live: ignored
    EXPECT_EQ(database.LiveInstanceCount(), 1);

    // The freed record is used again, with its counters cleared.
    EXPECT_EQ(database.GetInstance(S("Other"), S("Group")), index);
}

TEST(TimeDatabaseTest, LiveInstancesAreListedNewestFirst)
{
    TimeDatabase database;
    const uint16_t a = database.GetInstance(S("a"), S("g"));
    const uint16_t b = database.GetInstance(S("b"), S("g"));
    const uint16_t c = database.GetInstance(S("c"), S("g"));
    // Taking out the middle one means c must now lead straight to a.
    database.ReleaseInstance(b);

    std::vector<uint16_t> listed;
    for (uint16_t i = database.NewestInstance(); i != TimeDatabase::kNoInstance; i = database.OlderInstance(i))
        listed.push_back(i);
    EXPECT_EQ(listed, (std::vector<uint16_t>{c, a}));

    database.ReleaseInstance(c);
    database.ReleaseInstance(a);
    EXPECT_EQ(database.NewestInstance(), TimeDatabase::kNoInstance);
}

TEST(TimeDatabaseTest, InstancesOutgrowTheReservedRoom)
{
    TimeDatabase database;
    database.AddTimer(S("Creature"));
    // Goes past the reserved room, so the records have to grow; timer2, made before that, must
    // still be found under its old index.
    const int32_t count = TimeDatabase::kReservedInstances + 5;
    for (int32_t i = 0; i < count; ++i) {
        String name;
        name.Format(16, "timer%d", i);
        ASSERT_EQ(database.GetInstance(name, S("g")), i);
    }
    database.Cells(static_cast<uint16_t>(count - 1))[1] = 3;
    EXPECT_EQ(database.GetInstance(S("timer2"), S("g")), 2);
    EXPECT_EQ(database.LiveInstanceCount(), count);
}

TEST(TimeDatabaseTest, EveryIndexCanBeTakenButTheMarker)
{
    TimeDatabase database;
    for (int32_t i = 0; i < TimeDatabase::kNoInstance; ++i) {
        String name;
        name.Format(16, "%d", i);
        ASSERT_EQ(database.GetInstance(name, String()), i);
    }
    // The indices below the marker are all in use, so a new name gets the marker itself; releasing
    // 7 makes that index the next one given out.
    EXPECT_EQ(database.GetInstance(S("one too many"), String()), TimeDatabase::kNoInstance);
    database.ReleaseInstance(TimeDatabase::kNoInstance); // not an instance: ignored
    database.ReleaseInstance(7);
    EXPECT_EQ(database.GetInstance(S("one too many"), String()), 7);
}

class RecordingListener : public Debug::TimeListener {
public:
    void OnEndFrame(TimeDatabase& database) override
    {
        ++calls;
        activeDuringCall = Debug::TimingActive;
        if (removeSelf)
            database.RemoveListener(this);
    }
    int calls = 0;
    // Starts true, so a listener that is never called fails the check for false.
    bool activeDuringCall = true;
    bool removeSelf = false;
};

TEST(TimeDatabaseTest, FramesClearCountersAndTellListenersWhileEnabled)
{
    TimeDatabase database;
    // once goes in ahead of always, so its removal during the call happens while always is still
    // waiting to be told.
    RecordingListener once, always;
    once.removeSelf = true;
    database.AddListener(&once);
    database.AddListener(&always);
    database.AddListener(&always);
    const uint16_t index = database.GetInstance(S("Tick"), S("Creature"));

    database.BeginFrame();
    database.Cells(index)[0] = 5;
    database.CountRender();
    database.CountRender();
    EXPECT_EQ(database.RenderCount(), 2);
    EXPECT_FALSE(Debug::TimingActive);
    database.EndFrame();
    EXPECT_EQ(always.calls, 0); // not enabled

    database.SetEnabled(true);
    database.BeginFrame();
    EXPECT_EQ(database.Cells(index)[0], 0u);
    EXPECT_EQ(database.RenderCount(), 0);
    EXPECT_TRUE(Debug::TimingActive);
    // TimingActive is cleared before the listeners are told, so a listener already sees it false.
    database.EndFrame();
    EXPECT_FALSE(Debug::TimingActive);
    EXPECT_FALSE(always.activeDuringCall);

    database.BeginFrame();
    database.EndFrame();
    EXPECT_EQ(once.calls, 1);
    EXPECT_EQ(always.calls, 2); // added once, and not skipped when the one before removed itself
    database.ReleaseInstance(index);
}

TEST(TimeDatabaseTest, CountersConvertFromCyclesToMicroseconds)
{
    vyk::ManualClock clock(3000);
    vyk::ScopedClock use(clock);
    TimeDatabase database;
    const uint16_t index = database.GetInstance(S("Tick"), S("Creature"));
    // One cycle short of 251 microseconds at 3000 cycles each: 752999 / 3000 is cut down to 250,
    // not rounded.
    database.Cells(index)[0] = 3000 * 250 + 2999;
    database.ConvertToMicroseconds(index);
    EXPECT_EQ(database.Cells(index)[0], 250u);
}

} // namespace
