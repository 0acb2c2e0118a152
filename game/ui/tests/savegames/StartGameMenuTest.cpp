/*
 * Runs the start menu from the reading of the card to the moment a game is entered. The menu is
 * opened over a parent and updated frame by frame; the card's status picks a state, which sets the
 * prompt, the items and the selection. From there a new game goes through the choice of blocking
 * to the scene hook, while a good save goes through a read dialog to a restore in the region
 * queue. A card change in unit 0 leads back to the reading state, and the menu stops listening
 * while a read or format dialog does so. The tests watch these paths through the hook, the queue,
 * the recording device and the global StartGameMenuOpen.
 */
#include "game/ui/savegames/StartGameMenu.h"

#include "game/save/SavedGameManager.h"
#include "game/ui/GameUI.h"
#include "game/ui/menu/ReturnMenuItem.h"
#include "game/ui/menu/ReviseBlockingMenu.h"
#include "game/ui/menu/YesNoMenu.h"
#include "tests/support/CardDialogScene.h"
#include "tests/support/HudButtons.h"
#include "tests/support/RecordingRenderDevice.h"
#include "tests/support/TestMemoryUnit.h"
#include "tests/support/TestText.h"
#include "vykScene/hook/GameSpecificSceneBase.h"
#include "vykScene/region/RegionManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr float kMenuFrame = CardDialogScene::kFrame;
// The reading state is applied on the first update and the card read on the thirtieth (0.5 s); the state
// it chooses is applied on the next.
constexpr int kFramesToOffer = 31;

// The scene-side hook, which notes the front-end states it is asked for.
class FrontEndStateHook final : public GameSpecificSceneBase {
public:
    void AddAssetPaths() override {}
    void RegisterStartup() override {}
    void SetFrontEndState(int32_t state) override { states.push_back(state); }
    std::vector<int32_t> states;
};

// Notes the items the start menu's listeners hear of.
class ChosenItems final : public MenuListener {
public:
    void ItemChosen(Menu* /*menu*/, GameMenuItem* item) override { items.push_back(item); }
    std::vector<GameMenuItem*> items;
};

// The start menu opened over a parent menu, with a game UI, the region queue, a render device that
// records its frames and the real saved-game manager over a scratch save unit 0 (or a test unit).
class StartGameMenuTest : public testing::Test {
protected:
    // The parent is opened here because the start menu is opened as its submenu. The listener is
    // added to this first start menu only; a test that builds another must add it again to hear of
    // items.
    StartGameMenuTest()
    {
        parent.Open();
        ui.Init(Component::InitArgs());
        vyk::RenderDevice::SetInstance(&device);
        start->AddListener(&chosen);
    }
    // The start menu goes first, while the device is still set. The global pointer is cleared
    // before the members are destroyed, as the device is one of them.
    ~StartGameMenuTest() override
    {
        start.reset();
        vyk::RenderDevice::SetInstance(nullptr);
    }

