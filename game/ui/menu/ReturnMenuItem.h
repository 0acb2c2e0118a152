#pragma once

#include "game/ui/menu/GameMenuItem.h"

namespace vyk {
class StringTable;
}

// The way back out of a menu: its text is "return_menu_item_name" of the table, and choosing it cancels
// the menu it is in.
class ReturnMenuItem : public GameMenuItem {
public:
    explicit ReturnMenuItem(vyk::StringTable* table);

    void Choose(GameMenu& menu) override;
};
