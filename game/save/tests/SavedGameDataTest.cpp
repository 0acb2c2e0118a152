/*
 * Checks SavedGameData as a record of 460 bytes: games are written to and read from memory files,
 * so the exact bytes can be compared, damaged and read again. Most records start from the game
 * that SaveTestGames.h builds, and the damaged ones are made by patching bytes at fixed offsets.
 * The refusal tests look at the result and at the logged line together. The last test leaves files
 * aside and follows a game from its capture through later refreshes.
 */
#include "game/save/SavedGameData.h"

#include "game/save/CheatFlag.h"
#include "game/save/tests/SaveTestGames.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestGameKeeper.h"
#include "vykFile/fs/MemoryFile.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class SavedGameDataTest : public ::testing::Test {
protected:
    // The tests set the cheat flag to 1 and it outlives them, so it is put back to 0; otherwise a
    // later capture would pick it up.
    void TearDown() override { CheatFlag() = 0; }

    // Reads the bytes as the file "Save 03/game.zr2" into a new object.
    bool Read(const std::string& bytes, SavedGameData& game)
    {
        vyk::MemoryFile file(bytes.data(), int32_t(bytes.size()));
        return game.Read(&file, "Save 03/game.zr2");
    }

    // Must stand for the whole test: both the test player's checkpoint and the one a read brings
    // back are looked up in these levels.
    vyktest::GameKeeperScope keeper{SaveTestLevels()};
};

TEST_F(SavedGameDataTest, ARecordWrittenAndReadBackKeepsEveryField)
{
    // Set before the game is built, because the capture takes the flag at that moment.
    CheatFlag() = 1;
    vyk::Array<vyk::String> regions;
    for (const char* region : {"testcrypt", "testcrypt/yard", "a"})
        regions.Add(Text(region));
    SavedGameData written(regions, TestPlayer());
    // Without a sound manager the capture leaves the flag at 0 and the volume at 1.0, so other
    // values are set by hand to show that a field lost on the way would be noticed.
    written.options.soundFlag = 1;
    written.options.musicVolume = 0.25f;
    written.options.effectsVolume = 0.5f;
    const std::string bytes = RecordBytes(written);
    ASSERT_EQ(bytes.size(), 460u);

    SavedGameData read;
    ASSERT_TRUE(Read(bytes, read));
    EXPECT_EQ(read.checkpoint.region, "testcrypt");
    EXPECT_EQ(read.checkpoint.checkpoint, "altar");
    EXPECT_EQ(read.checkpoint.order, 1.0f) << "looked up again";
    EXPECT_EQ(read.checkpoint.percent, 50);
    EXPECT_EQ(read.playTime, 321.5f);
    EXPECT_EQ(read.cheatMode, 1);
    EXPECT_EQ(read.options.vibration, 0);
    EXPECT_EQ(read.options.blockingMode, 1);
    EXPECT_EQ(read.options.soundFlag, 1);
    EXPECT_EQ(read.options.musicVolume, 0.25f);
    EXPECT_EQ(read.options.effectsVolume, 0.5f);
    ASSERT_EQ(read.regions.Count(), 3);
    EXPECT_EQ(read.regions[0], "testcrypt");
    EXPECT_EQ(read.regions[1], "testcrypt/yard");
    EXPECT_EQ(read.regions[2], "a");
    // The player's matrix is of the affine kind, but the record holds all sixteen floats. The
    // values read back are therefore compared with the expanded form, and their kind is full
    // instead of affine.
    const vyk::Matrix expanded = written.respawnTransform.Expanded();
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(read.respawnTransform.m[row][column], expanded.m[row][column]) << row << "," << column;
    }
    EXPECT_EQ(read.respawnTransform.kind, vyk::Matrix::kFull);
    EXPECT_EQ(read.loreLevel, 3);
    EXPECT_EQ(read.loreAmount, 0.75f);
    EXPECT_EQ(read.darkGift, 4);
    EXPECT_EQ(read.weaponName, "sword_cryptguard");
    EXPECT_EQ(read.weaponValue, 2);
    EXPECT_EQ(read.accessoryBone, 17);
}

