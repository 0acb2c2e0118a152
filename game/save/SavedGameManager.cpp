/*
 * Keeps one current game and moves it between the player, the save folders of a memory unit and
 * the restore starter. CaptureGame or a successful load creates that game; updating, writing and
 * restoring refuse to run without it. Each save is a numbered folder with one record file in it,
 * and a folder name has to parse to a slot before its record is read or replaced. Files opened
 * through the helpers here belong to the caller, which deletes them.
 */
#include "game/save/SavedGameManager.h"

#include "game/keeper/GameKeeper.h"
#include "game/save/CheatFlag.h"
#include "vykFile/fs/File.h"
#include "vykFile/fs/FileSystem.h"
#include "vykFile/fs/FileSystemManager.h"
#include "vykFile/fs/HDFileSystem.h"
#include "vykFile/fs/MemoryFile.h"
#include "vykFile/fs/MemoryUnit.h"
#include "vykFile/tables/StringTableManager.h"
#include "vykScene/creature/DebugMessages.h"
#include "vykScene/region/RegionManager.h"
#include "vykSound/core/SoundManager.h"
#include "vykSound/core/SoundSource.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/text/Symbol.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

// While this is null, RestoreGame skips the call and still returns true.
SavedGameManager::RestoreStarter s_restoreStarter = nullptr;

constexpr const char* kStringTableName = "ui/UI";
// Texts of the menu lines are at most this long; longer ones are cut.
constexpr size_t kDescriptionSize = 80;
constexpr size_t kDateTimeSize = 16;

vyk::String RecordPath()
{
    return vyk::String::FromText(SavedGameManager::kRecordFileName);
}

// How messages name a folder's record: "Save 03/game.zr2".
vyk::String RecordLabel(const WString& folder)
{
    vyk::String label = folder.ToNarrow();
    label.AppendCText("/");
    label.AppendCText(SavedGameManager::kRecordFileName);
    return label;
}

// The next call on a save folder names its file below the folder itself.
void NextPathInFolder()
{
    // The mode is a global, so it is set afresh right before each call that takes the record's
    // path, even twice within one function.
    vyk::HDPathMode = vyk::kHDPathRooted;
}

// The table's text for the key, else the fallback.
vyk::String TableText(const vyk::StringTable* table, const char* key, const vyk::String& fallback)
{
    vyk::String text;
    return table && table->Lookup(vyk::Symbol::FromText(key), text) ? text : fallback;
}

} // namespace

SaveFolderName SaveFolderName::Parse(const WString& name)
{
    SaveFolderName parsed;
    parsed.name = name;
    if (name.Length() != 7)
        return parsed;
    // "Save " and exactly two digits: no blank, sign or other character stands for a digit, so that no two
    // folders name one slot.
    const vyk::String narrow = name.ToNarrow();
    const char* text = narrow.CText();
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // The tests stop at the first failure: text[5] is read only when the five characters before it
    // match, and text[6] only when text[5] is a digit. Both reads therefore stay within the string
    // and its terminator.
    if (std::strncmp(text, "Save ", 5) != 0 || !digit(text[5]) || !digit(text[6]))
        return parsed;
    // "Save 07" gives 0 * 10 + 7, slot 7, which the menu line shows as number 8.
    const int32_t number = (text[5] - '0') * 10 + (text[6] - '0');
    if (number >= kSlotCount)
        return parsed;
    parsed.valid = true;
    parsed.slot = number;
    return parsed;
}

// Going back through Parse means a slot out of range yields an invalid name: 100 prints as "Save
// 100", eight characters, and fails the length test.
SaveFolderName SaveFolderName::OfSlot(int32_t slot)
{
    char text[16];
    std::snprintf(text, sizeof text, "Save %02d", slot);
    WString name;
    name.FromNarrow(text, int32_t(std::strlen(text)));
    return Parse(name);
}

void SavedGameManager::SetRestoreStarter(RestoreStarter starter)
{
    s_restoreStarter = starter;
}

vyk::MemoryUnit* SavedGameManager::Unit(int32_t unit)
{
    vyk::FileSystemManager* files = vyk::FileSystemManager::Instance();
    return files ? files->GetMemoryUnit(unit) : nullptr;
}

