/*
 * Only sets up the page; what yes or no leads to is left to the listeners.
 */
#include "game/ui/menu/YesNoMenu.h"

#include "game/ui/component/Text.h"
#include "game/ui/component/UI.h"

YesNoMenu::YesNoMenu(vyk::StringTable* table)
    : GameMenu(table), m_yes(UI::GetString(table, "yes_menu_item_name")),
      m_no(UI::GetString(table, "no_menu_item_name"))
{
    SetPrompt(UI::GetText(table, "are_you_sure_menu_prompt"));
    AddItem(&m_yes);
    AddItem(&m_no);
}
