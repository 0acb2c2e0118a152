/*
 * Turns text into blended glyph quads, and a stream of screen vertices and indices into the
 * device's screen quads. Draw has the font lay out the text, moves the pixel corners of each glyph
 * to view depth 4 and queues them through the text queue, which hands them to the sprite queue.
 * The screen path has a fixed order: BeginScreenVertices, EndScreenVertices, AllocScreenIndices,
 * EndScreenIndices; the last call draws at once and marks the vertices as spent. Both paths
 * measure from the frame's centre, one to reach view space and the other to reach -1..1.
 */
#include "vykRender/pc/FontBuilderImpl.h"

#include "vykRender/device/RenderDevice.h"
#include "vykRender/pc/SpriteImpl.h"
#include "vykRender/pc/TextureSlots.h"
#include "vykRender/texture/Pixmap.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/math/Vec4.h"

#include <algorithm>
#include <cstddef>

namespace vyk {

namespace {

constexpr float kFrameCentreX = float(RenderDevice::kLogicalWidth) / 2.0f;
constexpr float kFrameCentreY = float(RenderDevice::kLogicalHeight) / 2.0f;

} // namespace

bool BatcherTextQueue::IsInitialised() const
{
    return m_quads.IsInitialised();
}

void BatcherTextQueue::GetProjectionScales(float* scaleX, float* scaleY) const
{
    *scaleX = m_batcher.Projection().m[0][0];
    *scaleY = m_batcher.Projection().m[1][1];
}

void BatcherTextQueue::QueueQuad(uint32_t state, const TiledVertex vertices[4], const uint16_t indices[6], float depth)
{
    m_quads.QueueQuad(state, vertices, indices, depth);
}

ProcessedVertex* BatcherTextQueue::BeginScreenVertices(int32_t vertexCount, int32_t* first)
{
    if (m_screenSpent) {
        m_screenCount = 0;
        m_screenSpent = false;
    }
    // Subtracting instead of adding keeps a huge vertexCount from overflowing. Nothing is reserved
    // here; the count moves only in EndScreenVertices.
    if (vertexCount < 0 || vertexCount > kScreenVertices - m_screenCount)
        return nullptr;
    *first = m_screenCount;
    return m_screenVertices + m_screenCount;
}

void BatcherTextQueue::EndScreenVertices(const ProcessedVertex* end)
{
    // The difference is the new total, not the number added: with 8 vertices in use, writing 4
    // more gives 12. An end before the current count or past the array leaves the count alone.
    const std::ptrdiff_t written = end - m_screenVertices;
    if (written >= m_screenCount && written <= kScreenVertices)
        m_screenCount = int32_t(written);
}

uint16_t* BatcherTextQueue::AllocScreenIndices(int32_t textureKey, int32_t indexCount)
{
    if (indexCount < 0 || indexCount > kScreenIndices)
        return nullptr;
    // Each request writes from the start of the same array, so one must be ended before the next
    // is made.
    m_screenKey = textureKey;
    m_screenIndexRoom = indexCount;
    return m_screenIndices;
}

void BatcherTextQueue::EndScreenIndices(const uint16_t* end)
{
    const std::ptrdiff_t used = end - m_screenIndices;
    const int32_t room = m_screenIndexRoom;
    // Closes the request: ending it again with indices in it fails the test below and draws
    // nothing.
    m_screenIndexRoom = 0;
    if (used < 0 || used > room)
        return;
    // Set before the key is tested, so the vertices are spent even when the key is out of range
    // and nothing is drawn.
    m_screenSpent = true;
    // Screen quads sample the first stage only.
    if (m_screenKey < 0 || m_screenKey >= TextureSlots::kPoolSize)
        return;
    // Each six indices are a quad's two triangles: its four corners are the four vertices they name.
    for (std::ptrdiff_t at = 0; at + 6 <= used; at += 6) {
        // For 4, 5, 6, 4, 6, 7 the repeated 4 and 6 are passed over and the corners are 4, 5, 6,
        // 7. Fewer than four different corners skip these six indices; a fifth, or an index past
        // the stream, ends the whole call.
        const ProcessedVertex* corners[4] = {};
        int32_t found = 0;
        for (int32_t k = 0; k < 6; ++k) {
            const uint16_t index = m_screenIndices[at + k];
            if (index >= m_screenCount)
                return;
            const ProcessedVertex* vertex = m_screenVertices + index;
            if (std::find(corners, corners + found, vertex) != corners + found)
                continue;
            if (found == 4)
                return;
            corners[found++] = vertex;
        }
        if (found == 4)
            DrawScreenQuad(m_screenKey, corners);
    }
}

void BatcherTextQueue::DrawScreenQuad(int32_t textureKey, const ProcessedVertex* const corners[4])
{
    // The device's screen quad takes its corners top-left, top-right, bottom-left, bottom-right, in -1..1
    // from the top-left corner; the rectangle's corners are found by position, whatever their order here.
    int32_t order[4] = {0, 1, 2, 3};
    // Upper corners come first, then left before right. This relies on the corners of a row having
    // exactly equal y, so a rotated quad would come out in the wrong order.
    std::sort(order, order + 4, [corners](int32_t a, int32_t b) {
        const ProcessedVertex& p = *corners[a];
        const ProcessedVertex& q = *corners[b];
        return p.y != q.y ? p.y < q.y : p.x < q.x;
    });
    TiledVertex quad[4];
    for (int32_t k = 0; k < 4; ++k) {
        const ProcessedVertex& from = *corners[order[k]];
        // On a frame 640 wide, x = 480 gives 480 / 320 - 1 = 0.5.
        quad[k] = TiledVertex{from.x / kFrameCentreX - 1.0f, from.y / kFrameCentreY - 1.0f, 0.0f, from.color, from.u,
                              from.v};
    }
    m_screen.DrawScreenQuad(quad, textureKey, 0);
}

void FontRenderModelImpl::Draw(float x, float y, float lineHeight, float scale, const Vec4& color, const char* text)
{
    const Pixmap* pixmap = m_font ? m_font->GetPixmap() : nullptr;
    if (!text || !pixmap || !m_queue.IsInitialised())
        return;
    m_glyphs.Clear();
    m_font->LayoutText(x, y, lineHeight, scale, text, m_glyphs);
    if (m_glyphs.IsEmpty())
        return;
    const uint32_t packed = SpriteRenderModelImpl::PackColor(color);
    const uint32_t state = BlendedQuadState(kGlyphKey, pixmap->TextureKey());
    float p00 = 1.0f;
    float p11 = 1.0f;
    m_queue.GetProjectionScales(&p00, &p11);
    // A frame pixel (sx, sy) at view depth 4: the projection divides by the depth and scales by P00 and
    // P11, which brings the point back to (sx, sy).
    const float toViewX = kViewDepth / (p00 * kFrameCentreX);
    // P11 is negated because frame pixels count downwards and view y upwards. On a frame 640 wide,
    // x = 480 becomes 160 * 4 / (P00 * 320) = 2 / P00, which the projection brings to 0.5.
    const float toViewY = kViewDepth / (-p11 * kFrameCentreY);
    const auto corner = [&](float sx, float sy, float u, float v) {
        return TiledVertex{(sx - kFrameCentreX) * toViewX, (sy - kFrameCentreY) * toViewY, kViewDepth, packed, u, v};
    };
    for (const GlyphQuad& g : m_glyphs) {
        const TiledVertex quad[4] = {
            corner(g.left, g.bottom, g.u0, g.v0),
            corner(g.left, g.top, g.u0, g.v1),
            corner(g.right, g.top, g.u1, g.v1),
            corner(g.right, g.bottom, g.u1, g.v0),
        };
        m_queue.QueueQuad(state, quad, TextQueue::kQuadIndices, kSortDepth);
    }
}

FontRenderModel* FontBuilderImpl::CreateRenderModel(PixmapFont* font)
{
    // The model class allocates under the render objects' kind.
    return font ? new FontRenderModelImpl(m_queue, font) : nullptr;
}

} // namespace vyk
