#pragma once

#include "vykSys/containers/RefCount.h"

namespace vyk {

class PixmapFont;
struct Vec4;

// Draws text in one font. Made by the device's font builder with no holders; it holds a counted
// reference to its font.
class FontRenderModel : public TaggedRefCount<AllocKind::RenderObject> {
public:
    // The text from (x, y), the left end of its first line's lower edge in the 640 by 480 frame (y down):
    // lines lineHeight pixels apart, font units times scale across. The colour is red, green, blue,
    // alpha in 0 to 1; every byte of the text is a character, 0 to 255. A null text draws nothing.
    virtual void Draw(float x, float y, float lineHeight, float scale, const Vec4& color, const char* text) = 0;
};

// Makes the device's font render models.
class FontBuilder {
public:
    virtual ~FontBuilder() = default;
    // A render model of the font, holding a reference to it; null when none can be made.
    virtual FontRenderModel* CreateRenderModel(PixmapFont* font) = 0;
};

} // namespace vyk
