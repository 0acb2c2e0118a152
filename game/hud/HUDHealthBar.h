#pragma once

#include "game/hud/HUDBar.h"
#include "game/player/lore/MalrekHealth.h"

#include <memory>

namespace vyk {
class CellGroup;
}

class HUDBloodDrip;
class RigidModelComponent;

// The health vial: the player's shown health as the fill of a glass vial that grows taller with the
// maximum health, full-bright below 30 % health, and the blood drip that swells at its spout whenever the
// player is hurt or drained. Its glass and vial are the models of markers of the cell group "ui/hud". It
// listens to the player's health only while the game UI has a player state.
class HUDHealthBar : public HUDTintedBar, public GameUIListener, public MalrekHealthListener {
public:
    static constexpr const char* kGlassMarker = "ui_hud_health_glass";
    static constexpr const char* kVialMarker = "ui_hud_health_vial";
    // Below this fill the vial shows full-bright.
    static constexpr float kLowHealth = 0.3f;

    HUDHealthBar();
    // The drip leaves the vial before the drip, the vial and the glass go.
    ~HUDHealthBar() override;

    // The fill and colour reset, then the glass, the vial and the drip from the cell group "ui/hud".
    void Init(const InitArgs& args) override;
    using MalrekModeHUDComponent::Init;
    // The parts from the group's markers (each skipped when its marker is missing); Init's second half.
    void Assemble(const vyk::CellGroup* group);
    // Listens to the game UI it is attached to (only), then refreshes its visibility.
    void OnAttach(UI* ui) override;
    // Fill, size and colour from the player's shown health; nothing without a player state.
    void Update(float dt) override;
    using MalrekModeHUDComponent::Update;

    void GotPlayerState(malrek::MalrekState* state) override;
    void LostPlayerState(malrek::MalrekState* state) override;

    void OnLevelSet(int32_t /*level*/) override {}
    void OnLevelRestored(int32_t /*level*/) override {}
    void OnReset() override {}
    void OnDamage(float amount) override;
    void OnDrain(float amount) override;
    void OnHeal(float /*amount*/) override {}
    void OnLevelUp() override {}

    RigidModelComponent* Glass() const { return m_glass.get(); }
    RigidModelComponent* Vial() const { return m_vial.get(); }
    HUDBloodDrip* BloodDrip() const { return m_drip.get(); }
    // The health the vial listens to, or null.
    MalrekHealth* ListenedHealth() const { return m_listened; }

private:
    // The drip swells, or starts again.
    void TriggerDrip();
    void Listen(MalrekHealth* health);

    std::unique_ptr<RigidModelComponent> m_glass;
    std::unique_ptr<RigidModelComponent> m_vial;
    std::unique_ptr<HUDBloodDrip> m_drip;
    MalrekHealth* m_listened = nullptr;
};
