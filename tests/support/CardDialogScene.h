#pragma once

#include "game/save/SavedGameManager.h"
#include "game/ui/component/Text.h"
#include "game/ui/component/UI.h"
#include "game/ui/menu/GameMenu.h"
#include "game/ui/menu/GameMenuItem.h"
#include "tests/support/EngineScope.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScopedService.h"
#include "tests/support/ScratchSaveUnit.h"
#include "tests/support/StringTableFile.h"
#include "tests/support/SymbolScope.h"
#include "tests/support/TestGameHook.h"
#include "tests/support/TestText.h"
#include "vykSound/core/Sound.h"
#include "vykSys/containers/RefCountPtr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// What a test of a dialog that opens over its owner's menu looks at: the owner's menu, open, over the
// game's own texts; the game hook that passes card changes on; and the prompt the dialog shows over the
// menu. Needs symbols and the game's data tree (VYK_GAME_DATA).
class CardDialogScene {
public:
    // One update at 60 frames a second.
    static constexpr float kFrame = 1.0f / 60.0f;

    CardDialogScene() { parent.Open(); }

    // The dialog's menu open over the parent, or null.
    GameMenu* Shown() const { return static_cast<GameMenu*>(parent.SubMenu()); }
    // Its prompt, "<none>" without a menu or a prompt.
    std::string Prompt() const
    {
        return Shown() && Shown()->Prompt() ? Std(Shown()->Prompt()->Source()) : "<none>";
    }
    std::string Text(const char* key) const { return Std(UI::GetString(table.Get(), key)); }

    vyktest::ScopedService<GameSpecificBase, TestGameHook> hook;
    vyk::RefCountPtr<vyk::StringTable> table = ReadStringTableFile(VYK_GAME_DATA "/assets/texts/ui/ui.txt", "ui/UI");
    GameMenu parent{table.Get()};
};

// The part of a test's listener that writes "<name> <notification>" into a log it shares with others, so
// that a test sees who heard what in which order.
class NamedNotes {
public:
    NamedNotes(std::vector<std::string>& log, std::string name) : m_log(log), m_name(std::move(name)) {}

protected:
    void Note(const char* notification) { m_log.push_back(m_name + " " + notification); }

private:
    std::vector<std::string>& m_log;
    std::string m_name;
};

// A sound that counts how often it is played and makes nothing to hear; it plays only while a sound
// manager exists. Give it to a menu in place of one of its sounds.
class CountingSound final : public vyk::Sound {
public:
    CountingSound() : Sound(Sym("test/counted"), Sym("main")) {}

    bool LoadData() override { return true; }
    vyk::SoundInst* NewInstance() override
    {
        ++plays;
        return nullptr;
    }

    int32_t plays = 0;
};

// Settings for a sound manager that mixes offline, so that a test can play sounds without a device.
inline EngineSettings OfflineSoundSettings()
{
    EngineSettings settings;
    settings.audioOutput = vyk::AudioOutputKind::Offline;
    return settings;
}

// A dialog over one save folder (its constructor takes the string table, the parent menu and the folder
// name), with the real saved-game manager over a scratch save unit 0 and two listeners, "first" and
// "second", that write "<name> <notification>" into one log.
template <typename Dialog, typename NamedListener>
class SaveFolderDialogTest : public testing::Test {
protected:
    static constexpr float kFrame = CardDialogScene::kFrame;

