#pragma once

#include "platform/gfx/GfxDevice.h"
#include "vykRender/pc/TextureSlots.h"
#include "vykSys/containers/Array.h"

#include <cstdint>

class PcSettings;

namespace vyk {

// One display adapter as the setup step and the creation code see it.
struct AdapterInfo {
    uint8_t DeviceGuid[16] = {};
    char Description[128] = {};
    int32_t NoHardwareDevice = 0;
    int32_t NoHardwareTnL = 0;
    int32_t NoWindowed = 0;
    int32_t ModeCount = 0;
    int32_t HasMipmaps = 0;
    int32_t MotionBlurCapable = 0;
    int32_t SmallTextures = 0;
    int32_t HasNPatches = 0;
    int32_t NoWBuffer32 = 0;
    int32_t HasGamma = 0;
    int32_t DeviceType = 1; // 1 hardware, 2 reference
    int32_t Modes = 0;      // index of the adapter's first record in the mode table
};

// A display mode of an adapter; six 32-bit fields.
struct DisplayModeInfo {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Format = 0;
    int32_t CanAntialias = 0;
    int32_t Bpp = 0;
    int32_t RefreshRate = 0;
};

// What the one device can do and how it stands.
struct DeviceFlags {
    bool DeviceOpen = false;
    bool DeviceLost = false;
    bool SoftwareProcessing = false;
    bool Unclipped = false;
    bool HardwareTnL = false;
    bool VertexShaders = false;
    bool NPatches = false;
    bool GammaRamp = false;
    bool Stencil = false;
    bool MovieFrame = false;
};

// The PC's graphics device: the adapter and mode tables, the making of the one device from the PC
// settings (forcing the settings its capabilities forbid), its fixed state, filters and gamma, its
// texture slots, and its loss and revival. A lost device or a new display size gives a new device, never
// a reset of the old one: the texture slots save what they hold before it goes and rebuild it at the same
// slot numbers after. Runs on the main thread.
class PcDevice {
public:
    // The motion-blur target's largest side, and the side used where the display's is at most 512.
    static constexpr int32_t kBlurSide = 1024;
    static constexpr int32_t kSmallBlurSide = 512;
    static constexpr int32_t kMaxGammaLevel = 20;

    PcDevice(GfxDevice& gfx, PcSettings& settings);
    ~PcDevice();
    PcDevice(const PcDevice&) = delete;
    PcDevice& operator=(const PcDevice&) = delete;

    // Rebuilds the adapter and mode tables; answers the adapter count.
    int32_t EnumerateAdapters();
    const Array<AdapterInfo>& Adapters() const { return m_adapters; }
    const Array<DisplayModeInfo>& Modes() const { return m_modes; }

    // True at once when open; else makes the device for the settings' display and opens it.
    bool OpenDevice();
    // The creation sequence; false, with no device, when it fails in one of the quiet ways. A full-screen
    // device that cannot be made even without triple buffering and anti-aliasing ends in the fatal box.
    bool CreateDevice();
    // A new device for a new display size.
    bool RecreateDevice();
    // Releases all the device owns, saving the textures first.
    void ReleaseDevice();
    void CloseDevice();
    // Once per frame: notices a lost device and brings it back; applies a display size asked for since
    // the last frame. A device that cannot be brought back ends the program.
    void Revive();
    // The window's new client size; the device is made again at the next Revive (several requests in a
    // frame give one new device, at the last size).
    void RequestDisplaySize(int32_t width, int32_t height);

    void ApplyFilterSettings();
    // Clamps to 0..20, keeps it and loads the gamma ramp where the device may; answers the clamped level.
    int32_t SetGammaLevel(int32_t level);
    // The ramp of a level, 256 entries.
    static void GammaRamp(int32_t level, uint16_t ramp[256]);

    // The movie player's flag: set while it switches the display for a full-screen movie.
    void SetMoviePlayback(bool playing) { m_moviePlayback = playing; }

    const DeviceFlags& Flags() const { return m_flags; }
    TextureSlots& Textures() { return m_textures; }
    GfxDevice& Gfx() { return m_gfx; }
    int32_t DisplayWidth() const { return m_displayWidth; }
    int32_t DisplayHeight() const { return m_displayHeight; }
    int32_t BlurWidth() const { return m_blurWidth; }
    int32_t BlurHeight() const { return m_blurHeight; }
    GfxTexture* BlurTarget() const { return m_blurTarget; }
    int32_t GammaLevelInUse() const { return m_gammaLevel; }
    const GfxCaps& Caps() const { return m_caps; }
    uint32_t ClearColor() const { return m_clearColor; }
    // 0xAARRGGBB; frames are cleared to it.
    void SetClearColor(uint32_t color) { m_clearColor = color; }

private:
    static void CloseForError(void* device);
    bool CreateWindowed(const GfxPresentParams& base);
    bool CreateFullScreen(const GfxPresentParams& base);
    bool CreateBlurTarget();
    void ApplyFixedRenderState();
    void ReleaseBlurTarget();
    const AdapterInfo* Adapter() const;
    const DisplayModeInfo* ChosenMode() const;

    GfxDevice& m_gfx;
    PcSettings& m_settings;
    TextureSlots m_textures;
    Array<AdapterInfo> m_adapters{AllocKind::VykRender};
    Array<DisplayModeInfo> m_modes{AllocKind::VykRender};
    DeviceFlags m_flags;
    GfxCaps m_caps;
    int32_t m_displayWidth = 0;
    int32_t m_displayHeight = 0;
    GfxFormat m_backBuffer = kFormatX8R8G8B8;
    int32_t m_adapter = 0;
    GfxDeviceType m_deviceType = GfxDeviceType::Hardware;
    int32_t m_blurWidth = 0;
    int32_t m_blurHeight = 0;
    GfxTexture* m_blurTarget = nullptr;
    uint32_t m_clearColor = 0;
    int32_t m_gammaLevel = 10;
    bool m_moviePlayback = false;
    int32_t m_pendingWidth = 0; // 0: no new size asked for
    int32_t m_pendingHeight = 0;
};

} // namespace vyk
