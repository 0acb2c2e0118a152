#include "game/ui/menu/PauseMenu.h"

#include "game/ui/component/Text.h"
#include "game/ui/component/UI.h"

PauseMenu::PauseMenu(vyk::StringTable* table) : GameMenu(table), m_resume(UI::GetString(table, "resume_menu_item_name"))
{
    SetPrompt(UI::GetText(table, "pause_text"));
    AddItem(&m_resume);
}

void PauseMenu::NotifyItemChosen(GameMenuItem* item)
{
    GameMenu::NotifyItemChosen(item);
    if (item == &m_resume)
        Close();
}
