#pragma once

#include <cstdint>

class GameMenuItem;
class Menu;

// What a menu tells the code that watches it, in this order. A listener may be told of several menus; the
// defaults do nothing and agree to every close and cancel.
class MenuListener {
public:
    virtual ~MenuListener() = default;

    virtual void Opened(Menu* menu);
    // The selection left the item at the index, then reached the item at the index.
    virtual void ItemDeselected(Menu* menu, int32_t index);
    virtual void ItemSelected(Menu* menu, int32_t index);
    virtual void ItemChosen(Menu* menu, GameMenuItem* item);
    // Asked before the menu cancels; one false keeps it open.
    virtual bool CanCancel(Menu* menu);
    virtual void Cancelled(Menu* menu);
    // Asked before the menu closes; one false keeps it open.
    virtual bool CanClose(Menu* menu);
    virtual void Closed(Menu* menu);
};
