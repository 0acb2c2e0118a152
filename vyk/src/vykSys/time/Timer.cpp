#include "vykSys/time/Timer.h"

#include <ctime>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#define VYK_HAS_TIME_STAMP_COUNTER 1
#endif

namespace {

constexpr int64_t kNanosecondsPerSecond = 1000000000;
constexpr uint32_t kFallbackCyclesPerMicrosecond = 500;
// The calibration waits 10 ms but divides by 9999: the loop overshoots its target a little, and the
// slightly larger rate keeps budgets on the safe side.
constexpr double kCalibrationSeconds = 0.01;
constexpr uint32_t kCalibrationDivisor = 9999;

// Null while the system clock is in use, so that the usual reads need no indirect call.
vyk::Clock* g_clock = nullptr;
int64_t g_perfFrequency = kNanosecondsPerSecond;
double g_secondsPerTick = 1.0 / kNanosecondsPerSecond;
// 0 until taken from the clock or calibrated. The system clock's rate is kept apart, so that putting
// the system clock back does not calibrate it again.
uint32_t g_cyclesPerMicrosecond = 0;
uint32_t g_systemCyclesPerMicrosecond = 0;

int64_t MonotonicNanoseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * kNanosecondsPerSecond + now.tv_nsec;
}

uint64_t SystemCycles()
{
#ifdef VYK_HAS_TIME_STAMP_COUNTER
    return __rdtsc();
#else
    return static_cast<uint64_t>(MonotonicNanoseconds() / 1000);
#endif
}

uint32_t KnownRateOfCurrentClock()
{
    if (g_clock)
        return g_clock->KnownCyclesPerMicrosecond();
#ifdef VYK_HAS_TIME_STAMP_COUNTER
    return g_systemCyclesPerMicrosecond;
#else
    return 1;
#endif
}

// Where both counters stood when a clock whose rate is not known was installed (the system clock's: at
// the program's start), so that a first use a calibration's span or more later measures the rate over
// the time since rather than waiting out a calibration. Zero-initialised, so that a use during another
// file's static initialisation finds no stamp and calibrates.
struct InstallStamp {
    PerfTicks perf = 0;
    uint64_t cycles = 0;
    bool taken = false;
};
InstallStamp g_installed;

void StampInstalledClock()
{
    g_installed = KnownRateOfCurrentClock() == 0 ? InstallStamp{ReadPerfCounter(), ReadCycleCounter64(), true}
                                                 : InstallStamp{};
}

[[maybe_unused]] const bool g_programStartStamped = [] {
    if (!g_clock)
        StampInstalledClock();
    return true;
}();

// The cycles counted per microsecond since the stamp, with the calibration's margin; 0 when there is no
// stamp, less than a calibration's span has passed, or the count makes no rate.
uint32_t RateSinceInstalled()
{
    if (!g_installed.taken)
        return 0;
    const double microseconds = PerfTicksToSeconds(ReadPerfCounter() - g_installed.perf) * 1e6;
    const uint64_t cycles = ReadCycleCounter64() - g_installed.cycles;
    if (microseconds < kCalibrationSeconds * 1e6)
        return 0;
    const double rate = double(cycles) / (microseconds * kCalibrationDivisor / (kCalibrationSeconds * 1e6));
    return rate >= 1.0 && rate <= double(UINT32_MAX) ? uint32_t(rate) : 0;
}

// A rate measured of the current clock is kept for it, and for the system clock when that is the one.
void KeepMeasuredRate(uint32_t rate)
{
    g_cyclesPerMicrosecond = rate;
    if (!g_clock)
        g_systemCyclesPerMicrosecond = rate;
}

} // namespace

