#pragma once

// What the process has used so far, read before and after a benchmark's passes: processor time in user
// space and in the system (which copies files out of the page cache), and context switches. On a busy
// machine these are steadier than wall time.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

struct ProcessUsage {
    double user = 0;
    double system = 0;
    long switches = 0;

    static ProcessUsage Now()
    {
        rusage usage;
        getrusage(RUSAGE_SELF, &usage);
        auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
        return {seconds(usage.ru_utime), seconds(usage.ru_stime), usage.ru_nvcsw + usage.ru_nivcsw};
    }
    double Seconds() const { return user + system; }
};

// Per pass since start: processor milliseconds in user space and in the system (split) or in all (not).
inline void CountProcessTime(benchmark::State& state, const ProcessUsage& start, bool split)
{
    const ProcessUsage end = ProcessUsage::Now();
    const double passes = double(state.iterations());
    if (split) {
        state.counters["user_ms"] = (end.user - start.user) * 1e3 / passes;
        state.counters["system_ms"] = (end.system - start.system) * 1e3 / passes;
    } else {
        state.counters["process_cpu_ms"] = (end.Seconds() - start.Seconds()) * 1e3 / passes;
        state.counters["switches"] = double(end.switches - start.switches) / passes;
    }
}
