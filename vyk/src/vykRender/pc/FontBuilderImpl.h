#pragma once

#include "vykRender/device/FontBuilder.h"
#include "vykRender/font/PixmapFont.h"
#include "vykRender/pc/FrameBatcher.h"
#include "vykRender/pc/TiledImage.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCountPtr.h"

#include <cstdint>

namespace vyk {

class RenderDevice;
class SpriteQueue;

// Where the device's text goes: glyph quads into the frame's 24-byte vertices and depth-sorted
// triangles, placed in view space through the scales of the device's projection, and pictures through the
// screen vertex stream and the screen queue, in pixels.
class TextQueue {
public:
    // The two triangles of a quad's four vertices, as both queues take them.
    static constexpr uint16_t kQuadIndices[6] = {0, 1, 2, 0, 2, 3};

    virtual ~TextQueue() = default;
    // Nothing is drawn until the device has been initialised.
    virtual bool IsInitialised() const = 0;
    // The x and y scale factors of the device's current projection (its entries (0,0) and (1,1)).
    virtual void GetProjectionScales(float* scaleX, float* scaleY) const = 0;
    // Four view-space vertices and six indices (relative to the first vertex) under the state key, sorted
    // at depth.
    virtual void QueueQuad(uint32_t state, const TiledVertex vertices[4], const uint16_t indices[6], float depth) = 0;
    // The screen vertex stream: room for vertexCount pre-transformed vertices (x and y in pixels of the 640
    // by 480 frame, y down) and the stream index of the first; null when the stream has no room.
    // EndScreenVertices takes the position after the last vertex written.
    virtual ProcessedVertex* BeginScreenVertices(int32_t vertexCount, int32_t* first) = 0;
    virtual void EndScreenVertices(const ProcessedVertex* end) = 0;
    // The screen queue: room for indexCount stream indices, two triangles to an axis-aligned quad, drawn over
    // the picture with the texture of the key; null when there is none. EndScreenIndices takes the position
    // after the last index and queues the quads.
    virtual uint16_t* AllocScreenIndices(int32_t textureKey, int32_t indexCount) = 0;
    virtual void EndScreenIndices(const uint16_t* end) = 0;
};

// The device's text queue: glyph quads go through its sprite queue, the scales come from the frame
// batching's projection, the screen queue's quads become the device's screen quads (which draw a texture
// of the first bank only). The screen stream's vertices are spent once indices into them have been queued:
// the next BeginScreenVertices starts the stream again at index 0.
class BatcherTextQueue : public TextQueue {
public:
    static constexpr int32_t kScreenVertices = 256;
    static constexpr int32_t kScreenIndices = kScreenVertices / 4 * 6;

    BatcherTextQueue(SpriteQueue& quads, const FrameBatcher& batcher, RenderDevice& screen)
        : m_quads(quads), m_batcher(batcher), m_screen(screen)
    {
    }

    bool IsInitialised() const override;
    void GetProjectionScales(float* scaleX, float* scaleY) const override;
    void QueueQuad(uint32_t state, const TiledVertex vertices[4], const uint16_t indices[6], float depth) override;
    ProcessedVertex* BeginScreenVertices(int32_t vertexCount, int32_t* first) override;
    void EndScreenVertices(const ProcessedVertex* end) override;
    uint16_t* AllocScreenIndices(int32_t textureKey, int32_t indexCount) override;
    void EndScreenIndices(const uint16_t* end) override;

private:
    void DrawScreenQuad(int32_t textureKey, const ProcessedVertex* const corners[4]);

    SpriteQueue& m_quads;
    const FrameBatcher& m_batcher;
    RenderDevice& m_screen;
    ProcessedVertex m_screenVertices[kScreenVertices] = {};
    int32_t m_screenCount = 0;
    bool m_screenSpent = false;
    uint16_t m_screenIndices[kScreenIndices] = {};
    int32_t m_screenKey = 0;
    int32_t m_screenIndexRoom = 0; // of the open AllocScreenIndices request
};

// A font's text as glyph quads: each quad lies at view depth 4 where the device's projection shows it
// at the requested pixels of the 640 by 480 frame, alpha blended without depth writes and drawn after
// everything else in the frame.
class FontRenderModelImpl : public FontRenderModel {
public:
    static constexpr uint32_t kGlyphKey = 0x10800; // alpha blending, no depth writes
    static constexpr float kViewDepth = 4.0f;
    // Far in front of anything the world sorts: text is drawn last.
    static constexpr float kSortDepth = -200000.0f;

    // Takes a reference on the font.
    FontRenderModelImpl(TextQueue& queue, PixmapFont* font) : m_queue(queue), m_font(font) {}

    PixmapFont* GetFont() const { return m_font.Get(); }
    void Draw(float x, float y, float lineHeight, float scale, const Vec4& color, const char* text) override;

private:
    TextQueue& m_queue;
    RefCountPtr<PixmapFont> m_font;
    Array<GlyphQuad> m_glyphs{AllocKind::RenderObject}; // the layout of the latest draw, kept for its room
};

// The device's font builder: its render models draw through the device's text queue.
class FontBuilderImpl : public FontBuilder {
public:
    explicit FontBuilderImpl(TextQueue& queue) : m_queue(queue) {}

    // Null for a null font.
    FontRenderModel* CreateRenderModel(PixmapFont* font) override;

private:
    TextQueue& m_queue;
};

} // namespace vyk
