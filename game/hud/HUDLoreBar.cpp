/*
 * Turns the player's state into bar animation on each update, with the animation time serving as
 * the fill. Both bars reach the state through the game UI and keep their last look while there is
 * none; the lore bar also does so while the state has no lore.
 */
#include "game/hud/HUDLoreBar.h"

#include "game/hud/HUD.h"
#include "game/hud/HUDLayout.h"
#include "game/player/lore/MalrekLore.h"
#include "game/player/state/MalrekState.h"
#include "vykSys/math/Vec4.h"

namespace {

const malrek::MalrekState* PlayerStateOf(const GameUI* ui)
{
    return ui ? ui->PlayerState() : nullptr;
}

} // namespace

void HUDLoreBar::Init(const InitArgs& args)
{
    MalrekModeHUDComponent::Init(args);
    SetAnimTime(0.0f);
}

void HUDLoreBar::Update(float /*dt*/)
{
    const malrek::MalrekState* state = PlayerStateOf(GetGameUI());
    const MalrekLore* lore = state ? state->GetLore() : nullptr;
    if (!lore)
        return;
    const BarLevel level = BarLevelOf(lore->ShownLore(), lore->ShownThreshold(), lore->GetFinalThreshold());
    SetAnimTime(level.fill);
    const HUD* hud = GetHUD();
    LayOutBar(*this, hud ? hud->LoreGlass() : nullptr, hud ? hud->LoreBottom() : nullptr, level.size);
}


void HUDRageBar::Init(const InitArgs& args)
{
    MalrekModeHUDComponent::Init(args);
    SetAnimTime(0.0f);
    ResetColor();
}

void HUDRageBar::Update(float /*dt*/)
{
    const malrek::MalrekState* state = PlayerStateOf(GetGameUI());
    if (!state)
        return;
    const float max = state->GetMaxChargePoints();
    // A maximum of zero makes both shares 0, so nothing is divided by zero and the comparison
    // below picks the colour for enough.
    const float fill = max > 0.0f ? state->GetChargePoints() / max : 0.0f;
    const float threshold = max > 0.0f ? state->GetChargeThreshold() / max : 0.0f;
    float enough[4];
    float tooLittle[4];
    state->GetGiftColors(enough, tooLittle);
    // Reaching the threshold exactly is enough: 40 points of 100 against a threshold of 40 compare
    // 0.4 with 0.4.
    const float* colour = fill >= threshold ? enough : tooLittle;
    SetColor(vyk::Vec4{colour[0], colour[1], colour[2], colour[3]});
    SetAnimTime(fill);
}
