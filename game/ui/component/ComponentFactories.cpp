/*
 * Maps type names to functions that create UI components. The common table is handed straight to
 * the behaviour registry, while the front-end table is only returned, leaving registration to the
 * caller.
 */
#include "game/ui/component/ComponentFactories.h"

#include "game/ui/component/AnimTimeSettable.h"
#include "game/ui/component/AnimatedComponent.h"
#include "game/ui/component/ColorSettable.h"
#include "game/ui/component/PauseFade.h"
#include "game/ui/component/ScreenCut.h"
#include "vykScene/behavior/BehaviorManager.h"

namespace {

// Each instantiation is a plain function without arguments, so its address can sit in a constant
// table. The new object has had no Init call yet.
template <class T>
vyk::Behavior* CreateComponent()
{
    return new (vyk::AllocKind::Ui) T;
}

constexpr ComponentFactory kCommonFactories[] = {
    {"AnimTimeSettable", CreateComponent<AnimTimeSettable>},
    {"ColorSettable", CreateComponent<ColorSettable>},
    {"Component", CreateComponent<Component>},
    {"PauseFade", CreateComponent<PauseFade>},
    {"ScreenCut", CreateComponent<ScreenCut>},
};

// All of these names create the same class; the scene pieces differ by name only.
constexpr ComponentFactory kFrontEndSceneFactories[] = {
    {"MainMenuSky", CreateComponent<AnimatedComponent>},
    {"MainMenuReflectedSky", CreateComponent<AnimatedComponent>},
    {"MainMenuFire", CreateComponent<AnimatedComponent>},
    {"MainMenuWall", CreateComponent<AnimatedComponent>},
    {"AnimatedComponent", CreateComponent<AnimatedComponent>},
};

} // namespace

void RegisterCommonComponentFactories(vyk::BehaviorManager& behaviors)
{
    for (const ComponentFactory& factory : kCommonFactories)
        behaviors.Register(factory.name, factory.creator);
}

std::span<const ComponentFactory> FrontEndSceneFactories()
{
    // The span views a static table, so it stays valid after the call and the caller frees
    // nothing.
    return kFrontEndSceneFactories;
}
