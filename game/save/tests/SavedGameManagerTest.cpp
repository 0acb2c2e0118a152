/*
 * Runs the saved game manager against scratch folders on disc and checks the bytes, folders, log
 * lines and texts that result. Tests plant records or capture a player's values, call the manager,
 * then look at the unit or at the manager's current game. Restores end in a recording starter,
 * whose lines gather in a vector shared by the tests and emptied before each one. A second fixture
 * starts the sound and string table services first, for the checks that need group volumes or
 * translated texts.
 */
#include "game/save/SavedGameManager.h"

#include "game/save/CheatFlag.h"
#include "game/save/tests/SaveTestGames.h"
#include "tests/support/EngineScope.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/LogCapture.h"
#include "vykFile/fs/PosixMemoryUnit.h"
#include "vykScene/creature/DebugMessages.h"
#include "vykSound/core/SoundManager.h"
#include "vykSound/core/SoundSource.h"

#include "vykFile/tests/MemoryFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// What the restore starter was handed, one line a call: the regions, all and keepHud.
std::vector<std::string> started;

// Each region is followed by a blank, so the two flags join on without a separator: two regions,
// all set and keepHud clear give "testcrypt testcrypt/yard all hud".
void RecordStart(const vyk::Array<vyk::String>& regions, bool all, bool keepHud)
{
    std::string line;
    for (const vyk::String& region : regions)
        line += std::string(region.CText()) + " ";
    started.push_back(line + (all ? "all " : "some ") + (keepHud ? "keep" : "hud"));
}

// The player's side while a test installs it: its values, as the player would fill them.
class TestPlayerLink : public SavedGamePlayerLink {
public:
    // The link is one global pointer, so only one of these may live at a time. The destructor
    // clears it, or a later write would call into a dead object.
    TestPlayerLink() { SetInstance(this); }
    ~TestPlayerLink() override { SetInstance(nullptr); }
    void FillRecord(SavedPlayerRecord& record) const override { record = player; }

    // Public, so that a test can change the values between two writes without installing another
    // link.
    SavedPlayerRecord player = TestPlayer();
};

// A unit over a scratch folder that answers the free space a test gives it.
class SpaceUnit : public vyk::PosixMemoryUnit {
public:
    SpaceUnit(const std::string& folder, uint32_t free) : PosixMemoryUnit(Text(folder.c_str()), "space"), free(free) {}
    uint32_t GetFreeSpace() override { return free; }

    // Read anew at each call, so a test that keeps the pointer can change the answer after the
    // unit is registered.
    uint32_t free;
};

// Replaces the restore's last step with RecordStart, so that a restore can be checked by its
// arguments alone.
class SavedGameManagerTest : public SaveUnitTest {
protected:
    void SetUp() override
    {
        SaveUnitTest::SetUp();
        // The vector outlives a single test, so lines of an earlier restore would otherwise be
        // compared here.
        started.clear();
        SavedGameManager::SetRestoreStarter(RecordStart);
    }
    void TearDown() override
    {
        // The starter and the cheat flag are global and would leak into the next test; a restore
        // of a record with the flag set leaves it at 1.
        SavedGameManager::SetRestoreStarter(nullptr);
        CheatFlag() = 0;
        SaveUnitTest::TearDown();
    }

    // The folders the unit holds, by name.
    std::vector<std::string> Folders() const
    {
        vyk::Array<WString> folders;
        vyk::FileSystemManager::Instance()->GetMemoryUnit(0)->ListFolders(folders);
        std::vector<std::string> names;
        for (const WString& folder : folders)
            names.push_back(folder.ToNarrow().CText());
        return names;
    }
};

