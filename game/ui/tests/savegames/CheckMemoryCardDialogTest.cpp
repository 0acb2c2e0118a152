/*
 * Runs the check-card dialog frame by frame against test memory units and looks at the menu on
 * top, the current state and the subscription to the game hook. After Start the dialog shows a
 * reading prompt, reads the unit after half a second and then either closes or shows a notice
 * chosen by the unit's status and free space. The second fixture goes on from the not-formatted
 * notice into the nested format dialog, which the outer dialog's Update drives as well. Most
 * outcomes lead back to reading the unit, so the frame counts build on each other.
 */
#include "game/ui/savegames/CheckMemoryCardDialog.h"

#include "game/ui/GameUI.h"
#include "game/ui/menu/YesNoMenu.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScopedService.h"
#include "tests/support/ScratchSaveUnit.h"
#include "tests/support/StringTableFile.h"
#include "tests/support/SymbolScope.h"
#include "tests/support/TestGameHook.h"
#include "tests/support/TestMemoryUnit.h"
#include "tests/support/TestText.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr float kCardFrame = 1.0f / 60.0f;
// Start is applied on the first update and the unit read on the thirtieth (0.5 s); the outcome is
// applied on the next.
constexpr int kFramesToRead = 31;

// Writes the format dialog's notifications as they come.
class FormatRecorder : public FormatCardDialogListener {
public:
    void FormatCancelled(FormatCardDialog*) override { heard.push_back("cancelled"); }
    void CardFormatted(FormatCardDialog*) override { heard.push_back("formatted"); }
    void FormatFailed(FormatCardDialog*) override { heard.push_back("failed"); }
    std::vector<std::string> heard;
};

// The check-card dialog over the game's texts, a game UI and the saved-game manager; the test puts the
// unit on the file-system manager.
class CheckMemoryCardDialogTest : public testing::Test {
protected:
    CheckMemoryCardDialogTest()
    {
        ui.Init(Component::InitArgs());
        // Counted after Init, so that children the game UI makes for itself are not taken for the
        // dialog's frame in ExpectClosed.
        childrenBefore = ui.Children().Count();
    }

    // The unit is handed to the file-system manager and is not deleted here; tests use the
    // returned pointer to change what it reports and to read its call counts.
    TestMemoryUnit* AddUnit(int32_t status, uint32_t freeBytes, bool formats = false)
    {
        auto* unit = new TestMemoryUnit(status, freeBytes, formats);
        saves.files->AddMemoryUnit(unit);
        return unit;
    }
    void Frames(int count, float seconds = kCardFrame)
    {
        for (int i = 0; i < count; ++i)
            dialog->Update(seconds);
    }
    // The menu on top: the frame's innermost open sub-menu.
    GameMenu* Shown() const
    {
        Menu* menu = dialog->FrameMenu();
        while (menu && menu->SubMenu())
            menu = menu->SubMenu();
        return static_cast<GameMenu*>(menu);
    }
    std::string Prompt() const
    {
        const GameMenu* menu = Shown();
        return menu && menu->Prompt() ? Std(menu->Prompt()->Source()) : "<none>";
    }
    // Empty for a menu without items and also when no menu is shown; a test that must tell them
    // apart checks the prompt too.
    std::vector<std::string> Items() const
    {
        std::vector<std::string> items;
        for (int32_t i = 0; Shown() && i < Shown()->ItemCount(); ++i)
            items.push_back(Std(Shown()->Item(i)->GetText()->Source()));
        return items;
    }
    std::string Text(const char* key) const { return Std(UI::GetString(table.Get(), key)); }
    template <typename State>
    State* Current() const
    {
        return dynamic_cast<State*>(dialog->CurrentState());
    }
    // Idle, unsubscribed, and the frame gone from the game UI.
    void ExpectClosed(const char* name) const
    {
        EXPECT_FALSE(dialog->IsActive()) << name;
        EXPECT_FALSE(dialog->IsSubscribed()) << name;
        EXPECT_EQ(dialog->FrameMenu(), nullptr) << name;
        EXPECT_EQ(ui.Children().Count(), childrenBefore) << name;
    }

    SymbolScope symbols;
    LogCapture log; // the menus' fonts and sounds are missing
    vyktest::ScopedService<GameSpecificBase, TestGameHook> hook;
    ScratchSaveUnit saves{false};
    GameUI ui;
    int32_t childrenBefore = 0;
    vyk::RefCountPtr<vyk::StringTable> table = ReadStringTableFile(VYK_GAME_DATA "/assets/texts/ui/ui.txt", "ui/UI");
    // Last of the members, so it is destroyed before the table, the UI and the hook it works with.
    std::unique_ptr<CheckMemoryCardDialog> dialog = std::make_unique<CheckMemoryCardDialog>(table.Get());
};

