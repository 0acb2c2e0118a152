/*
 * Keeps a health vial in step with the player. Init builds the glass, the vial and the drip;
 * OnAttach hooks the bar to the game UI, whose player-state callbacks move the bar's single health
 * subscription through Listen. Update polls the current player's health for fill, size and shade,
 * while damage and drain arrive as events and only trigger the drip.
 */
#include "game/hud/HUDHealthBar.h"

#include "game/hud/HUDBloodDrip.h"
#include "game/hud/HUDLayout.h"
#include "game/player/state/MalrekState.h"
#include "game/ui/component/RigidModelComponent.h"
#include "vykScene/world/CellGroup.h"
#include "vykScene/world/CellManager.h"
#include "vykSys/math/Vec4.h"
#include "vykSys/memory/Allocator.h"
#include "vykSys/text/Symbol.h"

HUDHealthBar::HUDHealthBar() = default;

HUDHealthBar::~HUDHealthBar()
{
    Listen(nullptr);
    if (GameUI* ui = ::GetGameUI())
        ui->RemoveListener(this);
    if (m_drip)
        m_drip->Detach();
    m_drip.reset();
    if (m_vial)
        RemoveChild(m_vial.get());
    if (m_glass)
        RemoveChild(m_glass.get());
}

void HUDHealthBar::Init(const InitArgs& args)
{
    MalrekModeHUDComponent::Init(args);
    SetAnimTime(0.0f);
    ResetColor();
    vyk::RefCountPtr<vyk::CellGroup> group;
    if (vyk::CellManager* cells = vyk::CellManager::Instance())
        group = cells->GetCellGroup(vyk::Symbol::FromText(kHUDCellGroup));
    Assemble(group.Get());
}

void HUDHealthBar::Assemble(const vyk::CellGroup* group)
{
    m_glass.reset(MakeMarkerComponent(group, kGlassMarker));
    m_vial.reset(MakeMarkerComponent(group, kVialMarker));
    if (m_glass)
        AddChild(m_glass.get());
    if (m_vial)
        AddChild(m_vial.get());
    if (m_drip)
        m_drip->Detach();
    m_drip.reset(::new (vyk::AllocKind::Ui) HUDBloodDrip(group));
    if (m_vial)
        m_drip->AttachTo(m_vial.get());
}

void HUDHealthBar::OnAttach(UI* ui)
{
    // Left first, so that a repeated attach does not add the bar on top of an earlier entry.
    if (GameUI* current = ::GetGameUI())
        current->RemoveListener(this);
    if (auto* game = dynamic_cast<GameUI*>(ui)) {
        game->AddListener(this);
        // A player state that exists already is taken up here, without waiting for GotPlayerState.
        if (game->PlayerState())
            Listen(game->PlayerState()->GetHealth());
    }
    RefreshVisibility();
}

void HUDHealthBar::Update(float /*dt*/)
{
    const GameUI* ui = GetGameUI();
    const malrek::MalrekState* state = ui ? ui->PlayerState() : nullptr;
    const MalrekHealth* health = state ? state->GetHealth() : nullptr;
    if (!health)
        return;
    // With 30 shown of a shown maximum of 120 and a final maximum of 200, the fill is 0.25 and the
    // size 0.6; 0.25 is below kLowHealth, so the shade is 1.
    const BarLevel level = BarLevelOf(health->ShownHealth(), health->ShownMax(), health->GetFinalMaxHealth());
    SetAnimTime(level.fill);
    LayOutBar(*this, m_glass.get(), m_vial.get(), level.size);
    const float shade = level.fill < kLowHealth ? 1.0f : 0.5f;
    SetColor(vyk::Vec4{shade, shade, shade, 1.0f});
}

void HUDHealthBar::GotPlayerState(malrek::MalrekState* state)
{
    Listen(state ? state->GetHealth() : nullptr);
}

void HUDHealthBar::LostPlayerState(malrek::MalrekState* state)
{
    // Only the loss of the health now listened to ends the subscription: if another state's health
    // has already replaced it, that one stays.
    if (state && state->GetHealth() == m_listened)
        Listen(nullptr);
}

void HUDHealthBar::OnDamage(float /*amount*/)
{
    TriggerDrip();
}

void HUDHealthBar::OnDrain(float /*amount*/)
{
    TriggerDrip();
}

void HUDHealthBar::TriggerDrip()
{
    if (m_drip)
        m_drip->Trigger();
}

// The health's listener list takes a listener as often as it is added: the vial keeps to one entry.
void HUDHealthBar::Listen(MalrekHealth* health)
{
    if (health == m_listened)
        return;
    // The old health is left before the pointer is overwritten, since m_listened is the only
    // record of where the bar is entered.
    if (m_listened)
        m_listened->RemoveListener(this);
    m_listened = health;
    if (m_listened)
        m_listened->AddListener(this);
}
