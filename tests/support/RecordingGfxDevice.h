#pragma once

#include "platform/gfx/GfxDevice.h"
#include "vykSys/containers/Array.h"

#include <initializer_list>

namespace vyk {

// A graphics device in memory for tests: adapters, modes, capabilities and texture formats are what the
// test sets up; textures keep their levels in memory; every device creation, state value, clear,
// present and gamma ramp is kept. Failures are switched on by the test.
class RecordingGfxDevice : public GfxDevice {
public:
    struct Adapter {
        GfxAdapterIdentifier identifier;
        GfxCaps caps;
        bool hardwareCaps = true; // false: only the reference type answers its capabilities
        Array<GfxDisplayMode> modes{AllocKind::Debug};
        bool multisample = true;  // two-sample multisampling in every mode
    };

    // One adapter with the given modes (each of kFormatX8R8G8B8 at 60 Hz) and capabilities of a
    // capable card: hardware transform, windowed rendering, mipmaps, 2048 texels, gamma, anisotropy 8.
    RecordingGfxDevice();
    ~RecordingGfxDevice() override;

    Array<Adapter> adapters{AllocKind::Debug};
    // The texture formats the device takes; all pixel formats and the block formats at first.
    Array<GfxFormat> textureFormats{AllocKind::Debug};
    // The device takes only these texture formats from now on.
    template <class Formats = std::initializer_list<GfxFormat>>
    void SupportOnly(const Formats& formats)
    {
        textureFormats.Clear();
        for (GfxFormat format : formats)
            textureFormats.Add(format);
    }
    // The depth formats that pass CheckDepthFormat.
    Array<GfxFormat> depthFormats{AllocKind::Debug};
    int32_t desktopBitsPerPixel = 32;

    // Failures: the next createFailures creations fail; creation with two back buffers or with
    // multisampling fails while refused; depth surfaces and textures fail while set; the lock whose
    // number (counted from 0 over every lock) is failLockAt fails.
    int32_t createFailures = 0;
    bool refuseTwoBackBuffers = false;
    bool refuseMultisampling = false;
    bool failDepthSurface = false;
    bool failTextures = false;
    int32_t failLockAt = -1;
    GfxDeviceState state = GfxDeviceState::Ok;

    // What happened.
    Array<GfxPresentParams> creations{AllocKind::Debug};  // every successful creation
    int32_t creationAttempts = 0;
    int32_t releases = 0;
    int32_t presents = 0;
    int32_t scenes = 0;
    int32_t locks = 0;
    int32_t gammaRamps = 0;
    uint16_t lastGammaRed[256] = {};
    uint32_t lastClearColor = 0;
    uint32_t lastClearFlags = 0;
    int32_t depthSurfaceWidth = 0; // 0 without a depth surface
    int32_t depthSurfaceHeight = 0;
    bool cursorShown = true;
    int32_t viewport[4] = {};

    // A draw and the state it was made in.
    struct Draw {
        GfxPrimitive primitive = GfxPrimitive::TriangleList;
        GfxVertexLayout layout = GfxVertexLayout::Textured;
        int32_t buffer = 0;
        int32_t stream = 0;
        int32_t firstIndex = 0;
        int32_t primitiveCount = 0;
        const GfxTexture* textures[2] = {};
        const GfxTexture* target = nullptr;
        uint32_t renderStates[int(GfxRenderState::Count)] = {};
        float transform[16] = {};
    };
    Array<Draw> draws{AllocKind::Debug};
    // The latest data of each layout and index stream, and how often each was handed over.
    Array<uint8_t> vertexData[kGfxVertexBufferCount];
    Array<uint16_t> indexData[kGfxIndexStreamCount];
    int32_t vertexUploads = 0;
    int32_t indexUploads = 0;
    int32_t renderStateChanges = 0; // every SetRenderState
    Array<const GfxTexture*> targets{AllocKind::Debug}; // every SetRenderTarget
    // Every CopyFrameToTexture: the texture and the number of draws made before it.
    struct FrameCopy {
        const GfxTexture* texture = nullptr;
        int32_t drawsBefore = 0;
    };
    Array<FrameCopy> frameCopies{AllocKind::Debug};

    // A vertex of a buffer's latest data read in the layout; null past its end.
    const uint8_t* Vertex(int32_t buffer, GfxVertexLayout layout, int32_t index) const;

