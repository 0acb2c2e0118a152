/*
 * Runs the format dialog alone over a parent menu, from its confirmation through formatting to the
 * failure prompt, and compares what two listeners hear. The dialog reports but does not end
 * itself: after a cancel or a success its state stays until the owner calls Close. A failure is
 * told when the player answers the failure prompt, not when the formatting fails. Start builds a
 * new dialog for each case and leaves it at the confirmation with an empty log.
 */
#include "game/ui/savegames/FormatCardDialog.h"

#include "game/ui/menu/YesNoMenu.h"
#include "tests/support/CardDialogScene.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScopedService.h"
#include "tests/support/SymbolScope.h"
#include "tests/support/TestMemoryUnit.h"
#include "tests/support/TestText.h"
#include "vykFile/fs/FileSystemManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr float kFormatFrame = CardDialogScene::kFrame;
// Yes is applied on the first update; the unit is formatted once 0.2 s have passed, and a failure is
// applied on the update after.
constexpr int kFramesToFormat = 14;

// Writes "<name> <notification>" into a log it shares with other listeners.
class NamedFormatListener : public FormatCardDialogListener, public NamedNotes {
public:
    using NamedNotes::NamedNotes;
    void FormatCancelled(FormatCardDialog*) override { Note("cancelled"); }
    void CardFormatted(FormatCardDialog*) override { Note("formatted"); }
    void FormatFailed(FormatCardDialog*) override { Note("failed"); }
};

// A format dialog over an open parent menu, heard by two listeners, with a test unit as unit 0.
class FormatCardDialogTest : public testing::Test {
protected:

    // A new dialog, started and showing its confirmation.
    void Start(bool withUnit = true, bool formats = true)
    {
        // Removes the unit of an earlier case first; without a unit the pointer stays null, so
        // such cases must not read its call count.
        files->Shutdown();
        unit = withUnit ? new TestMemoryUnit(vyk::MemoryUnit::kNotFormatted, 100000, formats) : nullptr;
        if (unit)
            files->AddMemoryUnit(unit);
        dialog = std::make_unique<FormatCardDialog>(scene.table.Get(), &scene.parent);
        dialog->AddListener(&first);
        dialog->AddListener(&second);
        dialog->Start();
        // Applies the requested confirmation state; before this update Confirmation would find no
        // menu.
        dialog->Update(kFormatFrame);
        log.clear();
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            dialog->Update(kFormatFrame);
    }
    // Null once another menu, such as the formatting prompt, has taken the confirmation's place.
    YesNoMenu* Confirmation() const { return dynamic_cast<YesNoMenu*>(scene.parent.SubMenu()); }
    GameMenu* Shown() const { return scene.Shown(); }
    std::string Prompt() const { return scene.Prompt(); }
    std::string Text(const char* key) const { return scene.Text(key); }
    template <typename State>
    State* Current() const
    {
        return dynamic_cast<State*>(dialog->CurrentState());
    }

    SymbolScope symbols;
    LogCapture messages; // the menus' fonts and sounds are missing
    CardDialogScene scene;
    vyktest::ScopedService<vyk::FileSystemManager> files;
    // Declared before the listeners, which write into it. The order in it shows that the first
    // listener added is told first.
    std::vector<std::string> log;
    NamedFormatListener first{log, "first"};
    NamedFormatListener second{log, "second"};
    TestMemoryUnit* unit = nullptr;
    // Last, so that it is destroyed while the listeners, the parent menu and the table still
    // exist.
    std::unique_ptr<FormatCardDialog> dialog;
};

TEST_F(FormatCardDialogTest, DecliningOrBackingOutCancelsOncePerChoiceAndTheQuestionStays)
{
    const struct {
        const char* name;
        bool back;
    } cases[] = {{"no", false}, {"back", true}};
    for (const auto& c : cases) {
        Start();
        ASSERT_NE(Confirmation(), nullptr) << c.name;
        EXPECT_EQ(Prompt(), Text("confirm_format_card_menu_prompt")) << c.name;
        if (c.back)
            EXPECT_TRUE(Confirmation()->Cancel()) << c.name;
        else
            Confirmation()->NotifyItemChosen(Confirmation()->NoItem());
        // Long enough to show that the notification is not repeated by later updates and that the
        // dialog does not close by itself.
        Frames(30);
        EXPECT_EQ(log, (std::vector<std::string>{"first cancelled", "second cancelled"})) << c.name;
        EXPECT_NE(Current<ConfirmFormatCardDialogState>(), nullptr) << c.name;
        EXPECT_EQ(unit->formatCalls, 0) << c.name;
    }
}

