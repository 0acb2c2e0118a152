#pragma once

#include "vykRender/device/TextRenderer.h"
#include "vykRender/texture/Pixmap.h"
#include "vykSys/math/Vec4.h"

#include <cstring>
#include <string>
#include <vector>

// A text renderer without a font whose every character is kCharWidth wide and every line kLineHeight
// high; it keeps what it was asked to draw, with the colour of a coloured row (zero for the others).
class FixedWidthTextRenderer : public vyk::TextRenderer {
public:
    static constexpr float kCharWidth = 0.02f;
    static constexpr float kLineHeight = 0.1f;

    struct DrawnRow {
        float x;
        float y;
        std::string text;
        vyk::Vec4 colour{};
    };

    void Init() override {}
    void Shutdown() override {}
    void SetFont(vyk::PixmapFont*) override {}
    void SetFontHeight(vyk::PixmapFont*, float, float) override {}
    vyk::PixmapFont* GetFont() const override { return nullptr; }
    float GetLineHeight() const override { return kLineHeight; }
    float GetScaleX() const override { return 1.0f; }
    float GetSpaceWidth() const override { return kCharWidth; }
    void SetPendingFont(vyk::PixmapFont*, float, float) override {}
    void ApplyPendingFont() override {}
    void SetColour(const vyk::Vec4&) override {}
    // One line: the characters' width and one line height.
    void MeasureText(float* width, float* height, const char* text) const override
    {
        *width = text ? kCharWidth * float(std::strlen(text)) : 0.0f;
        *height = text ? kLineHeight : 0.0f;
    }
    void DrawTextColoured(float x, float y, const vyk::Vec4& colour, const char* text) override
    {
        drawn.push_back({x, y, text ? text : "", colour});
    }
    void DrawText(float x, float y, const char* text) override { drawn.push_back({x, y, text ? text : ""}); }
    void DrawPixmap(vyk::RefCountPtr<vyk::Pixmap>, float, float, float, float, float, const vyk::Vec4&) override {}

    std::vector<DrawnRow> drawn;
};