    int32_t LiveTextures() const { return m_textures.Count(); }
    // The bytes of a level, tightly packed; null for a level the texture does not have.
    const uint8_t* TextureLevel(const GfxTexture* texture, int32_t level, int32_t* byteCount = nullptr) const;
    GfxFormat TextureFormat(const GfxTexture* texture) const;
    GfxPool TexturePool(const GfxTexture* texture) const;
    void TextureSize(const GfxTexture* texture, int32_t* width, int32_t* height) const;

    int32_t AdapterCount() override { return adapters.Count(); }
    bool GetAdapterIdentifier(int32_t adapter, GfxAdapterIdentifier* out) override;
    bool GetDeviceCaps(int32_t adapter, GfxDeviceType type, GfxCaps* out) override;
    int32_t ModeCount(int32_t adapter) override;
    bool GetMode(int32_t adapter, int32_t index, GfxDisplayMode* out) override;
    bool CheckMultisample(int32_t adapter, GfxDeviceType type, GfxFormat format, bool windowed,
                          int32_t samples) override;
    bool CheckDepthFormat(int32_t adapter, GfxDeviceType type, GfxFormat backBuffer, GfxFormat depth) override;
    bool IsTextureFormatSupported(int32_t adapter, GfxDeviceType type, GfxFormat backBuffer,
                                  GfxFormat format) override;
    int32_t DesktopBitsPerPixel() override { return desktopBitsPerPixel; }

    bool CreateDevice(const GfxPresentParams& params) override;
    void ReleaseDevice() override;
    bool HasDevice() const override { return m_hasDevice; }
    const char* LastError() const override { return m_lastError; }
    GfxDeviceState TestCooperativeLevel() override { return state; }
    bool CreateDepthSurface(int32_t width, int32_t height) override;
    void ReleaseDepthSurface() override { depthSurfaceWidth = depthSurfaceHeight = 0; }

    void SetRenderState(GfxRenderState renderState, uint32_t value) override;
    uint32_t GetRenderState(GfxRenderState renderState) const override;
    void SetStageState(int32_t stage, GfxStageState stageState, uint32_t value) override;
    uint32_t GetStageState(int32_t stage, GfxStageState stageState) const override;
    void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height, float minZ, float maxZ) override;
    void Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) override;
    void BeginScene() override { ++scenes; }
    void EndScene() override {}
    void Present() override { ++presents; }
    bool ReadBackBuffer(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t* out) override;
    void SetGammaRamp(const uint16_t* red, const uint16_t* green, const uint16_t* blue) override;
    void ShowCursor(bool show) override { cursorShown = show; }

    GfxTexture* CreateTexture(int32_t width, int32_t height, int32_t levels, GfxFormat format,
                              GfxPool pool) override;
    void ReleaseTexture(GfxTexture* texture) override;
    int32_t TextureLevelCount(const GfxTexture* texture) const override;
    bool LockTexture(GfxTexture* texture, int32_t level, const GfxRect* rect, bool readOnly,
                     GfxLockedRect* out) override;
    bool UnlockTexture(GfxTexture* texture, int32_t level) override;
    bool CopyTextureRect(GfxTexture* source, GfxTexture* destination, const GfxRect& rect) override;
    bool CopyFrameToTexture(GfxTexture* target) override;

    void SetVertexData(int32_t buffer, const void* vertices, int32_t bytes) override;
    void SetIndexData(int32_t stream, const uint16_t* indices, int32_t count) override;
    void SetTexture(int32_t stage, GfxTexture* texture) override;
    void SetTransform(const float matrix[16]) override;
    bool SetRenderTarget(GfxTexture* target) override;
    void DrawIndexed(GfxPrimitive primitive, int32_t buffer, GfxVertexLayout layout, int32_t stream,
                     int32_t firstIndex, int32_t primitiveCount) override;

private:
    const GfxTexture* m_boundTextures[2] = {};
    const GfxTexture* m_target = nullptr;
    float m_transform[16] = {};

    class Texture;

    Array<Texture*> m_textures{AllocKind::Debug};
    bool m_hasDevice = false;
    const char* m_lastError = "";
    uint32_t m_renderStates[int(GfxRenderState::Count)] = {};
    uint32_t m_stageStates[kGfxStageCount][int(GfxStageState::Count)] = {};
};

} // namespace vyk
