/*
 * Builds a stack of three owned objects: the graphics device, the PC device made over it and the
 * render device made over that. Open stacks them bottom up and writes corrected values back into
 * the shared PC settings; Close takes them down in reverse. The frame calls and the message
 * handler test their pointer first, so they skip a layer that is not there. Listing adapters can
 * leave a graphics device with no PC device above it, which the next Open tries to reuse.
 */
#include "vykRender/pc/PcFrameDevice.h"

#include "platform/gfx/GlGfxDevice.h"
#include "platform/window/MainWindow.h"
#include "vykApp/system/PcSettings.h"
#include "vykRender/pc/GlRenderDevice.h"
#include "vykRender/pc/PcDevice.h"
#include "vykRender/pc/PcSetupAdapters.h"
#include "vykSys/cpu/CpuFeatures.h"
#include "vykSys/log/DebugLog.h"

namespace vyk {

PcFrameDevice::PcFrameDevice() = default;

PcFrameDevice::~PcFrameDevice()
{
    Close();
}

bool PcFrameDevice::Open()
{
    // The graphics device the adapters were listed with, where it can serve the window.
    std::unique_ptr<GlGfxDevice> listed = m_device ? nullptr : std::move(m_gfx);
    // Must follow the move above, since Close resets m_gfx and would destroy the listed device
    // with it.
    Close();
    PosixSystem* system = PosixSystem::Instance();
    void* window = system && system->Window().Exists() ? system->Window().NativeHandle() : nullptr;
    PcSettings* stored = PcSettings::Instance();
    if (!stored) {
        DebugPrint("PcFrameDevice::Open: there are no PC settings to open the device with\n");
        return false;
    }
    PcSettings& settings = *stored;
    if (!settings.NoCPUSupport)
        ProbeCpuFeatures();
    if (listed && listed->TakesWindow(window)) {
        m_gfx = std::move(listed);
    } else {
        // An unsuitable listing device is released before its replacement is made, so the two
        // never exist together.
        listed.reset();
        m_gfx.reset(new (AllocKind::VykRender) GlGfxDevice(window));
    }
    if (!m_gfx->Usable()) {
        DebugPrint("PcFrameDevice::Open: no OpenGL device on this machine: %s\n", m_gfx->LastError());
        m_gfx.reset();
        return false;
    }
    m_device.reset(new (AllocKind::VykRender) PcDevice(*m_gfx, settings));
    const int32_t adapters = m_device->EnumerateAdapters();
    // -1: no adapter was ever chosen.
    if (settings.RenderDeviceID >= adapters)
        DebugPrint("PcFrameDevice::Open: there is no adapter %d; the first is used\n", settings.RenderDeviceID);
    // With 2 adapters, a stored 5 is reported and becomes 0, while -1 becomes 0 silently.
    if (settings.RenderDeviceID < 0 || settings.RenderDeviceID >= adapters)
        settings.RenderDeviceID = 0;
    if (settings.ScreenDepth == 0)
        settings.ScreenDepth = int32_t(kFormatX8R8G8B8);
    if (!m_device->OpenDevice()) {
        DebugPrint("PcFrameDevice::Open: the graphics device could not be opened: %s\n", m_gfx->LastError());
        // Comes after the message, because LastError is read from the graphics device that Close
        // destroys.
        Close();
        return false;
    }
    m_render.reset(new (AllocKind::VykRender) GlRenderDevice(*m_device, settings));
    RenderDevice::SetInstance(m_render.get());
    DebugPrint("PcFrameDevice::Open: %s, %d by %d, %s\n", m_gfx->Renderer(), m_device->DisplayWidth(),
               m_device->DisplayHeight(), m_gfx->DrawsIntoWindow() ? "in the window" : "without a display");
    if (system)
        system->AddMessageHandler(this, 0);
    return true;
}

void PcFrameDevice::Close()
{
    if (PosixSystem* system = PosixSystem::Instance())
        system->RemoveMessageHandler(this);
    // Each object was constructed with a reference to the one released after it, so this order
    // leaves none of them with a dangling reference.
    m_render.reset();
    m_device.reset();
    m_gfx.reset();
}

bool PcFrameDevice::IsOpen() const
{
    return m_device && m_device->Flags().DeviceOpen;
}

void PcFrameDevice::BeginFrame()
{
    if (m_device)
        m_device->Revive();
}

void PcFrameDevice::EndFrame()
{
    if (m_render)
        m_render->EndFrame();
    WindowFrameDevice::EndFrame();
}

void PcFrameDevice::PrintLine(const char* text)
{
    // The text goes in as an argument, so a percent sign in it is not taken for a format.
    if (m_render)
        m_render->PrintLine("%s", text);
}

void PcFrameDevice::EnumerateAdapters(SetupAdapterTable* table)
{
    // Later calls, and calls while the device is open, list over the graphics device already held.
    if (!m_gfx)
        m_gfx.reset(new (AllocKind::VykRender) GlGfxDevice(nullptr));
    PcSetupAdapters(m_gfx.get()).EnumerateAdapters(table);
}

int PcFrameDevice::HandleMessage(uint32_t message, uint64_t wParam, int64_t lParam)
{
    if (message == kWindowSize && m_device)
        m_device->RequestDisplaySize(int32_t(wParam), int32_t(lParam));
    return 0;
}

} // namespace vyk
