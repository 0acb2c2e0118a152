#include "game/ui/savegames/WriteGameDialog.h"

#include "game/save/SavedGameData.h"
#include "game/save/SavedGameManager.h"
#include "game/ui/menu/YesNoMenu.h"
#include "tests/support/CardDialogScene.h"
#include "tests/support/EngineScope.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScratchSaveUnit.h"
#include "tests/support/SymbolScope.h"
#include "tests/support/TestText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr float kWriteFrame = 1.0f / 60.0f;

using Log = std::vector<std::string>;

// Writes "<name> <notification>" into a log it shares with other listeners.
class NamedWriteListener : public WriteGameDialogListener {
public:
    NamedWriteListener(Log& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    void WriteCancelled(WriteGameDialog*) override { m_log.push_back(m_name + " cancelled"); }
    void GameWritten(WriteGameDialog*) override { m_log.push_back(m_name + " written"); }
    void WriteFailed(WriteGameDialog*) override { m_log.push_back(m_name + " failed"); }

private:
    Log& m_log;
    std::string m_name;
};

const Log kCancelled{"first cancelled", "second cancelled"};
const Log kWritten{"first written", "second written"};
const Log kWriteFailed{"first failed", "second failed"};

// A write dialog over an open parent menu and the real saved-game manager over a scratch save unit 0,
// heard by two listeners.
class WriteGameDialogTest : public testing::Test {
protected:
    // A new dialog for the save name, started and updated once.
    void Start(const char* saveName)
    {
        dialog = std::make_unique<WriteGameDialog>(scene.table.Get(), &scene.parent, ScratchSaveUnit::Wide(saveName));
        dialog->AddListener(&first);
        dialog->AddListener(&second);
        dialog->Start();
        dialog->Update(kWriteFrame);
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            dialog->Update(kWriteFrame);
    }
    template <typename State>
    State* Current() const
    {
        return dynamic_cast<State*>(dialog->CurrentState());
    }
    // The unit's folders, sorted.
    std::vector<std::string> Folders() const
    {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(unit->Folder(), error))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string Record(const char* folder) const
    {
        return ScratchFolder::Read(unit->Folder() + "/" + folder + "/" + SavedGameManager::kRecordFileName);
    }
    SavedGameManager* Manager() const { return SavedGameManager::Instance(); }

