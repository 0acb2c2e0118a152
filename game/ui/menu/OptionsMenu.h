#pragma once

#include "game/ui/menu/GameMenu.h"
#include "game/ui/menu/GameMenuItem.h"
#include "game/ui/menu/ReturnMenuItem.h"
#include "vykSys/containers/Array.h"
#include "vykSys/text/String.h"

namespace vyk {
class SoundManager;
}

class SavedGameData;

// An option row: one text for each of its values ("Vibration: On"). Choosing it moves on to the next value
// (after the last comes the first) and then tells its menu's listeners ItemChosen.
class OptionMenuItem : public GameMenuItem {
public:
    explicit OptionMenuItem(const vyk::Array<vyk::String>& valueTexts);

    void Choose(GameMenu& menu) override;

    // Clamped to the values.
    void SetValue(int32_t value);
    int32_t Value() const { return m_value; }
    int32_t ValueCount() const { return m_valueTexts.Count(); }

private:
    vyk::Array<vyk::String> m_valueTexts;
    int32_t m_value = 0;
};

// The options page: vibration (off, on), blocking (automatic, manual), the music and sound volumes (0 to 9,
// their texts formatted with the level) and a way back. The rows start from the rumble manager and the PC
// settings; a changed row takes effect at once (the rumble manager, the sound groups) and is kept in the PC
// settings, which the system saves at exit.
class OptionsMenu : public GameMenu {
public:
    static constexpr int32_t kVolumeLevels = 10;
    static constexpr const char* kRumbleEffect = "UI_rumble_option";

    explicit OptionsMenu(vyk::StringTable* table);

    void NotifyItemChosen(GameMenuItem* item) override;

    // Each sets its row and applies it as choosing the row would.
    void SetVibration(bool on);
    // 0 automatic, 1 manual.
    void SetBlockingChoice(int32_t choice);
    void SetMusicVolume(int32_t level);
    void SetSoundVolume(int32_t level);
    // The rows take a saved game's options, each applied as above: its vibration, its blocking mode, and
    // its music and effects volumes (0 to 1) as the nearest of the rows' levels.
    void RestoreFromGame(const SavedGameData& game);
    // What RestoreFromGame applies, without a page: the settings, the rumble manager and the sound groups,
    // which every page shows from then on.
    static void ApplyGameOptions(const SavedGameData& game);

    OptionMenuItem* VibrationItem() { return &m_vibration; }
    OptionMenuItem* BlockingItem() { return &m_blocking; }
    OptionMenuItem* MusicVolumeItem() { return &m_musicVolume; }
    OptionMenuItem* SoundVolumeItem() { return &m_soundVolume; }
    ReturnMenuItem* GetReturnItem() { return &m_return; }

private:
    void Apply(OptionMenuItem* item);
    static void ApplyVibration(bool on);
    // The PC settings' volume levels (-1 leaves one as it is), applied to the sound groups.
    static void ApplyVolume(int32_t music, int32_t sound);

    OptionMenuItem m_vibration;
    OptionMenuItem m_blocking;
    OptionMenuItem m_musicVolume;
    OptionMenuItem m_soundVolume;
    ReturnMenuItem m_return;
};

// The player's volumes from the PC settings (0 silent to 9 full): the sound effects through the groups "sfx",
// "vo" and "menu", the music through "music" and "menumusic". Without the PC settings the groups keep their
// volumes.
void ApplyPlayerVolumes(vyk::SoundManager& sounds);
