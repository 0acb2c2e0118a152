#pragma once

#include "game/ui/menu/GameMenu.h"
#include "game/ui/menu/GameMenuItem.h"
#include "game/ui/menu/ReviseBlockingMenu.h"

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
    // The start-game menu: a new game goes straight on to the choice of blocking. The start-game menu
    // that offers the memory card's saved games as well takes this place.
    ReviseBlockingMenu* GetStartGameMenu() { return &m_startGameMenu; }

private:
    ReviseBlockingMenu m_startGameMenu;
    StartGameMenuItem m_startItem;
};

// Set while a start-game menu exists and no game was started from it: the debug console's region list then
// picks where the next new game starts instead of loading the region.
extern bool StartGameMenuOpen;
