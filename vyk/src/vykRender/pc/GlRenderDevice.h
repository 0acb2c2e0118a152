#pragma once

#include "vykRender/device/FullScreenFx.h"
#include "vykRender/device/DeviceLight.h"
#include "vykRender/device/RenderDevice.h"
#include "vykRender/pc/FontBuilderImpl.h"
#include "vykRender/pc/FrameBatcher.h"
#include "vykRender/pc/ModelDraw.h"
#include "vykRender/pc/PixmapImpl.h"
#include "vykRender/pc/ShadowVolumeImpl.h"
#include "vykRender/pc/SpriteImpl.h"
#include "vykRender/pc/TextRendererImpl.h"
#include "vykRender/pc/VertexProcessors.h"
#include "vykRender/texture/Pixmap.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/Matrix.h"

#include <cstdint>
#include <memory>

class PcSettings;

namespace vyk {

class PcDevice;

// What the drawing of the window needs of the display: the scales of the vertex projection, the active
// flag and the blur amount the frame's motion-blur pass uses.
struct WindowRecord {
    float horizontalScale = 0.0f;
    float verticalScale = 0.0f;
    float scaleFactor = 1.0f;
    float baseWidth = 320.0f;
    int32_t active = 1;
    int32_t blurAmount = 128;
};

// The PC's render device over the graphics device: the view, its frustum and projections, lights and fog,
// debug text (through its text renderer, TextRendererImpl), the frame's render contexts, the full-screen
// effect, and the frame itself, which is batched (FrameBatcher) and submitted, presented and made ready
// again in EndFrame. The display is 640 by 480 logical pixels whatever the window's size. The window's
// messages are pumped by the frame device after EndFrame. Its pixmaps (PixmapImpl) and sprites
// (SpriteBuilderImpl) hold on to the device's texture slots and sprite queue: they must go before the
// device does. Models draw into the frame through its ModelDrawDevice side.
class GlRenderDevice : public RenderDevice, public ModelDrawDevice, private FramePass {
public:
    static constexpr int32_t kTextCursorX = 48;
    static constexpr int32_t kTextCursorY = 24;
    static constexpr int32_t kLineStep = 24;
    static constexpr int32_t kVisibleListSize = 1024;
    // A warp grid has at most this many cells a side, so that its vertices stay within 16-bit indices.
    static constexpr int32_t kMaxWarpGridSide = 128;
    // How dark a shadow is: the alpha, out of 255, of the black laid over what the volumes hold.
    static constexpr int32_t kShadowShade = 112;

    // The device must be open; the constructor runs Init.
    GlRenderDevice(PcDevice& device, PcSettings& settings);
    ~GlRenderDevice() override;

    bool Init(int32_t width, int32_t height, int32_t colorBits, int32_t depthBits, bool fullScreen) override;
    void Shutdown() override {}
    void RequestDisplaySize(int32_t width, int32_t height) override;
    void GetDisplaySize(int32_t* width, int32_t* height) const override;
    void BeginFrame() override {}
    void EndFrame() override;
    void SetBackgroundColor(const Vec3& color) override;
    // Goes into the frame's sorted screen quads, the quad's colour at full intensity; of the state flags
    // only kScreenQuadNoAlphaTest is taken.
    void DrawScreenQuad(const TiledVertex quad[4], int32_t slot, uint32_t stateFlags) override;

    // Debug lines are drawn by the debug-line service, which this device does not have: they draw nothing.
    void DrawLine(const Vec3&, const Vec3&, const Vec4&) override {}
    void DrawLineList(const Vec3*, int32_t, const Vec4&) override {}
    void DrawLineStrip(const Vec3*, int32_t, const Vec4&) override {}
    void DrawScreenLine(const Vec3&, const Vec3&, const Vec4&) override {}
    void DrawTriangleColors(const Vec3&, const Vec3&, const Vec3&, const Vec4&, const Vec4&, const Vec4&) override {}
    void DrawTriangle(const Vec3&, const Vec3&, const Vec3&, const Vec4&) override {}
    void DrawSphere(const Vec3&, float, const Vec4&, bool) override {}
    void DrawCone(const Matrix&, float, float, const Vec4&, bool) override {}

    Viewport* SetView(Viewport* viewport) override;
    void SetWorldTransform(const Matrix& transform) override { m_world = transform; }
    const Matrix& GetWorldTransform() const override { return m_world; }
    const Matrix& GetViewTransform() const override { return m_view; }
    const Matrix& GetCameraTransform() const override { return m_view; }
    const Matrix& GetProjectionTransform() const override { return m_projection; }
    void GetProjectionWindow(float* x0, float* x1, float* y0, float* y1) const override;
    void SetProjectionWindow(float x0, float x1, float y0, float y1) override;
    void GetViewDirection(Vec3* out) const override { *out = m_viewDirection; }
    void GetViewPosition(Vec3* out) const override { *out = m_viewPosition; }

