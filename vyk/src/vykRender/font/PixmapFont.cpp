/*
 * Keeps a font's glyph table and turns text into textured quads, moving a pen position along each
 * line and adding to the caller's array without clearing it.
 */
#include "vykRender/font/PixmapFont.h"

#include "vykRender/font/PixmapFontManager.h"
#include "vykRender/texture/Pixmap.h"

namespace vyk {

void PixmapFont::Destroy()
{
    // The manager lists fonts without a reference, so the entry has to go before the memory does,
    // or a later lookup would find a deleted font.
    if (PixmapFontManager* manager = PixmapFontManager::Instance())
        manager->Remove(GetName(), this);
    delete this;
}

void PixmapFont::SetGlyph(char character, const GlyphRect& rect)
{
    const auto at = static_cast<unsigned char>(character);
    // Setting a character again replaces its rectangle and leaves the count alone.
    m_glyphCount += m_hasGlyph[at] ? 0 : 1;
    m_hasGlyph[at] = true;
    m_glyphs[at] = rect;
}

void PixmapFont::LayoutText(float x, float y, float lineHeight, float scale, const char* text,
                            Array<GlyphQuad>& out) const
{
    const float width = m_pixmap ? float(m_pixmap->GetWidth()) : 0.0f;
    const float height = m_pixmap ? float(m_pixmap->GetHeight()) : 0.0f;
    // A pixmap the device made without a texture has no size to divide by: its coordinates stay 0. The
    // sides are inverted once (exact for the power-of-two sides of textures).
    const bool sized = width > 0.0f && height > 0.0f;
    const float toU = sized ? 1.0f / width : 0.0f;
    const float toV = sized ? 1.0f / height : 0.0f;
    const GlyphRect* missing = GetGlyph('^');
    const float startX = x;
    for (const char* at = text; *at; ++at) {
        if (*at == '\n') {
            x = startX;
            y += lineHeight;
            continue;
        }
        const GlyphRect* glyph = *at == ' ' ? nullptr : GetGlyph(*at);
        // A space never takes the '^' glyph, and any glyph defined for the space itself is not
        // drawn.
        if (!glyph && *at != ' ')
            glyph = missing;
        if (!glyph) {
            x += spaceWidth * scale;
            continue;
        }
        GlyphQuad quad;
        quad.left = x;
        quad.right = x + glyph->width * scale;
        // The quad is as tall as the line, whatever the glyph's own height.
        quad.top = y - lineHeight;
        quad.bottom = y;
        if (sized) {
            quad.u0 = glyph->x * toU;
            quad.u1 = (glyph->x + glyph->width) * toU;
            quad.v0 = (glyph->y - glyph->height) * toV;
            quad.v1 = glyph->y * toV;
        }
        out.Add(quad);
        // With width 10, kerning 2 and scale 0.5 the quad is 5 wide and the pen moves 6. Spaces
        // add no kerning.
        x += (kerning + glyph->width) * scale;
    }
}

} // namespace vyk
