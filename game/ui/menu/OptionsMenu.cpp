/*
 * Keeps the option rows, the player's settings and the live rumble and sound state in step.
 * Choosing a row advances its value and notifies the menu, which applies it before its listeners
 * hear; the setters also go through Apply but tell no listener. Restoring a saved game sets the
 * rows, then applies the saved values directly. Volumes are whole levels in the settings and
 * become fractions of full volume when they reach the sound groups.
 */
#include "game/ui/menu/OptionsMenu.h"

#include "game/messages/RumbleManager.h"
#include "game/save/SavedGameData.h"
#include "game/ui/component/Text.h"
#include "game/ui/component/UI.h"
#include "game/ui/menu/ReviseBlockingMenu.h"
#include "vykApp/system/PcSettings.h"
#include "vykSound/core/SoundManager.h"
#include "vykSound/core/SoundSource.h"
#include "vykSys/text/Symbol.h"

#include <algorithm>
#include <cmath>

namespace {

// The player's volumes in the settings run from 0 (silent) to this (full).
constexpr float kFullVolume = float(OptionsMenu::kVolumeLevels - 1);
// The longest volume text, with its terminating zero.
constexpr int32_t kVolumeTextSize = 64;

vyk::Array<vyk::String> Texts(vyk::StringTable* table, std::initializer_list<const char*> keys)
{
    vyk::Array<vyk::String> texts(vyk::AllocKind::Ui);
    for (const char* key : keys)
        texts.Add(UI::GetString(table, key));
    return texts;
}

// The key's text formatted with each level.
vyk::Array<vyk::String> VolumeTexts(vyk::StringTable* table, const char* key)
{
    vyk::Array<vyk::String> texts(vyk::AllocKind::Ui);
    for (int32_t level = 0; level < OptionsMenu::kVolumeLevels; ++level)
        texts.Add(UI::GetFormattedText(table, key, kVolumeTextSize, "d", int(level))->Source());
    return texts;
}

// The level nearest to a volume of 0 to 1; a volume outside that range, or not a number, counts as the
// nearest end.
int32_t VolumeLevel(float volume)
{
    // Negated so that a NaN, which fails every ordered comparison, takes this branch too and never
    // reaches lround.
    if (!(volume > 0.0f))
        return 0;
    // Capping at 1 before scaling keeps the result no higher than kVolumeLevels - 1.
    return int32_t(std::lround(std::min(volume, 1.0f) * kFullVolume));
}

void ApplyVolumes()
{
    if (vyk::SoundManager* sounds = vyk::SoundManager::Instance())
        ApplyPlayerVolumes(*sounds);
}

} // namespace

OptionMenuItem::OptionMenuItem(const vyk::Array<vyk::String>& valueTexts)
    : GameMenuItem(valueTexts.IsEmpty() ? vyk::String() : valueTexts[0]), m_valueTexts(valueTexts)
{
}

void OptionMenuItem::Choose(GameMenu& menu)
{
    // Past the last value it wraps to 0: with two texts and value 1, 1 + 1 < 2 fails and the first
    // text returns. The value changes before the menu is notified, because
    // OptionsMenu::NotifyItemChosen applies whatever the row then holds.
    SetValue(m_value + 1 < ValueCount() ? m_value + 1 : 0);
    menu.NotifyItemChosen(this);
}

void OptionMenuItem::SetValue(int32_t value)
{
    // The inner max keeps the upper bound at 0 when there are no texts, as std::clamp needs its
    // bounds in order; the value is then 0 and the text is left alone.
    m_value = std::clamp(value, 0, std::max(ValueCount() - 1, 0));
    if (m_value < ValueCount())
        SetText(m_valueTexts[m_value]);
}

OptionsMenu::OptionsMenu(vyk::StringTable* table)
    : GameMenu(table),
      m_vibration(Texts(table, {"vibration_off_menu_item_name", "vibration_on_menu_item_name"})),
      m_blocking(Texts(table, {"blocking_auto_menu_item_name", "blocking_manual_menu_item_name"})),
      m_musicVolume(VolumeTexts(table, "music_volume_menu_item_name")),
      m_soundVolume(VolumeTexts(table, "sound_volume_menu_item_name")), m_return(table)
{
    // The rows only take on the current state here; nothing is applied, so filling them in plays
    // no rumble and writes no setting.
    m_vibration.SetValue(RumbleManager::IsEnabled() ? 1 : 0);
    if (const PcSettings* settings = PcSettings::Instance()) {
        m_blocking.SetValue(settings->BlockingMode);
        m_musicVolume.SetValue(settings->MusicVolume);
        m_soundVolume.SetValue(settings->SfxVolume);
    }
    for (GameMenuItem* item : {static_cast<GameMenuItem*>(&m_vibration), static_cast<GameMenuItem*>(&m_blocking),
                               static_cast<GameMenuItem*>(&m_musicVolume), static_cast<GameMenuItem*>(&m_soundVolume),
                               static_cast<GameMenuItem*>(&m_return)})
        AddItem(item);
}