// The caller has to delete the file. Unlike GetSavedGameDataFile, this does not validate the
// folder.
vyk::File* SavedGameManager::OpenRecord(vyk::MemoryUnit* unit, const WString& folder)
{
    const vyk::RefCountPtr<vyk::FileSystem> files = unit->OpenExistingFolder(folder);
    if (!files)
        return nullptr;
    NextPathInFolder();
    return files->Open(RecordPath(), vyk::File::kRead);
}

void SavedGameManager::CaptureGame(const SavedPlayerRecord& player)
{
    vyk::Array<vyk::String> regions(vyk::AllocKind::Game);
    if (vyk::RegionManager* regionManager = vyk::RegionManager::Instance()) {
        for (const vyk::String& name : regionManager->NamesAfterQueue())
            regions.Add(name);
    }
    // A restore hands this list to the starter, so the checkpoint's own region has to be in it;
    // the test keeps it from being added twice.
    if (!regions.Contains(player.checkpoint.region))
        regions.Add(player.checkpoint.region);
    if (player.showCheckpointInfo) {
        vyk::DebugMessages::Add("----checkpoint-regions----");
        for (const vyk::String& region : regions)
            vyk::DebugMessages::Add("%s", region.CText());
        vyk::DebugMessages::Add("--------------------------");
    }
    // The manager's reference moves to the new object. A restore still holding the previous game
    // keeps that one alive.
    m_game = new (vyk::AllocKind::Game) SavedGameData(regions, player);
}

void SavedGameManager::UpdateGame(const SavedPlayerRecord& player)
{
    if (!m_game) {
        DebugPrint("Attempting to update non-existent game.\n");
        return;
    }
    m_game->UpdateFromPlayer(player);
}

vyk::File* SavedGameManager::GetSavedGameDataFile(int32_t unit, const WString& folder, SaveTimestamp* timestamp)
{
    vyk::MemoryUnit* memoryUnit = Unit(unit);
    if (!memoryUnit)
        return nullptr;
    const vyk::RefCountPtr<vyk::FileSystem> files = memoryUnit->OpenExistingFolder(folder);
    if (!files)
        return nullptr;
    vyk::FileTime time;
    NextPathInFolder();
    // A folder without a record ends here, before validation. The path mode is set again below
    // because these two calls come between it and the open.
    if (!files->GetFileTime(RecordPath(), &time) || !ValidateSaveFolder(files.Get()))
        return nullptr;
    NextPathInFolder();
    vyk::File* file = files->Open(RecordPath(), vyk::File::kRead);
    if (file && timestamp) {
        timestamp->year = int16_t(time.year);
        // The month is passed on as the file time counts it; FormatDate adds the 1 for display.
        timestamp->month = int8_t(time.month);
        timestamp->day = int8_t(time.day);
        timestamp->seconds = int32_t(time.seconds);
    }
    return file;
}

// Adds to the list without emptying it, and the sort at the end covers the whole list, so a caller
// who wants this unit's saves alone passes an empty one.
bool SavedGameManager::ScanSaves(int32_t unit, SaveSlotList& list)
{
    vyk::MemoryUnit* memoryUnit = Unit(unit);
    vyk::Array<WString> folders(vyk::AllocKind::Game);
    if (!memoryUnit || memoryUnit->GetStatus() != vyk::MemoryUnit::kReady)
        return false;
    // Runs before the folders are listed, so the listing shows the unit as this clean-up leaves
    // it.
    memoryUnit->RemoveUnfinishedWrites(RecordPath());
    if (!memoryUnit->ListFolders(folders))
        return false;
    for (const WString& folder : folders) {
        SaveSlotInfo info;
        info.folder = SaveFolderName::Parse(folder);
        if (!info.folder.valid)
            continue;
        SaveTimestamp timestamp;
        // A folder whose record cannot be opened is still listed, with the status that
        // SaveSlotInfo starts with.
        if (vyk::File* file = GetSavedGameDataFile(unit, folder, &timestamp)) {
            CheckpointID checkpoint;
            // The answer is stored as the slot status unchanged, so kSaveSlotOk has to equal
            // SavedGameData::kCurrent. Changing either enumeration means changing both.
            info.status = SavedGameData::CheckHeader(file, &checkpoint, RecordLabel(folder).CText());
            delete file;
            if (info.status == kSaveSlotOk) {
                info.checkpoint = checkpoint;
                info.timestamp = timestamp;
            }
        }
        list.Add(info);
    }
    std::sort(list.begin(), list.end(),
              [](const SaveSlotInfo& a, const SaveSlotInfo& b) { return a.folder.slot < b.folder.slot; });
    return true;
}

