#include "vykApp/frame/WindowFrameDevice.h"

#include "platform/window/MainWindow.h"
#include "vykApp/system/PosixSystem.h"

namespace vyk {

void WindowFrameDevice::EndFrame()
{
    if (PosixSystem* system = PosixSystem::Instance())
        system->PumpMessages();
    if (m_lastEnd != 0) {
        const int64_t spent = PerfTicksToMicroseconds(ReadPerfCounter() - m_lastEnd);
        if (spent >= 0 && spent < kFrameMicroseconds)
            MainWindow::Delay(static_cast<uint32_t>((kFrameMicroseconds - spent) / 1000));
    }
    m_lastEnd = ReadPerfCounter();
}

} // namespace vyk
