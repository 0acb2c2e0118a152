#include "game/hud/HUDDarkGifts.h"

void HUDDarkGiftSelector::Open()
{
    if (m_open)
        return;
    m_open = true;
    Notify(&HUDDarkGiftSelectorListener::Opened, this);
}

void HUDDarkGiftSelector::Close()
{
    if (!m_open)
        return;
    m_open = false;
    Notify(&HUDDarkGiftSelectorListener::Closed, this);
}
