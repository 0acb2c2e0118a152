#pragma once

#include "game/hud/ModeHUDComponent.h"
#include "vykSys/math/Vec4.h"

// A bar of the HUD: its model's animation time is its fill, 0 to 1, as last set.
class HUDBar : public MalrekModeHUDComponent {
public:
    void SetAnimTime(float fraction);
    float Fill() const { return m_fill; }

private:
    float m_fill = 0.0f;
};

// A bar whose model also takes a tint, as last set; reset, the model shows its own colours.
class HUDTintedBar : public HUDBar {
public:
    void SetColor(const vyk::Vec4& rgba);
    void ResetColor();
    const vyk::Vec4& Colour() const { return m_colour; }

private:
    vyk::Vec4 m_colour{1.0f, 1.0f, 1.0f, 1.0f};
};