    bool AddLight(DeviceLight* light) override;
    void ClearLights() override;
    void GetFog(FogSettings* out) const override { *out = m_fog; }
    void SetFog(const FogSettings& fog) override;
    void GetSkyFog(bool* enabled, int32_t* mode, float* lower, float* upper, float* value,
                   Vec4* color) const override;
    void SetSkyFog(bool, int32_t, float, float, float, const Vec4&) override {}

    bool IsSphereCulled(const Matrix& transform, const Vec3& centre, float radius) const override;
    void DrawVisibleItems(RenderItem* const* items, int32_t count, uint32_t stamp) override;
    // A creature shadow volume: its silhouette is extruded away from its light, and the frame's volumes
    // shade what they hold once the opaque batches are drawn (DrawShadowVolumes).
    ShadowVolume* CreateShadowVolume() override;

    Pixmap* CreatePixmap(const ImageDescription& image) override;
    RenderContext* CreateRenderContext(const Matrix& transform, uint32_t drawFlags, AnimationInst* skeletonInstance,
                                       const Skeleton* skeleton) override;
    RenderContext* CreateFrameRenderContext(const Matrix& transform, uint32_t drawFlags,
                                            AnimationInst* skeletonInstance, const Skeleton* skeleton) override;

    bool SetFullScreenFx(const FullScreenFx* effect) override;
    bool PixelToUnit(int32_t x, int32_t y, float* unitX, float* unitY) const override;
    // Out is written in every case; false for a point behind the camera or outside the depth range.
    bool ProjectToScreen(const Vec3& point, Vec3* out) const override;
    // Made with the device and started by its owner once the fonts can be loaded (Init), ended before the
    // fonts go (Shutdown).
    TextRenderer* GetTextRenderer() override { return m_text.get(); }

    // The device's own operations: the frame's buffers made ready, and the frame submitted and presented
    // (a new display size applied and a lost device revived after).
    void ResetFrameBuffers() { m_batcher.ResetFrameBuffers(); }
    void UpdateDisplay();
    // A warp's pass over the picture drawn so far: the states from the warp's parameters asked in their
    // fixed order, the frame copied into the effect texture (the motion-blur target) before or after the
    // pass as the grab mode says, and the grid of the warp's columns and rows drawn with the effect
    // texture, each grid point placed and coloured by the warp's vertex function at the warp's time. The
    // frame's state word is forgotten after. The frame submission runs it for the current warp.
    void RunWarpPass(const FullScreenWarp& warp);
    // The shadow volumes of the frame, after its opaque batches: each volume's sides, extruded from the
    // silhouette its shadow volume found, count in the stencil where they lie in front of the picture
    // (up where they face the view, down where they face away); then black at kShadowShade is laid over
    // the points left inside a volume, within the rectangle of the picture the volumes cover (nothing is
    // drawn when none shows). Only where the device has a stencil; the frame submission runs it.
    void DrawShadowVolumes();
    const ShadowSilhouettes& Silhouettes() const { return m_silhouettes; }
    bool WarpFirstPass() const { return m_warpFirstPass; }
    // The fog the device draws with (colour bytes 0..255; view depths); nothing without a device.
    void SetFogParams(int32_t red, int32_t green, int32_t blue, float start, float end);

    // The model drawing's view of the device: its view and lights, and the frame's batcher.
    const RenderDevice& ViewDevice() const override { return *this; }
    bool IsInitialised() const override { return m_initialised; }
    const Matrix& ViewToDevice() const override { return m_viewToDevice; }
    const DeviceLightSet& Lights() const override { return m_lights; }
    bool IsOrthographic() const override { return m_orthographic; }
    uint32_t FrameNumber() const override { return m_frameNumber; }
    const VertexProcessors& VertexRoutines() const override { return *m_vertexRoutines; }
    bool BeginVertices24(int32_t vertexCount, uint8_t** write, int32_t* first) override
    {
        return m_batcher.GetTexturedVertexCursor(vertexCount, write, first);
    }
    void EndVertices24(const uint8_t* end) override { m_batcher.AdvanceTexturedVertexCursor(end); }
    bool BeginVertices32(int32_t vertexCount, uint8_t** write, int32_t* first) override
    {
        return m_batcher.GetVertexCursorForState(RenderState::kTwoLayer, vertexCount, write, first);
    }
    void EndVertices32(const uint8_t* end) override
    {
        m_batcher.AdvanceVertexCursorForState(RenderState::kTwoLayer, end);
    }
    uint16_t* AllocBatchIndices(uint32_t key, int32_t indexCount, DrawBatch** batch) override
    {
        return m_batcher.GetTexturedBatch(key, indexCount, batch);
    }
    uint16_t* AllocBatchIndices32(uint32_t key, int32_t indexCount, DrawBatch** batch) override
    {
        return m_batcher.GetBatchForState(key, indexCount, batch);
    }
    void EndBatchIndices(DrawBatch* batch, const uint16_t* end, float depth) override
    {
        m_batcher.CommitBatch(batch, end, depth);
    }

