#pragma once

#include "platform/gfx/GfxDevice.h"
#include "vykSys/containers/Array.h"

namespace vyk {

// The graphics device over OpenGL 3.3 core. The device is a GL context: on the program's window where the
// window can show OpenGL, else a context without any surface (EGL, as on a machine without a display).
// The context is made when the device is constructed, to learn what the machine can do, and kept: the
// device opens on it, so that listing the adapters and opening the device cost one context. Releasing
// the device ends its context; opening it again makes a new one. Devices without a window share one EGL
// display, which lasts as long as any of them.
// Either way the picture is drawn into a back buffer of our own (a framebuffer object of the display
// size), which Present shows in the window. The adapters are the window system's displays, their modes
// its display modes; the GL renderer string describes every adapter and, hashed with the display's name,
// is its identifier. Textures are GL textures; a lock hands out a staging copy of the level, uploaded
// when it is unlocked. The fixed-function states are kept and the ones GL has (culling, depth, blending,
// stencil, the stages' sampling) applied.
class GlGfxDevice : public GfxDevice {
public:
    // window: the window system's window handle (MainWindow::NativeHandle), or null for none.
    explicit GlGfxDevice(void* window);
    ~GlGfxDevice() override;
    GlGfxDevice(const GlGfxDevice&) = delete;
    GlGfxDevice& operator=(const GlGfxDevice&) = delete;

    // Whether any GL context can be made on this machine; known after construction.
    bool Usable() const { return m_usable; }
    // The GL renderer and version strings of the probe; empty when not usable.
    const char* Renderer() const { return m_renderer; }
    // Whether the window shows the pictures (false: no window, or a window without OpenGL).
    bool DrawsIntoWindow() const { return m_windowContext; }
    // Takes the window as its own where the device, not yet opened, has the context a device made for
    // that window would have: the same window, or none that shows OpenGL on either side (both draw
    // without showing). False when a device must be made for the window.
    bool TakesWindow(void* window);
    // The GL contexts made by every device of the process so far.
    static int32_t ContextsMade();

    int32_t AdapterCount() override;
    bool GetAdapterIdentifier(int32_t adapter, GfxAdapterIdentifier* out) override;
    bool GetDeviceCaps(int32_t adapter, GfxDeviceType type, GfxCaps* out) override;
    int32_t ModeCount(int32_t adapter) override;
    bool GetMode(int32_t adapter, int32_t index, GfxDisplayMode* out) override;
    bool CheckMultisample(int32_t adapter, GfxDeviceType type, GfxFormat format, bool windowed,
                          int32_t samples) override;
    bool CheckDepthFormat(int32_t adapter, GfxDeviceType type, GfxFormat backBuffer, GfxFormat depth) override;
    bool IsTextureFormatSupported(int32_t adapter, GfxDeviceType type, GfxFormat backBuffer,
                                  GfxFormat format) override;
    int32_t DesktopBitsPerPixel() override;

    bool CreateDevice(const GfxPresentParams& params) override;
    void ReleaseDevice() override;
    bool HasDevice() const override { return m_open; }
    const char* LastError() const override { return m_lastError; }
    GfxDeviceState TestCooperativeLevel() override;
    bool CreateDepthSurface(int32_t width, int32_t height) override;
    void ReleaseDepthSurface() override;

