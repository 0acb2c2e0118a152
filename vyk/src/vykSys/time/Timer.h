#pragma once

#include <cstdint>

// The program's two clocks. The performance counter (64-bit ticks) measures frame times and load
// statistics; the cycle counter measures short intervals in microseconds for time-sliced work, which
// stamps the counter before a piece of work and stops when ElapsedMicroseconds reaches its budget.
// Cycle stamps are 32 bits and their differences wrap modulo 2^32: one interval may be up to 2^32
// cycles long (about a second and a half at 3 GHz). Intervals that must survive longer use the 64-bit
// stamps of ReadCycleCounter64 and ElapsedMicroseconds64.
//
// Both clocks read through a replaceable Clock so that tests and tools can drive every time-sliced
// loop with a clock they advance by hand.

// A count of performance-counter ticks, or a difference of two counts.
using PerfTicks = int64_t;

namespace vyk {

// Where the time comes from. The system clock is the monotonic clock in nanoseconds for the
// performance counter, and for the cycle counter the processor's time-stamp counter on x86-64 or the
// monotonic clock in microseconds elsewhere (one "cycle" per microsecond, so nothing to calibrate).
class Clock {
public:
    virtual ~Clock() = default;

    virtual PerfTicks ReadPerfCounter() = 0;
    // Performance-counter ticks per second; above 0.
    virtual int64_t PerfFrequency() const = 0;
    // The free-running counter behind cycle stamps.
    virtual uint64_t ReadCycles() = 0;
    // The cycle counter's rate when the clock knows it; 0 has it calibrated against the performance
    // counter on first use.
    virtual uint32_t KnownCyclesPerMicrosecond() const { return 0; }
};

// Installs a clock (not owned) and answers the one it replaces; null goes back to the system clock.
// The cycle rate is taken or calibrated again on its next use.
Clock* SetClock(Clock* clock);

// A clock that moves only when told to: Advance adds microseconds to both counters. A rate or a
// frequency of 0 counts as 1.
class ManualClock : public Clock {
public:
    explicit ManualClock(uint32_t cyclesPerMicrosecond = 1000, int64_t perfFrequency = 1000000);

    PerfTicks ReadPerfCounter() override;
    int64_t PerfFrequency() const override { return m_perfFrequency; }
    uint64_t ReadCycles() override { return m_cycleBase + m_microseconds * m_cyclesPerMicrosecond; }
    uint32_t KnownCyclesPerMicrosecond() const override { return m_cyclesPerMicrosecond; }

    void Advance(uint64_t microseconds) { m_microseconds += microseconds; }
    // Moves the cycle counter's origin, for example just below a 32-bit wrap.
    void SetCycleBase(uint64_t cycles) { m_cycleBase = cycles; }

private:
    uint32_t m_cyclesPerMicrosecond;
    int64_t m_perfFrequency;
    uint64_t m_microseconds = 0;
    uint64_t m_cycleBase = 0;
};

// Installs a clock for the life of the scope, then puts back the one before.
class ScopedClock {
public:
    explicit ScopedClock(Clock& clock) : m_previous(SetClock(&clock)) {}
    ~ScopedClock() { SetClock(m_previous); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    Clock* m_previous;
};

} // namespace vyk

// Performance counter.
PerfTicks ReadPerfCounter();
// 1 divided by the performance-counter frequency. Kept in double precision: with a nanosecond counter
// a single-precision value is too coarse to round 1.5 ms to 2.
double SecondsPerTick();

double PerfTicksToSeconds(PerfTicks ticks);
// Rounded to nearest for counts that are not negative.
int64_t PerfTicksToMilliseconds(PerfTicks ticks);
int64_t PerfTicksToMicroseconds(PerfTicks ticks);
// 0 for seconds that are not above 0; truncated otherwise.
PerfTicks PerfTicksFromSeconds(float seconds);
PerfTicks PerfTicksFromMilliseconds(uint32_t milliseconds);
PerfTicks PerfTicksFromMicroseconds(uint32_t microseconds);

// Cycle counter.
uint32_t ReadCycleCounter();
uint64_t ReadCycleCounter64();
// Busy-waits 10 milliseconds of the performance counter and answers the cycles counted per
// microsecond (500 when the count comes out 0). Keeps the answer for CyclesPerMicrosecond.
uint32_t CalibrateCycleCounter();
// Takes the clock's known rate on first use; else measures it over the time since the clock was
// installed (the system clock: since the program started) when that is a calibration's 10 milliseconds
// or more, with the calibration's margin; else calibrates. Then answers the kept value.
uint32_t CyclesPerMicrosecond();
// Microseconds since a stamp of ReadCycleCounter, rounded down; correct across one 32-bit wrap.
uint32_t ElapsedMicroseconds(uint32_t stamp);
// Microseconds since a stamp of ReadCycleCounter64.
uint64_t ElapsedMicroseconds64(uint64_t stamp);
