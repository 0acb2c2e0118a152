#pragma once

#include "game/player/behaviors/PlayerBehavior.h"
#include "vykScene/creature/WeakCreature.h"

#include <cstdint>

namespace malrek {

// Drawing the carried weapon: the weapon's draw sequence on the player, then its in-hand pose, and on to
// a pick-up or drop asked for, the ranged aim of a ranged weapon or the combat stance.
class CombatDrawWeaponBehavior final : public MalrekBehavior {
public:
    static constexpr const char* kDrawKey = "WEAPON_OUT::MALREK";
    static constexpr const char* kSilentDrawKey = "WEAPON_OUT_SILENT::MALREK";
    static constexpr const char* kInHandKey = "WEAPON_IN_HAND::MALREK";
    // The creature type of a ranged weapon, and the location of an announced blow none can block.
    static constexpr int32_t kRangedWeaponType = 9;
    static constexpr int32_t kNoBlockLocation = 7;

    // The in-hand pose played if it was not yet; the pick-up and drop requests cleared.
    ~CombatDrawWeaponBehavior() override;
    void Init(const void* initData) override;
    vyk::BehaviorCreator Kind() override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    void HandleEndOfTickProcess(vyk::EndOfTickProcessMsg& msg) override;

    // Plays the carried weapon's in-hand pose on its layer, once per behaviour.
    void SettleWeapon();

    uint8_t finished = 0;
};

// Putting the drawn weapon away.
class CombatAwayWeaponBehavior final : public MalrekBehavior {
public:
    static constexpr const char* kAwayKey = "WEAPON_AWAY::MALREK";
    static constexpr const char* kSilentAwayKey = "WEAPON_AWAY_SILENT::MALREK";

    void Init(const void* initData) override;
    vyk::BehaviorCreator Kind() override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    void HandleEndOfTickProcess(vyk::EndOfTickProcessMsg& msg) override;
};

// Taking the weapon lying in reach: the carried one is left where the new one lay, the new one flies to
// the player's hand bone while the player plays the weapon's take sequence; creatures hold their attacks
// meanwhile. The new weapon is held by handle: one deleted meanwhile is none.
class PickupWeaponBehavior final : public MalrekBehavior {
public:
    static constexpr int32_t kCarriedTimeClass = 2;
    static constexpr int32_t kHandBone = 201;
    // The bit of the animation step's result that says a clip of the playing sequence ended.
    static constexpr int32_t kClipEnded = 1;

    // The creatures' attacks allowed again and the action lock lifted.
    ~PickupWeaponBehavior() override;
    void Init(const void* initData) override;
    vyk::BehaviorCreator Kind() override;
    void HandleProcess(vyk::ProcessMsg& msg) override;

    WeakCreature newWeapon;
    uint8_t finished = 0;
};

// Dropping the weapon: a sheathed one is drawn first; the drawn one is let go when the animation says so,
// and is let go anyway when the drop is cut short.
class DropWeaponBehavior final : public MalrekBehavior {
public:
    static constexpr int32_t kDroppedTimeClass = 3;

    ~DropWeaponBehavior() override;
    void Init(const void* initData) override;
    vyk::BehaviorCreator Kind() override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    bool HandleWeaponLink(WeaponLinkMsg& msg) override;
};

vyk::Behavior* CreateCombatDrawWeaponBehavior();
vyk::Behavior* CreateCombatAwayWeaponBehavior();
vyk::Behavior* CreatePickupWeaponBehavior();
vyk::Behavior* CreateDropWeaponBehavior();

} // namespace malrek
