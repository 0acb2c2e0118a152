#pragma once

#include "platform/gfx/GfxFormat.h"

#include <cstdint>

namespace vyk {

// What an adapter says of itself.
struct GfxAdapterIdentifier {
    char description[128] = {};
    uint8_t guid[16] = {};
    uint32_t vendorId = 0;
};

// The capabilities of an adapter's device, as the creation code asks for them.
struct GfxCaps {
    bool hardwareTransform = false;
    bool canRenderWindowed = false;
    bool mipmaps = false;
    bool nPatches = false;
    bool fullScreenGamma = false;
    bool wBuffer = false;
    int32_t maxTextureWidth = 0;
    int32_t maxTextureHeight = 0;
    int32_t maxAnisotropy = 1;
    int32_t vertexShaderMajor = 0;
    int32_t vertexShaderMinor = 0;
    int32_t vertexShaderConstants = 0;
};

struct GfxDisplayMode {
    int32_t width = 0;
    int32_t height = 0;
    GfxFormat format = kFormatUnknown;
    int32_t refreshRate = 0; // Hz, 0 when the display does not say
};

enum class GfxDeviceType : int32_t { Hardware = 1, Reference = 2 };

// How the device is made.
struct GfxPresentParams {
    int32_t adapter = 0;
    GfxDeviceType deviceType = GfxDeviceType::Hardware;
    bool windowed = false;
    int32_t width = 0;
    int32_t height = 0;
    GfxFormat backBufferFormat = kFormatX8R8G8B8;
    int32_t backBufferCount = 1;
    bool autoDepth = true;
    GfxFormat depthFormat = kFormatD16;
    int32_t multisamples = 0; // 0 or 2
    bool swapCopy = false;
    bool lockableBackBuffer = false;
    bool vsync = true;
    int32_t refreshRate = 0;
    bool softwareVertexProcessing = false;
    bool pureDevice = false;
    bool multithreaded = false;
};

// Where a texture lives: the device's own memory (movie frames the device draws), system memory (movie
// frames being decoded), managed (ordinary textures), or a render target.
enum class GfxPool : uint8_t { Default, SystemMemory, Managed, RenderTarget };

// The state of the device, asked once per frame.
enum class GfxDeviceState : uint8_t { Ok, Lost, NotReset };

// The fixed-function state the renderer sets; the device keeps every value and applies what its
// pipeline has (the rest is read by the drawing code's shaders). StencilPass, StencilFail and StencilZFail
// are the stencil operations where both tests pass, where the stencil test fails and where only the depth
// test fails; ColorWriteEnable is the mask of the colour channels drawing writes (kColorWriteAll).
enum class GfxRenderState : uint8_t {
    CullMode, ZEnable, ZFunc, ZWrite, AlphaTest, AlphaFunc, AlphaRef, Clipping, Lighting, NormalizeNormals,
    Specular, SrcBlend, DestBlend, FogVertexMode, FogEnable, FogStart, FogEnd, FogColor, StencilRef,
    StencilFunc, StencilPass, StencilEnable, PatchSegments, AlphaBlend, StencilFail, StencilZFail,
    ColorWriteEnable,
    Count
};

enum class GfxStageState : uint8_t {
    TexCoordIndex, ColorOp, ColorArg1, ColorArg2, AlphaOp, AlphaArg1, AlphaArg2, AddressU, AddressV,
    MipBias, MagFilter, MinFilter, MipFilter, MaxAnisotropy,
    Count
};

// Values of the states above.
enum GfxStateValue : uint32_t {
    kCullNone = 1, kCullClockwise = 2, kCullCounterClockwise = 3,
    kZBuffer = 1, kWBuffer = 2,
    kCompareNever = 1, kCompareLess = 2, kCompareEqual = 3, kCompareLessEqual = 4, kCompareGreater = 5,
    kCompareNotEqual = 6, kCompareGreaterEqual = 7, kCompareAlways = 8,
    kBlendSrcAlpha = 5, kBlendInvSrcAlpha = 6,
    kFogLinear = 3,
    // The saturating operations stop at 0 and 255.
    kStencilKeep = 1, kStencilReplace = 3, kStencilIncrementSaturate = 4, kStencilDecrementSaturate = 5,
    kColorWriteAll = 0xF,
    kOpDisable = 1, kOpSelectArg1 = 2, kOpSelectArg2 = 3, kOpModulate = 4,
    kArgCurrent = 1, kArgDiffuse = 0, kArgTexture = 2,
    kAddressWrap = 1, kAddressClamp = 3,
    kBlendOne = 2,
    kFilterNone = 0, kFilterPoint = 1, kFilterLinear = 2, kFilterAnisotropic = 3,
};

constexpr int32_t kGfxStageCount = 3;

// Clear flags.
enum : uint32_t { kClearTarget = 1, kClearDepth = 2, kClearStencil = 4 };

// The vertex layouts the device draws, little-endian, floats of 32 bits, colours 0xAARRGGBB:
// textured (24 bytes: x, y, z, colour, u, v), two-layer (32: x, y, z, colour, u0, v0, u1, v1), processed
// (32: x, y, z, rhw, colour, specular, u, v; x and y in pixels of the display, z the depth 0..1) and
// processed two-layer (40: the same with u1, v1).
enum class GfxVertexLayout : uint8_t { Textured, TwoLayer, Processed, ProcessedTwoLayer, Count };
constexpr int32_t kGfxVertexStride[int(GfxVertexLayout::Count)] = {24, 32, 32, 40};

// The device's vertex buffers (one for each of the renderer's vertex sets, and one for the vertices of the
// frame's shadow volumes) and index streams (the frame's batch index pool, its sorted-triangle indices and
// the shadow volumes' triangles).
constexpr int32_t kGfxVertexBufferCount = 7;
constexpr int32_t kGfxIndexStreamCount = 3;

enum class GfxPrimitive : uint8_t { TriangleList, TriangleStrip };

// A texture of a device; each device makes its own kind.
class GfxTexture {
public:
    virtual ~GfxTexture() = default;
};

// A level of a texture locked for the CPU: its bytes, rows pitch bytes apart (for a block format a row
// is a row of blocks).
struct GfxLockedRect {
    uint8_t* bits = nullptr;
    int32_t pitch = 0;
};

struct GfxRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// The graphics hardware as the render device sees it: its adapters and their display modes and
// capabilities, the one device made from present parameters, its fixed state, and textures that the CPU
// fills through locks. One device at a time; textures die with their device, so the caller keeps what it
// must rebuild. Everything runs on the main thread.
class GfxDevice {
public:
    virtual ~GfxDevice() = default;

