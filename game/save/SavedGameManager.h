#pragma once

#include "game/save/CheckpointID.h"
#include "vykSys/containers/Array.h"
#include "vykSys/memory/Service.h"
#include "vykSys/text/String.h"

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
// from or written to storage. A restore is handed to the restore starter, which the game installs.
class SavedGameManager : public vyk::Service<SavedGameManager, vyk::AllocKind::Game, "SavedGameManager"> {
public:
    // Starts switching the loaded regions to the saved game's: all replaces every loaded region; keepHud
    // keeps the HUD as it is (a game restored past its level's start).
    using RestoreStarter = void (*)(const vyk::Array<vyk::String>& regions, bool all, bool keepHud);
    static void SetRestoreStarter(RestoreStarter starter);

    // Keeps the game reached at a checkpoint, replacing the one kept before.
    void CaptureGame(const SavedGame& game);
    // Restores the kept game: the restore is under way from then on, and the starter is handed the region
    // of the game's checkpoint, the flag as all (1 from the front end's load, 0 for a reload after the
    // player's death) and whether the checkpoint lies past its level's start. False, with "SavedGameManager
    // : trying to restore non-existent game", when no game was captured.
    bool RestoreGame(bool flag);
    // Whether a restore is under way, for the player's start to take the saved record.
    bool IsRestoring() const { return m_restoring; }
    // The restore is over: the game hook applied it, or the level was left.
    void ClearRestoring() { m_restoring = false; }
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