    // Returns the test unit so that a test can change its answers while the menu is open, as the
    // test of the full card does with freeBytes.
    TestMemoryUnit* UseTestUnit(int32_t status, uint32_t freeBytes = 100000, bool formats = false)
    {
        unit->files->Shutdown();
        auto* test = new TestMemoryUnit(status, freeBytes, formats);
        unit->files->AddMemoryUnit(test);
        return test;
    }
    // A corrupted "Save 00" and a good "Save 01".
    void WriteTwoSaves()
    {
        // The corrupted save has the later date, February against January, so a selection by date
        // alone would land on the wrong one.
        unit->Write("Save 00", ScratchSaveUnit::Game(1.0f), {2024, 2, 1});
        unit->Append("Save 00", "x");
        unit->Write("Save 01", ScratchSaveUnit::Game(2.0f), {2024, 1, 1});
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            // The buttons are advanced before the menu's update, so a press or release made by the
            // test reaches the menu in the same frame.
            buttons.Frame();
            start->Update(kMenuFrame);
        }
    }
    // Opens the menu and runs it to the first frame with items. Fill or swap the unit before this
    // call.
    void Open()
    {
        parent.OpenSubMenu(start.get());
        Frames(kFramesToOffer);
    }
    std::string Prompt() const { return start->Prompt() ? Std(start->Prompt()->Source()) : "<none>"; }
    std::vector<std::string> Items() const
    {
        std::vector<std::string> items;
        for (int32_t i = 0; i < start->ItemCount(); ++i)
            items.push_back(Std(start->Item(i)->GetText()->Source()));
        return items;
    }
    std::string Text(const char* key) const { return Std(UI::GetString(table.Get(), key)); }
    std::string Formatted(const char* key) const { return Std(SpaceNeededPrompt(table.Get(), key)->Source()); }
    template <typename State>
    State* Current() const
    {
        return dynamic_cast<State*>(start->CurrentState());
    }
    // Counts the frames ended since the device was made, so tests compare two readings and not the
    // number itself.
    int32_t RenderedFrames() const { return int32_t(device.CallsOf(vyk::RenderOp::EndFrame).Count()); }
    // Looks through the operations still waiting in the region queue; nothing here runs them, so a
    // queued restore stays visible.
    bool RestoreQueued() const
    {
        for (const vyk::ScheduledOperation& operation : regions->Queue())
            if (operation.kind == vyk::ScheduledOperationKind::RestoreSavedGame)
                return true;
        return false;
    }

    // The table, the parent and the services are declared ahead of the start menu, which uses them
    // and is therefore destroyed before them.
    SymbolScope symbols;
    LogCapture messages; // the menus' fonts and sounds are missing
    std::optional<ScratchSaveUnit> unit{std::in_place};
    vyktest::ScopedService<GameSpecificBase, FrontEndStateHook> hook;
    vyk::RefCountPtr<vyk::StringTable> table = ReadStringTableFile(VYK_GAME_DATA "/assets/texts/ui/ui.txt", "ui/UI");
    GameMenu parent{table.Get()};
    vyktest::ScopedService<vyk::RegionManager> regions;
    vyk::RecordingRenderDevice device;
    HudButtons buttons;
    GameUI ui;
    ChosenItems chosen;
    std::unique_ptr<StartGameMenu> start = std::make_unique<StartGameMenu>(table.Get());
};

