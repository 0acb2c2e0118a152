/*
 * Checks how building a CheckpointID from a region and a checkpoint name finds its order and
 * percent. The levels come from SaveTestLevels, held in place by a keeper scope, and the lookup's
 * warnings are read back through a LogCapture. An id the lookup cannot place still keeps both
 * names and takes the values of a default-built id.
 */
#include "game/save/CheckpointID.h"

#include "game/save/tests/SaveTestGames.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestGameKeeper.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace {

TEST(CheckpointIDTest, AnIdIsPlacedByItsLevelsListOrByTheTwoReservedNames)
{
    vyktest::GameKeeperScope keeper(SaveTestLevels());
    // The list gives "over" 101 and "under" -5, outside 0 to 100, so both come out as 255 while
    // keeping their orders. "twice" is listed with 40 and then 60, and the first entry wins. A
    // level without a list ("cellar") and a region of no level ("tower") stay unknown without a
    // warning.
    const struct {
        const char* region;
        const char* checkpoint;
        float order;
        int percent;
        int warnings;
    } cases[] = {
        {"testcrypt", "auto_start", 0.0f, 0, 0},
        {"nowhere", "auto_start", 0.0f, 0, 0},
        {"", "auto_end", FLT_MAX, 100, 0},
        {"testcrypt", "altar", 1.0f, 50, 0},
        {"testcrypt", "over", 2.0f, 255, 0},
        {"testcrypt", "under", 3.0f, 255, 0},
        {"testcrypt", "twice", 4.0f, 40, 0},
        {"testcrypt/yard", "gate", 6.0f, 70, 0},
        // The entry's region must be the id's, byte for byte.
        {"testcrypt", "gate", -1.0f, 255, 1},
        {"testcrypt", "ALTAR", -1.0f, 255, 1},
        {"cellar", "stairs", -1.0f, 255, 0},
        {"tower", "stairs", -1.0f, 255, 0},
    };
    for (const auto& c : cases) {
        // A fresh capture for each case, so that the count covers one id only.
        LogCapture log;
        const CheckpointID id(Text(c.region), Text(c.checkpoint));
        EXPECT_EQ(id.region, c.region);
        EXPECT_EQ(id.checkpoint, c.checkpoint);
        EXPECT_EQ(id.order, c.order) << c.region << ":" << c.checkpoint;
        EXPECT_EQ(id.percent, c.percent) << c.region << ":" << c.checkpoint;
        EXPECT_EQ(log.Count("TELL A PROGRAMMER RIGHT NOW"), c.warnings) << c.region << ":" << c.checkpoint;
    }
}

TEST(CheckpointIDTest, AnIdMissingFromItsLevelsListPrintsTheFourLinesEachTimeItIsBuilt)
{
    vyktest::GameKeeperScope keeper(SaveTestLevels());
    LogCapture log;
    const CheckpointID missing(Text("testcrypt"), Text("crypt_door"));
    ASSERT_EQ(log.lines.size(), 4u) << log.All();
    EXPECT_EQ(log.lines[0], "DO NOT IGNORE THE FOLLOWING WARNING\n");
    EXPECT_EQ(log.lines[1], "CheckpointID 'testcrypt:crypt_door' not found in level checkpoint list.\n");
    EXPECT_EQ(log.lines[2], "TELL A PROGRAMMER RIGHT NOW\n");
    EXPECT_EQ(log.lines[3], "I MEAN IT\n");
    // The warning is not limited to once per id: an equal id adds four more lines, making eight.
    const CheckpointID again(Text("testcrypt"), Text("crypt_door"));
    EXPECT_EQ(log.lines.size(), 8u);

    // Unknown is unknown however it came about.
    const CheckpointID nothing;
    EXPECT_EQ(nothing.order, missing.order);
    EXPECT_EQ(nothing.percent, missing.percent);
    EXPECT_EQ(nothing.order, CheckpointOrderUnknown);
    EXPECT_EQ(nothing.percent, 255);
}

} // namespace
