/*
 * Draws the game's picture on the PC through PcDevice and a frame batcher. SetView turns the
 * current viewport's camera into the projection, the view matrices and the culling planes, which
 * the item, sphere and text calls then read. Shadow silhouettes and frame contexts gather during
 * the frame; EndFrame then advances the full-screen effect, hands the frame to the batcher with
 * this object as its pass, and resets the per-frame state. The shadow and warp passes set graphics
 * states directly, so each ends by making the batcher forget the state word it remembers. A view
 * must be set before culling or projecting, because those use whatever the last SetView left
 * behind.
 */
#include "vykRender/pc/GlRenderDevice.h"

#include "vykApp/system/PcSettings.h"
#include "vykRender/camera/Camera.h"
#include "vykRender/camera/Viewport.h"
#include "vykRender/device/DeviceLight.h"
#include "vykRender/device/RenderItem.h"
#include "vykRender/pc/PcDevice.h"
#include "vykRender/pc/RenderContextImpl.h"
#include "vykRender/pc/RenderObjectImpl.h"
#include "vykRender/pc/TiledImage.h"
#include "vykRender/pc/VertexProcessors.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykRender/renderdata/RenderContext.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/time/Timer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vyk {

namespace {

// The rectangle of the target (x and y -1..1) that the shadow volumes' quads cover: each quad cut at the
// near plane (the projection's depth 0) and projected. Empty (x0 > x1) when none shows.
struct ScreenBounds {
    // Starts inside out, so the first point added sets both edges: x = 0.3 gives x0 = min(1, 0.3)
    // and x1 = max(-1, 0.3), both 0.3.
    float x0 = 1.0f, y0 = 1.0f, x1 = -1.0f, y1 = -1.0f;

    bool IsEmpty() const { return x0 > x1 || y0 > y1; }
    // Walks the four edges of the quad. A corner in front of the near plane is added as it is, and
    // an edge that crosses the plane adds its crossing point, so a quad partly behind the camera
    // still bounds just its visible part.
    void AddQuad(const Matrix& projection, const Vec3* placed, const uint16_t* quad)
    {
        Vec4 corners[4];
        for (int32_t k = 0; k < 4; ++k)
            projection.TransformPoint(&corners[k], placed[quad[k]]);
        for (int32_t k = 0; k < 4; ++k) {
            const Vec4& a = corners[k];
            const Vec4& b = corners[(k + 1) % 4];
            if (a.z >= 0.0f)
                AddPoint(a);
            if ((a.z >= 0.0f) != (b.z >= 0.0f)) {
                // The share of the way from a to b at which z reaches 0: with a.z = 3 and b.z = -1
                // it is 3 / 4, and 3 - 4 * 0.75 = 0. The two signs differ here, so the divisor
                // cannot be zero.
                const float t = a.z / (a.z - b.z);
                AddPoint(Vec4{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, 0.0f, a.w + (b.w - a.w) * t});
            }
        }
    }

private:
    void AddPoint(const Vec4& p)
    {
        // On the near plane w is the near distance; a point at the camera itself reaches every edge.
        if (p.w <= 0.0f) {
            // Dividing by such a w would flip or blow up the position, so the bounds widen to the
            // whole target instead. Later points cannot shrink them again.
            x0 = y0 = -1.0f;
            x1 = y1 = 1.0f;
            return;
        }
        x0 = std::clamp(std::min(x0, p.x / p.w), -1.0f, 1.0f);
        y0 = std::clamp(std::min(y0, p.y / p.w), -1.0f, 1.0f);
        x1 = std::clamp(std::max(x1, p.x / p.w), -1.0f, 1.0f);
        y1 = std::clamp(std::max(y1, p.y / p.w), -1.0f, 1.0f);
    }
};

constexpr float kPixelScaleX = 0.0015625f;    // 2 / 1280
constexpr float kPixelScaleY = 0.0020833334f; // 2 / 960
// View depth at which screen quads lie; the orthographic views place points there too.
constexpr float kScreenDepth = 4.0f;

int32_t FogByte(float component)
{
    // Full intensity is 128 here, not 255: 1.0 gives 128 and 0.5 gives 64, with the fraction
    // dropped.
    return int32_t(component * 128.0f);
}

// The perspective the device draws with, made left-handed: the camera looks along +z.
Matrix LeftHanded(const Matrix& projection)
{
    Matrix device = projection.Expanded();
    // Negating the row that view z is multiplied by is the same as feeding the projection -z. The
    // z entries for x and y need no change because a symmetric perspective has zeros there.
    // SetView flips z in m_viewToDevice to match, so the two must change together.
    device.m[2][2] = -device.m[2][2];
    device.m[2][3] = -device.m[2][3];
    device.kind = Matrix::kFull;
    return device;
}

} // namespace

void GlRenderDevice::DrawScreenQuad(const TiledVertex quad[4], int32_t slot, uint32_t stateFlags)
{
    static_assert(kScreenQuadNoAlphaTest == RenderState::kAlphaTestOff);
    // Screen quads double their colour channels, so a quad's 0xAARRGGBB colour goes in halved, rounded
    // up so that 255 comes back as 255.
    const auto halved = [](uint32_t color, int shift) { return uint8_t((((color >> shift) & 0xFFu) + 1u) / 2u); };
    ScreenQuadVertex corners[4];
    for (int32_t k = 0; k < 4; ++k) {
        const TiledVertex& from = quad[k];
        corners[k] = ScreenQuadVertex{from.x, from.y, from.z, halved(from.color, 16), halved(from.color, 8),
                                      halved(from.color, 0), halved(from.color, 24), from.u, from.v};
    }
    // The other bits of stateFlags are dropped. The assertion above lets the quad flag pass
    // straight through as the state bit without being translated.
    m_batcher.SubmitScreenQuads(slot, corners, 1, stateFlags & RenderState::kAlphaTestOff);
}