TEST_F(SavedGameManagerTest, AScanListsTheSaveFoldersBySlotWithTheirStatusAndMakesNoFolder)
{
    // The folders are made out of slot order, so the sorted result can't come from the order of
    // creation. The last three hold valid records too, and so can be left out for their names
    // alone.
    for (const char* folder : {"Save 03", "Save 00", "Save 01", "Save 7", "Save 50", "Save -1"})
        PutRecord(folder, ValidRecord());
    std::string older = ValidRecord();
    // With 8 in this byte the record is reported as version 0.8 and listed as older, not as
    // corrupted.
    older[2] = 8;
    PutRecord("Save 07", older);
    // A save folder without a record still gets an entry, as a corrupted save in slot 5.
    scratch.MakeFolder("saves/Save 05");
    const std::vector<std::string> before = Folders();

    SaveSlotList list;
    ASSERT_TRUE(manager->ScanSaves(0, list));
    const struct {
        int32_t slot;
        int32_t status;
        const char* checkpoint;
    } expected[] = {{0, kSaveSlotOk, "altar"},
                    {1, kSaveSlotOk, "altar"},
                    {3, kSaveSlotOk, "altar"},
                    {5, kSaveSlotCorrupted, ""},
                    {7, kSaveSlotOlderVersion, ""}};
    // Stops the test here on a wrong count, since the loop below indexes five entries.
    ASSERT_EQ(list.Count(), 5);
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(list[i].folder.slot, expected[i].slot) << i;
        EXPECT_EQ(list[i].status, expected[i].status) << i;
        EXPECT_EQ(list[i].checkpoint.checkpoint, expected[i].checkpoint) << i;
        // The year doubles as a check that the timestamp is filled for readable saves and for no
        // others.
        EXPECT_EQ(list[i].timestamp.year > 2000, expected[i].status == kSaveSlotOk) << i;
    }
    EXPECT_EQ(list[0].checkpoint.percent, 50);
    // Entry 4 is slot 7, the older version: its checkpoint was not taken over, and the percentage
    // stays at 255, outside the range of real progress.
    EXPECT_EQ(list[4].checkpoint.percent, 255);
    EXPECT_TRUE(log.Has({"Save 07/game.zr2", "version 0.8"})) << log.All();
    EXPECT_EQ(Folders(), before);

    // Reading, describing and weighing a folder that is not there leave it missing.
    EXPECT_FALSE(manager->ReadGame(0, Wide("Save 09")));
    // A missing folder counts as writable, because a write makes it; asking must not make it
    // already.
    EXPECT_TRUE(manager->CanWrite(0, Wide("Save 09")));
    SaveTimestamp timestamp;
    EXPECT_EQ(manager->GetSavedGameDataFile(0, Wide("Save 09"), &timestamp), nullptr);
    EXPECT_EQ(Folders(), before);
    EXPECT_FALSE(manager->ScanSaves(1, list)) << "no unit 1";
}

TEST_F(SavedGameManagerTest, FolderNamesAreSaveAndTwoDigitsBelowFifty)
{
    // The refused names are near misses. A lenient number parser would take "Save +7", "Save  7"
    // and "Save -0", or stop early and accept "Save 6x" and "Save 0 ", so both characters must be
    // digits.
    const struct {
        const char* name;
        bool valid;
        int32_t slot;
    } cases[] = {{"Save 00", true, 0}, {"Save 07", true, 7},   {"Save 49", true, 49}, {"Save 50", false, 0},
                 {"Save 7", false, 0}, {"Save -1", false, 0},  {"save 07", false, 0}, {"Save 007", false, 0},
                 {"Photos", false, 0}, {"Save ab", false, 0}, {"Save  7", false, 0}, {"Save 6x", false, 0},
                 {"Save +7", false, 0}, {"Save 0 ", false, 0}, {"Save -0", false, 0}};
    for (const auto& c : cases) {
        const SaveFolderName name = SaveFolderName::Parse(Wide(c.name));
        EXPECT_EQ(name.valid, c.valid) << c.name;
        // The slot of a refused name is not compared; the 0 in those rows only fills the column.
        if (c.valid) {
            EXPECT_EQ(name.slot, c.slot) << c.name;
        }
    }
    EXPECT_EQ(SaveFolderName::OfSlot(2).name.ToNarrow(), "Save 02");
}

