/*
 * Checks a static deleter that destroys objects at once, or queues them while deferral is on and
 * destroys them later in the order they were handed over. Doomed objects write their id to a
 * shared list from the destructor, so the list shows what was destroyed and when. Flush works the
 * queue off within a time budget, which the tests control with a manual clock that the objects
 * themselves can advance. The fixture creates the queue before each test and destroys it
 * afterwards.
 */
#include "vykSys/time/DeferredDeleter.h"

#include "vykSys/time/Timer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class Base {
public:
    virtual ~Base() = default;
};

// Notes its destruction; taking apart may cost time on the test's clock or queue another object.
class Doomed : public Base {
public:
    Doomed(int id, std::vector<int>& destroyed) : m_id(id), m_destroyed(destroyed) {}
    ~Doomed() override
    {
        // The id is noted before next is passed on, so when next is destroyed at once its id
        // follows this one.
        m_destroyed.push_back(m_id);
        if (clock)
            clock->Advance(cost);
        if (next)
            DeferredDeleter::Delete(next);
    }

    vyk::ManualClock* clock = nullptr;
    uint64_t cost = 0;
    Base* next = nullptr;

private:
    int m_id;
    std::vector<int>& m_destroyed;
};

class DeferredDeleterTest : public ::testing::Test {
protected:
    void SetUp() override { DeferredDeleter::Create(); }
    // Runs while the destroyed list still exists, so objects left in the queue can note their ids.
    void TearDown() override { DeferredDeleter::Destroy(); }

    Doomed* Make(int id) { return new Doomed(id, destroyed); }

    std::vector<int> destroyed;
};

TEST_F(DeferredDeleterTest, DeletesAtOnceUnlessDeferring)
{
    DeferredDeleter::Delete(Make(1));
    EXPECT_EQ(destroyed, std::vector<int>{1});
    DeferredDeleter::Delete(static_cast<Base*>(nullptr));

    DeferredDeleter::BeginDeferral();
    DeferredDeleter::Delete(static_cast<Base*>(Make(2)));
    DeferredDeleter::Delete(Make(3));
    EXPECT_EQ(destroyed, std::vector<int>{1});
    EXPECT_EQ(DeferredDeleter::Count(), 2);

    // A budget of 0 is spent before the first object, so nothing is destroyed.
    DeferredDeleter::Flush(0);
    EXPECT_EQ(DeferredDeleter::Count(), 2);
    DeferredDeleter::EndDeferral();
    EXPECT_EQ(destroyed, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(DeferredDeleter::IsEmpty());
    EXPECT_FALSE(DeferredDeleter::IsDeferring());

    DeferredDeleter::EndDeferral(); // on an empty queue: nothing to do
    EXPECT_FALSE(DeferredDeleter::IsDeferring());
}

TEST_F(DeferredDeleterTest, FlushSpendsItsBudgetFrameByFrame)
{
    vyk::ManualClock clock;
    vyk::ScopedClock use(clock);
    DeferredDeleter::BeginDeferral();
    for (int id = 0; id < 6; ++id) {
        Doomed* doomed = Make(id);
        doomed->clock = &clock;
        doomed->cost = 5000;
        DeferredDeleter::Delete(doomed);
    }

    // Tested before each object: at 0, 5000, 10000 and 15000 microseconds; the fourth overruns.
    DeferredDeleter::Flush(DeferredDeleter::kFrameBudget);
    EXPECT_EQ(destroyed, (std::vector<int>{0, 1, 2, 3}));
    // The budget starts afresh with each call: the first four objects moved the clock on by 20000,
    // yet 4 and 5 still go.
    DeferredDeleter::Flush(DeferredDeleter::kFrameBudget);
    EXPECT_EQ(destroyed.size(), 6u);
    EXPECT_TRUE(DeferredDeleter::IsEmpty());
    EXPECT_TRUE(DeferredDeleter::IsDeferring()); // until the region manager ends it
}

TEST_F(DeferredDeleterTest, LargeBudgetEmptiesTheQueue)
{
    vyk::ManualClock clock;
    vyk::ScopedClock use(clock);
    DeferredDeleter::BeginDeferral();
    for (int id = 0; id < 50; ++id)
        DeferredDeleter::Delete(Make(id));
    // These objects do not advance the clock, so no time passes and even a budget of 1 lasts for
    // all 50.
    DeferredDeleter::Flush(1);
    EXPECT_EQ(destroyed.size(), 50u);
}

TEST_F(DeferredDeleterTest, ObjectsReleasedByQueuedObjectsJoinTheQueue)
{
    vyk::ManualClock clock;
    vyk::ScopedClock use(clock);
    DeferredDeleter::BeginDeferral();
    Doomed* first = Make(1);
    first->next = Make(2);
    DeferredDeleter::Delete(first);
    DeferredDeleter::Delete(Make(3));

    // Destroying 1 queues 2 behind 3, and the same flush goes on to reach it.
    DeferredDeleter::Flush(DeferredDeleter::kFrameBudget);
    EXPECT_EQ(destroyed, (std::vector<int>{1, 3, 2}));

    Doomed* fourth = Make(4);
    fourth->next = Make(5);
    DeferredDeleter::Delete(fourth);
    DeferredDeleter::EndDeferral(); // no longer deferring: 5 goes at once
    EXPECT_EQ(destroyed, (std::vector<int>{1, 3, 2, 4, 5}));
}

TEST_F(DeferredDeleterTest, WithoutAQueueEverythingGoesAtOnce)
{
    DeferredDeleter::BeginDeferral();
    DeferredDeleter::Delete(Make(1));
    DeferredDeleter::Destroy(); // destroys what it still owns
    EXPECT_EQ(destroyed, std::vector<int>{1});

    // Without a queue the request to defer has no effect. TearDown will call Destroy a second time
    // after this.
    DeferredDeleter::BeginDeferral();
    DeferredDeleter::Delete(Make(2));
    EXPECT_EQ(destroyed, (std::vector<int>{1, 2}));
    EXPECT_TRUE(DeferredDeleter::IsEmpty());
}

} // namespace
