/*
 * Tests the dialog that writes the captured game to the save unit. An empty name leads straight to
 * the delayed write of a new save, while a given name first asks whether to overwrite it. The
 * outcome goes to two listeners, and the tests compare the whole log, so a missing, repeated or
 * misordered call fails them. The dialog does not close itself after telling them: it keeps its
 * state until its owner acts.
 */
#include "game/ui/savegames/WriteGameDialog.h"

#include "game/save/SavedGameData.h"
#include "game/save/SavedGameManager.h"
#include "game/ui/menu/YesNoMenu.h"
#include "tests/support/CardDialogScene.h"
#include "tests/support/TestText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// Turns each outcome into a line of the log made of the listener's name and a word, so that order
// and number of calls can be compared in one step.
class NamedWriteListener : public WriteGameDialogListener, NamedNotes {
public:
    using NamedNotes::NamedNotes;
    void WriteCancelled(WriteGameDialog*) override { Note("cancelled"); }
    void GameWritten(WriteGameDialog*) override { Note("written"); }
    void WriteFailed(WriteGameDialog*) override { Note("failed"); }
};

// Both listeners are expected in the order they were added, each told once; a second call would
// make the log longer than these.
const Log kCancelled{"first cancelled", "second cancelled"};
const Log kWritten{"first written", "second written"};
const Log kWriteFailed{"first failed", "second failed"};

// The write dialog's fixture, with what a test reads back from the unit.
class WriteGameDialogTest : public SaveFolderDialogTest<WriteGameDialog, NamedWriteListener> {
protected:
    // The unit's folders, sorted.
    std::vector<std::string> Folders() const
    {
        std::vector<std::string> names;
        // With an error code a folder that cannot be opened gives an empty list and no exception,
        // which the case without a unit relies on.
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(unit->Folder(), error))
            names.push_back(entry.path().filename().string());
        // The order in which a directory is listed is not defined, so the names are sorted before
        // they are compared.
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string Record(const char* folder) const
    {
        return ScratchFolder::Read(unit->Folder() + "/" + folder + "/" + SavedGameManager::kRecordFileName);
    }
};

TEST_F(WriteGameDialogTest, AnEmptyNameWritesANewSaveOnceAfterTheDelayAndNotOnEveryUpdateAfter)
{
    Manager()->CaptureGame(ScratchSaveUnit::Player(7.0f));
    // Builds the dialog without starting it, so the test can look at the moment between Start and
    // the first update.
    Make("");
    dialog->Start();
    EXPECT_EQ(scene.Shown(), nullptr) << "nothing before the first update";

    const int writtenAt = RunWork("saving_game_menu_prompt");
    // At 60 frames a second 0.2 s is 12 frames; 13 allows for a sum of float steps that falls just
    // short on the twelfth.
    EXPECT_GE(writtenAt, 12) << "0.2 s after Start";
    EXPECT_LE(writtenAt, 13) << "0.2 s after Start";
    EXPECT_EQ(log, kWritten) << "once in 60 updates";
    EXPECT_EQ(Folders(), Log{"Save 00"});
    EXPECT_EQ(Record("Save 00").size(), 460u);
    // The dialog stays in its writing state after the write, and the updates that follow must not
    // write again; one folder and one pair of notes show that.
    EXPECT_NE(Current<DoWriteGameDialogState>(), nullptr) << "the owner closes it";
    ExpectClosedAtOnce();
}

TEST_F(WriteGameDialogTest, ASaveNameIsOverwrittenOnlyOnceThePlayerSaysYes)
{
    unit->Write("Save 00", ScratchSaveUnit::Game(1.0f), {2024, 3, 5});
    // The old record has a play time of 1 and the captured game 7, so an early write would change
    // these bytes.
    const std::string before = Record("Save 00");
    Manager()->CaptureGame(ScratchSaveUnit::Player(7.0f));
    Start("Save 00");
    auto* confirm = dynamic_cast<YesNoMenu*>(scene.Shown());
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(scene.Prompt(), scene.Text("confirm_overwrite_game_menu_prompt"));
    // Half a second, well past the 0.2 s a write waits, so a write that ran behind the question
    // would show.
    Frames(30);
    EXPECT_EQ(Record("Save 00"), before) << "nothing written while asking";

    confirm->NotifyItemChosen(confirm->YesItem());
    // Yes changes the state on the next update, so nobody has been told yet.
    EXPECT_TRUE(log.empty());
    Frames(1);
    EXPECT_EQ(scene.Prompt(), scene.Text("saving_game_menu_prompt"));
    Frames(59);
    EXPECT_EQ(log, kWritten);
    EXPECT_EQ(Folders(), Log{"Save 00"});
    // Drops the captured game first, so the play time of 7 can only come from the record on the
    // unit.
    Manager()->DumpGame();
    ASSERT_TRUE(Manager()->ReadGame(0, ScratchSaveUnit::Wide("Save 00")));
    EXPECT_EQ(Manager()->CurrentGame()->playTime, 7.0f);
}

