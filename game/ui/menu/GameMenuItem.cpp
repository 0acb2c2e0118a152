/*
 * Rows of a menu: choosing a plain one notifies the menu's listeners, choosing a SubMenuItem opens
 * its page instead.
 */
#include "game/ui/menu/GameMenuItem.h"

#include "game/ui/component/Text.h"
#include "game/ui/menu/GameMenu.h"

GameMenuItem::GameMenuItem(const vyk::String& text) : m_text(new Text(text))
{
    SetVisible(true);
}

GameMenuItem::~GameMenuItem()
{
    // The menu lists this item by raw pointer, so the entry must go before the item does.
    if (m_menu)
        m_menu->ForgetItem(this);
}

void GameMenuItem::SetText(const vyk::String& text)
{
    m_text = new Text(text);
}

void GameMenuItem::Choose(GameMenu& menu)
{
    menu.NotifyItemChosen(this);
}

SubMenuItem::SubMenuItem(const vyk::String& text, Menu* subMenu) : GameMenuItem(text), m_subMenu(subMenu) {}

void SubMenuItem::Choose(GameMenu& menu)
{
    menu.OpenSubMenu(m_subMenu);
}
