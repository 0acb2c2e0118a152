#include "game/ui/menu/GameMenuItem.h"

#include "game/ui/component/Text.h"
#include "game/ui/menu/GameMenu.h"

GameMenuItem::GameMenuItem(const vyk::String& text) : m_text(new Text(text))
{
    SetVisible(true);
}

GameMenuItem::~GameMenuItem()
{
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
