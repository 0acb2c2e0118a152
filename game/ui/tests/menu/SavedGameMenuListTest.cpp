/*
 * Checks the list that scans a save unit and adds one menu item for each save folder it finds.
 * Tests write folders into a scratch unit, fill a menu from it, and then go from items back to
 * their records or ask for the most recent one. The list owns the items it adds, so deleting it
 * empties its part of the menu, while items added by others stay. A readable save, a corrupted
 * one, an empty unit and a failed scan are told apart.
 */
#include "game/ui/menu/SavedGameMenuList.h"

#include "game/ui/component/Text.h"
#include "game/ui/menu/GameMenu.h"
#include "game/ui/menu/GameMenuItem.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScratchSaveUnit.h"
#include "tests/support/SymbolScope.h"
#include "tests/support/TestText.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Written = ScratchSaveUnit::LocalTime;

// A missing item gives a marker text, so a comparison fails with a readable message.
std::string TextOf(const GameMenuItem* item)
{
    return item ? Std(item->GetText()->Source()) : "<none>";
}

class SavedGameMenuListTest : public testing::Test {
protected:
    SymbolScope symbols;
    LogCapture log; // no string table
    GameMenu menu{nullptr};
};

TEST_F(SavedGameMenuListTest, FillAppendsOneItemPerSaveInSlotOrderEachMappedToItsRecord)
{
    ScratchSaveUnit unit;
    const SavedGameData game = ScratchSaveUnit::Game();
    // Written out of slot order, so the sorted result cannot come from the order of writing.
    unit.Write("Save 03", game, {2024, 3, 5, 13, 1, 1});
    unit.Write("Save 01", game, {2024, 3, 5});
    // One extra byte at the end is enough to make the save count as corrupted.
    unit.Append("Save 01", "x");
    unit.Write("Save 00", game, {2023, 12, 31, 0, 0, 0});
    // A folder with no save in it is still listed, as corrupted.
    unit.MakeFolder("Save 05");
    // Not save folders: never listed.
    unit.Write("Save 7", game, {2024, 3, 5});
    unit.Write("Save 50", game, {2024, 3, 5});
    GameMenuItem before(S("before"));
    // An item already in the menu must keep its place in front of the added ones.
    menu.AddItem(&before);

    SavedGameMenuList list;
    ASSERT_TRUE(list.Fill(menu));
    ASSERT_EQ(list.Count(), 4);
    ASSERT_EQ(menu.ItemCount(), 5);
    EXPECT_EQ(menu.Item(0), &before);
    // The number shown is the slot plus one, so slot 3 reads "game 4". Hours use a twelve-hour
    // clock: 0 shows as 12 am and 13 as 1 pm. A corrupted save has a single line with no date.
    const struct {
        int32_t slot;
        int32_t status;
        std::string text;
    } expected[] = {
        {0, kSaveSlotOk, "@cgame 1: ? ??%@n12/31/2023 12:00:00am"},
        {1, kSaveSlotCorrupted, "@cgame 2: (corrupted)"},
        {3, kSaveSlotOk, "@cgame 4: ? ??%@n3/5/2024 1:01:01pm"},
        {5, kSaveSlotCorrupted, "@cgame 6: (corrupted)"},
    };
    for (int32_t i = 0; i < 4; ++i) {
        // Index 0 holds the earlier item, so the saves start at 1.
        GameMenuItem* item = menu.Item(i + 1);
        EXPECT_EQ(TextOf(item), expected[i].text) << i;
        EXPECT_TRUE(list.Contains(item)) << i;
        const SaveSlotInfo* record = list.RecordOf(item);
        ASSERT_NE(record, nullptr) << i;
        EXPECT_EQ(record->folder.slot, expected[i].slot) << i;
        EXPECT_EQ(record->status, expected[i].status) << i;
        EXPECT_EQ(Std(record->folder.name.ToNarrow()), Cat("Save 0", expected[i].slot)) << i;
    }
    EXPECT_FALSE(list.Contains(&before));
    EXPECT_FALSE(list.Contains(nullptr));
    EXPECT_EQ(list.RecordOf(&before), nullptr);
}

