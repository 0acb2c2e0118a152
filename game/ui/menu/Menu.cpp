/*
 * Runs a menu page and its links to the pages above and below it. OpenSubMenu disables the parent
 * and has the child attach and open itself; Close undoes this from the child's side, detaching it
 * and enabling the parent again. Listeners are polled before a close or cancel and told once the
 * state has changed.
 */
#include "game/ui/menu/Menu.h"

Menu::Menu() : m_listeners(vyk::AllocKind::Ui) {}

Menu::~Menu()
{
    // Neither neighbour may keep a pointer to this menu, and a parent it covered is enabled again.
    if (m_subMenu)
        m_subMenu->m_parentMenu = nullptr;
    if (m_parentMenu) {
        m_parentMenu->m_subMenu = nullptr;
        m_parentMenu->m_enabled = true;
    }
}

bool Menu::AllAgree(bool (MenuListener::*question)(Menu*))
{
    const vyk::Array<MenuListener*> listeners = m_listeners;
    for (MenuListener* listener : listeners) {
        // The first refusal ends the poll, so later listeners are not asked.
        if (!(listener->*question)(this))
            return false;
    }
    return true;
}

template <typename Notification>
void Menu::Tell(Notification notification)
{
    // Told from a copy: a listener may leave the list, or take another out, while it is told.
    const vyk::Array<MenuListener*> listeners = m_listeners;
    for (MenuListener* listener : listeners)
        notification(*listener);
}

void Menu::AddListener(MenuListener* listener)
{
    if (listener && !m_listeners.Contains(listener))
        m_listeners.Add(listener);
}

void Menu::RemoveListener(MenuListener* listener)
{
    m_listeners.RemoveFirst(listener);
}

void Menu::Open()
{
    m_open = true;
    m_enabled = true;
    NotifyOpened();
}

void Menu::OpenSubMenu(Menu* child)
{
    if (!child || child == this)
        return;
    m_enabled = false;
    m_subMenu = child;
    child->AttachToParent(this);
}

void Menu::AttachToParent(Menu* parent)
{
    m_parentMenu = parent;
    parent->AddChild(this);
    SetVisible(true);
    Open();
}

void Menu::DetachFromParent()
{
    if (!m_parentMenu)
        return;
    m_parentMenu->RemoveChild(this);
    if (m_parentMenu->m_subMenu == this)
        m_parentMenu->m_subMenu = nullptr;
    m_parentMenu = nullptr;
}

bool Menu::Close()
{
    if (!AllAgree(&MenuListener::CanClose))
        return false;
    // The poll runs from this page down through the open sub-menus before any page closes, so a
    // refusal further down leaves the whole chain open.
    if (m_subMenu && m_subMenu->IsOpen() && !m_subMenu->Close())
        return false;
    // Saved first, since DetachFromParent clears m_parentMenu; that call is virtual, so the links
    // are reset below whatever an override does.
    if (Menu* parent = m_parentMenu) {
        DetachFromParent();
        m_parentMenu = nullptr;
        parent->m_subMenu = nullptr;
        parent->m_enabled = true;
    }
    m_open = false;
    m_enabled = false;
    NotifyClosed();
    return true;
}

bool Menu::Cancel()
{
    // CanCancel is asked before CanClose, and Closed is heard before Cancelled.
    if (!AllAgree(&MenuListener::CanCancel) || !Close())
        return false;
    Tell([this](MenuListener& listener) { listener.Cancelled(this); });
    return true;
}

void Menu::NotifyItemChosen(GameMenuItem* item)
{
    Tell([this, item](MenuListener& listener) { listener.ItemChosen(this, item); });
}

void Menu::NotifyOpened()
{
    Tell([this](MenuListener& listener) { listener.Opened(this); });
}

void Menu::NotifyClosed()
{
    Tell([this](MenuListener& listener) { listener.Closed(this); });
}

void Menu::NotifyItemDeselected(int32_t index)
{
    Tell([this, index](MenuListener& listener) { listener.ItemDeselected(this, index); });
}

void Menu::NotifyItemSelected(int32_t index)
{
    Tell([this, index](MenuListener& listener) { listener.ItemSelected(this, index); });
}
