/*
 * Keeps what a renderer is asked to do, so that a test can check it without a graphics card.
 * Drawing and state calls become an operation, a flat list of numbers, a text and an object
 * address, appended in order by Keep; Mismatch compares that list with the calls a test expects.
 * Model geometry takes another path: vertices go into streams of fixed capacity and indices into
 * one open batch, each opened and closed by a pair of calls, and both are dropped when the frame
 * ends. View, fog, light and window settings are also stored as state.
 */
#include "tests/support/RecordingRenderDevice.h"

#include "vykRender/camera/Camera.h"
#include "vykRender/camera/Viewport.h"
#include "vykRender/device/ShadowVolume.h"
#include "vykSys/log/DebugLog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace vyk {

namespace {

// In the order of RenderOp.
const char* const kOpNames[] = {
    "Init", "Shutdown", "RequestDisplaySize", "BeginFrame", "BeginWorldDraw", "EndFrame", "SetBackgroundColor",
    "PrintAtWorld", "PrintAtColor", "PrintAtPixelColor", "PrintAtPixel", "PrintLine", "DrawLine",
    "DrawLineList", "DrawLineStrip", "DrawScreenLine", "DrawTriangleColors", "DrawTriangle", "DrawSphere",
    "DrawCone", "SetView", "SetWorldTransform", "SetProjectionWindow", "AddLight", "ClearLights", "SetFog",
    "SetSkyFog", "DrawVisibleItems", "CreatePixmap", "CreateRenderContext", "CreateFrameRenderContext",
    "CreateShadowVolume", "BeginView", "EndView", "SetFullScreenFx", "SetWireframeColor",
    "SetCullingViewport", "DrawShadowVolume",
};
// The names are looked up by the operation's number, so a new operation needs its name at the same
// position. This check compares only the count, with DrawShadowVolume as the last operation; it
// does not see two names in the wrong order.
static_assert(sizeof kOpNames / sizeof kOpNames[0] == size_t(RenderOp::DrawShadowVolume) + 1,
              "one name for every operation");

// Appends a call's arguments to its values in the form RenderCall describes.
class CallValues {
public:
    // Holds a reference to the call's own list, so it must be used up before another call is kept.
    explicit CallValues(Array<double>& values) : m_values(values) {}

    // Integers and flags also arrive here, converted to double: true is kept as 1 and false as 0,
    // and a 32-bit integer keeps its exact value.
    CallValues& operator<<(double value)
    {
        m_values.Add(value);
        return *this;
    }
    CallValues& operator<<(const Vec3& v) { return *this << v.x << v.y << v.z; }
    CallValues& operator<<(const Vec4& v) { return *this << v.x << v.y << v.z << v.w; }
    // The matrix is expanded first, and its entries are then written row by row.
    CallValues& operator<<(const Matrix& m)
    {
        const Matrix e = m.Expanded();
        for (const auto& row : e.m)
            for (float entry : row)
                *this << entry;
        return *this;
    }
    CallValues& operator<<(const FogSettings& fog)
    {
        return *this << fog.enabled << fog.mode << fog.start << fog.end << fog.density << fog.color;
    }
    // The count comes after the coordinates, not before them. Two points give six coordinates and
    // then the value 2, so whatever follows starts at value 7. With a count of 0 only the 0 is
    // written.
    CallValues& Points(const Vec3* points, int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
            *this << points[i];
        return *this << count;
    }

private:
    Array<double>& m_values;
};

// The tolerance is relative for large numbers and absolute below 1, since the size is never less
// than 1. With a tolerance of 0.001, 1000 and 1000.5 are near (about 1.0005 is allowed), while 0
// and 0.002 are not. A NaN is near nothing, not even another NaN.
bool Near(double a, double b, double tolerance)
{
    const double size = std::fmax(1.0, std::fmax(std::fabs(a), std::fabs(b)));
    return std::fabs(a - b) <= tolerance * size;
}

// Operation, object address and text must match exactly; only the numbers have a tolerance. The
// counts are compared first because the loop below indexes the kept values by the position in the
// expected ones.
bool SameCall(const RenderCall& call, const ExpectedCall& expected, double tolerance)
{
    if (call.op != expected.op || call.object != expected.object || !(call.text == expected.text) ||
        call.values.Count() != static_cast<int32_t>(expected.values.size()))
        return false;
    int32_t i = 0;
    for (double value : expected.values) {
        if (!Near(call.values[i++], value, tolerance))
            return false;
    }
    return true;
}

// Builds a real RenderCall from the expectation, so that both sides of a mismatch message are
// written by the same Describe and can be compared by eye.
String DescribeExpected(const ExpectedCall& expected)
{
    RenderCall call;
    call.op = expected.op;
    for (double value : expected.values)
        call.values.Add(value);
    call.text = String::FromText(expected.text);
    call.object = expected.object;
    return call.Describe();
}

} // namespace

