#pragma once

#include "game/ui/menu/Menu.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/math/Vec4.h"

#include <cstdint>

namespace vyk {
class Model;
class PixmapFont;
class RenderDevice;
class Sound;
class StringTable;
class TextRenderer;
} // namespace vyk

class GameMenuItem;
class Text;

// A menu of text rows the player moves through with the HUD buttons: an optional prompt, then the items in
// the order added, a cursor beside the selected one, and at most a set number of rows at a time (the rest
// scroll). While open and enabled it reads the buttons every update: up and down move the selection one
// row a press (a press wraps around at the ends); a held button repeats after a delay and stops at them;
// choose chooses the selected item and back cancels the menu. The translation of its transform, in UI
// space (x from -1 to 1, y up, the screen's aspect kept), is the top left corner of the prompt; a menu
// never placed shows where the menu it opens over does. The rows are drawn with the text renderer.
class GameMenu : public Menu {
public:
    static constexpr const char* kFont = "main/main.fnt";
    static constexpr const char* kSelectSound = "sfx/ScriptedSND/General/MNU_select";
    static constexpr const char* kHighlightSound = "sfx/ScriptedSND/General/MNU_hilite";
    static constexpr const char* kCursorModel = "hud/curser";
    // The HUD channels of the game's Input the menu reads.
    static constexpr int32_t kUpChannel = 119;
    static constexpr int32_t kDownChannel = 120;
    static constexpr int32_t kBackChannel = 121;
    static constexpr int32_t kChooseChannel = 122;
    // A held up or down button repeats after the delay, then at every interval (seconds).
    static constexpr float kRepeatDelay = 0.4f;
    static constexpr float kRepeatInterval = 0.1f;

    // Takes a reference to the string table the menu's texts come from (null: none).
    explicit GameMenu(vyk::StringTable* table);
    ~GameMenu() override;

    // Appends the item (not owned) as the last row; an item already in a menu is refused.
    void AddItem(GameMenuItem* item);
    // Detaches every item (they are not deleted); clears the item count, the top row and the initial item.
    void RemoveAllItems();
    // With at least one item: selects the initial item (else the first), makes the first item the top row
    // and scrolls the selection into view.
    void ResetSelection();
    // The item selected first (null: the first item).
    void SetInitialItem(GameMenuItem* item);
    // The text shown above the items (null: no prompt).
    void SetPrompt(vyk::RefCountPtr<Text> prompt);
    // The transforms of the two ends of the scroll bar.
    void SetScrollBarStart(const vyk::Matrix& transform) { m_scrollBarStart = transform; }
    void SetScrollBarEnd(const vyk::Matrix& transform) { m_scrollBarEnd = transform; }
    // How many item rows are shown at a time (0: all); scrolls the selection into view.
    void SetVisibleRows(int32_t rows);
    // Selects the item at the index (clamped to the items) and scrolls it into view; the listeners hear
    // the old index left and the new one reached, and the highlight sound plays when the index changes.
    void Select(int32_t index);

    // Places the menu: it no longer follows the menu it opens over.
    void SetTransform(const vyk::Matrix& transform) override;
    // A menu never placed takes the corner of the menu it opens over.
    void AttachToParent(Menu* parent) override;
    // Clears the buttons and selects the initial item before the listeners hear Opened.
    void NotifyOpened() override;
    // The buttons, navigation and sounds of one frame.
    void Update(float dt) override;
    // The prompt, the visible rows and the cursor, with the game's text renderer; nothing while closed or
    // while a sub-menu is open over it.
    void Draw() override;
    using Menu::Update;

    // Empties the queue of pressed buttons and releases every held one: none repeats until pressed again.
    void ClearButtons();

    int32_t ItemCount() const { return m_items.Count(); }
    GameMenuItem* Item(int32_t index) const { return m_items[index]; }
    // -1 without items.
    int32_t SelectedIndex() const { return m_selected; }
    GameMenuItem* SelectedItem() const;
    GameMenuItem* InitialItem() const { return m_initialItem; }
    int32_t TopItem() const { return m_topItem; }
    int32_t VisibleRows() const { return m_visibleRows; }
    Text* Prompt() const { return m_prompt.Get(); }
    vyk::StringTable* GetStringTable() const { return m_table.Get(); }
    const vyk::Matrix& ScrollBarStart() const { return m_scrollBarStart; }
    const vyk::Matrix& ScrollBarEnd() const { return m_scrollBarEnd; }

    // The two select sounds, counted apart: the first plays when an item is chosen, the second when the
    // menu is backed out of. Play them with PlaySound2DKept: PlaySound2D drops the reference it is given.
    vyk::RefCountPtr<vyk::Sound> m_selectSound;
    vyk::RefCountPtr<vyk::Sound> m_secondSelectSound;
    // The space between the prompt and the first item, in pixels of the 640 by 480 frame.
    float m_promptGap = 25.0f;

private:
    friend class GameMenuItem;

    enum class Button : int32_t { Up, Down, Back, Choose, Count };
    struct Press {
        Button button;
        bool repeat;
    };
    struct Repeater {
        bool held = false;
        float untilRepeat = 0.0f;
    };

    void ReadButtons(float dt);
    void Act(const Press& press);
    void Move(int32_t step, bool repeat);
    void ScrollToSelection();
    void ForgetItem(GameMenuItem* item);
    // Draws the text with its top at the height; answers the height of its rows (one row at least).
    static float DrawAtTop(Text& text, float x, float top, vyk::TextRenderer& renderer, const vyk::Vec4& colour);
    // Beside the item of the left edge x and middle centreY, one line height to its left, in the text
    // renderer's space.
    void DrawCursor(vyk::RenderDevice& device, float x, float centreY, float lineHeight);

    vyk::RefCountPtr<vyk::StringTable> m_table;
    vyk::RefCountPtr<vyk::PixmapFont> m_font;
    vyk::RefCountPtr<vyk::Sound> m_highlightSound;
    vyk::RefCountPtr<vyk::Model> m_cursor;
    vyk::RefCountPtr<Text> m_prompt;
    vyk::Array<GameMenuItem*> m_items;
    GameMenuItem* m_initialItem = nullptr;
    int32_t m_selected = -1;
    int32_t m_topItem = 0;
    int32_t m_visibleRows = 0;
    vyk::Matrix m_scrollBarStart;
    vyk::Matrix m_scrollBarEnd;
    vyk::Array<Press> m_queue;
    Repeater m_repeaters[2]; // up and down
    bool m_placed = false;
};