TEST_F(SavedGameManagerTest, ANewSaveTakesTheFirstFreeSlotAndFailsWhenNoneIsLeftOrAFolderIsForeign)
{
    std::vector<std::string> all;
    for (int slot = 0; slot < 50; ++slot)
        all.push_back(SaveFolderName::OfSlot(slot).name.ToNarrow().CText());
    // A null written means that the write has to fail, and a null line that no message is looked
    // for.
    const struct {
        const char* name;
        std::vector<std::string> folders;
        const char* written;
        const char* line;
    } cases[] = {
        {"a gap", {"Save 00", "Save 01", "Save 03"}, "Save 02", nullptr},
        {"none", {}, "Save 00", nullptr},
        {"all taken", all, nullptr, "every one of the 50 save folders is taken"},
        {"a foreign folder", {"Save 00", "Photos"}, nullptr, "the folder 'Photos' on the unit is no save folder"},
    };
    for (const auto& c : cases) {
        // Each case gets a folder and a unit of its own, so saves of one case can't fill slots in
        // the next. The unit just added is the last one, hence count minus one.
        ScratchFolder saves;
        vyk::FileSystemManager::Instance()->AddMemoryUnit(Text((saves / "unit").c_str()), "case");
        const int32_t unit = vyk::FileSystemManager::Instance()->GetMemoryUnitCount() - 1;
        for (const std::string& folder : c.folders)
            saves.MakeFolder("unit/" + folder);
        // A write without a captured game fails at once, which would hide the slot search under
        // test.
        manager->CaptureGame(TestPlayer());
        LogCapture caseLog;
        // No folder name is passed, so the manager picks the slot itself: with 00, 01 and 03
        // present it takes 02.
        EXPECT_EQ(manager->WriteGame(unit, WString()), c.written != nullptr) << c.name;
        if (c.written) {
            EXPECT_EQ(ScratchFolder::Read(saves / ("unit/" + std::string(c.written) + "/game.zr2")),
                      RecordBytes(*manager->CurrentGame()))
                << c.name;
        }
        if (c.line) {
            EXPECT_TRUE(caseLog.Has({"SavedGameManager::WriteGame", c.line})) << c.name << "\n" << caseLog.All();
        }
    }
}

TEST_F(SavedGameManagerTest, AWriteMakesItsFolderAndTakesThePlayersValuesOnlyWhenThereIsAPlayer)
{
    LogCapture empty;
    // Nothing has been captured yet, so there is no game to write even though the folder name is
    // good.
    EXPECT_FALSE(manager->WriteGame(0, Wide("Save 04")));
    EXPECT_TRUE(empty.Has({"Attempting to save non-existent game."}));

    manager->CaptureGame(TestPlayer());
    ASSERT_TRUE(manager->WriteGame(0, Wide("Save 04")));
    std::string written = RecordIn("Save 04");
    ASSERT_EQ(written.size(), 460u);
    EXPECT_EQ(written, RecordBytes(*manager->CurrentGame()));
    // The length is given because the text starts with a zero byte, where a plain C string would
    // end. Read as a little-endian float the four bytes are 0x43A0C000, or 321.5.
    EXPECT_EQ(written.substr(68, 4), std::string("\0\xc0\xa0\x43", 4)) << "the captured play time";

    // From here on a player is installed. The next write has no new capture before it, so changed
    // bytes can only come from the link's FillRecord.
    TestPlayerLink player;
    player.player.playTime = 1000.0f;
    player.player.darkGift = 2;
    ASSERT_TRUE(manager->WriteGame(0, Wide("Save 04")));
    written = RecordIn("Save 04");
    // 0x447A0000 is 1000.0, the link's play time, in place of the captured 321.5.
    EXPECT_EQ(written.substr(68, 4), std::string("\0\0\x7a\x44", 4)) << "the play time at the write";
    EXPECT_EQ(written[416], 2);
    EXPECT_FALSE(manager->WriteGame(0, Wide("Photos")));
}

