#pragma once

#include "game/hud/ModeHUDComponent.h"
#include "vykSys/math/Vec4.h"

// The lore bar: how far the player has filled the current lore level, standing taller as the level's
// capacity grows; the HUD's lore glass and lore bottom go with it.
class HUDLoreBar : public MalrekModeHUDComponent {
public:
    // The base's Init, then an empty bar.
    void Init(const InitArgs& args) override;
    using MalrekModeHUDComponent::Init;
    // Fill and size from the player's shown lore; nothing without a player state.
    void Update(float dt) override;
    using MalrekModeHUDComponent::Update;

    // The fill level, as last set.
    void SetAnimTime(float fraction);
    float Fill() const { return m_fill; }

private:
    float m_fill = 0.0f;
};

// The rage bar: the player's charge points, in the selected gift's colour for enough charge once they pay
// for it, else in its colour for too little.
class HUDRageBar : public MalrekModeHUDComponent {
public:
    // The base's Init, then an empty bar without a tint.
    void Init(const InitArgs& args) override;
    using MalrekModeHUDComponent::Init;
    // Fill and colour from the player's charge; nothing without a player state.
    void Update(float dt) override;
    using MalrekModeHUDComponent::Update;

    // The fill level and the tint, as last set.
    void SetAnimTime(float fraction);
    void SetColor(const vyk::Vec4& rgba);
    void ResetColor();
    float Fill() const { return m_fill; }
    const vyk::Vec4& Colour() const { return m_colour; }

private:
    float m_fill = 0.0f;
    vyk::Vec4 m_colour{1.0f, 1.0f, 1.0f, 1.0f};
};
