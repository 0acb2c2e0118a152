#pragma once

#include "vykRender/device/DeviceLight.h"
#include "vykRender/device/RenderDevice.h"
#include "vykRender/pc/DeviceVertex.h"
#include "vykRender/pc/FontBuilderImpl.h"
#include "vykRender/pc/FrameBatcher.h"
#include "vykRender/pc/ModelDraw.h"
#include "vykRender/pc/TextRendererImpl.h"
#include "vykRender/pc/VertexProcessors.h"
#include "vykRender/renderdata/RenderContext.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/text/String.h"

#include <cstdint>
#include <initializer_list>
#include <memory>

namespace vyk {

class Camera;

// The operations a RecordingRenderDevice keeps, one for each device operation that draws, changes the
// device's state or makes an object. PrintAt is kept as PrintAtColor in white, which is what it is.
enum class RenderOp : uint8_t {
    Init,
    Shutdown,
    RequestDisplaySize,
    BeginFrame,
    BeginWorldDraw,
    EndFrame,
    SetBackgroundColor,
    PrintAtWorld,
    PrintAtColor,
    PrintAtPixelColor,
    PrintAtPixel,
    PrintLine,
    DrawLine,
    DrawLineList,
    DrawLineStrip,
    DrawScreenLine,
    DrawTriangleColors,
    DrawTriangle,
    DrawSphere,
    DrawCone,
    SetView,
    SetWorldTransform,
    SetProjectionWindow,
    AddLight,
    ClearLights,
    SetFog,
    SetSkyFog,
    DrawVisibleItems,
    CreatePixmap,
    CreateRenderContext,
    CreateFrameRenderContext,
    CreateShadowVolume,
    BeginView,
    EndView,
    SetFullScreenFx,
    SetWireframeColor,
    SetCullingViewport,
    DrawShadowVolume,
};

const char* RenderOpName(RenderOp op);

// One kept call. values holds the numeric arguments in the order of the operation's parameters: an
// integer, bool or float as one value, a point as three, a colour as four, a matrix as its sixteen
// entries (expanded), an array of points as its points followed by their count, fog settings as their
// fields in order. text is the formatted text of a print operation; object is the pointer the call was
// given (viewport, light, image, item array, effect, skeleton, the render data of a shadow volume's
// draw), or null. A shadow volume the device made keeps its draws on the device as DrawShadowVolume: the
// light point, the length scale and, when the draw has one, the transform.
struct RenderCall {
    RenderOp op = RenderOp::Init;
    Array<double> values{AllocKind::Debug};
    String text;
    const void* object = nullptr;

    // The point and the colour whose values start at index first.
    Vec3 PointAt(int32_t first) const;
    Vec4 ColorAt(int32_t first) const;
    // "DrawLine(0, 0, 3, 1, 0, 3, 1, 0, 0, 1)"; a text follows the values in quotes, an object as "@".
    String Describe() const;
};

// The call a test expects: compared with RenderCall by RecordingRenderDevice::Mismatch.
struct ExpectedCall {
    RenderOp op;
    std::initializer_list<double> values = {};
    const char* text = "";
    const void* object = nullptr;
};

// The render context of a recording device. A render object that binds it gives it the model's data;
// the instance's own data is made from the first data installed (a copy, whose parent is the model's
// data), later data is merged into it, and every application to the (absent) device object is counted.
class RecordingRenderContext : public RenderContext {
public:
    RecordingRenderContext(const Matrix& worldTransform, uint32_t drawFlags, AnimationInst* skeletonInstance,
                           const Skeleton* skeleton);

    void SetModelData(RenderModelData* data) { m_model = data; }
    const RefCountPtr<RenderModelData>& ModelData() const { return m_model; }
    // The instance's own data, or null.
    const RefCountPtr<RenderModelData>& OwnData() const { return m_own; }
    // How often the instance's data was applied.
    int32_t Applications() const { return m_applications; }

