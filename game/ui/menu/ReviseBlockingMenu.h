#pragma once

#include "game/ui/menu/GameMenu.h"
#include "game/ui/menu/GameMenuItem.h"

// The choice of how the player blocks before a new game: the prompt "revise_blocking_menu_prompt" over the
// items automatic and manual. Choosing either sets the PC setting BlockingMode (0 automatic, 1 manual)
// and then tells the listeners ItemChosen.
class ReviseBlockingMenu : public GameMenu {
public:
    static constexpr int32_t kAutomatic = 0;
    static constexpr int32_t kManual = 1;

    explicit ReviseBlockingMenu(vyk::StringTable* table);

    void NotifyItemChosen(GameMenuItem* item) override;

    GameMenuItem* AutomaticItem() { return &m_automatic; }
    GameMenuItem* ManualItem() { return &m_manual; }

private:
    GameMenuItem m_automatic;
    GameMenuItem m_manual;
};

// Sets the PC setting BlockingMode (0 automatic, 1 manual; other values are ignored).
void SetBlockingMode(int32_t mode);
