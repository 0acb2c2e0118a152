/*
 * Turns the chosen row into a blocking mode and stores it in the PC settings through
 * SetBlockingMode, which works without a menu too.
 */
#include "game/ui/menu/ReviseBlockingMenu.h"

#include "game/ui/component/Text.h"
#include "game/ui/component/UI.h"
#include "vykApp/system/PcSettings.h"

ReviseBlockingMenu::ReviseBlockingMenu(vyk::StringTable* table)
    : GameMenu(table), m_automatic(UI::GetString(table, "auto_blocking_menu_item_name")),
      m_manual(UI::GetString(table, "manual_blocking_menu_item_name"))
{
    SetPrompt(UI::GetText(table, "revise_blocking_menu_prompt"));
    AddItem(&m_automatic);
    AddItem(&m_manual);
}

void ReviseBlockingMenu::NotifyItemChosen(GameMenuItem* item)
{
    if (item == &m_automatic)
        SetBlockingMode(kAutomatic);
    else if (item == &m_manual)
        SetBlockingMode(kManual);
    // Comes last, so that a listener reading BlockingMode already finds the new mode.
    GameMenu::NotifyItemChosen(item);
}

void SetBlockingMode(int32_t mode)
{
    // A mode such as 2 leaves the stored one unchanged.
    if (mode != ReviseBlockingMenu::kAutomatic && mode != ReviseBlockingMenu::kManual)
        return;
    if (PcSettings* settings = PcSettings::Instance())
        settings->BlockingMode = mode;
}