TEST_F(StartGameMenuTest, TheReadingPromptStaysHalfASecondAndTheCardChoosesTheItems)
{
    struct Case {
        const char* name;
        int32_t status; // -1: the scratch unit with two saves; -2: the empty scratch unit
        uint32_t freeBytes;
        std::string prompt;
        std::vector<std::string> items;
        int32_t selected;
        int32_t rows;
        float gap;
    };
    // The two blanks stand for the save items, whose texts are not compared; their number and
    // place still are.
    const std::vector<std::string> listed = {Text("new_game_2_menu_item_name"), "", "", Text("return_2_menu_item_name")};
    const Case cases[] = {
        {"no card", 0, 0, Formatted("card_absent_menu_prompt"),
         {Text("new_game_menu_item_name"), Text("return_menu_item_name")}, 0, 0, 25.0f},
        {"not formatted", 1, 0, Text("card_not_formatted_menu_prompt"),
         {Text("format_card_menu_item_name"), Text("new_game_menu_item_name"), Text("return_menu_item_name")}, 0, 0,
         25.0f},
        {"no room for a new save", 2, 459, Formatted("card_full_menu_prompt"),
         {Text("new_game_2_menu_item_name"), Text("return_2_menu_item_name")}, 0, 3, 15.0f},
        {"no saves: the new game selected", -2, 0, "<none>",
         {Text("new_game_2_menu_item_name"), Text("return_2_menu_item_name")}, 0, 6, 25.0f},
        {"two saves: the good one selected", -1, 0, "<none>", listed, 2, 6, 25.0f},
    };
    for (const Case& c : cases) {
        // The old menu is deleted before its unit is replaced, and the new unit is filled before
        // the next menu is built.
        start.reset();
        unit.emplace();
        if (c.status >= 0)
            UseTestUnit(c.status, c.freeBytes);
        else if (c.status == -1)
            WriteTwoSaves();
        start = std::make_unique<StartGameMenu>(table.Get());
        // The flag is set as soon as the menu exists, before it is opened; it was cleared when the
        // previous menu was deleted.
        EXPECT_TRUE(StartGameMenuOpen) << c.name;
        parent.OpenSubMenu(start.get());
        EXPECT_TRUE(start->IsSubscribed()) << c.name;
        for (int frame = 1; frame <= 30; ++frame) {
            Frames(1);
            ASSERT_NE(Current<ReadingCardStartGameMenuState>(), nullptr) << c.name << " " << frame;
            EXPECT_EQ(Prompt(), Text("reading_card_menu_prompt")) << c.name;
            EXPECT_EQ(start->ItemCount(), 0) << c.name;
        }
        Frames(1);
        EXPECT_EQ(Prompt(), c.prompt) << c.name;
        std::vector<std::string> items = Items();
        // The size check keeps the indexing within bounds; a list of another length stays as it is
        // and fails the comparison below.
        if (c.status == -1 && items.size() == 4)
            items[1] = items[2] = "";
        EXPECT_EQ(items, c.items) << c.name;
        EXPECT_EQ(start->SelectedIndex(), c.selected) << c.name;
        EXPECT_EQ(start->VisibleRows(), c.rows) << c.name;
        EXPECT_EQ(start->m_promptGap, c.gap) << c.name;
        // The blocking menu is there with the items in these states, a missing card included, and
        // reports its choice to the start menu.
        ASSERT_NE(start->BlockingMenu(), nullptr) << c.name;
        EXPECT_TRUE(start->BlockingMenu()->HasListener(start.get())) << c.name;

        // Cancel gives the parent its buttons back at once, but the state is left on the next
        // update, which clears the items and rows and removes the blocking menu.
        EXPECT_TRUE(start->Cancel()) << c.name << ": back";
        EXPECT_TRUE(parent.IsEnabled()) << c.name;
        Frames(1);
        EXPECT_NE(Current<NoneStartGameMenuState>(), nullptr) << c.name;
        EXPECT_FALSE(start->IsSubscribed()) << c.name;
        EXPECT_EQ(start->ItemCount(), 0) << c.name;
        EXPECT_EQ(start->VisibleRows(), 0) << c.name;
        EXPECT_EQ(start->BlockingMenu(), nullptr) << c.name;
    }
    start.reset();
    EXPECT_FALSE(StartGameMenuOpen) << "deleted";
}

// The new-game item opens the choice of blocking, which alone starts the game; backing out of it returns
// to the start menu.
TEST_F(StartGameMenuTest, ANewGameStartsOnlyOnceABlockingModeIsChosen)
{
    // Status 0 is the missing card: a new game does not depend on one.
    UseTestUnit(0);
    Open();
    start->NotifyItemChosen(start->NewGameItem());
    EXPECT_EQ(chosen.items, std::vector<GameMenuItem*>{start->NewGameItem()}) << "the listeners hear of it";
    ASSERT_EQ(start->SubMenu(), start->BlockingMenu());
    // Choosing the new game has only opened the submenu; the scene has not been asked for a
    // front-end state.
    EXPECT_TRUE(hook->states.empty());
    EXPECT_TRUE(start->BlockingMenu()->Cancel());
    EXPECT_EQ(start->SubMenu(), nullptr);
    EXPECT_TRUE(StartGameMenuOpen);

    start->NotifyItemChosen(start->NewGameItem());
    // Read just before the mode is chosen, so that the difference belongs to that choice alone.
    const int32_t framesBefore = RenderedFrames();
    start->BlockingMenu()->NotifyItemChosen(start->BlockingMenu()->ManualItem());
    // The choice enters the game inside the call, without another update: the hook is asked once,
    // the HUD mode is set and the flag is cleared.
    EXPECT_EQ(hook->states, std::vector<int32_t>{10});
    EXPECT_EQ(ui.Mode(), GameUI::kModeHUD);
    EXPECT_FALSE(StartGameMenuOpen);
    EXPECT_EQ(RenderedFrames(), framesBefore + 1) << "one empty frame";
    EXPECT_FALSE(RestoreQueued());
}