TEST_F(FormatCardDialogTest, TheFormattingPromptCannotBeClosedWhileBusyAndFormatsOnce)
{
    Start();
    Confirmation()->NotifyItemChosen(Confirmation()->YesItem());
    Frames(1);
    auto* formatting = Current<DoFormatCardDialogState>();
    ASSERT_NE(formatting, nullptr);
    EXPECT_EQ(Prompt(), Text("formatting_card_menu_prompt"));
    // The menu refuses to close while its state is busy, so the player cannot leave in the middle
    // of formatting.
    EXPECT_FALSE(Shown()->Close());
    EXPECT_TRUE(Shown()->IsOpen());
    // Eleven frames in all since Yes, about 0.18 s.
    Frames(10);
    EXPECT_EQ(unit->formatCalls, 0) << "not before 0.2 s";
    // Runs well past the delay, to 25 frames in all, so a unit formatted anew on later updates
    // would show as a second call.
    Frames(kFramesToFormat);
    EXPECT_EQ(unit->formatCalls, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"first formatted", "second formatted"}));
    EXPECT_EQ(dialog->CurrentState(), formatting) << "the owner ends it";
    EXPECT_TRUE(formatting->IsBusy());

    // Busy only holds the menu against the player: Close on the dialog itself still works and
    // gives the parent menu back enabled.
    dialog->Close();
    dialog->Update(0.0f);
    EXPECT_FALSE(dialog->IsActive());
    EXPECT_EQ(scene.parent.SubMenu(), nullptr);
    EXPECT_TRUE(scene.parent.IsEnabled());
    EXPECT_FALSE(dialog->IsSubscribed());
}

TEST_F(FormatCardDialogTest, AFailureIsShownUntilAcknowledgedAndItsBackIsRefused)
{
    const struct {
        const char* name;
        bool withUnit;
    } cases[] = {{"the unit cannot be formatted", true}, {"there is no unit 0", false}};
    // A unit that refuses and a missing unit must look alike to the player and to the listeners.
    for (const auto& c : cases) {
        Start(c.withUnit, false);
        Confirmation()->NotifyItemChosen(Confirmation()->YesItem());
        Frames(kFramesToFormat);
        ASSERT_NE(Current<FailedFormatCardDialogState>(), nullptr) << c.name;
        EXPECT_EQ(Prompt(), Text("format_card_failed_menu_prompt")) << c.name;
        EXPECT_EQ(Shown()->ItemCount(), 1) << c.name;
        // The dialog has failed by now but has told no one yet.
        EXPECT_TRUE(log.empty()) << c.name;

        // Back is refused and leaves the menu open, yet the listeners are told just as they are
        // for the item.
        EXPECT_FALSE(Shown()->Cancel()) << c.name;
        EXPECT_TRUE(Shown()->IsOpen()) << c.name;
        EXPECT_EQ(log, (std::vector<std::string>{"first failed", "second failed"})) << c.name;
        log.clear();
        Shown()->NotifyItemChosen(Shown()->Item(0));
        EXPECT_EQ(log, (std::vector<std::string>{"first failed", "second failed"})) << c.name;
    }
}

TEST_F(FormatCardDialogTest, ACardChangeFailsEveryStateButTheFailureItself)
{
    // The order matters: the steps from Formatting on need Yes to be chosen, and the test picks
    // them with >=.
    enum Step { Idle, Confirm, Formatting, Failed };
    const struct {
        Step step;
        std::vector<std::string> heard;
        bool failedStateNext;
    } cases[] = {
        {Idle, {"first failed", "second failed"}, false},
        {Confirm, {"first failed", "second failed"}, false},
        {Formatting, {}, true},
        {Failed, {}, false},
    };
    for (const auto& c : cases) {
        // The unit refuses to be formatted, as the Failed step can be reached in no other way
        // here.
        Start(true, false);
        if (c.step == Idle) {
            dialog->Close();
            dialog->Update(0.0f);
        }
        if (c.step >= Formatting) {
            Confirmation()->NotifyItemChosen(Confirmation()->YesItem());
            // One frame stops inside the delay with nothing formatted; the full count goes on to
            // the failure prompt.
            Frames(c.step == Formatting ? 1 : kFramesToFormat);
        }
        CardDialogState<FormatCardDialog>* before = dialog->CurrentState();
        const int32_t calls = unit->formatCalls;
        log.clear();
        // Called directly and not through the hook, since the idle dialog is not subscribed and
        // would hear nothing.
        dialog->MemoryCardChanged(1);
        EXPECT_TRUE(log.empty()) << c.step << ": unit 1 is ignored";
        EXPECT_EQ(dialog->PendingState(), nullptr) << c.step;
        dialog->MemoryCardChanged(0);
        EXPECT_EQ(log, c.heard) << c.step;
        Frames(1);
        // A change during formatting is not told at once: it brings up the failure prompt, and the
        // listeners hear of it when the player answers that. The other states stay as they are.
        if (c.failedStateNext) {
            EXPECT_NE(Current<FailedFormatCardDialogState>(), nullptr) << c.step;
            // The switch comes before the delay is over, so the pending format is dropped.
            EXPECT_EQ(unit->formatCalls, calls) << c.step << ": nothing formatted";
        } else {
            EXPECT_EQ(dialog->CurrentState(), before) << c.step;
        }
    }
}

} // namespace