// A write the disc stops half-way (here the process's file-size limit, which binds the superuser too)
// leaves the old record as it was.
TEST_F(SavedGameManagerTest, AWriteStoppedHalfWayLeavesTheOldSaveAsItWas)
{
    PutRecord("Save 04", ValidRecord("auto_start"));
    const std::string old = RecordIn("Save 04");
    manager->CaptureGame(TestPlayer());
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    // Only the soft limit is lowered. The hard limit stays, so an ordinary user may raise the soft
    // one again afterwards.
    rlimit small = limit;
    // 100 bytes lie well inside the 460 of a record, so the write starts and then breaks off.
    small.rlim_cur = 100;
    // By default this signal ends the process when a write crosses the limit. Ignored, it lets the
    // write fail with an error that the manager can handle.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked only after the limit is lifted, since the test's own output
    // to a file would be cut off by the same limit.
    const bool written = manager->WriteGame(0, Wide("Save 04"));
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(written);
    EXPECT_EQ(RecordIn("Save 04"), old);
    EXPECT_TRUE(log.Has({"SavedGameManager::WriteGame: cannot write", "Save 04/game.zr2"})) << log.All();
    // One entry in the folder means the record alone; a leftover temporary would make it two.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch / "saves/Save 04"),
                            std::filesystem::directory_iterator()),
              1)
        << "no temporary file is left";
}

// A first save the disc stops half-way leaves no folder: a folder without its record would be listed as
// corrupted and take the slot.
TEST_F(SavedGameManagerTest, ANewSaveStoppedHalfWayLeavesNoFolder)
{
    manager->CaptureGame(TestPlayer());
    {
        // The limit must end with this block, because the same 460-byte write has to succeed
        // further down.
        FileSizeLimit limit(100);
        EXPECT_FALSE(manager->WriteGame(0, WString()));
    }
    EXPECT_TRUE(Folders().empty());
    // Looks at the disc itself and not through the unit, so a temporary that the unit might not
    // list would show up as well.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch / "saves"), std::filesystem::directory_iterator()),
              0)
        << "nothing is left beside the folders either";
    SaveSlotList list;
    ASSERT_TRUE(manager->ScanSaves(0, list));
    EXPECT_EQ(list.Count(), 0);
    // The failed attempt has not used up a slot: the repeated write lands in the first one.
    ASSERT_TRUE(manager->WriteGame(0, WString()));
    EXPECT_EQ(RecordIn("Save 00"), RecordBytes(*manager->CurrentGame()));
}

// What saves that the program stopped before their rename left (a record's temporary beside it, a new
// folder's temporary beside the folders) goes at the next scan or write of the unit; nothing else does.
TEST_F(SavedGameManagerTest, TheTemporariesOfSavesStoppedHalfWayGoAtTheNextScanOrWrite)
{
    PutRecord("Save 04", ValidRecord());
    // Plants both kinds of leftover: a record's temporary inside its folder, and a new folder's
    // temporary with a leading dot. It is called twice, as the scan removes the first set.
    const auto plant = [&] {
        scratch.Write("saves/Save 04/game.zr2.Ab12Cd", "half");
        scratch.Write("saves/.Save 02.x9Y8z7/game.zr2", "half");
    };
    // Two files that resemble a temporary but must stay: one has the record's name with another
    // ending, the other a fitting ending on a different file name.
    scratch.Write("saves/Save 04/game.zr2.bak", "kept");
    scratch.Write("saves/Save 04/notes.txt.Ab12Cd", "kept");
    const auto left = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(scratch / "saves"))
            names.push_back(entry.path().lexically_relative(scratch / "saves").string());
        // Directory iteration has no fixed order, so the names are sorted before they are compared
        // as a list.
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> kept = {"Save 04", "Save 04/game.zr2", "Save 04/game.zr2.bak",
                                           "Save 04/notes.txt.Ab12Cd"};
    plant();
    SaveSlotList list;
    ASSERT_TRUE(manager->ScanSaves(0, list));
    EXPECT_EQ(left(), kept) << "scanned";
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list[0].status, kSaveSlotOk);

    plant();
    manager->CaptureGame(TestPlayer());
    // This write goes into an existing folder, so only the record's temporary is checked after it.
    // The folder's temporary is checked after the next write, which makes a new folder.
    ASSERT_TRUE(manager->WriteGame(0, Wide("Save 04")));
    std::vector<std::string> afterWrite = left();
    EXPECT_EQ(std::count(afterWrite.begin(), afterWrite.end(), "Save 04/game.zr2.Ab12Cd"), 0) << "rewritten";
    ASSERT_TRUE(manager->WriteGame(0, WString()));
    afterWrite = left();
    EXPECT_EQ(std::count(afterWrite.begin(), afterWrite.end(), ".Save 02.x9Y8z7"), 0) << "a new folder written";
    EXPECT_EQ(std::count(afterWrite.begin(), afterWrite.end(), "Save 00/game.zr2"), 1);
}

