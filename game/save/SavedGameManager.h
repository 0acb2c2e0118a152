#pragma once

#include "game/save/CheckpointID.h"
#include "vykSys/memory/Service.h"

#include <cstdint>

// What a saved game keeps of the player: where it resumes and the player's progress.
struct SavedGame {
    CheckpointID checkpoint;
    float lore = 0.0f;
    float maxLore = 0.0f;
    // -1 for none.
    int32_t selectedGift = -1;
    float playTime = 0.0f;
    int32_t restoreValue = 0;
};

// The saved games. A game is held in memory once a checkpoint captured it in this run; nothing is read
// from or written to storage, so the manager never restores a game on its own.
class SavedGameManager : public vyk::Service<SavedGameManager, vyk::AllocKind::Game, "SavedGameManager"> {
public:
    // Keeps the game reached at a checkpoint, replacing the one kept before.
    void CaptureGame(const SavedGame& game);
    // The kept game to resume, or null, with "SavedGameManager : trying to restore non-existent game",
    // when no game was captured.
    const SavedGame* RestoreGame();
    // Whether a restore is under way, for the player's start to take the saved record.
    bool IsRestoring() const { return m_restoring; }
    // Readies the saved record for the player's start; nothing while no restore is under way.
    void PrepareRestore() {}
    bool HasGame() const { return m_hasGame; }
    // Drops the kept game; "SavedGameManager : trying to dump non-existent game" when there is none.
    void DumpGame();
    const SavedGame& Game() const { return m_game; }

private:
    SavedGame m_game;
    bool m_hasGame = false;
    bool m_restoring = false;
};
