#include "game/save/SavedGameManager.h"

#include "vykSys/log/DebugLog.h"

void SavedGameManager::CaptureGame(const SavedGame& game)
{
    m_game = game;
    m_hasGame = true;
}

const SavedGame* SavedGameManager::RestoreGame()
{
    if (!m_hasGame) {
        DebugPrint("SavedGameManager : trying to restore non-existent game\n");
        return nullptr;
    }
    return &m_game;
}

void SavedGameManager::DumpGame()
{
    if (!m_hasGame)
        DebugPrint("SavedGameManager : trying to dump non-existent game\n");
    m_game = SavedGame();
    m_hasGame = false;
}
