/*
 * Builds menu rows from a scan of the save unit and answers questions about them from its own
 * entries. Fill pairs each new item with its scan record; MostRecentItem picks from those records,
 * while Contains and RecordOf both go through Find, which compares item pointers.
 */
#include "game/ui/menu/SavedGameMenuList.h"

#include "game/ui/menu/GameMenu.h"
#include "game/ui/menu/GameMenuItem.h"
#include "vykSys/log/DebugLog.h"

namespace {

// Whether the first time stamp is later than the second: the date first, then the time of day.
bool IsLater(const SaveTimestamp& a, const SaveTimestamp& b)
{
    // A field counts only when those before it are equal: year 2, month 1 is later than year 1,
    // month 12. Equal stamps give false.
    if (a.year != b.year)
        return a.year > b.year;
    if (a.month != b.month)
        return a.month > b.month;
    if (a.day != b.day)
        return a.day > b.day;
    return a.seconds > b.seconds;
}

} // namespace

SavedGameMenuList::SavedGameMenuList() : m_entries(vyk::AllocKind::Ui) {}

SavedGameMenuList::~SavedGameMenuList()
{
    for (Entry& entry : m_entries)
        delete entry.item;
}

bool SavedGameMenuList::Fill(GameMenu& menu)
{
    SavedGameManager* manager = SavedGameManager::Instance();
    if (!manager) {
        DebugPrint("SavedGameMenuList::Fill: there is no saved-game manager\n");
        return false;
    }
    SaveSlotList saves(vyk::AllocKind::Ui);
    if (!manager->ScanSaves(kUnit, saves))
        return false;
    for (const SaveSlotInfo& save : saves) {
        vyk::String description;
        manager->DescribeSave(description, save);
        GameMenuItem* item = new (vyk::AllocKind::Ui) GameMenuItem(description);
        // Nothing empties the entries first, so a second Fill lists the saves again behind the
        // earlier rows.
        m_entries.Add({item, save});
        menu.AddItem(item);
    }
    return true;
}

GameMenuItem* SavedGameMenuList::MostRecentItem() const
{
    const Entry* latest = nullptr;
    for (const Entry& entry : m_entries) {
        if (entry.record.status != kSaveSlotOk)
            continue;
        // Only a strictly later stamp replaces the candidate, so of two equal ones the earlier row
        // wins.
        if (!latest || IsLater(entry.record.timestamp, latest->record.timestamp))
            latest = &entry;
    }
    if (latest)
        return latest->item;
    return m_entries.IsEmpty() ? nullptr : m_entries[0].item;
}

bool SavedGameMenuList::Contains(const GameMenuItem* item) const
{
    return Find(item) != nullptr;
}

const SaveSlotInfo* SavedGameMenuList::RecordOf(const GameMenuItem* item) const
{
    const Entry* entry = Find(item);
    // Points into the entries, so it lasts no longer than the list.
    return entry ? &entry->record : nullptr;
}

const SavedGameMenuList::Entry* SavedGameMenuList::Find(const GameMenuItem* item) const
{
    if (!item)
        return nullptr;
    for (const Entry& entry : m_entries) {
        if (entry.item == item)
            return &entry;
    }
    return nullptr;
}
