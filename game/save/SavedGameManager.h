#pragma once

#include "game/save/CheckpointID.h"
#include "game/save/SavedGameData.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/memory/Installed.h"
#include "vykSys/memory/Service.h"
#include "vykSys/text/String.h"
#include "vykSys/text/WString.h"

#include <cstdint>

namespace vyk {
class File;
class FileSystem;
class MemoryUnit;
} // namespace vyk

// When a record file was last written, in local time.
struct SaveTimestamp {
    int16_t year = 0;
    int8_t month = 0; // 0 to 11
    int8_t day = 0;   // 1 to 31
    int32_t seconds = 0; // since midnight
};

// A folder as the unit lists it. A save folder's name has exactly 7 characters, "Save " and two digits
// giving a slot number below 50.
struct SaveFolderName {
    static constexpr int32_t kSlotCount = 50;

    bool valid = false;
    WString name;
    int32_t slot = 0;

    static SaveFolderName Parse(const WString& name);
    // "Save %02d" of the slot.
    static SaveFolderName OfSlot(int32_t slot);
};

// A listed save's status.
enum SaveSlotStatus : int32_t { kSaveSlotOk = 0, kSaveSlotOlderVersion = 1, kSaveSlotCorrupted = 2 };

// One listed save: the checkpoint and the time only for a readable one.
struct SaveSlotInfo {
    int32_t status = kSaveSlotCorrupted;
    SaveFolderName folder;
    CheckpointID checkpoint;
    SaveTimestamp timestamp;
};

using SaveSlotList = vyk::Array<SaveSlotInfo>;

// The player's side of the saved games while the player lives: the root installs it, so that a write
// takes the player's values as they are at that moment.
class SavedGamePlayerLink : public vyk::Installed<SavedGamePlayerLink> {
public:
    virtual ~SavedGamePlayerLink() = default;
    virtual void FillRecord(SavedPlayerRecord& record) const = 0;
};

// The one object through which the game captures, lists, writes, reads and restores saved games. It
// holds the current game (captured at the last checkpoint or read from a save folder) and whether a
// restore is under way. Saves live on a memory unit of the file-system manager, one per folder "Save 00"
// to "Save 49", each holding the record file "game.zr2". The PC's form is WinSavedGameManager.
class SavedGameManager : public vyk::Service<SavedGameManager, vyk::AllocKind::Game, "SavedGameManager"> {
public:
    static constexpr const char* kRecordFileName = "game.zr2";

    virtual ~SavedGameManager() = default;

    // The text of a timestamp's date and time, at most 16 characters each.
    virtual void FormatDate(vyk::String& text, const SaveTimestamp& timestamp) const = 0;
    virtual void FormatTime(vyk::String& text, const SaveTimestamp& timestamp) const = 0;
    // The bytes a save needs on the unit.
    virtual uint32_t SaveSize() const = 0;
    virtual bool ValidateSaveFolder(vyk::FileSystem* /*folder*/) { return true; }
    // Whether the unit has room for the record in place of the folder's own.
    virtual bool IsSufficientSpaceToOverwrite(int32_t unit, const SaveFolderName& folder) = 0;
    virtual bool IsSufficientSpace(int32_t unit) = 0;
    virtual bool FinishSave(vyk::FileSystem* /*folder*/, const SaveFolderName& /*name*/) { return true; }

    // Starts switching the loaded regions to the saved game's: all replaces every loaded region; keepHud
    // keeps the HUD as it is (a game restored past its level's start). The game hook installs it.
    using RestoreStarter = void (*)(const vyk::Array<vyk::String>& regions, bool all, bool keepHud);
    static void SetRestoreStarter(RestoreStarter starter);

