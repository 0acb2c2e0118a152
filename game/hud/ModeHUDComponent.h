#pragma once

#include "game/ui/GameUI.h"

class HUD;

// A HUD element that shows the player's state: visible exactly while its game UI has a player state and
// a HUD in mode 1 or 3 that is not paused. Every attach runs the rule again.
class MalrekModeHUDComponent : public GameUIAccessor {
public:
    void OnAttach(UI* ui) override;
    void RefreshVisibility();

    // The HUD of the component's game UI; null without one.
    HUD* GetHUD() const;
};

// A HUD element that shows the enemy: visible exactly while its game UI has a player state and a HUD in
// mode 3 that is not paused.
class EnemyModeHUDComponent : public GameUIAccessor {
public:
    void OnAttach(UI* ui) override;
    void RefreshVisibility();
};

// The HUD of the game UI; null without a game UI or without a HUD.
HUD* HUDOf(const GameUI* ui);
// Whether a mode element of that kind shows under the game UI as it is.
bool ShowsPlayerElements(const GameUI* ui);
bool ShowsEnemyElements(const GameUI* ui);