const char* RenderOpName(RenderOp op)
{
    return kOpNames[static_cast<size_t>(op)];
}

// Narrowing to float loses nothing for values that were floats when they were kept. The call must
// have three values from this index on: a DrawLine has its points at 0 and 3.
Vec3 RenderCall::PointAt(int32_t first) const
{
    return {static_cast<float>(values[first]), static_cast<float>(values[first + 1]),
            static_cast<float>(values[first + 2])};
}

// Needs four values from this index on. In a DrawLine the colour starts at 6, after two points; in
// a DrawLineList of two points it starts at 7, after the coordinates and the count.
Vec4 RenderCall::ColorAt(int32_t first) const
{
    return {static_cast<float>(values[first]), static_cast<float>(values[first + 1]),
            static_cast<float>(values[first + 2]), static_cast<float>(values[first + 3])};
}

// Gives the form Name(values, "text", @), leaving out what the call does not have, for example
// PrintAtPixel(10, 20, "hi"). The object is shown only as @, because its address would differ from
// run to run.
String RenderCall::Describe() const
{
    String out = String::FromText(RenderOpName(op));
    out.AppendCText("(");
    // Empty until something has been written, so the first part gets no comma whether it is a
    // number, the text or the object.
    const char* separator = "";
    for (double value : values) {
        char number[32];
        // Six significant digits are printed, so two values that differ further down look the same
        // here although a strict tolerance tells them apart.
        snprintf(number, sizeof number, "%s%g", separator, value);
        out.AppendCText(number);
        separator = ", ";
    }
    if (!text.IsEmpty()) {
        out = out + separator + "\"" + text + "\"";
        separator = ", ";
    }
    if (object)
        out = out + separator + "@";
    out.AppendCText(")");
    return out;
}

RecordingRenderContext::RecordingRenderContext(const Matrix& worldTransform, uint32_t drawFlags,
                                               AnimationInst* skeletonInstance, const Skeleton* skeleton)
    : RenderContext(worldTransform, drawFlags, skeletonInstance, skeleton)
{
}

// The first data is cloned and gets the model's data as its parent; later data is merged into that
// clone, so the caller's object is never the one kept. Null data applies again what is already
// there, and does nothing when no data was ever set. The answer is 0 in every case.
int32_t RecordingRenderContext::SetRenderData(RenderModelData* data)
{
    if (data && m_own) {
        m_own->MergeFrom(*data);
    } else if (data) {
        m_own = data->Clone();
        m_own->SetParent(m_model.Get());
    }
    // Counts one application for each call that leaves the context with data of its own, then
    // clears the dirty mask, so that what is marked dirty afterwards comes from later changes.
    if (m_own) {
        ++m_applications;
        m_own->ClearDirtyMask();
    }
    return 0;
}

// Falls back to the model's data until SetRenderData has been given something.
RefCountPtr<RenderModelData> RecordingRenderContext::GetRenderData() const
{
    return m_own ? m_own : m_model;
}

RecordingRenderDevice::RecordingRenderDevice()
{
    // The strides must be set before StartModelFrame, which works out the size of each stream's
    // storage from them.
    m_streams[kTexturedStream].stride = int32_t(sizeof(ColoredVertex));
    m_streams[kTwoLayerStream].stride = int32_t(sizeof(Colored2UVVertex));
    StartModelFrame();
}

