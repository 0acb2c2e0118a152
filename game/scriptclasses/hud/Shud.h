#pragma once

#include "game/scriptclasses/hud/_Shud.h"

#include <cstdint>

class Creature;
class HUD;
class Shudhintpopup;

// The engine side of "hud", the script of the HUD's own creature: the mode and the hint popup of that
// HUD, and the enemy and the highlights of the game UI's HUD.
class Shud : public _Shud {
public:
    explicit Shud(vyk::ScriptType* type) : _Shud(type) {}

    // The HUD that is this script's creature's top behaviour; null when it is none.
    HUD* GetHUD() const;
    // The script of that HUD's hint popup creature; null without one.
    Shudhintpopup* GetHintPopupScript() const;

    // The natives of "hud".
    Shudhintpopup* GetHintPopup() { return GetHintPopupScript(); }
    int32_t GetMode();
    void SetMode(int32_t mode);
    // A monster's or a boss's combat record becomes the game UI's enemy; any other creature clears it
    // with a message, no creature silently. The icon is set all the same.
    void SetEnemy(scriptwords::NativeSlot<Creature> enemy, int32_t icon);
    void Hilite(int32_t which, bool on);
};
