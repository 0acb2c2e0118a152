#include "game/save/SavedGameManager.h"

#include "vykSys/log/DebugLog.h"

void SavedGameManager::CaptureGame(const SavedGame& game)
{
    m_game = game;
    m_hasGame = true;
}

namespace {

SavedGameManager::RestoreStarter s_restoreStarter = nullptr;

} // namespace

void SavedGameManager::SetRestoreStarter(RestoreStarter starter)
{
    s_restoreStarter = starter;
}

bool SavedGameManager::RestoreGame(bool flag)
{
    if (!m_hasGame) {
        DebugPrint("SavedGameManager : trying to restore non-existent game\n");
        return false;
    }
    m_restoring = true;
    const CheckpointID& checkpoint = m_game.checkpoint;
    const bool pastStart = !(checkpoint.order == 0.0f && checkpoint.checkpointName == "auto_start");
    if (s_restoreStarter) {
        vyk::Array<vyk::String> regions(vyk::AllocKind::Game);
        regions.Add(checkpoint.levelName);
        s_restoreStarter(regions, flag, pastStart);
    }
    return true;
}

void SavedGameManager::DumpGame()
{
    if (!m_hasGame)
        DebugPrint("SavedGameManager : trying to dump non-existent game\n");
    m_game = SavedGame();
    m_hasGame = false;
}
