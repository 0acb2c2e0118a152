/*
 * Runs script timers in both ways they can advance: free, through the script manager's Update, and
 * awaited, through the process messages of the creature whose script thread waits. Two small
 * script classes, compiled from the text below, serve as the listener and the waiter. The fixture
 * keeps one timer variable for the tests, and the checks read the scripts' data members and the
 * timer's remaining time after chosen steps. Which of the two clocks moves a timer is the main
 * thing to keep apart here.
 */
#include "game/script/natives/TimerType.h"
#include "game/script/classes/Screaturescript.h"
#include "game/script/tests/ShippedScriptClasses.h"
#include "tests/support/CreatureServices.h"
#include "vykApp/frame/GameBase.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/message/CommonMsgs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace timertypetest {

// A listener that counts its timer events and keeps the id of the timer that ran out, and a waiter that
// waits once on its own timer.
const char* const kPackage = R"(
script Listener : CreatureScript
{
    data int fired;
    data int timerId;
    event OnTimerExpired(Timer t)
    {
        set fired = fired + 1;
        set timerId = t.Id();
    }
}
script Waiter : CreatureScript
{
    data Timer clock;
    data bool done;
    sequence start()
    {
        clock.Wait(2.0, false);
        set done = true;
    }
}
)";

class TimerTypeTest : public ::testing::Test, public vyktest::CreatureServices {
protected:
    void SetUp() override
    {
        // Load answers with an error text, so an empty string means the package compiled.
        ASSERT_EQ(shipped.Load("test", kPackage), "");
        type.CreateValue(&word, 0);
    }
    void TearDown() override
    {
        type.DestroyValue(&word);
        tick->ClearAllCreatures();
    }

    Creature* Make(const char* name, const char* script)
    {
        const vyk::String text = vyk::String::FromText(name);
        const vyk::String path = vyk::String::FromText(script);
        CreatureCreateInfo info;
        // The info holds pointers to these local strings, which is enough because the creature is
        // constructed before they go out of scope.
        info.name = &text;
        info.scriptName = &path;
        return ::new (vyk::AllocKind::Creature) Creature(info);
    }
    NTtimer::Slot Timer() { return {&word}; }
    // The frames' times through the free-running set; the count of the listener's events after each.
    std::vector<int32_t> Run(const std::vector<float>& frames, const vyk::ScriptObject& listener)
    {
        std::vector<int32_t> fired;
        for (float dt : frames) {
            shipped.scripts->Update(dt);
            // The script never resets its counter, so each entry is the total so far, not the
            // events of that frame.
            fired.push_back(ScriptMember<int32_t>(listener, "fired"));
        }
        return fired;
    }
    // Advances one creature by a frame. Threads of its script move on through this message, not
    // through the script manager's Update, and each step counts as a new frame.
    static void Step(Creature* creature, float dt)
    {
        ++FrameNumber;
        vyk::ProcessMsg process(dt, 1.0f);
        creature->HandleMsg(process);
    }
    // The slot of a data member of the object.
    vyk::ScriptWord* Member(vyk::ScriptObject& object, const char* name)
    {
        uint32_t offset = 0;
        // A member is reached in two stages: its name gives a key in the shared name table, and
        // the key gives the offset into the object's data.
        const int32_t key = shipped.scripts->Names().Find(name, uint32_t(std::strlen(name)));
        EXPECT_TRUE(key >= 0 && object.FindDataOffset(uint16_t(key), offset));
        return reinterpret_cast<vyk::ScriptWord*>(object.Data() + offset);
    }

    ShippedScriptPackages shipped;
    NTtimer type;
    vyk::ScriptWord word = 0;
};

TEST_F(TimerTypeTest, ATimerTellsItsListenerWhenItRunsOutAndRepeatsWithItsPeriod)
{
    struct Case {
        float seconds;
        bool repeat;
        std::vector<float> frames;
        std::vector<int32_t> fired;
        bool runningAfter;
    };
    // Six frames of 0.3 make 1.8 and the seventh 2.1, so a 2 second timer fires there. The
    // repeating row covers 20 frames of 0.25, five seconds in all, and fires at each fourth frame.
    const Case cases[] = {
        // Past 2 s only in the seventh frame.
        {2.0f, false, {0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f}, {0, 0, 0, 0, 0, 0, 1, 1}, false},
        // Landing exactly on 0 tells the listener too.
        {1.0f, false, {0.5f, 0.5f, 0.5f}, {0, 1, 1}, false},
        // Once a second for five seconds, and still running.
        {1.0f, true, std::vector<float>(20, 0.25f),
         {0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5},
         true},
    };
    for (const Case& c : cases) {
        // Each case has a listener of its own, whose count starts at 0, while the timer variable
        // is reused; it must therefore be stopped and armed afresh between cases.
        Creature* creature = Make("listener", "test/listener");
        NTtimer::SetListener(Timer(), creature->Script());
        NTtimer::Run(Timer(), c.seconds, c.repeat);
        EXPECT_TRUE(NTtimer::IsRunning(Timer()));
        EXPECT_EQ(Run(c.frames, *creature->Script()), c.fired) << c.seconds << " " << c.repeat;
        EXPECT_EQ(NTtimer::IsRunning(Timer()), c.runningAfter);
        // The event passes the timer itself, so the id the script stored must be this variable's.
        EXPECT_EQ(ScriptMember<int32_t>(*creature->Script(), "timerid"), NTtimer::Id(Timer()));
        NTtimer::Stop(Timer());
        EXPECT_FALSE(NTtimer::IsRunning(Timer()));
        shipped.scripts->Update(0.25f);
        tick->ClearAllCreatures();
    }
}

