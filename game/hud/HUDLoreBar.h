#pragma once

#include "game/hud/HUDBar.h"

// The lore bar: how far the player has filled the current lore level, standing taller as the level's
// capacity grows; the HUD's lore glass and lore bottom go with it.
class HUDLoreBar : public HUDBar {
public:
    // The base's Init, then an empty bar.
    void Init(const InitArgs& args) override;
    using MalrekModeHUDComponent::Init;
    // Fill and size from the player's shown lore; nothing without a player state.
    void Update(float dt) override;
    using MalrekModeHUDComponent::Update;
};

// The rage bar: the player's charge points, in the selected gift's colour for enough charge once they pay
// for it, else in its colour for too little.
class HUDRageBar : public HUDTintedBar {
public:
    // The base's Init, then an empty bar without a tint.
    void Init(const InitArgs& args) override;
    using MalrekModeHUDComponent::Init;
    // Fill and colour from the player's charge; nothing without a player state.
    void Update(float dt) override;
    using MalrekModeHUDComponent::Update;
};
