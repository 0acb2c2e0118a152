#pragma once

#include "vykSys/containers/List.h"
#include "vykSys/memory/Service.h"
#include "vykSys/text/String.h"

#include <cstddef>
#include <cstdint>

namespace vyk {

// An element of the debug console: a row with a title that may hold rows of its own. Groups form
// trees (the menu bar holds menus, a menu holds items) and a group owns its children: it destroys them
// with itself. The first child added is the selected one until the selection moves. Main thread only.
class ConsoleUIGroup {
public:
    enum Flag : uint32_t {
        kOpen = 0x01,          // the children are shown; for a stack group, it is on the console stack
        kStackGroup = 0x02,    // opening pushes it on the console stack, closing takes it off
        kDeleteOnClose = 0x04, // closing destroys it
        kLabelRow = 0x08,      // it draws its own title as a row
        kCentred = 0x10,       // its rows are centred vertically around the drawing position
    };

    // Rows are this many pixels high.
    static constexpr int32_t kRowPixels = 16;

    ConsoleUIGroup(int32_t id, const String& title);
    virtual ~ConsoleUIGroup();

    ConsoleUIGroup(const ConsoleUIGroup&) = delete;
    ConsoleUIGroup& operator=(const ConsoleUIGroup&) = delete;

    // Console elements are labelled with allocation kind vykSys.
    static void* operator new(size_t size);
    static void operator delete(void* block);

    // Hides the children: a stack group leaves the console stack, and a group marked delete on close
    // destroys itself (the caller must not touch it afterwards). Answers true.
    virtual bool Close();
    // The base passes it to the selected child and answers its answer (false without one).
    virtual bool Activate();
    // Move the selection one child back or on, wrapping around; with none selected, the first child
    // becomes selected. False when nothing could be selected.
    virtual bool SelectPrevious();
    virtual bool SelectNext();
    // The base passes them to the selected child.
    virtual bool Increase();
    virtual bool Decrease();
    // Draws the group's rows from (x, y) downward through the current text device; selected tells
    // whether this group is its parent's selected child.
    virtual void Draw(float x, float y, bool selected);

    // Takes ownership of the child and appends it; it becomes the selected child when none is.
    void AddChild(ConsoleUIGroup* child);
    // Shows the children; a stack group becomes the top of the console stack. Nothing while open.
    void Open();
    // Depth-first in list order: a child, then the child's own children, then the next child.
    ConsoleUIGroup* FindChild(int32_t id) const;
    // The title as one row: red when closed and selected, yellow when open, else plain white.
    void DrawLabel(float x, float y, bool selected) const;

    int32_t Id() const { return m_id; }
    const String& Title() const { return m_title; }
    uint32_t Flags() const { return m_flags; }
    void AddFlags(uint32_t flags) { m_flags |= flags; }
    void ClearFlags(uint32_t flags) { m_flags &= ~flags; }
    bool IsOpen() const { return (m_flags & kOpen) != 0; }
    ConsoleUIGroup* Parent() const { return m_parent; }
    ConsoleUIGroup* Selected() const { return m_selected; }
    const List<ConsoleUIGroup*>& Children() const { return m_children; }
    int32_t ChildCount() const { return m_children.Count(); }
    // The 1-based position of a child; 0 when it is not one.
    uint32_t PositionOf(const ConsoleUIGroup* child) const;

protected:
    // The height of one row in normalised screen units on the current text device and the display
    // height in pixels; false when there is nothing to draw on.
    static bool RowMetrics(float* rowHeight, int32_t* displayHeight);
    // Draws count children from the first one on, a row apart, starting at y; answers the y below them.
    float DrawChildren(List<ConsoleUIGroup*>::const_iterator first, uint32_t count, float x, float y,
                       float rowHeight) const;

private:
    // SelectPrevious (backward) and SelectNext (forward) of the base.
    bool StepSelection(bool forward);

    List<ConsoleUIGroup*> m_children;
    ConsoleUIGroup* m_parent = nullptr;
    ConsoleUIGroup* m_selected = nullptr;
    uint32_t m_flags = 0;
    int32_t m_id;
    String m_title;
};

// A menu: a stack group with a title row whose items are shown while it is open.
class ConsoleUIMenu : public ConsoleUIGroup {
public:
    ConsoleUIMenu(int32_t id, const String& title);

    // Open: passes it to the selected item. Closed: opens the menu and answers false.
    bool Activate() override;
};

// A menu that shows its items a screenful at a time: the rows that fit below a 128-pixel margin,
// scrolled so that the selection is always visible, with markers beside the first and last visible
// rows when there are more rows above or below.
class ConsoleUIScrollList : public ConsoleUIGroup {
public:
    static constexpr int32_t kMarginPixels = 128;
    static constexpr const char* kMoreAbove = "//\\\\";
    static constexpr const char* kMoreBelow = "\\\\//";

    ConsoleUIScrollList(int32_t id, const String& title);

    // Nothing happens before the list has been drawn once (it does not know its rows yet).
    bool SelectPrevious() override;
    bool SelectNext() override;
    void Draw(float x, float y, bool selected) override;

