#pragma once

// What the font and text tests share: a tiny font built in code (three glyphs and '^' on a 64 by 64
// pixmap) and the device projection's way from a glyph vertex back to a pixel of the 640 by 480 frame.

#include "tests/support/FakePixmap.h"
#include "vykRender/font/PixmapFont.h"
#include "vykRender/pc/TiledImage.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/Matrix.h"

#include <cstdint>

namespace texttest {

// A pixmap of a size with a texture key, and nothing in it.
class SizedPixmap : public vyktest::FakePixmap {
public:
    SizedPixmap(int32_t width, int32_t height, int32_t key) : FakePixmap(width, height, key, true) {}
};

inline constexpr int32_t kFontKey = 5;
inline constexpr char kSpecial = char(200); // a special glyph code, above the signed byte range
// Glyph rectangles in pixels of the pixmap, y from its bottom: texture rows y - height to y.
inline constexpr vyk::GlyphRect kGlyphA{0, 64, 6, 8};
inline constexpr vyk::GlyphRect kGlyphB{8, 64, 4, 8};
inline constexpr vyk::GlyphRect kGlyphSpecial{16, 40, 5, 6};
inline constexpr vyk::GlyphRect kGlyphCaret{24, 64, 3, 4};

// Base height 8, leading 2, kerning 1, space width 4: 'A', 'B', the special glyph and, unless left out,
// '^'.
inline vyk::RefCountPtr<vyk::PixmapFont> TinyFont(bool withCaret = true)
{
    vyk::RefCountPtr<vyk::PixmapFont> font = new vyk::PixmapFont(new SizedPixmap(64, 64, kFontKey));
    font->baseHeight = 8.0f;
    font->leading = 2.0f;
    font->kerning = 1.0f;
    font->spaceWidth = 4.0f;
    font->SetGlyph('A', kGlyphA);
    font->SetGlyph('B', kGlyphB);
    font->SetGlyph(kSpecial, kGlyphSpecial);
    if (withCaret)
        font->SetGlyph('^', kGlyphCaret);
    return font;
}

// The projection the device starts with (a 60 degree view of aspect 4:3).
inline vyk::Matrix StartProjection()
{
    vyk::Matrix projection;
    projection.SetPerspective(1.0472f, 1.333333f, 4.0f, 4000.0f);
    return projection;
}

struct FramePixel {
    float x, y;
};

// Where a view-space vertex lands on the 640 by 480 frame (y down) through a projection of the scales.
inline FramePixel ProjectToFrame(const vyk::TiledVertex& v, float scaleX, float scaleY)
{
    return {320.0f + 320.0f * v.x * scaleX / v.z, 240.0f - 240.0f * v.y * scaleY / v.z};
}

} // namespace texttest