GlRenderDevice::GlRenderDevice(PcDevice& device, PcSettings& settings)
    : m_device(device), m_settings(settings), m_batcher(device),
      m_pixmapTextures(device.Textures(), settings.ReducedTextures != 0)
{
    SetBuilders(new (AllocKind::VykRender) RenderModelBuilderImpl(*this),
                new (AllocKind::Sprite) SpriteBuilderImpl(m_spriteQueue));
    ComputeWindowScales();
    Init(0, 0, 0, 0, false);
    // A 60 degree, 4:3 perspective to start with. It must be in place before the first SetView,
    // because a view without perspective divides by entries of m_deviceProjection and does not set
    // that matrix itself.
    m_projection.SetPerspective(1.0472f, 1.333333f, 4.0f, 4000.0f);
    m_deviceProjection = LeftHanded(m_projection);
    m_batcher.SetProjection(m_deviceProjection);
}

GlRenderDevice::~GlRenderDevice()
{
    // The renderer's fonts let go of their pixmaps while the device's texture slots still exist.
    m_text->Shutdown();
    DeleteFrameContexts();
}

// The arguments are ignored. It can run again on a live device: the old text renderer is shut down
// before it is replaced, and frame contexts still held are deleted.
bool GlRenderDevice::Init(int32_t, int32_t, int32_t, int32_t, bool)
{
    // 128 stands for an amount of 1.0 and is the value kept while no effect is set.
    m_blurAmount = 128;
    // After the processor probe, which ran when the device was opened.
    m_vertexRoutines = &SelectVertexProcessors();
    if (m_text)
        m_text->Shutdown();
    m_text.reset(new (AllocKind::RenderObject) TextRendererImpl(*this, m_textQueue));
    DeleteFrameContexts();
    m_frameStamp = ReadCycleCounter();
    ResetFrameBuffers();
    m_initialised = true;
    return true;
}

// Runs at construction and again after each frame, since UpdateDisplay may just have changed the
// display size. The factors are 1/512 and 1/240, so a 1023 by 479 display gives twice baseWidth
// times scaleFactor both ways.
void GlRenderDevice::ComputeWindowScales()
{
    // From the real display size: the device is open by the time this device exists.
    const float width = float(m_device.DisplayWidth());
    const float height = float(m_device.DisplayHeight());
    m_window.horizontalScale = (width + 1.0f) * m_window.baseWidth * 0.001953125f * m_window.scaleFactor;
    m_window.verticalScale = m_window.baseWidth * 0.004166667f * (height + 1.0f) * m_window.scaleFactor;
}

void GlRenderDevice::RequestDisplaySize(int32_t width, int32_t height)
{
    m_device.RequestDisplaySize(width, height);
}

// Reports the fixed logical size that callers lay out in, whatever the real window measures. Code
// here that needs real pixels asks m_device instead.
void GlRenderDevice::GetDisplaySize(int32_t* width, int32_t* height) const
{
    *width = kLogicalWidth;
    *height = kLogicalHeight;
}

// Components are scaled so that 1.0 becomes 0x80, as for fog. They are not clamped, so they must
// lie from 0 to below 2: 2.0 would give 256 and carry into the neighbouring channel.
void GlRenderDevice::SetBackgroundColor(const Vec3& color)
{
    m_device.SetClearColor(uint32_t(int32_t(color.x * 128.0f)) << 16 | uint32_t(int32_t(color.y * 128.0f)) << 8 |
                           uint32_t(int32_t(color.z * 128.0f)));
}

void GlRenderDevice::DeleteFrameContexts()
{
    for (RenderContext* context : m_frameContexts)
        delete context;
    m_frameContexts.Clear();
}

void GlRenderDevice::EndFrame()
{
    // The effect advances by the time measured at the previous EndFrame, as m_frameTime is not
    // renewed until below; microseconds become seconds here. Update returning true means the
    // effect has run out.
    if (m_effect && m_effect->Update(float(double(m_frameTime) * 0.000001)))
        SetFullScreenFx(nullptr);
    m_frameTime = ElapsedMicroseconds(m_frameStamp);
    m_frameStamp = ReadCycleCounter();
    // Copied after the effect has been updated, because UpdateDisplay passes the window's value to
    // the batcher, not m_blurAmount.
    m_window.blurAmount = m_blurAmount;
    DeleteFrameContexts();
    UpdateDisplay();
    ++m_frameNumber;
    m_cursorX = kTextCursorX;
    m_cursorY = kTextCursorY;
    // Comes after UpdateDisplay, since the shadow pass reads the silhouettes while the frame is
    // being submitted.
    m_silhouettes.EndFrame();
    ResetFrameBuffers();
}

void GlRenderDevice::UpdateDisplay()
{
    FrameBatcher::FrameParams params;
    params.blurAmount = m_window.blurAmount;
    params.blurActive = m_window.active != 0;
    params.motionBlur = m_settings.MotionBlur != 0;
    params.frameSeconds = float(double(m_frameTime) * 0.000001);
    // Makes this device the frame's pass object, the one with the DrawAfterOpaque and
    // DrawOverFrame steps. The effect and the silhouettes must therefore still be alive when
    // SubmitFrame is called.
    params.pass = this;
    m_batcher.SubmitFrame(params);
    // A new display size asked for is applied, and a lost device brought back, after the frame is shown.
    m_device.Revive();
    ComputeWindowScales();
}