TEST_F(SavedGameManagerTest, AFailedWriteLeavesTheOldSaveAsItWas)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "the superuser writes into read-only folders";
    PutRecord("Save 04", ValidRecord("auto_start"));
    const std::string old = RecordIn("Save 04");
    // Mode 0500 still lets the folder be read and entered, but no file can be created or renamed
    // in it.
    ASSERT_EQ(chmod((scratch / "saves/Save 04").c_str(), 0500), 0);
    manager->CaptureGame(TestPlayer());
    EXPECT_FALSE(manager->WriteGame(0, Wide("Save 04")));
    // Access comes back before the checks, so that the scratch folder can be emptied whatever they
    // find.
    chmod((scratch / "saves/Save 04").c_str(), 0700);
    EXPECT_EQ(RecordIn("Save 04"), old);
    EXPECT_TRUE(log.Has({"SavedGameManager::WriteGame: cannot write", "Save 04/game.zr2"})) << log.All();
}

TEST_F(SavedGameManagerTest, AnUnreadableRecordLeavesNoGameToRestore)
{
    // One byte too many, 461 instead of 460, is enough for the record to be refused.
    PutRecord("Save 01", ValidRecord() + "x");
    // Gives the failed read a game to drop: HasGame is false afterwards because the read cleared
    // it, not because there never was one.
    manager->CaptureGame(TestPlayer());
    EXPECT_FALSE(manager->ReadGame(0, Wide("Save 01")));
    EXPECT_TRUE(log.Has({"Save 01/game.zr2", "461 bytes long"})) << log.All();
    EXPECT_FALSE(manager->HasGame());
    EXPECT_FALSE(manager->RestoreGame(true));
    EXPECT_TRUE(log.Has({"SavedGameManager : trying to restore non-existent game"}));
    EXPECT_FALSE(manager->IsRestoring());
    EXPECT_TRUE(started.empty());

    // A missing record is told apart from one of the wrong length by its message.
    EXPECT_FALSE(manager->ReadGame(0, Wide("Save 05")));
    EXPECT_TRUE(log.Has({"Save 05/game.zr2", "cannot be opened"})) << log.All();
    manager->DumpGame();
    EXPECT_TRUE(log.Has({"SavedGameManager : trying to dump non-existent game"}));
    manager->UpdateGame(TestPlayer());
    EXPECT_TRUE(log.Has({"Attempting to update non-existent game."}));
}

// A record of 2 GB or more (sparse here) is refused for its true length, not for a size that wrapped.
TEST_F(SavedGameManagerTest, ARecordOfTwoGigabytesIsRefusedForItsTrueLength)
{
    PutRecord("Save 01", ValidRecord());
    // 2147483648 + 460 is 2147484108. Held in a signed 32-bit number it would turn into
    // -2147483188, and the message would show that instead.
    std::filesystem::resize_file(scratch / "saves/Save 01/game.zr2", (uintmax_t(1) << 31) + 460);
    EXPECT_FALSE(manager->ReadGame(0, Wide("Save 01")));
    EXPECT_TRUE(log.Has({"Save 01/game.zr2", "it is 2147484108 bytes long, not 460"})) << log.All();
}

