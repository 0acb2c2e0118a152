#pragma once

#include "game/ui/menu/GameMenu.h"
#include "game/ui/menu/GameMenuItem.h"

// The menu over the paused game, with the prompt "pause_text". Its first row, "resume_menu_item_name",
// closes it after its listeners heard ItemChosen; whoever pauses the game reads whether it is open (IsOpen)
// to know when play goes on.
class PauseMenu : public GameMenu {
public:
    explicit PauseMenu(vyk::StringTable* table);

    void NotifyItemChosen(GameMenuItem* item) override;

    GameMenuItem* ResumeItem() { return &m_resume; }

private:
    GameMenuItem m_resume;
};
