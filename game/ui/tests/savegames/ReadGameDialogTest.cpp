/*
 * Runs the read dialog over real save folders and checks the game in memory as well as what the
 * listeners hear. A save written by the manager must come back as the current game after the
 * delay, while each kind of failure must lead to the failure prompt and be told once the player
 * acknowledges it. Writing a save also leaves a game in memory, so the tests dump or replace it
 * before they read.
 */
#include "game/ui/savegames/ReadGameDialog.h"

#include "game/save/SavedGameData.h"
#include "game/save/SavedGameManager.h"
#include "tests/support/CardDialogScene.h"
#include "tests/support/TestText.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

class NamedReadListener : public ReadGameDialogListener, NamedNotes {
public:
    using NamedNotes::NamedNotes;
    void GameRead(ReadGameDialog*) override { Note("read"); }
    void ReadFailed(ReadGameDialog*) override { Note("failed"); }
};

const Log kRead{"first read", "second read"};
const Log kReadFailed{"first failed", "second failed"};

// The read dialog's fixture, with the saves a test reads.
class ReadGameDialogTest : public SaveFolderDialogTest<ReadGameDialog, NamedReadListener> {
protected:
    // A save of the play time in the folder, written by the manager as the game writes it.
    void Save(const char* folder, float playTime) const
    {
        Manager()->CaptureGame(ScratchSaveUnit::Player(playTime));
        // A failed assertion leaves only this helper; the test that called it goes on.
        ASSERT_TRUE(Manager()->WriteGame(0, ScratchSaveUnit::Wide(folder)));
    }
    // The record of the folder claims the version 0.8.
    void MakeOlder(const char* folder) const
    {
        // Opened for reading and writing because writing alone would truncate the file. One byte
        // at offset 2 is replaced and the rest of the record stays as written.
        std::fstream record(unit->Folder() + "/" + folder + "/" + SavedGameManager::kRecordFileName,
                            std::ios::binary | std::ios::in | std::ios::out);
        record.seekp(2);
        record.put(8);
    }
};

TEST_F(ReadGameDialogTest, AWrittenSaveBecomesTheCurrentGameAfterTheDelay)
{
    Save("Save 00", 7.0f);
    // Save left its captured game current; with that gone, the game found below can only come from
    // the read.
    Manager()->DumpGame();
    Make("Save 00");
    dialog->Start();
    EXPECT_EQ(scene.Shown(), nullptr) << "nothing before the first update";

    const int readAt = RunWork("loading_game_menu_prompt");
    // Twelve updates of 1/60 s add up to 0.2 s, and the range allows one more.
    EXPECT_GE(readAt, 12) << "0.2 s after Start";
    EXPECT_LE(readAt, 13) << "0.2 s after Start";
    EXPECT_EQ(log, kRead);
    ASSERT_TRUE(Manager()->HasGame());
    EXPECT_EQ(Manager()->CurrentGame()->playTime, 7.0f);
    EXPECT_NE(Current<DoReadGameDialogState>(), nullptr) << "the owner closes it";
    ExpectClosedAtOnce();
}

TEST_F(ReadGameDialogTest, AFailedReadIsShownAndToldOnlyOnceThePlayerAcknowledgesIt)
{
    const struct {
        const char* name;
        const char* folder;
        bool withUnit;
        bool cardChange;
        bool keepsGame;
        const char* line;
    } cases[] = {
        {"a record of version 0.8", "Save 00", true, false, false, "version 0.8"},
        {"no save folder", "Photos", true, false, true, nullptr},
        {"a missing save", "Save 09", true, false, true, "'Save 09/game.zr2' cannot be opened"},
        {"no unit 0", "Save 00", false, false, true, nullptr},
        {"the card changed while loading", "Save 00", true, true, true, nullptr},
    };
    for (const auto& c : cases) {
        unit.reset();
        unit.emplace(c.withUnit);
        if (c.withUnit) {
            // The save is old in each case that has a unit, also where the card changes. Reading
            // this record would lose the current game, so a kept game there shows that the read
            // did not take place.
            Save("Save 00", 3.0f);
            MakeOlder("Save 00");
        }
        // The game the read would replace.
        Manager()->CaptureGame(ScratchSaveUnit::Player(7.0f));
        // Lines left by an earlier case could otherwise satisfy the search below.
        messages.lines.clear();
        Start(c.folder);
        if (c.cardChange)
            scene.hook->NotifyCardEvent(0);
        Frames(60);
        ASSERT_NE(Current<FailedReadGameDialogState>(), nullptr) << c.name;
        // Only the old record costs the player the current game; the other failures come before it
        // is touched.
        EXPECT_EQ(Manager()->HasGame(), c.keepsGame) << c.name;
        if (c.line) {
            EXPECT_TRUE(messages.Has({c.line})) << c.name << "\n" << messages.All();
        }
        ExpectFailureUntilAcknowledged("load_game_failed_menu_prompt", kReadFailed, c.name);
        // Ends the dialog before the next round replaces the unit beneath it.
        dialog.reset();
    }
}

TEST_F(ReadGameDialogTest, ACardChangeFailsAnIdleDialogLeavesTheFailureAloneAndUnitOneIsIgnored)
{
    const struct {
        const char* name;
        bool started;
        Log heard;
    } cases[] = {{"idle", false, kReadFailed}, {"failed", true, {}}};
    for (const auto& c : cases) {
        if (!c.started) {
            // Made but not started, so the dialog is idle and the empty folder name is not used.
            Make("");
        } else {
            Start("Save 09");
            Frames(30);
        }
        // The idle dialog tells the failure at once. The failed one stays silent, as its listeners
        // are told when the player answers the prompt.
        ExpectCardChangeLeavesTheState(c.heard, c.name);
    }
}

using ReadGameDialogSoundTest = CardDialogSoundTest;

TEST_F(ReadGameDialogSoundTest, TheFailurePlaysTheParentsSelectSoundAndBackItsOwnFirstOne)
{
    // A missing save: the read fails.
    ReadGameDialog dialog(scene.table.Get(), &scene.parent, ScratchSaveUnit::Wide("Save 09"));
    const FailureSounds heard = HearFailure(dialog);
    EXPECT_EQ(scene.Prompt(), scene.Text("load_game_failed_menu_prompt"));
    // The parent's sound marks the prompt opening; the counts below belong to answering it, where
    // only back is heard.
    EXPECT_EQ(heard.parentOnEntry, 1);
    EXPECT_EQ(heard.onItem, 0) << "the item tells without a sound";
    EXPECT_EQ(heard.firstOnBack, 1);
    EXPECT_EQ(heard.secondOnBack, 0);
}

} // namespace