// The text renderer was given this device and its text queue, so it is shut down here while both
// still exist. The contexts left are those of a frame that was not ended; EndFrame empties the
// list after deleting, so none is deleted twice.
RecordingRenderDevice::~RecordingRenderDevice()
{
    if (m_text)
        m_text->Shutdown();
    for (RenderContext* context : m_frameContexts)
        delete context;
}

// The text renderer is made and initialised at the first request, and later requests get the same
// one.
TextRenderer* RecordingRenderDevice::GetTextRenderer()
{
    if (!m_text) {
        m_text.reset(new (AllocKind::Debug) TextRendererImpl(*this, m_textQueue));
        m_text->Init();
    }
    return m_text.get();
}

// Drops finished quads, vertices and batches. The projection scales stay as they were set.
void RecordingTextQueue::Clear()
{
    m_quads.Clear();
    m_screenVertices.Clear();
    m_screenBatches.Clear();
}

void RecordingTextQueue::SetProjectionScales(float scaleX, float scaleY)
{
    m_scaleX = scaleX;
    m_scaleY = scaleY;
}

void RecordingTextQueue::GetProjectionScales(float* scaleX, float* scaleY) const
{
    *scaleX = m_scaleX;
    *scaleY = m_scaleY;
}

// Vertices and indices are copied, so the caller may reuse its arrays at once.
void RecordingTextQueue::QueueQuad(uint32_t state, const TiledVertex vertices[4], const uint16_t indices[6],
                                   float depth)
{
    Quad quad;
    quad.state = state;
    std::copy(vertices, vertices + 4, quad.vertices);
    std::copy(indices, indices + 6, quad.indices);
    quad.depth = depth;
    m_quads.Add(quad);
}

// Hands out a scratch block; nothing is kept until EndScreenVertices. The first index is where the
// block will start once it is appended: with 12 vertices kept it is 12. A second call before the
// end drops the open block. A negative count gives null and leaves the first index unset.
ProcessedVertex* RecordingTextQueue::BeginScreenVertices(int32_t vertexCount, int32_t* first)
{
    if (vertexCount < 0)
        return nullptr;
    *first = m_screenVertices.Count();
    m_openVertices.Clear();
    m_openVertices.AddEach(vertexCount, [](int32_t) { return ProcessedVertex{}; });
    return m_openVertices.begin();
}

// Keeps the vertices written before the end pointer, which may be fewer than were asked for, and
// never more than the open block holds.
void RecordingTextQueue::EndScreenVertices(const ProcessedVertex* end)
{
    for (const ProcessedVertex* v = m_openVertices.begin(); v < end && v < m_openVertices.end(); ++v)
        m_screenVertices.Add(*v);
    m_openVertices.Clear();
}

// Works like BeginScreenVertices: the texture key and the indices wait in the open batch until
// EndScreenIndices.
uint16_t* RecordingTextQueue::AllocScreenIndices(int32_t textureKey, int32_t indexCount)
{
    if (indexCount < 0)
        return nullptr;
    m_openBatch.textureKey = textureKey;
    m_openIndices.Clear();
    m_openIndices.AddEach(indexCount, [](int32_t) { return uint16_t(0); });
    return m_openIndices.begin();
}

// Adds a batch even when no index was written, so a test sees every closed batch.
void RecordingTextQueue::EndScreenIndices(const uint16_t* end)
{
    ScreenBatch batch;
    batch.textureKey = m_openBatch.textureKey;
    for (const uint16_t* i = m_openIndices.begin(); i < end && i < m_openIndices.end(); ++i)
        batch.indices.Add(*i);
    m_screenBatches.Add(std::move(batch));
    m_openIndices.Clear();
}

// The pointers lead into the device's own list of calls, in the order the calls were made; use
// them before another call is kept, as the list may move when it grows.
Array<const RenderCall*> RecordingRenderDevice::CallsOf(RenderOp op) const
{
    Array<const RenderCall*> calls(AllocKind::Debug);
    for (const RenderCall& call : m_calls) {
        if (call.op == op)
            calls.Add(&call);
    }
    return calls;
}