TEST_F(CheckMemoryCardDialogTest, OverTheSaveFolderItShowsOnlyTheReadingPromptForHalfASecondThenCloses)
{
    saves.files->AddMemoryUnit(vyk::String::FromText(saves.Folder().c_str()), "saveslot");
    ASSERT_TRUE(table);
    dialog->Start();
    // Frame 1 applies Start and frame 30 reads the unit, but the outcome is only pending then, so
    // the reading state is still current at the end of frame 30. The update after the loop closes
    // the dialog.
    for (int frame = 1; frame <= 30; ++frame) {
        dialog->Update(kCardFrame);
        ASSERT_TRUE(dialog->IsActive()) << frame;
        ASSERT_NE(Current<ReadingCardCheckMemoryCardDialogState>(), nullptr) << frame;
        EXPECT_EQ(Prompt(), "@cLooking for saved games...") << frame;
        EXPECT_TRUE(Items().empty()) << frame;
        EXPECT_TRUE(ui.HasChild(dialog->FrameMenu())) << frame;
        EXPECT_TRUE(dialog->IsSubscribed()) << frame;
    }
    dialog->Update(kCardFrame);
    ExpectClosed("ready with room");
}

TEST_F(CheckMemoryCardDialogTest, TheUnitsStatusAndSpaceChooseTheNotice)
{
    struct Case {
        const char* name;
        bool unit;
        int32_t status;
        uint32_t freeBytes;
        const char* promptKey; // null: closed
        std::vector<std::string> items;
    };
    // The absent and unformatted units have plenty of room, so it is the status that decides
    // there. The last two cases mark the limit: with status 2, 459 free bytes give the full notice
    // and 460 let the dialog close.
    const Case cases[] = {
        {"no unit at all", false, 0, 0, "card_absent_menu_prompt", {"Continue"}},
        {"absent", true, 0, 100000, "card_absent_menu_prompt", {"Continue"}},
        {"not formatted", true, 1, 100000, "card_not_formatted_menu_prompt", {"Prepare Save Folder", "Continue"}},
        {"one byte short", true, 2, 459, "card_full_menu_prompt", {"Continue"}},
        {"just enough room", true, 2, 460, nullptr, {}},
    };
    for (const Case& c : cases) {
        // Takes the previous case's unit away, so that the unit added next is unit 0 and the case
        // without one really has none.
        saves.files->Shutdown();
        if (c.unit)
            AddUnit(c.status, c.freeBytes);
        // The new dialog is constructed before the assignment destroys the old one, whose notice
        // may still be open; Start comes after both.
        dialog = std::make_unique<CheckMemoryCardDialog>(table.Get());
        dialog->Start();
        Frames(kFramesToRead);
        if (!c.promptKey) {
            ExpectClosed(c.name);
            continue;
        }
        EXPECT_TRUE(dialog->IsActive()) << c.name;
        const std::string prompt = Prompt();
        // This prompt is shown just as it stands in the table. The absent and full prompts have
        // the needed size filled in, so they are searched for it: the 460 bytes appear as 1 KB.
        if (std::string(c.promptKey) == "card_not_formatted_menu_prompt")
            EXPECT_EQ(prompt, Text(c.promptKey)) << c.name;
        else
            EXPECT_NE(prompt.find("needs 1 KB free"), std::string::npos) << c.name << ": " << prompt;
        EXPECT_EQ(Items(), c.items) << c.name;
    }
}

TEST_F(CheckMemoryCardDialogTest, BackDoesNothingOnANoticeAndAnyItemClosesAbsentAndFull)
{
    // No room in any case, so status 2 gives the full notice. Status 1 belongs here too, since its
    // last item also continues: it has two items and index 1 is chosen, where the others have one
    // and index 0 is chosen.
    const int32_t statuses[] = {0, 1, 2};
    for (int32_t status : statuses) {
        saves.files->Shutdown();
        AddUnit(status, 0);
        dialog = std::make_unique<CheckMemoryCardDialog>(table.Get());
        dialog->Start();
        Frames(kFramesToRead);
        // Kept to compare by address: a notice closed and opened again would be a new state and
        // fail the check below.
        CheckMemoryCardDialogState* state = dialog->CurrentState();
        GameMenu* menu = Shown();
        EXPECT_FALSE(menu->Cancel()) << status;
        Frames(1);
        EXPECT_EQ(dialog->CurrentState(), state) << status;
        EXPECT_TRUE(menu->IsOpen()) << status;
        // The last item continues.
        menu->NotifyItemChosen(menu->Item(menu->ItemCount() - 1));
        // Choosing an item only requests the close; an update of no length applies it.
        Frames(1, 0.0f);
        ExpectClosed(Cat("status ", status).c_str());
    }
}

