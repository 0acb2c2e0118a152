#pragma once

#include "game/ui/menu/GameMenu.h"
#include "game/ui/menu/GameMenuItem.h"
#include "game/ui/savegames/SaveGameDialog.h"

// The menu over the paused game, with the prompt "pause_text". Its first row, "resume_menu_item_name",
// closes it after its listeners heard ItemChosen; whoever pauses the game reads whether it is open (IsOpen)
// to know when play goes on. Its second row starts the save-game dialog, which runs over it, updated with
// it every frame; a menu that closes, or goes, while the dialog runs takes the dialog down within the
// frame.
class PauseMenu : public GameMenu {
public:
    explicit PauseMenu(vyk::StringTable* table);
    ~PauseMenu() override;

    void NotifyItemChosen(GameMenuItem* item) override;
    void NotifyClosed() override;
    void Update(float dt) override;
    using GameMenu::Update;

    GameMenuItem* ResumeItem() { return &m_resume; }
    const GameMenuItem* ResumeItem() const { return &m_resume; }
    SaveGameMenuItem* SaveItem() { return &m_saveItem; }
    SaveGameDialog& GetSaveGameDialog() { return m_saveDialog; }

private:
    // Close, then the update that applies it.
    void CloseSaveDialog();

    GameMenuItem m_resume;
    SaveGameMenuItem m_saveItem;
    SaveGameDialog m_saveDialog;
};