// Gives an empty string when everything matches, otherwise only the first difference, with calls
// counted from 0. With three calls expected and two kept, the message is about call 2. Calls kept
// beyond the expected ones are a mismatch too.
String RecordingRenderDevice::Mismatch(std::initializer_list<ExpectedCall> expected, double tolerance) const
{
    // Holds only the fixed words and the index; the descriptions, which can be long, are joined on
    // as strings.
    char where[96];
    int32_t i = 0;
    for (const ExpectedCall& call : expected) {
        if (i == m_calls.Count()) {
            snprintf(where, sizeof where, "call %d: expected ", i);
            return String::FromText(where) + DescribeExpected(call) + " but no more calls were kept";
        }
        if (!SameCall(m_calls[i], call, tolerance)) {
            snprintf(where, sizeof where, "call %d: expected ", i);
            return String::FromText(where) + DescribeExpected(call) + " but got " + m_calls[i].Describe();
        }
        ++i;
    }
    if (i < m_calls.Count()) {
        snprintf(where, sizeof where, "call %d: expected no more calls but got ", i);
        return String::FromText(where) + m_calls[i].Describe();
    }
    return String();
}

// The object is kept as an address only. The reference returned is to the last element of a
// growing list, so the caller fills in the values before the next call is kept.
RenderCall& RecordingRenderDevice::Keep(RenderOp op, const void* object, const char* text)
{
    RenderCall call;
    call.op = op;
    call.object = object;
    if (text)
        call.text = String::FromText(text);
    m_calls.Add(std::move(call));
    return m_calls.Last();
}

bool RecordingRenderDevice::Init(int32_t width, int32_t height, int32_t colorBits, int32_t depthBits, bool fullScreen)
{
    CallValues(Keep(RenderOp::Init).values) << width << height << colorBits << depthBits << fullScreen;
    m_initialised = true;
    return true;
}

void RecordingRenderDevice::Shutdown()
{
    Keep(RenderOp::Shutdown);
    m_initialised = false;
}

void RecordingRenderDevice::RequestDisplaySize(int32_t width, int32_t height)
{
    CallValues(Keep(RenderOp::RequestDisplaySize).values) << width << height;
}

// The answer is the fixed logical size, whatever RequestDisplaySize or Init asked for.
void RecordingRenderDevice::GetDisplaySize(int32_t* width, int32_t* height) const
{
    *width = kLogicalWidth;
    *height = kLogicalHeight;
}

void RecordingRenderDevice::BeginFrame()
{
    Keep(RenderOp::BeginFrame);
}

void RecordingRenderDevice::BeginWorldDraw()
{
    Keep(RenderOp::BeginWorldDraw);
}

// Contexts from CreateFrameRenderContext end here, and so do the frame's vertices and batches,
// which a test must therefore read before this call. The list of kept calls goes on across frames.
void RecordingRenderDevice::EndFrame()
{
    Keep(RenderOp::EndFrame);
    for (RenderContext* context : m_frameContexts)
        delete context;
    m_frameContexts.Clear();
    ++m_frameNumber;
    StartModelFrame();
}

void RecordingRenderDevice::SetBackgroundColor(const Vec3& color)
{
    CallValues(Keep(RenderOp::SetBackgroundColor).values) << color;
}

void RecordingRenderDevice::DrawText(float x, float y, float red, float green, float blue, const char* text)
{
    CallValues(Keep(RenderOp::PrintAtColor, nullptr, text).values) << x << y << red << green << blue;
}

void RecordingRenderDevice::DrawWorldText(const Vec3& point, const Vec4& color, const char* text)
{
    CallValues(Keep(RenderOp::PrintAtWorld, nullptr, text).values) << point << color;
}

void RecordingRenderDevice::DrawPixelColorText(int32_t x, int32_t y, float red, float green, float blue,
                                               const char* text)
{
    CallValues(Keep(RenderOp::PrintAtPixelColor, nullptr, text).values) << x << y << red << green << blue;
}

