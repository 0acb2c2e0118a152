#include "game/ui/menu/GameMenu.h"

#include "game/input/Input.h"
#include "game/ui/component/Text.h"
#include "game/ui/component/UI.h"
#include "game/ui/menu/GameMenuItem.h"
#include "vykRender/device/RenderDevice.h"
#include "vykRender/device/TextRenderer.h"
#include "vykRender/font/FontScale.h"
#include "vykRender/font/PixmapFont.h"
#include "vykRender/font/PixmapFontManager.h"
#include "vykRender/model/Model.h"
#include "vykRender/model/ModelManager.h"
#include "vykRender/renderdata/RenderContext.h"
#include "vykSound/core/Sound.h"
#include "vykFile/tables/StringTable.h"
#include "vykSys/text/Symbol.h"

#include <algorithm>

namespace {

// The channel of each button, in the order of GameMenu's buttons.
constexpr int32_t kButtonChannels[] = {GameMenu::kUpChannel, GameMenu::kDownChannel, GameMenu::kBackChannel,
                                       GameMenu::kChooseChannel};
constexpr int32_t kDirectionCount = 2;

// Half the height of the 640 by 480 frame: pixels per unit of the text renderer's space upward.
constexpr float kHalfFrameHeight = 240.0f;
// UI space keeps the frame's aspect (x from -1 to 1, y from -0.75 to 0.75) where the text renderer's
// space stretches y to -1 to 1: its y is UI space's times this.
constexpr float kTextPerUiHeight = 4.0f / 3.0f;

// Pixels of the orthographic view's logical frame per unit of UI space, the same across and upward.
constexpr float kPixelsPerUiUnit = vyk::RenderDevice::kUnitGridWidth;

// The cursor's draw flags: all of them, as a model instance starts with.
constexpr uint32_t kCursorDrawFlags = 0xFFFF;

const vyk::Vec4 kSelectedColour{1.0f, 1.0f, 1.0f, 1.0f};
const vyk::Vec4 kRowColour{0.7f, 0.7f, 0.7f, 1.0f};

} // namespace

GameMenu::GameMenu(vyk::StringTable* table)
    : m_table(table), m_items(vyk::AllocKind::Ui), m_queue(vyk::AllocKind::Ui)
{
    m_selectSound = UI::GetSound(kSelectSound);
    m_secondSelectSound = UI::GetSound(kSelectSound);
    m_highlightSound = UI::GetSound(kHighlightSound);
    if (vyk::PixmapFontManager* fonts = vyk::PixmapFontManager::Instance())
        m_font = fonts->GetFont(vyk::Symbol::FromText(kFont));
    if (vyk::ModelManager* models = vyk::ModelManager::Instance())
        m_cursor = models->GetModel(vyk::Symbol::FromText(kCursorModel));
    SetVisible(true);
}

GameMenu::~GameMenu()
{
    for (GameMenuItem* item : m_items)
        item->m_menu = nullptr;
}

void GameMenu::AddItem(GameMenuItem* item)
{
    if (!item || item->m_menu)
        return;
    m_items.Add(item);
    item->m_menu = this;
    AddChild(item);
    if (m_selected < 0)
        m_selected = 0;
}

void GameMenu::RemoveAllItems()
{
    for (GameMenuItem* item : m_items) {
        item->m_menu = nullptr;
        RemoveChild(item);
    }
    m_items.Clear();
    m_selected = -1;
    m_topItem = 0;
    m_initialItem = nullptr;
}

void GameMenu::ResetSelection()
{
    if (m_items.IsEmpty())
        return;
    m_selected = std::max(m_items.IndexOf(m_initialItem), 0);
    m_topItem = 0;
    ScrollToSelection();
}

void GameMenu::SetInitialItem(GameMenuItem* item)
{
    m_initialItem = item;
}

void GameMenu::SetPrompt(vyk::RefCountPtr<Text> prompt)
{
    m_prompt = std::move(prompt);
}

