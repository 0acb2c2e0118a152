// The frame rate the window's frame device holds over 300 frames of the real clock and the real sleep,
// with frames whose own work (a sleep standing in for simulation and drawing) varies from 2 to 12 ms.
// Reports the frames per second and the processor time of the loop's thread per frame, nearly all of it
// the device's waiting.

#include "vykApp/frame/WindowFrameDevice.h"
#include "vykSys/time/Timer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <thread>

namespace {

constexpr int kFrames = 300;

double ThreadSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

void BM_FramePacing(benchmark::State& state)
{
    for (auto _ : state) {
        vyk::WindowFrameDevice device;
        device.EndFrame();
        const PerfTicks start = ReadPerfCounter();
        const double cpuStart = ThreadSeconds();
        for (int frame = 0; frame < kFrames; ++frame) {
            std::this_thread::sleep_for(std::chrono::microseconds(2000 + frame * 3371 % 10000));
            device.EndFrame();
        }
        const double seconds = PerfTicksToSeconds(ReadPerfCounter() - start);
        state.counters["fps"] = kFrames / seconds;
        state.counters["wait_cpu_us_per_frame"] = (ThreadSeconds() - cpuStart) * 1e6 / kFrames;
    }
}
BENCHMARK(BM_FramePacing)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