TEST_F(TimerTypeTest, TimersHaveIdsOfTheirOwnAndAnEmptyVariableDoesNothing)
{
    vyk::ScriptWord other = 0;
    type.CreateValue(&other, 0);
    // Id 0 is what an empty variable answers below, so a real timer must not have it.
    EXPECT_NE(NTtimer::Id(Timer()), 0);
    EXPECT_NE(NTtimer::Id(Timer()), NTtimer::Id({&other}));
    type.DestroyValue(&other);

    const NTtimer::Slot none{nullptr};
    NTtimer::Run(none, 1.0f, false);
    EXPECT_EQ(NTtimer::Wait(none, 1.0f, false), nullptr);
    EXPECT_FALSE(NTtimer::IsRunning(none));
    EXPECT_EQ(NTtimer::Id(none), 0);
}

TEST_F(TimerTypeTest, ATimerWhoseListenerWasDeletedRunsOutQuietly)
{
    Creature* creature = Make("listener", "test/listener");
    NTtimer::SetListener(Timer(), creature->Script());
    NTtimer::Run(Timer(), 0.5f, false);
    // The listener goes while the timer is still armed; the update then passes its 0.5 seconds,
    // and the timer must end without a log line.
    tick->ClearAllCreatures();
    shipped.scripts->Update(1.0f);
    EXPECT_FALSE(NTtimer::IsRunning(Timer()));
    EXPECT_EQ(log.All(), "");
}

TEST_F(TimerTypeTest, AWaitedTimerIsReArmedInPlaceAndStoppingItEndsTheWait)
{
    Creature* creature = Make("waiter", "test/waiter");
    vyk::ScriptObject* script = creature->Script();
    const NTtimer::Slot clock{Member(*script, "clock")};
    // The sequence exists before any step: making the creature has already run the script's start
    // as far as its Wait.
    TimerSequence* waited = clock.Value()->Sequence();
    ASSERT_NE(waited, nullptr);
    // Leaves 0.5 of the 2 seconds, so the later step of 2.0 would finish the wait had Run not
    // armed it again.
    Step(creature, 1.5f);
    // Run while the thread waits: the same sequence, armed again, and nothing runs free.
    NTtimer::Run(clock, 3.0f, false);
    EXPECT_EQ(clock.Value()->Sequence(), waited);
    // The free-running set moves on by 2 seconds, yet the timer keeps its full 3, because it
    // belongs to the waiting thread.
    shipped.scripts->Update(2.0f);
    EXPECT_FLOAT_EQ(clock.Value()->remaining, 3.0f);
    // The thread's own step takes 2 of the 3 seconds, which leaves the script waiting.
    Step(creature, 2.0f);
    EXPECT_FALSE(ScriptMember<bool>(*script, "done"));
    NTtimer::Stop(clock);
    EXPECT_EQ(clock.Value()->Sequence(), nullptr);
    // Stop ends the wait, but the script gets past it only when its creature is next stepped.
    Step(creature, 0.1f);
    EXPECT_TRUE(ScriptMember<bool>(*script, "done"));

    // Waiting on a timer that ran free takes it out of the free-running set.
    NTtimer::Run(Timer(), 1.0f, false);
    vyk::Sequence* taken = NTtimer::Wait(Timer(), 1.0f, false);
    shipped.scripts->Update(0.5f);
    EXPECT_FLOAT_EQ(Timer().Value()->remaining, 1.0f);
    // Nobody steps the sequence that Wait returned, so the test ends it, and the timer lets go of
    // it.
    taken->Stop();
    EXPECT_EQ(Timer().Value()->Sequence(), nullptr);
}

} // namespace timertypetest