// Makes the viewport current and rebuilds everything derived from its camera, then returns the one
// it replaced so that the caller can put it back. A null viewport, or one without a camera, gives
// a flat view from the origin in logical pixels.
Viewport* GlRenderDevice::SetView(Viewport* viewport)
{
    Viewport* previous = m_viewport;
    m_viewport = viewport;
    const Camera* camera = viewport ? viewport->GetCamera() : nullptr;
    Matrix cameraTransform;
    if (camera)
        cameraTransform = camera->GetTransform();
    cameraTransform.Inverted(&m_view);

    // The full window again, so a narrower one set for the last view does not cull in this one. It
    // has to happen before the planes are built below.
    m_windowX0 = m_windowY0 = 0.0f;
    m_windowX1 = m_windowY1 = 1.0f;
    // A field of view of exactly zero is how a camera asks for an orthographic view.
    if (!camera || camera->GetFieldOfView() == 0.0f) {
        m_orthographic = true;
        m_projection = Matrix();
        if (!camera) {
            // Without a camera, depth is 0.5 - 0.0005 * z, so view z from 1000 down to -1000
            // covers depths 0 to 1.
            m_projection.PostScale(2.0f / float(kLogicalWidth), 2.0f / float(kLogicalHeight), -0.0005f);
            m_projection.PostTranslate(0.0f, 0.0f, 0.5f);
        } else {
            const float depth = camera->GetFar() - camera->GetNear();
            // Maps the camera's near and far to depths 0 and 1. With near 10 and far 110, a point
            // at z = -60 gives 60 / 100 - 10 / 100 = 0.5.
            m_projection.PostScale(2.0f / float(kLogicalWidth), 2.0f / float(kLogicalHeight), -1.0f / depth);
            m_projection.PostTranslate(0.0f, 0.0f, -camera->GetNear() / depth);
        }
        // The device still draws with the last perspective, so flat views are undone in advance.
        // All points are put at depth kScreenDepth and x is scaled by kScreenDepth /
        // (kUnitGridWidth * p00); the projection multiplies by p00 and divides by the depth,
        // leaving x / kUnitGridWidth. Reaching the edge at 1 thus takes an x of kUnitGridWidth,
        // and y works the same way.
        const float p00 = m_deviceProjection.m[0][0], p11 = m_deviceProjection.m[1][1];
        m_viewToDevice = Matrix();
        m_viewToDevice.SetDiagonal(kScreenDepth / (kUnitGridWidth * p00), kScreenDepth / (kUnitGridHeight * p11), 0.0f);
        m_viewToDevice.m[3][2] = -kScreenDepth;
    } else {
        m_orthographic = false;
        const float n = camera->GetNear(), f = camera->GetFar();
        // Half the height of the view at the near plane, so the field of view is the vertical
        // angle. With near 4 and 60 degrees it is about 2.31, and an aspect of 4:3 makes m_right
        // about 3.08.
        m_top = n * std::tan(camera->GetFieldOfView() * 0.5f);
        m_bottom = -m_top;
        m_right = camera->GetAspect() * m_top;
        m_left = -m_right;
        m_near = n;
        // Twice the camera's far distance, for the projection and the culling planes alike, so
        // that what is drawn and what is culled agree.
        m_far = 2.0f * f;
        m_projection.SetPerspective(camera->GetFieldOfView(), camera->GetAspect(), n, m_far);
        m_deviceProjection = LeftHanded(m_projection);
        m_viewToDevice = Matrix();
    }
    // The view looks along -z while m_deviceProjection expects +z. In a flat view this also turns
    // the offset of -kScreenDepth into a positive depth.
    m_viewToDevice.PostScale(1.0f, 1.0f, -1.0f);
    Matrix drawn;
    drawn.Multiply(m_viewToDevice, m_view);
    m_silhouettes.SetPlacement(drawn);
    // The planes are built in world space, so they take the camera's own transform and not its
    // inverse. Null switches culling off, which flat views rely on.
    BuildFrustumPlanes(camera && !m_orthographic ? &cameraTransform : nullptr);
    m_batcher.SetProjection(m_deviceProjection);
    // Uses the projection before it was made left-handed, together with the plain view matrix;
    // ProjectToScreen depends on that pairing.
    m_viewProjection.Multiply(m_projection, m_view);
    if (camera) {
        camera->GetViewDirection(&m_viewDirection);
        cameraTransform.GetTranslation(&m_viewPosition);
    } else {
        m_viewDirection.Set(1.0f, 0.0f, 0.0f);
        m_viewPosition.Zero();
    }
    return previous;
}

void GlRenderDevice::GetProjectionWindow(float* x0, float* x1, float* y0, float* y1) const
{
    *x0 = m_windowX0;
    *x1 = m_windowX1;
    *y0 = m_windowY0;
    *y1 = m_windowY1;
}

// Takes fractions of the view rectangle, 0 to 1, in the order x0, x1, y0, y1. They narrow the
// culling planes but not the projection, and last until the next SetView. A view without planes
// just stores them.
void GlRenderDevice::SetProjectionWindow(float x0, float x1, float y0, float y1)
{
    m_windowX0 = x0;
    m_windowX1 = x1;
    m_windowY0 = y0;
    m_windowY1 = y1;
    if (m_viewport && m_viewport->GetCamera() && !m_noFrustum)
        BuildFrustumPlanes(&m_viewport->GetCamera()->GetTransform());
}