TEST_F(SavedGameDataTest, TheFieldsLieAtTheirOffsetsLittleEndian)
{
    const std::string bytes = ValidRecord();
    // Each expected string is given its length, since the bytes contain zeros that would otherwise
    // end it early. The offsets add up from the block sizes: the region count at 84 takes 4 bytes
    // and the region names 256, so the matrix starts at 344; its 64 bytes end at 408. The weapon
    // name at 420 takes 32 bytes, and the two words from 452 end the record at 460.
    const struct {
        size_t at;
        std::string bytes;
    } fields[] = {
        {0, std::string("\0\0\x09\0", 4)},
        {4, std::string("testcrypt\0altar\0\0", 17)},
        {68, std::string("\0\xc0\xa0\x43", 4)}, // 321.5f
        {72, std::string("\0\0\x01\0", 4)},     // cheat, vibration, blocking, sound flag
        {76, std::string("\0\0\x80\x3f", 4)},   // 1.0f
        {84, std::string("\x02\0\0\0testcrypt\0testcrypt/yard\0\0", 30)},
        {344 + 4, std::string("\0\0\0\x3f", 4)},    // m[0][1]
        {344 + 60, std::string("\0\0\x80\x3f", 4)}, // m[3][3] written out
        {408, std::string("\x03\0\0\0", 4)},
        {416, std::string("\x04\0\0\0sword_cryptguard\0", 21)},
        {452, std::string("\x02\0\0\0\x11\0\0\0", 8)},
    };
    for (const auto& field : fields)
        EXPECT_EQ(bytes.substr(field.at, field.bytes.size()), field.bytes) << "at " << field.at;
}

TEST_F(SavedGameDataTest, FilesThatAreNotWholeRecordsOfThisVersionAreRefusedEachWithItsLine)
{
    std::string current = ValidRecord();
    std::string older = current;
    // Byte 0 is the low byte of the version's first number and byte 2 that of its second, so 0.9
    // becomes 0.8 here and 1.9 below.
    older[2] = 8;
    std::string newer = current;
    newer[0] = 1;
    std::string noRegion = current;
    // A zero as the first byte of the names block makes the region name empty.
    noRegion[4] = 0;
    std::string noNamesEnd = current;
    // Fills the whole names block, bytes 4 to 67, so that neither name has a terminator inside it.
    noNamesEnd.replace(4, 64, std::string(64, 'n'));
    std::string tooManyRegions = current;
    PutWord(tooManyRegions, 84, 300);
    std::string noRegions = current;
    PutWord(noRegions, 84, 0);
    std::string blocking = current;
    // Byte 74 holds the blocking mode, between vibration and the sound flag.
    blocking[74] = char(0xFF);
    std::string noWeaponEnd = current;
    noWeaponEnd.replace(420, 32, std::string(32, 'w'));
    // The read flag is what Read returns and header what CheckHeader returns; they can differ. A
    // bad region count or an unterminated weapon name lies beyond what the header check judges, so
    // it answers kCurrent although Read refuses the record. The version is judged before the
    // length: 100 bytes of a 0.8 record still count as an older version, while 300 bytes of a 0.9
    // record are corrupted.
    const struct {
        const char* name;
        std::string bytes;
        bool read;
        int32_t header;
        const char* why;
    } cases[] = {
        {"valid", current, true, SavedGameData::kCurrent, nullptr},
        {"461 bytes", current + "x", false, SavedGameData::kCorrupted, "461 bytes long"},
        {"0.8", older, false, SavedGameData::kOlderVersion, "version 0.8"},
        {"0.8, short", older.substr(0, 100), false, SavedGameData::kOlderVersion, "version 0.8"},
        {"1.9", newer, false, SavedGameData::kCorrupted, "version 1.9"},
        {"empty first name", noRegion, false, SavedGameData::kCorrupted, "no region name"},
        {"names without ends", noNamesEnd, false, SavedGameData::kCorrupted, "past the names block"},
        {"region count past the block", tooManyRegions, false, SavedGameData::kCurrent, "fewer than the 300 names"},
        {"no regions", noRegions, true, SavedGameData::kCurrent, nullptr},
        {"blocking 0xFF", blocking, true, SavedGameData::kCurrent, nullptr},
        {"no weapon terminator", noWeaponEnd, false, SavedGameData::kCurrent, "weapon name"},
        {"short", current.substr(0, 300), false, SavedGameData::kCorrupted, "300 bytes long"},
        {"shorter than the version", current.substr(0, 3), false, SavedGameData::kCorrupted, "too short"},
    };
    for (const auto& c : cases) {
        LogCapture log;
        SavedGameData game;
        EXPECT_EQ(Read(c.bytes, game), c.read) << c.name;
        // Read used up a file of its own, so the header check gets a new one that stands at its
        // start.
        vyk::MemoryFile file(c.bytes.data(), int32_t(c.bytes.size()));
        CheckpointID checkpoint;
        EXPECT_EQ(SavedGameData::CheckHeader(&file, &checkpoint, "Save 03/game.zr2"), c.header) << c.name;
        if (c.why) {
            EXPECT_TRUE(log.Has({"Save 03/game.zr2", c.why})) << c.name << "\n" << log.All();
        } else {
            // An accepted record leaves no line that names the file.
            EXPECT_EQ(log.Count("Save 03"), 0) << c.name << "\n" << log.All();
        }
    }

    LogCapture log;
    SavedGameData game;
    ASSERT_TRUE(Read(blocking, game));
    // The byte is taken as signed, so 0xFF comes back as -1.
    EXPECT_EQ(game.options.blockingMode, -1);
    // The same object held two regions from the read before, so a count of 0 has to empty the list
    // and not just add nothing.
    ASSERT_TRUE(Read(noRegions, game));
    EXPECT_EQ(game.regions.Count(), 0);
    EXPECT_FALSE(Read(older, game));
    EXPECT_TRUE(log.Has({"SavedGameData: version mismatch, cannot load v0.8 (can only load v0.9)"})) << log.All();
    EXPECT_FALSE(Read(newer, game));
    EXPECT_TRUE(log.Has({"SavedGameData: corrupted data, cannot load (can only load v0.9)"})) << log.All();
}

