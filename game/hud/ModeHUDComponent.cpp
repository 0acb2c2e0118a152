/*
 * Derives an element's visibility from the game UI's player state and the HUD's mode and pause.
 * The result is handed to SetVisible and not watched, so after a change the element keeps its old
 * visibility until it is attached again or RefreshVisibility is called.
 */
#include "game/hud/ModeHUDComponent.h"

#include "game/hud/HUD.h"

namespace {

// The HUD of a game UI with a player state, when it is not paused; else null.
const HUD* ShowingHUD(const GameUI* ui)
{
    const HUD* hud = HUDOf(ui);
    // A HUD that is not null means ui is not null either, so ui needs no check of its own here.
    return hud && ui->PlayerState() && !hud->IsPaused() ? hud : nullptr;
}

} // namespace

HUD* HUDOf(const GameUI* ui)
{
    return ui ? dynamic_cast<HUD*>(ui->GetHUD()) : nullptr;
}

bool ShowsPlayerElements(const GameUI* ui)
{
    const HUD* hud = ShowingHUD(ui);
    return hud && (hud->Mode() == HUD::kModePlayer || hud->Mode() == HUD::kModePlayerAndEnemy);
}

bool ShowsEnemyElements(const GameUI* ui)
{
    const HUD* hud = ShowingHUD(ui);
    return hud && hud->Mode() == HUD::kModePlayerAndEnemy;
}

void MalrekModeHUDComponent::OnAttach(UI* /*ui*/)
{
    RefreshVisibility();
}

void MalrekModeHUDComponent::RefreshVisibility()
{
    SetVisible(ShowsPlayerElements(GetGameUI()));
}

HUD* MalrekModeHUDComponent::GetHUD() const
{
    return HUDOf(GetGameUI());
}

void EnemyModeHUDComponent::OnAttach(UI* /*ui*/)
{
    RefreshVisibility();
}

void EnemyModeHUDComponent::RefreshVisibility()
{
    SetVisible(ShowsEnemyElements(GetGameUI()));
}
