#pragma once

#include "game/ui/component/ComponentFactories.h"

#include <span>

// The HUD's component classes under the names entity types give them, in the order the game registers
// them: "HUD", the two mode bases, "HilitComponent", the elements and "HUDWeaponSubIcon".
std::span<const ComponentFactory> HUDComponentFactories();
void RegisterHUDComponentFactories(vyk::BehaviorManager& behaviors);
