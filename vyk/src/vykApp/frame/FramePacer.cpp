#include "vykApp/frame/FramePacer.h"

#include "platform/window/MainWindow.h"

#include <cmath>
#include <thread>

namespace vyk {

namespace {

// Sleeps end late by a few hundred microseconds on a busy machine; the last stretch before a deadline
// is left to yields.
constexpr int64_t kYieldMicroseconds = 500;

class SystemWaiter : public FramePacer::Waiter {
public:
    void Sleep(uint32_t milliseconds) override { MainWindow::Delay(milliseconds); }
    void Yield() override { std::this_thread::yield(); }
};

SystemWaiter g_systemWaiter;

} // namespace

FramePacer::FramePacer(double framesPerSecond, Waiter* waiter)
    : m_framesPerSecond(framesPerSecond), m_waiter(waiter ? waiter : &g_systemWaiter)
{
}

PerfTicks FramePacer::Deadline(int64_t frame) const
{
    return m_start + static_cast<PerfTicks>(std::llround(static_cast<double>(frame) * m_ticksPerFrame));
}

void FramePacer::EndFrame()
{
    PerfTicks now = ReadPerfCounter();
    if (!m_started || now - Deadline(m_frame + 1) > static_cast<PerfTicks>(m_ticksPerFrame)) {
        // The counter's rate is taken here rather than at construction: the pacer may be made before
        // the program's clock is chosen.
        m_ticksPerFrame = 1.0 / (SecondsPerTick() * m_framesPerSecond);
        m_started = true;
        m_start = now;
        m_frame = 0;
        return;
    }
    const PerfTicks deadline = Deadline(++m_frame);
    while (now < deadline) {
        const int64_t sleep = (PerfTicksToMicroseconds(deadline - now) - kYieldMicroseconds) / 1000;
        if (sleep > 0)
            m_waiter->Sleep(static_cast<uint32_t>(sleep));
        else
            m_waiter->Yield();
        now = ReadPerfCounter();
    }
}

} // namespace vyk
