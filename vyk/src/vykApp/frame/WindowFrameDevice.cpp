/*
 * Pumps window messages while a PosixSystem exists, then lets the pacer wait.
 */
#include "vykApp/frame/WindowFrameDevice.h"

#include "vykApp/frame/PosixSystem.h"

namespace vyk {

void WindowFrameDevice::EndFrame()
{
    if (PosixSystem* system = PosixSystem::Instance())
        system->PumpMessages();
    m_pacer.EndFrame();
}

} // namespace vyk
