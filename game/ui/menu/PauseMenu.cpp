/*
 * Hosts the save dialog inside the pause menu: the second row starts it, each Update passes time
 * on to it, and both NotifyClosed and the destructor take it down through CloseSaveDialog.
 */
#include "game/ui/menu/PauseMenu.h"

#include "game/ui/component/Text.h"
#include "game/ui/component/UI.h"

PauseMenu::PauseMenu(vyk::StringTable* table)
    : GameMenu(table), m_resume(UI::GetString(table, "resume_menu_item_name")), m_saveItem(table),
      m_saveDialog(table, this)
{
    SetPrompt(UI::GetText(table, "pause_text"));
    AddItem(&m_resume);
    AddItem(&m_saveItem);
}

PauseMenu::~PauseMenu()
{
    CloseSaveDialog();
}

void PauseMenu::NotifyItemChosen(GameMenuItem* item)
{
    GameMenu::NotifyItemChosen(item);
    if (item == &m_resume)
        Close();
    else if (item == &m_saveItem)
        m_saveDialog.Start();
}

void PauseMenu::NotifyClosed()
{
    CloseSaveDialog();
    GameMenu::NotifyClosed();
}

void PauseMenu::Update(float dt)
{
    GameMenu::Update(dt);
    m_saveDialog.Update(dt);
}

void PauseMenu::CloseSaveDialog()
{
    if (!m_saveDialog.IsActive())
        return;
    m_saveDialog.Close();
    // Close only requests the idle state; this update of zero seconds applies it now.
    m_saveDialog.Update(0.0f);
}