void OptionsMenu::NotifyItemChosen(GameMenuItem* item)
{
    // An item outside these four, such as the return row, goes on to the listeners with nothing
    // applied.
    for (OptionMenuItem* option : {&m_vibration, &m_blocking, &m_musicVolume, &m_soundVolume}) {
        if (item == option)
            Apply(option);
    }
    GameMenu::NotifyItemChosen(item);
}

void OptionsMenu::SetVibration(bool on)
{
    m_vibration.SetValue(on ? 1 : 0);
    Apply(&m_vibration);
}

void OptionsMenu::SetBlockingChoice(int32_t choice)
{
    m_blocking.SetValue(choice);
    Apply(&m_blocking);
}

void OptionsMenu::SetMusicVolume(int32_t level)
{
    m_musicVolume.SetValue(level);
    Apply(&m_musicVolume);
}

void OptionsMenu::SetSoundVolume(int32_t level)
{
    m_soundVolume.SetValue(level);
    Apply(&m_soundVolume);
}

void OptionsMenu::RestoreFromGame(const SavedGameData& game)
{
    m_vibration.SetValue(game.options.vibration != 0 ? 1 : 0);
    m_blocking.SetValue(game.options.blockingMode);
    m_musicVolume.SetValue(VolumeLevel(game.options.musicVolume));
    m_soundVolume.SetValue(VolumeLevel(game.options.effectsVolume));
    ApplyGameOptions(game);
}

void OptionsMenu::Apply(OptionMenuItem* item)
{
    // In the volume branches, -1 marks the volume that ApplyVolume must leave as it is.
    if (item == &m_vibration)
        ApplyVibration(item->Value() != 0);
    else if (item == &m_blocking)
        SetBlockingMode(item->Value());
    else if (item == &m_musicVolume)
        ApplyVolume(item->Value(), -1);
    else
        ApplyVolume(-1, item->Value());
}

void OptionsMenu::ApplyVibration(bool on)
{
    if (!on) {
        RumbleManager::Disable();
        return;
    }
    RumbleManager::Enable();
    RumbleManager::PlayUIEffect(vyk::String::FromText(kRumbleEffect));
}

void OptionsMenu::ApplyVolume(int32_t music, int32_t sound)
{
    PcSettings* settings = PcSettings::Instance();
    if (!settings)
        return;
    // A negative level means keep the current one, so just the upper end is capped.
    if (music >= 0)
        settings->MusicVolume = std::min(music, kVolumeLevels - 1);
    if (sound >= 0)
        settings->SfxVolume = std::min(sound, kVolumeLevels - 1);
    ApplyVolumes();
}

void OptionsMenu::ApplyGameOptions(const SavedGameData& game)
{
    ApplyVibration(game.options.vibration != 0);
    // Held to 0 or 1, as SetValue does for the row's two texts, so the mode applied matches the
    // row shown.
    SetBlockingMode(std::clamp(game.options.blockingMode, 0, 1));
    ApplyVolume(VolumeLevel(game.options.musicVolume), VolumeLevel(game.options.effectsVolume));
}

void ApplyPlayerVolumes(vyk::SoundManager& sounds)
{
    if (!PcSettings::Instance())
        return;
    const PcSettings& settings = *PcSettings::Instance();
    // The effects level drives three groups and the music level two. Dividing by the highest level
    // makes that level 1.0 and level 0 silent; a group the manager does not return is skipped.
    const struct {
        const char* group;
        int32_t level;
    } volumes[] = {{"sfx", settings.SfxVolume},
                   {"vo", settings.SfxVolume},
                   {"menu", settings.SfxVolume},
                   {"music", settings.MusicVolume},
                   {"menumusic", settings.MusicVolume}};
    for (const auto& volume : volumes)
        if (vyk::SoundGroup* group = sounds.GetGroup(vyk::Symbol::FromText(volume.group)))
            group->SetVolume(float(volume.level) / kFullVolume);
}