TEST_F(SavedGameMenuListTest, TheMostRecentItemIsTheLatestReadableSaveByDateThenTime)
{
    const SavedGameData game = ScratchSaveUnit::Game();
    struct Save {
        const char* folder;
        Written written;
        bool readable = true;
    };
    // Each pair sets a larger unit against a smaller one: February 28 beats January 30 although
    // its day is lower. In the last case neither save is readable, so the first item by slot wins,
    // not the newer save.
    const struct {
        const char* name;
        std::vector<Save> saves;
        const char* mostRecent;
    } cases[] = {
        {"a later day beats a later time",
         {{"Save 00", {2024, 3, 5, 23, 59, 59}}, {"Save 01", {2024, 3, 6, 0, 0, 1}}},
         "Save 01"},
        {"a later month beats a later day", {{"Save 00", {2024, 2, 28}}, {"Save 02", {2024, 1, 30}}}, "Save 00"},
        {"a later year beats a later month", {{"Save 00", {2023, 12, 31}}, {"Save 04", {2024, 1, 1}}}, "Save 04"},
        {"on one day the later time", {{"Save 00", {2024, 3, 5, 10, 0, 1}}, {"Save 01", {2024, 3, 5, 10, 0, 0}}},
         "Save 00"},
        {"a newer corrupted save is passed over",
         {{"Save 00", {2020, 1, 1}}, {"Save 01", {2024, 1, 1}, false}},
         "Save 00"},
        {"without a readable save the first item",
         {{"Save 02", {2024, 1, 1}, false}, {"Save 01", {2020, 1, 1}, false}},
         "Save 01"},
    };
    for (const auto& c : cases) {
        // A fresh unit per case keeps the folders of one case out of the next.
        ScratchSaveUnit unit;
        for (const Save& save : c.saves) {
            unit.Write(save.folder, game, save.written);
            if (!save.readable) {
                unit.Append(save.folder, "x");
                // Appending changes the file's time, so the case's date is set again; otherwise
                // the corrupted save would not carry the date under test.
                unit.SetWritten(save.folder, save.written);
            }
        }
        GameMenu page(nullptr);
        SavedGameMenuList list;
        ASSERT_TRUE(list.Fill(page)) << c.name;
        const SaveSlotInfo* record = list.RecordOf(list.MostRecentItem());
        ASSERT_NE(record, nullptr) << c.name;
        EXPECT_EQ(Std(record->folder.name.ToNarrow()), c.mostRecent) << c.name;
    }
}

TEST_F(SavedGameMenuListTest, AnEmptyUnitGivesNoItemAndNoMostRecent)
{
    ScratchSaveUnit unit;
    SavedGameMenuList list;
    // Finding no saves is a success, unlike a scan that could not run.
    EXPECT_TRUE(list.Fill(menu));
    EXPECT_EQ(menu.ItemCount(), 0);
    EXPECT_EQ(list.MostRecentItem(), nullptr);
}

TEST_F(SavedGameMenuListTest, AFailedScanAddsNothing)
{
    GameMenuItem before(S("before"));
    menu.AddItem(&before);
    {
        // The fixture has no save unit of its own, so there is no manager to ask here.
        SavedGameMenuList list;
        EXPECT_FALSE(list.Fill(menu)) << "no manager";
        EXPECT_TRUE(log.Has({"SavedGameMenuList::Fill", "no saved-game manager"})) << log.All();
    }
    {
        // A manager exists this time, but it has no unit 0 to scan.
        ScratchSaveUnit noUnit(false);
        SavedGameMenuList list;
        EXPECT_FALSE(list.Fill(menu)) << "no unit 0";
        EXPECT_EQ(list.Count(), 0);
        EXPECT_EQ(list.MostRecentItem(), nullptr);
    }
    // Neither failure touched the item that was there before.
    EXPECT_EQ(menu.ItemCount(), 1);
}

TEST_F(SavedGameMenuListTest, DeletingTheListTakesItsItemsOutOfTheMenu)
{
    ScratchSaveUnit unit;
    const SavedGameData game = ScratchSaveUnit::Game();
    unit.Write("Save 00", game, {2024, 1, 1});
    unit.Write("Save 01", game, {2024, 1, 2});
    GameMenuItem after(S("after"));
    auto list = std::make_unique<SavedGameMenuList>();
    ASSERT_TRUE(list->Fill(menu));
    menu.AddItem(&after);
    // Index 2 is the item behind the two saves. Once they are gone it sits at index 0, and the
    // selection must follow the item rather than the number.
    menu.Select(2);
    ASSERT_EQ(menu.ItemCount(), 3);
    // The items go with the list that made them, and the menu drops them without being told
    // separately.
    list.reset();
    ASSERT_EQ(menu.ItemCount(), 1);
    EXPECT_EQ(menu.Item(0), &after);
    EXPECT_EQ(menu.SelectedItem(), &after);
}

} // namespace
