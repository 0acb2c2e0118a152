#include "game/ui/menu/MenuListener.h"

void MenuListener::Opened(Menu* /*menu*/) {}

void MenuListener::ItemDeselected(Menu* /*menu*/, int32_t /*index*/) {}

void MenuListener::ItemSelected(Menu* /*menu*/, int32_t /*index*/) {}

void MenuListener::ItemChosen(Menu* /*menu*/, GameMenuItem* /*item*/) {}

bool MenuListener::CanCancel(Menu* /*menu*/)
{
    return true;
}

void MenuListener::Cancelled(Menu* /*menu*/) {}

bool MenuListener::CanClose(Menu* /*menu*/)
{
    return true;
}

void MenuListener::Closed(Menu* /*menu*/) {}
