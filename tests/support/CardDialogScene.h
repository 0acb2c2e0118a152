#pragma once

#include "game/ui/component/Text.h"
#include "game/ui/component/UI.h"
#include "game/core/EngineServices.h"
#include "game/ui/menu/GameMenu.h"
#include "tests/support/ScopedService.h"
#include "tests/support/StringTableFile.h"
#include "tests/support/TestGameHook.h"
#include "tests/support/TestText.h"
#include "vykSound/core/Sound.h"
#include "vykSys/containers/RefCountPtr.h"

#include <cstdint>
#include <string>

// What a test of a dialog that opens over its owner's menu looks at: the owner's menu, open, over the
// game's own texts; the game hook that passes card changes on; and the prompt the dialog shows over the
// menu. Needs symbols and the game's data tree (VYK_GAME_DATA).
class CardDialogScene {
public:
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
