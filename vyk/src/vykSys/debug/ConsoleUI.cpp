/*
 * Runs the debug console as a tree of groups plus a stack of the open ones. ConsoleUIStack passes
 * a key's operation to its focus group, which steps its own selection or hands the operation down
 * to its selected child, until a menu opens, an action item calls its function or a check item
 * changes. Groups flagged kStackGroup join the stack when opened and leave it when closed or
 * destroyed. Drawing starts at the last entry and goes down through open groups on the current
 * DebugTextDevice. A group owns its children and deletes them with itself.
 */
#include "vykSys/debug/ConsoleUI.h"

#include "vykSys/debug/DebugFlags.h"
#include "vykSys/debug/DebugTextDevice.h"

namespace vyk {

namespace {

struct Colour {
    float red, green, blue;
};
constexpr Colour kSelectedColour = {1.0f, 0.0f, 0.0f};
constexpr Colour kOpenColour = {1.0f, 1.0f, 0.0f};

// Rows of a centred group rise by half its row count (rounded up) above the drawing position.
float CentringRise(uint32_t rows, float rowHeight)
{
    return static_cast<float>((rows + 1) >> 1) * rowHeight;
}

} // namespace

// ---- ConsoleUIGroup

ConsoleUIGroup::ConsoleUIGroup(int32_t id, const String& title)
    : m_children(Allocator::Default()), m_id(id), m_title(title)
{
}

ConsoleUIGroup::~ConsoleUIGroup()
{
    for (ConsoleUIGroup* child : m_children) {
        // Cutting the link first keeps the child's destructor from erasing itself out of the list
        // this loop is walking.
        child->m_parent = nullptr;
        delete child;
    }
    m_children.Clear();
    // A group destroyed while it is still reachable must not leave a dangling pointer behind: on the
    // stack (a group destroyed without being closed) or in its parent (a child that closed itself).
    if (ConsoleUIStack* stack = ConsoleUIStack::Instance())
        stack->RemoveEntry(this);
    if (m_parent) {
        List<ConsoleUIGroup*>& siblings = m_parent->m_children;
        for (auto it = siblings.begin(); it != siblings.end(); ++it) {
            if (*it == this) {
                siblings.Erase(it);
                break;
            }
        }
        // The selection must not point at a destroyed child: when B of A, B, C goes, A becomes the
        // selected one, and with no sibling left there is none.
        if (m_parent->m_selected == this)
            m_parent->m_selected = siblings.IsEmpty() ? nullptr : siblings.Front();
    }
}

void* ConsoleUIGroup::operator new(size_t size)
{
    return Alloc(size, AllocKind::VykSys);
}

void ConsoleUIGroup::operator delete(void* block)
{
    Free(block);
}

bool ConsoleUIGroup::Close()
{
    if (!IsOpen())
        return true;
    ClearFlags(kOpen);
    // A stack group is closed only while it is the top entry; taking off its own entry rather than
    // whatever is on top keeps the stack sound should anyone close it from below.
    ConsoleUIStack* stack = ConsoleUIStack::Instance();
    if ((m_flags & kStackGroup) && stack)
        stack->RemoveEntry(this);
    // This has to be the last step, as no member may be touched after it. The destructor calls
    // RemoveEntry once more and then finds nothing. A caller must not use a kDeleteOnClose group
    // after closing it.
    if (m_flags & kDeleteOnClose)
        delete this;
    return true;
}

// Unless a class overrides it, the operation goes down to the selected child, and so on until a
// group handles it. A chain that ends in a group without a selection answers false. Increase and
// Decrease travel the same way.
bool ConsoleUIGroup::Activate()
{
    return m_selected ? m_selected->Activate() : false;
}

bool ConsoleUIGroup::SelectPrevious()
{
    return StepSelection(false);
}

bool ConsoleUIGroup::SelectNext()
{
    return StepSelection(true);
}

// Moves the selection by one child and wraps at both ends: with A, B, C, next from C gives A and
// previous from A gives C. With nothing selected yet, either direction picks the first child. Only
// a group without children, or a selection that is not among them, answers false.
bool ConsoleUIGroup::StepSelection(bool forward)
{
    if (m_children.IsEmpty())
        return false;
    if (!m_selected) {
        m_selected = m_children.Front();
        return true;
    }
    for (auto it = m_children.begin(); it != m_children.end(); ++it) {
        if (*it != m_selected)
            continue;
        if (!forward) {
            m_selected = it == m_children.begin() ? m_children.Back() : *--it;
            return true;
        }
        ++it;
        m_selected = it == m_children.end() ? m_children.Front() : *it;
        return true;
    }
    return false;
}

bool ConsoleUIGroup::Increase()
{
    return m_selected ? m_selected->Increase() : false;
}

bool ConsoleUIGroup::Decrease()
{
    return m_selected ? m_selected->Decrease() : false;
}

void ConsoleUIGroup::Draw(float x, float y, bool selected)
{
    float h = 0;
    int32_t height = 0;
    if (!RowMetrics(&h, &height))
        return;
    // y grows upwards. With 5 open children the start rises by 3 rows: the label is drawn at +3,
    // the first child at +2, the third at the given y and the fifth at -2. A closed group is drawn
    // exactly where it was asked to be.
    if ((m_flags & kCentred) && IsOpen())
        y += CentringRise(static_cast<uint32_t>(m_children.Count()), h);
    if (m_flags & kLabelRow) {
        DrawLabel(x, y, selected);
        y -= h;
    }
    if (IsOpen())
        DrawChildren(m_children.begin(), static_cast<uint32_t>(m_children.Count()), x, y, h);
}

// Takes over the child, which the destructor will delete. It must not still belong to another
// group: nothing takes it out of the old list, so both parents would delete it. The first child
// added becomes the selection, so the keys have a target at once.
void ConsoleUIGroup::AddChild(ConsoleUIGroup* child)
{
    child->m_parent = this;
    if (!m_selected)
        m_selected = child;
    m_children.PushBack(child);
}

void ConsoleUIGroup::Open()
{
    // Without this test a second Open would put the group on the stack twice, while Close takes
    // only one entry off.
    if (IsOpen())
        return;
    AddFlags(kOpen);
    ConsoleUIStack* stack = ConsoleUIStack::Instance();
    if ((m_flags & kStackGroup) && stack)
        stack->AppendEntry(this);
}

// Searches depth first: a child, then everything below it, then the next child. When ids repeat,
// the first match in that order wins.
ConsoleUIGroup* ConsoleUIGroup::FindChild(int32_t id) const
{
    for (ConsoleUIGroup* child : m_children) {
        if (child->m_id == id)
            return child;
        if (ConsoleUIGroup* found = child->FindChild(id))
            return found;
    }
    return nullptr;
}

// The open test comes before the selected one, so the title of an open group is yellow even when
// it is also selected.
void ConsoleUIGroup::DrawLabel(float x, float y, bool selected) const
{
    DebugTextDevice* device = DebugTextDevice::Current();
    if (!device)
        return;
    // The title is drawn verbatim: it is never read as a format.
    if (IsOpen())
        device->PrintAtColor(x, y, kOpenColour.red, kOpenColour.green, kOpenColour.blue, "%s", m_title.CText());
    else if (selected)
        device->PrintAtColor(x, y, kSelectedColour.red, kSelectedColour.green, kSelectedColour.blue, "%s",
                             m_title.CText());
    else
        device->PrintAt(x, y, "%s", m_title.CText());
}

// Positions count from 1, as m_firstVisible does, which leaves 0 to mean that the child is not in
// this group.
uint32_t ConsoleUIGroup::PositionOf(const ConsoleUIGroup* child) const
{
    uint32_t position = 1;
    for (const ConsoleUIGroup* c : m_children) {
        if (c == child)
            return position;
        ++position;
    }
    return 0;
}

// Turns kRowPixels into drawing units, in which the whole display is 2 high: a row of a tenth of
// the display's height becomes 0.2. On false, rowHeight is not written and the caller must not
// draw.
bool ConsoleUIGroup::RowMetrics(float* rowHeight, int32_t* displayHeight)
{
    DebugTextDevice* device = DebugTextDevice::Current();
    if (!device)
        return false;
    int32_t width = 0;
    device->GetDisplaySize(&width, displayHeight);
    // A display without height has no rows (and must not divide by zero).
    if (*displayHeight <= 0)
        return false;
    *rowHeight = 2.0f * kRowPixels / static_cast<float>(*displayHeight);
    return true;
}

// Returns the y below the last row drawn, so the last row itself lies one rowHeight higher.
float ConsoleUIGroup::DrawChildren(List<ConsoleUIGroup*>::const_iterator first, uint32_t count, float x,
                                   float y, float rowHeight) const
{
    for (auto it = first; count > 0 && it != m_children.end(); ++it, --count) {
        (*it)->Draw(x, y, *it == m_selected);
        y -= rowHeight;
    }
    return y;
}

// ---- ConsoleUIMenu

ConsoleUIMenu::ConsoleUIMenu(int32_t id, const String& title) : ConsoleUIGroup(id, title)
{
    AddFlags(kStackGroup | kLabelRow | kCentred);
}

bool ConsoleUIMenu::Activate()
{
    // The first activation only opens the menu; once it is open, activations go to its selected
    // child.
    if (IsOpen())
        return ConsoleUIGroup::Activate();
    Open();
    return false;
}

// ---- ConsoleUIScrollList

ConsoleUIScrollList::ConsoleUIScrollList(int32_t id, const String& title) : ConsoleUIGroup(id, title)
{
    AddFlags(kStackGroup | kLabelRow | kCentred);
}

bool ConsoleUIScrollList::SelectPrevious()
{
    // Draw sets m_visibleRows to at least 1, so 0 means the window has no size yet to scroll by,
    // and the selection stays put.
    if (m_visibleRows == 0 || !ConsoleUIGroup::SelectPrevious())
        return false;
    ScrollToSelection();
    return true;
}

bool ConsoleUIScrollList::SelectNext()
{
    if (m_visibleRows == 0 || !ConsoleUIGroup::SelectNext())
        return false;
    ScrollToSelection();
    return true;
}

// Moves the window just far enough to show the selection. With 10 rows from position 1, selecting
// 11 gives 11 - 10 + 1 = 2, so 2 to 11 show. Wrapping from the last child back to the first sets
// the window to 1 again.
void ConsoleUIScrollList::ScrollToSelection()
{
    uint32_t n = PositionOf(Selected());
    if (n == 0)
        return;
    if (n < m_firstVisible)
        m_firstVisible = n;
    else if (n >= m_firstVisible + m_visibleRows)
        m_firstVisible = n - m_visibleRows + 1;
}

void ConsoleUIScrollList::Draw(float x, float y, bool selected)
{
    float h = 0;
    int32_t height = 0;
    if (!RowMetrics(&h, &height))
        return;
    // A display too small for the margin still shows one row, so that the list stays usable.
    int32_t rows = (height - kMarginPixels) / kRowPixels;
    m_visibleRows = rows > 0 ? static_cast<uint32_t>(rows) : 1;

    // Centring counts the rows that can be shown, not all the children; otherwise a long list
    // would start far above the display.
    uint32_t count = static_cast<uint32_t>(ChildCount());
    if ((Flags() & kCentred) && IsOpen())
        y += CentringRise(count < m_visibleRows ? count : m_visibleRows, h);
    if (Flags() & kLabelRow) {
        DrawLabel(x, y, selected);
        y -= h;
    }
    if (!IsOpen())
        return;

    auto first = Children().begin();
    for (uint32_t i = 1; i < m_firstVisible && first != Children().end(); ++i)
        ++first;
    // Stops for an empty list, and for one that now has fewer children than were scrolled past; in
    // that case the unsigned subtraction below would wrap to a huge count.
    if (first == Children().end())
        return;
    // RowMetrics has already returned false if there is no device, which is why this pointer is
    // used without a test.
    DebugTextDevice* device = DebugTextDevice::Current();
    float markerX = x - 2.0f * h;
    if (m_firstVisible != 1)
        device->PrintAt(markerX, y, "%s", kMoreAbove);
    // With 25 children, 10 rows and the window at 21, this gives 25 - 20 = 5 rows, and 20 + 5 is
    // not below 25, so the lower marker is left out. At 11 it gives 10 rows after clipping, and 10
    // + 10 < 25 draws the marker.
    uint32_t shown = count - (m_firstVisible - 1);
    if (shown > m_visibleRows)
        shown = m_visibleRows;
    float below = DrawChildren(first, shown, x, y, h);
    if (m_firstVisible - 1 + shown < count)
        device->PrintAt(markerX, below + h, "%s", kMoreBelow);
}

// ---- ConsoleUIMenuBar

ConsoleUIMenuBar::ConsoleUIMenuBar(int32_t id) : ConsoleUIGroup(id, String())
{
    AddFlags(kOpen | kCentred);
}

// The bar stays open and on the stack; it closes only a selected child that has no stack entry of
// its own. ConsoleUIStack::Back therefore switches the console off itself when the bar is the only
// entry.
bool ConsoleUIMenuBar::Close()
{
    ConsoleUIGroup* child = Selected();
    if (child && child->IsOpen() && !(child->Flags() & kStackGroup))
        child->Close();
    return true;
}

// ---- ConsoleUIActionItem

ConsoleUIActionItem::ConsoleUIActionItem(int32_t id, const String& title, ConsoleUIAction action)
    : ConsoleUIGroup(id, title), m_action(action)
{
    AddFlags(kLabelRow);
}

bool ConsoleUIActionItem::Close()
{
    if (!IsOpen())
        return true;
    ClearFlags(kOpen);
    return false;
}

bool ConsoleUIActionItem::Activate()
{
    if (m_action)
        m_action(this);
    return true;
}

// ---- ConsoleUIEditItem<bool>

ConsoleUIEditItem<bool>::ConsoleUIEditItem(int32_t id, const String& title, bool value,
                                           ConsoleUICheckChanged callback, uint32_t data)
    : ConsoleUIGroup(id, title), m_callback(callback), m_data(data), m_value(value)
{
    AddFlags(kLabelRow);
}

bool ConsoleUIEditItem<bool>::Activate()
{
    if (m_callback)
        m_callback(1, m_data);
    return true;
}

bool ConsoleUIEditItem<bool>::Increase()
{
    return Change(true);
}

bool ConsoleUIEditItem<bool>::Decrease()
{
    return Change(false);
}

// Increase ticks the box and Decrease clears it, whatever it held before, and both listeners are
// told even if nothing changed. The value is stored first, so they can read the new state from the
// item.
bool ConsoleUIEditItem<bool>::Change(bool value)
{
    m_value = value;
    if (m_callback)
        m_callback(value ? 1 : 0, m_data);
    DebugFlags::OnItemChanged(this);
    return true;
}

void ConsoleUIEditItem<bool>::Draw(float x, float y, bool selected)
{
    DebugTextDevice* device = DebugTextDevice::Current();
    if (!device)
        return;
    char mark = m_value ? 'X' : '_';
    if (selected)
        device->PrintAtColor(x, y, kSelectedColour.red, kSelectedColour.green, kSelectedColour.blue, "[%c] - %s",
                             mark, Title().CText());
    else
        device->PrintAt(x, y, "[%c] - %s", mark, Title().CText());
}

// ---- ConsoleUIStack


ConsoleUIStack::~ConsoleUIStack()
{
    // Entries above the bottom one are closed, not deleted: a group that is another's child is
    // deleted by its parent's destructor, and a second delete would free it twice.
    while (m_entries.Count() > 1) {
        int32_t before = m_entries.Count();
        m_entries.Back()->Close();
        // An entry that does not leave the stack when closed is taken off by hand.
        if (m_entries.Count() == before)
            m_entries.PopBack();
    }
    while (!m_entries.IsEmpty()) {
        ConsoleUIGroup* entry = m_entries.Back();
        // Popped before the delete, so the list does not hold a dying group while its destructor
        // runs.
        m_entries.PopBack();
        delete entry;
    }
}

void ConsoleUIStack::AppendEntry(ConsoleUIGroup* group)
{
    m_entries.PushBack(group);
}

// Searches from the top down and removes one entry. Finding none is normal, as every group's
// destructor calls this, whether or not the group was on the stack.
bool ConsoleUIStack::RemoveEntry(const ConsoleUIGroup* group)
{
    for (auto it = m_entries.end(); it != m_entries.begin();) {
        --it;
        if (*it == group) {
            m_entries.Erase(it);
            return true;
        }
    }
    return false;
}

ConsoleUIGroup* ConsoleUIStack::FindGroup(int32_t id) const
{
    for (ConsoleUIGroup* entry : m_entries) {
        if (entry->Id() == id)
            return entry;
        if (ConsoleUIGroup* found = entry->FindChild(id))
            return found;
    }
    return nullptr;
}

bool ConsoleUIStack::Back()
{
    if (!m_active || m_entries.IsEmpty())
        return false;
    // Tested before Close, which may shrink the stack: with two entries Back returns to the lower
    // one and the console stays active.
    if (m_entries.Count() == 1)
        m_active = false;
    m_entries.Back()->Close();
    return true;
}

bool ConsoleUIStack::ToFocus(bool (ConsoleUIGroup::*operation)())
{
    ConsoleUIGroup* focus = Focus();
    return focus && (focus->*operation)();
}

bool ConsoleUIStack::Activate()
{
    return ToFocus(&ConsoleUIGroup::Activate);
}

bool ConsoleUIStack::SelectPrevious()
{
    return ToFocus(&ConsoleUIGroup::SelectPrevious);
}

bool ConsoleUIStack::SelectNext()
{
    return ToFocus(&ConsoleUIGroup::SelectNext);
}

bool ConsoleUIStack::Increase()
{
    return ToFocus(&ConsoleUIGroup::Increase);
}

bool ConsoleUIStack::Decrease()
{
    return ToFocus(&ConsoleUIGroup::Decrease);
}

void ConsoleUIStack::Draw()
{
    if (!m_active || m_entries.IsEmpty() || !DebugTextDevice::Current())
        return;
    // Only the last entry is drawn, so an opened menu takes the place of the one beneath it.
    m_entries.Back()->Draw(kDrawX, kDrawY, false);
}

// Reading clears the request, so it closes the console once. ConsoleKeys asks after Activate has
// returned, so the groups are not closed while an item's action is still running.
bool ConsoleUIStack::TakeCloseRequest()
{
    bool requested = m_closeRequested;
    m_closeRequested = false;
    return requested;
}

void ConsoleUIStack::CloseAll()
{
    // Each Back takes an entry off or makes the console inactive; the bound only guards against an
    // entry that stays on the stack when closed.
    for (int32_t guard = m_entries.Count() + 1; m_active && guard > 0; --guard)
        Back();
    // Needed for an empty stack, where Back does nothing, and for a guard that has run out.
    m_active = false;
}

} // namespace vyk
