#pragma once

#include "vykRender/font/FontDescription.h"
#include "vykRender/texture/Pixmap.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCount.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/text/Symbol.h"

#include <cstdint>

namespace vyk {

// One character of laid-out text: the screen rectangle (640 by 480 pixels, y down) and the texture
// coordinates of its glyph.
struct GlyphQuad {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    float u0 = 0.0f;
    float v0 = 0.0f;
    float u1 = 0.0f;
    float v1 = 0.0f;
};

// A bitmap font: the pixmap that holds its glyphs, its spacing, and each character's glyph rectangle in
// pixels of the pixmap with y measured from the pixmap's bottom. The font holds its pixmap; the font
// manager lists the font by name without a reference, and the release of its last reference takes it
// out of that list.
class PixmapFont : public TaggedRefCount<AllocKind::VykRender> {
public:
    explicit PixmapFont(Pixmap* pixmap) : m_pixmap(pixmap) {}

    // Leaves the font manager's map (when its entry is this font), then deletes the font.
    void Destroy() override;

    const Symbol& GetName() const { return m_name; }
    void SetName(const Symbol& name) { m_name = name; }
    Pixmap* GetPixmap() const { return m_pixmap.Get(); }
    // The glyph of the character, or null when the font has none.
    const GlyphRect* GetGlyph(char character) const
    {
        const auto at = static_cast<unsigned char>(character);
        return m_hasGlyph[at] ? &m_glyphs[at] : nullptr;
    }
    void SetGlyph(char character, const GlyphRect& rect);
    int32_t GlyphCount() const { return m_glyphCount; }

    // Lays the text out from (x, y), the bottom left of its first line: a line feed starts a new line
    // lineHeight further down, a space advances by the space width, any other byte draws its glyph (or
    // the glyph of '^' when it has none; with neither it advances like a space) and advances by the
    // glyph's width and the kerning. Sizes are in pixels of the pixmap times scale.
    void LayoutText(float x, float y, float lineHeight, float scale, const char* text, Array<GlyphQuad>& out) const;

    float baseHeight = 0.0f;
    float spaceWidth = 0.0f;
    float kerning = 0.0f;
    float leading = 0.0f;

private:
    Symbol m_name;
    RefCountPtr<Pixmap> m_pixmap;
    // The glyphs by the character's byte: text is laid out a character at a time, every frame.
    GlyphRect m_glyphs[256];
    bool m_hasGlyph[256] = {};
    int32_t m_glyphCount = 0;
};

} // namespace vyk
