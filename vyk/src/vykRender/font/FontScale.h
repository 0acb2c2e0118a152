#pragma once

#include <cstdint>

namespace vyk {

class PixmapFont;
class RenderDevice;
class TextRenderer;

// Height 384 of the reference screen: text scaled by ScaleFontToScreen keeps the share of the screen
// height it has there.
constexpr float kFontReferenceHeight = 384.0f;

// What ScaleFontToScreen hands the text renderer's font setting: the size (the font's two height values
// summed, over the reference height) and the aspect (the display's width over its height, times 0.8).
// The renderer divides the size by the same sum, so its vertical scale becomes its reference value over
// 384 whatever the font.
struct FontScale {
    float size = 0.0f;
    float aspect = 0.0f;
};
FontScale ScaleFontToScreen(float fontHeightSum, int32_t displayWidth, int32_t displayHeight);

// Makes the font current on the device's text renderer at the scale of the device's display. Nothing
// without a font or a text renderer.
void ScaleFontToScreen(RenderDevice& device, PixmapFont* font);

// The current device's text renderer with the font made current at the display's scale; null without a
// device, a font or a text renderer.
TextRenderer* ScaledTextRenderer(PixmapFont* font);

} // namespace vyk