void GameMenu::SetVisibleRows(int32_t rows)
{
    m_visibleRows = std::max(rows, 0);
    ScrollToSelection();
}

void GameMenu::Select(int32_t index)
{
    if (m_items.IsEmpty())
        return;
    index = std::clamp(index, 0, m_items.Count() - 1);
    const int32_t old = m_selected;
    m_selected = index;
    ScrollToSelection();
    if (index == old)
        return;
    if (old >= 0)
        NotifyItemDeselected(old);
    NotifyItemSelected(index);
    PlaySound2DKept(m_highlightSound);
}

GameMenuItem* GameMenu::SelectedItem() const
{
    return m_selected >= 0 && m_selected < m_items.Count() ? m_items[m_selected] : nullptr;
}

void GameMenu::SetTransform(const vyk::Matrix& transform)
{
    m_placed = true;
    Menu::SetTransform(transform);
}

void GameMenu::AttachToParent(Menu* parent)
{
    if (!m_placed && parent)
        Menu::SetTransform(parent->GetTransform());
    Menu::AttachToParent(parent);
}

void GameMenu::NotifyOpened()
{
    ClearButtons();
    ResetSelection();
    Menu::NotifyOpened();
}

void GameMenu::Update(float dt)
{
    if (!IsOpen() || !IsEnabled()) {
        ClearButtons();
        return;
    }
    ReadButtons(dt);
    // A press may close the menu or open a sub-menu over it: the presses after it are dropped.
    while (!m_queue.IsEmpty() && IsOpen() && IsEnabled()) {
        const Press press = m_queue[0];
        m_queue.RemoveAt(0);
        Act(press);
    }
    if (!IsOpen() || !IsEnabled())
        ClearButtons();
}

void GameMenu::ClearButtons()
{
    m_queue.Clear();
    for (Repeater& repeater : m_repeaters)
        repeater = Repeater();
}

void GameMenu::ReadButtons(float dt)
{
    const Input* input = Input::Instance();
    for (int32_t button = 0; button < int32_t(Button::Count); ++button) {
        const int32_t state = input->Digital(kButtonChannels[button]);
        const bool direction = button < kDirectionCount;
        if (state & vyk::DigitalPressed) {
            m_queue.Add({Button(button), false});
            if (direction)
                m_repeaters[button] = {true, kRepeatDelay};
            continue;
        }
        if (!direction || !m_repeaters[button].held)
            continue;
        Repeater& repeater = m_repeaters[button];
        if (!(state & vyk::DigitalDown)) {
            repeater.held = false;
            continue;
        }
        // At most one repeat a frame, however long the frame.
        repeater.untilRepeat -= dt;
        if (repeater.untilRepeat <= 0.0f) {
            m_queue.Add({Button(button), true});
            repeater.untilRepeat = std::max(repeater.untilRepeat + kRepeatInterval, 0.0f);
        }
    }
}

void GameMenu::Act(const Press& press)
{
    switch (press.button) {
    case Button::Up:
        Move(-1, press.repeat);
        break;
    case Button::Down:
        Move(1, press.repeat);
        break;
    case Button::Choose:
        if (GameMenuItem* item = SelectedItem()) {
            // Consumed, so that a menu this choice opens does not take the same press.
            Input::Instance()->Latch(kChooseChannel);
            PlaySound2DKept(m_selectSound);
            item->Choose(*this);
        }
        break;
    case Button::Back:
        Input::Instance()->Latch(kBackChannel);
        Cancel();
        break;
    case Button::Count:
        break;
    }
}

void GameMenu::Move(int32_t step, bool repeat)
{
    const int32_t count = m_items.Count();
    if (count == 0)
        return;
    int32_t next = m_selected < 0 ? (step > 0 ? 0 : count - 1) : m_selected + step;
    if (next < 0 || next >= count) {
        if (repeat)
            return;
        next = (next + count) % count;
    }
    Select(next);
}

