/*
 * Drives the save dialog frame by frame over a parent menu and checks which menu the state of the
 * card leads to, what a choice there does, and how the dialog hands back to the parent. The save
 * unit is filled or swapped before the dialog starts, and Frames then carries it on, since
 * starting, closing and changes of state take effect in a later Update. Choosing a save or the
 * format item passes control to a child dialog, which listens for card changes in this dialog's
 * place until it ends. The sound test at the end builds its own dialog and counts how often the
 * menus' sounds play.
 */
#include "game/ui/savegames/SaveGameDialog.h"

#include "game/save/SavedGameManager.h"
#include "game/ui/menu/YesNoMenu.h"
#include "game/ui/savegames/SaveList.h"
#include "tests/support/CardDialogScene.h"
#include "tests/support/TestMemoryUnit.h"
#include "tests/support/TestText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr float kSaveFrame = CardDialogScene::kFrame;
// Start is applied on the first update and the card read on the thirtieth (0.5 s); the state it chooses
// is applied on the next.
constexpr int kFramesToShowSaves = 31;

// The save dialog over an open parent menu and the game's texts, with the real saved-game manager; the
// save unit 0 is a scratch folder, or a test unit that answers the status the test chooses.
class SaveGameDialogTest : public testing::Test {
protected:
    // Saves "Save 00" onwards, each written a day after the one before; the last is the most recent.
    void WriteSaves(int count)
    {
        for (int i = 0; i < count; ++i) {
            char folder[16];
            std::snprintf(folder, sizeof folder, "Save %02d", i);
            // Months count as 28 days here, so the date exists for any index used: i = 27 gives 28
            // January, i = 28 gives 1 February and i = 49 gives 22 February. The dates rise with
            // i, which makes the last save the most recent.
            unit->Write(folder, ScratchSaveUnit::Game(float(i)), {2024, 1 + i / 28, 1 + i % 28});
        }
    }
    // The scratch unit gives way to a test unit.
    TestMemoryUnit* UseTestUnit(int32_t status, uint32_t freeBytes = 100000, bool formats = false)
    {
        // The scratch unit is shut out first so that the test unit added next becomes unit 0, the
        // one the dialog reads.
        unit->files->Shutdown();
        auto* test = new TestMemoryUnit(status, freeBytes, formats);
        unit->files->AddMemoryUnit(test);
        return test;
    }
    // Advances the dialog by count updates of equal length; a change of state asked for between
    // two calls is applied by the first update of the next call.
    void Frames(int count, float seconds = kSaveFrame)
    {
        for (int i = 0; i < count; ++i)
            dialog->Update(seconds);
    }
    // Runs from Start to the first frame on which the menu chosen by the card is open. The unit
    // must already hold what the test wants the dialog to find.
    void Read()
    {
        dialog->Start();
        Frames(kFramesToShowSaves);
    }
    // The innermost menu open over the parent.
    GameMenu* Top()
    {
        // Follows the chain of submenus down from the parent, so with a question open over the
        // save list it returns the question, not the list. The cast relies on the menus opened
        // over the parent being GameMenus.
        Menu* menu = &scene.parent;
        while (menu->SubMenu())
            menu = menu->SubMenu();
        return menu == &scene.parent ? nullptr : static_cast<GameMenu*>(menu);
    }
    // Texts of the menu's items from top to bottom; a null menu gives an empty vector, so a size
    // check then fails instead of the test crashing.
    std::vector<std::string> Items(const GameMenu* menu) const
    {
        std::vector<std::string> items;
        for (int32_t i = 0; menu && i < menu->ItemCount(); ++i)
            items.push_back(Std(menu->Item(i)->GetText()->Source()));
        return items;
    }
    std::string Formatted(const char* key) const { return Std(SpaceNeededPrompt(scene.table.Get(), key)->Source()); }
    // Null both when the dialog is in another state and when it has no state, so a test can assert
    // on the type before it uses the state's own methods.
    template <typename State>
    State* Current() const
    {
        return dynamic_cast<State*>(dialog->CurrentState());
    }
    // Idle, not listening, nothing over the parent, which takes the buttons again.
    void ExpectClosed(const std::string& what) const
    {
        EXPECT_FALSE(dialog->IsActive()) << what;
        EXPECT_FALSE(dialog->IsSubscribed()) << what;
        EXPECT_EQ(scene.Shown(), nullptr) << what;
        EXPECT_TRUE(scene.parent.IsEnabled()) << what;
    }

