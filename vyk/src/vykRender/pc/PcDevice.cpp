/*
 * Lists the display adapters with their usable modes, then makes a graphics device from the
 * settings and the chosen adapter's capabilities. OpenDevice picks size, adapter and device type,
 * and CreateDevice does the rest in a fixed order: correct the settings, create the device, make
 * the blur target, read the capabilities, derive the flags, rebuild the textures, set the state.
 * Teardown runs through ReleaseDevice, which saves the textures while the device still exists.
 * DeviceOpen and DeviceLost steer the cycle: Revive closes and opens again after a loss, and
 * remakes the device when a window changes size. The settings object is both read and written, so
 * a correction made for one device carries over to the next.
 */
#include "vykRender/pc/PcDevice.h"

#include "platform/window/MainWindow.h"
#include "vykApp/system/PcSettings.h"
#include "vykRender/device/DeviceError.h"
#include "vykSys/cpu/CpuFeatures.h"
#include "vykSys/log/DebugLog.h"

#include <cmath>
#include <cstring>

namespace vyk {

namespace {

// The vendor whose cards have no w-buffer in 32-bit modes.
constexpr uint32_t kVendorWithout32BitWBuffer = 0x121A;
constexpr int32_t kSmallTextureLimit = 512;
constexpr int32_t kMinShaderConstants = 32;
constexpr uint32_t kLostSleepMilliseconds = 100;

// The formats a display mode may have, and their bits per pixel; modes of other formats are not listed.
struct ModeFormat {
    GfxFormat format;
    int32_t bpp;
};
const ModeFormat kModeFormats[] = {
    {kFormatR8G8B8, 24},   {kFormatA8R8G8B8, 32},  {kFormatX8R8G8B8, 32},
    {kFormatR5G6B5, 16},   {kFormatX1R5G5B5, 15},  {kFormatA1R5G5B5, 15},
};

// The 0 for a format outside the table doubles as the filter in EnumerateAdapters, which skips
// modes that get it. The 15-bit formats answer 15, not 16.
int32_t BitsPerPixel(GfxFormat format)
{
    for (const ModeFormat& m : kModeFormats)
        if (m.format == format)
            return m.bpp;
    return 0;
}

// Render states take 32-bit integers, so a float travels as its bit pattern: 1.0f becomes
// 0x3F800000. Copying the bytes avoids the undefined behaviour of reading a float through an
// integer pointer.
uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The state every new device starts with. A state applies always or only with one of the flags.
enum class When : uint8_t { Always, Clipped, Unclipped, VertexShaders, Stencil, NPatches };

struct FixedState {
    GfxRenderState state;
    uint32_t value;
    When when;
};

// Clipping is listed twice under opposite conditions, so exactly one of the two rows applies. The
// alpha test passes values greater than 1, which drops pixels of alpha 0 and 1 before blending.
// With a stencil buffer, a pixel that passes the depth test writes 128, the same value
// CreateDevice clears the stencil to.
const FixedState kFixedRenderState[] = {
    {GfxRenderState::CullMode, kCullClockwise, When::Always},
    {GfxRenderState::ZFunc, kCompareLessEqual, When::Always},
    {GfxRenderState::ZWrite, 1, When::Always},
    {GfxRenderState::AlphaTest, 1, When::Always},
    {GfxRenderState::AlphaFunc, kCompareGreater, When::Always},
    {GfxRenderState::AlphaRef, 1, When::Always},
    {GfxRenderState::Clipping, 1, When::Clipped},
    {GfxRenderState::Clipping, 0, When::Unclipped},
    {GfxRenderState::Lighting, 0, When::Always},
    {GfxRenderState::NormalizeNormals, 0, When::Always},
    {GfxRenderState::Specular, 0, When::Always},
    {GfxRenderState::SrcBlend, kBlendSrcAlpha, When::Always},
    {GfxRenderState::DestBlend, kBlendInvSrcAlpha, When::Always},
    {GfxRenderState::FogVertexMode, kFogLinear, When::Always},
    {GfxRenderState::FogEnable, 1, When::Always},
    {GfxRenderState::FogStart, 0x3F800000, When::VertexShaders}, // 1.0
    {GfxRenderState::FogEnd, 0x00000000, When::VertexShaders},   // 0.0
    {GfxRenderState::StencilRef, 128, When::Stencil},
    {GfxRenderState::StencilFunc, kCompareAlways, When::Stencil},
    {GfxRenderState::StencilPass, kStencilReplace, When::Stencil},
    {GfxRenderState::StencilEnable, 1, When::Stencil},
    {GfxRenderState::PatchSegments, 0x3F800000, When::NPatches}, // 1.0
};

struct FixedStageState {
    int32_t stage;
    GfxStageState state;
    uint32_t value;
};

// Stage 0 multiplies texture by vertex colour, for alpha as well. Stage 1 starts disabled, which
// ends the texture cascade there, but its arguments and its second coordinate set are already in
// place for when its operation is switched on.
const FixedStageState kFixedStageState[] = {
    {0, GfxStageState::TexCoordIndex, 0},         {0, GfxStageState::ColorOp, kOpModulate},
    {0, GfxStageState::ColorArg1, kArgTexture},   {0, GfxStageState::ColorArg2, kArgDiffuse},
    {0, GfxStageState::AlphaOp, kOpModulate},     {0, GfxStageState::AlphaArg1, kArgTexture},
    {0, GfxStageState::AlphaArg2, kArgDiffuse},   {0, GfxStageState::AddressU, kAddressWrap},
    {0, GfxStageState::AddressV, kAddressWrap},   {1, GfxStageState::TexCoordIndex, 1},
    {1, GfxStageState::ColorOp, kOpDisable},      {1, GfxStageState::ColorArg1, kArgTexture},
    {1, GfxStageState::ColorArg2, kArgCurrent},   {1, GfxStageState::AlphaArg1, kArgCurrent},
    {2, GfxStageState::ColorOp, kOpDisable},      {2, GfxStageState::AlphaOp, kOpDisable},
};

// The fog of a new device: black, so far away that nothing is fogged.
constexpr float kNewFogStart = 999999.0f;
constexpr float kNewFogEnd = 1000000.0f;

} // namespace

PcDevice::PcDevice(GfxDevice& gfx, PcSettings& settings) : m_gfx(gfx), m_settings(settings)
{
    // The hook holds a bare pointer to this object, so the destructor has to clear it, and does so
    // after closing the device.
    SetDeviceErrorCleanup(CloseForError, this);
}

PcDevice::~PcDevice()
{
    CloseDevice();
    SetDeviceErrorCleanup(nullptr, nullptr);
}

// The hook takes a plain function and a void pointer, hence a static member that casts back to the
// type the constructor passed in. CloseDevice does nothing when no device is open, so an error
// raised before opening does no harm here.
void PcDevice::CloseForError(void* device)
{
    static_cast<PcDevice*>(device)->CloseDevice();
}

// Both tables are emptied first, so pointers obtained earlier from Adapter or ChosenMode must not
// be kept across this call.
int32_t PcDevice::EnumerateAdapters()
{
    m_adapters.Clear();
    m_modes.Clear();
    const int32_t count = m_gfx.AdapterCount();
    for (int32_t a = 0; a < count; ++a) {
        AdapterInfo info;
        GfxAdapterIdentifier identifier;
        m_gfx.GetAdapterIdentifier(a, &identifier);
        // One byte less than the field is copied: the zero-initialised last byte stays as the
        // terminator even when the description fills the whole field.
        std::memcpy(info.Description, identifier.description, sizeof info.Description - 1);
        std::memcpy(info.DeviceGuid, identifier.guid, sizeof info.DeviceGuid);
        info.Modes = m_modes.Count();
        if (identifier.vendorId == kVendorWithout32BitWBuffer) {
            info.NoWBuffer32 = 1;
            DeviceDebugPrint("3DFX Card detected, disable 32bit wbuffer\n");
        }
        GfxCaps caps;
        // Without a hardware device the reference device's capabilities are read instead, and the
        // fields below describe that one. OpenDevice later takes its device type from this record.
        if (!m_gfx.GetDeviceCaps(a, GfxDeviceType::Hardware, &caps)) {
            m_gfx.GetDeviceCaps(a, GfxDeviceType::Reference, &caps);
            info.DeviceType = int32_t(GfxDeviceType::Reference);
            info.NoHardwareDevice = 1;
        }
        info.NoHardwareTnL = !caps.hardwareTransform;
        info.NoWindowed = !caps.canRenderWindowed;
        info.HasMipmaps = caps.mipmaps;
        // One side under 512 is enough to count as small, and a small-texture adapter is then not
        // motion-blur capable either.
        info.SmallTextures = caps.maxTextureWidth < kSmallTextureLimit || caps.maxTextureHeight < kSmallTextureLimit;
        info.MotionBlurCapable = !info.SmallTextures && !info.NoHardwareTnL;
        info.HasNPatches = caps.nPatches;
        info.HasGamma = caps.fullScreenGamma;
        for (int32_t m = 0; m < m_gfx.ModeCount(a); ++m) {
            GfxDisplayMode mode;
            if (!m_gfx.GetMode(a, m, &mode) || BitsPerPixel(mode.format) == 0)
                continue;
            bool listed = false;
            // The search starts at this adapter's first record, so a mode is dropped only as a
            // repeat on the same adapter. Two adapters with the same mode each keep their own
            // record. Refresh rate is part of the comparison, so 60 and 75 Hz versions of one size
            // are both listed.
            for (int32_t k = info.Modes; k < m_modes.Count() && !listed; ++k)
                listed = m_modes[k].Width == mode.width && m_modes[k].Height == mode.height &&
                         m_modes[k].Format == int32_t(mode.format) && m_modes[k].RefreshRate == mode.refreshRate;
            if (listed)
                continue;
            DisplayModeInfo record;
            record.Width = mode.width;
            record.Height = mode.height;
            record.Format = int32_t(mode.format);
            // Asks about 2 samples, the same count the creation code requests when antialiasing is
            // on.
            record.CanAntialias = m_gfx.CheckMultisample(a, GfxDeviceType::Hardware, mode.format, false, 2);
            record.Bpp = BitsPerPixel(mode.format);
            record.RefreshRate = mode.refreshRate;
            m_modes.Add(record);
            ++info.ModeCount;
        }
        // ModeCount leaves this record out, but it does take a place in the table. With 3 modes on
        // the first adapter, they sit at 0 to 2, the spare at 3, and the second adapter's Modes is
        // 4.
        m_modes.Add(DisplayModeInfo{}); // the setup step's spare record
        m_adapters.Add(info);
    }
    return count;
}

// Answers null for an index outside the table, which is also the case before the adapters are
// enumerated. CreateDevice dereferences the result unchecked, so its callers test it first.
const AdapterInfo* PcDevice::Adapter() const
{
    return m_adapter >= 0 && m_adapter < m_adapters.Count() ? &m_adapters[m_adapter] : nullptr;
}

// ModeID counts within the adapter, not within the whole table: with Modes at 4, ModeID 2 is
// record 6. An ID out of range gives null, and CreateDevice then treats the mode as unable to
// antialias.
const DisplayModeInfo* PcDevice::ChosenMode() const
{
    const AdapterInfo* adapter = Adapter();
    if (!adapter || m_settings.ModeID < 0 || m_settings.ModeID >= adapter->ModeCount)
        return nullptr;
    return &m_modes[adapter->Modes + m_settings.ModeID];
}

bool PcDevice::OpenDevice()
{
    if (m_flags.DeviceOpen)
        return true;
    // A window and a full screen keep separate sizes in the settings, so switching between them
    // loses neither.
    m_displayWidth = m_settings.Windowed ? m_settings.DisplayWidth : m_settings.ScreenWidth;
    m_displayHeight = m_settings.Windowed ? m_settings.DisplayHeight : m_settings.ScreenHeight;
    m_backBuffer = GfxFormat(m_settings.ScreenDepth);
    m_adapter = m_settings.RenderDeviceID;
    if (m_adapters.Count() == 0)
        EnumerateAdapters();
    if (!Adapter()) {
        DeviceDebugPrint("PcDevice::OpenDevice: there is no adapter %d (of %d)\n", m_adapter, m_adapters.Count());
        return false;
    }
    m_deviceType = m_settings.ForceRefDevice ? GfxDeviceType::Reference : GfxDeviceType(Adapter()->DeviceType);
    if (!CreateDevice())
        return false;
    DeviceDebugPrint(CpuHasISSE    ? "ISSE instructions supported.\n"
                     : CpuHas3DNow ? "3DNow! instructions supported.\n"
                                   : "No special supported processor detected.\n");
    // Set only once CreateDevice has succeeded; after a failure the flag stays clear and a later
    // OpenDevice tries again from the start.
    m_flags.DeviceOpen = true;
    m_flags.DeviceLost = false;
    return true;
}

bool PcDevice::CreateDevice()
{
    // An empty size fails here, before any setting is changed or any device is touched.
    if (m_displayWidth <= 0 || m_displayHeight <= 0)
        return false;
    PcSettings& s = m_settings;
    const AdapterInfo& adapter = *Adapter();

    // Each side is chosen on its own: a 640 by 480 display gets a blur target of 1024 by 512.
    // During a movie both sides stay 0, which CreateBlurTarget reads as no target wanted.
    m_blurWidth = m_blurHeight = 0;
    if (s.MotionBlur && !m_moviePlayback) {
        m_blurWidth = m_displayWidth <= kSmallBlurSide ? kSmallBlurSide : kBlurSide;
        m_blurHeight = m_displayHeight <= kSmallBlurSide ? kSmallBlurSide : kBlurSide;
    }

    // These corrections are written into the settings themselves, so they outlive this device.
    // Motion blur wins over antialiasing, but in the branch that switches motion blur off,
    // antialiasing keeps its value.
    if (adapter.SmallTextures)
        s.ReducedTextures = 1;
    if (!adapter.HasMipmaps)
        s.MipMap = 0;
    if (!adapter.HasNPatches)
        s.UseNPatches = 0;
    if (s.BrisalyzerMode && adapter.NoHardwareTnL)
        s.MotionBlur = 0;
    else if (s.MotionBlur)
        s.Antialias = 0;

    GfxPresentParams params;
    params.adapter = m_adapter;
    params.deviceType = m_deviceType;
    params.width = m_displayWidth;
    params.height = m_displayHeight;
    params.softwareVertexProcessing = adapter.NoHardwareTnL || s.SoftwareVP;
    // A pure device is requested only together with hardware vertex processing, since Direct3D
    // does not allow it with software processing.
    params.pureDevice = !params.softwareVertexProcessing && s.PureDevice;

    const DisplayModeInfo* mode = ChosenMode();
    if (s.Antialias && !(mode && mode->CanAntialias)) {
        DeviceDebugPrint("Antialias enabled on a mode that can't do antialiasing!!!\n");
        s.Antialias = 0;
    }

    // Depth formats are tried in order of preference: 24 bits with stencil, then 32 bits without,
    // then 16 bits as the fallback that is not checked. The Stencil flag has to match the result,
    // because the fixed state and the clear flags depend on it.
    GfxFormat depth = kFormatD16;
    m_flags.Stencil = false;
    if (m_gfx.CheckDepthFormat(m_adapter, m_deviceType, m_backBuffer, kFormatD24S8)) {
        depth = kFormatD24S8;
        m_flags.Stencil = true;
    } else if (m_gfx.CheckDepthFormat(m_adapter, m_deviceType, m_backBuffer, kFormatD32)) {
        depth = kFormatD32;
    }

    // Cleared before creation because only the movie branch of CreateFullScreen sets it; a value
    // left from the previous device would suppress the blur target.
    m_flags.MovieFrame = false;
    params.depthFormat = depth;
    const bool created = s.Windowed ? CreateWindowed(params) : CreateFullScreen(params);
    if (!created)
        return false;
    if (!CreateBlurTarget())
        return false;

    // These are the capabilities of the device type actually made. The flags below build on one
    // another: software processing rules out HardwareTnL, and without HardwareTnL there are no
    // vertex shaders. The constant count must exceed 32, so exactly 32 is not enough.
    m_gfx.GetDeviceCaps(m_adapter, m_deviceType, &m_caps);
    m_flags.SoftwareProcessing = params.softwareVertexProcessing;
    m_flags.Unclipped = m_flags.SoftwareProcessing && s.BrisalyzerMode;
    m_flags.NPatches = !m_flags.SoftwareProcessing && s.UseNPatches;
    m_flags.HardwareTnL = !m_flags.SoftwareProcessing && s.HardwareTransform;
    m_flags.VertexShaders = m_flags.HardwareTnL && !s.DisableVShader && (m_caps.vertexShaderMinor & 1) != 0 &&
                            m_caps.vertexShaderConstants > kMinShaderConstants;
    if (m_flags.VertexShaders)
        DeviceDebugPrint("Goody! We can use vertexshaders!\n");
    m_flags.GammaRamp = m_caps.fullScreenGamma && !s.Windowed;

    // Has to follow the flags, since vertex shaders rule out the w-buffer. The adapter's own
    // restriction counts only for a chosen mode of 32 bits per pixel.
    const bool wBuffer = m_caps.wBuffer && !m_flags.VertexShaders && !s.NoWBuffer &&
                         !(adapter.NoWBuffer32 && mode && mode->Bpp == 32);
    m_gfx.SetRenderState(GfxRenderState::ZEnable, wBuffer ? kWBuffer : kZBuffer);

    // The kinds' formats are chosen before the slots are rebuilt, which uploads in those formats.
    m_textures.SetDevice(&m_gfx, m_adapter, m_deviceType, m_backBuffer);
    m_textures.SetOptions(s.ReducedTextures != 0, s.MipMap != 0);
    m_textures.PickTextureFormats(s);
    if (!m_textures.ResetTextureSlots()) {
        // DeviceOpen is not yet set at this point, so CloseDevice would do nothing; the full
        // release is called directly.
        ReleaseDevice();
        return false;
    }

    ApplyFixedRenderState();
    m_gfx.SetViewport(0, 0, m_displayWidth, m_displayHeight, 0.0f, 1.0f);
    m_gfx.SetRenderState(GfxRenderState::FogColor, 0);
    m_gfx.SetRenderState(GfxRenderState::FogStart, FloatBits(kNewFogStart));
    m_gfx.SetRenderState(GfxRenderState::FogEnd, FloatBits(kNewFogEnd));
    m_clearColor = 0;
    // The stencil bit is added only when the depth format has stencil, as Direct3D rejects a clear
    // of a buffer that is not there. The empty scene and Present put a black picture up before the
    // first real frame.
    m_gfx.Clear(kClearTarget | kClearDepth | (m_flags.Stencil ? kClearStencil : 0u), 0, 1.0f, 128);
    m_gfx.BeginScene();
    m_gfx.EndScene();
    m_gfx.Present();
    // Comes last because it needs m_caps for the anisotropy limit and the GammaRamp flag to load
    // the ramp.
    ApplyFilterSettings();
    return true;
}

bool PcDevice::CreateWindowed(const GfxPresentParams& base)
{
    const PcSettings& s = m_settings;
    if (Adapter()->NoWindowed) {
        DeviceDebugPrint("PcDevice::CreateDevice: adapter %d cannot draw into a window\n", m_adapter);
        return false;
    }
    GfxPresentParams params = base;
    params.windowed = true;
    // A windowed back buffer follows the desktop depth and not the ScreenDepth setting: 16 bits
    // gives R5G6B5, any other depth X8R8G8B8.
    params.backBufferFormat = m_gfx.DesktopBitsPerPixel() == 16 ? kFormatR5G6B5 : kFormatX8R8G8B8;
    params.backBufferCount = 1;
    // With motion blur the automatic depth buffer is left out, because CreateBlurTarget makes a
    // depth surface large enough for both display and target. During a movie that target is not
    // made, so the automatic one is kept.
    params.autoDepth = !s.MotionBlur || m_moviePlayback;
    params.multisamples = s.Antialias ? 2 : 0;
    params.swapCopy = s.MotionBlur != 0;
    params.vsync = s.VSync != 0;
    params.multithreaded = true;
    if (m_gfx.CreateDevice(params))
        return true;
    DeviceDebugPrint("PcDevice::CreateDevice: the windowed device could not be made: %s\n", m_gfx.LastError());
    return false;
}

bool PcDevice::CreateFullScreen(const GfxPresentParams& base)
{
    PcSettings& s = m_settings;
    m_gfx.ShowCursor(false);
    GfxPresentParams params = base;
    params.windowed = false;
    params.backBufferFormat = m_backBuffer;
    // A movie gets a plain device: one lockable back buffer, no multisampling and 16-bit depth.
    // That format has no stencil, so the flag CreateDevice set from its own depth choice is taken
    // back.
    if (m_moviePlayback) {
        params.depthFormat = kFormatD16;
        params.backBufferCount = 1;
        params.multisamples = 0;
        params.lockableBackBuffer = true;
        params.refreshRate = 0;
        m_flags.Stencil = false;
        m_flags.MovieFrame = true;
    } else {
        params.backBufferCount = s.TripleBuffer ? 2 : 1;
        params.refreshRate = s.RefreshRate;
        params.autoDepth = !s.MotionBlur;
        params.multisamples = s.Antialias ? 2 : 0;
    }
    params.vsync = s.VSync != 0;
    // Copy swapping requested by SwapUsingCopy gives way to antialiasing, since Direct3D
    // multisampling needs the discard swap effect.
    params.swapCopy = (s.MotionBlur && !m_moviePlayback) || (s.SwapUsingCopy && !s.Antialias);
    bool created = m_gfx.CreateDevice(params);
    // The second attempt is made only if it would differ from the first, that is, if triple
    // buffering or antialiasing was requested. The settings are lowered only once that attempt
    // succeeds.
    if (!created && !m_moviePlayback && (s.TripleBuffer || s.Antialias)) {
        params.backBufferCount = 1;
        params.multisamples = 0;
        created = m_gfx.CreateDevice(params);
        if (created)
            s.TripleBuffer = s.Antialias = 0;
    }
    if (!created) {
        DeviceDebugPrint("%s\n", m_gfx.LastError());
        ShowDeviceError("%s", m_gfx.LastError());
    }
    m_gfx.ShowCursor(false);
    return true;
}

bool PcDevice::CreateBlurTarget()
{
    // The setting is tested as well as the width, because CreateDevice computes the sides before
    // it may switch motion blur off.
    if (!m_settings.MotionBlur || m_flags.MovieFrame || m_blurWidth == 0)
        return true;
    // Direct3D needs a depth surface at least as large as the target drawn to, and this one serves
    // both. For a 1280 by 480 display with a 1024 by 512 blur target it is 1280 by 512.
    const int32_t depthWidth = m_displayWidth > m_blurWidth ? m_displayWidth : m_blurWidth;
    const int32_t depthHeight = m_displayHeight > m_blurHeight ? m_displayHeight : m_blurHeight;
    if (m_gfx.CreateDepthSurface(depthWidth, depthHeight))
        m_blurTarget = m_gfx.CreateTexture(m_blurWidth, m_blurHeight, 1, kFormatX8R8G8B8, GfxPool::RenderTarget);
    // If the depth surface fails, no texture is attempted and the pointer stays null, so this one
    // test covers both failures. It relies on ReleaseBlurTarget having nulled the pointer of the
    // previous device.
    if (m_blurTarget)
        return true;
    DeviceDebugPrint("PcDevice::CreateDevice: the motion-blur target of %d by %d could not be made\n", m_blurWidth,
                     m_blurHeight);
    // The surfaces go before the device that made them. The texture slots have not been given this
    // device yet, so the full ReleaseDevice is not needed.
    ReleaseBlurTarget();
    m_gfx.ReleaseDevice();
    return false;
}

void PcDevice::ReleaseBlurTarget()
{
    if (m_blurTarget)
        m_gfx.ReleaseTexture(m_blurTarget);
    m_blurTarget = nullptr;
    m_gfx.ReleaseDepthSurface();
}

void PcDevice::ApplyFixedRenderState()
{
    // Rows are applied from top to bottom, and a conditional row is tested against m_flags. The
    // flags must therefore be final before this is called.
    for (const FixedState& f : kFixedRenderState) {
        const bool applies = f.when == When::Always || (f.when == When::Clipped && !m_flags.Unclipped) ||
                             (f.when == When::Unclipped && m_flags.Unclipped) ||
                             (f.when == When::VertexShaders && m_flags.VertexShaders) ||
                             (f.when == When::Stencil && m_flags.Stencil) ||
                             (f.when == When::NPatches && m_flags.NPatches);
        if (applies)
            m_gfx.SetRenderState(f.state, f.value);
    }
    for (const FixedStageState& f : kFixedStageState)
        m_gfx.SetStageState(f.stage, f.state, f.value);
}

// Takes only the size afresh from the settings; adapter, device type and back-buffer format stay
// as OpenDevice left them. If no device is open, it skips the teardown and just makes one.
bool PcDevice::RecreateDevice()
{
    if (m_flags.DeviceOpen) {
        m_clearColor = 0;
        for (int i = 0; i < 2; ++i) {
            m_gfx.Clear(kClearTarget, m_clearColor, 1.0f, 0);
            m_gfx.BeginScene();
            m_gfx.EndScene();
            m_gfx.Present();
        }
        ReleaseDevice();
        // Cleared before the new attempt, so that a failed CreateDevice leaves the object closed
        // and OpenDevice can try again.
        m_flags.DeviceOpen = false;
    }
    m_displayWidth = m_settings.Windowed ? m_settings.DisplayWidth : m_settings.ScreenWidth;
    m_displayHeight = m_settings.Windowed ? m_settings.DisplayHeight : m_settings.ScreenHeight;
    if (!Adapter() || !CreateDevice())
        return false;
    m_flags.DeviceOpen = true;
    return true;
}

// The order matters: textures are saved while the slots still have their device, the slots are
// then detached, and only after that does the device go. Releasing it earlier would leave nothing
// to save from.
void PcDevice::ReleaseDevice()
{
    ReleaseBlurTarget();
    m_textures.SaveTexturesForReset();
    m_textures.SetDevice(nullptr, m_adapter, m_deviceType, m_backBuffer);
    m_gfx.ReleaseDevice();
    m_gfx.ShowCursor(true);
}

void PcDevice::CloseDevice()
{
    if (!m_flags.DeviceOpen)
        return;
    ReleaseDevice();
    m_flags.DeviceOpen = false;
}

// Only notes the size, and a later request overwrites an earlier one. Revive acts on it only when
// both sides are above 0, so a window shrunk to nothing causes no rebuild.
void PcDevice::RequestDisplaySize(int32_t width, int32_t height)
{
    m_pendingWidth = width;
    m_pendingHeight = height;
}

void PcDevice::Revive()
{
    if (m_pendingWidth > 0 && m_pendingHeight > 0) {
        // The size is stored in full screen too, but the device is remade only for a window;
        // otherwise it waits for the next windowed device.
        m_settings.DisplayWidth = m_pendingWidth;
        m_settings.DisplayHeight = m_pendingHeight;
        m_pendingWidth = m_pendingHeight = 0;
        if (m_settings.Windowed)
            RecreateDevice();
    }
    // The flag latches: once a loss is noticed, the device is rebuilt even if a later test reports
    // it as fine.
    if (!m_flags.DeviceLost && m_gfx.HasDevice() && m_gfx.TestCooperativeLevel() != GfxDeviceState::Ok)
        m_flags.DeviceLost = true;
    if (!m_flags.DeviceLost)
        return;
    // While the device cannot be restored yet, the call sleeps 100 ms so as not to spin, and
    // leaves the flag set for the next frame to try again.
    if (m_gfx.TestCooperativeLevel() == GfxDeviceState::Lost) {
        MainWindow::Delay(kLostSleepMilliseconds);
        return;
    }
    // Closing has to come first, because OpenDevice returns at once while DeviceOpen is set.
    // Opening again also rereads the adapter, size and format from the settings.
    CloseDevice();
    OpenDevice();
    if (!m_flags.DeviceOpen) {
        DeviceDebugPrint("Failed to revive D3D Device\n");
        // Under the game's own caption.
        FatalErrorShown(nullptr, "Failed to revive D3D Device");
    }
    m_flags.DeviceLost = false;
}

void PcDevice::ApplyFilterSettings()
{
    const PcSettings& s = m_settings;
    m_gfx.SetStageState(0, GfxStageState::MipBias, FloatBits(s.MipmapBias));
    // A Filter value other than 1, 2 or 3 keeps point sampling throughout. Mode 1 smooths within a
    // mip level, and mode 2 also blends between levels.
    uint32_t mag = kFilterPoint, min = kFilterPoint, mip = kFilterPoint;
    switch (s.Filter) {
    case 1: mag = min = kFilterLinear; break;
    case 2: mag = min = mip = kFilterLinear; break;
    case 3: {
        // Takes the lower of the device's limit and the setting: a limit of 16 with a setting of 4
        // gives 4.
        const int32_t most = m_caps.maxAnisotropy < s.MaxAnisotropy ? m_caps.maxAnisotropy : s.MaxAnisotropy;
        m_gfx.SetStageState(0, GfxStageState::MaxAnisotropy, uint32_t(most));
        mag = min = kFilterAnisotropic;
        mip = kFilterLinear;
        break;
    }
    default: break;
    }
    m_gfx.SetStageState(0, GfxStageState::MagFilter, mag);
    m_gfx.SetStageState(0, GfxStageState::MinFilter, min);
    m_gfx.SetStageState(0, GfxStageState::MipFilter, mip);
    // The clamped level goes back into the settings, so an out-of-range value is corrected there
    // too.
    m_settings.GammaLevel = SetGammaLevel(s.GammaLevel);
    // Stage 1 does not follow the Filter setting; its filters are the same in every mode.
    m_gfx.SetStageState(1, GfxStageState::MagFilter, kFilterLinear);
    m_gfx.SetStageState(1, GfxStageState::MinFilter, kFilterLinear);
    m_gfx.SetStageState(1, GfxStageState::MipFilter, kFilterPoint);
}

// Level 10 gives exponent 1, a straight line. Steps are 0.05 below that and 0.1 above, so level 0
// divides by 0.5 for exponent 2 (darker) and level 20 divides by 2 for exponent 0.5 (brighter).
// The ends stay at 0 and 65535. Levels from 0 up keep the divisor at 0.5 or more.
void PcDevice::GammaRamp(int32_t level, uint16_t ramp[256])
{
    const double k = level > 10 ? 0.1 : 0.05;
    const double exponent = 1.0 / ((level - 10) * k + 1.0);
    for (int i = 0; i < 256; ++i)
        ramp[i] = uint16_t(std::pow(i / 255.0, exponent) * 65535.0);
}

// The level is kept even where no ramp can be loaded, as in a window, so GammaLevelInUse reports
// it either way. One ramp serves red, green and blue, which keeps greys neutral.
int32_t PcDevice::SetGammaLevel(int32_t level)
{
    level = level < 0 ? 0 : level > kMaxGammaLevel ? kMaxGammaLevel : level;
    m_gammaLevel = level;
    if (m_flags.GammaRamp && m_gfx.HasDevice()) {
        uint16_t ramp[256];
        GammaRamp(level, ramp);
        m_gfx.SetGammaRamp(ramp, ramp, ramp);
    }
    return level;
}

} // namespace vyk
