/*
 * Hands the choice to the menu's own Cancel, so the menu decides how it ends.
 */
#include "game/ui/menu/ReturnMenuItem.h"

#include "game/ui/component/UI.h"
#include "game/ui/menu/GameMenu.h"

ReturnMenuItem::ReturnMenuItem(vyk::StringTable* table)
    : GameMenuItem(UI::GetString(table, "return_menu_item_name", vyk::String::FromText("Return")))
{
}

void ReturnMenuItem::Choose(GameMenu& menu)
{
    menu.Cancel();
}