// A corrupted save cannot be loaded; a good one is read and its restore queued with the regions.
TEST_F(StartGameMenuTest, AGoodSaveIsReadAndItsRestoreQueuedWhileACorruptedOneDoesNothing)
{
    WriteTwoSaves();
    Open();
    auto* list = Current<CardOkStartGameMenuState>();
    ASSERT_NE(list, nullptr);
    // Item 0 is the new game, so item 1 is the corrupted Save 00 and item 2 the good Save 01.
    start->NotifyItemChosen(start->Item(1));
    EXPECT_EQ(list->GetReadDialog(), nullptr) << "corrupted";
    EXPECT_TRUE(chosen.items.empty());
    EXPECT_TRUE(start->IsSubscribed());

    start->NotifyItemChosen(start->Item(2));
    ASSERT_NE(list->GetReadDialog(), nullptr);
    EXPECT_FALSE(start->IsSubscribed()) << "the read dialog listens meanwhile";
    // Enough frames for the read dialog to finish and the menu to queue the restore.
    Frames(20);
    EXPECT_TRUE(RestoreQueued());
    EXPECT_EQ(ui.Mode(), GameUI::kModeHUD);
    EXPECT_FALSE(StartGameMenuOpen);
    EXPECT_TRUE(hook->states.empty()) << "the hook enters the game from the region queue";
    ASSERT_NE(SavedGameManager::Instance()->CurrentGame(), nullptr);
    // Save 01 was written with a play time of 2 and Save 00 with 1, so this tells which one was
    // read.
    EXPECT_EQ(SavedGameManager::Instance()->CurrentGame()->playTime, 2.0f);
}

TEST_F(StartGameMenuTest, AFailedReadReadsTheCardAgainAndAReadDialogThatEndsLetsTheMenuListenAgain)
{
    WriteTwoSaves();
    Open();
    auto* list = Current<CardOkStartGameMenuState>();
    ASSERT_NE(list, nullptr);
    // The record is removed after the list was built, so the item still counts as good and the
    // failure comes from the read itself.
    std::filesystem::remove(unit->Folder() + "/Save 01/game.zr2");
    start->NotifyItemChosen(start->Item(2));
    Frames(20);
    auto* failure = static_cast<GameMenu*>(start->SubMenu());
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(Std(failure->Prompt()->Source()), Text("load_game_failed_menu_prompt"));
    // Acknowledging the notice asks for a new read; the next update enters the reading state,
    // closes the notice and lets the menu listen again.
    failure->NotifyItemChosen(failure->Item(0));
    Frames(1);
    EXPECT_NE(Current<ReadingCardStartGameMenuState>(), nullptr);
    EXPECT_EQ(start->SubMenu(), nullptr);
    EXPECT_TRUE(start->IsSubscribed());
    EXPECT_FALSE(RestoreQueued());

    // Written back during the half second before the card is read, so the new list has Save 01 at
    // item 2 again. The list state is fetched anew because the menu has been through the reading
    // state since.
    unit->Write("Save 01", ScratchSaveUnit::Game(2.0f), {2024, 1, 1});
    Frames(kFramesToOffer);
    list = Current<CardOkStartGameMenuState>();
    ASSERT_NE(list, nullptr);
    start->NotifyItemChosen(start->Item(2));
    ASSERT_NE(list->GetReadDialog(), nullptr);
    // Ends the read dialog without a result. The list notices on its next update, drops the dialog
    // and lets the menu listen again.
    list->GetReadDialog()->Close();
    Frames(1);
    EXPECT_EQ(list->GetReadDialog(), nullptr);
    EXPECT_TRUE(start->IsSubscribed()) << "card changes reach the menu again";
}

