#include "game/ui/savegames/ReadGameDialog.h"

#include "game/save/SavedGameData.h"
#include "game/save/SavedGameManager.h"
#include "tests/support/CardDialogScene.h"
#include "tests/support/EngineScope.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScratchSaveUnit.h"
#include "tests/support/SymbolScope.h"
#include "tests/support/TestText.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr float kReadFrame = 1.0f / 60.0f;

using Log = std::vector<std::string>;

// Writes "<name> <notification>" into a log it shares with other listeners.
class NamedReadListener : public ReadGameDialogListener {
public:
    NamedReadListener(Log& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    void GameRead(ReadGameDialog*) override { m_log.push_back(m_name + " read"); }
    void ReadFailed(ReadGameDialog*) override { m_log.push_back(m_name + " failed"); }

private:
    Log& m_log;
    std::string m_name;
};

const Log kRead{"first read", "second read"};
const Log kReadFailed{"first failed", "second failed"};

// A read dialog over an open parent menu and the real saved-game manager over a scratch save unit 0,
// heard by two listeners.
class ReadGameDialogTest : public testing::Test {
protected:
    // A new dialog for the folder, started and updated once.
    void Start(const char* folder)
    {
        dialog = std::make_unique<ReadGameDialog>(scene.table.Get(), &scene.parent, ScratchSaveUnit::Wide(folder));
        dialog->AddListener(&first);
        dialog->AddListener(&second);
        dialog->Start();
        dialog->Update(kReadFrame);
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            dialog->Update(kReadFrame);
    }
    template <typename State>
    State* Current() const
    {
        return dynamic_cast<State*>(dialog->CurrentState());
    }
    // A save of the play time in the folder, written by the manager as the game writes it.
    void Save(const char* folder, float playTime) const
    {
        Manager()->CaptureGame(ScratchSaveUnit::Player(playTime));
        ASSERT_TRUE(Manager()->WriteGame(0, ScratchSaveUnit::Wide(folder)));
    }
    // The record of the folder claims the version 0.8.
    void MakeOlder(const char* folder) const
    {
        std::fstream record(unit->Folder() + "/" + folder + "/" + SavedGameManager::kRecordFileName,
                            std::ios::binary | std::ios::in | std::ios::out);
        record.seekp(2);
        record.put(8);
    }
    static SavedGameManager* Manager() { return SavedGameManager::Instance(); }

    SymbolScope symbols;
    LogCapture messages; // the menus' fonts and sounds are missing
    std::optional<ScratchSaveUnit> unit{std::in_place};
    CardDialogScene scene;
    Log log;
    NamedReadListener first{log, "first"};
    NamedReadListener second{log, "second"};
    std::unique_ptr<ReadGameDialog> dialog;
};

TEST_F(ReadGameDialogTest, AWrittenSaveBecomesTheCurrentGameAfterTheDelay)
{
    Save("Save 00", 7.0f);
    Manager()->DumpGame();
    dialog = std::make_unique<ReadGameDialog>(scene.table.Get(), &scene.parent, ScratchSaveUnit::Wide("Save 00"));
    dialog->AddListener(&first);
    dialog->AddListener(&second);
    dialog->Start();
    EXPECT_EQ(scene.Shown(), nullptr) << "nothing before the first update";

    int readAt = 0;
    for (int frame = 1; frame <= 60; ++frame) {
        dialog->Update(kReadFrame);
        if (frame == 1) {
            EXPECT_EQ(scene.Prompt(), scene.Text("loading_game_menu_prompt")) << "no confirmation";
            EXPECT_EQ(scene.Shown()->ItemCount(), 0);
            EXPECT_FALSE(scene.Shown()->Close()) << "the loading prompt cannot be closed";
            EXPECT_TRUE(dialog->IsSubscribed());
        }
        if (readAt == 0 && !log.empty())
            readAt = frame;
    }
    EXPECT_GE(readAt, 12) << "0.2 s after Start";
    EXPECT_LE(readAt, 13) << "0.2 s after Start";
    EXPECT_EQ(log, kRead);
    ASSERT_TRUE(Manager()->HasGame());
    EXPECT_EQ(Manager()->CurrentGame()->playTime, 7.0f);
    EXPECT_NE(Current<DoReadGameDialogState>(), nullptr) << "the owner closes it";

    dialog->Close();
    dialog->Update(0.0f);
    EXPECT_FALSE(dialog->IsActive());
    EXPECT_FALSE(dialog->IsSubscribed());
    EXPECT_EQ(scene.Shown(), nullptr);
    EXPECT_TRUE(scene.parent.IsEnabled());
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
            Save("Save 00", 3.0f);
            MakeOlder("Save 00");
        }
        // The game the read would replace.
        Manager()->CaptureGame(ScratchSaveUnit::Player(7.0f));
        messages.lines.clear();
        Start(c.folder);
        if (c.cardChange)
            scene.hook->NotifyCardEvent(0);
        Frames(60);
        ASSERT_NE(Current<FailedReadGameDialogState>(), nullptr) << c.name;
        EXPECT_EQ(scene.Prompt(), scene.Text("load_game_failed_menu_prompt")) << c.name;
        ASSERT_EQ(scene.Shown()->ItemCount(), 1) << c.name;
        EXPECT_EQ(Std(scene.Shown()->Item(0)->GetText()->Source()), scene.Text("return_menu_item_name")) << c.name;
        EXPECT_TRUE(log.empty()) << c.name << ": not before the return item";
        EXPECT_EQ(Manager()->HasGame(), c.keepsGame) << c.name;
        if (c.line) {
            EXPECT_TRUE(messages.Has({c.line})) << c.name << "\n" << messages.All();
        }