    // Members are destroyed in reverse order: the dialog goes first, then the scene with the
    // parent menu it points to, then the unit. Keep the dialog last.
    SymbolScope symbols;
    LogCapture messages; // the menus' fonts and sounds are missing
    std::optional<ScratchSaveUnit> unit{std::in_place};
    CardDialogScene scene;
    std::unique_ptr<SaveGameDialog> dialog = std::make_unique<SaveGameDialog>(scene.table.Get(), &scene.parent);
};

// The cases cover the test unit's status values and the limits of the list. A fresh unit and a
// fresh dialog for each keep the prompt gap and the selection of one case from reaching the next.
TEST_F(SaveGameDialogTest, TheReadingPromptStaysHalfASecondAndTheCardChoosesTheMenu)
{
    struct Case {
        const char* name;
        int saves;             // written on the scratch unit; -1: a test unit of the status instead
        int32_t status;
        uint32_t freeBytes;
        std::string prompt;    // "<none>" without one
        int32_t itemCount;
        int32_t selected;
        int32_t rows;
        float gap;
    };
    const std::string none = "<none>";
    // 459 bytes is one short of the 460 a save record takes. With 49 saves the list has 49 + 2 =
    // 51 items, and the new-save item at 0 puts the last save at 49. With 50 saves there is no
    // new-save item, so 50 + 1 = 51 items, and the last save is again at 49.
    const Case cases[] = {
        {"no card", -1, 0, 100000, Formatted("card_absent_menu_prompt"), 1, 0, 0, 25.0f},
        {"not formatted", -1, 1, 100000, scene.Text("card_not_formatted_menu_prompt"), 2, 0, 0, 25.0f},
        {"no room for a new save", -1, 2, 459, Formatted("card_full_menu_prompt"), 1, 0, 3, 15.0f},
        {"a card between states", -1, 7, 100000, scene.Text("reading_card_menu_prompt"), 0, -1, 0, 25.0f},
        {"no saves: the new-save item", 0, 2, 0, none, 2, 0, 6, 25.0f},
        {"49 saves: the last written", 49, 2, 0, none, 51, 49, 6, 25.0f},
        {"50 saves: out of slots, the wide gap", 50, 2, 0, Formatted("out_of_slots_prompt"), 51, 49, 3, 25.0f},
    };
    for (const Case& c : cases) {
        unit.emplace();
        if (c.saves < 0)
            UseTestUnit(c.status, c.freeBytes);
        else
            WriteSaves(c.saves);
        // The unit is in place before the new dialog is built. The old dialog is destroyed only
        // after the new one exists, and by then it has already been closed.
        dialog = std::make_unique<SaveGameDialog>(scene.table.Get(), &scene.parent);
        dialog->Start();
        // The state is still the reading one after the thirtieth update, although the card is read
        // in it; the chosen state waits for the update after the loop.
        for (int frame = 1; frame <= 30; ++frame) {
            dialog->Update(kSaveFrame);
            ASSERT_NE(Current<ReadingCardSaveGameDialogState>(), nullptr) << c.name << " " << frame;
            EXPECT_EQ(scene.Prompt(), scene.Text("reading_card_menu_prompt")) << c.name << " " << frame;
        }
        EXPECT_TRUE(dialog->IsSubscribed()) << c.name;
        Frames(1);
        // A card between states still has a menu here, with the reading prompt, no items and a
        // selection of -1.
        const GameMenu* menu = scene.Shown();
        ASSERT_NE(menu, nullptr) << c.name;
        EXPECT_EQ(scene.Prompt(), c.prompt) << c.name;
        EXPECT_EQ(menu->ItemCount(), c.itemCount) << c.name;
        EXPECT_EQ(menu->SelectedIndex(), c.selected) << c.name;
        EXPECT_EQ(menu->VisibleRows(), c.rows) << c.name;
        EXPECT_EQ(menu->m_promptGap, c.gap) << c.name;
        EXPECT_FALSE(scene.parent.IsEnabled()) << c.name;
        dialog->Close();
        // Close only asks for the change; an update of zero seconds applies it without moving a
        // delay forward.
        dialog->Update(0.0f);
        ExpectClosed(c.name);
    }
}

