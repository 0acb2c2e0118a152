/*
 * Answers the HUD script's natives along two separate routes. The mode and the hint popup come
 * from the HUD that is the top behaviour of the script's own creature, looked up afresh at each
 * call, while the enemy, its icon and the highlights go to the HUD of the game UI. Where a link on
 * either route is missing, a call does nothing or returns null or zero.
 */
#include "game/scriptclasses/hud/Shud.h"

#include "game/ai/toplevel/TopLevelAIBehavior.h"
#include "game/ai/toplevel/TopLevelBossBehavior.h"
#include "game/hud/HUD.h"
#include "game/hud/HUDElements.h"
#include "game/hud/HUDHintPopup.h"
#include "game/scriptclasses/hud/Shudhintpopup.h"
#include "game/ui/GameUI.h"
#include "vykScene/behavior/Behavior.h"
#include "vykScene/creature/Creature.h"
#include "vykSys/log/DebugLog.h"

namespace {

// The creators of the top behaviours whose creatures the HUD shows as enemies: the monsters' and the
// bosses' top levels.
const vyk::BehaviorCreator kEnemyTopLevels[] = {
    vyk::CreateBehaviorOf<TopLevelAIBehavior>,
    vyk::CreateBehaviorOf<TopLevelBossBehavior>,
};

// The combat record of an enemy's top behaviour; null for a creature that is not an enemy.
const EnemyHealthRecord* EnemyRecordOf(Creature& enemy)
{
    vyk::Behavior* top = enemy.TopBehavior();
    if (!top)
        return nullptr;
    // The kind must equal one of the two listed creators before the cast is tried, so another
    // behaviour derived from TopLevelBaseBehavior still gives null.
    for (vyk::BehaviorCreator creator : kEnemyTopLevels)
        if (top->Kind() == creator)
            if (auto* topLevel = dynamic_cast<TopLevelBaseBehavior*>(top))
                return static_cast<const EnemyHealthRecord*>(topLevel->GetCombatStateData());
    return nullptr;
}

} // namespace

HUD* Shud::GetHUD() const
{
    Creature* creature = GetCreatureOf();
    return creature ? dynamic_cast<HUD*>(creature->TopBehavior()) : nullptr;
}

Shudhintpopup* Shud::GetHintPopupScript() const
{
    const HUD* hud = GetHUD();
    const HUDHintPopup* popup = hud ? hud->HintPopup() : nullptr;
    Creature* entity = popup ? popup->Entity() : nullptr;
    return entity ? dynamic_cast<Shudhintpopup*>(entity->Script()) : nullptr;
}

int32_t Shud::GetMode()
{
    const HUD* hud = GetHUD();
    // Zero is also the answer without a HUD, so it does not prove that a HUD is in mode 0.
    return hud ? hud->Mode() : 0;
}

void Shud::SetMode(int32_t mode)
{
    if (HUD* hud = GetHUD())
        hud->SetActive(mode);
}

void Shud::SetEnemy(scriptwords::NativeSlot<Creature> enemy, int32_t icon)
{
    const EnemyHealthRecord* record = nullptr;
    if (Creature* creature = enemy.Value()) {
        record = EnemyRecordOf(*creature);
        if (!record)
            DebugPrint("HUD::SetEnemy: '%s' is not a valid enemy.  It must be a monster or a boss.\n",
                       creature->Name().CText());
    }
    GameUI* ui = GetGameUI();
    if (!ui)
        return;
    // A null record is passed on as well, for an empty slot or a refused creature, so that the
    // enemy set before is cleared.
    ui->SetEnemy(record);
    if (const HUD* hud = HUDOf(ui))
        if (HUDEnemyIcon* iconComponent = hud->EnemyIcon())
            iconComponent->SetEnemyKind(icon);
}

void Shud::Hilite(int32_t which, bool on)
{
    if (HUD* hud = HUDOf(GetGameUI()))
        hud->Hilite(which, on);
}
