#pragma once

#include "vykSys/containers/RefCount.h"

#include <cstdint>

namespace vyk {

class Pixmap;
struct Vec3;
struct Vec4;

// A textured quad that visual effects draw, camera-facing or spanned by two axes. Made by the device's
// sprite builder with no holders; it holds counted references to its pixmaps. Colours are RGBA floats.
class SpriteRenderModel : public TaggedRefCount<AllocKind::Sprite> {
public:
    // A quad spanned by the world axes u and v, halfU and halfV along them, turned by angle (radians).
    virtual void DrawOriented(const Vec3& centre, const Vec3& u, const Vec3& v, const Vec4& color, float halfU,
                              float halfV, float angle) = 0;
    // DrawBillboard; the last value is not used.
    virtual void DrawBillboardNoAngle(const Vec3& centre, const Vec4& color, float halfWidth, float halfHeight,
                                      float angle, float unused) = 0;
    // A camera-facing quad turned by angle (radians) in the view plane.
    virtual void DrawBillboard(const Vec3& centre, const Vec4& color, float halfWidth, float halfHeight,
                               float angle) = 0;
    // A camera-facing square of the given side.
    virtual void DrawSquare(const Vec3& centre, const Vec4& color, float size) = 0;
};

// Makes the device's sprites. Blend mode 1 selects additive blending, any other mode alpha blending.
class SpriteBuilder {
public:
    // A sprite of a pixmap and a second pixmap (or null, kept but not drawn); null when none could be made.
    virtual SpriteRenderModel* CreateSprite3(Pixmap* pixmap, Pixmap* secondPixmap, int32_t blendMode) = 0;
    virtual SpriteRenderModel* CreateSprite2(Pixmap* pixmap, int32_t blendMode) = 0;
    virtual ~SpriteBuilder() = default;
};

// The sprite trail of the particle being drawn: its trail step, followed by the copy count, the scale
// factor and the four colour factors. Particles with a trail set it before drawing their sprite; the
// device draws no trail copies from it.
inline const Vec3* currentSpriteTrail = nullptr;

} // namespace vyk