    virtual int32_t AdapterCount() = 0;
    virtual bool GetAdapterIdentifier(int32_t adapter, GfxAdapterIdentifier* out) = 0;
    // False when the adapter cannot say what a device of that type can do.
    virtual bool GetDeviceCaps(int32_t adapter, GfxDeviceType type, GfxCaps* out) = 0;
    virtual int32_t ModeCount(int32_t adapter) = 0;
    virtual bool GetMode(int32_t adapter, int32_t index, GfxDisplayMode* out) = 0;
    virtual bool CheckMultisample(int32_t adapter, GfxDeviceType type, GfxFormat format, bool windowed,
                                  int32_t samples) = 0;
    // Whether the depth format can be made and goes with the back-buffer format.
    virtual bool CheckDepthFormat(int32_t adapter, GfxDeviceType type, GfxFormat backBuffer, GfxFormat depth) = 0;
    virtual bool IsTextureFormatSupported(int32_t adapter, GfxDeviceType type, GfxFormat backBuffer,
                                          GfxFormat format) = 0;
    virtual int32_t DesktopBitsPerPixel() = 0;

    // Makes the device; false, with LastError, when it cannot be made. A device that exists is released
    // first.
    virtual bool CreateDevice(const GfxPresentParams& params) = 0;
    // Releases the device and every texture and surface it still has.
    virtual void ReleaseDevice() = 0;
    virtual bool HasDevice() const = 0;
    // The text of the last failure.
    virtual const char* LastError() const = 0;
    virtual GfxDeviceState TestCooperativeLevel() = 0;

