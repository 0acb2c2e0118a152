/*
 * Builds the first page around a start row that opens the start-game menu; both live as members
 * here.
 */
#include "game/ui/menu/MainMenu.h"

#include "game/ui/component/UI.h"

StartGameMenuItem::StartGameMenuItem(vyk::StringTable* table, Menu* startGameMenu)
    : SubMenuItem(UI::GetString(table, "start_game_menu_item_name"), startGameMenu)
{
}

MainMenu::MainMenu(vyk::StringTable* table)
    : GameMenu(table), m_startGameMenu(table), m_startItem(table, &m_startGameMenu)
{
    AddItem(&m_startItem);
}
