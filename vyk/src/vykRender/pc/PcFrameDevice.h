#pragma once

#include "vykApp/frame/PosixSystem.h"
#include "vykApp/frame/WindowFrameDevice.h"
#include "vykApp/setup/SetupAdapters.h"

#include <memory>

namespace vyk {

class GlGfxDevice;
class GlRenderDevice;
class PcDevice;

// The frame side of the PC's graphics device, for the main loop: opens the device on the main window
// from the PC settings with its render device (installed as the program's render device and debug text
// device while open), keeps it alive each frame (a lost device or a new window size gives a new one),
// and ends each frame by submitting and presenting the render device's frame, then pumps the window's
// messages at the window frame device's pace.
//
// It is also the setup step's adapter source: the graphics device it lists the adapters with (made
// without a window, as the setup step runs before the window exists) is kept, and Open uses it, with the
// GL context it made, where the device for the main window would have the same kind of context (no
// window, or one that cannot show OpenGL). A run without a display thus makes one GL context.
class PcFrameDevice : public WindowFrameDevice, public WindowMessageHandler, public SetupAdapterSource {
public:
    PcFrameDevice();
    ~PcFrameDevice() override;

    // Probes the processor (unless NoCPUSupport), enumerates the adapters and opens the device for the
    // settings on the system's main window (without one, or where it cannot show OpenGL, the device draws
    // without showing). A stored adapter that is not there becomes the first. False, with a message, when
    // no device can be made.
    bool Open();
    void Close();
    bool IsOpen() const;
    PcDevice* Device() const { return m_device.get(); }
    GlRenderDevice* Render() const { return m_render.get(); }

    void BeginFrame() override;
    void EndFrame() override;
    // A line of the statistics overlay, in the render device's debug text column.
    void PrintLine(const char* text) override;
    // Window size changes go to the device.
    int HandleMessage(uint32_t message, uint64_t wParam, int64_t lParam) override;
    // The adapters as the device lists them, over the graphics device Open will use where it can.
    void EnumerateAdapters(SetupAdapterTable* table) override;

private:
    std::unique_ptr<GlGfxDevice> m_gfx;
    std::unique_ptr<PcDevice> m_device;
    std::unique_ptr<GlRenderDevice> m_render;
};

} // namespace vyk
