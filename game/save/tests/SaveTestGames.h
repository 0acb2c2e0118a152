#pragma once

#include "game/save/SavedGameData.h"
#include "game/save/SavedGameManager.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ScratchSaveUnit.h"
#include "tests/support/TestGameKeeper.h"
#include "vykFile/fs/FileSystemManager.h"
#include "vykFile/fs/HDFileSystem.h"
#include "vykFile/fs/MemoryFile.h"
#include "vykSys/text/WString.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

inline vyk::String Text(const char* text)
{
    return vyk::String::FromText(text);
}

inline WString Wide(const std::string& text)
{
    return ScratchSaveUnit::Wide(text.c_str());
}

// The levels the saved-game tests look up: testcrypt with a checkpoint list that holds every case of the
// lookup, hall shown under a string-table key, cellar without a list.
inline vyktest::KeeperImage SaveTestLevels()
{
    vyktest::KeeperImage::Level crypt{"testcrypt", nullptr, "testcrypt", {"testcrypt", "testcrypt/yard"}};
    crypt.checkpoints = {{"testcrypt", "auto_start", 0.0f, 0}, {"testcrypt", "altar", 1.0f, 50},
                         {"testcrypt", "over", 2.0f, 101},     {"testcrypt", "under", 3.0f, -5},
                         {"testcrypt", "twice", 4.0f, 40},     {"testcrypt", "twice", 5.0f, 60},
                         {"testcrypt/yard", "gate", 6.0f, 70}};
    vyktest::KeeperImage::Level hall{"hall", nullptr, "hall", {"hall"}};
    hall.nameKey = "level_hall";
    hall.checkpoints = {{"hall", "stairs", 1.0f, 25}};
    return vyktest::KeeperImage({crypt, hall, {"cellar", nullptr, "cellar", {"cellar"}}});
}

// A player's values with every field away from its default.
inline SavedPlayerRecord TestPlayer(const char* checkpoint = "altar")
{
    SavedPlayerRecord player;
    player.checkpoint = CheckpointID(Text("testcrypt"), Text(checkpoint));
    player.respawnTransform.kind = vyk::Matrix::kAffine;
    player.respawnTransform.m[0][1] = 0.5f;
    player.respawnTransform.m[3][0] = 120.0f;
    player.respawnTransform.m[3][2] = -64.25f;
    player.loreLevel = 3;
    player.loreAmount = 0.75f;
    player.darkGift = 4;
    player.weaponName = Text("sword_cryptguard");
    player.weaponValue = 2;
    player.accessoryBone = 17;
    player.playTime = 321.5f;
    player.blockingMode = 1;
    player.vibration = false;
    return player;
}

// The 460 bytes the game writes.
inline std::string RecordBytes(const SavedGameData& game)
{
    vyk::MemoryFile file;
    EXPECT_TRUE(game.Write(&file));
    return std::string(reinterpret_cast<const char*>(file.Bytes().begin()), size_t(file.Bytes().Count()));
}

// A valid record of the test player at the checkpoint, in the regions "testcrypt" and "testcrypt/yard".
inline std::string ValidRecord(const char* checkpoint = "altar")
{
    vyk::Array<vyk::String> regions;
    regions.Add(Text("testcrypt"));
    regions.Add(Text("testcrypt/yard"));
    return RecordBytes(SavedGameData(regions, TestPlayer(checkpoint)));
}

inline void PutWord(std::string& bytes, size_t at, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        bytes[at + i] = char(value >> (8 * i));
}

// A save unit 0 over a scratch folder "saves", the game's manager and the test levels, for one test.
class SaveUnitTest : public ::testing::Test {
protected:
    void TearDown() override { vyk::HDPathMode = vyk::kHDPathDataFolder; }

    // Writes a record into the folder of the unit, making the folder.
    void PutRecord(const std::string& folder, const std::string& bytes) const
    {
        scratch.Write("saves/" + folder + "/game.zr2", bytes);
    }
    std::string RecordIn(const std::string& folder) const { return scratch.Contents("saves/" + folder + "/game.zr2"); }

    ScratchSaveUnit unit;
    ScratchFolder& scratch = unit.scratch;
    vyktest::GameKeeperScope keeper{SaveTestLevels()};
    LogCapture log;
    SavedGameManager* manager = unit.manager.Get();
};
