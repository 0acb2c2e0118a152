#pragma once

#include "game/save/SavedGameData.h"
#include "game/save/SavedGameManager.h"
#include "tests/support/ScopedService.h"
#include "tests/support/ScratchFolder.h"
#include "vykFile/fs/File.h"
#include "vykFile/fs/FileSystem.h"
#include "vykFile/fs/FileSystemManager.h"
#include "vykFile/fs/HDFileSystem.h"
#include "vykFile/fs/MemoryUnit.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/text/WString.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

// The saved-game manager over a save unit 0 kept in a scratch folder, and the ways a test puts saves on
// it: a record written by SavedGameData::Write with the local time it was last written, bytes past its
// end, or an empty folder. Made without the unit, the file-system manager has none, and every scan of
// unit 0 fails.
class ScratchSaveUnit {
public:
    // A local date and time of day; month 1 to 12.
    struct LocalTime {
        int year;
        int month;
        int day;
        int hour = 12;
        int minute = 0;
        int second = 0;
    };

    explicit ScratchSaveUnit(bool addUnit = true)
    {
        if (addUnit)
            files->AddMemoryUnit(vyk::String::FromText(Folder().c_str()), "saveslot");
    }

    // The unit's host folder.
    std::string Folder() const { return scratch / "saves"; }

    // A game that reads back: a record needs its checkpoint's names.
    static SavedGameData Game(float playTime = 0.0f)
    {
        SavedGameData game;
        game.checkpoint = CheckpointID(vyk::String::FromText("testcrypt"), vyk::String::FromText("auto_start"));
        game.playTime = playTime;
        return game;
    }

    // A player at the checkpoint of Game, played for the seconds: what a capture needs.
    static SavedPlayerRecord Player(float playTime = 0.0f)
    {
        SavedPlayerRecord player;
        player.checkpoint = Game().checkpoint;
        player.playTime = playTime;
        return player;
    }

    // The game's record in the folder, made when missing, written at the time.
    void Write(const char* folder, const SavedGameData& game, const LocalTime& written) const
    {
        vyk::RefCountPtr<vyk::FileSystem> saveFolder = files->GetMemoryUnit(0)->OpenFolder(Wide(folder));
        ASSERT_TRUE(saveFolder) << folder;
        // A save folder's names are resolved right under it, as the manager resolves them.
        vyk::HDPathMode = vyk::kHDPathRooted;
        vyk::File* file = saveFolder->Open(vyk::String::FromText(SavedGameManager::kRecordFileName), vyk::File::kWrite);
        ASSERT_NE(file, nullptr) << folder;
        const bool ok = game.Write(file);
        delete file;
        ASSERT_TRUE(ok) << folder;
        SetWritten(folder, written);
    }

    // Bytes added at the end of the folder's record file: one makes a record the scan lists as corrupted.
    void Append(const char* folder, const std::string& bytes) const
    {
        std::ofstream(Folder() + "/" + folder + "/" + SavedGameManager::kRecordFileName,
                      std::ios::binary | std::ios::app)
            << bytes;
    }

    // A folder with nothing in it.
    void MakeFolder(const char* folder) const { scratch.MakeFolder(std::string("saves/") + folder); }

    // The record's local modification time.
    void SetWritten(const char* folder, const LocalTime& written) const
    {
        std::tm local{};
        local.tm_year = written.year - 1900;
        local.tm_mon = written.month - 1;
        local.tm_mday = written.day;
        local.tm_hour = written.hour;
        local.tm_min = written.minute;
        local.tm_sec = written.second;
        local.tm_isdst = -1;
        const auto when = std::chrono::system_clock::from_time_t(std::mktime(&local));
        std::error_code error;
        std::filesystem::last_write_time(Folder() + "/" + folder + "/" + SavedGameManager::kRecordFileName,
                                         std::chrono::file_clock::from_sys(when), error);
        ASSERT_FALSE(error) << folder << ": " << error.message();
    }

    static WString Wide(const char* text)
    {
        WString wide;
        wide.FromNarrow(text, int32_t(std::char_traits<char>::length(text)));
        return wide;
    }

    ScratchFolder scratch;
    vyktest::ScopedService<vyk::FileSystemManager> files;
    vyktest::ScopedService<SavedGameManager, WinSavedGameManager> manager;
};