void RecordingRenderDevice::DrawPixelText(int32_t x, int32_t y, const char* text)
{
    CallValues(Keep(RenderOp::PrintAtPixel, nullptr, text).values) << x << y;
}

void RecordingRenderDevice::DrawNextLine(const char* text)
{
    Keep(RenderOp::PrintLine, nullptr, text);
}

void RecordingRenderDevice::DrawLine(const Vec3& a, const Vec3& b, const Vec4& color)
{
    CallValues(Keep(RenderOp::DrawLine).values) << a << b << color;
}

void RecordingRenderDevice::DrawLineList(const Vec3* points, int32_t count, const Vec4& color)
{
    CallValues(Keep(RenderOp::DrawLineList).values).Points(points, count) << color;
}

void RecordingRenderDevice::DrawLineStrip(const Vec3* points, int32_t count, const Vec4& color)
{
    CallValues(Keep(RenderOp::DrawLineStrip).values).Points(points, count) << color;
}

void RecordingRenderDevice::DrawScreenLine(const Vec3& a, const Vec3& b, const Vec4& color)
{
    CallValues(Keep(RenderOp::DrawScreenLine).values) << a << b << color;
}

void RecordingRenderDevice::DrawTriangleColors(const Vec3& a, const Vec3& b, const Vec3& c, const Vec4& colorA,
                                               const Vec4& colorB, const Vec4& colorC)
{
    CallValues(Keep(RenderOp::DrawTriangleColors).values) << a << b << c << colorA << colorB << colorC;
}

void RecordingRenderDevice::DrawTriangle(const Vec3& a, const Vec3& b, const Vec3& c, const Vec4& color)
{
    CallValues(Keep(RenderOp::DrawTriangle).values) << a << b << c << color;
}

void RecordingRenderDevice::DrawSphere(const Vec3& centre, float radius, const Vec4& color, bool solid)
{
    CallValues(Keep(RenderOp::DrawSphere).values) << centre << radius << color << solid;
}

void RecordingRenderDevice::DrawCone(const Matrix& placement, float baseRadius, float height, const Vec4& color,
                                     bool solid)
{
    CallValues(Keep(RenderOp::DrawCone).values) << placement << baseRadius << height << color << solid;
}

// Returns the viewport set before, so that a caller can put it back. Without a viewport or camera
// the view is the identity, looking along +X from the origin.
Viewport* RecordingRenderDevice::SetView(Viewport* viewport)
{
    Keep(RenderOp::SetView, viewport);
    Viewport* previous = m_viewport;
    m_viewport = viewport;
    const Camera* camera = viewport ? viewport->GetCamera() : nullptr;
    // A field of view of exactly 0 marks an orthographic camera; having no camera counts as
    // orthographic too.
    m_orthographic = !camera || camera->GetFieldOfView() == 0.0f;
    if (!camera) {
        m_view.SetIdentity();
        m_viewDirection.Set(1.0f, 0.0f, 0.0f);
        m_viewPosition.Zero();
        return previous;
    }
    // The view matrix is the inverse of the camera's placement in the world.
    camera->GetTransform().Inverted(&m_view);
    camera->GetViewDirection(&m_viewDirection);
    camera->GetTransform().GetTranslation(&m_viewPosition);
    return previous;
}

void RecordingRenderDevice::SetWorldTransform(const Matrix& transform)
{
    CallValues(Keep(RenderOp::SetWorldTransform).values) << transform;
    m_world = transform;
}

void RecordingRenderDevice::GetProjectionWindow(float* x0, float* x1, float* y0, float* y1) const
{
    *x0 = m_window[0];
    *x1 = m_window[1];
    *y0 = m_window[2];
    *y1 = m_window[3];
}

void RecordingRenderDevice::SetProjectionWindow(float x0, float x1, float y0, float y1)
{
    CallValues(Keep(RenderOp::SetProjectionWindow).values) << x0 << x1 << y0 << y1;
    m_window[0] = x0;
    m_window[1] = x1;
    m_window[2] = y0;
    m_window[3] = y1;
}

