#pragma once

#include "vykRender/device/TextRenderer.h"
#include "vykRender/font/PixmapFont.h"
#include "vykRender/pc/FontBuilderImpl.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/Vec4.h"

#include <memory>

namespace vyk {

class RenderDevice;

// The device's text renderer: draws through a font render model of its current font, made by its own
// font builder, into the device's text queue. Made by the device, started with Init (before then, and
// after Shutdown, it has no font and draws nothing). The device and the queue must outlive it.
class TextRendererImpl : public TextRenderer {
public:
    static constexpr float kDebugFontHeight = 0.0375f;

    TextRendererImpl(RenderDevice& device, TextQueue& queue) : m_device(device), m_queue(queue) {}
    ~TextRendererImpl() override;

    void Init() override;
    void Shutdown() override;
    void SetFont(PixmapFont* font) override;
    void SetFontHeight(PixmapFont* font, float height, float aspect) override;
    PixmapFont* GetFont() const override { return m_font.Get(); }
    float GetLineHeight() const override;
    float GetScaleX() const override { return m_scaleX; }
    float GetSpaceWidth() const override;
    void SetPendingFont(PixmapFont* font, float height, float aspect) override;
    void ApplyPendingFont() override;
    void SetColour(const Vec4& colour) override { m_colour = colour; }
    void MeasureText(float* width, float* height, const char* text) const override;
    void DrawTextColoured(float x, float y, const Vec4& colour, const char* text) override;
    void DrawText(float x, float y, const char* text) override;
    void DrawPixmap(RefCountPtr<Pixmap> pixmap, float x, float y, float, float, float, const Vec4& colour) override;

    // Between Init and Shutdown.
    bool IsStarted() const { return m_fontBuilder != nullptr; }
    float GetScaleY() const { return m_scaleY; }
    const Vec4& GetColour() const { return m_colour; }

private:
    // The height of one line in font units.
    float FontLineUnits() const { return m_font->baseHeight + m_font->leading; }

    RenderDevice& m_device;
    TextQueue& m_queue;
    std::unique_ptr<FontBuilderImpl> m_fontBuilder;
    RefCountPtr<PixmapFont> m_font;
    RefCountPtr<PixmapFont> m_pendingFont;
    float m_scaleY = 1.0f;                   // pixels per font unit, down and across
    float m_scaleX = 1.0f;
    float m_pendingHeight = 0.0f;
    float m_pendingAspect = 1.0f;
    RefCountPtr<FontRenderModel> m_fontModel; // of m_font
    float m_halfWidth = 0.0f;                 // of the display, in pixels, and its centre
    float m_halfHeight = 0.0f;
    float m_centreX = 0.0f;
    float m_centreY = 0.0f;
    Vec4 m_colour{1.0f, 1.0f, 1.0f, 1.0f};
};

} // namespace vyk
