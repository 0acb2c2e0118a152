/*
 * Places text and pixmaps on the screen and measures text. Text positions and sizes are relative
 * to the display's centre and half size, and are turned into pixels with the values Init reads
 * from the device. A font becomes current through SetFont or SetFontHeight, which also fix the
 * scales that measuring and drawing share; a pending font only waits until ApplyPendingFont makes
 * it current.
 */
#include "vykRender/pc/TextRendererImpl.h"

#include "vykRender/device/RenderDevice.h"
#include "vykRender/font/PixmapFontManager.h"
#include "vykRender/pc/SpriteImpl.h"
#include "vykRender/texture/Pixmap.h"

#include <algorithm>

namespace vyk {

TextRendererImpl::~TextRendererImpl() = default;

void TextRendererImpl::Init()
{
    m_fontBuilder.reset(new (AllocKind::RenderObject) FontBuilderImpl(m_queue));
    m_fontModel = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    m_device.GetDisplaySize(&width, &height);
    m_halfWidth = m_centreX = float(width) / 2.0f;
    m_halfHeight = m_centreY = float(height) / 2.0f;
    m_colour = Vec4{1.0f, 1.0f, 1.0f, 1.0f};
    RefCountPtr<PixmapFont> debugFont;
    if (PixmapFontManager* fonts = PixmapFontManager::Instance())
        debugFont = fonts->GetFont(Symbol::FromText("debug"));
    // The height is a fraction of half the display: on a display 480 pixels high, 0.0375 * 240
    // gives a line of 9 pixels.
    SetPendingFont(debugFont.Get(), kDebugFontHeight, 1.0f);
    ApplyPendingFont();
}

void TextRendererImpl::Shutdown()
{
    m_font = nullptr;
    m_fontModel = nullptr;
    m_pendingFont = nullptr;
    m_fontBuilder.reset();
}

void TextRendererImpl::SetFont(PixmapFont* font)
{
    // The device applies the debug font again before every print: the font's render model is made once
    // for as long as the font stays.
    if (font != m_font.Get() || !m_fontModel) {
        m_font = font;
        m_fontModel = m_fontBuilder ? m_fontBuilder->CreateRenderModel(font) : nullptr;
    }
    // The scales go back to 1 even when the font is unchanged, so a height has to be set after
    // this call, as SetFontHeight does.
    m_scaleY = m_scaleX = 1.0f;
}

void TextRendererImpl::SetFontHeight(PixmapFont* font, float height, float aspect)
{
    SetFont(font);
    // A font made in code may have no line height to divide by: it stays at scale 1.
    if (!m_font || !(FontLineUnits() > 0.0f))
        return;
    // The scale is the wanted pixels over the font's units: height 0.0375 with a half height of
    // 240 and 20 units a line gives 9 / 20 = 0.45.
    m_scaleY = height * m_halfHeight / FontLineUnits();
    m_scaleX = m_scaleY * aspect;
}

float TextRendererImpl::GetLineHeight() const
{
    if (!m_font || m_halfHeight <= 0.0f)
        return 0.0f;
    // Undoes SetFontHeight's sum: 20 units * 0.45 / 240 is 0.0375 again.
    return FontLineUnits() * m_scaleY / m_halfHeight;
}

float TextRendererImpl::GetSpaceWidth() const
{
    if (!m_font || m_halfWidth <= 0.0f)
        return 0.0f;
    return m_font->spaceWidth * GetScaleX() / m_halfWidth;
}

void TextRendererImpl::SetPendingFont(PixmapFont* font, float height, float aspect)
{
    m_pendingFont = font;
    m_pendingHeight = height;
    m_pendingAspect = aspect;
}

void TextRendererImpl::ApplyPendingFont()
{
    // Height 0 with aspect 1 stands for the font's own size at scale 1; passed on to
    // SetFontHeight, the zero would become a scale of 0.
    if (m_pendingHeight == 0.0f && m_pendingAspect == 1.0f)
        SetFont(m_pendingFont.Get());
    else
        SetFontHeight(m_pendingFont.Get(), m_pendingHeight, m_pendingAspect);
}

void TextRendererImpl::MeasureText(float* width, float* height, const char* text) const
{
    *width = *height = 0.0f;
    if (!text || !m_font || m_halfWidth <= 0.0f || m_halfHeight <= 0.0f)
        return;
    // Widths and heights add up in pixels and are divided by the half sizes only at the end. The
    // variable above holds the heights of the lines already finished.
    float widest = 0.0f, lineWidth = 0.0f, lineHeight = 0.0f, above = 0.0f;
    for (const char* at = text; *at; ++at) {
        if (*at == '\n') {
            widest = std::max(widest, lineWidth);
            above += lineHeight;
            lineWidth = lineHeight = 0.0f;
            continue;
        }
        // Measured as a space when the font has no glyph, though drawing shows such a byte as '^'.
        const GlyphRect* glyph = *at == ' ' ? nullptr : m_font->GetGlyph(*at);
        if (!glyph) {
            lineWidth += m_font->spaceWidth * m_scaleX;
            // A space gives the line a height only if nothing has yet; glyphs raise it to the
            // tallest of them.
            if (lineHeight == 0.0f)
                lineHeight = FontLineUnits() * m_scaleY;
            continue;
        }
        lineWidth += (m_font->kerning + glyph->width) * m_scaleX;
        lineHeight = std::max(lineHeight, (m_font->leading + glyph->height) * m_scaleY);
    }
    // The last line has no newline to close it, so its width is compared here.
    widest = std::max(widest, lineWidth);
    *width = widest / m_halfWidth;
    *height = (lineHeight + above) / m_halfHeight;
}

void TextRendererImpl::DrawTextColoured(float x, float y, const Vec4& colour, const char* text)
{
    if (!m_font || !m_fontModel)
        return;
    // The position's y points up and the pixels' down: y = 1 lands on pixel row 0, y = 0 on the
    // centre.
    m_fontModel->Draw(x * m_halfWidth + m_centreX, m_centreY - y * m_halfHeight, FontLineUnits() * m_scaleY, m_scaleX,
                      colour, text);
}

void TextRendererImpl::DrawText(float x, float y, const char* text)
{
    DrawTextColoured(x, y, m_colour, text);
}

void TextRendererImpl::DrawPixmap(RefCountPtr<Pixmap> pixmap, float x, float y, float, float, float,
                                  const Vec4& colour)
{
    if (!pixmap)
        return;
    const float right = x + float(pixmap->GetWidth());
    // The frame's rows count down from its top; the position counts up from its bottom.
    const float bottom = float(RenderDevice::kLogicalHeight) - y;
    const float top = bottom - float(pixmap->GetHeight());
    const uint32_t packed = SpriteRenderModelImpl::PackColor(colour);
    int32_t first = 0;
    ProcessedVertex* quad = m_queue.BeginScreenVertices(4, &first);
    if (!quad)
        return;
    // The corners go round from bottom left by way of the top; v is 0 on the lower edge and 1 on
    // the upper.
    quad[0] = {x, bottom, 1.0f, 1.0f, packed, 0, 0.0f, 0.0f};
    quad[1] = {x, top, 1.0f, 1.0f, packed, 0, 0.0f, 1.0f};
    quad[2] = {right, top, 1.0f, 1.0f, packed, 0, 1.0f, 1.0f};
    quad[3] = {right, bottom, 1.0f, 1.0f, packed, 0, 1.0f, 0.0f};
    m_queue.EndScreenVertices(quad + 4);
    uint16_t* indices = m_queue.AllocScreenIndices(pixmap->TextureKey(), 6);
    if (!indices)
        return;
    for (int32_t k = 0; k < 6; ++k)
        indices[k] = uint16_t(first + TextQueue::kQuadIndices[k]);
    m_queue.EndScreenIndices(indices + 6);
}

} // namespace vyk