// A null light is kept in the call and in the list of pointers but cannot be copied into the light
// set, so the two can differ in length.
bool RecordingRenderDevice::AddLight(DeviceLight* light)
{
    Keep(RenderOp::AddLight, light);
    m_lights.Add(light);
    if (light)
        m_lightSet.Add(*light);
    return true;
}

void RecordingRenderDevice::ClearLights()
{
    Keep(RenderOp::ClearLights);
    m_lights.Clear();
    m_lightSet.Clear();
}

void RecordingRenderDevice::SetFog(const FogSettings& fog)
{
    CallValues(Keep(RenderOp::SetFog).values) << fog;
    m_fog = fog;
}

void RecordingRenderDevice::GetSkyFog(bool* enabled, int32_t* mode, float* lower, float* upper, float* value,
                                      Vec4* color) const
{
    *enabled = m_skyFog.enabled;
    *mode = m_skyFog.mode;
    *lower = m_skyFog.lower;
    *upper = m_skyFog.upper;
    *value = m_skyFog.value;
    *color = m_skyFog.color;
}

void RecordingRenderDevice::SetSkyFog(bool enabled, int32_t mode, float lower, float upper, float value,
                                      const Vec4& color)
{
    CallValues(Keep(RenderOp::SetSkyFog).values) << enabled << mode << lower << upper << value << color;
    m_skyFog = {enabled, mode, lower, upper, value, color};
}

// Nothing is culled, so callers go on to draw every item and the test sees those calls.
bool RecordingRenderDevice::IsSphereCulled(const Matrix&, const Vec3&, float) const
{
    return false;
}

// Only the address of the item array is kept; the items themselves are not read.
void RecordingRenderDevice::DrawVisibleItems(RenderItem* const* items, int32_t count, uint32_t stamp)
{
    CallValues(Keep(RenderOp::DrawVisibleItems, items).values) << count << stamp;
}

// Every creation is answered with null, so the calling code has to manage without a pixmap.
Pixmap* RecordingRenderDevice::CreatePixmap(const ImageDescription& image)
{
    Keep(RenderOp::CreatePixmap, &image);
    return nullptr;
}

// The context is not added to the frame's list, so neither EndFrame nor the destructor deletes it.
// The kept object is the skeleton; the skeleton instance goes only to the context.
RenderContext* RecordingRenderDevice::CreateRenderContext(const Matrix& transform, uint32_t drawFlags,
                                                          AnimationInst* skeletonInstance, const Skeleton* skeleton)
{
    CallValues(Keep(RenderOp::CreateRenderContext, skeleton).values) << transform << drawFlags;
    return new (AllocKind::RenderInst) RecordingRenderContext(transform, drawFlags, skeletonInstance, skeleton);
}

// The device owns this context and deletes it at EndFrame, so the caller must neither delete it
// nor hold it into the next frame.
RenderContext* RecordingRenderDevice::CreateFrameRenderContext(const Matrix& transform, uint32_t drawFlags,
                                                               AnimationInst* skeletonInstance,
                                                               const Skeleton* skeleton)
{
    CallValues(Keep(RenderOp::CreateFrameRenderContext, skeleton).values) << transform << drawFlags;
    RenderContext* context =
        new (AllocKind::RenderInst) RecordingRenderContext(transform, drawFlags, skeletonInstance, skeleton);
    m_frameContexts.Add(context);
    return context;
}

namespace {

// Keeps each draw on the device that made it.
class RecordingShadowVolume final : public ShadowVolume {
public:
    // The device is held by reference and must outlive the shadow volume.
    explicit RecordingShadowVolume(RecordingRenderDevice& device) : m_device(device) {}
    void Draw(RenderModelData* data, AnimationInst*, const Matrix* transform, const Vec3& lightPoint,
              float lengthScale) override
    {
        m_device.KeepShadowVolumeDraw(data, transform, lightPoint, lengthScale);
    }

private:
    RecordingRenderDevice& m_device;
};

} // namespace

ShadowVolume* RecordingRenderDevice::CreateShadowVolume()
{
    Keep(RenderOp::CreateShadowVolume);
    return new (AllocKind::RModel) RecordingShadowVolume(*this);
}