TEST_F(SavedGameManagerTest, ARestoreStartsTheSavedRegionsAndKeepsTheHudOnlyPastTheLevelsStart)
{
    // The rows separate the two flags: all follows the argument of RestoreGame, while keepHud
    // depends on the checkpoint and is false for "auto_start" only.
    const struct {
        const char* checkpoint;
        bool all;
        const char* line;
    } cases[] = {{"auto_start", true, "testcrypt testcrypt/yard all hud"},
                 {"altar", false, "testcrypt testcrypt/yard some keep"},
                 {"crypt_door", true, "testcrypt testcrypt/yard all keep"}};
    for (const auto& c : cases) {
        started.clear();
        std::string bytes = ValidRecord(c.checkpoint);
        // This byte carries the saved cheat flag, which the restore copies to the global one.
        bytes[72] = 1;
        PutRecord("Save 02", bytes);
        // Put back to 0 for each case, so that the 1 found later comes from this case's restore.
        CheatFlag() = 0;
        ASSERT_TRUE(manager->ReadGame(0, Wide("Save 02"))) << c.checkpoint;
        EXPECT_EQ(manager->CurrentGame()->checkpoint.checkpoint, c.checkpoint);
        EXPECT_TRUE(manager->RestoreGame(c.all));
        EXPECT_TRUE(manager->IsRestoring());
        EXPECT_EQ(CheatFlag(), 1) << "the game's cheat flag";
        EXPECT_EQ(started, std::vector<std::string>{c.line}) << c.checkpoint;
        manager->ClearRestoring();
    }
}

TEST_F(SavedGameManagerTest, ACaptureHoldsTheCheckpointsRegionAndListsTheRegionsWhenAsked)
{
    vyk::DebugMessages::Create();
    SavedPlayerRecord player = TestPlayer();
    manager->CaptureGame(player);
    ASSERT_TRUE(manager->HasGame());
    ASSERT_EQ(manager->CurrentGame()->regions.Count(), 1) << "no region manager: the checkpoint's region alone";
    EXPECT_EQ(manager->CurrentGame()->regions[0], "testcrypt");
    EXPECT_EQ(vyk::DebugMessages::MessageCount(), 0);
    // The player's flag alone switches the listing on: the same capture left no message before and
    // leaves three now.
    player.showCheckpointInfo = true;
    manager->CaptureGame(player);
    EXPECT_EQ(vyk::DebugMessages::MessageCount(), 3);
    vyk::DebugMessages::Destroy();
}

TEST_F(SavedGameManagerTest, FreeSpaceNearFourGigabytesIsSummedWithoutOverflow)
{
    vyk::FileSystemManager* files = vyk::FileSystemManager::Instance();
    // The pointer is kept so that the loop can change the free space of the registered unit.
    SpaceUnit* unit = new SpaceUnit(scratch / "space", 0xFFFFFFFFu);
    files->AddMemoryUnit(unit);
    const int32_t index = files->GetMemoryUnitCount() - 1;
    scratch.Write("space/Save 00/game.zr2", ValidRecord());
    // Overwriting counts the old save's bytes as free. In 32 bits 0xFFFFFFFF + 460 would wrap to
    // 459, one short of a record, and refuse a nearly empty unit. "Save 01" does not exist, so it
    // needs the full 460 free: 459 fails and 460 passes.
    const struct {
        uint32_t free;
        const char* folder;
        bool enough;
    } cases[] = {{0xFFFFFFFFu, "Save 00", true}, {0, "Save 00", true},    {0, "Save 01", false},
                 {459, "Save 01", false},       {460, "Save 01", true}, {0xFFFFFFFFu, "Save 01", true}};
    for (const auto& c : cases) {
        unit->free = c.free;
        EXPECT_EQ(manager->IsSufficientSpaceToOverwrite(index, SaveFolderName::Parse(Wide(c.folder))), c.enough)
            << c.free << " " << c.folder;
        EXPECT_EQ(manager->CanWrite(index, Wide(c.folder)), c.enough) << c.free << " " << c.folder;
    }
    // Asking about space must not create the folder it was asked about.
    EXPECT_FALSE(scratch.Has("space/Save 01"));
}