// The list runs new save, Save 00, Save 01, Save 02, Save 03, return, so index 2 is Save 01. Save
// 02 has the latest date but is corrupted, Save 03 is a day older, and Save 00 has the same day as
// Save 01 but 9 against 18 in the last place.
TEST_F(SaveGameDialogTest, TheOkListPutsTheNewSaveFirstAndSelectsTheMostRecentGoodSave)
{
    unit->Write("Save 00", ScratchSaveUnit::Game(1.0f), {2024, 5, 1, 9});
    unit->Write("Save 01", ScratchSaveUnit::Game(2.0f), {2024, 5, 1, 18});
    unit->Write("Save 02", ScratchSaveUnit::Game(3.0f), {2024, 6, 1});
    unit->Append("Save 02", "x"); // corrupted, and written last
    unit->Write("Save 03", ScratchSaveUnit::Game(4.0f), {2024, 4, 30});
    Read();
    auto* ok = Current<CardOkSaveGameDialogState>();
    ASSERT_NE(ok, nullptr);
    const std::vector<std::string> items = Items(scene.Shown());
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items.front(), scene.Text("new_save_2_game_menu_item_name"));
    EXPECT_EQ(items.back(), scene.Text("return_2_menu_item_name"));
    EXPECT_EQ(scene.Shown()->SelectedIndex(), 2) << "Save 01, the latest good one";
    // The corrupted save is counted too: it stays in the list so that it can be written over.
    EXPECT_EQ(ok->List().Count(), 4);
}

// The items are new save, Save 00 and return. With no good save to prefer, the selection goes to
// index 1, the first save, and not to the new-save item at 0.
TEST_F(SaveGameDialogTest, OnlyCorruptedSavesSelectTheFirstListedSave)
{
    unit->Write("Save 00", ScratchSaveUnit::Game(), {2024, 1, 1});
    unit->Append("Save 00", "x");
    Read();
    EXPECT_EQ(Items(scene.Shown()).size(), 3u);
    EXPECT_EQ(scene.Shown()->SelectedIndex(), 1);
}

// The return item, or back, on any notice or list closes the whole dialog, back to the parent.
TEST_F(SaveGameDialogTest, ReturnOrBackOnAnyStateClosesTheWholeDialog)
{
    struct Case {
        const char* name;
        int32_t status; // -1: the scratch unit with one save
        uint32_t freeBytes;
        bool back;
    };
    const Case cases[] = {
        {"no card, its item", 0, 0, false},         {"no card, back", 0, 0, true},
        {"not formatted, return", 1, 0, false},     {"not formatted, back", 1, 0, true},
        {"full, return", 2, 100, false},            {"full, back", 2, 100, true},
        {"ok, return", -1, 0, false},               {"ok, back", -1, 0, true},
    };
    for (const Case& c : cases) {
        unit.emplace();
        if (c.status < 0)
            WriteSaves(1);
        else
            UseTestUnit(c.status, c.freeBytes);
        dialog = std::make_unique<SaveGameDialog>(scene.table.Get(), &scene.parent);
        Read();
        GameMenu* menu = scene.Shown();
        ASSERT_NE(menu, nullptr) << c.name;
        // Back goes through Cancel, which must report that it was taken. The other way chooses the
        // last item, which is the return item, or the one item of the notice for a missing card.
        if (c.back)
            EXPECT_TRUE(menu->Cancel()) << c.name;
        else
            menu->Item(menu->ItemCount() - 1)->Choose(*menu);
        EXPECT_TRUE(dialog->IsActive()) << c.name << ": closed at the next update";
        Frames(1);
        ExpectClosed(c.name);
    }
}

TEST_F(SaveGameDialogTest, ANewSaveIsWrittenAtOnceAndClosesTheDialog)
{
    unit->Write("Save 00", ScratchSaveUnit::Game(), {2024, 1, 1});
    unit->Append("Save 00", "x");
    // The game has to be captured before the write runs; without a current game the write fails.
    SavedGameManager::Instance()->CaptureGame(ScratchSaveUnit::Player(5.0f));
    Read();
    auto* ok = Current<CardOkSaveGameDialogState>();
    ASSERT_NE(ok, nullptr);
    scene.Shown()->NotifyItemChosen(ok->NewSaveItem());
    ASSERT_NE(ok->GetWriteDialog(), nullptr);
    // An empty name asks for a new save, so no question about overwriting comes first.
    EXPECT_EQ(ok->GetWriteDialog()->SaveName().Length(), 0);
    EXPECT_FALSE(dialog->IsSubscribed()) << "the write dialog listens meanwhile";
    // The write happens about 0.2 s after it starts, around the twelfth frame; 20 frames leave
    // room for that and for the dialog to close.
    Frames(20);
    ExpectClosed("written");
    // The corrupted Save 00 still holds its slot, so the new save goes into the next folder.
    EXPECT_TRUE(std::filesystem::exists(unit->Folder() + "/Save 01/game.zr2"));
}