    SymbolScope symbols;
    LogCapture messages; // the menus' fonts and sounds are missing
    std::optional<ScratchSaveUnit> unit{std::in_place};
    CardDialogScene scene;
    Log log;
    NamedWriteListener first{log, "first"};
    NamedWriteListener second{log, "second"};
    std::unique_ptr<WriteGameDialog> dialog;
};

TEST_F(WriteGameDialogTest, AnEmptyNameWritesANewSaveOnceAfterTheDelayAndNotOnEveryUpdateAfter)
{
    Manager()->CaptureGame(ScratchSaveUnit::Player(7.0f));
    dialog = std::make_unique<WriteGameDialog>(scene.table.Get(), &scene.parent, WString());
    dialog->AddListener(&first);
    dialog->AddListener(&second);
    dialog->Start();
    EXPECT_EQ(scene.Shown(), nullptr) << "nothing before the first update";

    int writtenAt = 0;
    for (int frame = 1; frame <= 60; ++frame) {
        dialog->Update(kWriteFrame);
        if (frame == 1) {
            EXPECT_EQ(scene.Prompt(), scene.Text("saving_game_menu_prompt")) << "no confirmation";
            EXPECT_EQ(scene.Shown()->ItemCount(), 0);
            EXPECT_FALSE(scene.Shown()->Close()) << "the saving prompt cannot be closed";
            EXPECT_TRUE(scene.Shown()->IsOpen());
            EXPECT_TRUE(dialog->IsSubscribed());
        }
        if (writtenAt == 0 && !log.empty())
            writtenAt = frame;
    }
    EXPECT_GE(writtenAt, 12) << "0.2 s after Start";
    EXPECT_LE(writtenAt, 13) << "0.2 s after Start";
    EXPECT_EQ(log, kWritten) << "once in 60 updates";
    EXPECT_EQ(Folders(), Log{"Save 00"});
    EXPECT_EQ(Record("Save 00").size(), 460u);
    EXPECT_NE(Current<DoWriteGameDialogState>(), nullptr) << "the owner closes it";

    dialog->Close();
    dialog->Update(0.0f);
    EXPECT_FALSE(dialog->IsActive());
    EXPECT_FALSE(dialog->IsSubscribed());
    EXPECT_EQ(scene.Shown(), nullptr);
    EXPECT_TRUE(scene.parent.IsEnabled());
}

TEST_F(WriteGameDialogTest, ASaveNameIsOverwrittenOnlyOnceThePlayerSaysYes)
{
    unit->Write("Save 00", ScratchSaveUnit::Game(1.0f), {2024, 3, 5});
    const std::string before = Record("Save 00");
    Manager()->CaptureGame(ScratchSaveUnit::Player(7.0f));
    Start("Save 00");
    auto* confirm = dynamic_cast<YesNoMenu*>(scene.Shown());
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(scene.Prompt(), scene.Text("confirm_overwrite_game_menu_prompt"));
    Frames(30);
    EXPECT_EQ(Record("Save 00"), before) << "nothing written while asking";

    confirm->NotifyItemChosen(confirm->YesItem());
    EXPECT_TRUE(log.empty());
    Frames(1);
    EXPECT_EQ(scene.Prompt(), scene.Text("saving_game_menu_prompt"));
    Frames(59);
    EXPECT_EQ(log, kWritten);
    EXPECT_EQ(Folders(), Log{"Save 00"});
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
        Start("Save 03");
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
    for (const auto& c : cases) {
        unit.reset();
        unit.emplace(c.withUnit);
        if (c.game)
            Manager()->CaptureGame(ScratchSaveUnit::Player(7.0f));
        Start("");
        if (c.cardChange)
            scene.hook->NotifyCardEvent(0);
        Frames(30);
        ASSERT_NE(Current<FailedWriteGameDialogState>(), nullptr) << c.name;
        EXPECT_EQ(scene.Prompt(), scene.Text("save_game_failed_menu_prompt")) << c.name;
        ASSERT_EQ(scene.Shown()->ItemCount(), 1) << c.name;
        EXPECT_EQ(Std(scene.Shown()->Item(0)->GetText()->Source()), scene.Text("return_menu_item_name")) << c.name;
        EXPECT_TRUE(log.empty()) << c.name;
        EXPECT_TRUE(Folders().empty()) << c.name;

        EXPECT_FALSE(scene.Shown()->Cancel()) << c.name;
        EXPECT_TRUE(scene.Shown()->IsOpen()) << c.name;
        EXPECT_EQ(log, kWriteFailed) << c.name;
        log.clear();
        scene.Shown()->NotifyItemChosen(scene.Shown()->Item(0));
        EXPECT_EQ(log, kWriteFailed) << c.name;
        log.clear();
        dialog.reset();
    }
}

TEST_F(WriteGameDialogTest, ACardChangeFailsTheWriteBeforeItStartsAndUnitOneIsIgnored)
{
    enum Step { Idle, Confirm, Failed };
    const struct {
        Step step;
        Log heard;
    } cases[] = {{Idle, kWriteFailed}, {Confirm, kWriteFailed}, {Failed, {}}};
    for (const auto& c : cases) {
        if (c.step == Idle) {
            dialog = std::make_unique<WriteGameDialog>(scene.table.Get(), &scene.parent, WString());
            dialog->AddListener(&first);
            dialog->AddListener(&second);
        } else {
            // Without a current game the write fails.
            Start(c.step == Confirm ? "Save 00" : "");
            Frames(30);
        }
        CardDialogState<WriteGameDialog>* before = dialog->CurrentState();
        log.clear();
        dialog->MemoryCardChanged(1);
        EXPECT_TRUE(log.empty()) << c.step;
        dialog->MemoryCardChanged(0);
        EXPECT_EQ(log, c.heard) << c.step;
        Frames(1);
        EXPECT_EQ(dialog->CurrentState(), before) << c.step;
    }
}

// The failure prompt's sounds, heard through a sound manager.
class WriteGameDialogSoundTest : public testing::Test {
protected:
    EngineScope engine{{EngineService::Sounds}, OfflineSoundSettings(), nullptr, LowerEngineServices()};
    LogCapture messages;
    ScratchSaveUnit unit;
    CardDialogScene scene;
};

TEST_F(WriteGameDialogSoundTest, TheFailurePlaysTheParentsSelectSoundAndBackItsOwnSecondOne)
{
    vyk::RefCountPtr<CountingSound> parentSound(new CountingSound);
    scene.parent.m_selectSound = parentSound;
    // Nothing to write: the write fails.
    WriteGameDialog dialog(scene.table.Get(), &scene.parent, WString());
    dialog.Start();
    for (int i = 0; i < 30; ++i)
        dialog.Update(kWriteFrame);
    ASSERT_EQ(scene.Prompt(), scene.Text("save_game_failed_menu_prompt"));
    EXPECT_EQ(parentSound->plays, 1);

    vyk::RefCountPtr<CountingSound> ownFirst(new CountingSound);
    vyk::RefCountPtr<CountingSound> ownSecond(new CountingSound);
    GameMenu* failed = scene.Shown();
    failed->m_selectSound = ownFirst;
    failed->m_secondSelectSound = ownSecond;
    failed->NotifyItemChosen(failed->Item(0));
    EXPECT_EQ(ownFirst->plays + ownSecond->plays, 0) << "the item tells without a sound";
    EXPECT_FALSE(failed->Cancel());
    EXPECT_EQ(ownFirst->plays, 0);
    EXPECT_EQ(ownSecond->plays, 1);
    EXPECT_EQ(parentSound->plays, 1);
}

} // namespace
