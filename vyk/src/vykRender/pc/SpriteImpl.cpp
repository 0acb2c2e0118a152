/*
 * Turns sprites into quads of four vertices and six indices and queues them with the frame
 * batcher. Billboards move their centre into view space and spread the corners there, so they face
 * the camera; oriented sprites spread the corners along given axes first and then transform each
 * one. Both paths pack the colour, build a state key from blend mode and texture, and end in
 * QueueQuad with a depth taken from the centre.
 */
#include "vykRender/pc/SpriteImpl.h"

#include "vykRender/pc/FrameBatcher.h"
#include "vykRender/pc/TextureSlots.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/math/Vec4.h"

#include <cmath>
#include <cstring>

namespace vyk {

namespace {

// Each list fits one corner order: DrawBillboard gives its corners row by row, DrawOriented gives
// them around the outline.
constexpr uint16_t kBillboardIndices[6] = {0, 1, 2, 1, 3, 2};
constexpr uint16_t kOrientedIndices[6] = {0, 1, 2, 0, 2, 3};

// Clamps before converting, as an out-of-range float has no defined integer value. The fraction is
// cut off, so 0.5 gives 127.
uint32_t Channel(float value)
{
    const float scaled = value * 255.0f;
    if (!(scaled > 0.0f)) // NaN too
        return 0;
    return scaled >= 255.0f ? 255u : uint32_t(scaled);
}

// The point in view space with z negated, the space the model vertices are drawn in.
Vec3 ToView(const Matrix& view, const Vec3& point)
{
    Vec3 out;
    view.Transform(&out, point);
    out.z = -out.z;
    return out;
}

} // namespace

void BatcherSpriteQueue::QueueQuad(uint32_t state, const TiledVertex vertices[4], const uint16_t indices[6],
                                   float depth)
{
    uint8_t* write = nullptr;
    int32_t first = 0;
    // Nothing is advanced or committed until both vertex and index room are found, so either early
    // return drops the whole quad.
    if (!m_batcher.GetVertexCursorForState(state, 4, &write, &first))
        return;
    DrawBatch* batch = nullptr;
    uint16_t* index = m_batcher.GetBatchForState(state, 6, &batch);
    if (!index)
        return;
    if (state & RenderState::kTwoLayer) {
        // The texture is on the second stage: both layers read the sprite's one set of coordinates.
        auto* to = reinterpret_cast<TwoLayerVertex*>(write);
        for (int32_t k = 0; k < 4; ++k) {
            const TiledVertex& v = vertices[k];
            to[k] = TwoLayerVertex{v.x, v.y, v.z, v.color, v.u, v.v, v.u, v.v};
        }
        m_batcher.AdvanceVertexCursorForState(state, reinterpret_cast<const uint8_t*>(to + 4));
    } else {
        std::memcpy(write, vertices, 4 * sizeof(TiledVertex));
        m_batcher.AdvanceVertexCursorForState(state, write + 4 * sizeof(TiledVertex));
    }
    for (int32_t i = 0; i < 6; ++i)
        index[i] = uint16_t(first + indices[i]);
    m_batcher.CommitBatch(batch, index + 6, depth);
}

// Blend mode 1 is additive; every other value gives ordinary blending.
SpriteRenderModelImpl::SpriteRenderModelImpl(SpriteQueue& queue, Pixmap* pixmap, Pixmap* secondPixmap,
                                             int32_t blendMode)
    : m_queue(queue), m_pixmap(pixmap), m_secondPixmap(secondPixmap),
      m_blendKey(blendMode == 1 ? kAdditiveKey : kBlendedKey)
{
}

// Puts w in the top byte, then x, y and z: (1, 0.5, 0, 1) packs to 0xFFFF7F00.
uint32_t SpriteRenderModelImpl::PackColor(const Vec4& color)
{
    return Channel(color.w) << 24 | Channel(color.x) << 16 | Channel(color.y) << 8 | Channel(color.z);
}

// Keys from kPoolSize up belong to the second stage and are stored less kPoolSize: kPoolSize + 3
// puts 3 in the second-stage field and sets kTwoLayer, while a plain 3 goes in the low bits. The
// key must not be negative, or its sign bits would overwrite the rest of the state.
uint32_t BlendedQuadState(uint32_t blendKey, int32_t textureKey)
{
    if (textureKey >= TextureSlots::kPoolSize)
        return blendKey | RenderState::kTwoLayer | uint32_t(textureKey - TextureSlots::kPoolSize)
                                                       << RenderState::kSecondStageShift;
    return blendKey | uint32_t(textureKey);
}

uint32_t SpriteRenderModelImpl::StateKey() const
{
    // A sprite without a pixmap draws with texture key 0.
    return BlendedQuadState(m_blendKey, m_pixmap ? m_pixmap->TextureKey() : 0);
}

void SpriteRenderModelImpl::DrawBillboard(const Vec3& centre, const Vec4& color, float halfWidth, float halfHeight,
                                          float angle)
{
    if (!m_queue.IsInitialised())
        return;
    const Vec3 c = ToView(m_queue.ViewMatrix(), centre);
    const float co = std::cos(angle);
    const float si = std::sin(angle);
    // The half sizes scale the view's x and y after the turn. With half sizes 2 and 1 and a
    // quarter turn, the quad still covers 4 by 2 and the image turns within it.
    const float ux = halfWidth * co, uy = -halfHeight * si;
    const float vx = halfWidth * si, vy = halfHeight * co;
    const uint32_t packed = PackColor(color);
    const TiledVertex quad[4] = {
        {c.x - ux - vx, c.y - uy - vy, c.z, packed, 0.0f, 0.0f},
        {c.x + ux - vx, c.y + uy - vy, c.z, packed, 1.0f, 0.0f},
        {c.x - ux + vx, c.y - uy + vy, c.z, packed, 0.0f, 1.0f},
        {c.x + ux + vx, c.y + uy + vy, c.z, packed, 1.0f, 1.0f},
    };
    m_queue.QueueQuad(StateKey(), quad, kBillboardIndices, c.z);
}

// The angle is applied here despite the name; only the last argument is ignored.
void SpriteRenderModelImpl::DrawBillboardNoAngle(const Vec3& centre, const Vec4& color, float halfWidth,
                                                 float halfHeight, float angle, float)
{
    DrawBillboard(centre, color, halfWidth, halfHeight, angle);
}

void SpriteRenderModelImpl::DrawSquare(const Vec3& centre, const Vec4& color, float size)
{
    const float half = size / 2.0f;
    DrawBillboard(centre, color, half, half, 0.0f);
}

// The half sizes multiply u0 and v0 directly, so they are true half extents only when those axes
// have unit length.
void SpriteRenderModelImpl::DrawOriented(const Vec3& centre, const Vec3& u0, const Vec3& v0, const Vec4& color,
                                         float halfU, float halfV, float angle)
{
    if (!m_queue.IsInitialised())
        return;
    Vec3 u;
    Vec3 v;
    // Gives what the general formula gives for angle 0, without the trigonometry.
    if (angle == 0.0f) {
        u = u0 * halfU;
        v = v0 * halfV;
    } else {
        const float co = std::cos(angle);
        const float si = std::sin(angle);
        u = u0 * (halfU * co) + v0 * (halfV * si);
        v = v0 * (halfV * co) - u0 * (halfU * si);
    }
    const Matrix& view = m_queue.ViewMatrix();
    const uint32_t packed = PackColor(color);
    // Texture v = 0 lies on the +v side here, whereas DrawBillboard has it on the -v side.
    const Vec3 corners[4] = {centre - u + v, centre + u + v, centre + u - v, centre - u - v};
    const float uvs[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    TiledVertex quad[4];
    for (int32_t i = 0; i < 4; ++i) {
        const Vec3 p = ToView(view, corners[i]);
        quad[i] = {p.x, p.y, p.z, packed, uvs[i][0], uvs[i][1]};
    }
    Vec3 c;
    view.Transform(&c, centre);
    // Negated to match ToView, so both kinds of sprite pass depths on the same scale.
    m_queue.QueueQuad(StateKey(), quad, kOrientedIndices, -c.z);
}

SpriteRenderModel* SpriteBuilderImpl::CreateSprite3(Pixmap* pixmap, Pixmap* secondPixmap, int32_t blendMode)
{
    // The sprite class allocates under the sprites' kind.
    return new SpriteRenderModelImpl(m_queue, pixmap, secondPixmap, blendMode);
}

SpriteRenderModel* SpriteBuilderImpl::CreateSprite2(Pixmap* pixmap, int32_t blendMode)
{
    return CreateSprite3(pixmap, nullptr, blendMode);
}

} // namespace vyk
