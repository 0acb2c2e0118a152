#include "vykRender/font/PixmapFont.h"

#include "vykRender/font/PixmapFontManager.h"
#include "vykRender/texture/Pixmap.h"

namespace vyk {

void PixmapFont::Destroy()
{
    if (PixmapFontManager* manager = PixmapFontManager::Instance())
        manager->Remove(GetName(), this);
    delete this;
}

const GlyphRect* PixmapFont::GetGlyph(char character) const
{
    auto found = m_glyphs.Find(int8_t(character));
    return found != m_glyphs.end() ? &found->second : nullptr;
}

void PixmapFont::LayoutText(float x, float y, float lineHeight, float scale, const char* text,
                            Array<GlyphQuad>& out) const
{
    const float width = m_pixmap ? float(m_pixmap->GetWidth()) : 0.0f;
    const float height = m_pixmap ? float(m_pixmap->GetHeight()) : 0.0f;
    const GlyphRect* missing = GetGlyph('^');
    const float startX = x;
    for (const char* at = text; *at; ++at) {
        if (*at == '\n') {
            x = startX;
            y += lineHeight;
            continue;
        }
        const GlyphRect* glyph = *at == ' ' ? nullptr : GetGlyph(*at);
        if (!glyph && *at != ' ')
            glyph = missing;
        if (!glyph) {
            x += spaceWidth * scale;
            continue;
        }
        GlyphQuad quad;
        quad.left = x;
        quad.right = x + glyph->width * scale;
        quad.top = y - lineHeight;
        quad.bottom = y;
        // A pixmap the device made without a texture has no size to divide by.
        if (width > 0.0f && height > 0.0f) {
            quad.u0 = glyph->x / width;
            quad.u1 = (glyph->x + glyph->width) / width;
            quad.v0 = (glyph->y - glyph->height) / height;
            quad.v1 = glyph->y / height;
        }
        out.Add(quad);
        x += (kerning + glyph->width) * scale;
    }
}

} // namespace vyk
