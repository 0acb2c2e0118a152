#pragma once

#include "game/ui/component/Component.h"
#include "game/ui/menu/MenuListener.h"
#include "vykSys/containers/Array.h"

// A menu page: open or closed, enabled or not, with its listeners and at most one open sub-menu. While a
// sub-menu is open its parent is disabled; the sub-menu is a child component of its parent, so it is
// updated and drawn with it. Closing asks every listener first and closes the open sub-menu before its
// parent.
class Menu : public Component {
public:
    Menu();
    ~Menu() override;

    // Adds the listener unless it is listening already; listeners are not owned.
    void AddListener(MenuListener* listener);
    void RemoveListener(MenuListener* listener);
    bool HasListener(MenuListener* listener) const { return m_listeners.Contains(listener); }

    // Marks the menu open and enabled and tells the listeners Opened.
    void Open();
    // Disables this menu, records the child as its open sub-menu and attaches the child to it.
    void OpenSubMenu(Menu* child);
    // The child side of OpenSubMenu: becomes a child component of the parent, shown, and opens.
    virtual void AttachToParent(Menu* parent);
    // The child side of closing: leaves the parent's children and forgets the parent, which no longer has
    // it as its sub-menu.
    virtual void DetachFromParent();
    // Every listener must agree (CanClose); the open sub-menu closes first and must close too; a sub-menu
    // then detaches and its parent resumes. Marks the menu closed and tells the listeners Closed. False
    // when anything refused, with nothing changed by this menu.
    bool Close();
    // Every listener must agree (CanCancel) and Close must succeed; then the listeners hear Cancelled.
    bool Cancel();

    // Called when the player chooses the item: tells every listener ItemChosen.
    virtual void NotifyItemChosen(GameMenuItem* item);
    virtual void NotifyOpened();
    virtual void NotifyClosed();

    bool IsOpen() const { return m_open; }
    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    Menu* ParentMenu() const { return m_parentMenu; }
    Menu* SubMenu() const { return m_subMenu; }

protected:
    void NotifyItemDeselected(int32_t index);
    void NotifyItemSelected(int32_t index);
    const vyk::Array<MenuListener*>& Listeners() const { return m_listeners; }

private:
    // Whether every listener answers the question with true.
    bool AllAgree(bool (MenuListener::*question)(Menu*));
    template <typename Notification>
    void Tell(Notification notification);

    vyk::Array<MenuListener*> m_listeners;
    Menu* m_parentMenu = nullptr;
    Menu* m_subMenu = nullptr;
    bool m_open = false;
    bool m_enabled = false;
};
