/*
 * Shows which weapon the player holds by letting each sub-icon decide for itself. The constructor
 * pairs table rows with raw components and hands each weapon name over through the init arguments;
 * every update then compares that name with the class name of the held weapon. The sub-icons share
 * nothing but the player state, so a weapon whose class is not in the table leaves them all
 * hidden.
 */
#include "game/hud/HUDWeaponIcon.h"

#include "game/messages/WeaponCondition.h"
#include "game/player/state/MalrekState.h"
#include "game/ui/component/ColorSettable.h"
#include "vykFile/resource/EtpFileNames.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/math/Vec4.h"

// A row's position is also its index in m_subIcons and for GetSubIcon, so reordering the rows
// changes what callers get. The two names can differ in spelling, as handax and
// ui_hud_weapon_handaxe do, so one cannot be built from the other.
const HUDWeaponIcon::Row HUDWeaponIcon::kRows[kSubIconCount] = {
    {"dagger", "ui_hud_weapon_dagger"},   {"dagger2", "ui_hud_weapon_dagger2"},
    {"handax", "ui_hud_weapon_handaxe"},  {"handax2", "ui_hud_weapon_handaxe2"},
    {"hax", "ui_hud_weapon_hax"},         {"hsword", "ui_hud_weapon_hsword"},
    {"l_club", "ui_hud_weapon_l_club"},   {"lsword", "ui_hud_weapon_lsword"},
    {"lsword2", "ui_hud_weapon_lsword2"}, {"lsword3", "ui_hud_weapon_lsword3"},
    {"lsword4", "ui_hud_weapon_lsword4"}, {"mace", "ui_hud_weapon_mace"},
    {"scepter", "ui_hud_weapon_scepter"}, {"polearm", "ui_hud_weapon_polearm"},
    {"duskwarden", "ui_hud_weapon_duskwarden"},
};

namespace {

Creature* HeldWeapon(const malrek::MalrekState& state)
{
    // The flag decides first: a weapon reference still set while the flag is clear counts as an
    // empty hand.
    return (state.flags & malrek::MalrekState::WeaponHeld) ? state.weapon.Get() : nullptr;
}

} // namespace

vyk::String HeldWeaponClass(const malrek::MalrekState& state)
{
    const Creature* weapon = HeldWeapon(state);
    const CreatureFactory* factory = weapon ? weapon->GetClass() : nullptr;
    return factory ? factory->GetClassName() : vyk::String();
}

void HUDWeaponIcon::SubIcon::Init(const Component::InitArgs& args)
{
    GameUIAccessor::Init(args);
    ResetColor();
    if (const auto* own = dynamic_cast<const InitArgs*>(&args))
        m_weaponName = own->weaponName;
    // An unknown name is only logged; the sub-icon keeps it and goes on.
    if (vyk::EtpFileNames::Lookup(m_weaponName).IsEmpty())
        DebugPrint("HUDWeaponIcon: cannot find the '%s' weapon factory\n", m_weaponName.CText());
}

void HUDWeaponIcon::SubIcon::Update(float /*dt*/)
{
    const GameUI* ui = GetGameUI();
    const malrek::MalrekState* state = ui ? ui->PlayerState() : nullptr;
    if (!state)
        return;
    // An empty hand gives an empty class name, which a sub-icon without a name would match; the
    // first test keeps that one hidden.
    const bool shown = !m_weaponName.IsEmpty() && HeldWeaponClass(*state) == m_weaponName;
    SetVisible(shown);
    if (!shown)
        return;
    Creature* weapon = HeldWeapon(*state);
    const auto* condition = dynamic_cast<const WeaponCondition*>(weapon ? weapon->TopBehavior() : nullptr);
    // As a share, so that a weapon at exactly the limit is not counted worn by a rounded product.
    const bool worn = condition && condition->MaxCondition() > 0.0f &&
                      condition->Condition() / condition->MaxCondition() < kWornCondition;
    // A condition of 30 out of 100 is exactly the limit and stays at full brightness, while 29 out
    // of 100 halves red, green and blue. Alpha stays 1, and a weapon without a WeaponCondition
    // counts as unworn.
    const float shade = worn ? 0.5f : 1.0f;
    SetColor(vyk::Vec4{shade, shade, shade, 1.0f});
}

void HUDWeaponIcon::SubIcon::SetColor(const vyk::Vec4& rgba)
{
    m_colour = rgba;
    SetEntityColor(Entity(), rgba);
}

void HUDWeaponIcon::SubIcon::ResetColor()
{
    m_colour = vyk::Vec4{1.0f, 1.0f, 1.0f, 1.0f};
    ResetEntityColor(Entity());
}

HUDWeaponIcon::HUDWeaponIcon(RawComponentList& raws,
                             Component* (*build)(Creature* entity, const Component::InitArgs* args))
{
    for (int32_t row = 0; row < kSubIconCount; ++row) {
        SubIcon::InitArgs args;
        args.weaponName = vyk::String::FromText(kRows[row].weaponName);
        Creature* raw = FetchRawComponent(raws, kRows[row].componentName);
        Component* built = raw ? build(raw, &args) : nullptr;
        // Skipping leaves this row's slot null, so the later rows keep their index.
        if (!built)
            continue;
        auto* icon = dynamic_cast<SubIcon*>(built);
        MakeComponent("HUDWeaponIcon::SubIcon", raw, icon);
        m_subIcons[row] = icon;
        if (icon)
            AddChild(icon);
    }
}

HUDWeaponIcon::~HUDWeaponIcon() = default;

HUDWeaponIcon::SubIcon* HUDWeaponIcon::GetSubIcon(int32_t row) const
{
    return row >= 0 && row < kSubIconCount ? m_subIcons[row] : nullptr;
}