TEST_F(CheckMemoryCardDialogTest, AnUnknownStatusIsReadAgainEveryFrame)
{
    // Status 7 is none of the values that choose a notice or close the dialog, so the reading
    // state stays and asks again.
    TestMemoryUnit* unit = AddUnit(7, 100000);
    dialog->Start();
    Frames(29);
    EXPECT_EQ(unit->statusCalls, 0) << "not before the delay";
    // Frames 30 to 33 each read the status once, which gives the four calls.
    Frames(4);
    EXPECT_EQ(unit->statusCalls, 4);
    EXPECT_NE(Current<ReadingCardCheckMemoryCardDialogState>(), nullptr);
    // The first of the two frames below reads the new status, the second applies the close.
    unit->status = 2;
    Frames(2);
    ExpectClosed("ready at last");
}

TEST_F(CheckMemoryCardDialogTest, ACardChangeOfUnitZeroReadsTheUnitAgain)
{
    TestMemoryUnit* unit = AddUnit(2, 459);
    dialog->Start();
    Frames(kFramesToRead);
    ASSERT_NE(Current<CardFullCheckMemoryCardDialogState>(), nullptr);
    hook->NotifyCardEvent(1);
    Frames(1);
    EXPECT_NE(Current<CardFullCheckMemoryCardDialogState>(), nullptr) << "unit 1 is ignored";
    // Set before the event and not noticed by itself: the full notice does not look at the unit
    // again until a change of unit 0 is announced.
    unit->freeBytes = 100000;
    hook->NotifyCardEvent(0);
    Frames(1);
    EXPECT_NE(Current<ReadingCardCheckMemoryCardDialogState>(), nullptr);
    EXPECT_EQ(Prompt(), Text("reading_card_menu_prompt"));
    // The frame above already began the new delay, so the close falls within this count with a
    // frame to spare.
    Frames(kFramesToRead);
    ExpectClosed("room after the change");
}

class CheckMemoryCardFormatTest : public CheckMemoryCardDialogTest {
protected:
    // The unformatted notice with its format dialog started and showing its confirmation.
    CardNotFormattedCheckMemoryCardDialogState* StartFormat(bool formats)
    {
        unit = AddUnit(1, 100000, formats);
        dialog->Start();
        Frames(kFramesToRead);
        auto* state = Current<CardNotFormattedCheckMemoryCardDialogState>();
        if (!state)
            return nullptr;
        Shown()->NotifyItemChosen(state->FormatItem());
        state->GetFormatDialog()->AddListener(&recorder);
        Frames(1);
        return state;
    }

    TestMemoryUnit* unit = nullptr;
    FormatRecorder recorder;
};

TEST_F(CheckMemoryCardFormatTest, TheFormatDialogRunsOverTheNoticeAndTakesTheCardNotifications)
{
    CardNotFormattedCheckMemoryCardDialogState* state = StartFormat(true);
    ASSERT_NE(state, nullptr);
    FormatCardDialog* format = state->GetFormatDialog();
    EXPECT_EQ(Shown()->ParentMenu(), state->GetMenu());
    EXPECT_EQ(Prompt(), Text("confirm_format_card_menu_prompt"));
    // Just one of the two dialogs is subscribed at a time. Were both, a single card event would be
    // handled twice: by the format dialog and by the notice beneath it.
    EXPECT_FALSE(dialog->IsSubscribed());
    EXPECT_TRUE(format->IsSubscribed());

    hook->NotifyCardEvent(0);
    EXPECT_EQ(recorder.heard, std::vector<std::string>{"failed"}) << "the format dialog heard it";
    // The notice learns of the change from the format dialog's failure, as its own dialog is
    // unsubscribed here.
    EXPECT_NE(dialog->PendingState(), nullptr) << "and the notice reads the unit again";
    Frames(1);
    EXPECT_TRUE(dialog->IsSubscribed()) << "subscribed again when the notice went";
    EXPECT_NE(Current<ReadingCardCheckMemoryCardDialogState>(), nullptr);
    EXPECT_EQ(unit->formatCalls, 0);
}