// Keeps the light point and length scale, four values, and then the matrix when there is a
// transform. A count of 4 therefore means the draw had none.
void RecordingRenderDevice::KeepShadowVolumeDraw(const RenderModelData* data, const Matrix* transform,
                                                 const Vec3& lightPoint, float lengthScale)
{
    CallValues values(Keep(RenderOp::DrawShadowVolume, data).values);
    values << lightPoint << lengthScale;
    if (transform)
        values << *transform;
}

void RecordingRenderDevice::BeginView()
{
    Keep(RenderOp::BeginView);
}

void RecordingRenderDevice::SetCullingViewport(Viewport* viewport)
{
    // The call is kept first and the base class then does its own work, here and in
    // SetFullScreenFx, whose answer is the base class's.
    Keep(RenderOp::SetCullingViewport, viewport);
    RenderDevice::SetCullingViewport(viewport);
}

void RecordingRenderDevice::EndView()
{
    Keep(RenderOp::EndView);
}

bool RecordingRenderDevice::SetFullScreenFx(const FullScreenFx* effect)
{
    Keep(RenderOp::SetFullScreenFx, effect);
    return RenderDevice::SetFullScreenFx(effect);
}

// Both edges belong to the range: x at half the logical width gives 0.5 and at the full width 1.
// The y result is 0 at pixel 0 and 1 at the full height, so it is not flipped. A point outside
// gives 0, 0 and false.
bool RecordingRenderDevice::PixelToUnit(int32_t x, int32_t y, float* unitX, float* unitY) const
{
    if (x < 0 || x > kLogicalWidth || y < 0 || y > kLogicalHeight) {
        *unitX = 0.0f;
        *unitY = 0.0f;
        return false;
    }
    *unitX = static_cast<float>(x) / kLogicalWidth;
    *unitY = 1.0f - static_cast<float>(kLogicalHeight - y) / kLogicalHeight;
    return true;
}

void RecordingRenderDevice::SetWireframeColor(const Vec4& color)
{
    CallValues(Keep(RenderOp::SetWireframeColor).values) << color;
}

// Empties the streams by resetting their counts; old bytes stay until they are overwritten. Write
// pointers and batches from before this call must not be used after it.
void RecordingRenderDevice::StartModelFrame()
{
    for (VertexStream& stream : m_streams) {
        stream.count = 0;
        // Storage only grows: going from 1000 vertices to 10 keeps the larger block, and the
        // capacity check in Cursor applies the lower limit. The full size is set up here so that
        // the block does not move while vertices are written.
        if (stream.storage.Count() < m_streamCapacity * stream.stride) {
            stream.storage.Clear();
            stream.storage.AddEach(m_streamCapacity * stream.stride, [](int32_t) { return uint8_t(0); });
        }
    }
    m_batches.Clear();
    m_openIndices.Clear();
    m_streamFullReported = false;
}

// Also restarts the model frame, dropping its vertices and batches. A small capacity lets a test
// reach the full-stream path; at 0 every request for one or more vertices fails.
void RecordingRenderDevice::SetStreamCapacity(int32_t vertices)
{
    m_streamCapacity = vertices > 0 ? vertices : 0;
    StartModelFrame();
}

// Only as many vertices as the stream's count are from this frame; what lies behind them is zero
// or left over.
const ColoredVertex* RecordingRenderDevice::TexturedVertices() const
{
    return reinterpret_cast<const ColoredVertex*>(m_streams[kTexturedStream].storage.begin());
}

const Colored2UVVertex* RecordingRenderDevice::TwoLayerVertices() const
{
    return reinterpret_cast<const Colored2UVVertex*>(m_streams[kTwoLayerStream].storage.begin());
}

