/*
 * Lists the adapters by running a temporary PC device over a graphics device, then copies each
 * adapter's description, capability flags and display modes into the setup table. The table is
 * emptied first, so a repeated call replaces the list.
 */
#include "vykRender/pc/PcSetupAdapters.h"

#include "platform/gfx/GlGfxDevice.h"
#include "vykApp/system/PcSettings.h"
#include "vykRender/pc/PcDevice.h"

#include <cstring>
#include <memory>

namespace vyk {

void PcSetupAdapters::EnumerateAdapters(SetupAdapterTable* table)
{
    table->Clear();
    std::unique_ptr<GlGfxDevice> own;
    GfxDevice* gfx = m_gfx;
    if (!gfx) {
        own.reset(new (AllocKind::VykRender) GlGfxDevice(nullptr));
        gfx = own.get();
    }
    // The device only enumerates here: it is never opened, so the settings it is given stay untouched.
    PcSettings unused = PcSettings::Defaults();
    // Declared after own, so it is destroyed before the graphics device it refers to.
    PcDevice device(*gfx, unused);
    device.EnumerateAdapters();
    Array<SetupMode> modes(AllocKind::VykRender);
    for (const AdapterInfo& info : device.Adapters()) {
        SetupAdapter adapter;
        std::memcpy(adapter.Identifier, info.DeviceGuid, sizeof adapter.Identifier);
        std::memcpy(adapter.Description, info.Description, sizeof adapter.Description);
        adapter.NotCapable = info.NoHardwareDevice != 0;
        adapter.NoWindowed = info.NoWindowed != 0;
        adapter.HasMipmaps = info.HasMipmaps != 0;
        adapter.HasFullScreenEffects = info.MotionBlurCapable != 0;
        adapter.NeedsReducedTextures = info.SmallTextures != 0;
        adapter.HasNPatches = info.HasNPatches != 0;
        adapter.HasGamma = info.HasGamma != 0;
        modes.Clear();
        for (int32_t m = 0; m < info.ModeCount; ++m) {
            // All adapters share one mode list, and info.Modes is the index of this adapter's
            // first: with Modes 10 and ModeCount 3, entries 10 to 12 are read.
            const DisplayModeInfo& mode = device.Modes()[info.Modes + m];
            modes.Add(SetupMode{mode.Width, mode.Height, mode.Format, mode.CanAntialias, mode.Bpp, mode.RefreshRate});
        }
        // The array is refilled for the next adapter, so the pointer is good only during this
        // call.
        table->Add(adapter, modes.Count() ? &modes[0] : nullptr, modes.Count());
    }
}

} // namespace vyk
