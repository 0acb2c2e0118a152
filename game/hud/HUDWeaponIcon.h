#pragma once

#include "game/hud/HUD.h"
#include "game/hud/ModeHUDComponent.h"
#include "game/ui/component/UI.h"
#include "vykSys/math/Vec4.h"
#include "vykSys/text/String.h"

#include <cstdint>

// The weapon in the player's hand: one sub-icon per weapon class, of which exactly the held weapon's shows,
// at half brightness while the weapon is worn below 30 % of its condition. The HUD builds it from the raw
// components of its UI region.
class HUDWeaponIcon : public MalrekModeHUDComponent {
public:
    static constexpr int32_t kSubIconCount = 15;
    // Below this share of its maximum condition a weapon shows worn.
    static constexpr float kWornCondition = 0.3f;

    struct Row {
        const char* weaponName;
        const char* componentName;
    };
    // The sub-icons in order: the weapon's creature class and the sub-icon's component in "ui/hud".
    static const Row kRows[kSubIconCount];

    // One weapon class's icon.
    class SubIcon : public GameUIAccessor {
    public:
        struct InitArgs : Component::InitArgs {
            vyk::String weaponName;
        };

        // Untinted; keeps the name and reports a name that no entity template carries.
        void Init(const Component::InitArgs& args) override;
        using GameUIAccessor::Init;
        // Shown exactly while the player holds a weapon of the class; dimmed while it is worn.
        void Update(float dt) override;
        using GameUIAccessor::Update;

        // The tint, as last set.
        void SetColor(const vyk::Vec4& rgba);
        void ResetColor();
        const vyk::Vec4& Colour() const { return m_colour; }
        const vyk::String& WeaponName() const { return m_weaponName; }

    private:
        vyk::String m_weaponName;
        vyk::Vec4 m_colour{1.0f, 1.0f, 1.0f, 1.0f};
    };

    // Takes the rows' components out of the raw list and builds a sub-icon of each that is there.
    HUDWeaponIcon(RawComponentList& raws, Component* (*build)(Creature* entity, const Component::InitArgs* args));
    ~HUDWeaponIcon() override;
    HUDWeaponIcon(const HUDWeaponIcon&) = delete;
    HUDWeaponIcon& operator=(const HUDWeaponIcon&) = delete;

    // Null for a row whose component is missing or not a sub-icon.
    SubIcon* GetSubIcon(int32_t row) const;

private:
    SubIcon* m_subIcons[kSubIconCount] = {};
};

// The class name of the weapon in the player's hand; empty without one.
vyk::String HeldWeaponClass(const malrek::MalrekState& state);
