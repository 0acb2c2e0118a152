#include "vykApp/frame/WindowFrameDevice.h"

#include "vykApp/system/System.h"

namespace vyk {

void WindowFrameDevice::EndFrame()
{
    if (System* system = System::Instance())
        system->PumpMessages();
    m_pacer.EndFrame();
}

} // namespace vyk
