#pragma once

#include "game/save/SavedGameManager.h"
#include "vykSys/containers/Array.h"

class GameMenu;
class GameMenuItem;

// The saves of unit 0 as rows of a menu: one item per listed save, in slot order, each showing the save's
// description and mapped back to a copy of its scan record. The list owns its items; deleting it deletes
// them, and each leaves the menu it was added to as it goes.
class SavedGameMenuList {
public:
    static constexpr int32_t kUnit = 0;

    SavedGameMenuList();
    ~SavedGameMenuList();
    SavedGameMenuList(const SavedGameMenuList&) = delete;
    SavedGameMenuList& operator=(const SavedGameMenuList&) = delete;

    // Scans the unit and appends a new item per save to the menu; false, with no item added, when the
    // scan fails or there is no saved-game manager.
    bool Fill(GameMenu& menu);
    // The item of the readable save written last (date, then time of day); without a readable save the
    // first item; null for an empty list.
    GameMenuItem* MostRecentItem() const;
    bool Contains(const GameMenuItem* item) const;
    // The copy of the item's scan record; null for an item not in the list.
    const SaveSlotInfo* RecordOf(const GameMenuItem* item) const;
    int32_t Count() const { return m_entries.Count(); }

private:
    struct Entry {
        GameMenuItem* item;
        SaveSlotInfo record;
    };

    const Entry* Find(const GameMenuItem* item) const;

    vyk::Array<Entry> m_entries;
};