TEST_F(StartGameMenuTest, ACardChangeClosesAGameMenuOverTheStartMenuAndReadsAgain)
{
    UseTestUnit(0);
    Open();
    start->NotifyItemChosen(start->NewGameItem());
    ASSERT_NE(start->SubMenu(), nullptr);
    // For unit 1 neither the submenu closes nor a state becomes pending, so nothing is left to
    // happen on the next update.
    start->MemoryCardChanged(1);
    EXPECT_NE(start->SubMenu(), nullptr) << "unit 1 is ignored";
    EXPECT_EQ(start->PendingState(), nullptr);
    // The event for unit 0 closes the submenu inside the call; the reading state still waits for
    // the next update.
    hook->NotifyCardEvent(0);
    EXPECT_EQ(start->SubMenu(), nullptr);
    Frames(1);
    EXPECT_NE(Current<ReadingCardStartGameMenuState>(), nullptr);
}

TEST_F(StartGameMenuTest, TheFullCardsNarrowGapStaysForTheMenusLife)
{
    TestMemoryUnit* card = UseTestUnit(2, 100);
    Open();
    ASSERT_NE(Current<CardFullStartGameMenuState>(), nullptr);
    // The open menu keeps its full-card state when the free space grows; it takes a card change to
    // make it read again.
    card->freeBytes = 100000;
    start->MemoryCardChanged(0);
    Frames(1 + kFramesToOffer);
    ASSERT_NE(Current<CardOkStartGameMenuState>(), nullptr);
    EXPECT_EQ(Prompt(), "<none>");
    // A menu that had never met a full card would have a gap of 25 in this state, as the table of
    // cases shows.
    EXPECT_EQ(start->m_promptGap, 15.0f);
}

// A button held as the state changes does not repeat in the next state until it is pressed again.
TEST_F(StartGameMenuTest, NoHeldButtonCarriesOverIntoTheNextState)
{
    WriteTwoSaves();
    parent.OpenSubMenu(start.get());
    // 26 frames pass before the press and 5 with the button held, so the list opens on the 31st
    // with the button already down. While the card is read there are no items for it to move
    // through.
    Frames(kFramesToOffer - 5);
    buttons.Press(HudButtons::kDown);
    Frames(5);
    ASSERT_NE(Current<CardOkStartGameMenuState>(), nullptr);
    const int32_t selected = start->SelectedIndex();
    Frames(60);
    EXPECT_EQ(start->SelectedIndex(), selected) << "held for a second";
    buttons.Release(HudButtons::kDown);
    // The release needs a frame of its own; otherwise the next press would look like the same one
    // still held. The selection then moves one item, from the good save at 2 to the return item at
    // 3.
    Frames(1);
    buttons.Press(HudButtons::kDown);
    Frames(1);
    EXPECT_EQ(start->SelectedIndex(), selected + 1) << "pressed again";
}

TEST_F(StartGameMenuTest, TheFormatItemRunsAFormatDialogAndAFormattedCardIsReadAgain)
{
    UseTestUnit(1, 100000, true);
    Open();
    auto* state = Current<CardNotFormattedStartGameMenuState>();
    ASSERT_NE(state, nullptr);
    start->NotifyItemChosen(state->FormatItem());
    EXPECT_TRUE(chosen.items.empty()) << "nobody hears of the format item";
    EXPECT_FALSE(start->IsSubscribed());
    // The format dialog puts its question over the start menu on its first update.
    Frames(1);
    auto* confirm = dynamic_cast<YesNoMenu*>(start->SubMenu());
    ASSERT_NE(confirm, nullptr);
    confirm->NotifyItemChosen(confirm->YesItem());
    Frames(20);
    EXPECT_NE(Current<ReadingCardStartGameMenuState>(), nullptr);
    EXPECT_TRUE(start->IsSubscribed());
    // Counted from a point where the read may already be under way, so the full number of frames
    // is enough to reach the list.
    Frames(kFramesToOffer);
    EXPECT_NE(Current<CardOkStartGameMenuState>(), nullptr);
}

} // namespace