bool SavedGameManager::CanWrite(int32_t unit, const WString& folder)
{
    vyk::MemoryUnit* memoryUnit = Unit(unit);
    if (!memoryUnit || memoryUnit->GetStatus() != vyk::MemoryUnit::kReady)
        return false;
    const SaveFolderName name = SaveFolderName::Parse(folder);
    // A name that does not parse is measured as a new save. That covers the empty name; WriteGame
    // itself turns away other bad names.
    return name.valid ? IsSufficientSpaceToOverwrite(unit, name) : IsSufficientSpace(unit);
}

bool SavedGameManager::ChooseNewFolder(vyk::MemoryUnit* memoryUnit, SaveFolderName* chosen)
{
    vyk::Array<WString> folders(vyk::AllocKind::Game);
    if (!memoryUnit->ListFolders(folders))
        return false;
    vyk::Array<int32_t> slots(vyk::AllocKind::Game);
    for (const WString& folder : folders) {
        const SaveFolderName name = SaveFolderName::Parse(folder);
        if (!name.valid) {
            DebugPrint("SavedGameManager::WriteGame: the folder '%s' on the unit is no save folder, so no new save "
                       "can be made\n",
                       folder.ToNarrow().CText());
            return false;
        }
        slots.Add(name.slot);
    }
    std::sort(slots.begin(), slots.end());
    // The first slot number the sorted list skips.
    int32_t slot = 0;
    // With slots 0, 1 and 3 taken, slot climbs to 2 and stops because slots[2] is 3, so 2 is
    // chosen. No folders at all give 0, and an unbroken 0, 1, 2 gives 3.
    while (slot < slots.Count() && slots[slot] <= slot)
        ++slot;
    if (slot >= SaveFolderName::kSlotCount) {
        DebugPrint("SavedGameManager::WriteGame: every one of the %d save folders is taken\n", SaveFolderName::kSlotCount);
        return false;
    }
    *chosen = SaveFolderName::OfSlot(slot);
    return true;
}

bool SavedGameManager::WriteGame(int32_t unit, const WString& folder)
{
    if (!m_game) {
        DebugPrint("Attempting to save non-existent game.\n");
        return false;
    }
    if (!CanWrite(unit, folder))
        return false;
    // CanWrite has already found this unit and seen it ready, which is why the pointer is used
    // without another test.
    vyk::MemoryUnit* memoryUnit = Unit(unit);
    SaveFolderName chosen = SaveFolderName::Parse(folder);
    // An empty name asks for a new slot; anything else has to be a proper save folder name.
    if (folder.Length() > 0 && !chosen.valid) {
        DebugPrint("SavedGameManager::WriteGame: '%s' is no save folder name\n", folder.ToNarrow().CText());
        return false;
    }
    if (folder.Length() == 0 && !ChooseNewFolder(memoryUnit, &chosen))
        return false;
    // Null when no such folder exists yet, which is the case for a new slot and possible for a
    // valid name passed in. It picks the way of writing below.
    vyk::RefCountPtr<vyk::FileSystem> files = memoryUnit->OpenExistingFolder(chosen.name);

    // The player's values as they are now; without a player the game goes as it was captured.
    if (const SavedGamePlayerLink* player = SavedGamePlayerLink::Instance()) {
        SavedPlayerRecord record;
        player->FillRecord(record);
        // This changes the current game itself, and the change stays even when the write below
        // fails.
        m_game->UpdateFromPlayer(record);
    }
    // The record is completed in memory first, so a name that does not fit its block fails before
    // the unit is touched.
    vyk::MemoryFile record(vyk::AllocKind::Game);
    if (!m_game->Write(&record))
        return false;
    // The old save stays whole until the new one is complete on the disc, and a new folder shows only with
    // its whole record: a save that stops half-way never takes a slot.
    vyk::String failure;
    bool written;
    if (files) {
        NextPathInFolder();
        written = files->WriteWholeFile(RecordPath(), record.Bytes().begin(), uint32_t(record.Size()), &failure);
    } else {
        written = memoryUnit->WriteNewFolder(chosen.name, RecordPath(), record.Bytes().begin(),
                                             uint32_t(record.Size()), &failure);
        // A new folder can be opened only once it has been written; FinishSave needs its file
        // system.
        files = written ? memoryUnit->OpenExistingFolder(chosen.name) : nullptr;
    }
    if (!written) {
        DebugPrint("SavedGameManager::WriteGame: %s\n", failure.CText());
        return false;
    }
    return files && FinishSave(files.Get(), chosen);
}

