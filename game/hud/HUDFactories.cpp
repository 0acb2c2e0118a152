/*
 * Ties the HUD's component names to the functions that build them. One constant table pairs a name
 * with a creator; one accessor hands the table out as a view, the other walks it from top to
 * bottom and registers the pairs with a behavior manager, so both give the same names in the same
 * order.
 */
#include "game/hud/HUDFactories.h"

#include "game/hud/HilitComponent.h"
#include "game/hud/HUD.h"
#include "game/hud/HUDDarkGifts.h"
#include "game/hud/HUDElements.h"
#include "game/hud/HUDHealthBar.h"
#include "game/hud/HUDHintPopup.h"
#include "game/hud/HUDLoreBar.h"
#include "game/hud/HUDWeaponIcon.h"
#include "vykScene/behavior/BehaviorManager.h"

namespace {

// Instantiated once for each class in the table, which must be default-constructible and convert
// to vyk::Behavior. It only constructs the object and does not call Init.
template <class T>
vyk::Behavior* CreateComponent()
{
    return new (vyk::AllocKind::Ui) T;
}

constexpr ComponentFactory kHUDFactories[] = {
    {"HUD", CreateComponent<HUD>},
    {"MalrekModeHUDComponent", CreateComponent<MalrekModeHUDComponent>},
    {"EnemyModeHUDComponent", CreateComponent<EnemyModeHUDComponent>},
    {"HilitComponent", CreateComponent<HilitComponent>},
    {"HUDAwarenessGlow", CreateComponent<HUDAwarenessGlow>},
    {"HUDCharmHaze", CreateComponent<HUDCharmHaze>},
    {"HUDDarkGiftIcon", CreateComponent<HUDDarkGiftIcon>},
    {"HUDDarkGiftSelector", CreateComponent<HUDDarkGiftSelector>},
    {"HUDDarkGiftSelectorIcon", CreateComponent<HUDDarkGiftSelectorIcon>},
    {"HUDHealthBar", CreateComponent<HUDHealthBar>},
    {"HUDEnemyHealthBar", CreateComponent<HUDEnemyHealthBar>},
    {"HUDEnemyIcon", CreateComponent<HUDEnemyIcon>},
    {"HUDHintPopup", CreateComponent<HUDHintPopup>},
    {"HUDLoreBar", CreateComponent<HUDLoreBar>},
    {"HUDRageBar", CreateComponent<HUDRageBar>},
    {"HUDWeaponSubIcon", CreateComponent<HUDWeaponIcon::SubIcon>},
};

} // namespace

// The view points at the static table, so it owns nothing and stays valid while the program runs.
std::span<const ComponentFactory> HUDComponentFactories()
{
    return kHUDFactories;
}

void RegisterHUDComponentFactories(vyk::BehaviorManager& behaviors)
{
    for (const ComponentFactory& factory : kHUDFactories)
        behaviors.Register(factory.name, factory.creator);
}
