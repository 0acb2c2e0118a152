#pragma once

#include "vykSys/time/Timer.h"

#include <cstdint>

namespace vyktest {

// A clock whose cycle counter moves on by a fixed number of microseconds each time it is read, after the
// reading: time passes only as the code under test looks at it.
class SteppingClock final : public vyk::ManualClock {
public:
    explicit SteppingClock(uint64_t step, uint32_t cyclesPerMicrosecond = 1)
        : ManualClock(cyclesPerMicrosecond), m_step(step)
    {
    }

    uint64_t ReadCycles() override
    {
        const uint64_t now = ManualClock::ReadCycles();
        Advance(m_step);
        return now;
    }

private:
    uint64_t m_step;
};

// A clock whose performance counter is 2 ms later at every reading than at the one before: every slice of
// work with a smaller budget stops after one item.
class RushingClock final : public vyk::ManualClock {
public:
    PerfTicks ReadPerfCounter() override
    {
        Advance(2000);
        return ManualClock::ReadPerfCounter();
    }
};

} // namespace vyktest
