#pragma once

#include "game/ui/menu/GameMenu.h"
#include "game/ui/menu/GameMenuItem.h"
#include "game/ui/savegames/StartGameMenu.h"

// The item "start_game_menu_item_name": choosing it opens the start-game menu over its own menu.
class StartGameMenuItem : public SubMenuItem {
public:
    StartGameMenuItem(vyk::StringTable* table, Menu* startGameMenu);
};

// The front end's first page. It owns the start-game item, its first row, and the start-game menu that
// item opens; the front end adds its other rows.
class MainMenu : public GameMenu {
public:
    explicit MainMenu(vyk::StringTable* table);

    StartGameMenuItem* GetStartGameMenuItem() { return &m_startItem; }
    StartGameMenu* GetStartGameMenu() { return &m_startGameMenu; }

private:
    StartGameMenu m_startGameMenu;
    StartGameMenuItem m_startItem;
};