        scene.Shown()->NotifyItemChosen(scene.Shown()->Item(0));
        EXPECT_EQ(log, kReadFailed) << c.name;
        log.clear();
        EXPECT_FALSE(scene.Shown()->Cancel()) << c.name;
        EXPECT_TRUE(scene.Shown()->IsOpen()) << c.name << ": the back button leaves the prompt up";
        EXPECT_EQ(log, kReadFailed) << c.name;
        log.clear();
        dialog.reset();
    }
}

TEST_F(ReadGameDialogTest, ACardChangeFailsAnIdleDialogLeavesTheFailureAloneAndUnitOneIsIgnored)
{
    enum Step { Idle, Failed };
    const struct {
        Step step;
        Log heard;
    } cases[] = {{Idle, kReadFailed}, {Failed, {}}};
    for (const auto& c : cases) {
        if (c.step == Idle) {
            dialog = std::make_unique<ReadGameDialog>(scene.table.Get(), &scene.parent, WString());
            dialog->AddListener(&first);
            dialog->AddListener(&second);
        } else {
            Start("Save 09");
            Frames(30);
        }
        CardDialogState<ReadGameDialog>* before = dialog->CurrentState();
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
class ReadGameDialogSoundTest : public testing::Test {
protected:
    EngineScope engine{{EngineService::Sounds}, OfflineSoundSettings(), nullptr, LowerEngineServices()};
    LogCapture messages;
    ScratchSaveUnit unit;
    CardDialogScene scene;
};

TEST_F(ReadGameDialogSoundTest, TheFailurePlaysTheParentsSelectSoundAndBackItsOwnFirstOne)
{
    vyk::RefCountPtr<CountingSound> parentSound(new CountingSound);
    scene.parent.m_selectSound = parentSound;
    ReadGameDialog dialog(scene.table.Get(), &scene.parent, ScratchSaveUnit::Wide("Save 09"));
    dialog.Start();
    for (int i = 0; i < 30; ++i)
        dialog.Update(kReadFrame);
    ASSERT_EQ(scene.Prompt(), scene.Text("load_game_failed_menu_prompt"));
    EXPECT_EQ(parentSound->plays, 1);

    vyk::RefCountPtr<CountingSound> ownFirst(new CountingSound);
    vyk::RefCountPtr<CountingSound> ownSecond(new CountingSound);
    GameMenu* failed = scene.Shown();
    failed->m_selectSound = ownFirst;
    failed->m_secondSelectSound = ownSecond;
    failed->NotifyItemChosen(failed->Item(0));
    EXPECT_EQ(ownFirst->plays + ownSecond->plays, 0) << "the item tells without a sound";
    EXPECT_FALSE(failed->Cancel());
    EXPECT_EQ(ownFirst->plays, 1);
    EXPECT_EQ(ownSecond->plays, 0);
    EXPECT_EQ(parentSound->plays, 1);
}

} // namespace