void GlRenderDevice::BuildFrustumPlanes(const Matrix* cameraTransform)
{
    m_noFrustum = cameraTransform == nullptr;
    if (m_noFrustum)
        return;
    // With m_left = -3, m_right = 3 and a window from 0.5 to 1 in x, xl is 0 and xr is 3: the
    // right half of the view.
    const float xl = m_left + (m_right - m_left) * m_windowX0, xr = m_left + (m_right - m_left) * m_windowX1;
    const float yb = m_bottom + (m_top - m_bottom) * m_windowY0, yt = m_bottom + (m_top - m_bottom) * m_windowY1;
    // The far corners lie on the same rays from the camera as the near ones, so scaling by far /
    // near reaches them. Entries 0 to 3 of c are the near corners and 4 to 7 the far ones in the
    // same order.
    const float s = m_far / m_near;
    Vec3 c[8] = {{xl, yb, -m_near}, {xl, yt, -m_near}, {xr, yt, -m_near}, {xr, yb, -m_near}};
    for (int32_t i = 0; i < 4; ++i)
        c[i + 4] = Vec3{c[i].x * s, c[i].y * s, c[i].z * s};
    for (Vec3& corner : c) {
        Vec3 moved;
        moved.SetTransformed(corner, *cameraTransform);
        corner = moved;
    }
    // Three corners for each plane: near, far, left, right, top, bottom. Their order makes the
    // cross product point out of the frustum; for the near plane, 0 to 3 runs along +x and 0 to 1
    // along +y, giving +z, back towards the camera. Swapping two entries would turn that plane's
    // test around.
    const int32_t kCorners[6][3] = {{0, 3, 1}, {7, 4, 6}, {0, 1, 4}, {7, 6, 3}, {1, 2, 5}, {3, 0, 7}};
    for (int32_t p = 0; p < 6; ++p) {
        const Vec3& a = c[kCorners[p][0]];
        const Vec3& b = c[kCorners[p][1]];
        const Vec3& d = c[kCorners[p][2]];
        const Vec3 ab{b.x - a.x, b.y - a.y, b.z - a.z}, ad{d.x - a.x, d.y - a.y, d.z - a.z};
        m_planes[p].normal = ab.Cross(ad).Normalized();
        m_planes[p].d = -m_planes[p].normal.Dot(a);
    }
}

// The transform moves the centre but does not scale the radius, which must already be in world
// units. A sphere outside near a corner of the frustum may still be kept, as each plane is tested
// on its own.
bool GlRenderDevice::IsSphereCulled(const Matrix& transform, const Vec3& centre, float radius) const
{
    if (m_noFrustum)
        return false;
    Vec3 p;
    p.SetTransformed(centre, transform);
    for (const Plane& plane : m_planes)
        if (!std::signbit(plane.normal.Dot(p) + plane.d - radius))
            return true;
    return false;
}

// With planes, the stamp keeps an item that appears more than once, in this list or in another
// call with the same stamp, from being drawn twice. Each new pass therefore needs a fresh stamp.
// Without planes the whole list is drawn in order and stamps are neither read nor set.
void GlRenderDevice::DrawVisibleItems(RenderItem* const* items, int32_t count, uint32_t stamp)
{
    if (m_noFrustum) {
        for (int32_t i = 0; i < count; ++i)
            items[i]->Draw();
        return;
    }
    const auto drawCollected = [this]() {
        // From the last collected to the first, so visible items are drawn in the reverse of the
        // list's order.
        for (int32_t i = m_visible.Count() - 1; i >= 0; --i)
            m_visible[i]->Draw();
        m_visible.Clear();
    };
    Matrix identity;
    for (int32_t i = 0; i < count; ++i) {
        RenderItem* item = items[i];
        if (item->stamp == stamp || IsSphereCulled(identity, item->centre, item->radius))
            continue;
        item->stamp = stamp;
        // A full list is drawn before collecting goes on, so every visible item is drawn, once.
        if (m_visible.Count() == kVisibleListSize)
            drawCollected();
        m_visible.Add(item);
    }
    drawCollected();
}

// Writes out even when it returns false, so callers must check the result first. True does not
// mean the point is within the sides of the screen, since x and y are not tested.
bool GlRenderDevice::ProjectToScreen(const Vec3& point, Vec3* out) const
{
    Vec4 q;
    m_viewProjection.TransformPoint(&q, point);
    const float r = 1.0f / q.w;
    out->Set(q.x * r, q.y * r, q.z * r);
    const float depth = q.z * r;
    // A point behind the camera can still divide out to a depth in range: w tells it apart.
    return q.w > 0.0f && depth > 0.0f && depth < 16777215.0f;
}

// Both ends are inclusive, so x equal to the logical width gives 1. The y axis is not flipped: at
// a height of 960, y = 240 gives 1 - 720 / 960 = 0.25.
bool GlRenderDevice::PixelToUnit(int32_t x, int32_t y, float* unitX, float* unitY) const
{
    if (x < 0 || x > kLogicalWidth || y < 0 || y > kLogicalHeight) {
        *unitX = *unitY = 0.0f;
        return false;
    }
    *unitX = float(x) / float(kLogicalWidth);
    *unitY = 1.0f - float(kLogicalHeight - y) / float(kLogicalHeight);
    return true;
}

bool GlRenderDevice::AddLight(DeviceLight* light)
{
    return light && m_lights.Add(*light);
}

void GlRenderDevice::ClearLights()
{
    m_lights.Clear();
}

void GlRenderDevice::SetFog(const FogSettings& fog)
{
    // A disabled fog is drawn as fog too far away to show; the record keeps the range it was given.
    m_fog = fog;
    const float start = fog.enabled ? fog.start : 10000.0f;
    const float end = fog.enabled ? fog.end : 10000.0f;
    // For a disabled fog start and end are both 10000, which SetFogParams then spreads to 9990 and
    // 10000.
    SetFogParams(FogByte(fog.color.x), FogByte(fog.color.y), FogByte(fog.color.z), start, end);
}

