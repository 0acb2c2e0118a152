#pragma once

#include "vykSys/text/String.h"

#include <cstdint>

// Where a saved game resumes: a level's checkpoint, with its order among the level's checkpoints and the
// percentage of the game it stands for. The default one names nothing, with order -1 and percent 255.
struct CheckpointID {
    vyk::String levelName;
    vyk::String checkpointName;
    float order = -1.0f;
    uint8_t percent = 255;
};