void GameMenu::ScrollToSelection()
{
    const int32_t count = m_items.Count();
    if (m_visibleRows <= 0 || count <= m_visibleRows) {
        m_topItem = 0;
        return;
    }
    m_topItem = std::clamp(m_topItem, 0, count - m_visibleRows);
    if (m_selected < 0)
        return;
    if (m_selected < m_topItem)
        m_topItem = m_selected;
    else if (m_selected >= m_topItem + m_visibleRows)
        m_topItem = m_selected - m_visibleRows + 1;
}

void GameMenu::ForgetItem(GameMenuItem* item)
{
    const int32_t index = m_items.RemoveFirst(item);
    if (index < 0)
        return;
    if (m_initialItem == item)
        m_initialItem = nullptr;
    if (index < m_selected || m_selected >= m_items.Count())
        --m_selected;
    if (m_items.IsEmpty())
        m_selected = -1;
    ScrollToSelection();
}

void GameMenu::Draw()
{
    vyk::RenderDevice* device = vyk::RenderDevice::Instance();
    vyk::TextRenderer* renderer = device ? device->GetTextRenderer() : nullptr;
    // A page at a time: while a sub-menu is open, it alone shows.
    if (!IsOpen() || SubMenu() || !renderer)
        return;
    if (m_font)
        vyk::ScaleFontToScreen(*device, m_font.Get());
    vyk::Vec3 corner;
    GetTransform().GetTranslation(&corner);
    float top = corner.y * kTextPerUiHeight;
    if (m_prompt)
        top -= DrawAtTop(*m_prompt, corner.x, top, *renderer, kSelectedColour) + m_promptGap / kHalfFrameHeight;
    const int32_t end = m_visibleRows > 0 ? std::min(m_items.Count(), m_topItem + m_visibleRows) : m_items.Count();
    for (int32_t i = m_topItem; i < end; ++i) {
        Text* text = m_items[i]->GetText();
        if (!text)
            continue;
        const bool selected = i == m_selected;
        const float height = DrawAtTop(*text, corner.x, top, *renderer, selected ? kSelectedColour : kRowColour);
        // One line's height left of the column whatever the item's rows, so that it keeps one column.
        if (selected)
            DrawCursor(*device, corner.x, top - height / 2.0f, renderer->GetLineHeight());
        top -= height;
    }
}

float GameMenu::DrawAtTop(Text& text, float x, float top, vyk::TextRenderer& renderer, const vyk::Vec4& colour)
{
    text.Measure(renderer);
    // Text draws the lower edge of its last row at y and the rows before it above. Centred rows are centred
    // on each other: the block's left edge stays at x, beside the cursor, like every other row.
    const float left = text.GetAlign() == Text::Align::Centre ? x + text.Width() * 0.5f : x;
    text.Draw(left, top - text.Height(), renderer, colour);
    return std::max(text.Height(), renderer.GetLineHeight());
}

void GameMenu::DrawCursor(vyk::RenderDevice& device, float x, float centreY, float lineHeight)
{
    if (!m_cursor)
        return;
    // The UI is drawn through an orthographic view, whose units are pixels of the device's logical frame
    // about its centre, and the cursor model is made at its size in UI space around its origin: scaled to
    // pixels, it goes one line height left of the row, at its middle.
    const float uiRow = lineHeight / kTextPerUiHeight;
    vyk::Matrix placement;
    placement.SetDiagonal(kPixelsPerUiUnit, kPixelsPerUiUnit, kPixelsPerUiUnit);
    placement.SetTranslation(vyk::Vec3{device.UnitToScreenX(x - uiRow), device.UnitToScreenY(centreY), 0.0f});
    if (vyk::RenderContext* context = device.CreateFrameRenderContext(placement, kCursorDrawFlags, nullptr, nullptr))
        m_cursor->Draw(context, false, 0);
}