void GlRenderDevice::SetFogParams(int32_t red, int32_t green, int32_t blue, float start, float end)
{
    GfxDevice& gfx = m_device.Gfx();
    if (!m_device.Flags().DeviceOpen || !gfx.HasDevice())
        return;
    // Keeps the fog at least 10 deep by pulling its start nearer, and then keeps the start from
    // going negative: an end of 5 moves the start to -5 and from there to 0.
    if (end - start < 10.0f)
        start = end - 10.0f;
    if (start < 0.0f)
        start = 0.0f;
    m_batcher.SetFogColor(uint32_t(red) << 16 | uint32_t(green) << 8 | uint32_t(blue));
    m_batcher.ApplyStateWord(0);
    m_batcher.ApplyStateWord(RenderState::kAdditive);
    uint32_t bits = 0;
    // Render states are 32-bit words, so the float goes in as its bit pattern, not converted to an
    // integer. Comparing the same bits first skips setting a value that is already there.
    std::memcpy(&bits, &start, sizeof bits);
    if (gfx.GetRenderState(GfxRenderState::FogStart) != bits)
        gfx.SetRenderState(GfxRenderState::FogStart, bits);
    std::memcpy(&bits, &end, sizeof bits);
    if (gfx.GetRenderState(GfxRenderState::FogEnd) != bits)
        gfx.SetRenderState(GfxRenderState::FogEnd, bits);
}

void GlRenderDevice::GetSkyFog(bool* enabled, int32_t*, float*, float*, float*, Vec4*) const
{
    *enabled = false;
}

ShadowVolume* GlRenderDevice::CreateShadowVolume()
{
    // The volume shares m_silhouettes with the device, which is where DrawShadowVolumes later
    // finds the runs to draw.
    return new (AllocKind::RModel) ShadowVolumeImpl(m_silhouettes);
}

Pixmap* GlRenderDevice::CreatePixmap(const ImageDescription& image)
{
    return new PixmapImpl(m_pixmapTextures, image);
}

RenderContext* GlRenderDevice::CreateRenderContext(const Matrix& transform, uint32_t drawFlags,
                                                   AnimationInst* skeletonInstance, const Skeleton* skeleton)
{
    return CreateRenderContextImpl(transform, drawFlags, skeletonInstance, skeleton);
}

// The device owns the context it returns and deletes it at the next EndFrame, so callers must
// neither delete it nor keep it beyond the frame. One from CreateRenderContext is not tracked
// here.
RenderContext* GlRenderDevice::CreateFrameRenderContext(const Matrix& transform, uint32_t drawFlags,
                                                        AnimationInst* skeletonInstance, const Skeleton* skeleton)
{
    RenderContext* context = CreateRenderContext(transform, drawFlags, skeletonInstance, skeleton);
    if (context)
        m_frameContexts.Add(context);
    return context;
}

// The motion blur setting gates all full-screen effects, warps included; when it is off the call
// returns false and changes nothing. Null, or a kind the device does not know, clears the current
// effect and puts the blur amount back to 128.
bool GlRenderDevice::SetFullScreenFx(const FullScreenFx* effect)
{
    if (!m_settings.MotionBlur)
        return false;
    m_effect.reset();
    if (effect)
        m_effect.reset(CreateDeviceFullScreenFx(*effect));
    if (!m_effect)
        m_blurAmount = 128;
    return true;
}

// The device keeps its own copy, so the caller's effect need not outlive the call.
FullScreenFxSh* GlRenderDevice::CreateDeviceFullScreenFx(const FullScreenFx& effect)
{
    if (effect.GetKind() == FullScreenFx::kBlur) {
        const auto& blur = static_cast<const FullScreenBlur&>(effect);
        // Only the low byte is kept: 0.5 gives 64 and 1.0 gives 128, but 2.0 gives 256 and wraps
        // to 0.
        m_blurAmount = int32_t(blur.amount * 128.0f) & 0xFF;
        return new (AllocKind::VykRender) FullScreenBlur(blur.amount);
    }
    if (effect.GetKind() == FullScreenFx::kWarp) {
        const auto& warp = static_cast<const FullScreenWarp&>(effect);
        auto* copy = new (AllocKind::VykRender) FullScreenWarp(warp.vertex, warp.parameter, warp.finished);
        copy->time = warp.time;
        const uint32_t grab = warp.parameter ? warp.parameter(kWarpGrabMode) : 0;
        // These modes reuse an earlier copy of the frame, and a new warp has none yet. The flag
        // makes the first RunWarpPass take one before drawing.
        if (grab == 2 || grab == 3)
            m_warpFirstPass = true;
        return copy;
    }
    return nullptr;
}

void GlRenderDevice::DrawOverFrame()
{
    // The warp is drawn over the finished picture, which it copies.
    if (m_effect && m_effect->GetKind() == FullScreenFx::kWarp)
        RunWarpPass(*static_cast<const FullScreenWarp*>(m_effect.get()));
}

void GlRenderDevice::DrawAfterOpaque()
{
    DrawShadowVolumes();
}