    void SetRenderState(GfxRenderState state, uint32_t value) override;
    uint32_t GetRenderState(GfxRenderState state) const override;
    void SetStageState(int32_t stage, GfxStageState state, uint32_t value) override;
    uint32_t GetStageState(int32_t stage, GfxStageState state) const override;
    void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height, float minZ, float maxZ) override;
    void Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) override;
    void BeginScene() override;
    void EndScene() override;
    void Present() override;
    bool ReadBackBuffer(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t* out) override;
    void SetGammaRamp(const uint16_t* red, const uint16_t* green, const uint16_t* blue) override;
    void ShowCursor(bool show) override;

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
    class Texture;
    // The values of a program's uniforms that drawing sets, as last set: a program keeps its uniforms, so
    // a draw sets them only where they changed (most draws of a frame share them all).
    struct UniformValues {
        float transform[16];
        float screen[2];
        int32_t useTexture0, flipTexture0, useTexture1, alphaFunction;
        float alphaReference;
        int32_t fog;
        float fogRange[2];
        float fogColor[3];
    };
    // A program and the places of its uniforms: one for the layouts in pixels and one for the others (a
    // second texture layer changes what the vertices carry, not the shaders), each with the alpha test and
    // without it (a draw without it never discards, so that depth and stencil may be tested before shading).
    struct Program {
        uint32_t name = 0;
        bool failed = false; // its link failed: it is not tried again
        int32_t transform = -1, screen = -1, useTexture0 = -1, useTexture1 = -1, flipTexture0 = -1;
        int32_t alphaFunction = -1, alphaReference = -1, fog = -1, fogRange = -1, fogColor = -1;
        bool valuesSet = false;
        UniformValues values = {};
    };

    bool MakeDrawing();
    // Links the program of that index with its fragment shader (compiled at the first program that needs
    // it); false, with the error set, when it cannot be built.
    bool MakeProgram(int32_t index);
    // Points the drawing vertex array at a buffer read in a layout.
    void PointDrawArray(int32_t buffer, GfxVertexLayout layout);
    void DeleteDrawing();
    // Where drawing goes now: the back buffer or the render target's framebuffer.
    uint32_t TargetFramebuffer() const;
    int32_t TargetHeight() const;

    bool MakeContext();
    void MakeCurrent();
    // Whether the device is open; its context is made the current one first where another device's is
    // (each call that draws or makes things starts with it).
    bool Ready();
    void DestroyContext();
    // Leave no context of the devices without a window, or no context of the video system's, current in
    // this thread, whichever device made it.
    static void ReleaseSurfacelessContext();
    static void ReleaseWindowContext();
    void Probe();
    void ProbeLimits();
    bool MakeBackBuffer(const GfxPresentParams& params);
    void DeleteBackBuffer();
    // The framebuffer that holds the finished picture: the back buffer, or its resolved copy.
    uint32_t ResolvedFramebuffer();
    void ApplySampler(int32_t stage);
    void Fail(const char* what);

    void* m_window;
    bool m_ownsVideo = false;
    bool m_windowContext = false;
    bool m_usable = false;
    // Opened by CreateDevice, until ReleaseDevice.
    bool m_open = false;
    void* m_context = nullptr;    // SDL's GL context or the EGL context
    void* m_eglDisplay = nullptr;
    char m_renderer[128] = {};
    char m_lastError[256] = {};
    bool m_s3tc = false;
    bool m_anisotropic = false;
    int32_t m_maxTextureSize = 0;
    int32_t m_maxAnisotropy = 1;
    int32_t m_maxSamples = 0;
    int32_t m_vertexUniformVectors = 0;

    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_samples = 0;
    uint32_t m_backFramebuffer = 0;
    uint32_t m_colorBuffer = 0;
    uint32_t m_depthBuffer = 0;
    uint32_t m_resolveFramebuffer = 0;
    uint32_t m_resolveBuffer = 0;
    uint32_t m_depthSurface = 0;
    uint32_t m_copyFramebuffers[2] = {};
    uint32_t m_samplers[kGfxStageCount] = {};
    uint32_t m_vertexArray = 0;

    // For the layouts in pixels and for the others, each with the alpha test and without it.
    static constexpr int32_t kProgramCount = 4;
    Program m_programs[kProgramCount];
    // With the alpha test and without it, each kept for the programs linked when they first draw.
    uint32_t m_fragmentShaders[2] = {};
    uint32_t m_vertexBuffers[kGfxVertexBufferCount] = {};
    int32_t m_vertexBufferBytes[kGfxVertexBufferCount] = {};
    uint32_t m_drawArray = 0;
    int32_t m_drawBuffer = -1; // what the drawing vertex array reads: buffer and layout
    int32_t m_drawLayout = -1;
    uint32_t m_indexBuffers[kGfxIndexStreamCount] = {};
    int32_t m_indexBufferBytes[kGfxIndexStreamCount] = {};
    Texture* m_boundTextures[2] = {};
    Texture* m_target = nullptr;
    float m_transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    Array<Texture*> m_textures{AllocKind::Texture};
    uint32_t m_renderStates[int(GfxRenderState::Count)] = {};
    uint32_t m_stageStates[kGfxStageCount][int(GfxStageState::Count)] = {};
};

} // namespace vyk