// Gives the place to write and the index of the first new vertex without claiming them; Advance
// does that. With a capacity of 100 and 90 used, a request for 10 succeeds with first index 90 and
// one for 11 fails, leaving both outputs unset.
bool RecordingRenderDevice::Cursor(Stream stream, int32_t vertexCount, uint8_t** write, int32_t* first)
{
    VertexStream& s = m_streams[stream];
    // The sum is taken in 64 bits so that a huge request cannot overflow and seem to fit.
    if (vertexCount < 0 || int64_t(s.count) + vertexCount > m_streamCapacity) {
        // Reported once a frame for both streams together, as they share the flag that
        // StartModelFrame resets.
        if (!m_streamFullReported)
            DebugPrint("RecordingRenderDevice: a vertex stream is full; what does not fit is not drawn this frame\n");
        m_streamFullReported = true;
        return false;
    }
    *write = s.storage.begin() + int64_t(s.count) * s.stride;
    *first = s.count;
    return true;
}

// The end pointer is measured from the start of the storage, so it gives the new total and not the
// number added: 90 used and 6 written gives 96. Writing fewer than requested is fine.
void RecordingRenderDevice::Advance(Stream stream, const uint8_t* end)
{
    VertexStream& s = m_streams[stream];
    const int64_t written = (end - s.storage.begin()) / s.stride;
    // An end before the current count or past the capacity is ignored, and the count stays as it
    // was.
    if (written >= s.count && written <= m_streamCapacity)
        s.count = int32_t(written);
}

bool RecordingRenderDevice::BeginVertices24(int32_t vertexCount, uint8_t** write, int32_t* first)
{
    return Cursor(kTexturedStream, vertexCount, write, first);
}

void RecordingRenderDevice::EndVertices24(const uint8_t* end)
{
    Advance(kTexturedStream, end);
}

bool RecordingRenderDevice::BeginVertices32(int32_t vertexCount, uint8_t** write, int32_t* first)
{
    return Cursor(kTwoLayerStream, vertexCount, write, first);
}

void RecordingRenderDevice::EndVertices32(const uint8_t* end)
{
    Advance(kTwoLayerStream, end);
}

// Only one batch is open at a time, shared by both kinds; opening another drops the one not yet
// ended. The textured flag tells afterwards which of the two calls made it.
uint16_t* RecordingRenderDevice::OpenBatch(uint32_t state, int32_t indexCount, bool textured, DrawBatch** batch)
{
    *batch = nullptr;
    if (indexCount < 0)
        return nullptr;
    m_openBatch = DrawBatch();
    m_openBatch.state = state;
    m_openBatch.capacity = indexCount;
    m_openTextured = textured;
    m_openIndices.Clear();
    // The spare entry is not part of the capacity. With it even a batch of 0 indices gets a real
    // pointer, so null means only a negative count.
    m_openIndices.AddEach(indexCount + 1, [](int32_t) { return uint16_t(0); });
    *batch = &m_openBatch;
    return m_openIndices.begin();
}

uint16_t* RecordingRenderDevice::AllocBatchIndices(uint32_t state, int32_t indexCount, DrawBatch** batch)
{
    return OpenBatch(state, indexCount, true, batch);
}

uint16_t* RecordingRenderDevice::AllocBatchIndices32(uint32_t state, int32_t indexCount, DrawBatch** batch)
{
    return OpenBatch(state, indexCount, false, batch);
}

// Records the open batch with the indices written before the end pointer: 3 of a capacity of 6
// gives 3. Another batch, a null end or an end outside the capacity records nothing. An end at the
// very start records a batch without indices.
void RecordingRenderDevice::EndBatchIndices(DrawBatch* batch, const uint16_t* end, float depth)
{
    if (batch != &m_openBatch || !end)
        return;
    const int64_t used = end - m_openIndices.begin();
    if (used < 0 || used > m_openBatch.capacity)
        return;
    RecordedBatch recorded;
    // Read from the open batch at the end, so a change the caller made to it through its pointer
    // is kept.
    recorded.state = m_openBatch.state;
    recorded.depth = depth;
    recorded.textured = m_openTextured;
    recorded.indices.Reserve(int32_t(used));
    for (int64_t i = 0; i < used; ++i)
        recorded.indices.Add(m_openIndices[int32_t(i)]);
    m_batches.Add(std::move(recorded));
    m_openBatch = DrawBatch();
}

} // namespace vyk