// Writing over a listed save, a corrupted one too: no keeps the list, yes writes and closes, and a
// failed write (no game to write) reads the card again once acknowledged.
TEST_F(SaveGameDialogTest, TheThreeWriteOutcomes)
{
    for (const bool full : {false, true}) {
        const std::string what = full ? "full" : "ok";
        unit.emplace();
        WriteSaves(full ? 50 : 1);
        unit->Append("Save 00", "x");
        SavedGameManager::Instance()->CaptureGame(ScratchSaveUnit::Player(5.0f));
        dialog = std::make_unique<SaveGameDialog>(scene.table.Get(), &scene.parent);
        Read();
        auto* list = dynamic_cast<CardListSaveGameDialogState*>(dialog->CurrentState());
        ASSERT_NE(list, nullptr) << what;
        // Save 00 is the first item of a full list, which has no new-save item, and the second
        // item otherwise.
        GameMenuItem* corrupted = scene.Shown()->Item(full ? 0 : 1);
        ASSERT_EQ(list->List().RecordOf(corrupted)->status, kSaveSlotCorrupted) << what;

        scene.Shown()->NotifyItemChosen(corrupted);
        // The write dialog opens its question on its first update, so there is nothing to answer
        // before this frame.
        Frames(1);
        auto* confirm = dynamic_cast<YesNoMenu*>(Top());
        ASSERT_NE(confirm, nullptr) << what;
        confirm->NotifyItemChosen(confirm->NoItem());
        // After a no, the list drops its write dialog and listens to the card again, still in the
        // same state object with its menu on top.
        Frames(2);
        EXPECT_EQ(list->GetWriteDialog(), nullptr) << what << ": cancelled";
        EXPECT_EQ(dialog->CurrentState(), list) << what << ": the list stays";
        EXPECT_EQ(Top(), scene.Shown()) << what;
        EXPECT_TRUE(dialog->IsSubscribed()) << what;

        scene.Shown()->NotifyItemChosen(corrupted);
        Frames(1);
        confirm = dynamic_cast<YesNoMenu*>(Top());
        ASSERT_NE(confirm, nullptr) << what;
        confirm->NotifyItemChosen(confirm->YesItem());
        Frames(20);
        ExpectClosed(what + ": written");
        // Scans the unit afresh, so the status comes from the files just written and not from the
        // records the dialog held.
        SaveSlotList saves(vyk::AllocKind::Ui);
        ASSERT_TRUE(SavedGameManager::Instance()->ScanSaves(0, saves));
        EXPECT_EQ(saves[0].status, kSaveSlotOk) << what << ": the corrupted save was written over";

        // With the game dropped there is nothing to write, which makes the next write fail after
        // its yes. The same dialog is started again, so this also shows that a closed dialog can
        // be reused.
        SavedGameManager::Instance()->DumpGame();
        Read();
        list = dynamic_cast<CardListSaveGameDialogState*>(dialog->CurrentState());
        ASSERT_NE(list, nullptr) << what;
        scene.Shown()->NotifyItemChosen(scene.Shown()->Item(full ? 0 : 1));
        Frames(1);
        confirm = dynamic_cast<YesNoMenu*>(Top());
        ASSERT_NE(confirm, nullptr) << what;
        confirm->NotifyItemChosen(confirm->YesItem());
        Frames(20);
        GameMenu* failure = Top();
        ASSERT_NE(failure, nullptr) << what;
        EXPECT_EQ(Std(failure->Prompt()->Source()), scene.Text("save_game_failed_menu_prompt")) << what;
        // The failure notice stays until its item is chosen; the next update then replaces the
        // list with the reading state.
        failure->NotifyItemChosen(failure->Item(0));
        Frames(1);
        EXPECT_NE(Current<ReadingCardSaveGameDialogState>(), nullptr) << what << ": failed, read again";
        EXPECT_EQ(Top(), scene.Shown()) << what << ": the write dialog went with the list";
        // Closed by hand because the dialog is reading again; the next round replaces the unit and
        // the dialog under the same parent.
        dialog->Close();
        dialog->Update(0.0f);
    }
}