    FrameBatcher& Batcher() { return m_batcher; }
    const WindowRecord& Window() const { return m_window; }
    const Matrix& DeviceProjection() const { return m_deviceProjection; }
    bool HasFrustum() const { return !m_noFrustum; }
    int32_t BlurAmount() const { return m_blurAmount; }
    const FullScreenFxSh* CurrentEffect() const { return m_effect.get(); }
    uint64_t FrameMicroseconds() const { return m_frameTime; }
    int32_t TextCursorY() const { return m_cursorY; }

protected:
    void DrawText(float x, float y, float red, float green, float blue, const char* text) override;
    void DrawWorldText(const Vec3& point, const Vec4& color, const char* text) override;
    void DrawPixelColorText(int32_t x, int32_t y, float red, float green, float blue, const char* text) override;
    void DrawPixelText(int32_t x, int32_t y, const char* text) override;
    void DrawNextLine(const char* text) override;

private:
    struct Plane {
        Vec3 normal;
        float d = 0.0f;
    };

    // The device's copy of an effect by its kind (a blur sets the blur value, a warp whose grab mode is 2
    // or 3 starts with a first pass); null for any other kind.
    FullScreenFxSh* CreateDeviceFullScreenFx(const FullScreenFx& effect);
    void DrawAfterOpaque() override;
    void DrawOverFrame() override;
    void DrawWarpGrid(const FullScreenWarp& warp, uint32_t columns, uint32_t rows);
    void ComputeWindowScales();
    void BuildFrustumPlanes(const Matrix* cameraTransform);
    void DeleteFrameContexts();
    // The renderer for the device's own debug text: a device that nobody started text on (a tool's, a
    // test's) starts it at the first print.
    TextRendererImpl& StartedText();

    PcDevice& m_device;
    PcSettings& m_settings;
    FrameBatcher m_batcher;
    SlotPixmapTextures m_pixmapTextures;
    bool m_initialised = false;
    std::unique_ptr<TextRendererImpl> m_text;
    std::unique_ptr<FullScreenFxSh> m_effect;
    uint64_t m_frameTime = 0;
    uint32_t m_frameStamp = 0;
    uint32_t m_frameNumber = 0;
    int32_t m_blurAmount = 128;
    // The scalar set until Init chooses, after the processor probe.
    const VertexProcessors* m_vertexRoutines = &ScalarVertexProcessors();
    bool m_warpFirstPass = false;
    Array<ProcessedVertex> m_warpVertices{AllocKind::VykRender};
    Array<uint16_t> m_warpIndices{AllocKind::VykRender};
    WindowRecord m_window;

    Matrix m_world;
    Matrix m_view;
    Matrix m_projection;
    Matrix m_deviceProjection;
    Matrix m_viewProjection;
    Matrix m_viewToDevice;
    Viewport* m_viewport = nullptr;
    bool m_orthographic = false;
    float m_left = 0.0f, m_right = 0.0f, m_bottom = 0.0f, m_top = 0.0f, m_near = 0.0f, m_far = 0.0f;
    float m_windowX0 = 0.0f, m_windowX1 = 1.0f, m_windowY0 = 0.0f, m_windowY1 = 1.0f;
    Vec3 m_viewDirection{1.0f, 0.0f, 0.0f};
    Vec3 m_viewPosition;
    bool m_noFrustum = true;
    Plane m_planes[6];

    DeviceLightSet m_lights;
    FogSettings m_fog;
    // What the shadow volumes it makes write each frame; the volumes must not draw after the device is gone.
    ShadowSilhouettes m_silhouettes;
    Array<TexturedVertex> m_shadowVertices{AllocKind::VykRender};
    Array<uint16_t> m_shadowIndices{AllocKind::VykRender};
    int32_t m_cursorX = kTextCursorX;
    int32_t m_cursorY = kTextCursorY;
    Array<RenderContext*> m_frameContexts{AllocKind::RenderInst};
    Array<RenderItem*> m_visible{AllocKind::VykRender};
    BatcherSpriteQueue m_spriteQueue{m_batcher, m_view, m_initialised};
    BatcherTextQueue m_textQueue{m_spriteQueue, m_batcher, *this};
};

} // namespace vyk
