/*
 * Gives the card dialogs their shared helpers: access to unit 0 and its status, the size named in
 * prompts, the select sound and the one-shot delay timer.
 */
#include "game/ui/savegames/CardDialog.h"

#include "game/save/SavedGameData.h"
#include "game/save/SavedGameManager.h"
#include "vykFile/fs/FileSystemManager.h"
#include "vykFile/fs/MemoryUnit.h"
#include "vykSound/core/Sound.h"

namespace {

// The prompts that name a size are formatted into a buffer of this many characters.
constexpr int32_t kSpacePromptBufferSize = 256;

} // namespace

vyk::RefCountPtr<vyk::MemoryUnit> CardUnit()
{
    const vyk::FileSystemManager* files = vyk::FileSystemManager::Instance();
    return files ? files->GetMemoryUnit(0) : nullptr;
}

int32_t CardStatus()
{
    const vyk::RefCountPtr<vyk::MemoryUnit> unit = CardUnit();
    return unit ? unit->GetStatus() : int32_t(vyk::MemoryUnit::kAbsent);
}

int32_t SaveKilobytesNeeded()
{
    const SavedGameManager* manager = SavedGameManager::Instance();
    const uint32_t bytes = manager ? manager->SaveSize() : uint32_t(SavedGameData::kRecordSize);
    // Rounds up: 2048 bytes give 2, 2049 give 3. The sum is 64-bit so that adding 1023 cannot
    // wrap.
    return int32_t((uint64_t(bytes) + 1023) / 1024);
}

vyk::RefCountPtr<Text> SpaceNeededPrompt(const vyk::StringTable* table, const char* key)
{
    return UI::GetFormattedText(table, key, kSpacePromptBufferSize, "d", SaveKilobytesNeeded());
}

void PlaySelectSound(GameMenu* menu, bool second)
{
    if (!menu)
        return;
    PlaySound2DKept(second ? menu->m_secondSelectSound : menu->m_selectSound);
}

bool CardDialogTimer::Elapse(float seconds, float delay)
{
    // Covers a timer not yet started as well as one already spent. With a delay of 0.5 and updates
    // of 0.25, the second returns true and the third false.
    if (!m_running)
        return false;
    m_seconds += seconds;
    if (m_seconds < delay)
        return false;
    m_running = false;
    return true;
}