// A record that cannot be opened leaves the current game as it was, whereas one that opens but is
// refused clears it through LoadSavedGame.
bool SavedGameManager::ReadGame(int32_t unit, const WString& folder)
{
    const SaveFolderName name = SaveFolderName::Parse(folder);
    vyk::MemoryUnit* memoryUnit = Unit(unit);
    if (!name.valid || !memoryUnit)
        return false;
    const vyk::String label = RecordLabel(folder);
    vyk::File* file = OpenRecord(memoryUnit, folder);
    if (!file) {
        DebugPrint("SavedGameManager::ReadGame: '%s' cannot be opened\n", label.CText());
        return false;
    }
    const bool read = LoadSavedGame(file, label.CText());
    delete file;
    return read;
}

bool SavedGameManager::LoadSavedGame(vyk::File* file, const char* name)
{
    // Reading goes into a fresh object, so a half-read game cannot become the current one.
    const vyk::RefCountPtr<SavedGameData> game = new (vyk::AllocKind::Game) SavedGameData();
    if (!game->Read(file, name)) {
        // The earlier game is dropped as well, so that a RestoreGame after a failed load refuses
        // instead of bringing back a different game.
        m_game = nullptr;
        return false;
    }
    m_game = game;
    return true;
}

bool SavedGameManager::RestoreGame(bool flag)
{
    if (!m_game) {
        DebugPrint("SavedGameManager : trying to restore non-existent game\n");
        return false;
    }
    // The starter may replace the current game; the restore goes on with this one.
    const vyk::RefCountPtr<SavedGameData> game = m_game;
    // The restoring flag and the muting both outlast this call; nothing in this function undoes
    // them.
    m_restoring = true;
    SetSaveRestoreSoundsMuted(true);
    // The saved value replaces the present one in both directions: a game saved without cheats
    // switches the flag off.
    CheatFlag() = game->cheatMode;
    const CheckpointID& checkpoint = game->checkpoint;
    // False only for the automatic start. A listed checkpoint that happens to have order 0 counts
    // as past it, because the name has to match too.
    const bool pastStart = !(checkpoint.order == 0.0f && checkpoint.checkpoint == CheckpointID::kAutoStart);
    if (s_restoreStarter)
        s_restoreStarter(game->regions, flag, pastStart);
    return true;
}

void SavedGameManager::DumpGame()
{
    if (!m_game)
        DebugPrint("SavedGameManager : trying to dump non-existent game\n");
    // Releases the manager's reference alone; the object lives on while someone else holds one.
    m_game = nullptr;
}