// Counts the shadow volumes in the stencil buffer, then darkens the marked pixels with one quad.
// Volumes and quad share one vertex and one index list: the volumes' triangles come first, so the
// quad starts at index volumeTriangles * 3.
void GlRenderDevice::DrawShadowVolumes()
{
    const Array<ShadowSilhouettes::Run>& runs = m_silhouettes.Runs();
    const DeviceFlags& flags = m_device.Flags();
    if (runs.IsEmpty() || !flags.Stencil || !flags.DeviceOpen)
        return;
    // Each quad (s, s', t', t) of an edge s-t and its extrusion s'-t' as two triangles, which face out of
    // the volume as the quad does.
    const Vec3* placed = m_silhouettes.Vertices();
    const Matrix& projection = m_batcher.Projection();
    ScreenBounds bounds;
    m_shadowIndices.Clear();
    for (const ShadowSilhouettes::Run& run : runs)
        for (int32_t q = 0; q + 3 < run.indexCount; q += 4) {
            const uint16_t* quad = run.firstIndex + q;
            bounds.AddQuad(projection, placed, quad);
            for (int32_t corner : {0, 1, 2, 0, 2, 3})
                m_shadowIndices.Add(quad[corner]);
        }
    if (bounds.IsEmpty())
        return;
    const int32_t volumeTriangles = m_shadowIndices.Count() / 3;
    const uint32_t volumeVertices = m_silhouettes.VertexBase();
    m_shadowVertices.Clear();
    // The whole vertex store is copied in order, which lets the runs' indices be used unchanged.
    for (uint32_t v = 0; v < volumeVertices; ++v)
        m_shadowVertices.Add(TexturedVertex{placed[v].x, placed[v].y, placed[v].z, 0, 0.0f, 0.0f});
    // The shading quad, in clip space after the volumes' vertices, over the part of the target they cover.
    const uint32_t shade = uint32_t(kShadowShade) << 24;
    for (const Vec3& corner : {Vec3{bounds.x0, bounds.y0, 0.5f}, Vec3{bounds.x1, bounds.y0, 0.5f},
                               Vec3{bounds.x0, bounds.y1, 0.5f}, Vec3{bounds.x1, bounds.y1, 0.5f}})
        m_shadowVertices.Add(TexturedVertex{corner.x, corner.y, corner.z, shade, 0.0f, 0.0f});
    // Indices are 16 bits wide, so volumeVertices + 3 must not go above 65535.
    const auto q = uint16_t(volumeVertices);
    for (uint16_t index : {q, uint16_t(q + 1), uint16_t(q + 2), uint16_t(q + 2), uint16_t(q + 1), uint16_t(q + 3)})
        m_shadowIndices.Add(index);
    m_batcher.SetShadowTriangles(m_shadowVertices.begin(), m_shadowVertices.Count(), m_shadowIndices.begin(),
                                 m_shadowIndices.Count());

    // Depth-pass counting: every face of a volume in front of the picture counts up where it faces the
    // view and down where it faces away, so that the points of the picture inside a volume end above the
    // stencil's clear value. Nothing else is written.
    GfxDevice& gfx = m_device.Gfx();
    // Saved because it holds a depth mode and not just on or off; the shading step below turns it
    // off.
    const uint32_t depthMode = gfx.GetRenderState(GfxRenderState::ZEnable);
    gfx.SetRenderState(GfxRenderState::ColorWriteEnable, 0);
    gfx.SetRenderState(GfxRenderState::ZWrite, 0);
    gfx.SetRenderState(GfxRenderState::ZFunc, kCompareLess);
    gfx.SetRenderState(GfxRenderState::AlphaBlend, 0);
    gfx.SetRenderState(GfxRenderState::AlphaTest, 0);
    gfx.SetRenderState(GfxRenderState::FogEnable, 0);
    gfx.SetTexture(0, nullptr);
    gfx.SetTexture(1, nullptr);
    gfx.SetRenderState(GfxRenderState::StencilEnable, 1);
    gfx.SetRenderState(GfxRenderState::StencilFunc, kCompareAlways);
    gfx.SetRenderState(GfxRenderState::StencilFail, kStencilKeep);
    gfx.SetRenderState(GfxRenderState::StencilZFail, kStencilKeep);
    gfx.SetRenderState(GfxRenderState::StencilPass, kStencilIncrementSaturate);
    gfx.SetRenderState(GfxRenderState::CullMode, kCullClockwise);
    m_batcher.DrawShadowTriangles(0, volumeTriangles, false);
    gfx.SetRenderState(GfxRenderState::StencilPass, kStencilDecrementSaturate);
    gfx.SetRenderState(GfxRenderState::CullMode, kCullCounterClockwise);
    m_batcher.DrawShadowTriangles(0, volumeTriangles, false);

    // The shade where the count ended above the clear value; surfaces that write the stencil reference 0
    // take no shadow.
    gfx.SetRenderState(GfxRenderState::ColorWriteEnable, kColorWriteAll);
    gfx.SetRenderState(GfxRenderState::StencilRef, RenderState::kStencilReference);
    // The reference is compared with the stored count, so a pixel passes when the reference is the
    // smaller. Inside one volume the count is the reference plus 1 and passes; outside it is equal
    // and fails. Two overlapping volumes give plus 2 but darken no more than one, as the quad is
    // drawn once.
    gfx.SetRenderState(GfxRenderState::StencilFunc, kCompareLess);
    gfx.SetRenderState(GfxRenderState::StencilPass, kStencilKeep);
    gfx.SetRenderState(GfxRenderState::CullMode, kCullNone);
    gfx.SetRenderState(GfxRenderState::ZEnable, 0);
    gfx.SetRenderState(GfxRenderState::SrcBlend, kBlendSrcAlpha);
    gfx.SetRenderState(GfxRenderState::DestBlend, kBlendInvSrcAlpha);
    gfx.SetRenderState(GfxRenderState::AlphaBlend, 1);
    m_batcher.DrawShadowTriangles(volumeTriangles * 3, 2, true);

    // The device's stencil and depth states as the batches expect them; the next batch applies its whole
    // state word.
    gfx.SetRenderState(GfxRenderState::ZEnable, depthMode);
    gfx.SetRenderState(GfxRenderState::ZWrite, 1);
    gfx.SetRenderState(GfxRenderState::StencilFunc, kCompareAlways);
    gfx.SetRenderState(GfxRenderState::StencilPass, kStencilReplace);
    m_batcher.ForgetStateWord();
}