TEST_F(WriteGameDialogTest, DecliningOrBackingOutOnlyTellsTheListenersAndTheQuestionStays)
{
    const struct {
        const char* name;
        bool back;
    } cases[] = {{"no", false}, {"back", true}};
    Manager()->CaptureGame(ScratchSaveUnit::Player(7.0f));
    for (const auto& c : cases) {
        // No save of this name exists on the unit, yet the question is asked: a given name is
        // enough.
        Start("Save 03");
        // Removes what the previous round noted, so the comparison covers this round's answer
        // alone.
        log.clear();
        auto* confirm = dynamic_cast<YesNoMenu*>(scene.Shown());
        ASSERT_NE(confirm, nullptr) << c.name;
        if (c.back)
            EXPECT_TRUE(confirm->Cancel()) << c.name;
        else
            confirm->NotifyItemChosen(confirm->NoItem());
        Frames(30);
        EXPECT_EQ(log, kCancelled) << c.name;
        EXPECT_NE(Current<ConfirmOverWriteGameDialogState>(), nullptr) << c.name;
        EXPECT_TRUE(Folders().empty()) << c.name;
    }
}

TEST_F(WriteGameDialogTest, AFailedWriteIsShownUntilAcknowledgedAndItsBackIsRefused)
{
    const struct {
        const char* name;
        bool game;
        bool withUnit;
        bool cardChange;
    } cases[] = {
        {"nothing to write", false, true, false},
        {"no unit 0", true, false, false},
        {"the card changed while saving", true, true, true},
    };
    // The case without a game comes first, before a game has been captured in this test.
    for (const auto& c : cases) {
        unit.reset();
        unit.emplace(c.withUnit);
        if (c.game)
            Manager()->CaptureGame(ScratchSaveUnit::Player(7.0f));
        Start("");
        // The card changes after Start but before the delay is over, so the write fails and leaves
        // no folder behind.
        if (c.cardChange)
            scene.hook->NotifyCardEvent(0);
        Frames(30);
        ASSERT_NE(Current<FailedWriteGameDialogState>(), nullptr) << c.name;
        EXPECT_TRUE(Folders().empty()) << c.name;
        ExpectFailureUntilAcknowledged("save_game_failed_menu_prompt", kWriteFailed, c.name);
        // The dialog goes before the next round replaces the unit.
        dialog.reset();
    }
}

TEST_F(WriteGameDialogTest, ACardChangeFailsTheWriteBeforeItStartsAndUnitOneIsIgnored)
{
    // An idle or asking dialog tells its listeners of the failure. One that has already failed
    // stays silent, since they were told when the write failed.
    const struct {
        const char* name;
        const char* started; // null: idle
        Log heard;
    } cases[] = {{"idle", nullptr, kWriteFailed}, {"confirm", "Save 00", kWriteFailed}, {"failed", "", {}}};
    for (const auto& c : cases) {
        if (!c.started) {
            Make("");
        } else {
            // Without a current game the write fails.
            Start(c.started);
            Frames(30);
        }
        ExpectCardChangeLeavesTheState(c.heard, c.name);
    }
}

using WriteGameDialogSoundTest = CardDialogSoundTest;

TEST_F(WriteGameDialogSoundTest, TheFailurePlaysTheParentsSelectSoundAndBackItsOwnSecondOne)
{
    // Nothing to write: the write fails.
    WriteGameDialog dialog(scene.table.Get(), &scene.parent, WString());
    // One play of the parent's sound belongs to the notice opening. The item and back are then
    // counted apart, because just back makes a sound.
    const FailureSounds heard = HearFailure(dialog);
    EXPECT_EQ(scene.Prompt(), scene.Text("save_game_failed_menu_prompt"));
    EXPECT_EQ(heard.parentOnEntry, 1);
    EXPECT_EQ(heard.onItem, 0) << "the item tells without a sound";
    EXPECT_EQ(heard.firstOnBack, 0);
    EXPECT_EQ(heard.secondOnBack, 1);
}

} // namespace
