#pragma once

#include "game/hud/ModeHUDComponent.h"
#include "game/ui/component/AnimTimeSettable.h"

#include <cstdint>

// The glow that shows how aware the creatures around are of the player.
class HUDAwarenessGlow : public MalrekModeHUDComponent {};

// The haze over the screen while the player charms a creature: its animation shows the charm's progress
// and its mode the charm's band. It follows no HUD mode.
class HUDCharmHaze : public AnimTimeSettable {
public:
    void SetMode(int32_t mode) { m_mode = mode; }
    int32_t Mode() const { return m_mode; }

private:
    int32_t m_mode = 0;
};

// The health of the enemy the player fights.
class HUDEnemyHealthBar : public EnemyModeHUDComponent {};

// The kind of the enemy the player fights.
class HUDEnemyIcon : public EnemyModeHUDComponent {};

// The hints shown to the player, one at a time.
class HUDHintPopup : public MalrekModeHUDComponent {};
