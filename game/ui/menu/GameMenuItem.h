#pragma once

#include "game/ui/component/Component.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/text/String.h"

class GameMenu;
class Menu;
class Text;

// One row of a game menu: a text the menu lays out and draws. Items belong to whoever made them; a menu
// only lists them as its children, and an item deleted while listed leaves its menu's list.
class GameMenuItem : public Component {
public:
    explicit GameMenuItem(const vyk::String& text);
    ~GameMenuItem() override;

    // Replaces the text.
    virtual void SetText(const vyk::String& text);
    // What choosing the item does in its menu: the menu's listeners hear ItemChosen.
    virtual void Choose(GameMenu& menu);

    Text* GetText() const { return m_text.Get(); }
    GameMenu* OwnerMenu() const { return m_menu; }

private:
    friend class GameMenu;

    vyk::RefCountPtr<Text> m_text;
    GameMenu* m_menu = nullptr;
};

// An item that opens another menu over its own when chosen.
class SubMenuItem : public GameMenuItem {
public:
    SubMenuItem(const vyk::String& text, Menu* subMenu);

    void Choose(GameMenu& menu) override;

    Menu* SubMenu() const { return m_subMenu; }

private:
    Menu* m_subMenu;
};