// Copies the frame into the blur target as the warp's grab mode asks, draws that texture back as a
// distorted grid, and restores the stencil states the batches expect. Without a blur target
// nothing is copied or drawn, but the states are still set and restored.
void GlRenderDevice::RunWarpPass(const FullScreenWarp& warp)
{
    GfxDevice& gfx = m_device.Gfx();
    if (!m_device.Flags().DeviceOpen || !warp.parameter)
        return;
    // Every code is asked, in this order, whether this device uses it or not: a warp's parameter function
    // may count on it.
    const int32_t kAsked[] = {3, kWarpGrabMode, kWarpDepthTest, kWarpStencilMode, kWarpAlphaTest, 5, kWarpDepthWrite,
                              3, kWarpColor, 7, 12, 13, 14, 15, 16, 17, kWarpColumns, kWarpRows};
    uint32_t answers[18] = {};
    // The answers are read below by their place in kAsked, not by code, so adding or moving an
    // entry there shifts the indices used for the grab mode, the tests and the grid size.
    for (int32_t i = 0; i < 18; ++i)
        answers[i] = warp.parameter(kAsked[i]);
    const uint32_t grab = answers[1], depthTest = answers[2], stencil = answers[3], alpha = answers[4];
    const uint32_t depthWrite = answers[6];
    GfxTexture* effectTexture = m_device.BlurTarget();

    const auto grabFrame = [&](bool writeDepth) {
        if (!effectTexture)
            return;
        gfx.SetRenderState(GfxRenderState::SrcBlend, kBlendSrcAlpha);
        gfx.SetRenderState(GfxRenderState::DestBlend, kBlendInvSrcAlpha);
        gfx.SetRenderState(GfxRenderState::AlphaBlend, 0);
        gfx.SetRenderState(GfxRenderState::AlphaTest, 0);
        gfx.SetRenderState(GfxRenderState::ZEnable, 0);
        gfx.SetRenderState(GfxRenderState::ZWrite, writeDepth ? 1 : 0);
        gfx.SetRenderState(GfxRenderState::CullMode, kCullNone);
        gfx.SetRenderState(GfxRenderState::StencilEnable, 0);
        gfx.SetStageState(0, GfxStageState::AddressU, kAddressClamp);
        gfx.SetStageState(0, GfxStageState::AddressV, kAddressClamp);
        gfx.SetRenderState(GfxRenderState::ZEnable, kZBuffer);
        gfx.CopyFrameToTexture(effectTexture);
    };
    // Mode 1 copies the picture each frame. Modes 2 and 3 copy it here on the first pass alone;
    // mode 3 then keeps showing that still, while mode 2 copies its own result after each later
    // draw, so distortions build up from frame to frame.
    if (grab == 1 || ((grab == 2 || grab == 3) && m_warpFirstPass))
        grabFrame(false);
    // 1 draws where the stencil holds 128, 0 draws everywhere else. Other answers set no stencil
    // test here.
    if (stencil == 0 || stencil == 1) {
        gfx.SetRenderState(GfxRenderState::StencilRef, 128);
        gfx.SetRenderState(GfxRenderState::StencilFunc, stencil == 1 ? kCompareEqual : kCompareNotEqual);
        gfx.SetRenderState(GfxRenderState::StencilEnable, 1);
        gfx.SetRenderState(GfxRenderState::StencilPass, kStencilKeep);
    }
    gfx.SetRenderState(GfxRenderState::SrcBlend, kBlendSrcAlpha);
    gfx.SetRenderState(GfxRenderState::DestBlend, kBlendInvSrcAlpha);
    gfx.SetRenderState(GfxRenderState::AlphaBlend, 1);
    gfx.SetRenderState(GfxRenderState::CullMode, kCullNone);
    uint32_t compare = 0, reference = 0;
    if (DecodeWarpAlphaTest(alpha, &compare, &reference)) {
        gfx.SetRenderState(GfxRenderState::AlphaTest, 1);
        gfx.SetRenderState(GfxRenderState::AlphaRef, reference);
        gfx.SetRenderState(GfxRenderState::AlphaFunc, compare);
    } else {
        gfx.SetRenderState(GfxRenderState::AlphaTest, 0);
    }
    gfx.SetRenderState(GfxRenderState::ZEnable, kZBuffer);
    // Having no depth test is expressed as a comparison that always passes, with the depth buffer
    // left on, so a warp can write depth without testing it.
    gfx.SetRenderState(GfxRenderState::ZFunc, depthTest ? kCompareLessEqual : kCompareAlways);
    if (depthWrite)
        gfx.SetRenderState(GfxRenderState::ZWrite, 1);
    gfx.SetTexture(0, effectTexture);
    gfx.SetStageState(0, GfxStageState::AddressU, kAddressClamp);
    gfx.SetStageState(0, GfxStageState::AddressV, kAddressClamp);
    if (effectTexture)
        DrawWarpGrid(warp, answers[16], answers[17]);
    if (grab == 2 && !m_warpFirstPass)
        grabFrame(true);
    gfx.SetRenderState(GfxRenderState::StencilFunc, kCompareAlways);
    gfx.SetRenderState(GfxRenderState::StencilPass, kStencilReplace);
    gfx.SetRenderState(GfxRenderState::StencilRef, 64);
    gfx.SetRenderState(GfxRenderState::StencilEnable, 1);
    m_batcher.ForgetStateWord();
    m_warpFirstPass = false;
}

