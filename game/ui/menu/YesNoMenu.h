#pragma once

#include "game/ui/menu/GameMenu.h"
#include "game/ui/menu/GameMenuItem.h"

// A confirmation: the prompt "are_you_sure_menu_prompt" over the items yes and no, in that order. Its
// listeners tell the two apart with the accessors.
class YesNoMenu : public GameMenu {
public:
    explicit YesNoMenu(vyk::StringTable* table);

    GameMenuItem* YesItem() { return &m_yes; }
    GameMenuItem* NoItem() { return &m_no; }

private:
    GameMenuItem m_yes;
    GameMenuItem m_no;
};
