/*
 * Checks tick conversion, cycle stamps and cycle rate measurement against clocks whose time the
 * tests control, so no result depends on the machine. Each test builds a clock, installs it
 * through a ScopedClock, and then calls the free timer functions, which read the installed clock.
 * ManualClock is given its cycle rate and moves by Advance, while SteppingClock moves itself when
 * polled and counts those polls. That count shows whether a rate was calibrated by waiting or
 * obtained more cheaply.
 */
#include "vykSys/time/Timer.h"

#include <gtest/gtest.h>

namespace {

// A clock whose performance counter moves one microsecond on every read and whose cycle counter runs
// at a rate it does not tell, so that using it calibrates.
class SteppingClock : public vyk::Clock {
public:
    explicit SteppingClock(uint32_t cyclesPerMicrosecond) : m_rate(cyclesPerMicrosecond) {}
    // Since reading moves the time, a loop that polls until a span has passed ends without real
    // waiting.
    PerfTicks ReadPerfCounter() override { return ++m_microseconds; }
    int64_t PerfFrequency() const override { return 1000000; }
    // Derived from the same count as the performance counter, so cycles divided by microseconds
    // give exactly m_rate over any span.
    uint64_t ReadCycles() override { return m_microseconds * m_rate; }
    // Both counters, without a read.
    void Advance(uint64_t microseconds) { m_skipped += microseconds, m_microseconds += microseconds; }
    // Each read adds one microsecond, so what remains after taking out the time added by Advance
    // is the number of reads.
    int reads() const { return static_cast<int>(m_microseconds - m_skipped); }

private:
    uint64_t m_rate;
    uint64_t m_microseconds = 0;
    uint64_t m_skipped = 0;
};

TEST(TimerTest, TickConversionsRoundToNearestAtEveryFrequency)
{
    struct Case {
        int64_t frequency;
        PerfTicks ticks;
        int64_t milliseconds;
        int64_t microseconds;
    };
    // Milliseconds must be rounded from the ticks, not from rounded microseconds: 1499600 ns is
    // 1.4996 ms and gives 1, though its 1500 microseconds would round up to 2.
    const Case cases[] = {
        {1000000000, 1499600, 1, 1500}, // the system clock's nanoseconds
        {1000000000, 1500000, 2, 1500},
        {1000000000, 1499, 0, 1},
        {1000000000, 1500, 0, 2},
        {10000000, 14996, 1, 1500},
        {10000000, 15000, 2, 1500},
        {1000000, 0, 0, 0},
    };
    for (const Case& c : cases) {
        vyk::ManualClock clock(1000, c.frequency);
        vyk::ScopedClock use(clock);
        EXPECT_EQ(PerfTicksToMilliseconds(c.ticks), c.milliseconds) << c.ticks << " at " << c.frequency;
        EXPECT_EQ(PerfTicksToMicroseconds(c.ticks), c.microseconds) << c.ticks << " at " << c.frequency;
    }
}

TEST(TimerTest, TicksFromTimeAreZeroForNoTimeAndTruncatedOtherwise)
{
    // At 1 MHz a tick is one microsecond, so the expected ticks below are plain microsecond
    // counts.
    vyk::ManualClock clock(1000, 1000000);
    vyk::ScopedClock use(clock);
    EXPECT_EQ(PerfTicksFromSeconds(0.0f), 0);
    EXPECT_EQ(PerfTicksFromSeconds(-2.5f), 0);
    EXPECT_EQ(PerfTicksFromSeconds(0.5f), 500000);
    EXPECT_EQ(PerfTicksFromMilliseconds(0), 0);
    EXPECT_EQ(PerfTicksFromMilliseconds(250), 250000);
    EXPECT_EQ(PerfTicksFromMicroseconds(4096), 4096);
    // Too large for a signed 32-bit integer, and a float would lose the final 1.
    EXPECT_EQ(PerfTicksFromMicroseconds(4000000001u), 4000000001);
    EXPECT_DOUBLE_EQ(PerfTicksToSeconds(2500000), 2.5);
}

TEST(TimerTest, ElapsedMicrosecondsSpansOneWrapOfTheStamp)
{
    vyk::ManualClock clock(1000);
    vyk::ScopedClock use(clock);
    // Starts 1500 cycles short of 2^32. Three microseconds add 3000 cycles, leaving the 32-bit
    // counter at 1500, and the unsigned difference from the stamp is still 3000.
    clock.SetCycleBase(0x100000000ull - 1500);
    const uint32_t stamp = ReadCycleCounter();
    clock.Advance(3);
    EXPECT_LT(ReadCycleCounter(), stamp); // the counter has wrapped
    EXPECT_EQ(ElapsedMicroseconds(stamp), 3u);
}

TEST(TimerTest, LongIntervalsNeedTheWideStamp)
{
    vyk::ManualClock clock(1000);
    vyk::ScopedClock use(clock);
    const uint32_t stamp = ReadCycleCounter();
    const uint64_t wideStamp = ReadCycleCounter64();
    clock.Advance(10000000); // 10^10 cycles, more than 2^32
    EXPECT_EQ(ElapsedMicroseconds64(wideStamp), 10000000u);
    // The 32-bit difference keeps only 10^10 modulo 2^32, 1410065408 cycles, or about 1.41 seconds
    // instead of 10.
    EXPECT_NE(ElapsedMicroseconds(stamp), 10000000u);
}

TEST(TimerTest, CalibrationCountsCyclesOverTenMilliseconds)
{
    SteppingClock clock(2400);
    vyk::ScopedClock use(clock);
    EXPECT_EQ(CalibrateCycleCounter(), 2400u);
    const int readsAfterCalibration = clock.reads();
    // At one microsecond a read, spanning ten milliseconds takes at least 10000 reads.
    EXPECT_GE(readsAfterCalibration, 10000);
    EXPECT_EQ(CyclesPerMicrosecond(), 2400u);
    EXPECT_EQ(clock.reads(), readsAfterCalibration); // kept, not measured again
}

TEST(TimerTest, CycleRateIsCalibratedOnFirstUseAndFallsBackTo500)
{
    // With a rate of 0 the cycle counter stays at 0, so measuring finds no cycles and the fallback
    // applies.
    SteppingClock stopped(0);
    vyk::ScopedClock use(stopped);
    EXPECT_EQ(CyclesPerMicrosecond(), 500u);
    EXPECT_GT(stopped.reads(), 0);
}

// A clock that does not know its rate, first used a calibration's span or more after it was installed:
// the rate comes from the time since, without waiting; used sooner, it is calibrated.
TEST(TimerTest, CycleRateIsMeasuredSinceTheClockWasInstalledWhenThatIsLongEnough)
{
    struct Case {
        uint64_t advance;
        uint32_t rate;
        bool calibrated;
    };
    // The span needed is 10000 microseconds: 20000 exceeds it and 9990 falls just short. The
    // hour-long case passes 2^32 cycles, so a 32-bit difference would give a wrong rate.
    const Case cases[] = {{20000, 2400, false}, {3600000000, 3100, false}, {9990, 2400, true}};
    for (const Case& c : cases) {
        SteppingClock clock(c.rate);
        // Must come before Advance, because the measured span starts when the clock is installed.
        vyk::ScopedClock use(clock);
        clock.Advance(c.advance);
        EXPECT_EQ(CyclesPerMicrosecond(), c.rate) << c.advance;
        EXPECT_EQ(clock.reads() >= 10000, c.calibrated) << c.advance << ": " << clock.reads() << " reads";
    }
}

TEST(TimerTest, ClockThatKnowsItsRateIsNotCalibrated)
{
    vyk::ManualClock clock(3);
    vyk::ScopedClock use(clock);
    EXPECT_EQ(CyclesPerMicrosecond(), 3u);
    const uint32_t stamp = ReadCycleCounter();
    // 48000 cycles at 3 per microsecond.
    clock.Advance(16000);
    EXPECT_EQ(ElapsedMicroseconds(stamp), 16000u);
}

} // namespace