TEST_F(SavedGameDataTest, NamesThatDoNotFitTheirBlocksAreNotWritten)
{
    const std::string name63(63, 'r');
    // Terminators count towards the blocks: 31 + 1 + 31 + 1 fills the 64 bytes of the names, and
    // one more character makes 65. Likewise a weapon name of 31 characters and its terminator fill
    // 32 bytes.
    const struct {
        const char* name;
        std::string region;
        std::string checkpoint;
        int regionCount;
        std::string weapon;
        bool written;
        const char* message;
    } cases[] = {
        {"names filling the block", std::string(31, 'r'), std::string(31, 'c'), 1, "", true, nullptr},
        {"names one byte over", std::string(31, 'r'), std::string(32, 'c'), 1, "", false, "their block holds 64"},
        {"regions filling the block", "r", "c", 4, "", true, nullptr},
        {"regions one byte over", "r", "c", 5, "", false, "the 256 bytes of their block"},
        {"31-character weapon", "r", "c", 1, std::string(31, 'w'), true, nullptr},
        {"32-character weapon", "r", "c", 1, std::string(32, 'w'), false, "longer than 31 characters"},
    };
    for (const auto& c : cases) {
        LogCapture log;
        SavedGameData game;
        // The names are assigned directly instead of through the CheckpointID constructor, so
        // these made-up names go through no level lookup.
        game.checkpoint.region = Text(c.region.c_str());
        game.checkpoint.checkpoint = Text(c.checkpoint.c_str());
        // Four names of 63 characters fill the region block with their terminators; a fifth, empty one
        // needs one byte more.
        for (int i = 0; i < c.regionCount; ++i)
            game.regions.Add(Text(i < 4 ? name63.c_str() : ""));
        game.weaponName = Text(c.weapon.c_str());
        vyk::MemoryFile file;
        EXPECT_EQ(game.Write(&file), c.written) << c.name;
        if (c.message) {
            EXPECT_TRUE(log.Has({"SavedGameData::Write", c.message})) << c.name << "\n" << log.All();
        }
        // The size is the same however short the names are, because each block is written at its
        // full length. Nothing is asserted about the file's contents after a refused write.
        if (c.written) {
            EXPECT_EQ(file.Size(), 460) << c.name;
        }
    }
}

TEST_F(SavedGameDataTest, ACaptureTakesItsSourcesAndARefreshKeepsAGiftWhenNoneIsSelected)
{
    CheatFlag() = 1;
    vyk::Array<vyk::String> regions;
    regions.Add(Text("testcrypt"));
    SavedGameData game(regions, TestPlayer());
    EXPECT_EQ(game.cheatMode, 1);
    EXPECT_EQ(game.options.vibration, 0);
    EXPECT_EQ(game.options.blockingMode, 1);
    EXPECT_EQ(game.options.musicVolume, 1.0f) << "no sound manager";
    EXPECT_EQ(game.options.soundFlag, 0);
    EXPECT_EQ(game.checkpoint.percent, 50);
    // The capture keeps the matrix in the player's own kind; only writing expands it.
    EXPECT_EQ(game.respawnTransform.kind, vyk::Matrix::kAffine);
    EXPECT_EQ(game.darkGift, 4);

    SavedPlayerRecord later = TestPlayer();
    // -1 stands for no gift selected, so the refresh keeps the captured 4. The 0 further down is a
    // real selection and replaces it.
    later.darkGift = -1;
    later.playTime = 400.0f;
    later.vibration = true;
    later.loreLevel = 9;
    game.UpdateFromPlayer(later);
    EXPECT_EQ(game.darkGift, 4);
    EXPECT_EQ(game.playTime, 400.0f);
    EXPECT_EQ(game.options.vibration, 1);
    EXPECT_EQ(game.loreLevel, 3) << "a refresh takes only the options, the gift and the time";
    later.darkGift = 0;
    game.UpdateFromPlayer(later);
    EXPECT_EQ(game.darkGift, 0);

    // A default-built game is already usable: no regions, empty names, full music volume and an
    // identity transform.
    const SavedGameData empty;
    EXPECT_EQ(empty.regions.Count(), 0);
    EXPECT_EQ(empty.checkpoint.region, "");
    EXPECT_EQ(empty.options.musicVolume, 1.0f);
    EXPECT_EQ(empty.respawnTransform.kind, vyk::Matrix::kIdentity);
    EXPECT_EQ(empty.weaponName, "");
}

} // namespace