TEST_F(SavedGameManagerTest, ASaveIsDescribedByItsNumberLevelProgressAndTime)
{
    const auto info = [](int32_t status, int32_t slot, const char* region, const char* checkpoint) {
        SaveSlotInfo slotInfo;
        slotInfo.status = status;
        slotInfo.folder = SaveFolderName::OfSlot(slot);
        if (status == kSaveSlotOk) {
            slotInfo.checkpoint = CheckpointID(Text(region), Text(checkpoint));
            // Months count from 0, so 10 is printed as 11. The time is in seconds since midnight:
            // 47655 gives 1:14:15pm.
            slotInfo.timestamp = {2003, 10, 27, 13 * 3600 + 14 * 60 + 15};
        }
        return slotInfo;
    };
    const struct {
        SaveSlotInfo info;
        const char* line;
    } cases[] = {
        {info(kSaveSlotOk, 7, "testcrypt", "altar"), "@cgame 8: testcrypt 50%@n11/27/2003 1:14:15pm"},
        {info(kSaveSlotOk, 0, "testcrypt", "over"), "@cgame 1: testcrypt ??%@n11/27/2003 1:14:15pm"},
        {info(kSaveSlotOk, 1, "hall", "stairs"), "@cgame 2: hall 25%@n11/27/2003 1:14:15pm"},
        {info(kSaveSlotOk, 2, "tower", "top"), "@cgame 3: ? ??%@n11/27/2003 1:14:15pm"},
        {info(kSaveSlotCorrupted, 4, "", ""), "@cgame 5: (corrupted)"},
        {info(kSaveSlotOlderVersion, 49, "", ""), "@cgame 50: (corrupted)"},
    };
    for (const auto& c : cases) {
        vyk::String text;
        manager->DescribeSave(text, c.info);
        EXPECT_EQ(std::string(text.CText()), c.line);
    }

    // Covers the edges of the 12-hour clock: midnight and noon both show 12, and 46861 seconds is
    // 1:01:01pm, with minutes and seconds padded but not the hour.
    const struct {
        int32_t seconds;
        const char* time;
    } times[] = {{0, "12:00:00am"}, {12 * 3600, "12:00:00pm"}, {13 * 3600 + 61, "1:01:01pm"}, {86399, "11:59:59pm"}};
    for (const auto& t : times) {
        vyk::String text;
        manager->FormatTime(text, {2003, 0, 1, t.seconds});
        EXPECT_EQ(std::string(text.CText()), t.time) << t.seconds;
    }
    vyk::String date;
    manager->FormatDate(date, {2003, 0, 5, 0});
    EXPECT_EQ(std::string(date.CText()), "1/5/2003");
}

// The services of the sound groups and the string tables over files in memory.
class SavedGameServicesTest : public SavedGameManagerTest {
protected:
    void SetUp() override
    {
        // The table has to be in place before the engine scope starts the string table service. It
        // leaves other texts out, so those must come from elsewhere.
        files.backEnd->files["c:/game/data/assets/texts/ui/ui.txt"] =
            "KeywordTable { string savedgame_game_number_prefix = \"Spiel\"; string savedgame_desc_corrupted = "
            "\"(kaputt)\"; string level_hall = \"Die Halle\"; }";
        settings.dataPath = "c:/game/data/";
        settings.loadOverrideFile = false;
        settings.audioOutput = vyk::AudioOutputKind::Offline;
        engine.emplace(std::initializer_list<EngineService>{EngineService::Sounds, EngineService::StringTables}, settings,
                       nullptr, LowerEngineServices());
        SavedGameManagerTest::SetUp();
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp, so the services are still there while the base
        // fixture cleans up.
        SavedGameManagerTest::TearDown();
        engine.reset();
    }