// Builds a grid of cells over the screen and lets the warp's vertex function move, tint and place
// each corner. The texture coordinates stay those of the undistorted grid, so the picture's point
// (u, v) appears wherever the function puts it.
void GlRenderDevice::DrawWarpGrid(const FullScreenWarp& warp, uint32_t columns, uint32_t rows)
{
    if (!warp.vertex)
        return;
    // At least one cell, as the loops divide by the count. The upper limit has to keep (across +
    // 1) * (down + 1) within 65536 for the 16-bit indices.
    const auto side = [](uint32_t cells) { return int32_t(std::clamp<uint32_t>(cells, 1, kMaxWarpGridSide)); };
    const int32_t across = side(columns);
    const int32_t down = side(rows);
    const float width = float(m_device.DisplayWidth());
    const float height = float(m_device.DisplayHeight());
    // The copied picture fills the effect texture's top-left corner, scaled down where the texture is
    // smaller than the display.
    const float uScale = std::min(width, float(m_device.BlurWidth())) / float(m_device.BlurWidth());
    const float vScale = std::min(height, float(m_device.BlurHeight())) / float(m_device.BlurHeight());

    m_warpVertices.Clear();
    m_warpIndices.Clear();
    for (int32_t j = 0; j <= down; ++j) {
        for (int32_t i = 0; i <= across; ++i) {
            const float u = float(i) / float(across);
            const float v = float(j) / float(down);
            // The depth is in front of everything unless the warp places it.
            float depth = 0.0f, outU = u, outV = v, outW = 1.0f;
            float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
            // The outputs are preset to the undistorted position and to white, so a function that
            // leaves one alone keeps the plain picture for it.
            warp.vertex(u, v, warp.time, &depth, &outU, &outV, &outW, color);
            const uint32_t packed = ColorChannelByte(color[3] * 255.0f) << 24 |
                                    ColorChannelByte(color[0] * 255.0f) << 16 |
                                    ColorChannelByte(color[1] * 255.0f) << 8 | ColorChannelByte(color[2] * 255.0f);
            // Processed vertices carry 1 / w. A w of zero is taken as 1 to avoid the division.
            const float rhw = outW != 0.0f ? 1.0f / outW : 1.0f;
            m_warpVertices.Add(
                ProcessedVertex{outU * width, outV * height, depth, rhw, packed, 0, u * uScale, v * vScale});
        }
    }
    const int32_t stride = across + 1;
    for (int32_t j = 0; j < down; ++j) {
        for (int32_t i = 0; i < across; ++i) {
            // Corners a and b lie on one row, c and d on the next. With two cells across the
            // stride is 3, so the first cell has corners 0, 1, 3, 4 and triangles 0, 1, 3 and 1,
            // 4, 3.
            const auto a = uint16_t(j * stride + i);
            const auto b = uint16_t(a + 1);
            const auto c = uint16_t(a + stride);
            const auto d = uint16_t(c + 1);
            for (const uint16_t index : {a, b, c, b, d, c})
                m_warpIndices.Add(index);
        }
    }
    // The grid is the effect texture modulated by its colours alone.
    m_device.Gfx().SetTexture(1, nullptr);
    m_device.Gfx().SetRenderState(GfxRenderState::FogEnable, 0);
    m_batcher.DrawScreenTriangles(m_warpVertices.begin(), m_warpVertices.Count(), m_warpIndices.begin(),
                                  m_warpIndices.Count());
}

// Starts the text renderer on first use, so the drawing calls go through here instead of using
// m_text directly.
TextRendererImpl& GlRenderDevice::StartedText()
{
    if (!m_text->IsStarted())
        m_text->Init();
    return *m_text;
}

void GlRenderDevice::DrawText(float x, float y, float red, float green, float blue, const char* text)
{
    // Debug text is always in the debug font: menus and captions may have made another font current.
    TextRendererImpl& renderer = StartedText();
    renderer.ApplyPendingFont();
    renderer.DrawTextColoured(x, y, Vec4{red, green, blue, 1.0f}, text);
}

// ProjectToScreen's x and y are already in the -1..1 coordinates that the text renderer takes. A
// point behind the camera or out of the depth range draws nothing.
void GlRenderDevice::DrawWorldText(const Vec3& point, const Vec4& color, const char* text)
{
    Vec3 at;
    if (!ProjectToScreen(point, &at))
        return;
    TextRendererImpl& renderer = StartedText();
    renderer.ApplyPendingFont();
    renderer.DrawTextColoured(at.x, at.y, color, text);
}

// Turns pixels counted from the top left of a 1280 by 960 screen into -1..1 with y upwards: (640,
// 240) becomes 640 / 640 - 1 = 0 and 1 - 0.5 = 0.5.
void GlRenderDevice::DrawPixelColorText(int32_t x, int32_t y, float red, float green, float blue, const char* text)
{
    // Measured from the same top-left origin as the other pixel operations.
    DrawText(float(x) * kPixelScaleX - 1.0f, 1.0f - float(y) * kPixelScaleY, red, green, blue, text);
}

void GlRenderDevice::DrawPixelText(int32_t x, int32_t y, const char* text)
{
    DrawText(float(x) * kPixelScaleX - 1.0f, 1.0f - float(y) * kPixelScaleY, 1.0f, 1.0f, 1.0f, text);
}

// Successive calls stack lines downwards from the text cursor. EndFrame moves the cursor back to
// its start, so each frame's list begins at the same place.
void GlRenderDevice::DrawNextLine(const char* text)
{
    DrawPixelText(m_cursorX, m_cursorY, text);
    m_cursorY += kLineStep;
}

} // namespace vyk
