#pragma once

#include "vykSys/containers/RefCountPtr.h"

namespace vyk {

class Pixmap;
class PixmapFont;
struct Vec4;

// The render device's text output (its debug text, and the text of menus, captions and the HUD): a
// current font with its scale, a default colour, measuring and drawing. Positions are normalised: x and
// y in units of half the width and height of the device's 640 by 480 frame, from its centre, y upward.
class TextRenderer {
public:
    virtual ~TextRenderer() = default;

    // Takes the display size and the font "debug" at height 0.0375; Shutdown lets go of every font.
    virtual void Init() = 0;
    virtual void Shutdown() = 0;
    // Makes the font current at scale 1 (one font unit a pixel).
    virtual void SetFont(PixmapFont* font) = 0;
    // Makes the font current so that one line (base height and leading) is height times half the display
    // height, and a font unit across aspect times as wide as it is high.
    virtual void SetFontHeight(PixmapFont* font, float height, float aspect) = 0;
    virtual PixmapFont* GetFont() const = 0;
    // Normalised, in units of half the display height and width; 0 without a font.
    virtual float GetLineHeight() const = 0;
    // Pixels per font unit across.
    virtual float GetScaleX() const = 0;
    virtual float GetSpaceWidth() const = 0;
    // A font and height chosen now and made current by ApplyPendingFont (height 0 and aspect 1: at scale 1).
    virtual void SetPendingFont(PixmapFont* font, float height, float aspect) = 0;
    virtual void ApplyPendingFont() = 0;
    virtual void SetColour(const Vec4& colour) = 0;
    // The normalised width of the widest line and the height of all lines; 0 and 0 for a null text or
    // without a font.
    virtual void MeasureText(float* width, float* height, const char* text) const = 0;
    // The first line's lower edge starts at (x, y); nothing without a font.
    virtual void DrawTextColoured(float x, float y, const Vec4& colour, const char* text) = 0;
    virtual void DrawText(float x, float y, const char* text) = 0;
    // The pixmap at its size in pixels, its lower-left corner at (x, y) of the 640 by 480 frame measured
    // from the bottom left; the three values after the position are not used. The reference handed in is
    // released.
    virtual void DrawPixmap(RefCountPtr<Pixmap> pixmap, float x, float y, float, float, float, const Vec4& colour) = 0;
};

} // namespace vyk
