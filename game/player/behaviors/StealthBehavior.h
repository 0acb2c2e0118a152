#pragma once

#include "vykSys/math/Vec4.h"

namespace malrek {

// The player's stealth: the colour its creature, its weapon and its accessories fade to while the player is
// hidden. The colour is one fixed, dark and half-transparent tint.
class StealthBehavior {
public:
    static vyk::Vec4 StealthColour() { return {0.2f, 0.2f, 0.3f, 0.5f}; }
};

} // namespace malrek
