#pragma once

#include "vykRender/device/Sprite.h"
#include "vykRender/pc/TiledImage.h"
#include "vykRender/texture/Pixmap.h"
#include "vykSys/containers/RefCountPtr.h"

#include <cstdint>

namespace vyk {

class FrameBatcher;
class Matrix;

// Where the device's sprites go: the frame's vertex streams and its depth-sorted triangles.
class SpriteQueue {
public:
    virtual ~SpriteQueue() = default;
    // Nothing is drawn until the device has been initialised.
    virtual bool IsInitialised() const = 0;
    // World to view space.
    virtual const Matrix& ViewMatrix() const = 0;
    // Four vertices and six indices (relative to the first vertex) under the state key, sorted at depth.
    virtual void QueueQuad(uint32_t state, const TiledVertex vertices[4], const uint16_t indices[6],
                           float depth) = 0;
};

// A sprite queue over the frame batching. The view matrix and the initialised flag are the device's and
// must outlive the queue.
class BatcherSpriteQueue : public SpriteQueue {
public:
    BatcherSpriteQueue(FrameBatcher& batcher, const Matrix& view, const bool& initialised)
        : m_batcher(batcher), m_view(view), m_initialised(initialised)
    {
    }
    bool IsInitialised() const override { return m_initialised; }
    const Matrix& ViewMatrix() const override { return m_view; }
    // A quad the frame has no room for is dropped (the batching says so once a frame). A state with
    // kTwoLayer (a texture on the second stage) goes into the two-layer vertices, both layers with the
    // quad's coordinates.
    void QueueQuad(uint32_t state, const TiledVertex vertices[4], const uint16_t indices[6], float depth) override;

private:
    FrameBatcher& m_batcher;
    const Matrix& m_view;
    const bool& m_initialised;
};

// The state key of a blended quad drawn with the texture of the key. A second-bank key (the 4-bit
// images') cannot go in the first stage's slot bits: its 2048 would read as the blend bit and the rest as
// another texture's slot. It is drawn on the second stage instead, over an empty first stage.
uint32_t BlendedQuadState(uint32_t blendKey, int32_t textureKey);

// The device's sprite: one quad a draw, blended and without depth writes, sorted by depth.
class SpriteRenderModelImpl : public SpriteRenderModel {
public:
    static constexpr uint32_t kAdditiveKey = 0x11000; // additive blending, no depth writes
    static constexpr uint32_t kBlendedKey = 0x10800;  // alpha blending, no depth writes

    // Takes a reference on each pixmap given.
    SpriteRenderModelImpl(SpriteQueue& queue, Pixmap* pixmap, Pixmap* secondPixmap, int32_t blendMode);

    uint32_t BlendKey() const { return m_blendKey; }
    Pixmap* GetPixmap() const { return m_pixmap.Get(); }
    Pixmap* GetSecondPixmap() const { return m_secondPixmap.Get(); }

    void DrawOriented(const Vec3& centre, const Vec3& u, const Vec3& v, const Vec4& color, float halfU, float halfV,
                      float angle) override;
    void DrawBillboardNoAngle(const Vec3& centre, const Vec4& color, float halfWidth, float halfHeight, float angle,
                              float unused) override;
    void DrawBillboard(const Vec3& centre, const Vec4& color, float halfWidth, float halfHeight,
                       float angle) override;
    void DrawSquare(const Vec3& centre, const Vec4& color, float size) override;

    // The packed vertex colour (A << 24 | R << 16 | G << 8 | B) of an RGBA colour, each channel truncated from x * 255
    // and held to 0..255.
    static uint32_t PackColor(const Vec4& color);

private:
    uint32_t StateKey() const;

    SpriteQueue& m_queue;
    RefCountPtr<Pixmap> m_pixmap;
    RefCountPtr<Pixmap> m_secondPixmap; // kept with the sprite, not drawn
    uint32_t m_blendKey;
};

// The device's sprite builder: its sprites queue through the device's sprite queue.
class SpriteBuilderImpl : public SpriteBuilder {
public:
    explicit SpriteBuilderImpl(SpriteQueue& queue) : m_queue(queue) {}

    SpriteRenderModel* CreateSprite3(Pixmap* pixmap, Pixmap* secondPixmap, int32_t blendMode) override;
    SpriteRenderModel* CreateSprite2(Pixmap* pixmap, int32_t blendMode) override;

private:
    SpriteQueue& m_queue;
};

} // namespace vyk