    int32_t SetRenderData(RenderModelData* data) override;
    RefCountPtr<RenderModelData> GetRenderData() const override;
    void UseBlendedDrawing() override {}
    void UseOpaqueDrawing() override {}
    bool DeviceQuery() override { return false; }

private:
    RefCountPtr<RenderModelData> m_model;
    RefCountPtr<RenderModelData> m_own;
    int32_t m_applications = 0;
};

// A batch of indices a model queued on a recording device, as it was committed.
struct RecordedBatch {
    uint32_t state = 0;
    float depth = 0.0f;
    // Asked for through AllocBatchIndices (the 24-byte stream) rather than AllocBatchIndices32.
    bool textured = false;
    Array<uint16_t> indices{AllocKind::Debug};
};

// The text queue of a recording device: keeps every glyph quad, every vertex of the screen stream (which
// never starts again before Clear) and every screen index batch. Its projection scales are those of the
// identity projection until a test sets others.
class RecordingTextQueue : public TextQueue {
public:
    struct Quad {
        uint32_t state = 0;
        TiledVertex vertices[4];
        uint16_t indices[6] = {};
        float depth = 0.0f;
    };
    struct ScreenBatch {
        int32_t textureKey = 0;
        Array<uint16_t> indices{AllocKind::Debug};
    };

    const Array<Quad>& Quads() const { return m_quads; }
    const Array<ProcessedVertex>& ScreenVertices() const { return m_screenVertices; }
    const Array<ScreenBatch>& ScreenBatches() const { return m_screenBatches; }
    void Clear();
    void SetProjectionScales(float scaleX, float scaleY);
    void SetInitialised(bool initialised) { m_initialised = initialised; }

    bool IsInitialised() const override { return m_initialised; }
    void GetProjectionScales(float* scaleX, float* scaleY) const override;
    void QueueQuad(uint32_t state, const TiledVertex vertices[4], const uint16_t indices[6], float depth) override;
    ProcessedVertex* BeginScreenVertices(int32_t vertexCount, int32_t* first) override;
    void EndScreenVertices(const ProcessedVertex* end) override;
    uint16_t* AllocScreenIndices(int32_t textureKey, int32_t indexCount) override;
    void EndScreenIndices(const uint16_t* end) override;

private:
    Array<Quad> m_quads{AllocKind::Debug};
    Array<ProcessedVertex> m_screenVertices{AllocKind::Debug};
    Array<ProcessedVertex> m_openVertices{AllocKind::Debug};
    Array<ScreenBatch> m_screenBatches{AllocKind::Debug};
    ScreenBatch m_openBatch;
    Array<uint16_t> m_openIndices{AllocKind::Debug};
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;
    bool m_initialised = true;
};

// A render device that draws nothing and keeps every call that draws, changes state or makes an object,
// with its arguments, so that tests can compare what drawing code asked for with what they expect.
// Queries are answered, not kept: the device keeps the state the calls set (world transform, the view
// of the current viewport's camera, projection window, fog, lights) and answers as the program's device
// would where it can (the logical display of 640 by 480, no sky fog, nothing culled). It does not
// project: the projection is the identity and ProjectToScreen fails. Render contexts are
// RecordingRenderContexts; frame render contexts are deleted at EndFrame. Its text renderer, started at
// its first use, draws into the device's recording text queue; the print operations are kept as calls.
// Models draw into it as into the program's device (ModelDrawDevice): it keeps the light set and the
// orthographic flag as that device does (a view without a camera, or with a field of view of 0, is
// orthographic), is initialised from construction to Shutdown and again after Init, and keeps the frame's
// vertex streams and committed batches until EndFrame, which starts the next frame.
class RecordingRenderDevice : public RenderDevice, public ModelDrawDevice {
public:
    // Relative tolerance of Mismatch: values differing by at most this times their size (at least 1)
    // are equal.
    static constexpr double kTolerance = 1e-5;

    RecordingRenderDevice();
    ~RecordingRenderDevice() override;