    // A new current game: the regions loaded once the region queue has run, in ascending order, with
    // the checkpoint's region appended when absent, and the player's values.
    void CaptureGame(const SavedPlayerRecord& player);
    // The current game takes the player's values again; "Attempting to update non-existent game." without.
    void UpdateGame(const SavedPlayerRecord& player);
    // Appends the unit's save folders, each with its status, sorted by slot; false when the unit is not
    // ready or cannot be listed.
    bool ScanSaves(int32_t unit, SaveSlotList& list);
    bool CanWrite(int32_t unit, const WString& folder);
    // Writes the current game into the folder, or into the first free "Save nn" for an empty name; the
    // record file is replaced whole, so a failed write leaves the folder's old save as it was.
    bool WriteGame(int32_t unit, const WString& folder);
    // Reads the folder's record into the current game; a record that cannot be read drops the current
    // game.
    bool ReadGame(int32_t unit, const WString& folder);
    // Restores the current game: the restore is under way from then on, the restore's sound groups are
    // muted, the cheat flag is the game's, and the starter gets the game's regions, the flag as all (1
    // from the front end's load, 0 for a reload after the player's death) and whether the checkpoint lies
    // past its level's start. False, with "SavedGameManager : trying to restore non-existent game",
    // when there is no current game.
    bool RestoreGame(bool flag);
    // Drops the current game; "SavedGameManager : trying to dump non-existent game" when there is none.
    void DumpGame();
    // The menu line of a listed save.
    void DescribeSave(vyk::String& text, const SaveSlotInfo& info) const;
    // The folder's record opened for reading, with its time; null when the folder or its record is
    // missing or the folder is refused. Creates no folder.
    vyk::File* GetSavedGameDataFile(int32_t unit, const WString& folder, SaveTimestamp* timestamp);

    // Whether a restore is under way, for the player's start to take the saved record.
    bool IsRestoring() const { return m_restoring; }
    // The restore is over: the game hook applied it, or the level was left.
    void ClearRestoring() { m_restoring = false; }
    // Readies the current game for the player's start; nothing to do on this platform.
    void PrepareRestore() {}
    bool HasGame() const { return m_game.Get() != nullptr; }
    // The current game, or null.
    SavedGameData* CurrentGame() const { return m_game.Get(); }

protected:
    SavedGameManager() = default;

    // The unit of the file-system manager's index; null without one.
    static vyk::MemoryUnit* Unit(int32_t unit);
    // The folder's record opened for reading, only when folder and record exist; null otherwise.
    static vyk::File* OpenRecord(vyk::MemoryUnit* unit, const WString& folder);

private:
    // Reads the open record into a new game, which becomes the current one; false drops the current game.
    // name is how refusals name the file ("Save 03/game.zr2").
    bool LoadSavedGame(vyk::File* file, const char* name);
    // The folder of a new save: the first slot the unit's save folders leave free. False, with a line,
    // when a folder on the unit is no save folder or every slot is taken.
    static bool ChooseNewFolder(vyk::MemoryUnit* unit, SaveFolderName* chosen);

    vyk::RefCountPtr<SavedGameData> m_game;
    bool m_restoring = false;
};

// The PC's saved games: dates as "%d/%d/%d" (month, day, year), times on a 12-hour clock, a 460-byte
// save.
class WinSavedGameManager final : public SavedGameManager {
public:
    void FormatDate(vyk::String& text, const SaveTimestamp& timestamp) const override;
    void FormatTime(vyk::String& text, const SaveTimestamp& timestamp) const override;
    uint32_t SaveSize() const override { return uint32_t(SavedGameData::kRecordSize); }
    bool IsSufficientSpaceToOverwrite(int32_t unit, const SaveFolderName& folder) override;
    bool IsSufficientSpace(int32_t unit) override;
};

// The manager's lifecycle: the PC's manager made as the service.
void CreateGlobalSavedGameManager();
void DeleteGlobalSavedGameManager();

// Mutes or unmutes the sound groups "sfx/enviro/interactable", "vo/generalspeech" and "vo/ambient", in
// that order: a restore mutes them, the player's start without a restore and the end of a resurrection
// unmute them.
void SetSaveRestoreSoundsMuted(bool muted);