    // The 1-based position of the top visible child.
    uint32_t FirstVisible() const { return m_firstVisible; }
    // 0 until the list is first drawn.
    uint32_t VisibleRows() const { return m_visibleRows; }

private:
    void ScrollToSelection();

    uint32_t m_firstVisible = 1;
    uint32_t m_visibleRows = 0;
};

// The bottom of the console stack, there for the whole run: a row of menus with no title of its own.
class ConsoleUIMenuBar : public ConsoleUIGroup {
public:
    // The id the program's menu bar is made with, by which the menus find it.
    static constexpr int32_t kId = 1;

    explicit ConsoleUIMenuBar(int32_t id);

    // The bar itself never closes: it closes its selected child when that child is open and is not a
    // stack group, so that the console reopens at the bar.
    bool Close() override;
};

class ConsoleUIActionItem;
using ConsoleUIAction = void (*)(ConsoleUIActionItem* item);

// A row that runs a function when activated.
class ConsoleUIActionItem : public ConsoleUIGroup {
public:
    ConsoleUIActionItem(int32_t id, const String& title, ConsoleUIAction action);

    // Open: closes and answers false; closed: answers true.
    bool Close() override;
    // Runs the action with the item; answers true.
    bool Activate() override;

private:
    ConsoleUIAction m_action;
};

// Told the new value (0 or 1) and the item's data when a check item is switched.
using ConsoleUICheckChanged = void (*)(int32_t value, uint32_t data);

template <typename T>
class ConsoleUIEditItem;

// A check row "[X] - title" that switches a boolean: Increase marks it, Decrease clears it, and each
// tells the callback and then the debug flags (a check item whose id names a debug flag stores it).
template <>
class ConsoleUIEditItem<bool> : public ConsoleUIGroup {
public:
    ConsoleUIEditItem(int32_t id, const String& title, bool value, ConsoleUICheckChanged callback, uint32_t data);

    // Tells the callback 1 and answers true; the mark stays as it is.
    bool Activate() override;
    bool Increase() override;
    bool Decrease() override;
    // Red while selected, else white.
    void Draw(float x, float y, bool selected) override;

    bool Value() const { return m_value; }
    uint32_t Data() const { return m_data; }

private:
    bool Change(bool value);

    ConsoleUICheckChanged m_callback;
    uint32_t m_data;
    bool m_value;
};

// The console: a stack of open groups of which only the top one is drawn and takes input. It is
// shown and takes input only while active. The bottom entry (the menu bar) is owned by the stack;
// the other entries are open groups that leave the stack when they close.
class ConsoleUIStack : public Service<ConsoleUIStack, AllocKind::VykSys, "ConsoleUIStack"> {
public:
    // Where the top entry is drawn.
    static constexpr float kDrawX = -0.85f;
    static constexpr float kDrawY = 0.0f;

    // Closes the top entry until one is left, then destroys every remaining entry.
    virtual ~ConsoleUIStack();

    ConsoleUIStack(const ConsoleUIStack&) = delete;
    ConsoleUIStack& operator=(const ConsoleUIStack&) = delete;

    bool IsActive() const { return m_active; }
    void SetActive(bool active) { m_active = active; }

    // Pushes a group (Open does it for stack groups); the first one, the menu bar, is owned by the stack.
    void AppendEntry(ConsoleUIGroup* group);
    // Takes the group's topmost entry off the stack; false when it is not on it.
    bool RemoveEntry(const ConsoleUIGroup* group);
    int32_t EntryCount() const { return m_entries.Count(); }
    ConsoleUIGroup* Top() const { return m_entries.IsEmpty() ? nullptr : m_entries.Back(); }
    ConsoleUIGroup* Bottom() const { return m_entries.IsEmpty() ? nullptr : m_entries.Front(); }
    // The group the keys act on: the top one while the console is active, else none.
    ConsoleUIGroup* Focus() const { return m_active ? Top() : nullptr; }

    // Each entry from the bottom, then its children; works whether the stack is active or not.
    ConsoleUIGroup* FindGroup(int32_t id) const;

    // The operations below do nothing and answer false while the stack is inactive or empty.
    // Closes the top entry; with only one entry left the console becomes inactive first.
    bool Back();
    // The same operation of the top entry.
    bool Activate();
    bool SelectPrevious();
    bool SelectNext();
    bool Increase();
    bool Decrease();
    // Draws the top entry; nothing while inactive or without a text device.
    void Draw();

    // An action asks for the console to be closed once it returns.
    void RequestClose() { m_closeRequested = true; }
    // Answers the request and clears it.
    bool TakeCloseRequest();
    // Back until the console is inactive.
    void CloseAll();

private:
    friend Service;
    ConsoleUIStack() = default;
    // The operation of the focused entry; false without one.
    bool ToFocus(bool (ConsoleUIGroup::*operation)());

    bool m_active = false;
    List<ConsoleUIGroup*> m_entries;
    bool m_closeRequested = false;
};

} // namespace vyk