namespace vyk {

Clock* SetClock(Clock* clock)
{
    Clock* previous = g_clock;
    g_clock = clock;
    g_perfFrequency = clock ? clock->PerfFrequency() : kNanosecondsPerSecond;
    g_secondsPerTick = 1.0 / static_cast<double>(g_perfFrequency);
    g_cyclesPerMicrosecond = KnownRateOfCurrentClock();
    StampInstalledClock();
    return previous;
}

ManualClock::ManualClock(uint32_t cyclesPerMicrosecond, int64_t perfFrequency)
    : m_cyclesPerMicrosecond(cyclesPerMicrosecond > 0 ? cyclesPerMicrosecond : 1),
      m_perfFrequency(perfFrequency > 0 ? perfFrequency : 1)
{
}

PerfTicks ManualClock::ReadPerfCounter()
{
    // Whole seconds and the rest apart, so that large frequencies cannot overflow.
    const int64_t seconds = static_cast<int64_t>(m_microseconds / 1000000);
    const int64_t rest = static_cast<int64_t>(m_microseconds % 1000000);
    return seconds * m_perfFrequency + rest * m_perfFrequency / 1000000;
}

} // namespace vyk

PerfTicks ReadPerfCounter()
{
    return g_clock ? g_clock->ReadPerfCounter() : MonotonicNanoseconds();
}

double SecondsPerTick()
{
    return g_secondsPerTick;
}

double PerfTicksToSeconds(PerfTicks ticks)
{
    return static_cast<double>(ticks) * g_secondsPerTick;
}

int64_t PerfTicksToMilliseconds(PerfTicks ticks)
{
    return static_cast<int64_t>(PerfTicksToSeconds(ticks) * 1000.0 + 0.5);
}

int64_t PerfTicksToMicroseconds(PerfTicks ticks)
{
    return static_cast<int64_t>(PerfTicksToSeconds(ticks) * 1000000.0 + 0.5);
}

PerfTicks PerfTicksFromSeconds(float seconds)
{
    if (!(seconds > 0.0f))
        return 0;
    return static_cast<PerfTicks>(static_cast<double>(seconds) / g_secondsPerTick);
}

// count / perUnit seconds in ticks, exactly (rounded down): a detour through floating point loses a
// tick on most counts (4096 microseconds would come out 4095 ticks of a 1 MHz counter).
static PerfTicks TicksFromCount(uint32_t count, int64_t perSecond)
{
    return (count / perSecond) * g_perfFrequency + (count % perSecond) * g_perfFrequency / perSecond;
}

PerfTicks PerfTicksFromMilliseconds(uint32_t milliseconds)
{
    return TicksFromCount(milliseconds, 1000);
}

PerfTicks PerfTicksFromMicroseconds(uint32_t microseconds)
{
    return TicksFromCount(microseconds, 1000000);
}

uint64_t ReadCycleCounter64()
{
    return g_clock ? g_clock->ReadCycles() : SystemCycles();
}

uint32_t ReadCycleCounter()
{
    return static_cast<uint32_t>(ReadCycleCounter64());
}

uint32_t CalibrateCycleCounter()
{
    const PerfTicks start = ReadPerfCounter();
    const uint32_t c0 = ReadCycleCounter();
    const PerfTicks target = static_cast<PerfTicks>(kCalibrationSeconds / g_secondsPerTick);
    while (ReadPerfCounter() - start < target) {
    }
    const uint32_t c1 = ReadCycleCounter();
    const uint32_t rate = (c1 - c0) / kCalibrationDivisor;
    KeepMeasuredRate(rate != 0 ? rate : kFallbackCyclesPerMicrosecond);
    return g_cyclesPerMicrosecond;
}

uint32_t CyclesPerMicrosecond()
{
    if (g_cyclesPerMicrosecond == 0) {
        g_cyclesPerMicrosecond = KnownRateOfCurrentClock();
        if (g_cyclesPerMicrosecond == 0) {
            if (const uint32_t rate = RateSinceInstalled())
                KeepMeasuredRate(rate);
            else
                CalibrateCycleCounter();
        }
    }
    return g_cyclesPerMicrosecond;
}

uint32_t ElapsedMicroseconds(uint32_t stamp)
{
    return (ReadCycleCounter() - stamp) / CyclesPerMicrosecond();
}

uint64_t ElapsedMicroseconds64(uint64_t stamp)
{
    return (ReadCycleCounter64() - stamp) / CyclesPerMicrosecond();
}