    // A new dialog for the folder name, heard by the two listeners.
    void Make(const char* folder)
    {
        dialog = std::make_unique<Dialog>(scene.table.Get(), &scene.parent, ScratchSaveUnit::Wide(folder));
        dialog->AddListener(&first);
        dialog->AddListener(&second);
    }
    // The same, started and updated once.
    void Start(const char* folder)
    {
        Make(folder);
        dialog->Start();
        dialog->Update(kFrame);
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            dialog->Update(kFrame);
    }
    template <typename State>
    State* Current() const
    {
        return dynamic_cast<State*>(dialog->CurrentState());
    }
    static SavedGameManager* Manager() { return SavedGameManager::Instance(); }
    // Updates the started dialog for a second, checking that the first update shows the key's prompt
    // without items, which refuses to close, and subscribes the dialog; answers the update on which the
    // listeners first heard anything (0: none).
    int RunWork(const char* promptKey)
    {
        int heardAt = 0;
        for (int frame = 1; frame <= 60; ++frame) {
            dialog->Update(kFrame);
            if (frame == 1) {
                EXPECT_EQ(scene.Prompt(), scene.Text(promptKey));
                EXPECT_EQ(scene.Shown() ? scene.Shown()->ItemCount() : -1, 0);
                EXPECT_FALSE(scene.Shown() && scene.Shown()->Close()) << "the prompt cannot be closed while busy";
                EXPECT_TRUE(dialog->IsSubscribed());
            }
            if (heardAt == 0 && !log.empty())
                heardAt = frame;
        }
        return heardAt;
    }
    // The owner's Close and Update(0) take the dialog down within the frame.
    void ExpectClosedAtOnce()
    {
        dialog->Close();
        dialog->Update(0.0f);
        EXPECT_FALSE(dialog->IsActive());
        EXPECT_FALSE(dialog->IsSubscribed());
        EXPECT_EQ(scene.Shown(), nullptr);
        EXPECT_TRUE(scene.parent.IsEnabled());
    }
    // The key's failure prompt over the return item is shown, and the listeners have heard nothing yet;
    // choosing the item tells them what is expected, and so does the back button, which leaves the prompt
    // up.
    void ExpectFailureUntilAcknowledged(const char* promptKey, const std::vector<std::string>& expected,
                                        const std::string& what)
    {
        GameMenu* failure = scene.Shown();
        EXPECT_EQ(scene.Prompt(), scene.Text(promptKey)) << what;
        ASSERT_TRUE(failure && failure->ItemCount() == 1) << what;
        EXPECT_EQ(Std(failure->Item(0)->GetText()->Source()), scene.Text("return_menu_item_name")) << what;
        EXPECT_TRUE(log.empty()) << what << ": not before the player acknowledges it";
        failure->NotifyItemChosen(failure->Item(0));
        EXPECT_EQ(log, expected) << what << ": the item";
        log.clear();
        EXPECT_FALSE(failure->Cancel()) << what;
        EXPECT_TRUE(failure->IsOpen()) << what << ": the back button leaves the prompt up";
        EXPECT_EQ(log, expected) << what << ": the back button";
        log.clear();
    }
    // A card change of unit 1 is ignored; one of unit 0 tells the listeners what is expected, and the
    // current state stays, with nothing pending.
    void ExpectCardChangeLeavesTheState(const std::vector<std::string>& expected, const std::string& what)
    {
        auto* before = dialog->CurrentState();
        log.clear();
        dialog->MemoryCardChanged(1);
        EXPECT_TRUE(log.empty()) << what << ": unit 1 is ignored";
        dialog->MemoryCardChanged(0);
        EXPECT_EQ(log, expected) << what;
        Frames(1);
        EXPECT_EQ(dialog->CurrentState(), before) << what;
    }

    SymbolScope symbols;
    LogCapture messages; // the menus' fonts and sounds are missing
    std::optional<ScratchSaveUnit> unit{std::in_place};
    CardDialogScene scene;
    std::vector<std::string> log;
    NamedListener first{log, "first"};
    NamedListener second{log, "second"};
    std::unique_ptr<Dialog> dialog;
};

// A dialog's sounds, heard through a sound manager that mixes offline, over a scratch save unit 0.
class CardDialogSoundTest : public testing::Test {
protected:
    // How often each sound played around a failure prompt.
    struct FailureSounds {
        int32_t parentOnEntry = 0;
        int32_t onItem = 0;
        int32_t firstOnBack = 0;
        int32_t secondOnBack = 0;
    };

    // Starts the dialog, whose work fails, and updates it until its failure prompt shows; then chooses the
    // prompt's item and backs out of it.
    template <typename Dialog>
    FailureSounds HearFailure(Dialog& dialog)
    {
        FailureSounds heard;
        vyk::RefCountPtr<CountingSound> parentSound(new CountingSound);
        scene.parent.m_selectSound = parentSound;
        dialog.Start();
        for (int i = 0; i < 30; ++i)
            dialog.Update(CardDialogScene::kFrame);
        heard.parentOnEntry = parentSound->plays;
        GameMenu* failure = scene.Shown();
        if (!failure || failure->ItemCount() != 1) {
            ADD_FAILURE() << "no failure prompt";
            return heard;
        }
        vyk::RefCountPtr<CountingSound> first(new CountingSound);
        vyk::RefCountPtr<CountingSound> second(new CountingSound);
        failure->m_selectSound = first;
        failure->m_secondSelectSound = second;
        failure->NotifyItemChosen(failure->Item(0));
        heard.onItem = first->plays + second->plays + parentSound->plays - heard.parentOnEntry;
        EXPECT_FALSE(failure->Cancel()) << "the back button is refused";
        heard.firstOnBack = first->plays;
        heard.secondOnBack = second->plays;
        return heard;
    }

    EngineScope engine{{EngineService::Sounds}, OfflineSoundSettings(), nullptr, LowerEngineServices()};
    LogCapture messages;
    ScratchSaveUnit unit;
    CardDialogScene scene;
};
