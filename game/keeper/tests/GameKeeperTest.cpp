/*
 * Checks the game keeper's class data at two levels. The GameKeeperTuneTest cases build small
 * images in memory and read them through GameKeeperTune, whole and cut short, to pin down the path
 * lookup, the single alias step and the bounds. The fixture case goes through GameKeeper's static
 * functions instead and compares the shipped class data with its expected values, so it has to
 * change together with that data.
 */
#include "game/keeper/GameKeeper.h"

#include "tests/support/LogCapture.h"
#include "tests/support/ShippedClassFixture.h"
#include "tests/support/TestGameKeeper.h"
#include "tests/support/TestText.h"
#include "vykScene/creature/CreatureFactory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace gamekeepertest {

using vyktest::KeeperImage;

// The name of the level entry found for the path, "none" without one.
std::string Found(const GameKeeperTune& tune, const char* path)
{
    // The name is copied into the returned std::string before the temporary behind CText is gone.
    const std::optional<GameKeeperLevel> level = tune.FindLevel(vyk::String::FromText(path));
    return level ? level->Name().CText() : "none";
}

TEST(GameKeeperTuneTest, ARegionPathFindsItsLevelByItsFirstFolderAndAnAliasStandsForItsLevelOnce)
{
    // The second value of an entry is its alias. Cellar leads to crypt, attic leads to cellar and
    // stops there although cellar has an alias too, and tower names a level that is not in the
    // table, which gives none.
    const KeeperImage image({{"crypt", nullptr, "crypt", {"crypt", "crypt/yard"}},
                             {"cellar", "crypt"},
                             {"attic", "cellar"},
                             {"tower", "nowhere"}});
    const GameKeeperTune tune = image.Tune();
    ASSERT_EQ(tune.LevelCount(), 4);
    const struct {
        const char* path;
        const char* level;
    } cases[] = {
        {"crypt", "crypt"},          {"Crypt\\Yard", "crypt"}, {"crypt/yard/gate", "crypt"},
        {"cellar/stairs", "crypt"},  {"attic", "cellar"},      {"tower", "none"},
        {"cryptic", "none"},         {"", "none"},             {"/crypt", "none"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Found(tune, c.path), c.level) << c.path;
    // Level takes a table index and follows no alias, so this is the first entry of the list
    // itself.
    const GameKeeperLevel crypt = tune.Level(0);
    ASSERT_EQ(crypt.RegionCount(), 2);
    EXPECT_EQ(crypt.Region(1), "crypt/yard");
    EXPECT_EQ(crypt.Region(2), "") << "past the table";
    EXPECT_EQ(tune.Captions().font, "main");
    const GameKeeperHint hint = tune.BlockedAttackHint();
    EXPECT_EQ(hint.region, "testcrypt");
    EXPECT_EQ(hint.creature, "box_guard");
    EXPECT_EQ(hint.count, 2);
}

TEST(GameKeeperTuneTest, ACutImageReadsOnlyWhatLiesInsideIt)
{
    const KeeperImage image({{"crypt", nullptr, "crypt", {"crypt"}}, {"hall", nullptr, "hall", {"hall"}}});
    const std::vector<uint8_t>& bytes = image.Bytes();
    // The root and the first level's record alone: the second level and every name lie outside.
    const int32_t cut = int32_t(sizeof(GameKeeperTuneRecord) + sizeof(GameKeeperLevelRecord) + 4);
    // The cut is at 48 + 48 + 4 = 100 bytes, which leaves 4 bytes of the second record. A record
    // that is only partly inside is not counted, hence one level below.
    const GameKeeperTune tune(bytes.data(), cut);
    EXPECT_EQ(tune.LevelCount(), 1);
    EXPECT_EQ(tune.Level(0).Name(), "");
    // The record still states a region, but its row lies past the cut.
    EXPECT_EQ(tune.Level(0).RegionCount(), 0);
    EXPECT_EQ(tune.Level(1).Name(), "") << "a level past the table";
    EXPECT_EQ(tune.Captions().font, "");
    // The entry is counted, yet its name reads as empty, so no path can find it.
    EXPECT_EQ(Found(tune, "crypt"), "none");
    // 3 bytes do not even hold the first 32-bit field of the root.
    EXPECT_EQ(GameKeeperTune(bytes.data(), 3).LevelCount(), 0);
    EXPECT_EQ(GameKeeperTune().LevelCount(), 0);
}

class GameKeeperClassTest : public ShippedClassFixture {};

TEST_F(GameKeeperClassTest, TheShippedKeeperHoldsTheTestCryptWithItsCheckpointsAndTheCaptionFont)
{
    UseShippedClass({"gamekeeper.etp", "gamekeeper.tun", "list.txt"}, "gameKeeperTune.h", "gamekeeperTune.h");
    // Opened before the first lookup, so that messages printed while the class is fetched are
    // captured and can be shown when a check fails.
    LogCapture messages;

    // The mixed case is deliberate input: the entry is stored as "testcrypt" and must be found all
    // the same.
    const std::optional<GameKeeperLevel> crypt = GameKeeper::FindLevelTune(vyk::String::FromText("TestCrypt"));
    ASSERT_TRUE(crypt) << messages.All();
    EXPECT_EQ(crypt->Name(), "testcrypt");
    EXPECT_EQ(crypt->NameKey(), "");
    EXPECT_EQ(crypt->Alias(), "");
    EXPECT_EQ(crypt->CompareName(), "testcrypt");
    EXPECT_EQ(crypt->PlayerModel(), "boxcreature");
    EXPECT_EQ(crypt->BigFile(), "") << "the demo has no bigfiles";
    EXPECT_EQ(crypt->NoScreenCut(), 0);
    EXPECT_EQ(crypt->HudOff(), 0);
    ASSERT_EQ(crypt->RegionCount(), 1);
    EXPECT_EQ(crypt->Region(0), "testcrypt");
    // Stops on a wrong count, since the loop below reads three rows.
    ASSERT_EQ(crypt->CheckpointCount(), 3);
    // Listed in table order, which is sorted by neither value: order 1 occurs twice, and percent
    // runs 0, 50, 25.
    const struct {
        const char* checkpoint;
        float order;
        int32_t percent;
    } checkpoints[] = {{"auto_start", 0.0f, 0}, {"altar", 1.0f, 50}, {"crypt_cp1", 1.0f, 25}};
    for (int32_t i = 0; i < 3; ++i) {
        const GameKeeperCheckpoint checkpoint = crypt->Checkpoint(i);
        EXPECT_EQ(checkpoint.region, "testcrypt") << i;
        EXPECT_EQ(checkpoint.checkpoint, checkpoints[i].checkpoint) << i;
        EXPECT_EQ(checkpoint.order, checkpoints[i].order) << i;
        EXPECT_EQ(checkpoint.percent, checkpoints[i].percent) << i;
    }
    const GameKeeperCaptions captions = GameKeeper::GetTuneData().Captions();
    EXPECT_EQ(captions.font, "main");
    EXPECT_EQ(captions.maxShown, 3);
    // The crypt's guard feeds the blocked-attack hint from its third blocked swing.
    const GameKeeperHint hint = GameKeeper::GetTuneData().BlockedAttackHint();
    EXPECT_EQ(hint.region, "testcrypt");
    EXPECT_EQ(hint.creature, "guard");
    EXPECT_EQ(hint.count, 3);
    // A level missing from the table gives no entry, and the check after it shows that this miss
    // logs no error.
    EXPECT_FALSE(GameKeeper::FindLevelTune(vyk::String::FromText("hall")));
    EXPECT_EQ(messages.Count("Error"), 0) << messages.All();
}

} // namespace gamekeepertest
