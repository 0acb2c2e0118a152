/*
 * Works out the size and aspect that fit a font to the display and hands them to the device's text
 * renderer. The arithmetic stands apart from the device, and the pointer-returning function adds
 * the lookup of the current device.
 */
#include "vykRender/font/FontScale.h"

#include "vykRender/device/RenderDevice.h"
#include "vykRender/device/TextRenderer.h"
#include "vykRender/font/PixmapFont.h"
#include "vykRender/texture/Pixmap.h"

namespace vyk {

FontScale ScaleFontToScreen(float fontHeightSum, int32_t displayWidth, int32_t displayHeight)
{
    FontScale scale;
    // Height values summing to 24 give 24 / 384 = 0.0625.
    scale.size = fontHeightSum / kFontReferenceHeight;
    // A 640 by 480 display gives 1.333 * 0.8, about 1.067. A height of zero or less would spoil
    // the division, so the ratio then counts as 1.
    scale.aspect = displayHeight > 0 ? static_cast<float>(displayWidth) / static_cast<float>(displayHeight) * 0.8f : 0.8f;
    return scale;
}

void ScaleFontToScreen(RenderDevice& device, PixmapFont* font)
{
    TextRenderer* text = device.GetTextRenderer();
    if (!font || !text)
        return;
    int32_t width = 0;
    int32_t height = 0;
    device.GetDisplaySize(&width, &height);
    const FontScale scale = ScaleFontToScreen(font->baseHeight + font->leading, width, height);
    text->SetFontHeight(font, scale.size, scale.aspect);
}

TextRenderer* ScaledTextRenderer(PixmapFont* font)
{
    RenderDevice* device = RenderDevice::Instance();
    TextRenderer* text = device ? device->GetTextRenderer() : nullptr;
    if (!font || !text)
        return nullptr;
    ScaleFontToScreen(*device, font);
    return text;
}

} // namespace vyk