    const Array<RenderCall>& Calls() const { return m_calls; }
    // The kept calls of one operation, in order.
    Array<const RenderCall*> CallsOf(RenderOp op) const;
    void ClearCalls() { m_calls.Clear(); }
    // Empty when the kept calls are the expected ones: the same operations in the same order, values
    // within the tolerance, equal texts and objects. Otherwise where they first differ, with both calls
    // described.
    String Mismatch(std::initializer_list<ExpectedCall> expected, double tolerance = kTolerance) const;

    // What models wrote this frame: the vertices of the 24-byte and 32-byte streams and the batches, in the
    // order they were committed.
    int32_t TexturedVertexCount() const { return m_streams[kTexturedStream].count; }
    const ColoredVertex* TexturedVertices() const;
    int32_t TwoLayerVertexCount() const { return m_streams[kTwoLayerStream].count; }
    const Colored2UVVertex* TwoLayerVertices() const;
    const Array<RecordedBatch>& Batches() const { return m_batches; }
    // How many vertices each stream takes in a frame (at first the program's device's figure).
    void SetStreamCapacity(int32_t vertices);
    void SetViewToDevice(const Matrix& matrix) { m_viewToDevice = matrix; }
    // The projection the device answers from now on, in place of the identity; it projects nothing itself.
    void SetProjection(const Matrix& projection) { m_projection = projection; }

    const RenderDevice& ViewDevice() const override { return *this; }
    bool IsInitialised() const override { return m_initialised; }
    const Matrix& ViewToDevice() const override { return m_viewToDevice; }
    const DeviceLightSet& Lights() const override { return m_lightSet; }
    bool IsOrthographic() const override { return m_orthographic; }
    uint32_t FrameNumber() const override { return m_frameNumber; }
    const VertexProcessors& VertexRoutines() const override { return ScalarVertexProcessors(); }
    bool BeginVertices24(int32_t vertexCount, uint8_t** write, int32_t* first) override;
    void EndVertices24(const uint8_t* end) override;
    bool BeginVertices32(int32_t vertexCount, uint8_t** write, int32_t* first) override;
    void EndVertices32(const uint8_t* end) override;
    uint16_t* AllocBatchIndices(uint32_t key, int32_t indexCount, DrawBatch** batch) override;
    uint16_t* AllocBatchIndices32(uint32_t key, int32_t indexCount, DrawBatch** batch) override;
    void EndBatchIndices(DrawBatch* batch, const uint16_t* end, float depth) override;

    Viewport* CurrentViewport() const { return m_viewport; }
    int32_t LightCount() const { return m_lights.Count(); }
    int32_t FrameContextCount() const { return m_frameContexts.Count(); }

    bool Init(int32_t width, int32_t height, int32_t colorBits, int32_t depthBits, bool fullScreen) override;
    void Shutdown() override;
    void RequestDisplaySize(int32_t width, int32_t height) override;
    void GetDisplaySize(int32_t* width, int32_t* height) const override;
    void BeginFrame() override;
    void BeginWorldDraw() override;
    void EndFrame() override;
    void SetBackgroundColor(const Vec3& color) override;

    void DrawLine(const Vec3& a, const Vec3& b, const Vec4& color) override;
    void DrawLineList(const Vec3* points, int32_t count, const Vec4& color) override;
    void DrawLineStrip(const Vec3* points, int32_t count, const Vec4& color) override;
    void DrawScreenLine(const Vec3& a, const Vec3& b, const Vec4& color) override;
    void DrawTriangleColors(const Vec3& a, const Vec3& b, const Vec3& c, const Vec4& colorA, const Vec4& colorB,
                            const Vec4& colorC) override;
    void DrawTriangle(const Vec3& a, const Vec3& b, const Vec3& c, const Vec4& color) override;
    void DrawSphere(const Vec3& centre, float radius, const Vec4& color, bool solid) override;
    void DrawCone(const Matrix& placement, float baseRadius, float height, const Vec4& color, bool solid) override;

    Viewport* SetView(Viewport* viewport) override;
    void SetCullingViewport(Viewport* viewport) override;
    void SetWorldTransform(const Matrix& transform) override;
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
    void SetSkyFog(bool enabled, int32_t mode, float lower, float upper, float value, const Vec4& color) override;

