#include "game/core/GameHUD.h"

#include "game/hud/HUD.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/WeakCreature.h"
#include "vykSys/log/DebugLog.h"

namespace {

constexpr const char* kHUDType = "ui/HUD";

// The HUD's entity, which the world may end before the game does.
WeakCreature s_hudEntity;

} // namespace

HUD* CreateGameHUD(GameUI* ui)
{
    DestroyGameHUD();
    if (!ui) {
        DebugPrint("cannot create the HUD without a game UI\n");
        return nullptr;
    }
    Creature* entity = UI::CreateEntity(kHUDType);
    if (!entity)
        return nullptr;
    HUD::InitArgs args;
    args.ui = ui;
    HUD* hud = dynamic_cast<HUD*>(UI::BuildComponent(entity, &args));
    if (!hud) {
        delete entity;
        return nullptr;
    }
    s_hudEntity.Set(entity);
    // A game UI already in its HUD mode told no HUD of it.
    if (ui->Mode() == GameUI::kModeHUD)
        hud->SetActive(HUD::kModePlayer);
    return hud;
}

void DestroyGameHUD()
{
    Creature* entity = s_hudEntity.Get();
    s_hudEntity.Set(nullptr);
    delete entity;
}
