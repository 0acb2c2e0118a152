#pragma once

#include "game/messages/ZR2CreatureBehavior.h"

struct CheckpointID;

// A checkpoint ("checkpoint"): a detector that the player reaches once. The player is handed the
// checkpoint's id and its transform, where a game saved from here restarts; the script's "reached" method
// runs and the detector goes. A restored game at this checkpoint or a later one counts it as reached without
// telling the player; its script's "restored" method runs instead.
class CheckpointBehavior : public ZR2CreatureBehavior {
public:
    static constexpr const char* kBehaviorName = "checkpoint";
    static constexpr const char* kScriptClass = "checkpointscript";
    // The dispatch columns of the script's two methods.
    static constexpr int32_t kReachedColumn = 23;
    static constexpr int32_t kRestoredColumn = 24;

    vyk::String Name() override;

    // The player's contact reaches it.
    bool HandleDetectorResults(vyk::DetectorResultsMsg& msg) override;
    // A checkpoint message handed to the checkpoint itself reaches it too: the hidden checkpoint's way.
    bool HandleCheckpoint(CheckpointMsg& msg) override;
    bool HandleRestoreGame(RestoreGameMsg& msg) override;

    bool IsTriggered() const { return m_triggered; }

    // The id of the checkpoint the creature is: its region's name and its own.
    static CheckpointID IdOf(const Creature& checkpoint);

private:
    void Reach();
    // Counts the checkpoint as reached and takes its detector away, after the script's method.
    void Close(int32_t column);

    bool m_triggered = false;
};