void SavedGameManager::DescribeSave(vyk::String& text, const SaveSlotInfo& info) const
{
    vyk::RefCountPtr<vyk::StringTable> table;
    if (vyk::StringTableManager* tables = vyk::StringTableManager::Instance())
        tables->Get(table, vyk::Symbol::FromText(kStringTableName));
    const vyk::String prefix = TableText(table.Get(), "savedgame_game_number_prefix", vyk::String::FromText("game"));
    // Slots count from 0, the numbers shown to the player from 1.
    const int32_t number = info.folder.slot + 1;
    char line[kDescriptionSize + 1];
    // Any status but ok is shown as corrupted, an older version included. The return matters:
    // ScanSaves fills in checkpoint and timestamp for good saves alone.
    if (info.status != kSaveSlotOk) {
        const vyk::String corrupted =
            TableText(table.Get(), "savedgame_desc_corrupted", vyk::String::FromText("(corrupted)"));
        std::snprintf(line, sizeof line, "@c%s %d: %s", prefix.CText(), number, corrupted.CText());
        text = vyk::String::FromText(line);
        return;
    }
    // Shown when the region has no level entry. It is printed as an argument and not as a format,
    // so its percent sign stands single while the formats below double theirs.
    char level[kDescriptionSize + 1] = "? ??%";
    if (const std::optional<GameKeeperLevel> tune = GameKeeper::FindLevelTune(info.checkpoint.region)) {
        vyk::String name = tune->Name();
        const vyk::String key = tune->NameKey();
        // The level's name is the table's text for its key; without a key, or without a text for
        // it, the name from the level entry stays.
        if (!key.IsEmpty())
            name = TableText(table.Get(), key.CText(), name);
        if (info.checkpoint.percent == 255)
            std::snprintf(level, sizeof level, "%s ??%%", name.CText());
        else
            std::snprintf(level, sizeof level, "%s %d%%", name.CText(), int(info.checkpoint.percent));
    }
    vyk::String date;
    vyk::String time;
    FormatDate(date, info.timestamp);
    FormatTime(time, info.timestamp);
    // With the fallback prefix, slot 2 at 40% in a level named Keep starts "@cgame 3: Keep 40%@n",
    // then come date and time. They stand last, so a long level name cuts them first.
    std::snprintf(line, sizeof line, "@c%s %d: %s@n%s %s", prefix.CText(), number, level, date.CText(), time.CText());
    text = vyk::String::FromText(line);
}

void WinSavedGameManager::FormatDate(vyk::String& text, const SaveTimestamp& timestamp) const
{
    char date[kDateTimeSize + 1];
    // The stored month counts from 0: month 0, day 5 prints as 1/5/ and the year.
    std::snprintf(date, sizeof date, "%d/%d/%d", timestamp.month + 1, timestamp.day, timestamp.year);
    text = vyk::String::FromText(date);
}

void WinSavedGameManager::FormatTime(vyk::String& text, const SaveTimestamp& timestamp) const
{
    const int32_t hour = timestamp.seconds / 3600;
    const int32_t minute = timestamp.seconds / 60 % 60;
    const int32_t second = timestamp.seconds % 60;
    // Hours 0 and 12 both leave remainder 0 and are shown as 12, as am and pm. For 47109 seconds
    // the hour is 13, the minute 5 and the second 9, which prints 1:05:09pm.
    const int32_t shown = hour % 12 == 0 ? 12 : hour % 12;
    char time[kDateTimeSize + 1];
    std::snprintf(time, sizeof time, "%d:%02d:%02d%s", shown, minute, second, hour < 12 ? "am" : "pm");
    text = vyk::String::FromText(time);
}

bool WinSavedGameManager::IsSufficientSpace(int32_t unit)
{
    vyk::MemoryUnit* memoryUnit = Unit(unit);
    return memoryUnit && memoryUnit->GetFreeSpace() >= SaveSize();
}

bool WinSavedGameManager::IsSufficientSpaceToOverwrite(int32_t unit, const SaveFolderName& folder)
{
    vyk::MemoryUnit* memoryUnit = Unit(unit);
    if (!memoryUnit)
        return false;
    vyk::File* file = OpenRecord(memoryUnit, folder.name);
    // Without a record to replace, the need is the same as for a new save.
    if (!file)
        return IsSufficientSpace(unit);
    // A size of zero or below must add nothing to the sum: a negative one cast to unsigned would
    // become an enormous number.
    const int64_t size = file->Size();
    delete file;
    // The free bytes may be all bits set: the sum needs more than 32 bits.
    return uint64_t(size > 0 ? size : 0) + memoryUnit->GetFreeSpace() >= uint64_t(SaveSize());
}

void CreateGlobalSavedGameManager()
{
    // The template argument picks the class whose date, time and space functions the manager's
    // shared code calls.
    SavedGameManager::Create<WinSavedGameManager>();
}

void DeleteGlobalSavedGameManager()
{
    SavedGameManager::Destroy();
}

void SetSaveRestoreSoundsMuted(bool muted)
{
    vyk::SoundManager* sounds = vyk::SoundManager::Instance();
    if (!sounds)
        return;
    // Muting and unmuting go through the same list, so a group added here is both silenced and
    // given back.
    for (const char* group : {"sfx/enviro/interactable", "vo/generalspeech", "vo/ambient"})
        sounds->GetGroup(vyk::Symbol::FromText(group))->SetMuted(muted);
}
