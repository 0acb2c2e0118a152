/*
 * Registers the HUD's component factories with a fresh behavior manager and checks, name by name,
 * that each entity type string is tied to its C++ class.
 */
#include "game/hud/HilitComponent.h"
#include "game/hud/HUD.h"
#include "game/hud/HUDDarkGifts.h"
#include "game/hud/HUDElements.h"
#include "game/hud/HUDFactories.h"
#include "game/hud/HUDHealthBar.h"
#include "game/hud/HUDLoreBar.h"
#include "game/hud/HUDWeaponIcon.h"
#include "tests/support/BehaviorFactories.h"
#include "vykScene/behavior/BehaviorManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

TEST(HUDFactoriesTest, EntityTypesNameEveryHudClass)
{
    // The manager is local to the test and starts without the HUD's factories, so the registration
    // has to come before the first lookup.
    vyk::BehaviorManager behaviors;
    RegisterHUDComponentFactories(behaviors);
    EXPECT_TRUE(MakesBehavior<HUD>(behaviors, "HUD"));
    EXPECT_TRUE(MakesBehavior<MalrekModeHUDComponent>(behaviors, "MalrekModeHUDComponent"));
    EXPECT_TRUE(MakesBehavior<EnemyModeHUDComponent>(behaviors, "EnemyModeHUDComponent"));
    EXPECT_TRUE(MakesBehavior<HilitComponent>(behaviors, "HilitComponent"));
    EXPECT_TRUE(MakesBehavior<HUDAwarenessGlow>(behaviors, "HUDAwarenessGlow"));
    EXPECT_TRUE(MakesBehavior<HUDCharmHaze>(behaviors, "HUDCharmHaze"));
    EXPECT_TRUE(MakesBehavior<HUDDarkGiftIcon>(behaviors, "HUDDarkGiftIcon"));
    EXPECT_TRUE(MakesBehavior<HUDDarkGiftSelector>(behaviors, "HUDDarkGiftSelector"));
    EXPECT_TRUE(MakesBehavior<HUDDarkGiftSelectorIcon>(behaviors, "HUDDarkGiftSelectorIcon"));
    EXPECT_TRUE(MakesBehavior<HUDHealthBar>(behaviors, "HUDHealthBar"));
    EXPECT_TRUE(MakesBehavior<HUDEnemyHealthBar>(behaviors, "HUDEnemyHealthBar"));
    EXPECT_TRUE(MakesBehavior<HUDEnemyIcon>(behaviors, "HUDEnemyIcon"));
    EXPECT_TRUE(MakesBehavior<HUDHintPopup>(behaviors, "HUDHintPopup"));
    EXPECT_TRUE(MakesBehavior<HUDLoreBar>(behaviors, "HUDLoreBar"));
    EXPECT_TRUE(MakesBehavior<HUDRageBar>(behaviors, "HUDRageBar"));
    // The one entry whose string differs from its class: the sub-icon is nested in HUDWeaponIcon,
    // but its type name is flat.
    EXPECT_TRUE(MakesBehavior<HUDWeaponIcon::SubIcon>(behaviors, "HUDWeaponSubIcon"));
    // Sixteen matches the sixteen names checked above, so a factory added to the table fails here
    // until this count is raised; give it its own name check too.
    EXPECT_EQ(HUDComponentFactories().size(), 16u);
}

} // namespace
