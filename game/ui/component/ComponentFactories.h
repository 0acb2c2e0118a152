#pragma once

#include "vykScene/message/CreatureMsgs.h"

#include <span>

namespace vyk {
class BehaviorManager;
}

// A component class made by the behaviour registry under the name that entity types give it.
struct ComponentFactory {
    const char* name;
    vyk::BehaviorCreator creator;
};

// Registers the components every UI uses: "AnimTimeSettable", "ColorSettable", "Component", "PauseFade"
// and "ScreenCut".
void RegisterCommonComponentFactories(vyk::BehaviorManager& behaviors);

// The front end's scene pieces, plain animated components under their scene names, in the order the game
// registers them: "MainMenuSky", "MainMenuReflectedSky", "MainMenuFire", "MainMenuWall",
// "AnimatedComponent".
std::span<const ComponentFactory> FrontEndSceneFactories();