    // A depth surface of the size that replaces the device's own depth buffer; false when it cannot be
    // made. Released with the device or by ReleaseDepthSurface.
    virtual bool CreateDepthSurface(int32_t width, int32_t height) = 0;
    virtual void ReleaseDepthSurface() = 0;

    virtual void SetRenderState(GfxRenderState state, uint32_t value) = 0;
    virtual uint32_t GetRenderState(GfxRenderState state) const = 0;
    virtual void SetStageState(int32_t stage, GfxStageState state, uint32_t value) = 0;
    virtual uint32_t GetStageState(int32_t stage, GfxStageState state) const = 0;
    virtual void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height, float minZ, float maxZ) = 0;
    // Colour as 0xAARRGGBB.
    virtual void Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) = 0;
    virtual void BeginScene() = 0;
    virtual void EndScene() = 0;
    virtual void Present() = 0;
    // Reads a rectangle of the back buffer as 0xAARRGGBB pixels, top row first; false without a device.
    virtual bool ReadBackBuffer(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t* out) = 0;
    // 256 entries of 16 bits per colour.
    virtual void SetGammaRamp(const uint16_t* red, const uint16_t* green, const uint16_t* blue) = 0;
    virtual void ShowCursor(bool show) = 0;

    // Null when the texture cannot be made. Levels: 1 or more.
    virtual GfxTexture* CreateTexture(int32_t width, int32_t height, int32_t levels, GfxFormat format,
                                      GfxPool pool) = 0;
    virtual void ReleaseTexture(GfxTexture* texture) = 0;
    virtual int32_t TextureLevelCount(const GfxTexture* texture) const = 0;
    // Locks a level (or a rectangle of it, null for all) for the CPU; a read-only lock holds the level's
    // pixels, a writing one is uploaded by UnlockTexture. False when it cannot be locked.
    virtual bool LockTexture(GfxTexture* texture, int32_t level, const GfxRect* rect, bool readOnly,
                             GfxLockedRect* out) = 0;
    virtual bool UnlockTexture(GfxTexture* texture, int32_t level) = 0;
    // Copies a rectangle of level 0 of one texture to the same place in level 0 of another of the same
    // format.
    virtual bool CopyTextureRect(GfxTexture* source, GfxTexture* destination, const GfxRect& rect) = 0;
    // Copies the picture drawn so far on the back buffer into the top-left corner of a render-target
    // texture, scaled down where the texture is smaller; false without a device or when the texture cannot
    // take it.
    virtual bool CopyFrameToTexture(GfxTexture* target) = 0;

    // Drawing. A frame's vertices of a buffer and its indices of a stream are handed over whole once per
    // frame (the device may still be drawing the last frame's: it never waits for them); draws then take
    // ranges of them. The transform takes the untransformed layouts' view-space positions to the clip
    // space of the depth range 0..1, sixteen floats in rows with the translation in row 3 (points are
    // rows: p' = p x M). Null texture: none. Null target: the back buffer; a render-target texture
    // otherwise, with a depth buffer of its own.
    virtual void SetVertexData(int32_t buffer, const void* vertices, int32_t bytes) = 0;
    virtual void SetIndexData(int32_t stream, const uint16_t* indices, int32_t count) = 0;
    virtual void SetTexture(int32_t stage, GfxTexture* texture) = 0;
    virtual void SetTransform(const float matrix[16]) = 0;
    virtual bool SetRenderTarget(GfxTexture* target) = 0;
    // Draws primitives whose indices start at firstIndex of the stream; the indices count the buffer's
    // vertices, read in the layout, from 0.
    virtual void DrawIndexed(GfxPrimitive primitive, int32_t buffer, GfxVertexLayout layout, int32_t stream,
                             int32_t firstIndex, int32_t primitiveCount) = 0;
};

} // namespace vyk
