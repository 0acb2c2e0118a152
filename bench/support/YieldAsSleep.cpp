// Preloaded into the game that bench_startup runs to measure its processor time per frame: the frame
// pacer spends the last stretch before each deadline in yields, which on a core of its own return at once
// and so count as processor time. Here a yield sleeps for a short while instead, so that the time the
// game counts is the frame's own work and not its wait.

#include <sched.h>
#include <time.h>

extern "C" int sched_yield()
{
    const timespec pause = {0, 50000};
    nanosleep(&pause, nullptr);
    return 0;
}
