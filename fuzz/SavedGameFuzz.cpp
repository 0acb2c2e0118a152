// Reads arbitrary bytes as a saved game's record file "game.zr2": the header check that lists saves, the
// whole read that loads one, and the menu line of a save listed with the checkpoint read. Nothing may crash,
// hang or read out of bounds; a record that reads must write again as 460 bytes and read back the same, and
// a header check must agree with a read on whether the version and names pass.

#include "fuzz/FuzzSupport.h"
#include "game/save/SavedGameData.h"
#include "game/save/SavedGameManager.h"
#include "vykFile/fs/MemoryFile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace SavedGameFuzz {

namespace {

// Writes the seeds: a record of every field and one of a level's start without regions or weapon.
void WriteSeeds(const char* folder)
{
    SavedGameData game;
    game.checkpoint = CheckpointID(vyk::String::FromText("testcrypt"), vyk::String::FromText("altar"));
    game.regions.Add(vyk::String::FromText("testcrypt"));
    game.regions.Add(vyk::String::FromText("testcrypt/yard"));
    game.respawnTransform.m[3][0] = 120.0f;
    game.respawnTransform.kind = vyk::Matrix::kAffine;
    game.weaponName = vyk::String::FromText("sword_cryptguard");
    game.darkGift = 3;
    game.playTime = 321.5f;
    vyk::MemoryFile full;
    game.Write(&full);
    fuzz::WriteSeed(folder, "full.zr2", full.Bytes().begin(), size_t(full.Size()));

    SavedGameData start;
    start.checkpoint = CheckpointID(vyk::String::FromText("testcrypt"), vyk::String::FromText("auto_start"));
    vyk::MemoryFile bare;
    start.Write(&bare);
    fuzz::WriteSeed(folder, "start.zr2", bare.Bytes().begin(), size_t(bare.Size()));
}

} // namespace

int Initialize(int*, char***)
{
    fuzz::WriteSeedsWhenAsked("VYK_SAVEDGAME_SEEDS", WriteSeeds);
    fuzz::SilenceDebugLog();
    CreateGlobalSavedGameManager();
    return 0;
}

int TestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    const int32_t length = int32_t(size);
    vyk::MemoryFile header(data, length);
    SaveSlotInfo info;
    info.status = SavedGameData::CheckHeader(&header, &info.checkpoint, "Save 00/game.zr2");
    if (info.status < SavedGameData::kCurrent || info.status > SavedGameData::kCorrupted)
        abort();

    vyk::MemoryFile record(data, length);
    SavedGameData game;
    const bool read = game.Read(&record, "Save 00/game.zr2");
    if (read && info.status != SavedGameData::kCurrent)
        abort();
    if (read) {
        // What was read fits its blocks again and reads back the same.
        vyk::MemoryFile written;
        if (!game.Write(&written) || written.Size() != SavedGameData::kRecordSize)
            abort();
        written.Seek(vyk::File::kFromStart, 0);
        SavedGameData again;
        if (!again.Read(&written) || again.regions.Count() != game.regions.Count() ||
            !(again.checkpoint.checkpoint == game.checkpoint.checkpoint) || !(again.weaponName == game.weaponName) ||
            again.options.blockingMode != game.options.blockingMode ||
            std::memcmp(again.respawnTransform.m, game.respawnTransform.m, sizeof game.respawnTransform.m) != 0)
            abort();
    }

    // The menu line of the save as the scan would list it.
    info.folder = SaveFolderName::OfSlot(int32_t(size % SaveFolderName::kSlotCount));
    info.timestamp = {int16_t(2000 + size % 100), int8_t(size % 12), int8_t(1 + size % 31), int32_t(size * 97 % 86400)};
    vyk::String text;
    SavedGameManager::Instance()->DescribeSave(text, info);
    if (text.Length() > 80)
        abort();
    return 0;
}

} // namespace SavedGameFuzz