    ScopedMemoryFileSystem files;
    EngineSettings settings;
    // Optional, because the services may start only once SetUp has filled the files and settings.
    // Declared last, it would also be destroyed before them.
    std::optional<EngineScope> engine;
};

// Tells of the volume its group hands down, under the group's name.
class GroupListener : public vyk::SoundSource {
public:
    GroupListener(const char* group, std::vector<std::string>* heard) : m_name(group), m_heard(heard)
    {
        vyk::SoundManager::Instance()->GetGroup(vyk::Symbol::FromText(group))->AddChild(this);
    }
    void OnChange(vyk::SoundChange kind, const vyk::SoundParams& parent) override
    {
        // Other kinds of change are ignored, so the list holds volume changes only, in the order
        // they arrive.
        if (kind == vyk::SoundChange::Volume)
            m_heard->push_back(m_name + (parent.volume == 0.0f ? " muted" : " on"));
    }

private:
    std::string m_name;
    // Borrowed: the list must outlive the listener, which is why the test declares it first.
    std::vector<std::string>* m_heard;
};

TEST_F(SavedGameServicesTest, ARestoreMutesTheThreeGroupsInOrderAndACaptureTakesTheGroupsVolumes)
{
    vyk::SoundManager* sounds = vyk::SoundManager::Instance();
    // The two volumes differ, so music and effects taken the wrong way round would be noticed.
    sounds->GetGroup(vyk::Symbol::FromText("music"))->SetVolume(0.25f);
    sounds->GetGroup(vyk::Symbol::FromText("sfx"))->SetVolume(0.5f);
    manager->CaptureGame(TestPlayer());
    EXPECT_EQ(manager->CurrentGame()->options.musicVolume, 0.25f);
    EXPECT_EQ(manager->CurrentGame()->options.effectsVolume, 0.5f);

    std::vector<std::string> heard;
    // The listeners join in the reverse of the expected order, which shows that the order heard
    // comes from the muting itself.
    GroupListener ambient("vo/ambient", &heard);
    GroupListener speech("vo/generalspeech", &heard);
    GroupListener interactable("sfx/enviro/interactable", &heard);
    // Drops whatever was reported while the listeners joined their groups.
    heard.clear();
    ASSERT_TRUE(manager->RestoreGame(true));
    EXPECT_EQ(heard, (std::vector<std::string>{"sfx/enviro/interactable muted", "vo/generalspeech muted",
                                               "vo/ambient muted"}));
    SetSaveRestoreSoundsMuted(false);
    // Three mutes and three unmutes; the groups come back on with vo/ambient last again.
    EXPECT_EQ(heard.size(), 6u);
    EXPECT_EQ(heard.back(), "vo/ambient on");
}

TEST_F(SavedGameServicesTest, TheTablesTextsNameTheGameTheLevelAndACorruptedSave)
{
    SaveSlotInfo hall;
    hall.status = kSaveSlotOk;
    hall.folder = SaveFolderName::OfSlot(1);
    hall.checkpoint = CheckpointID(Text("hall"), Text("stairs"));
    hall.timestamp = {2003, 10, 27, 0};
    vyk::String text;
    manager->DescribeSave(text, hall);
    EXPECT_EQ(std::string(text.CText()), "@cSpiel 2: Die Halle 25%@n11/27/2003 12:00:00am") << log.All();
    SaveSlotInfo broken;
    // The status is left as a new SaveSlotInfo has it, and that is described as corrupted.
    broken.folder = SaveFolderName::OfSlot(3);
    manager->DescribeSave(text, broken);
    EXPECT_EQ(std::string(text.CText()), "@cSpiel 4: (kaputt)");
}

} // namespace