TEST_F(SaveGameDialogTest, CardChangesOfUnitZeroReadAgainUnlessAChildDialogRuns)
{
    scene.hook->NotifyCardEvent(0);
    Frames(1);
    EXPECT_FALSE(dialog->IsActive()) << "the idle dialog does not listen: nothing happens";
    WriteSaves(1);
    SavedGameManager::Instance()->CaptureGame(ScratchSaveUnit::Player());
    Read();
    ASSERT_NE(Current<CardOkSaveGameDialogState>(), nullptr);
    scene.hook->NotifyCardEvent(1);
    Frames(1);
    ASSERT_NE(Current<CardOkSaveGameDialogState>(), nullptr) << "unit 1 is ignored";
    scene.hook->NotifyCardEvent(0);
    Frames(1);
    ASSERT_NE(Current<ReadingCardSaveGameDialogState>(), nullptr);
    // Fifteen frames into the delay a second change arrives. The first of the next 29 updates
    // enters the reading state anew, so the dialog is still reading on the 29th, although 45
    // frames have passed since the first change; two more make the 31 that show the list.
    Frames(15);
    dialog->MemoryCardChanged(0);
    Frames(29);
    EXPECT_NE(Current<ReadingCardSaveGameDialogState>(), nullptr) << "the delay starts again";
    Frames(2);
    auto* ok = Current<CardOkSaveGameDialogState>();
    ASSERT_NE(ok, nullptr);
    // Item 1 is Save 00, below the new-save item. Choosing it creates the write dialog at once,
    // and the parent dialog stops listening before the child's first update.
    scene.Shown()->NotifyItemChosen(scene.Shown()->Item(1));
    ASSERT_NE(ok->GetWriteDialog(), nullptr);
    EXPECT_FALSE(dialog->IsSubscribed());
    Frames(1);
    EXPECT_TRUE(ok->GetWriteDialog()->IsSubscribed()) << "the write dialog hears the card meanwhile";
}

TEST_F(SaveGameDialogTest, StartThenCloseBeforeAnUpdateLeavesTheDialogIdle)
{
    dialog->Start();
    dialog->Close();
    // Forty frames are more than the 31 a read takes, so a start that survived the Close would
    // show up as an open menu.
    Frames(40);
    ExpectClosed("start, close");
}

TEST_F(SaveGameDialogTest, AFormattedCardIsReadAgain)
{
    // Status 1 is the unformatted card, and the last argument lets the format succeed.
    UseTestUnit(1, 100000, true);
    Read();
    auto* state = Current<CardNotFormattedSaveGameDialogState>();
    ASSERT_NE(state, nullptr);
    scene.Shown()->NotifyItemChosen(state->FormatItem());
    EXPECT_FALSE(dialog->IsSubscribed()) << "the format dialog listens meanwhile";
    Frames(1);
    auto* confirm = dynamic_cast<YesNoMenu*>(Top());
    ASSERT_NE(confirm, nullptr);
    confirm->NotifyItemChosen(confirm->YesItem());
    // Covers the format and the return to the reading state. Part of the half-second read may
    // already have passed by then, so the full count of frames afterwards is enough to reach the
    // list.
    Frames(20);
    EXPECT_NE(Current<ReadingCardSaveGameDialogState>(), nullptr);
    EXPECT_TRUE(dialog->IsSubscribed());
    Frames(kFramesToShowSaves);
    EXPECT_NE(Current<CardOkSaveGameDialogState>(), nullptr) << "formatted, empty and ready";
}

} // namespace

namespace {

using SaveGameDialogSoundTest = CardDialogSoundTest;

// The list opens with the parent's select sound; a written game closes the dialog with the list menu's
// second select sound.
TEST_F(SaveGameDialogSoundTest, TheListOpensWithTheParentsSoundAndAWrittenGameClosesWithItsSecondOne)
{
    SavedGameManager::Instance()->CaptureGame(ScratchSaveUnit::Player());
    vyk::RefCountPtr<CountingSound> parentSound(new CountingSound);
    scene.parent.m_selectSound = parentSound;
    SaveGameDialog dialog(scene.table.Get(), &scene.parent);
    // The parent's sound is set before this, since it plays as the list opens. One play is
    // expected over the whole run, although the reading prompt was shown first.
    dialog.Start();
    for (int i = 0; i < kFramesToShowSaves; ++i)
        dialog.Update(kSaveFrame);
    auto* ok = dynamic_cast<CardOkSaveGameDialogState*>(dialog.CurrentState());
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(parentSound->plays, 1);
    vyk::RefCountPtr<CountingSound> first(new CountingSound);
    vyk::RefCountPtr<CountingSound> second(new CountingSound);
    // These sounds replace the list menu's own after it has opened, so they count just what the
    // choice and the close play. The test's references keep the counters readable once the dialog
    // is closed; ok is not used after that.
    ok->GetMenu()->m_selectSound = first;
    ok->GetMenu()->m_secondSelectSound = second;
    ok->GetMenu()->NotifyItemChosen(ok->NewSaveItem());
    for (int i = 0; i < 20; ++i)
        dialog.Update(kSaveFrame);
    EXPECT_FALSE(dialog.IsActive());
    EXPECT_EQ(second->plays, 1);
    EXPECT_EQ(first->plays, 0);
}

} // namespace
