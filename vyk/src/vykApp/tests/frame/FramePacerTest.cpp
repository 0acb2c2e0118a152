#include "vykApp/frame/FramePacer.h"

#include "vykSys/time/Timer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Waits on a fake clock: a sleep ends late by a fixed overshoot, as the system's do, and a yield takes a
// short slice. Counts what the pacer asked for.
class FakeWaiter : public vyk::FramePacer::Waiter {
public:
    FakeWaiter(vyk::ManualClock& clock, uint64_t overshootMicroseconds)
        : m_clock(clock), m_overshoot(overshootMicroseconds)
    {
    }

    void Sleep(uint32_t milliseconds) override
    {
        ++sleeps;
        m_clock.Advance(uint64_t(milliseconds) * 1000 + m_overshoot);
    }
    void Yield() override
    {
        yieldedMicroseconds += kYieldMicroseconds;
        m_clock.Advance(kYieldMicroseconds);
    }

    static constexpr uint64_t kYieldMicroseconds = 20;
    int sleeps = 0;
    uint64_t yieldedMicroseconds = 0;

private:
    vyk::ManualClock& m_clock;
    uint64_t m_overshoot;
};

class FramePacerTest : public testing::Test {
protected:
    // Runs frames whose own work takes the given microseconds in turn; answers the end time of each.
    std::vector<double> Run(vyk::FramePacer& pacer, const std::vector<uint64_t>& work, int frames)
    {
        std::vector<double> ends;
        pacer.EndFrame();
        ends.push_back(Now());
        for (int i = 0; i < frames; ++i) {
            m_clock.Advance(work[size_t(i) % work.size()]);
            pacer.EndFrame();
            ends.push_back(Now());
        }
        return ends;
    }
    double Now() { return PerfTicksToSeconds(ReadPerfCounter()); }

    vyk::ManualClock m_clock{1000, 1000000};
    vyk::ScopedClock m_scoped{m_clock};
};

TEST_F(FramePacerTest, HoldsSixtyFramesASecondWithoutSpinningTheFrame)
{
    // Sleeps that end up to a scheduler tick late, and frames from nearly nothing to nearly a period.
    for (uint64_t overshoot : {0u, 80u, 600u, 1500u}) {
        FakeWaiter waiter(m_clock, overshoot);
        vyk::FramePacer pacer(60.0, &waiter);
        const std::vector<double> ends = Run(pacer, {200, 3000, 9000, 16000, 5000}, 300);
        const double rate = 300.0 / (ends.back() - ends.front());
        EXPECT_NEAR(rate, 60.0, 0.3) << "overshoot " << overshoot;
        // The waiting is sleeps; yields fill at most the last two milliseconds of a frame.
        EXPECT_LE(waiter.yieldedMicroseconds, 300u * 2000u) << "overshoot " << overshoot;
        EXPECT_GE(waiter.sleeps, 200) << "overshoot " << overshoot;
    }
}

TEST_F(FramePacerTest, FramesEndOnTheScheduleWhateverTheirWork)
{
    FakeWaiter waiter(m_clock, 0);
    vyk::FramePacer pacer(60.0, &waiter);
    const std::vector<double> ends = Run(pacer, {1000, 12000, 16000}, 30);
    for (size_t i = 1; i < ends.size(); ++i)
        EXPECT_NEAR(ends[i] - ends[0], double(i) / 60.0, 25e-6) << "frame " << i;
}

TEST_F(FramePacerTest, FrameOverItsPeriodIsFollowedAtOnceAndTheScheduleCatchesUp)
{
    FakeWaiter waiter(m_clock, 0);
    vyk::FramePacer pacer(60.0, &waiter);
    // The second frame's work takes 25 ms: it ends 8.3 ms past its deadline, less than a period, with no
    // wait; the third ends on its own deadline of the first schedule.
    const std::vector<double> ends = Run(pacer, {5000, 25000, 1000, 1000}, 4);
    EXPECT_NEAR(ends[2] - ends[0], 1.0 / 60.0 + 0.025, 25e-6);
    EXPECT_NEAR(ends[3] - ends[0], 3.0 / 60.0, 25e-6);
    EXPECT_NEAR(ends[4] - ends[0], 4.0 / 60.0, 25e-6);
}

TEST_F(FramePacerTest, StallOfMoreThanAPeriodStartsANewSchedule)
{
    FakeWaiter waiter(m_clock, 0);
    vyk::FramePacer pacer(60.0, &waiter);
    const std::vector<double> ends = Run(pacer, {1000, 1000, 200000, 1000, 1000}, 5);
    // The stalled frame ends when its work does; the ones after it get whole periods again instead of
    // being rushed through the deadlines the stall missed.
    EXPECT_NEAR(ends[3] - ends[2], 0.2, 25e-6);
    EXPECT_NEAR(ends[4] - ends[3], 1.0 / 60.0, 25e-6);
    EXPECT_NEAR(ends[5] - ends[4], 1.0 / 60.0, 25e-6);
}

} // namespace

namespace {

// The game's frame device, and so its pacer, is made before the program's clock is chosen.
TEST(FramePacerClockTest, PacerMadeBeforeItsClockKeepsThatClocksRate)
{
    vyk::ManualClock clock(1000, 1000000);
    FakeWaiter waiter(clock, 0);
    vyk::FramePacer pacer(60.0, &waiter);
    vyk::ScopedClock scoped(clock);
    pacer.EndFrame();
    const double start = PerfTicksToSeconds(ReadPerfCounter());
    for (int i = 0; i < 60; ++i) {
        clock.Advance(1000);
        pacer.EndFrame();
    }
    EXPECT_NEAR(PerfTicksToSeconds(ReadPerfCounter()) - start, 1.0, 1e-4);
}

} // namespace