TEST_F(CheckMemoryCardFormatTest, AFormattedCardIsReadAgainAndClosesTheCheck)
{
    ASSERT_NE(StartFormat(true), nullptr);
    auto* confirm = static_cast<YesNoMenu*>(Shown());
    confirm->NotifyItemChosen(confirm->YesItem());
    Frames(1);
    EXPECT_EQ(Prompt(), Text("formatting_card_menu_prompt"));
    // With the frame above this makes 13, enough for the 0.2 s delay before formatting.
    Frames(12);
    EXPECT_EQ(unit->formatCalls, 1);
    EXPECT_EQ(recorder.heard, std::vector<std::string>{"formatted"});
    Frames(kFramesToRead);
    // The check closes only over a ready unit with room, so the second read must have found the
    // unit formatted.
    ExpectClosed("formatted");
    EXPECT_EQ(unit->formatCalls, 1);
}

TEST_F(CheckMemoryCardFormatTest, AFailedFormatIsAcknowledgedThenTheUnitIsReadAgain)
{
    CardNotFormattedCheckMemoryCardDialogState* state = StartFormat(false);
    ASSERT_NE(state, nullptr);
    auto* confirm = static_cast<YesNoMenu*>(Shown());
    confirm->NotifyItemChosen(confirm->YesItem());
    // One frame applies Yes, the delay runs out by the 13th and the failure prompt is applied on
    // the 14th.
    Frames(14);
    EXPECT_EQ(Prompt(), Text("format_card_failed_menu_prompt"));
    EXPECT_EQ(Items(), std::vector<std::string>{"Return"});
    Shown()->NotifyItemChosen(Shown()->Item(0));
    EXPECT_EQ(recorder.heard, std::vector<std::string>{"failed"});
    Frames(1);
    EXPECT_NE(Current<ReadingCardCheckMemoryCardDialogState>(), nullptr);
    EXPECT_TRUE(dialog->IsSubscribed());
    // A whole new check of a unit whose status is still 1, so it ends at the same notice in a new
    // state.
    Frames(kFramesToRead);
    EXPECT_NE(Current<CardNotFormattedCheckMemoryCardDialogState>(), nullptr) << "still not formatted";
}

TEST_F(CheckMemoryCardFormatTest, DecliningClosesTheFormatDialogAndTheNoticeTakesOver)
{
    CardNotFormattedCheckMemoryCardDialogState* state = StartFormat(true);
    ASSERT_NE(state, nullptr);
    auto* confirm = static_cast<YesNoMenu*>(Shown());
    confirm->NotifyItemChosen(confirm->NoItem());
    EXPECT_EQ(recorder.heard, std::vector<std::string>{"cancelled"});
    // The listener hears of the choice at once, but the format dialog is removed by the next
    // update and not inside its own notification.
    Frames(1);
    EXPECT_EQ(state->GetFormatDialog(), nullptr);
    // Unlike after a failure, the very same notice state carries on: nothing happened to the unit,
    // so it is not read again.
    EXPECT_EQ(dialog->CurrentState(), state);
    EXPECT_EQ(Shown(), state->GetMenu());
    EXPECT_TRUE(state->GetMenu()->IsEnabled());
    EXPECT_TRUE(dialog->IsSubscribed());
    EXPECT_EQ(unit->formatCalls, 0);
}

TEST_F(CheckMemoryCardFormatTest, ClosingWhileFormattingTakesEverythingDownInTheFrame)
{
    CardNotFormattedCheckMemoryCardDialogState* state = StartFormat(true);
    ASSERT_NE(state, nullptr);
    auto* confirm = static_cast<YesNoMenu*>(Shown());
    confirm->NotifyItemChosen(confirm->YesItem());
    Frames(1);
    ASSERT_TRUE(state->GetFormatDialog()->IsSubscribed());
    dialog->Close();
    // One update must end the format dialog, the notice and the frame together, although
    // formatting is under way and its delay has not run out.
    dialog->Update(0.0f);
    ExpectClosed("closed");
    // Counted on the hook itself, which shows that the nested dialog has unsubscribed too and not
    // just the outer one.
    EXPECT_EQ(hook->vyk::GenericNotifier<GameSpecificListener>::ListenerCount(), 0);
    EXPECT_EQ(unit->formatCalls, 0);
}

} // namespace