    bool IsSphereCulled(const Matrix& transform, const Vec3& centre, float radius) const override;
    void DrawVisibleItems(RenderItem* const* items, int32_t count, uint32_t stamp) override;

    Pixmap* CreatePixmap(const ImageDescription& image) override;
    RenderContext* CreateRenderContext(const Matrix& transform, uint32_t drawFlags, AnimationInst* skeletonInstance,
                                       const Skeleton* skeleton) override;
    RenderContext* CreateFrameRenderContext(const Matrix& transform, uint32_t drawFlags,
                                            AnimationInst* skeletonInstance, const Skeleton* skeleton) override;
    // A shadow volume that keeps its draws here.
    ShadowVolume* CreateShadowVolume() override;
    void KeepShadowVolumeDraw(const RenderModelData* data, const Matrix* transform, const Vec3& lightPoint,
                              float lengthScale);

    void BeginView() override;
    void EndView() override;
    bool SetFullScreenFx(const FullScreenFx* effect) override;
    bool PixelToUnit(int32_t x, int32_t y, float* unitX, float* unitY) const override;
    void SetWireframeColor(const Vec4& color) override;
    TextRenderer* GetTextRenderer() override;
    // What the text renderer drew.
    RecordingTextQueue& RecordedText() { return m_textQueue; }

protected:
    void DrawText(float x, float y, float red, float green, float blue, const char* text) override;
    void DrawWorldText(const Vec3& point, const Vec4& color, const char* text) override;
    void DrawPixelColorText(int32_t x, int32_t y, float red, float green, float blue, const char* text) override;
    void DrawPixelText(int32_t x, int32_t y, const char* text) override;
    void DrawNextLine(const char* text) override;

private:
    enum Stream : int32_t { kTexturedStream, kTwoLayerStream, kStreamCount };
    struct VertexStream {
        Array<uint8_t> storage{AllocKind::Debug};
        int32_t stride = 0;
        int32_t count = 0;
    };

    // Starts a kept call; the caller appends its values.
    RenderCall& Keep(RenderOp op, const void* object = nullptr, const char* text = nullptr);
    bool Cursor(Stream stream, int32_t vertexCount, uint8_t** write, int32_t* first);
    void Advance(Stream stream, const uint8_t* end);
    uint16_t* OpenBatch(uint32_t state, int32_t indexCount, bool textured, DrawBatch** batch);
    void StartModelFrame();

    Array<RenderCall> m_calls{AllocKind::Debug};
    Matrix m_world;
    Matrix m_view;
    Matrix m_projection;
    Vec3 m_viewDirection{1.0f, 0.0f, 0.0f};
    Vec3 m_viewPosition;
    Viewport* m_viewport = nullptr;
    float m_window[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    FogSettings m_fog;
    Array<DeviceLight*> m_lights{AllocKind::Debug};
    Array<RenderContext*> m_frameContexts{AllocKind::Debug};

    bool m_initialised = true;
    bool m_orthographic = false;
    Matrix m_viewToDevice;
    DeviceLightSet m_lightSet;
    // The sky fog as last set; off before.
    struct {
        bool enabled = false;
        int32_t mode = 0;
        float lower = 0.0f;
        float upper = 0.0f;
        float value = 0.0f;
        Vec4 color;
    } m_skyFog;
    uint32_t m_frameNumber = 0;
    int32_t m_streamCapacity = FrameBatcher::kFrameVertices;
    VertexStream m_streams[kStreamCount];
    bool m_streamFullReported = false;
    // The batch being written: its handle and indices until EndBatchIndices.
    DrawBatch m_openBatch;
    bool m_openTextured = false;
    Array<uint16_t> m_openIndices{AllocKind::Debug};
    Array<RecordedBatch> m_batches{AllocKind::Debug};
    RecordingTextQueue m_textQueue;
    std::unique_ptr<TextRendererImpl> m_text;
};

} // namespace vyk
