#pragma once

#include "vykSys/time/Timer.h"

#include <cstdint>

namespace vyk {

// Holds the loop to a fixed frame rate. Frames end on a schedule of deadlines counted from the first
// frame (the k-th at start + k / rate), so that a wait that overshoots makes the next one shorter and
// the rate over many frames is exact whatever the sleep's granularity. The wait sleeps in whole
// milliseconds up to half a millisecond or more before the deadline and gives up the time slice for the rest.
// A frame that ends more than a period after its deadline starts a new schedule from its own end, so
// that the frames after a stall are not rushed to catch up. Time is read from the performance counter.
class FramePacer {
public:
    // How the pacer waits; replaced in tests by one that moves a fake clock.
    class Waiter {
    public:
        virtual ~Waiter() = default;
        virtual void Sleep(uint32_t milliseconds) = 0;
        // Gives up the rest of the time slice.
        virtual void Yield() = 0;
    };

    // framesPerSecond above 0. The waiter (not owned) is the window's delay and the thread's yield when null.
    explicit FramePacer(double framesPerSecond, Waiter* waiter = nullptr);

    // Waits for the end of the current frame's period; the first call only starts the schedule.
    void EndFrame();

private:
    PerfTicks Deadline(int64_t frame) const;

    double m_framesPerSecond;
    double m_ticksPerFrame = 0.0;
    Waiter* m_waiter;
    bool m_started = false;
    PerfTicks m_start = 0;
    // Frames ended since m_start.
    int64_t m_frame = 0;
};

} // namespace vyk
